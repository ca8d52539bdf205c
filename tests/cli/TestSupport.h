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
    EXPECT_FALSE(result.TimedOut) << "the command hung";
    EXPECT_EQ(result.ExitStatus, status) << result.Err;
    const std::vector<std::string> lines = Lines(result.Err);
    ASSERT_FALSE(lines.empty());
    int errorLines = 0;
    for (const std::string& line : lines) errorLines += line.find("error:") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errorLines, 1) << result.Err;
    EXPECT_NE(lines.back().find("error:"), std::string::npos) << result.Err;
    EXPECT_NE(lines.back().find(fragment), std::string::npos) << result.Err;
}

// A copy of the command in `directory` with no library beside it, so that QRV_LIBRARY selects
// the fake one.
inline std::filesystem::path CopyOfCommand(const std::filesystem::path& directory) {
    const std::filesystem::path copy = directory / "qorvane-profile";
    std::filesystem::copy_file(Command, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    return copy;
}

// How often `what` occurs in `text`.
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace CliTest
