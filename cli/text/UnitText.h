// The unit of a quantity the report printed, read back from its text.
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

// value in the unit of that kind as the report prints it, with the one space the command's own
// outputs put before a unit ("2.50 GPixels/sec", "0.00 Bytes"); a plain number for kind 0.
std::string FormatWithUnit(int kind, double value);

// A quantity text of the report ("23.53GiB") with that space ("23.53 GiB"); other text as it is.
std::string SpacedUnit(std::string_view text);

}  // namespace QorvaneCli
