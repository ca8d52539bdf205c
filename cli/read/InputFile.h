// Reading one input document whole: a file, or standard input for "-", never past its bound.
#pragma once

#include <cstddef>
#include <string>

namespace QorvaneCli {

// More than any configuration needs: a text node may hold at most 10,000,000 bytes.
constexpr size_t ConfigurationBoundBytes = size_t(64) << 20;
// More than any report of this command (the JSON of a --repeat 1000 run included).
constexpr size_t SavedReportBoundBytes = size_t(32) << 20;

// The bytes of `path` ("-": standard input), read until the end or until more than `bound`
// bytes came, whichever is first. False with a one-line reason naming the input by `noun`
// ("report", "configuration"): "'x' is a directory, not a report", "standard input is larger
// than 32 MiB, ...", "cannot read the report 'x': No such file or directory".
bool ReadInputFile(const std::string& path, const std::string& noun, size_t bound, std::string& bytes, std::string& error);

}  // namespace QorvaneCli
