/*
 * Times block reads from a file and turns them into bytes per second. Run takes the path from the
 * configuration, Prepare opens the file and makes the requests, and Pass repeats until the passes
 * are done or one fails; Release follows in either case. Requests owns the request objects, while
 * FreeRequests points at the idle ones. A request moves from that list into the slot tables of
 * Pass and back when its read finishes.
 */
#include "host/HDDAnalyser.h"

#include <array>
#include <new>

#include "framework/WeightedAverage.h"
#include "host/HostInstruments.h"

namespace QRVNativeInternal {

namespace {

constexpr std::align_val_t kBufferAlignment{Platform::kUnbufferedAlignment};

WideText Number(uint64_t value) { return FromAscii(std::to_string(value)); }

// The path as the report may show it: control characters (a NUL, say) would break the report.
WideText Printable(const WideText& path) {
    WideText text = path;
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F) c = u'?';
    return text;
}

}  // namespace

// Memory from the aligned operator new[] must go back through the matching aligned operator
// delete[] with the same alignment; the default deleter of unique_ptr would not do that.
void HDDAnalyser::ReadRequest::AlignedFree::operator()(uint8_t* p) const { ::operator delete[](p, kBufferAlignment); }

HRESULT HDDAnalyser::Prepare(WideText& reason) {
    WideText why;
    if (FAILED(File.Open(Path, kRequestCount, why))) {
        reason = u"Cannot read the storage test file \"" + Printable(Path) + u"\": " + why + u".";
        return E_FAIL;
    }
    for (uint32_t id = 0; id < kRequestCount; ++id) {
        auto request = std::shared_ptr<ReadRequest>(new (std::nothrow) ReadRequest);
        uint8_t* buffer = request ? static_cast<uint8_t*>(::operator new[](kBlockSize, kBufferAlignment, std::nothrow))
                                  : nullptr;
        // A request that could not be allocated also leaves buffer null, so this one test covers
        // both failures. Requests made before it stay listed until Run calls Release.
        if (buffer == nullptr) {
            reason = u"Not enough memory for the read buffers of the storage test.";
            return E_FAIL;
        }
        request->Id = id;
        request->Buffer.reset(buffer);
        Requests.push_back(request);
        FreeRequests.push_back(request.get());
    }
    return S_OK;
}

HRESULT HDDAnalyser::Pass(QRVContext& context, uint32_t pass, double& figure, WideText& reason) {
    // Slot tables of the reads in flight; a finished slot is filled from the last one.
    std::array<ReadRequest*, kRequestCount> slotRequests{};
    std::array<uint32_t, kRequestCount> slotIds{};
    uint32_t k = 0;

    uint64_t bytes = 0;
    uint32_t issued = 0;
    uint32_t completed = 0;
    bool failed = false;
    const int64_t start = TickClock::Ticks();

    while (completed < kReadsPerPass && !failed) {
        // Tops up the reads in flight. The first round starts 64, and after that one finished read
        // frees one request for the next block, until block 127 has been issued.
        while (issued < kReadsPerPass && !FreeRequests.empty()) {
            ReadRequest* request = FreeRequests.front();
            FreeRequests.pop_front();
            const uint64_t offset = static_cast<uint64_t>(issued) * kBlockSize;
            WideText why;
            const HRESULT started = File.StartRead(request->Id, offset, request->Buffer.get(), kBlockSize, why);
            ++issued;
            if (FAILED(started)) {
                reason = u"Pass " + Number(pass + 1) + u": the read of block " + Number(issued - 1) +
                         u" could not start: " + why + u".";
                // The read may still be queued, so the request stays out of the free list; Release
                // drains it.
                failed = true;
                break;
            }
            slotRequests[k] = request;
            slotIds[k] = request->Id;
            ++k;
        }
        if (k == 0) break;  // nothing to wait for: only after a failed start

        Platform::ReadCompletion done;
        WideText why;
        // The first failure of the pass is the one reported.
        auto fail = [&](const WideText& text) {
            if (!failed) reason = u"Pass " + Number(pass + 1) + u": " + text;
            failed = true;
        };
        // The slot is checked against k before it indexes the tables. After a failed wait it is
        // unknown which read finished, so no request returns to the free list.
        if (FAILED(File.WaitAny(std::span<const uint32_t>(slotIds.data(), k), done, why)) || done.Slot >= k) {
            fail(u"waiting for a read failed: " + why + u".");
            break;
        }
        // A short read counts as a failure even with a good status, because the figure assumes
        // whole blocks.
        if (FAILED(done.Status) || done.Bytes != kBlockSize) {
            if (FAILED(done.Status))
                fail(why + u".");
            else
                fail(u"a read returned " + Number(done.Bytes) + u" of " + Number(kBlockSize) +
                     u" bytes; the file must hold at least 128 MiB.");
            FreeRequests.push_back(slotRequests[done.Slot]);
            break;
        }
        bytes += kBlockSize;
        FreeRequests.push_back(slotRequests[done.Slot]);
        // Keeps slots 0 to k - 1 filled, as WaitAny is given just that range. With k = 3 and slot
        // 0 finished, k becomes 2 and slot 2 moves into slot 0; if the last slot finished, it is
        // copied onto itself.
        --k;
        slotRequests[done.Slot] = slotRequests[k];
        slotIds[done.Slot] = slotIds[k];
        ++completed;
    }

    const double seconds = static_cast<double>(TickClock::Ticks() - start) * SecondsPerTick;
    // Bytes per second: 134217728 bytes in 0.5 s give 268435456. A span of zero ticks gives 0
    // instead of a division by zero.
    figure = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    AddSample(context, seconds, figure, u"");
    return failed ? E_FAIL : S_OK;
}

// Also runs after a failed Prepare or Pass, when reads may be pending. FreeRequests is cleared
// before Requests because it holds plain pointers to the objects Requests owns.
void HDDAnalyser::Release() {
    File.CancelAndDrain();
    File.Close();
    FreeRequests.clear();
    Requests.clear();
}

HRESULT HDDAnalyser::Run(QRVContext& context, const TestSpec&, double& value) {
    const WideText* property = ConfigurationProperty(context, u"StorageSpeedTestFile");
    Path = property ? *property : WideText();
    value = 0.0;
    if (Path.empty()) {
        DescribeTest(context, property ? u"The property StorageSpeedTestFile is empty."
                                   : u"No property StorageSpeedTestFile names a storage test file.");
        return E_FAIL;
    }

    WideText reason;
    HRESULT hr = Prepare(reason);
    std::vector<double> figures;
    for (uint32_t pass = 0; pass < kPasses && SUCCEEDED(hr); ++pass) {
        double figure = 0.0;
        hr = Pass(context, pass, figure, reason);
        // Pass 0 is timed and added as a sample like the others, but its figure stays out of the
        // average.
        if (SUCCEEDED(hr) && pass > 0) figures.push_back(figure);
    }
    WeightedAverage(figures, value);

    Release();
    if (FAILED(hr)) DescribeTest(context, reason);
    return hr;
}

std::shared_ptr<Instrument> CreateHDDAnalyser() { return std::make_shared<HDDAnalyser>(); }

}  // namespace QRVNativeInternal
