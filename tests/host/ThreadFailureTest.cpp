// The CPU test when a worker thread cannot be started, as under a process or thread limit (a
// container's pids limit, a service's TasksMax, `ulimit -u`) or an address-space limit: the run
// returns E_OUTOFMEMORY at once with the reason in the test's Description, joins the workers it
// did start, and the next run, with threads to be had again, measures. A shim in front of
// pthread_create in this executable fails the calls it is told to; CI runs as root, which
// RLIMIT_NPROC does not hold, so the `ulimit -u` case runs only for a user without privileges.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "base/Text.h"
#include "host/CPUPerformanceInstrument.h"
#include "interface/QRVContext.h"
#include "support/PublishedRun.h"

namespace {

// Calls of pthread_create from now on; the one numbered FailAt (from 1) fails with EAGAIN, as the
// C library answers when a limit stops it (0: none fails).
std::atomic<unsigned> Calls{0};
std::atomic<unsigned> FailAt{0};
// Threads started through the shim that have not yet returned.
std::atomic<int> Running{0};

struct Start {
    void* (*Routine)(void*);
    void* Argument;
};

void* Counted(void* start) {
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    void* result = s.Routine(s.Argument);
    Running.fetch_sub(1);
    return result;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (Calls.fetch_add(1) + 1 == FailAt.load()) return EAGAIN;
    Running.fetch_add(1);
    const int error = real(thread, attributes, &Counted, new Start{routine, argument});
    if (error != 0) Running.fetch_sub(1);
    return error;
}

using namespace QRVNativeInternal;

namespace {

struct Outcome {
    HRESULT Status = E_FAIL;
    double Value = 0;
    std::string Description;
};

Outcome RunCpuTest(CPUPerformanceInstrument& instrument) {
    QRVContext context;
    TestRun run;
    RunProfileRequest request{};
    const Testing::PublishedRun published(context, request, &run);
    TestSpec test;
    test.Name = u"CPUPerformance";
    Outcome outcome;
    outcome.Status = instrument.Run(context, test, outcome.Value);
    outcome.Description = ToUtf8(run.Description);
    return outcome;
}

TEST(CpuThreadFailure, AWorkerThatCannotStartFailsTheRunWithTheReasonAndTheNextMeasures) {
    const unsigned workers = std::thread::hardware_concurrency() - 1;
    if (workers < 1) GTEST_SKIP() << "one processor: the loop starts no worker thread";
    CPUPerformanceInstrument instrument;
    // The first worker, and the last (the ones before it are started and must be joined).
    for (const unsigned failing : {1u, workers}) {
        SCOPED_TRACE("worker " + std::to_string(failing) + " of " + std::to_string(workers) + " fails to start");
        Calls.store(0);
        FailAt.store(failing);
        const Outcome failed = RunCpuTest(instrument);
        FailAt.store(0);
        EXPECT_EQ(failed.Status, E_OUTOFMEMORY);
        EXPECT_EQ(failed.Value, 0.0);
        EXPECT_EQ(failed.Description, "The parallel loop's workers could not be started: worker thread " +
                                          std::to_string(failing) + " of " + std::to_string(workers) +
                                          " could not be started (pthread_create: " + std::strerror(EAGAIN) + ").");
        EXPECT_EQ(Calls.load(), failing) << "no thread is asked for after the one that failed";
        EXPECT_EQ(Running.load(), 0) << "the workers that did start are joined";
    }
    const Outcome measured = RunCpuTest(instrument);
    EXPECT_EQ(measured.Status, S_OK);
    EXPECT_GT(measured.Value, 0.0);
    EXPECT_EQ(measured.Description, "");
    EXPECT_EQ(Running.load(), 0) << "a run ends with its workers joined";
}

TEST(CpuThreadFailure, UnderAProcessLimitTheRunFailsWithOutOfMemory) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which RLIMIT_NPROC (ulimit -u) does not hold; the shim test above covers it";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No thread more for this user: every worker's pthread_create fails as the limit says.
        const rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(3);
        CPUPerformanceInstrument instrument;
        const Outcome outcome = RunCpuTest(instrument);
        _exit(outcome.Status == E_OUTOFMEMORY && !outcome.Description.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run ended by a signal: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
