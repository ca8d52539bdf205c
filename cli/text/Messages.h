// What the command says on standard error, and the exit statuses it ends with.
#pragma once

#include <cstdint>
#include <string>

namespace QorvaneCli {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitBelowLevel = 3;
constexpr int ExitBadInput = 4;  // a configuration, saved report or compare input that cannot be used
constexpr int ExitCannotJudge = 5;  // a gate had nothing to judge by (compare --fail-if-slower without noise)

// The command's own failures (the command line, files, the cache) are said in words alone.
int Fail(int status, const std::string& message);

// A failure of the library ends with its status code and the code's name.
int Fail(int status, int32_t hr, const std::string& message);

// A line for people: what the command is doing, or a warning. None under --quiet.
void Note(const std::string& message);
void SetQuiet(bool quiet);

}  // namespace QorvaneCli
