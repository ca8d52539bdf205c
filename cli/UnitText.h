// The unit texts the library prints quantities with, and the quantity texts of thresholds.
#pragma once

#include <string>
#include <string_view>

namespace QorvaneCli {

struct QuantityUnit {
    int Kind = 0;          // the library's unit kind: 1 bytes ... 6 vertices per second; 0 none
    std::string BaseText;  // the unit at step 0 ("Bytes", "Pixels/sec", ...)
    double Step = 1;       // the multiplier of the text's magnitude prefix (KiB: 1024, M: 1e6)
};

// The unit of a formatted quantity such as "2.50GPixels/sec" or "16.00GiB"; false when the text
// does not end in one of the library's unit texts right after a digit.
bool UnitOfQuantityText(std::string_view text, QuantityUnit& unit);

// value in the unit whose step-0 text is baseText, at the largest step that keeps it at least 1,
// with two decimals ("2.50GPixels/sec"); a plain number for an unknown unit.
std::string FormatWithUnit(std::string_view baseText, double value);

// A threshold as the library reads it from a configuration: a number with at most two
// decimals, an optional K/M/G/T suffix (with B or iB: powers of 1024) and an optional unit word
// at the end. Anything else reads as 0, as it does in the library.
double ParseThreshold(std::string_view text);

}  // namespace QorvaneCli
