// Missing test requirements skip on a developer machine but fail in CI, where everything is installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace QRVNativeInternal::Testing {

// Ends a test whose requirement is not met: as a failure when the environment variable CI holds
// exactly "true", as a skip otherwise. An unset variable or another spelling, such as "1" or
// "TRUE", counts as a developer machine.
inline bool RunningInCi()
{
    const char* Ci = std::getenv("CI");
    return Ci && std::strcmp(Ci, "true") == 0;
}

} // namespace QRVNativeInternal::Testing

// FAIL and GTEST_SKIP return from the enclosing function, so that must return void; inside a
// helper they leave the helper, not the test.
#define QRV_REQUIRE(Condition, Reason)                                                                   \
    do {                                                                                                 \
        if (!(Condition)) {                                                                              \
            if (::QRVNativeInternal::Testing::RunningInCi())                                             \
                FAIL() << "missing requirement (CI=true): " << (Reason);                                 \
            else                                                                                         \
                GTEST_SKIP() << "missing requirement: " << (Reason);                                     \
        }                                                                                                \
    } while (0)
