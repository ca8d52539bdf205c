// The parallel for-each on the Win32 thread pool. Indices are claimed one at a time from a shared
// counter by as many work callbacks as there are processors (or as the worker limit allows), so
// partitioning follows the load and each element is handled entirely by one worker.
#include "platform/ParallelFor.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/Processor.h"

namespace QRVNativeInternal::Platform {

namespace {

// 0: no limit. Set by WorkerLimit.
std::atomic<size_t> MaxWorkers{0};

struct Loop {
    IndexBody Body;
    size_t Count;
    std::atomic<size_t> Next{0};

    void Drain() {
        for (size_t index = Next.fetch_add(1); index < Count; index = Next.fetch_add(1)) Body(index);
    }
};

void CALLBACK RunLoop(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK) { static_cast<Loop*>(context)->Drain(); }

class ScopedWork {
public:
    explicit ScopedWork(Loop& loop) : Work(CreateThreadpoolWork(RunLoop, &loop, nullptr)) {}
    ~ScopedWork() {
        if (Work) CloseThreadpoolWork(Work);
    }
    ScopedWork(const ScopedWork&) = delete;
    ScopedWork& operator=(const ScopedWork&) = delete;
    PTP_WORK Get() const { return Work; }

private:
    PTP_WORK Work;
};

}  // namespace

HRESULT ParallelForEachIndex(size_t count, IndexBody body, std::string* why) {
    if (count == 0) return S_OK;
    Loop loop{body, count};
    size_t workers = std::max<size_t>(1, NumberOfProcessors());
    if (const size_t limit = MaxWorkers.load(); limit != 0) workers = std::min(workers, limit);
    workers = std::min(workers, count);

    ScopedWork work(loop);
    if (work.Get() == nullptr) {
        // No pool to be had: a loop on the calling thread alone would be no parallel measurement.
        if (why != nullptr) *why = "the system's thread pool could not take the loop (CreateThreadpoolWork failed)";
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < workers; ++i) SubmitThreadpoolWork(work.Get());
    WaitForThreadpoolWorkCallbacks(work.Get(), FALSE);
    return S_OK;
}

// The system's pool keeps its threads between loops and hands work to them as they come; a
// barrier of spinning callbacks would only make it start extra threads. Nothing to do.
HRESULT WakeWorkers(std::string*) { return S_OK; }

// The pool's threads belong to the system, and every loop waits until its callbacks have returned,
// so no thread runs this library's code between loops and a host may free it then. Nothing to hold.
struct ParallelSession::State {};
ParallelSession::ParallelSession() = default;
ParallelSession::~ParallelSession() = default;

struct WorkerLimit::State {
    size_t Previous;
};

WorkerLimit::WorkerLimit(size_t workers) : Limit(std::make_unique<State>(State{MaxWorkers.load()})) {
    const size_t wanted = workers == 0 ? 1 : workers;
    // The tightest of nested limits holds.
    MaxWorkers.store(Limit->Previous == 0 ? wanted : std::min(Limit->Previous, wanted));
}

WorkerLimit::~WorkerLimit() { MaxWorkers.store(Limit->Previous); }

}  // namespace QRVNativeInternal::Platform
