// Whole host processes, each one fresh: what happens the first time, and at the end. A host loads
// the library, runs a profile with the parallel CPU test, closes its context, unloads the library
// and exits; nothing of the library, nor of what it loaded, may still run by then. Contexts on
// several threads read their first configurations at the same moment.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <qorvane/qorvane.h>

#include "support/QorvaneExports.h"

#if defined(QRV_TEST_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace QRVNativeInternal::Testing;

constexpr char kDocument[] = R"(<Root><Profile Name="Cpu">
  <ResultMapping><Result Name="Fast" Bit="0"/></ResultMapping>
  <Group Type="System"><Tests><Test Name="CPUPerformance" Min="1" Passed="Fast"/></Tests></Group>
</Profile></Root>)";

// Threads of this process, or -1 where the system's thread pool keeps threads of its own.
int ThreadCount() {
#if defined(_WIN32)
    return -1;
#else
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
#endif
}

constexpr int kConcurrentReaders = 8;

// How many processes a test starts: fewer on Windows, where the suites run under wine and a
// process takes seconds to start.
constexpr int ProcessCount(int native, int underWine) {
#if defined(_WIN32)
    return underWine;
#else
    return native;
#endif
}

[[noreturn]] void Fail(const char* step) {
    std::fprintf(stderr, "%s\n", step);
    std::fflush(stderr);
    std::_Exit(1);
}

// One context from creation to close, running the profile once; the failed step or null.
const char* RunOnce(const QorvaneExports& q) {
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;  // devices too are made and torn down
    QRVContextHandle context = nullptr;
    if (q.CreateContext(&desc, &context) != QRV_S_OK) return "CreateContext failed";
    QRVBlob* document = nullptr;
    if (q.CreateBlob(sizeof kDocument - 1, &document) != QRV_S_OK) return "CreateBlob failed";
    std::memcpy(document->GetBufferPointer(), kDocument, sizeof kDocument - 1);
    const QRV_HRESULT read = q.ReadConfiguration(context, document);
    document->Release();
    if (read < 0 && read != QRV_DXGI_ERROR_UNSUPPORTED) return "ReadConfiguration failed";

    RunProfileRequest request{};
    auto result = std::make_unique<RunProfileResult>();
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    request.ProfileName[0] = u'C', request.ProfileName[1] = u'p', request.ProfileName[2] = u'u';
    result->StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* report = nullptr;
    QRVBlob* raw = nullptr;
    if (q.RunProfile(context, &request, result.get(), &report, &raw) != QRV_S_OK) return "RunProfile failed";
    report->Release();
    raw->Release();
    if (result->ResultMask != 1u) return "the CPU test did not pass";
    if (q.CloseContext(context) != QRV_S_OK) return "CloseContext failed";
    return nullptr;
}

// The whole life of a host, ending in exit(); any crash on the way, or at exit, fails the test.
// A second host thread, when asked for, runs its own context at the same time and is still
// alive, idle, when the library goes.
[[noreturn]] void LoadRunCloseUnload(bool secondThread) {
    const int threadsBefore = ThreadCount();
    const QorvaneExports q = BindExports(OpenLibrary(std::getenv("QRV_LIBRARY")));
    if (!q.Complete()) Fail("the library did not load");

    std::promise<const char*> otherDone;
    std::promise<void> otherMayEnd;
    std::thread other;
    if (secondThread)
        other = std::thread([&] {
            otherDone.set_value(RunOnce(q));
            otherMayEnd.get_future().wait();
        });
    if (const char* failed = RunOnce(q)) Fail(failed);
    if (secondThread)
        if (const char* failed = otherDone.get_future().get()) Fail(failed);

    if (threadsBefore >= 0 && ThreadCount() != threadsBefore + (secondThread ? 1 : 0))
        Fail("threads are left after the contexts were closed");
#if defined(QRV_TEST_SANITIZED)
    // Leaks are looked for now that every context is closed, while the library's code is still
    // there to name them; the process's exit then checks no more. (libxml2's state for a thread
    // that outlives the unloading is lost with it.)
    __lsan_do_leak_check();
#endif
    if (!CloseLibrary(q.Handle)) Fail("the library did not unload");
    if (secondThread) {
        otherMayEnd.set_value();
        other.join();
    }
    std::exit(0);
}

TEST(HostProcess, HostsLoadRunCloseUnloadAndExitCleanly) {
    // Each host is a fresh process that starts from nothing loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kHosts = ProcessCount(20, 6);
    for (int host = 0; host < kHosts; ++host) {
        const bool secondThread = host % 2 == 1;
        EXPECT_EXIT(LoadRunCloseUnload(secondThread), ::testing::ExitedWithCode(0), "")
            << "host " << host << (secondThread ? ", two threads" : ", one thread");
    }
}

}  // namespace

namespace {

// Every thread creates its context, then all read their first document at once. In the sanitizer
// build the process's exit checks for leaks and fails the test when there are any.
[[noreturn]] void ConcurrentFirstReads() {
    const QorvaneExports q = BindExports(OpenLibrary(std::getenv("QRV_LIBRARY")));
    if (!q.Complete()) Fail("the library did not load");
    std::atomic<int> waiting{kConcurrentReaders};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kConcurrentReaders; ++i)
        readers.emplace_back([&] {
            ContextDesc desc{};
            desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
            QRVContextHandle context = nullptr;
            QRVBlob* document = nullptr;
            if (q.CreateContext(&desc, &context) != QRV_S_OK || q.CreateBlob(sizeof kDocument - 1, &document) != QRV_S_OK) {
                ++failures;
                --waiting;
                return;
            }
            std::memcpy(document->GetBufferPointer(), kDocument, sizeof kDocument - 1);
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            const QRV_HRESULT read = q.ReadConfiguration(context, document);
            if (read < 0 && read != QRV_DXGI_ERROR_UNSUPPORTED) ++failures;
            document->Release();
            if (q.CloseContext(context) != QRV_S_OK) ++failures;
        });
    for (std::thread& reader : readers) reader.join();
    if (failures.load() != 0) Fail("a context failed to read its configuration");
    std::exit(0);
}

TEST(HostProcess, ConcurrentFirstConfigurationReadsOnSeparateContexts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The race shows in some of the processes only.
    constexpr int kProcesses = ProcessCount(10, 3);
    for (int process = 0; process < kProcesses; ++process)
        EXPECT_EXIT(ConcurrentFirstReads(), ::testing::ExitedWithCode(0), "") << "process " << process;
}

}  // namespace

namespace {

// Calls on one context from two threads at once: the later of two overlapping calls is refused
// with QRV_E_BUSY and leaves everything as it was, out pointers and records included.
constexpr char kHostDocument[] = R"(<Root><Profile Name="Host">
  <ResultMapping><Result Name="Counted" Bit="0"/></ResultMapping>
  <Group Type="System"><Tests><Test Name="System" Min="0" Passed="Counted"/></Tests></Group>
</Profile></Root>)";

QRVBlob* const kUntouchedBlob = reinterpret_cast<QRVBlob*>(static_cast<uintptr_t>(0x5A5A5A5A));

QRV_HRESULT ReadDocument(const QorvaneExports& q, QRVContextHandle context, const char* text, size_t size) {
    QRVBlob* document = nullptr;
    if (q.CreateBlob(static_cast<uint32_t>(size), &document) != QRV_S_OK) return QRV_E_FAIL;
    std::memcpy(document->GetBufferPointer(), text, size);
    QRV_HRESULT read = q.ReadConfiguration(context, document);
    document->Release();
    return read == QRV_DXGI_ERROR_UNSUPPORTED ? QRV_S_OK : read;
}

void SetName(QRV_WCHAR (&name)[64], const char* text) {
    for (size_t k = 0; text[k] != 0 && k < 63; ++k) name[k] = static_cast<QRV_WCHAR>(text[k]);
}

struct CallTally {
    int Made = 0;
    int Succeeded = 0;
    int Refused = 0;
    const char* Fault = nullptr;  // a code other than success or QRV_E_BUSY, or a refusal that touched something
};

// One call of the mix `which`, its outcome counted; a refused call must have changed nothing.
void CallOnce(const QorvaneExports& q, QRVContextHandle context, int which, CallTally& tally) {
    ++tally.Made;
    QRV_HRESULT hr = QRV_S_OK;
    bool untouched = true;
    switch (which % 4) {
        case 0: {
            RunProfileRequest request{};
            request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
            SetName(request.ProfileName, "Host");
            auto result = std::make_unique<RunProfileResult>();
            std::memset(result.get(), 0x5A, sizeof(RunProfileResult));
            result->StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
            const auto before = std::make_unique<RunProfileResult>(*result);
            QRVBlob* report = kUntouchedBlob;
            QRVBlob* raw = kUntouchedBlob;
            hr = q.RunProfile(context, &request, result.get(), &report, &raw);
            if (hr == QRV_S_OK) {
                if (result->ResultMask != 1u) tally.Fault = "a run on a busy context went wrong";
                report->Release();
                raw->Release();
            }
            untouched = report == kUntouchedBlob && raw == kUntouchedBlob &&
                        std::memcmp(before.get(), result.get(), sizeof(RunProfileResult)) == 0;
            break;
        }
        case 1: {
            auto information = std::make_unique<SystemInformation>();
            std::memset(information.get(), 0x5A, sizeof(SystemInformation));
            information->StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
            for (AdapterInformation& adapter : information->Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
            const auto before = std::make_unique<SystemInformation>(*information);
            hr = q.GetSystemInformation(context, information.get());
            untouched = std::memcmp(before.get(), information.get(), sizeof(SystemInformation)) == 0;
            break;
        }
        case 2: {
            QRVBlob* text = kUntouchedBlob;
            hr = q.GetSystemIdentityString(context, 0, &text);
            if (hr == QRV_S_OK) text->Release();
            untouched = text == kUntouchedBlob;
            break;
        }
        default: hr = ReadDocument(q, context, kHostDocument, sizeof kHostDocument - 1); break;
    }
    if (hr == QRV_S_OK) {
        ++tally.Succeeded;
    } else if (hr == QRV_E_BUSY) {
        ++tally.Refused;
        if (!untouched) tally.Fault = "a refused call changed its outputs";
    } else {
        tally.Fault = "a call failed with a code other than QRV_E_BUSY";
    }
}

constexpr int kCallsPerThread = 400;

// Two threads make their calls on one context at the same moment; the process exits 0 when every
// call either worked or was refused without touching anything, and the context still works.
[[noreturn]] void HammerOneContext() {
    const QorvaneExports q = BindExports(OpenLibrary(std::getenv("QRV_LIBRARY")));
    if (!q.Complete()) Fail("the library did not load");
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    QRVContextHandle context = nullptr;
    if (q.CreateContext(&desc, &context) != QRV_S_OK) Fail("CreateContext failed");
    if (ReadDocument(q, context, kHostDocument, sizeof kHostDocument - 1) != QRV_S_OK) Fail("ReadConfiguration failed");

    std::atomic<int> ready{0};
    CallTally tallies[2];
    auto hammer = [&](int thread) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        // The quick calls, and one configuration read (a whole discovery) each on the way.
        for (int call = 0; call < kCallsPerThread; ++call)
            CallOnce(q, context, call == kCallsPerThread / (2 + thread) ? 3 : (call + thread) % 3, tallies[thread]);
    };
    std::thread other(hammer, 1);
    hammer(0);
    other.join();

    int refused = 0;
    for (const CallTally& tally : tallies) {
        if (tally.Fault) Fail(tally.Fault);
        if (tally.Made != kCallsPerThread || tally.Succeeded + tally.Refused != tally.Made) Fail("a call is unaccounted for");
        refused += tally.Refused;
    }
    CallTally after;
    for (int which = 0; which < 4; ++which) CallOnce(q, context, which, after);
    if (after.Succeeded != 4) Fail("the context does not work after the overlapping calls");
    if (q.CloseContext(context) != QRV_S_OK) Fail("CloseContext failed");
    std::fprintf(stderr, "refused %d of %d calls\n", refused, 2 * kCallsPerThread);
    std::exit(0);
}

TEST(HostProcess, TwoThreadsHammeringOneContextNeverCrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kProcesses = ProcessCount(100, 4);
    for (int process = 0; process < kProcesses; ++process)
        EXPECT_EXIT(HammerOneContext(), ::testing::ExitedWithCode(0), "refused .+ calls") << "process " << process;
}

// A call overlapping a run is refused, CloseContext included, and the run is not disturbed.
TEST(HostProcess, ACallOverlappingARunIsRefusedAndTheRunGoesOn) {
    const QorvaneExports& q = Qorvane();
    ASSERT_TRUE(q.Complete());
    // The CPU test's run lasts milliseconds; on a busy machine this thread may not be scheduled
    // before it ends. Such a try shows nothing either way, so the scenario is set up again on a
    // fresh context until calls did land inside a run.
    constexpr int kMostTries = 50;
    for (int attempt = 1;; ++attempt) {
        ContextDesc desc{};
        desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
        QRVContextHandle context = nullptr;
        ASSERT_EQ(q.CreateContext(&desc, &context), QRV_S_OK);
        ASSERT_EQ(ReadDocument(q, context, kDocument, sizeof kDocument - 1), QRV_S_OK);

        std::atomic<bool> running{false};
        std::atomic<bool> done{false};
        QRV_HRESULT runResult = QRV_E_FAIL;
        uint32_t runMask = 0;
        std::thread runner([&] {
            RunProfileRequest request{};
            request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
            SetName(request.ProfileName, "Cpu");
            auto result = std::make_unique<RunProfileResult>();
            result->StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
            running = true;
            runResult = q.RunProfile(context, &request, result.get(), nullptr, nullptr);
            runMask = result->ResultMask;
            done = true;
        });
        while (!running.load()) std::this_thread::yield();
        CallTally tally;
        int closeRefused = 0;
        bool closed = false;
        while (!done.load() && (tally.Refused == 0 || closeRefused == 0)) {
            CallOnce(q, context, tally.Made % 3, tally);
            const QRV_HRESULT close = q.CloseContext(context);
            closed = close == QRV_S_OK;  // only when the run had ended just before: the loop is over by then
            if (closed) break;
            EXPECT_EQ(close, QRV_E_BUSY);
            ++closeRefused;
        }
        runner.join();
        // A call of this thread still working when the run began refuses the run itself: no run
        // took place, so the try shows nothing and is set up again.
        if (runResult == QRV_E_BUSY) {
            if (!closed) {
                EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
            }
            ASSERT_LT(attempt, kMostTries) << "no try had its run start";
            continue;
        }
        EXPECT_EQ(tally.Fault, nullptr) << tally.Fault;
        EXPECT_EQ(runResult, QRV_S_OK);
        EXPECT_EQ(runMask, 1u);
        const bool overlapped = tally.Refused > 0 && closeRefused > 0;
        if (!closed) {
            EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
        }
        if (overlapped) {
            std::printf("calls landed inside the run on try %d\n", attempt);
            break;
        }
        ASSERT_LT(attempt, kMostTries) << "no try had calls land inside the run";
    }
}

}  // namespace
