/*
 * Imitates enough of a Direct3D 12 device in plain memory for code that records, submits and reads
 * back GPU work to run without a GPU. The device and the objects it creates share one
 * StandInState, which holds the plan of failures, the byte script, the counters, the clock and the
 * fence value. A command list records its amount of work and the writes aimed at read-back
 * buffers. The queue carries those writes out while it executes the list and lets the script
 * choose their contents, so the work is already done when a fence is signalled.
 */
#include "StandInDevice.h"

#include <vkd3d_utils.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace QRVNativeInternal::Testing {

uint16_t ByteScript::U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
// The upper half is widened before the shift: a uint16_t promotes to int, where its top bit would
// land in the sign. U64 widens for a like reason, as a 32-bit value cannot be shifted by 32.
uint32_t ByteScript::U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
uint64_t ByteScript::U64() { return U32() | (static_cast<uint64_t>(U32()) << 32); }

// One byte picks a length from 0 to `most`, and each character takes one more byte; the text is
// shorter when the script ends first. With `most` 10, a byte of 25 asks for 25 % 11 = 3
// characters.
std::u16string ByteScript::Text(size_t most) {
    const size_t length = Byte() % (most + 1);
    std::u16string text;
    for (size_t i = 0; i < length && !Exhausted(); ++i) text.push_back(static_cast<char16_t>(Byte()));
    return text;
}

namespace {

// The statuses a failing call answers with.
constexpr HRESULT kDeviceRemoved = static_cast<HRESULT>(0x887A0005u);  // DXGI_ERROR_DEVICE_REMOVED
// The order is part of what a script means: moving an entry changes the status that an existing
// input produces.
constexpr HRESULT kFailures[] = {
    E_OUTOFMEMORY, E_INVALIDARG, E_FAIL, E_NOTIMPL, kDeviceRemoved, QRV_DXGI_ERROR_UNSUPPORTED, E_NOINTERFACE};

// The remainder keeps any byte inside the table: of its seven entries, 9 picks index 2, E_FAIL.
HRESULT Failure(uint8_t choice) { return kFailures[choice % std::size(kFailures)]; }

// What a stand-in timestamp pass costs per recorded draw or dispatch, in ticks, by default.
constexpr uint64_t kTicksPerWork = 1000000;
// By default each pipeline statistics counter reads this much per draw or dispatch, so three draws
// give 3000.
constexpr uint64_t kCountPerWork = 1000;
// Larger resources are refused as a driver refuses what it cannot allocate.
constexpr uint64_t kLargestResource = uint64_t{1} << 30;

// IUnknown and the live count of a stand-in object whose interfaces are `Ids`.
template <class Quiet, const IID&... Ids>
class Counted : public Quiet {
public:
    // Each object holds a share of the state, so the state outlives the device if other objects
    // are still referenced.
    explicit Counted(std::shared_ptr<StandInState> state) : State(std::move(state)) { ++State->Live; }
    // Virtual because Release deletes through this class, and the derived destructor has to run,
    // for one to hand a resource's memory back.
    virtual ~Counted() { --State->Live; }
    // A copy would lower Live when destroyed without having raised it.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    // The same pointer answers for each accepted id, which holds while the interfaces in `Ids` lie
    // on one single-inheritance chain. Success adds a reference that the caller must release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if ((IsEqualGUID(riid, Ids) || ...) || IsEqualGUID(riid, IID_ID3D12Object) || IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because the member is gone once the object has deleted itself.
        const ULONG left = --References;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR*) override { return S_OK; }

protected:
    std::shared_ptr<StandInState> State;

private:
    // Starts at one for the creator, the reference that HandOut drops. The count is not atomic, so
    // one object's references must not be changed from two threads at once.
    ULONG References = 1;
};

// Hands a new object out as `riid`, dropping the creator's reference.
HRESULT HandOut(IUnknown* object, REFIID riid, void** out) {
    // The query comes first so that the object survives the release: the count goes from 1 to 2
    // and back to 1, now the caller's. If `riid` is refused, the release takes it from 1 to 0 and
    // the object is deleted.
    const HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

// A format not listed counts as four bytes, so one of another size needs its own case before
// footprints of it come out right.
uint32_t BytesPerTexel(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
        case DXGI_FORMAT_R32G32_FLOAT: return 8;
        case DXGI_FORMAT_R8_UNORM: return 1;
        case DXGI_FORMAT_R16_FLOAT: return 2;
        default: return 4;
    }
}

// Memory of resources gone, kept for the next ones: a fresh allocation of megabytes costs its
// page faults again on every input, and those would be most of a run's time. What a reused buffer
// held is not cleared: the library writes an upload buffer before the stand-in could read it, and
// every copy into a read-back buffer writes the whole range the library then reads.
class SparePages {
public:
    // Small requests skip the pool and come zeroed. Larger ones take the first spare buffer with
    // enough capacity, not the best fitting one.
    static std::vector<uint8_t> Take(size_t size) {
        if (size < kSmallest) return std::vector<uint8_t>(size, 0);
        std::vector<uint8_t> bytes;
        std::lock_guard lock(Guard);
        auto it = std::find_if(Spare.begin(), Spare.end(), [size](const auto& s) { return s.capacity() >= size; });
        if (it != Spare.end()) {
            bytes = std::move(*it);
            Spare.erase(it);
        }
        // Within the capacity this does not reallocate, and shrinking keeps the capacity for a
        // later, larger request. When no spare fitted, the vector is still empty and this
        // allocates it, zeroed.
        bytes.resize(size);
        return bytes;
    }
    static void Give(std::vector<uint8_t>&& bytes) {
        std::lock_guard lock(Guard);
        // The size limit matches the one in Take, which would not look for smaller buffers. A
        // buffer turned away here stays with the caller and is freed there, as are those beyond
        // eight spares.
        if (bytes.capacity() < kSmallest || Spare.size() >= 8) return;
        Spare.push_back(std::move(bytes));
    }

private:
    static constexpr size_t kSmallest = size_t{64} << 10;
    // The pool is shared by all devices in the process, not tied to one state, hence the lock.
    static inline std::mutex Guard;
    static inline std::vector<std::vector<uint8_t>> Spare;
};

// A resource is a description, a made-up GPU address and, for upload and read-back buffers, memory
// that is allocated when first asked for.
class StandInResource final
    : public Counted<QuietResource, IID_ID3D12Resource, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    // The address is read through the member State, since the parameter has already been moved
    // into the base.
    StandInResource(std::shared_ptr<StandInState> state, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap)
        : Counted(std::move(state)), Desc(desc), Heap(heap), Address(State->NextAddress) {
        // Rounds up to 64 KiB so that buffers get separate address ranges: a width of 70000 moves
        // the next address on by 131072.
        State->NextAddress += (desc.Width + 0xFFFF) & ~uint64_t{0xFFFF};
    }

    // The memory of an upload or read-back buffer; none for anything else.
    std::vector<uint8_t>* Memory() {
        if (Heap == D3D12_HEAP_TYPE_DEFAULT || Desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER) return nullptr;
        // The width does not change after construction, so the memory is taken once and its
        // address then stays the same. A width of zero matches the empty vector and takes nothing.
        if (Bytes.size() != Desc.Width) Bytes = SparePages::Take(Desc.Width);
        return &Bytes;
    }
    bool ReadBack() const { return Heap == D3D12_HEAP_TYPE_READBACK; }
    ~StandInResource() override { SparePages::Give(std::move(Bytes)); }

    HRESULT STDMETHODCALLTYPE Map(UINT, const D3D12_RANGE*, void** data) override {
        // The count covers all resources of the state and is raised before the comparison, so the
        // plan's number names one Map call of the whole run. Calls refused below for having no
        // memory count too.
        if (++State->Maps == State->Plan.FailMapAt) return State->Plan.MapFailure;
        std::vector<uint8_t>* memory = Memory();
        if (memory == nullptr) return E_INVALIDARG;
        if (data != nullptr) *data = memory->data();
        return S_OK;
    }
    // A mapped pointer leads straight into Bytes, so there is nothing to write back, and it stays
    // valid until the resource is destroyed.
    void STDMETHODCALLTYPE Unmap(UINT, const D3D12_RANGE*) override {}
    D3D12_RESOURCE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_RESOURCE_DESC* ret) override {
        *ret = Desc;
        return ret;
    }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return Address; }

private:
    D3D12_RESOURCE_DESC Desc;
    D3D12_HEAP_TYPE Heap;
    D3D12_GPU_VIRTUAL_ADDRESS Address;
    std::vector<uint8_t> Bytes;
};

// What a list does when the queue executes it: resolved queries and read-back copies land in
// read-back memory.
struct Effect {
    enum class Kind : uint8_t { Timestamps, Statistics, Copy } What;
    // Holds a reference, so the buffer lives until the list is reset or destroyed even if the
    // caller lets go of it earlier.
    ComPtr<ID3D12Resource> Target;
    uint64_t Offset;
    uint64_t Size;
    uint64_t Work;  // draws and dispatches recorded before it
};

// Recording keeps Work, the draws and dispatches so far, and Effects, the writes to perform later.
// Both outlast Close and execution, so executing a list again repeats its writes until Reset
// clears them.
class StandInList final : public Counted<QuietGraphicsCommandList, IID_ID3D12GraphicsCommandList, IID_ID3D12CommandList,
                                         IID_ID3D12DeviceChild> {
public:
    StandInList(std::shared_ptr<StandInState> state, D3D12_COMMAND_LIST_TYPE type)
        : Counted(std::move(state)), Type(type) {}

    std::vector<Effect> Effects;
    uint64_t Work = 0;

    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return Type; }
    HRESULT STDMETHODCALLTYPE Close() override {
        // Closing twice without a Reset in between fails.
        if (!Open) return E_FAIL;
        Open = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator*, ID3D12PipelineState*) override {
        // Without this the writes of the previous recording would land again; clearing also
        // releases their target buffers.
        Effects.clear();
        Work = 0;
        Open = true;
        return S_OK;
    }
    // A draw counts as one whatever its vertex and instance counts, and so does a dispatch of any
    // size.
    void STDMETHODCALLTYPE DrawInstanced(UINT, UINT, UINT, UINT) override { ++Work; }
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT, UINT, UINT, INT, UINT) override { ++Work; }
    void STDMETHODCALLTYPE Dispatch(UINT, UINT, UINT) override { ++Work; }
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList* bundle) override {
        if (bundle != nullptr) Work += static_cast<StandInList*>(bundle)->Work;
    }
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* to, UINT64 offset, ID3D12Resource*, UINT64,
                                            UINT64 size) override {
        // The source is ignored, as the script decides what the copy delivers.
        Land(Effect::Kind::Copy, to, offset, size);
    }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* to, UINT, UINT, UINT,
                                             const D3D12_TEXTURE_COPY_LOCATION*, const D3D12_BOX*) override {
        // A copy into a texture subresource leaves nothing the CPU could read, so just copies into
        // a buffer footprint are kept.
        if (to == nullptr || to->Type != D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT) return;
        const D3D12_SUBRESOURCE_FOOTPRINT& f = to->PlacedFootprint.Footprint;
        // Whole rows with their padding: a pitch of 512 and 270 rows make 138240 bytes. Widening
        // first keeps the product from overflowing 32 bits.
        Land(Effect::Kind::Copy, to->pResource, to->PlacedFootprint.Offset, uint64_t{f.RowPitch} * f.Height);
    }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE type, UINT, UINT count,
                                            ID3D12Resource* to, UINT64 offset) override {
        // A timestamp takes 8 bytes, so a begin and end pair resolves to 16. Query types other
        // than these two leave no effect.
        if (type == D3D12_QUERY_TYPE_TIMESTAMP)
            Land(Effect::Kind::Timestamps, to, offset, uint64_t{count} * 8);
        else if (type == D3D12_QUERY_TYPE_PIPELINE_STATISTICS)
            Land(Effect::Kind::Statistics, to, offset, uint64_t{count} * sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS));
    }

private:
    void Land(Effect::Kind what, ID3D12Resource* to, uint64_t offset, uint64_t size) {
        auto* resource = static_cast<StandInResource*>(to);
        // Writes to default and upload heaps are dropped here, because the host reads results from
        // read-back memory.
        if (resource == nullptr || !resource->ReadBack()) return;
        // Attach takes over a reference without adding one, so the effect's own reference has to
        // be added first.
        resource->AddRef();
        Effects.push_back({what, ComPtr<ID3D12Resource>::Attach(resource), offset, size, Work});
    }

    D3D12_COMMAND_LIST_TYPE Type;
    // As in Direct3D 12, a new list is already recording and can be closed without a Reset.
    bool Open = true;
};

// The completed value and the waiters live in the shared state, so all fences of a device act as
// one: a signal to any of them is seen by the others.
class StandInFence final : public Counted<QuietFence, IID_ID3D12Fence, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override { return State->Completed; }
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override {
        // A value already reached has to wake the event now; queued, it would wait for a further
        // signal that may not come.
        if (State->Completed >= value) return vkd3d_signal_event(event);
        State->Waiters.push_back({value, event});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override {
        Complete(*State, value);
        return S_OK;
    }

    // Wakes and forgets the waiters whose value is reached. With waiters at 5 and 8, completing 6
    // signals the first and keeps the second.
    static void Complete(StandInState& state, uint64_t value) {
        state.Completed = value;
        auto& waiters = state.Waiters;
        for (auto it = waiters.begin(); it != waiters.end();) {
            if (it->Value <= value) {
                vkd3d_signal_event(it->Event);
                // Erasing yields the next waiter, so the iterator advances by hand just for those
                // that stay.
                it = waiters.erase(it);
            } else {
                ++it;
            }
        }
    }
};

class StandInQueue final
    : public Counted<QuietCommandQueue, IID_ID3D12CommandQueue, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override {
        for (UINT i = 0; i < count; ++i)
            for (const Effect& effect : static_cast<StandInList*>(lists[i])->Effects) Apply(effect);
    }
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence*, UINT64 value) override {
        // The lists submitted before have already run, so the value is complete at once.
        StandInFence::Complete(*State, value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* frequency) override {
        *frequency = State->Plan.TimestampFrequency;
        // The frequency is written even when the planned result is a failure.
        return State->Plan.FrequencyResult;
    }

private:
    void Apply(const Effect& effect) {
        std::vector<uint8_t>& memory = *static_cast<StandInResource*>(effect.Target.Get())->Memory();
        // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
        // overflow in offset plus size. In 4096 bytes, offset 4000 with size 200 is refused, as 96
        // bytes remain. A refused effect draws nothing from the script.
        if (effect.Offset > memory.size() || effect.Size > memory.size() - effect.Offset) {
            std::fill(memory.begin(), memory.end(), uint8_t{0});  // nothing left from another input
            return;
        }
        uint8_t* at = memory.data() + effect.Offset;
        // Effects draw from one script in the order they run, so an added or dropped effect shifts
        // the bytes that later ones get.
        ByteScript& script = State->Script;
        switch (effect.What) {
            case Effect::Kind::Timestamps: {
                State->MostWork = std::max(State->MostWork, effect.Work);
                // A fixed duration wins over one that grows with the work. Three draws take
                // 3000000 ticks, and an empty pass is charged as one draw so that it does not last
                // zero ticks.
                const uint64_t proportional = State->Plan.FixedTicks != 0
                                                  ? State->Plan.FixedTicks
                                                  : std::max<uint64_t>(effect.Work, 1) * kTicksPerWork;
                uint64_t ticks[2] = {State->Clock, State->Clock + proportional};
                // A finished script and case 0 keep the plausible pair. The other cases give two
                // zeros, equal stamps, an end before the start, the widest span, two arbitrary
                // values, a scripted cost per draw, and a single tick.
                switch (script.Exhausted() ? 0 : script.Byte() % 8) {
                    case 1: ticks[0] = ticks[1] = 0; break;
                    case 2: ticks[1] = ticks[0]; break;
                    // The step back is at least 1 and at most the start itself, so the end stops
                    // at zero instead of wrapping: a start of 5 and a step of 100 give 0.
                    case 3: ticks[1] = ticks[0] - std::min<uint64_t>(ticks[0], script.U16() + 1); break;
                    case 4: ticks[0] = 0, ticks[1] = std::numeric_limits<uint64_t>::max(); break;
                    // The comma orders the two reads, so the start takes the earlier bytes.
                    case 5: ticks[0] = script.U64(), ticks[1] = script.U64(); break;
                    case 6:
                        ticks[1] = ticks[0] + std::max<uint64_t>(effect.Work, 1) * (uint64_t{script.U16()} + 1);
                        break;
                    case 7: ticks[1] = ticks[0] + 1; break;
                    default: break;
                }
                // The next pass starts where this one ended, or one tick on if the end is not past
                // the clock: a clock of 500 and an end of 450 give 501.
                State->Clock = ticks[1] > State->Clock ? ticks[1] : State->Clock + 1;
                std::memset(at, 0, effect.Size);
                // The pair fills the first two slots and further queries keep their zeros; a
                // resolve of one timestamp gets just the start.
                std::memcpy(at, ticks, std::min<uint64_t>(effect.Size, sizeof(ticks)));
                break;
            }
            case Effect::Kind::Statistics: {
                uint64_t counters[sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS) / 8];
                // Mode 0 is proportional to the work, 1 all zeros, 2 eight script bytes for each
                // counter, and 3 the largest value.
                const uint8_t mode = script.Exhausted() ? 0 : script.Byte() % 4;
                for (uint64_t& counter : counters) {
                    if (mode == 0)
                        counter = effect.Work * kCountPerWork;
                    else if (mode == 1)
                        counter = 0;
                    else if (mode == 2)
                        counter = script.U64();
                    else
                        counter = std::numeric_limits<uint64_t>::max();
                }
                std::memset(at, 0, effect.Size);
                // The first query gets the counters; any others in the same resolve read zero.
                std::memcpy(at, counters, std::min<uint64_t>(effect.Size, sizeof(counters)));
                break;
            }
            case Effect::Kind::Copy: {
                const uint8_t mode = script.Exhausted() ? 0 : script.Byte() % 3;
                if (mode == 1) {
                    // The pattern repeated, doubling what is written (megabytes a byte at a time
                    // would cost more than the rest of a run).
                    const uint32_t pattern = script.U32();
                    // Split by shifts, lowest byte first, so that a script gives the same memory
                    // on any host: 0x11223344 becomes 44 33 22 11.
                    const uint8_t bytes[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16),
                                              uint8_t(pattern >> 24)};
                    std::memcpy(at, bytes, std::min<uint64_t>(effect.Size, 4));
                    // Each round copies at most what is already written, so source and target do
                    // not overlap, and `done` stays a multiple of four, which keeps the pattern in
                    // step. For 10 bytes the rounds write 4, 4 and 2.
                    for (uint64_t done = 4; done < effect.Size; done *= 2)
                        std::memcpy(at + done, at, std::min(done, effect.Size - done));
                } else if (mode == 2) {
                    uint64_t i = 0;
                    // A copy larger than what is left uses up the script, so the rest is zeroed
                    // and later effects fall back to mode 0.
                    for (; i < effect.Size && !script.Exhausted(); ++i) at[i] = script.Byte();
                    std::memset(at + i, 0, effect.Size - i);
                } else {
                    std::memset(at, 0, effect.Size);
                }
                break;
            }
        }
    }
};

class StandInAllocator final
    : public Counted<QuietCommandAllocator, IID_ID3D12CommandAllocator, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
    // Lists keep their recordings themselves, so resetting an allocator does not disturb them.
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
};

// Stores no queries: the values of a resolve are made up when the queue executes the list.
class StandInQueryHeap final
    : public Counted<QuietQueryHeap, IID_ID3D12QueryHeap, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
};

// Serves graphics and compute pipelines alike, as neither description is read.
class StandInPipeline final
    : public Counted<QuietPipelineState, IID_ID3D12PipelineState, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
};

// The list of ids leaves out ID3D12Pageable because a root signature derives directly from
// ID3D12DeviceChild.
class StandInRootSignature final : public Counted<QuietRootSignature, IID_ID3D12RootSignature, IID_ID3D12DeviceChild> {
public:
    using Counted::Counted;
};

class StandInDescriptorHeap final
    : public Counted<QuietDescriptorHeap, IID_ID3D12DescriptorHeap, IID_ID3D12Pageable, IID_ID3D12DeviceChild> {
public:
    StandInDescriptorHeap(std::shared_ptr<StandInState> state, const D3D12_DESCRIPTOR_HEAP_DESC& desc)
        : Counted(std::move(state)), Desc(desc), Start(State->NextAddress) {
        // Takes its range from the same counter as the resources, at 32 bytes per descriptor,
        // rounded up to 64 KiB: 3000 descriptors need 96000 bytes and claim 131072.
        State->NextAddress += (uint64_t{desc.NumDescriptors} * 32 + 0xFFFF) & ~uint64_t{0xFFFF};
    }
    D3D12_DESCRIPTOR_HEAP_DESC* STDMETHODCALLTYPE GetDesc(D3D12_DESCRIPTOR_HEAP_DESC* ret) override {
        *ret = Desc;
        return ret;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetCPUDescriptorHandleForHeapStart(D3D12_CPU_DESCRIPTOR_HANDLE* ret) override {
        // The CPU handle is the same made-up number as the GPU handle and points at no memory, so
        // it may be compared and offset but not dereferenced.
        ret->ptr = static_cast<SIZE_T>(Start);
        return ret;
    }
    D3D12_GPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetGPUDescriptorHandleForHeapStart(D3D12_GPU_DESCRIPTOR_HANDLE* ret) override {
        ret->ptr = Start;
        return ret;
    }

private:
    D3D12_DESCRIPTOR_HEAP_DESC Desc;
    uint64_t Start;
};

// Creation goes through Make, which numbers the objects and applies the planned failure. Most
// descriptions are ignored; resources and descriptor heaps keep theirs.
class StandInDevice final : public Counted<QuietDevice, IID_ID3D12Device> {
public:
    using Counted::Counted;

    UINT STDMETHODCALLTYPE GetNodeCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC*, REFIID riid, void** out) override {
        return Make<StandInQueue>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE, REFIID riid, void** out) override {
        return Make<StandInAllocator>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC*, REFIID riid,
                                                          void** out) override {
        return Make<StandInPipeline>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC*, REFIID riid,
                                                         void** out) override {
        return Make<StandInPipeline>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator*,
                                                ID3D12PipelineState*, REFIID riid, void** out) override {
        return Make<StandInList>(riid, out, type);
    }
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override {
        const StandInPlan& plan = State->Plan;
        if (feature == D3D12_FEATURE_D3D12_OPTIONS && size == sizeof(plan.Options)) {
            // The options are filled in even when the planned result reports a failure.
            std::memcpy(data, &plan.Options, size);
            return plan.OptionsResult;
        }
        if (feature == D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS &&
            size == sizeof(D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS)) {
            auto* levels = static_cast<D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS*>(data);
            const UINT count = levels->SampleCount;
            // Sample counts 1, 2, 4 and 8 use slots 0 to 3, and any other count above 1, such as
            // 16, shares slot 4.
            const size_t slot = count <= 1 ? 0 : count == 2 ? 1 : count == 4 ? 2 : count == 8 ? 3 : 4;
            levels->NumQualityLevels = plan.QualityLevels[slot];
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** out) override {
        return Make<StandInDescriptorHeap>(riid, out, *desc);
    }
    // Has to match the 32 bytes per descriptor that StandInDescriptorHeap reserves, or handles
    // would run into the next range.
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) override { return 32; }
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT, const void*, SIZE_T, REFIID riid, void** out) override {
        return Make<StandInRootSignature>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES,
                                                      const D3D12_CLEAR_VALUE*, REFIID riid, void** out) override {
        if (desc->Width > kLargestResource) {
            // A refused resource still takes a number, so the plan's count follows the creation
            // calls and not the successes.
            ++State->Creations;
            return E_OUTOFMEMORY;
        }
        return Make<StandInResource>(riid, out, *desc, heap->Type);
    }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial, D3D12_FENCE_FLAGS, REFIID riid, void** out) override {
        State->Completed = initial;
        return Make<StandInFence>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID riid, void** out) override {
        return Make<StandInQueryHeap>(riid, out);
    }
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL) override { return State->Plan.StablePowerResult; }
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return S_OK; }
    D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE GetResourceAllocationInfo(
        D3D12_RESOURCE_ALLOCATION_INFO* ret, UINT, UINT count, const D3D12_RESOURCE_DESC* descs) override {
        *ret = {};
        // A rough size without format, mips or array slices; a height of zero counts as one.
        for (UINT i = 0; i < count; ++i) ret->SizeInBytes += descs[i].Width * std::max<UINT>(descs[i].Height, 1);
        ret->Alignment = 65536;
        return ret;
    }
    // Rows of 256-byte aligned pitch, subresources at 512-byte aligned offsets.
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 base,
                                                 D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows,
                                                 UINT64* rowSize, UINT64* total) override {
        uint64_t offset = base;
        const uint32_t texel = BytesPerTexel(desc->Format);
        const uint32_t mips = std::max<uint32_t>(desc->MipLevels, 1);
        for (UINT i = 0; i < count; ++i) {
            // Subresources run through the mips of one array slice before the next: with 3 mips,
            // subresource 4 is mip 1 of slice 1.
            const uint32_t mip = (first + i) % mips;
            const bool buffer = desc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
            // A buffer is measured in bytes and has one row; a texture halves per mip but keeps at
            // least one texel.
            const uint64_t width = buffer ? desc->Width : std::max<uint64_t>(desc->Width >> mip, 1);
            const uint32_t height = buffer ? 1 : std::max<uint32_t>(desc->Height >> mip, 1);
            const uint64_t bytes = buffer ? width : width * texel;
            const uint64_t pitch = (bytes + 255) & ~uint64_t{255};
            // The offset itself is aligned, not its distance from `base`. A 100 by 50 texture of
            // 4-byte texels has rows of 400 bytes, a pitch of 512 and 25600 bytes in all; its next
            // mip starts at 25600 and takes 25 rows of 256.
            offset = (offset + 511) & ~uint64_t{511};
            // The caller may pass null for any output it does not want.
            if (layouts != nullptr) {
                layouts[i].Offset = offset;
                layouts[i].Footprint = {desc->Format, static_cast<UINT>(width), height, 1, static_cast<UINT>(pitch)};
            }
            if (rows != nullptr) rows[i] = height;
            if (rowSize != nullptr) rowSize[i] = bytes;
            offset += pitch * height;
        }
        // Includes the gap after an unaligned base: a 10-byte buffer at base 100 starts at 512,
        // ends at 768 and totals 668.
        if (total != nullptr) *total = offset - base;
    }
    LUID* STDMETHODCALLTYPE GetAdapterLuid(LUID* ret) override {
        *ret = LUID{1, 0};
        return ret;
    }

private:
    // Each creation counts; the planned one fails.
    template <class Object, class... Args>
    HRESULT Make(REFIID riid, void** out, Args&&... args) {
        *out = nullptr;
        // The count is raised before the comparison, so a plan of 1 names the first creation after
        // a count of zero. The planned failure builds no object and leaves the output null.
        if (++State->Creations == State->Plan.FailCreationAt) return State->Plan.CreationFailure;
        return HandOut(new Object(State, std::forward<Args>(args)...), riid, out);
    }
};

}  // namespace

// The first byte is a set of flags, and a group draws its bytes only when its flag is set, in the
// order below. A first byte of 3 thus reads two bytes for creations and then two for maps, while 0
// leaves the whole plan at its defaults. Reordering groups changes what existing scripts mean.
StandInPlan ReadPlan(ByteScript& script) {
    StandInPlan plan;
    const uint8_t failures = script.Byte();
    if (failures & 1) {
        // Adding one maps a byte to 1 through 256, so a byte of 0 names the first creation.
        plan.FailCreationAt = script.Byte() + 1u;
        plan.CreationFailure = Failure(script.Byte());
    }
    if (failures & 2) {
        plan.FailMapAt = script.Byte() + 1u;
        plan.MapFailure = Failure(script.Byte());
    }
    if (failures & 4) {
        // Four cases change the frequency and still succeed; the last leaves it alone and makes
        // the query fail.
        switch (script.Byte() % 5) {
            case 0: plan.TimestampFrequency = 0; break;
            case 1: plan.TimestampFrequency = 1; break;
            case 2: plan.TimestampFrequency = std::numeric_limits<uint64_t>::max(); break;
            case 3: plan.TimestampFrequency = script.U64(); break;
            default: plan.FrequencyResult = Failure(script.Byte()); break;
        }
    }
    if (failures & 8) {
        // The status byte is drawn only after an odd byte, so an even one moves the script on by
        // one byte less.
        plan.OptionsResult = (script.Byte() & 1) ? Failure(script.Byte()) : S_OK;
        // The tiers are cast from raw bytes, so they can lie outside the named enumerators.
        plan.Options.ResourceBindingTier = static_cast<D3D12_RESOURCE_BINDING_TIER>(script.Byte());
        plan.Options.TiledResourcesTier = static_cast<D3D12_TILED_RESOURCES_TIER>(script.Byte());
        plan.Options.ResourceHeapTier = static_cast<D3D12_RESOURCE_HEAP_TIER>(script.Byte());
    }
    // Gives 0, 1 or 2 levels for each slot; in Direct3D 12, zero levels means the sample count is
    // not supported.
    if (failures & 16)
        for (uint32_t& levels : plan.QualityLevels) levels = script.Byte() % 3;
    if (failures & 32) plan.StablePowerResult = Failure(script.Byte());
    // A drawn value of zero leaves the duration proportional to the work.
    if (failures & 64) plan.FixedTicks = script.U32();
    return plan;
}

ComPtr<ID3D12Device> CreateStandInDevice(std::shared_ptr<StandInState> state) {
    // Attach takes over the reference the device is born with; adding another would keep it from
    // being freed. The device raises Live but not Creations, so the plan counts just what is made
    // through it.
    return ComPtr<ID3D12Device>::Attach(new StandInDevice(std::move(state)));
}

}  // namespace QRVNativeInternal::Testing
