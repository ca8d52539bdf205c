/*
 * Checks the bounded regular expression matcher from three sides: which patterns it accepts and
 * what they match, which groups a match hands out, and how it gives up on costly work. The first
 * test runs a table of pattern, text and expected outcome, where an outcome also tells a malformed
 * pattern from one that merely does not match. The last test measures time as well as outcome, so
 * it covers compiling and matching together. Patterns are UTF-16 and are narrowed to plain strings
 * only to label failures.
 */
#include <gtest/gtest.h>

#include <chrono>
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
// as too complex, within 100 ms, where std::regex runs for minutes or exhausts the stack.
TEST(BoundedRegex, GivesUpOnPathologicalExpressionsWithinTheBudget) {
    const std::u16string description = u"llvmpipe (LLVM 15.0.6, 256 bits) " + std::u16string(64, u'a');
    const std::u16string longText(100000, u'a');
    // The two leading .+ groups can divide the commas in a vast number of ways, and each attempt
    // fails because the final x is missing.
    const std::u16string manyCommas = std::u16string(20000, u',') + u"1.2.3";
    const struct {
        const char16_t* Pattern;
        const std::u16string& Text;
    } cases[] = {
        {u"^(.*.*)*x.*", description},
        {u"^(a+)+b.*", longText},
        {u"^(a|aa)*c.*", longText},
        {u"^(a*)*(b|c*)*d", longText},
        {u"^((a{1,10}){1,10}){1,10}z", longText},
        {u"^(.+),(.+),(\\d+)\\.(\\d+)\\.(\\d+)x", manyCommas},
        {u"(?=(a+)+b).*", longText},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The matcher is constructed inside the timed span, so the limit covers compiling the
        // pattern too.
        const RegexOutcome outcome = BoundedRegex(c.Pattern, true).MatchWhole(c.Text);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string name(c.Pattern, c.Pattern + std::char_traits<char16_t>::length(c.Pattern));
        EXPECT_EQ(outcome, RegexOutcome::TooComplex) << name;
        EXPECT_LT(ms, 100.0) << name;
    }
    // A text of some thousand characters matches in linear work; one far longer exceeds the budget
    // even so. Counted repetition that would compile to an enormous program is refused before it is
    // built.
    EXPECT_EQ(BoundedRegex(u"a*", true).MatchWhole(longText.substr(0, 10000)), RegexOutcome::Matched);
    // The same pattern on ten times the text of the line above: the budget lies between 10,000 and
    // 100,000 characters for it.
    EXPECT_EQ(BoundedRegex(u"a*", true).MatchWhole(longText), RegexOutcome::TooComplex);
    // Unrolled, this would be 1000 times 1000, or a million, copies of one character. Compiled
    // reports the refusal without a text being matched.
    EXPECT_EQ(BoundedRegex(u"(a{1000}){1000}", true).Compiled(), RegexOutcome::TooComplex);
    // Balanced and grammatical, yet a thousand levels deep, so the expected answer is TooComplex
    // and not Invalid.
    EXPECT_EQ(BoundedRegex(std::u16string(1000, u'(') + std::u16string(1000, u')'), true).Compiled(),
              RegexOutcome::TooComplex);
}

}  // namespace
