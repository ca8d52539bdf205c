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
    for (int host = 0; host < 20; ++host) {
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
    for (int process = 0; process < 10; ++process)
        EXPECT_EXIT(ConcurrentFirstReads(), ::testing::ExitedWithCode(0), "") << "process " << process;
}

}  // namespace
