#include <gtest/gtest.h>

#include <string>

#include "base/BoundedRegex.h"

using namespace QRVNativeInternal;

namespace {

// The outcome covers both stages: Invalid is expected when the pattern itself is malformed,
// whatever the text, and the others when it was accepted.
struct RegexCase {
    const char16_t* Pattern;
    const char16_t* Text;
    RegexOutcome Outcome;
};

// The grammar's constructs, each matched and missed once, ignoring case as the library always asks.
TEST(BoundedRegex, MatchesTheGrammarAsAWhole) {
    // A match must cover the entire text, which explains several rows. The pattern ^AMD|NVIDIA.*
    // misses AMD Radeon because the alternation splits the whole expression and its first branch
    // stops after AMD, while the grouped form applies .* to both names. An empty class matches
    // nothing, its negation matches even a line feed, and a stray closing bracket or brace is
    // literal.
    const RegexCase cases[] = {
        {u"NVIDIA.*", u"nvidia GeForce", RegexOutcome::Matched},
        {u"^NVIDIA.*", u"An NVIDIA", RegexOutcome::NotMatched},
        {u"abc", u"abcd", RegexOutcome::NotMatched},
        {u"a|b|", u"", RegexOutcome::Matched},
        {u"^AMD|NVIDIA.*", u"AMD Radeon", RegexOutcome::NotMatched},
        {u"(?:AMD|NVIDIA).*", u"AMD Radeon", RegexOutcome::Matched},
        {u"[a-c]+[^x-z]", u"CbAw", RegexOutcome::Matched},
        {u"[^x-z]", u"Y", RegexOutcome::NotMatched},
        {u"[]a", u"a", RegexOutcome::NotMatched},
        {u"[^]", u"\n", RegexOutcome::Matched},
        {u".", u"\n", RegexOutcome::NotMatched},
        {u"\\d{2,3}", u"123", RegexOutcome::Matched},
        {u"\\d{2,3}", u"1234", RegexOutcome::NotMatched},
        {u"\\d{2,}", u"1234567", RegexOutcome::Matched},
        {u"x{3}", u"xx", RegexOutcome::NotMatched},
        {u"a*?b+?c??", u"aabb", RegexOutcome::Matched},
        {u"\\w+\\s\\W\\S\\D", u"ab_9 -xy", RegexOutcome::Matched},
        {u"\\bgpu\\b.*", u"gpu x", RegexOutcome::Matched},
        {u"a\\Bb", u"ab", RegexOutcome::Matched},
        {u"(a+)-\\1", u"aa-AA", RegexOutcome::Matched},
        {u"(a+)-\\1", u"aa-a", RegexOutcome::NotMatched},
        {u"(?=.*x)[a-z]+", u"abxc", RegexOutcome::Matched},
        {u"(?!.*x)[a-z]+", u"abxc", RegexOutcome::NotMatched},
        {u"\\x41\\u0042\\t\\.\\cJ", u"AB\t.\n", RegexOutcome::Matched},
        {u"(a*)*b", u"aaab", RegexOutcome::Matched},
        {u"(|a)+b", u"ab", RegexOutcome::Matched},
        {u"a]}", u"a]}", RegexOutcome::Matched},
        {u"V(", u"V(", RegexOutcome::Invalid},
        {u"V)", u"V)", RegexOutcome::Invalid},
        {u"*a", u"a", RegexOutcome::Invalid},
        {u"a{2", u"aa", RegexOutcome::Invalid},
        {u"a{3,2}", u"aa", RegexOutcome::Invalid},
        {u"[z-a]", u"a", RegexOutcome::Invalid},
        {u"[a", u"a", RegexOutcome::Invalid},
        {u"(a)\\2", u"a", RegexOutcome::Invalid},
        {u"(a)\\2147483648", u"a", RegexOutcome::Invalid},  // past a signed 32-bit group number
        {u"(a)\\4294967294", u"a", RegexOutcome::Invalid},
        {u"^*", u"", RegexOutcome::Invalid},
        {u"(?<a>x)", u"x", RegexOutcome::Invalid},
        {u"\\", u"", RegexOutcome::Invalid},
    };
    for (const RegexCase& c : cases) {
        const BoundedRegex regex(c.Pattern, true);
        // Narrowing each unit to a char is enough for the label, since the patterns here are plain
        // ASCII.
        EXPECT_EQ(regex.MatchWhole(c.Text), c.Outcome) << std::string(c.Pattern, c.Pattern + std::char_traits<char16_t>::length(c.Pattern));
    }
    // The second constructor argument turns case folding on; without it the same letters in
    // another case must not match.
    EXPECT_EQ(BoundedRegex(u"abc", false).MatchWhole(u"ABC"), RegexOutcome::NotMatched);
}

TEST(BoundedRegex, HandsOutTheGroupsOfAMatch) {
    // The first group is greedy and takes V,a because the last comma before the digits is the only
    // one that lets the rest match. The optional fourth group takes no part.
    const BoundedRegex version(uR"(^(.+),(\d+)\.(\d+)(x)?\.(\d+)\.(\d+).*)", true);
    std::vector<std::u16string_view> groups;
    ASSERT_EQ(version.MatchWhole(u"V,a,27.21.14.5000 beta", &groups), RegexOutcome::Matched);
    // Six entries for six groups: the list starts at group 1 and leaves out the whole match. It
    // must be checked before the indexing below.
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups[0], u"V,a");
    EXPECT_EQ(groups[1], u"27");
    EXPECT_EQ(groups[2], u"21");
    // A group that took no part still holds its place as an empty view, so later groups keep their
    // numbers.
    EXPECT_EQ(groups[3], u"");
    EXPECT_EQ(groups[5], u"5000");
}

// Expressions whose backtracking grows exponentially or polynomially with the text, each answered
// as too complex once the matcher has taken exactly its step budget, where std::regex runs for
// minutes or exhausts the stack. The last five are the driver-version check's pathological vendor
// expressions as it builds them (^vendor.*), on the adapter descriptions of its test.
TEST(BoundedRegex, GivesUpOnPathologicalExpressionsAtTheStepBudget) {
    const std::u16string description = u"llvmpipe (LLVM 15.0.6, 256 bits) " + std::u16string(64, u'a');
    const std::u16string longText(100000, u'a');
    const std::u16string manyCommas = std::u16string(20000, u',') + u"1.2.3";
    const std::u16string adapter = u"llvmpipe (LLVM 15.0.6, 256 bits)";
    const std::u16string longAdapter = adapter + std::u16string(4000, u'a');
    const struct {
        const char16_t* Pattern;
        std::u16string Text;
    } cases[] = {
        {u"^(.*.*)*x.*", description},
        {u"^(a+)+b.*", longText},
        {u"^(a|aa)*c.*", longText},
        {u"^(a*)*(b|c*)*d", longText},
        {u"^((a{1,10}){1,10}){1,10}z", longText},
        {u"^(.+),(.+),(\\d+)\\.(\\d+)\\.(\\d+)x", manyCommas},
        {u"(?=(a+)+b).*", longText},
        {u"^(.*.*)*x.*", adapter},
        {u"^(a+)+b.*", std::u16string(48, u'a')},
        {u"^(a|aa)*c.*", std::u16string(88, u'a')},
        {u"^(.*)*(.*)*(.*)*;.*", longAdapter},
        {u"^l(\\w|\\s|.)*(a+)+$x.*", longAdapter},
    };
    for (const auto& c : cases) {
        const std::string name(c.Pattern, c.Pattern + std::char_traits<char16_t>::length(c.Pattern));
        uint32_t steps = 0;
        EXPECT_EQ(BoundedRegex(c.Pattern, true).MatchWhole(c.Text, nullptr, BoundedRegex::kStepBudget, &steps),
                  RegexOutcome::TooComplex)
            << name;
        EXPECT_EQ(steps, BoundedRegex::kStepBudget) << name;
    }
    // A text of some thousand characters matches in linear work, a few steps a character; one far
    // longer exceeds the budget even so, and a smaller budget is kept as well. Counted repetition
    // that would compile to an enormous program is refused before it is built, with no step taken.
    uint32_t steps = 0;
    EXPECT_EQ(BoundedRegex(u"a*", true).MatchWhole(longText.substr(0, 10000), nullptr, BoundedRegex::kStepBudget, &steps),
              RegexOutcome::Matched);
    EXPECT_LE(steps, 5u * 10000 + 10);
    EXPECT_EQ(BoundedRegex(u"a*", true).MatchWhole(longText, nullptr, BoundedRegex::kStepBudget, &steps),
              RegexOutcome::TooComplex);
    EXPECT_EQ(steps, BoundedRegex::kStepBudget);
    EXPECT_EQ(BoundedRegex(u"a*", true).MatchWhole(longText.substr(0, 10000), nullptr, 1000, &steps),
              RegexOutcome::TooComplex);
    EXPECT_EQ(steps, 1000u);
    EXPECT_EQ(BoundedRegex(u"(a{1000}){1000}", true).MatchWhole(u"a", nullptr, BoundedRegex::kStepBudget, &steps),
              RegexOutcome::TooComplex);
    EXPECT_EQ(steps, 0u);
    EXPECT_EQ(BoundedRegex(std::u16string(1000, u'(') + std::u16string(1000, u')'), true).Compiled(),
              RegexOutcome::TooComplex);
}

}  // namespace
