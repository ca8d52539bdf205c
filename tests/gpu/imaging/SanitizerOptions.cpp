// Under the sanitizers: lavapipe runs a compute dispatch of this suite (12.5 million invocations)
// through so many short-lived allocations that the default use-after-free quarantine holds
// gigabytes; a small one keeps the suite within a CI machine's memory and still catches reuse soon
// after a free. The options every sanitized test process takes come first.
#if defined(QRV_TEST_SANITIZED)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return QRV_TEST_ASAN_OPTIONS ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64";
}
#endif
