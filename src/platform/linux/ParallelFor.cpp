// The parallel for-each on worker threads of our own. A session starts its workers with
// pthread_create and joins them at its end; a loop wakes them, hands out indices one at a time from
// a shared counter (each element handled entirely by one thread, partitioning following the load),
// takes part itself, and waits until all are done. Every wait is on a condition variable: nothing
// spins. A worker that cannot be started (a process or thread limit, no memory for its stack) fails
// the session with E_OUTOFMEMORY and the reason; the workers started before it are joined at once,
// and the session's loops run nothing.
#include "platform/ParallelFor.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace QRVNativeInternal::Platform {

namespace {

// 0: no limit. Set by WorkerLimit.
std::atomic<size_t> MaxWorkers{0};

size_t ThreadsWanted() {
    size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    if (const size_t limit = MaxWorkers.load(); limit != 0) threads = std::min(threads, limit);
    return threads;
}

class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { Stop(); }

    // Starts `workers` threads; on a failure stops the ones started and says why.
    HRESULT Start(size_t workers) {
        try {
            Threads.reserve(workers);
        } catch (const std::bad_alloc&) {
            Failure = E_OUTOFMEMORY;
            Reason = "no memory for the worker threads' records";
            return Failure;
        }
        for (size_t i = 0; i < workers; ++i) {
            pthread_t thread;
            const int error = pthread_create(&thread, nullptr, &Pool::Main, this);
            if (error != 0) {
                Stop();
                Failure = E_OUTOFMEMORY;
                char text[128] = {};
                // The GNU strerror_r returns its text, which need not be in the buffer.
                const char* said = strerror_r(error, text, sizeof text);
                Reason = "worker thread " + std::to_string(i + 1) + " of " + std::to_string(workers) +
                         " could not be started (pthread_create: " + said + ")";
                return Failure;
            }
            Threads.push_back(thread);
        }
        return S_OK;
    }

    // Starts the workers on first use, so a session costs nothing until it runs a loop.
    HRESULT EnsureStarted() {
        if (!Started) {
            Started = true;
            (void)Start(ThreadsWanted() - 1);
        }
        return Failure;
    }

    HRESULT Run(size_t count, IndexBody body) {
        if (FAILED(Failure)) return Failure;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Body = &body;
            Count = count;
            Next.store(0);
            Busy = Threads.size();
            ++Generation;
        }
        Wake.notify_all();
        Drain();
        std::unique_lock<std::mutex> lock(Mutex);
        Done.wait(lock, [&] { return Busy == 0; });
        Body = nullptr;
        return S_OK;
    }

    HRESULT Failure = S_OK;
    std::string Reason;

private:
    static void* Main(void* self) {
        static_cast<Pool*>(self)->Work();
        return nullptr;
    }

    void Work() {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(Mutex);
                Wake.wait(lock, [&] { return Quit || Generation != seen; });
                if (Quit) return;
                seen = Generation;
            }
            Drain();
            std::lock_guard<std::mutex> lock(Mutex);
            if (--Busy == 0) Done.notify_one();
        }
    }

    void Drain() {
        for (size_t index = Next.fetch_add(1); index < Count; index = Next.fetch_add(1)) (*Body)(index);
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Quit = true;
        }
        Wake.notify_all();
        for (pthread_t thread : Threads) pthread_join(thread, nullptr);
        Threads.clear();
    }

    std::vector<pthread_t> Threads;
    std::mutex Mutex;
    std::condition_variable Wake, Done;
    uint64_t Generation = 0;
    bool Quit = false;
    IndexBody* Body = nullptr;
    size_t Count = 0;
    std::atomic<size_t> Next{0};
    size_t Busy = 0;
    bool Started = false;
};

// The pool of the outermost session open on this thread; null outside one.
thread_local Pool* SessionPool = nullptr;

}  // namespace

struct ParallelSession::State {
    Pool Workers;
};

ParallelSession::ParallelSession() {
    if (SessionPool != nullptr) return;
    Held = std::unique_ptr<State>(new (std::nothrow) State);
    if (Held) SessionPool = &Held->Workers;
}

// Joins the workers (the pool's destructor) when this is the outermost session.
ParallelSession::~ParallelSession() {
    if (Held) SessionPool = nullptr;
}

namespace {

// The workers of the session open on this thread, started.
HRESULT StartedPool(Pool*& pool, std::string* why) {
    pool = SessionPool;
    if (pool == nullptr) return E_OUTOFMEMORY;  // the session's own state could not be made
    const HRESULT hr = pool->EnsureStarted();
    if (FAILED(hr) && why != nullptr) *why = pool->Reason;
    return hr;
}

}  // namespace

HRESULT ParallelForEachIndex(size_t count, IndexBody body, std::string* why) {
    if (count == 0) return S_OK;
    ParallelSession session;
    Pool* pool = nullptr;
    const HRESULT hr = StartedPool(pool, why);
    return FAILED(hr) ? hr : pool->Run(count, body);
}

HRESULT WakeWorkers(std::string* why) {
    ParallelSession session;
    Pool* pool = nullptr;
    return StartedPool(pool, why);
}

struct WorkerLimit::State {
    size_t Previous;
};

WorkerLimit::WorkerLimit(size_t workers) : Limit(std::make_unique<State>(State{MaxWorkers.load()})) {
    const size_t wanted = workers == 0 ? 1 : workers;
    // The tightest of nested limits holds.
    const size_t previous = Limit->Previous;
    MaxWorkers.store(previous == 0 ? wanted : std::min(previous, wanted));
}

WorkerLimit::~WorkerLimit() { MaxWorkers.store(Limit->Previous); }

}  // namespace QRVNativeInternal::Platform
