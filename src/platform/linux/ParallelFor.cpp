#include "platform/ParallelFor.h"

#include <tbb/global_control.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace QRVNativeInternal::Platform {

void ParallelForEachIndex(size_t count, IndexBody body) {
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
