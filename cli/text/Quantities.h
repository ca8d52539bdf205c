// Threshold texts and values the way the library reads and prints them, so that the command can
// show what a configuration judges before the library runs it: a quantity text such as
// 1.5GPixels/sec becomes a number, and a number is printed in the unit of the value it bounds.
#pragma once

#include <string>
#include <string_view>

namespace QorvaneCli {

// The library's unit kinds: 0 none, 1 bytes, 2 bytes per second, 3 operations, 4 pixels,
// 5 texels and 6 vertices per second.
enum class ValueUnit { None, Bytes, BytesPerSecond, Operations, Pixels, Texels, Vertices };

// A number, up to two decimals, an optional K/M/G/T suffix (with B or iB: powers of 1024) and an
// optional unit word with /sec; anything else reads as 0.0, as in the library.
double ParseQuantity(std::string_view text);

// The unit of a test's value, by the test's name.
ValueUnit UnitOfValue(std::string_view testName);

// As the library's report prints values: "%f" trimmed to one decimal for plain numbers (12.1),
// otherwise two decimals and the largest fitting unit step (1.50GPixels/sec, 3.50GiB).
std::string FormatValue(ValueUnit unit, double value);

}  // namespace QorvaneCli
