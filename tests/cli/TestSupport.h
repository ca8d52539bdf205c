// Shared helpers of the command tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CommandRunner.h"

namespace CliTest {

inline const std::string Command = QRV_PROFILE_COMMAND;

// QRV_FIXTURES when the test driver sets it, else the source tree's fixtures.
inline std::filesystem::path Fixture(const std::string& name) {
    const char* root = std::getenv("QRV_FIXTURES");
    return std::filesystem::path(root && *root ? root : QRV_CLI_FIXTURES) / "cli" / name;
}

// Bad input ends with a non-zero status, not a crash, and exactly one error line, the last
// one on stderr, naming the status code.
inline void ExpectErrorLine(const CommandResult& result, int status, const std::string& fragment,
                            const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(result.ExitStatus, status) << result.Err;
    const std::vector<std::string> lines = Lines(result.Err);
    ASSERT_FALSE(lines.empty());
    int errorLines = 0;
    for (const std::string& line : lines) errorLines += line.find("error:") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errorLines, 1) << result.Err;
    EXPECT_NE(lines.back().find("error:"), std::string::npos) << result.Err;
    EXPECT_NE(lines.back().find(fragment), std::string::npos) << result.Err;
}

}  // namespace CliTest
