// The platform's parallel runtime: a for-each with automatic partitioning, each element handled
// entirely by one worker, the caller waiting for all of them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "base/HResult.h"

namespace QRVNativeInternal::Platform {

// A borrowed callable, so the runtime needs no template and no allocation per call.
class IndexBody {
public:
    template <typename F>
    IndexBody(F& body) : Object(&body), Call([](void* object, size_t index) { (*static_cast<F*>(object))(index); }) {}
    void operator()(size_t index) const { Call(Object, index); }

private:
    void* Object;
    void (*Call)(void*, size_t);
};

// Calls body(i) for i in [0, count) on the runtime's workers and returns when all are done. The
// body must not throw. Outside a ParallelSession the call is a session of its own. E_OUTOFMEMORY,
// with the reason in `why`, when the runtime's workers cannot be had (a thread that cannot be
// started); then no element is handled.
HRESULT ParallelForEachIndex(size_t count, IndexBody body, std::string* why = nullptr);

template <typename T, typename F>
HRESULT ParallelForEach(std::span<T> elements, F&& body, std::string* why = nullptr) {
    auto perIndex = [&](size_t index) { body(elements[index]); };
    return ParallelForEachIndex(elements.size(), IndexBody(perIndex), why);
}

// A stretch of parallel loops on the calling thread. When the outermost session of a thread ends,
// it waits until the worker threads it used have exited: a host may unload the library once its
// contexts are closed, and no worker may be left to run unmapped code. Measurements hold one around
// their timed span, so that the wait is not timed. Sessions nest; only the outermost one of a
// thread counts.
class ParallelSession {
public:
    ParallelSession();
    ~ParallelSession();
    ParallelSession(const ParallelSession&) = delete;
    ParallelSession& operator=(const ParallelSession&) = delete;

private:
    struct State;
    std::unique_ptr<State> Held;
};

// Brings every worker the next loop may use to life before the caller goes on, so that a timed
// loop right after it does not pay for starting threads. E_OUTOFMEMORY, with the reason in `why`,
// when one cannot be started (the session's loops then fail the same way). Call it inside the
// ParallelSession of the timed loop: outside one, its own session would end the workers again.
HRESULT WakeWorkers(std::string* why = nullptr);

// Caps the workers of every parallel loop while it lives (the one-worker baseline of the
// benchmark, the thread-count independence of the tests).
class WorkerLimit {
public:
    explicit WorkerLimit(size_t workers);
    ~WorkerLimit();
    WorkerLimit(const WorkerLimit&) = delete;
    WorkerLimit& operator=(const WorkerLimit&) = delete;

private:
    struct State;
    std::unique_ptr<State> Limit;
};

}  // namespace QRVNativeInternal::Platform
