// A UTF-8 text cut to a fixed field (a Vulkan device name, say) loses a character cut short whole,
// and keeps every complete one.
#include <gtest/gtest.h>

#include <string>

#include "base/Utf8.h"

using namespace QRVNativeInternal;

TEST(Utf8, ACharacterCutShortAtTheEndGoesWhole) {
    struct Case {
        const char* Label;
        std::string Text;
        size_t Kept;
    };
    const Case cases[] = {
        {"ASCII", "GPU", 3},
        {"empty", "", 0},
        {"complete two-byte character", "GPU\xC3\xA9", 5},
        {"complete three-byte character", "GPU\xE2\x82\xAC", 6},
        {"complete four-byte character", "GPU\xF0\x9F\x98\x80", 7},
        {"two-byte character cut after its lead", "GPU\xC3", 3},
        {"three-byte character cut after two", "GPU\xE2\x82", 3},
        {"four-byte character cut after three", "GPU\xF0\x9F\x98", 3},
        {"four-byte character cut after its lead", "GPU\xF0", 3},
        {"stray continuation bytes stay (they are no cut)", "GPU\x80\x80\x80\x80", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutCutCharacter(c.Text), c.Kept) << c.Label;
}
