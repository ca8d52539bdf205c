#include "platform/ParallelFor.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for_each.h>


namespace QRVNativeInternal::Platform {

namespace {

// A random-access range of indices, so that parallel_for_each can split it without a table.
class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = size_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const size_t*;
    using reference = size_t;

    IndexIterator() = default;
    explicit IndexIterator(size_t index) : Index(index) {}
    size_t operator*() const { return Index; }
    size_t operator[](difference_type n) const { return Index + static_cast<size_t>(n); }
    IndexIterator& operator++() { ++Index; return *this; }
    IndexIterator operator++(int) { IndexIterator old = *this; ++Index; return old; }
    IndexIterator& operator--() { --Index; return *this; }
    IndexIterator operator--(int) { IndexIterator old = *this; --Index; return old; }
    IndexIterator& operator+=(difference_type n) { Index += static_cast<size_t>(n); return *this; }
    IndexIterator& operator-=(difference_type n) { Index -= static_cast<size_t>(n); return *this; }
    friend IndexIterator operator+(IndexIterator i, difference_type n) { return i += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator i) { return i += n; }
    friend IndexIterator operator-(IndexIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(IndexIterator a, IndexIterator b) {
        return static_cast<difference_type>(a.Index) - static_cast<difference_type>(b.Index);
    }
    friend auto operator<=>(const IndexIterator&, const IndexIterator&) = default;

private:
    size_t Index = 0;
};

}  // namespace

void ParallelForEachIndex(size_t count, IndexBody body) {
    tbb::parallel_for_each(IndexIterator(0), IndexIterator(count), [&](size_t index) { body(index); });
}

struct WorkerLimit::State {
    explicit State(size_t workers) : Control(tbb::global_control::max_allowed_parallelism, workers) {}
    tbb::global_control Control;
};

WorkerLimit::WorkerLimit(size_t workers) : Limit(std::make_unique<State>(workers == 0 ? 1 : workers)) {}
WorkerLimit::~WorkerLimit() = default;

}  // namespace QRVNativeInternal::Platform
