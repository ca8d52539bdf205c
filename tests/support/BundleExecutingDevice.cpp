/*
 * Wraps a D3D12 device so that bundles work as recordings kept on the CPU, while direct lists,
 * queues and fences forward to the objects made by the base device. The Create methods return
 * wrappers that hold a reference back to the device, so the device must outlive them. A bundle
 * stores closures; ExecuteBundle on a direct list plays them into that list's real counterpart,
 * and the queue swaps wrappers for real lists and fences before the driver sees them. The wrappers
 * share the device's state: Drop and Fences select the faults to inject, while Seen, Lost, Log and
 * Unsupported collect what happened. A bundle must be recorded and closed before it is executed,
 * and a call it does not support makes its Close fail.
 */
#include "BundleExecutingDevice.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "base/ComPtr.h"

namespace QRVNativeInternal::Testing {

// A command list of the fake device. As a bundle it keeps what it is given; otherwise it is a
// real list with ExecuteBundle played from the bundle's record.
class RecordingCommandList final : public ID3D12GraphicsCommandList {
public:
    using Command = std::function<void(ID3D12GraphicsCommandList*)>;
    using Call = BundleExecutingDevice::Call;

    // For a bundle, real is null because no driver object is created for it. Every path that
    // touches Real therefore has to rule out Bundle() first.
    RecordingCommandList(BundleExecutingDevice& owner, D3D12_COMMAND_LIST_TYPE type,
                         ComPtr<ID3D12GraphicsCommandList> real)
        : Owner(owner), Type(type), Real(std::move(real)) {}

    bool Bundle() const { return Type == D3D12_COMMAND_LIST_TYPE_BUNDLE; }
    ID3D12GraphicsCommandList* RealList() const { return Real.Get(); }

    // Answers only for the interfaces this class implements and never asks Real. Passing an
    // unknown riid on would hand out the real list, and calls made through it would bypass
    // recording, logging and the drop switches.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_ID3D12GraphicsCommandList) || IsEqualGUID(riid, IID_ID3D12CommandList) ||
            IsEqualGUID(riid, IID_ID3D12DeviceChild) || IsEqualGUID(riid, IID_ID3D12Object) ||
            IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    // The device's Lists holds plain pointers without a reference, so the entry must go before the
    // object does. Otherwise a later Find could return a deleted list.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --References;
        if (left == 0) {
            Owner.Forget(this);
            delete this;
        }
        return left;
    }

// Forwarded by a direct list; refused by a bundle, which records only what the library puts in one.
#define QRV_DIRECT_HR(call)                           \
    do {                                              \
        if (Bundle()) return Refuse(__func__), E_NOTIMPL; \
        return Real->call;                            \
    } while (0)
// The void form of the macro above. The Bundle() test has to come before Real->call because Real
// is null for a bundle. __func__ expands inside the method that uses the macro, so a refused
// Dispatch is reported as "bundle: Dispatch". A refusal cannot be returned from here; for a bundle
// it surfaces later, when Close sees Refused.
#define QRV_DIRECT(call)                              \
    do {                                              \
        if (Bundle()) return Refuse(__func__);        \
        Real->call;                                   \
    } while (0)

    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        QRV_DIRECT_HR(GetPrivateData(guid, size, data));
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        QRV_DIRECT_HR(SetPrivateData(guid, size, data));
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
        QRV_DIRECT_HR(SetPrivateDataInterface(guid, data));
    }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* name) override { QRV_DIRECT_HR(SetName(name)); }
    // Asks Owner instead of Real, for two reasons: a bundle has no Real, and the real list would
    // name the real device, whose new lists and fences would not be wrapped.
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) override {
        return Owner.QueryInterface(riid, device);
    }
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return Type; }

    // Since most recording methods return void, a bundle's earlier refusals are reported here:
    // Refused makes Close fail, and Closed stays false, which in turn keeps ExecuteBundle from
    // accepting it. Closing twice is refused as well. A direct list does not consult Refused; its
    // result is whatever the real list returns.
    HRESULT STDMETHODCALLTYPE Close() override {
        if (!Bundle()) return Real->Close();
        if (Closed || Refused) return Refuse(__func__), E_NOTIMPL;
        Closed = true;
        ++Owner.Seen.BundleCloses;
        return S_OK;
    }
    // For a bundle the allocator is ignored, as the recording lives in Commands. Reset is also the
    // one way to clear Refused, so a bundle that failed to close can be recorded again.
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial) override {
        if (!Bundle()) {
            Owner.Log({Call::Reset});
            return Real->Reset(allocator, initial);
        }
        // This return comes before anything is cleared, so the old recording stays in place and
        // the bundle is marked as refused. A pipeline has to be set with SetPipelineState instead.
        if (initial != nullptr) return Refuse("Reset with an initial pipeline"), E_NOTIMPL;
        Commands.clear();
        Draws = 0;
        Closed = Refused = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearState(ID3D12PipelineState* state) override { QRV_DIRECT_HR(ClearState(state)); }

    // What bundles hold here: kept by a bundle, applied by a direct list.
    void STDMETHODCALLTYPE DrawInstanced(UINT vertices, UINT instances, UINT firstVertex, UINT firstInstance) override {
        // The drop is tested before any counting, so a dropped draw shows up in Lost.Work and
        // nowhere else. For a bundle the switch is read while recording: a draw dropped then is
        // missing from each later execution, and turning the switch on afterwards does not affect
        // draws already recorded.
        if (Owner.Drop.Work) return void(++Owner.Lost.Work);
        if (Bundle()) {
            ++Draws;
        } else {
            // DirectDraws and the log entry belong to draws issued on the direct list itself.
            // Draws held by a bundle are accounted for in ExecuteBundle, because they have not run
            // yet when they are recorded.
            ++Owner.Seen.DirectDraws;
            Owner.Log({Call::Draw});
        }
        // The closure captures its arguments by value and takes the target list as a parameter, so
        // the same code serves both cases: Keep calls it now with Real, or stores it until a
        // direct list supplies its own.
        Keep([=](ID3D12GraphicsCommandList* list) { list->DrawInstanced(vertices, instances, firstVertex, firstInstance); });
    }
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indices, UINT instances, UINT firstIndex, INT baseVertex,
                                                UINT firstInstance) override {
        // Follows the same order as DrawInstanced: drop first, then count, then keep. A change to
        // the accounting in one of the two has to be made in the other.
        if (Owner.Drop.Work) return void(++Owner.Lost.Work);
        if (Bundle()) {
            ++Draws;
        } else {
            ++Owner.Seen.DirectDraws;
            Owner.Log({Call::Draw});
        }
        Keep([=](ID3D12GraphicsCommandList* list) {
            list->DrawIndexedInstanced(indices, instances, firstIndex, baseVertex, firstInstance);
        });
    }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) override {
        Keep([=](ID3D12GraphicsCommandList* list) { list->IASetPrimitiveTopology(topology); });
    }
    // A bundle keeps the bare pointer and takes no reference. The pipeline state must therefore
    // stay alive until the last execution of the bundle; the same holds for the heaps and the root
    // signature recorded below.
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* state) override {
        Keep([=](ID3D12GraphicsCommandList* list) { list->SetPipelineState(state); });
    }
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override {
        // The array belongs to the caller and may be gone once this call returns, while a bundle
        // replays later. The pointers are copied out and the closure owns the copy.
        std::vector<ID3D12DescriptorHeap*> kept(heaps, heaps + count);
        Keep([kept = std::move(kept)](ID3D12GraphicsCommandList* list) {
            list->SetDescriptorHeaps(UINT(kept.size()), kept.data());
        });
    }
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* root) override {
        Keep([=](ID3D12GraphicsCommandList* list) { list->SetGraphicsRootSignature(root); });
    }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override {
        // The call is redirected, not skipped: the root parameter is still set, but to the
        // device's blank table. In a bundle the replacement handle becomes part of the recording,
        // so the switch matters at recording time and not at execution.
        if (Owner.Drop.DescriptorTables) {
            ++Owner.Lost.Tables;
            table = Owner.BlankTable();
        }
        Keep([=](ID3D12GraphicsCommandList* list) { list->SetGraphicsRootDescriptorTable(parameter, table); });
    }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override {
        // The optional keeps a null view apart from a real one. The view is copied by value
        // because the caller's struct need not outlive the call, and a null argument is replayed
        // as null.
        std::optional<D3D12_INDEX_BUFFER_VIEW> kept;
        if (view != nullptr) kept = *view;
        Keep([=](ID3D12GraphicsCommandList* list) { list->IASetIndexBuffer(kept ? &*kept : nullptr); });
    }
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT slot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) override {
        // An empty vector stands for a null array, and count is captured separately because the
        // vector's size would lose it. With slot 0, count 3 and null views, the replay passes 0, 3
        // and nullptr, so the driver still learns that three slots are meant.
        std::vector<D3D12_VERTEX_BUFFER_VIEW> kept;
        if (views != nullptr) kept.assign(views, views + count);
        Keep([slot, count, kept = std::move(kept)](ID3D12GraphicsCommandList* list) {
            list->IASetVertexBuffers(slot, count, kept.empty() ? nullptr : kept.data());
        });
    }

    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList* bundle) override {
        if (Bundle()) return Refuse(__func__);
        // The lookup goes through Find because the argument could be any implementation of the
        // interface; casting it straight to RecordingCommandList would be valid only for lists
        // made by this device. The Closed test also stops a bundle that is still being recorded.
        const RecordingCommandList* recorded = Owner.Find(bundle);
        if (recorded == nullptr || !recorded->Bundle() || !recorded->Closed)
            return Refuse("ExecuteBundle of a list that is no closed bundle of this device");
        // Commands go straight to Real, not through this object's own methods, so replayed draws
        // do not raise DirectDraws, add log entries of their own or meet the drop switches again.
        // The recording is left untouched and can be executed any number of times.
        for (const Command& command : recorded->Commands) command(Real.Get());
        // One execution gives at most one Draw entry, however many draws it holds. A bundle with 3
        // draws executed twice adds 2 Draw entries, 2 to BundleExecutions and 6 to ReplayedDraws.
        // A bundle without draws, for instance because all were dropped during recording, counts
        // as executed but logs no Draw.
        if (recorded->Draws > 0) Owner.Log({Call::Draw});
        ++Owner.Seen.BundleExecutions;
        Owner.Seen.ReplayedDraws += recorded->Draws;
    }

    void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) override {
        // The Bundle() test keeps Lost.Work free of calls that would have been refused anyway. A
        // bundle falls through to the macro, which records the refusal even while work is being
        // dropped.
        if (Owner.Drop.Work && !Bundle()) return void(++Owner.Lost.Work);
        if (!Bundle()) Owner.Log({Call::Dispatch});
        QRV_DIRECT(Dispatch(x, y, z));
    }
    // Copies and resolves are neither logged nor affected by Drop.Work, so they still reach the
    // driver in a run that drops draws and dispatches.
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src,
                                            UINT64 srcOffset, UINT64 bytes) override {
        QRV_DIRECT(CopyBufferRegion(dst, dstOffset, src, srcOffset, bytes));
    }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT x, UINT y, UINT z,
                                             const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* box) override {
        QRV_DIRECT(CopyTextureRegion(dst, x, y, z, src, box));
    }
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst, ID3D12Resource* src) override {
        QRV_DIRECT(CopyResource(dst, src));
    }
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource* tiled, const D3D12_TILED_RESOURCE_COORDINATE* start,
                                     const D3D12_TILE_REGION_SIZE* size, ID3D12Resource* buffer, UINT64 offset,
                                     D3D12_TILE_COPY_FLAGS flags) override {
        QRV_DIRECT(CopyTiles(tiled, start, size, buffer, offset, flags));
    }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource* dst, UINT dstSub, ID3D12Resource* src, UINT srcSub,
                                              DXGI_FORMAT format) override {
        QRV_DIRECT(ResolveSubresource(dst, dstSub, src, srcSub, format));
    }
    void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) override {
        QRV_DIRECT(RSSetViewports(count, viewports));
    }
    void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D12_RECT* rects) override {
        QRV_DIRECT(RSSetScissorRects(count, rects));
    }
    // D3D12 itself permits the blend factor in a bundle, but this fake does not record it. To
    // support such a call, switch it from QRV_DIRECT to Keep and copy what its pointer arguments
    // refer to, as the factor array would be read only at replay.
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT factor[4]) override { QRV_DIRECT(OMSetBlendFactor(factor)); }
    void STDMETHODCALLTYPE OMSetStencilRef(UINT reference) override { QRV_DIRECT(OMSetStencilRef(reference)); }
    void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override {
        // Logs one entry per transition, in array order and before forwarding. Three barriers of
        // which one is a UAV barrier give two entries. The type has to be checked first because
        // the barrier's payload is a union, and Transition is meaningful only for that type.
        if (!Bundle())
            for (UINT i = 0; i < count; ++i)
                if (barriers[i].Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION)
                    Owner.Log({Call::Transition, 0, barriers[i].Transition.StateAfter});
        QRV_DIRECT(ResourceBarrier(count, barriers));
    }
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature* root) override {
        QRV_DIRECT(SetComputeRootSignature(root));
    }
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) override {
        // Unlike the graphics version, this one excludes bundles before counting: a bundle refuses
        // the call below, and a refused call must not appear in Lost.Tables.
        if (Owner.Drop.DescriptorTables && !Bundle()) {
            ++Owner.Lost.Tables;
            table = Owner.BlankTable();
        }
        QRV_DIRECT(SetComputeRootDescriptorTable(parameter, table));
    }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT parameter, UINT data, UINT offset) override {
        QRV_DIRECT(SetComputeRoot32BitConstant(parameter, data, offset));
    }
    // Root constants and root views are refused in a bundle, for graphics as well as compute. A
    // bundle here can receive its bindings only through SetGraphicsRootDescriptorTable, or inherit
    // them from the direct list it is replayed into.
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT parameter, UINT data, UINT offset) override {
        QRV_DIRECT(SetGraphicsRoot32BitConstant(parameter, data, offset));
    }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT parameter, UINT count, const void* data,
                                                        UINT offset) override {
        QRV_DIRECT(SetComputeRoot32BitConstants(parameter, count, data, offset));
    }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT parameter, UINT count, const void* data,
                                                         UINT offset) override {
        QRV_DIRECT(SetGraphicsRoot32BitConstants(parameter, count, data, offset));
    }
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetComputeRootConstantBufferView(parameter, address));
    }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetGraphicsRootConstantBufferView(parameter, address));
    }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetComputeRootShaderResourceView(parameter, address));
    }
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetGraphicsRootShaderResourceView(parameter, address));
    }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetComputeRootUnorderedAccessView(parameter, address));
    }
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT parameter,
                                                              D3D12_GPU_VIRTUAL_ADDRESS address) override {
        QRV_DIRECT(SetGraphicsRootUnorderedAccessView(parameter, address));
    }
    void STDMETHODCALLTYPE SOSetTargets(UINT slot, UINT count, const D3D12_STREAM_OUTPUT_BUFFER_VIEW* views) override {
        QRV_DIRECT(SOSetTargets(slot, count, views));
    }
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL single,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* depth) override {
        QRV_DIRECT(OMSetRenderTargets(count, targets, single, depth));
    }
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                                 UINT8 stencil, UINT count, const D3D12_RECT* rects) override {
        // Clears are logged by a direct list only, so the log holds no entry for a call that a
        // bundle refuses. Drop.Work leaves them alone: a run with dropped draws still shows
        // cleared targets.
        if (!Bundle()) Owner.Log({Call::ClearDepth});
        QRV_DIRECT(ClearDepthStencilView(view, flags, depth, stencil, count, rects));
    }
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT colour[4], UINT count,
                                                 const D3D12_RECT* rects) override {
        if (!Bundle()) Owner.Log({Call::ClearTarget});
        QRV_DIRECT(ClearRenderTargetView(view, colour, count, rects));
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpu, D3D12_CPU_DESCRIPTOR_HANDLE cpu,
                                                        ID3D12Resource* resource, const UINT values[4], UINT count,
                                                        const D3D12_RECT* rects) override {
        QRV_DIRECT(ClearUnorderedAccessViewUint(gpu, cpu, resource, values, count, rects));
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpu, D3D12_CPU_DESCRIPTOR_HANDLE cpu,
                                                         ID3D12Resource* resource, const float values[4], UINT count,
                                                         const D3D12_RECT* rects) override {
        QRV_DIRECT(ClearUnorderedAccessViewFloat(gpu, cpu, resource, values, count, rects));
    }
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource* resource, const D3D12_DISCARD_REGION* region) override {
        QRV_DIRECT(DiscardResource(resource, region));
    }
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override {
        QRV_DIRECT(BeginQuery(heap, type, index));
    }
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override {
        // The query index goes into the log, so a timestamp can be placed relative to the draws,
        // clears and transitions around it. Other query types are forwarded without an entry.
        if (!Bundle() && type == D3D12_QUERY_TYPE_TIMESTAMP) Owner.Log({Call::Timestamp, index});
        QRV_DIRECT(EndQuery(heap, type, index));
    }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT start, UINT count,
                                            ID3D12Resource* buffer, UINT64 offset) override {
        QRV_DIRECT(ResolveQueryData(heap, type, start, count, buffer, offset));
    }
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource* buffer, UINT64 offset, D3D12_PREDICATION_OP op) override {
        QRV_DIRECT(SetPredication(buffer, offset, op));
    }
    void STDMETHODCALLTYPE SetMarker(UINT metadata, const void* data, UINT size) override {
        QRV_DIRECT(SetMarker(metadata, data, size));
    }
    void STDMETHODCALLTYPE BeginEvent(UINT metadata, const void* data, UINT size) override {
        QRV_DIRECT(BeginEvent(metadata, data, size));
    }
    void STDMETHODCALLTYPE EndEvent() override { QRV_DIRECT(EndEvent()); }
    // Indirect work is passed on as it is: it does not consult Drop.Work, raise DirectDraws or add
    // a log entry.
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature* signature, UINT maxCount, ID3D12Resource* arguments,
                                           UINT64 argumentOffset, ID3D12Resource* counts, UINT64 countOffset) override {
        QRV_DIRECT(ExecuteIndirect(signature, maxCount, arguments, argumentOffset, counts, countOffset));
    }

#undef QRV_DIRECT
#undef QRV_DIRECT_HR

private:
    // The single point where recording and forwarding part. The closure runs at once on a direct
    // list, or is moved into Commands for later. std::function needs it to be copyable, so
    // anything captured must be copyable too.
    template <typename Apply>
    void Keep(Apply&& apply) {
        if (!Bundle()) {
            apply(Real.Get());
        } else if (Closed) {
            Refuse("recording into a closed bundle");
        } else {
            Commands.emplace_back(std::forward<Apply>(apply));
        }
    }
    // Leaves two traces: Refused, which Close of a bundle reads, and a line in the device's
    // Unsupported list, which Reset does not remove. The prefix tells which kind of list was
    // misused.
    void Refuse(const char* what) {
        Refused = true;
        Owner.Unsupported.push_back(std::string(Bundle() ? "bundle: " : "direct list: ") + what);
    }

    BundleExecutingDevice& Owner;
    const D3D12_COMMAND_LIST_TYPE Type;
    ComPtr<ID3D12GraphicsCommandList> Real;  // null for a bundle
    // Starts at 1 because the creator hands that reference straight to the caller without an
    // AddRef. The fence and queue wrappers do the same.
    ULONG References = 1;
    std::vector<Command> Commands;
    uint64_t Draws = 0;
    bool Closed = false;
    bool Refused = false;
};

namespace {

// A fence of the fake device: forwards to the real one, except what FenceFaults asks of it.
class FaultingFence final : public ID3D12Fence {
public:
    FaultingFence(BundleExecutingDevice& owner, ComPtr<ID3D12Fence> real) : Owner(owner), Real(std::move(real)) {}
    ID3D12Fence* RealFence() const { return Real.Get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_ID3D12Fence) || IsEqualGUID(riid, IID_ID3D12Pageable) ||
            IsEqualGUID(riid, IID_ID3D12DeviceChild) || IsEqualGUID(riid, IID_ID3D12Object) ||
            IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --References;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        return Real->GetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return Real->SetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
        return Real->SetPrivateDataInterface(guid, data);
    }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* name) override { return Real->SetName(name); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) override { return Owner.QueryInterface(riid, device); }

    // Stalled follows the last value returned, so a hung fence freezes there instead of falling
    // back. If 3 was read before NeverComplete was set and the GPU has since reached 5, this still
    // answers 3; with no earlier read it answers 0. Clearing the switch makes the real value
    // visible again.
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override {
        if (Owner.Fences.NeverComplete) return Stalled;
        return Stalled = Real->GetCompletedValue();
    }
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override {
        // An injected failure wins over a hang, and each refusal is counted. In the hung case the
        // event never reaches the real fence, so clearing NeverComplete later does not signal it;
        // the caller has to register again.
        if (FAILED(Owner.Fences.EventFailure)) {
            ++Owner.EventsRefused;
            return Owner.Fences.EventFailure;
        }
        // A hung fence signals nobody.
        if (Owner.Fences.NeverComplete) return S_OK;
        return Real->SetEventOnCompletion(value, event);
    }
    // Signals reach the real fence even while it is reported as hung. Only the view through
    // GetCompletedValue and SetEventOnCompletion is frozen, and the driver's own waits carry on.
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override { return Real->Signal(value); }

private:
    BundleExecutingDevice& Owner;
    ComPtr<ID3D12Fence> Real;
    ULONG References = 1;
    UINT64 Stalled = 0;
};

// The cast is unchecked, so the fence must come from CreateFence of a BundleExecutingDevice.
// Signal and Wait on the queue need this because the driver can work only with its own fence
// object.
ID3D12Fence* RealFenceOf(ID3D12Fence* fence) { return static_cast<FaultingFence*>(fence)->RealFence(); }

// Forwards everything; hands the driver the real lists behind the fake device's lists, and the
// real fences behind its fences.
class UnwrappingQueue final : public ID3D12CommandQueue {
public:
    UnwrappingQueue(BundleExecutingDevice& owner, ComPtr<ID3D12CommandQueue> real)
        : Owner(owner), Real(std::move(real)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_ID3D12CommandQueue) || IsEqualGUID(riid, IID_ID3D12Pageable) ||
            IsEqualGUID(riid, IID_ID3D12DeviceChild) || IsEqualGUID(riid, IID_ID3D12Object) ||
            IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --References;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        return Real->GetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return Real->SetPrivateData(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
        return Real->SetPrivateDataInterface(guid, data);
    }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* name) override { return Real->SetName(name); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) override {
        return Owner.QueryInterface(riid, device);
    }

    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override {
        // Builds a new array in the same order. A list not found in Owner is passed on unchanged,
        // and a bundle is left out with a note, since its RealList is null. Direct list, bundle,
        // direct list thus becomes a submission of two real lists.
        std::vector<ID3D12CommandList*> real;
        for (UINT i = 0; i < count; ++i) {
            const RecordingCommandList* made = Owner.Find(lists[i]);
            if (made == nullptr) {
                real.push_back(lists[i]);
            } else if (made->Bundle()) {
                Owner.Unsupported.push_back("queue: ExecuteCommandLists of a bundle");
            } else {
                real.push_back(made->RealList());
            }
        }
        Real->ExecuteCommandLists(UINT(real.size()), real.data());
    }

    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource* resource, UINT regions,
                                              const D3D12_TILED_RESOURCE_COORDINATE* starts,
                                              const D3D12_TILE_REGION_SIZE* sizes, UINT ranges,
                                              const D3D12_TILE_RANGE_FLAGS* flags, UINT* offsets, UINT* counts,
                                              D3D12_TILE_MAPPING_FLAGS mapping) override {
        Real->UpdateTileMappings(resource, regions, starts, sizes, ranges, flags, offsets, counts, mapping);
    }
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource* dst, const D3D12_TILED_RESOURCE_COORDINATE* dstStart,
                                            ID3D12Resource* src, const D3D12_TILED_RESOURCE_COORDINATE* srcStart,
                                            const D3D12_TILE_REGION_SIZE* size, D3D12_TILE_MAPPING_FLAGS flags) override {
        Real->CopyTileMappings(dst, dstStart, src, srcStart, size, flags);
    }
    void STDMETHODCALLTYPE SetMarker(UINT metadata, const void* data, UINT size) override {
        Real->SetMarker(metadata, data, size);
    }
    void STDMETHODCALLTYPE BeginEvent(UINT metadata, const void* data, UINT size) override {
        Real->BeginEvent(metadata, data, size);
    }
    void STDMETHODCALLTYPE EndEvent() override { Real->EndEvent(); }
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override {
        return Real->Signal(RealFenceOf(fence), value);
    }
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override {
        return Real->Wait(RealFenceOf(fence), value);
    }
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* frequency) override {
        return Real->GetTimestampFrequency(frequency);
    }
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64* gpu, UINT64* cpu) override {
        return Real->GetClockCalibration(gpu, cpu);
    }
    D3D12_COMMAND_QUEUE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_COMMAND_QUEUE_DESC* ret) override {
        return Real->GetDesc(ret);
    }

private:
    BundleExecutingDevice& Owner;
    ComPtr<ID3D12CommandQueue> Real;
    ULONG References = 1;
};

}  // namespace

BundleExecutingDevice::BundleExecutingDevice(ID3D12Device* real) : FailingDevice(real, 0, S_OK) {}

// The heap is created on first use and kept in Blank, so later calls return the same handle. No
// descriptors are written into it here. If the heap cannot be created, the result is a zero
// handle.
D3D12_GPU_DESCRIPTOR_HANDLE BundleExecutingDevice::BlankTable() {
    if (!Blank) {
        D3D12_DESCRIPTOR_HEAP_DESC desc{};
        desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
        desc.NumDescriptors = 256;
        desc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
        if (FAILED(FailingDevice::CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, Blank.ReleaseAndGetVoidAddress())))
            return {};
    }
    return Blank->GetGPUDescriptorHandleForHeapStart();
}

// Compares addresses without dereferencing the argument, so a list of foreign origin simply yields
// nullptr. The cast brings both sides to the same base type before the comparison.
RecordingCommandList* BundleExecutingDevice::Find(const ID3D12CommandList* list) const {
    for (RecordingCommandList* made : Lists)
        if (static_cast<const ID3D12CommandList*>(made) == list) return made;
    return nullptr;
}

void BundleExecutingDevice::Forget(RecordingCommandList* list) {
    Lists.erase(std::remove(Lists.begin(), Lists.end(), list), Lists.end());
}

// The output is cleared first, so it is null on each failing path. The real queue comes from
// FailingDevice, whose error code is returned unchanged and without a wrapper being made.
HRESULT BundleExecutingDevice::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) {
    *out = nullptr;
    if (!IsEqualGUID(riid, IID_ID3D12CommandQueue)) return E_NOINTERFACE;
    ComPtr<ID3D12CommandQueue> real;
    const HRESULT hr = FailingDevice::CreateCommandQueue(desc, riid, real.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    *out = static_cast<ID3D12CommandQueue*>(new UnwrappingQueue(*this, std::move(real)));
    return hr;
}

HRESULT BundleExecutingDevice::CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) {
    *out = nullptr;
    if (!IsEqualGUID(riid, IID_ID3D12Fence)) return E_NOINTERFACE;
    ComPtr<ID3D12Fence> real;
    const HRESULT hr = FailingDevice::CreateFence(initial, flags, riid, real.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    *out = static_cast<ID3D12Fence*>(new FaultingFence(*this, std::move(real)));
    return hr;
}

HRESULT BundleExecutingDevice::CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                 ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                 REFIID riid, void** out) {
    *out = nullptr;
    // Both accepted interfaces lie on one inheritance chain, so the pointer stored at the end
    // serves either of them. Other interfaces are turned down before anything is created.
    if (!IsEqualGUID(riid, IID_ID3D12GraphicsCommandList) && !IsEqualGUID(riid, IID_ID3D12CommandList))
        return E_NOINTERFACE;
    ComPtr<ID3D12GraphicsCommandList> real;
    // A bundle never reaches FailingDevice::CreateCommandList: real stays null, and the node mask
    // and allocator go unused. An initial pipeline is rejected, as it is in Reset.
    if (type == D3D12_COMMAND_LIST_TYPE_BUNDLE) {
        if (initial != nullptr) return E_NOTIMPL;
    } else {
        const HRESULT hr = FailingDevice::CreateCommandList(nodeMask, type, allocator, initial,
                                                            IID_ID3D12GraphicsCommandList,
                                                            real.ReleaseAndGetVoidAddress());
        if (FAILED(hr)) return hr;
    }
    auto* made = new RecordingCommandList(*this, type, std::move(real));
    // Registration is what lets ExecuteBundle and ExecuteCommandLists recognise the list by its
    // address. The entry is not a reference; it lasts until the final Release calls Forget.
    Lists.push_back(made);
    *out = static_cast<ID3D12GraphicsCommandList*>(made);
    return S_OK;
}

}  // namespace QRVNativeInternal::Testing
