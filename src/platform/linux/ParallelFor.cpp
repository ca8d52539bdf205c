#include "platform/ParallelFor.h"

#include <tbb/global_control.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <new>

namespace QRVNativeInternal::Platform {

namespace {

thread_local unsigned SessionsOnThread = 0;

}  // namespace

// oneTBB keeps its workers after a loop and ends them without waiting when the library is
// unloaded, so a worker may wake up in code that is gone. A scheduler handle finalized in
// blocking mode joins them instead. When another thread's session is still open the finalizing
// fails harmlessly and that session's end joins them; it also fails when the host uses the
// runtime itself, and then the host keeps it loaded.
struct ParallelSession::State {
    tbb::task_scheduler_handle Handle{tbb::attach{}};
};

ParallelSession::ParallelSession() {
    if (SessionsOnThread++ != 0) return;
    try {
        Held = std::make_unique<State>();
    } catch (const std::bad_alloc&) {
        // Without a handle the loops still run; only the joining at the end is lost.
    }
}

ParallelSession::~ParallelSession() {
    --SessionsOnThread;
    if (Held) tbb::finalize(Held->Handle, std::nothrow);
}

void ParallelForEachIndex(size_t count, IndexBody body) {
    ParallelSession session;
    // Automatic partitioning; an index is always handled whole by the worker that takes its range.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t index = range.begin(); index != range.end(); ++index) body(index);
    });
}

struct WorkerLimit::State {
    explicit State(size_t workers) : Control(tbb::global_control::max_allowed_parallelism, workers) {}
    tbb::global_control Control;
};

WorkerLimit::WorkerLimit(size_t workers) : Limit(std::make_unique<State>(workers == 0 ? 1 : workers)) {}
WorkerLimit::~WorkerLimit() = default;

}  // namespace QRVNativeInternal::Platform
