// Regular expressions of the ECMAScript grammar, matched against a whole text with a bounded
// amount of work. std::regex backtracks without limit (a nine-character vendor expression can run
// for hours on a short description) and recurses once per character (a long text exhausts the
// stack); this matcher backtracks on a heap stack of its own and gives up after a step budget.
//
// Syntax: alternatives, groups ( ), (?: ), lookaheads (?= ) (?! ), quantifiers * + ? {n} {n,}
// {n,m} each greedy or lazy (?), ^ $ \b \B, back references \1…, classes [ ] [^ ] with ranges, the
// escapes \d \D \s \S \w \W \f \n \r \t \v \0 \cX \xHH \uHHHH; any other escaped character stands
// for itself. Ignoring case compares code units after lower-casing them (the C library's towlower,
// as std::regex does).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace QRVNativeInternal {

enum class RegexOutcome {
    Matched,
    NotMatched,
    Invalid,     // the pattern is not an expression of the grammar
    TooComplex,  // compiling or matching needed more than the budget allows
};

class BoundedRegex {
public:
    // Steps of the matching machine one match may take: well under a millisecond of work, and room
    // for any sensible expression on a text of some thousand characters (a linear match takes about
    // five steps a character).
    static constexpr uint32_t kStepBudget = 100'000;

    BoundedRegex(std::u16string_view pattern, bool ignoreCase);

    // Matched, or why the pattern cannot be used (Invalid, TooComplex).
    RegexOutcome Compiled() const { return Status; }
    // The whole text against the pattern. On a match, groups (when given) receives the texts of
    // groups 1…n, empty for a group that took no part; steps (when given) receives the steps the
    // machine took, never more than stepBudget.
    RegexOutcome MatchWhole(std::u16string_view text, std::vector<std::u16string_view>* groups = nullptr,
                            uint32_t stepBudget = kStepBudget, uint32_t* steps = nullptr) const;

    enum class Op : uint8_t {
        Char, Any, Class, Split, Jump, Save, Check, Start, End, WordBoundary, NotWordBoundary, BackReference,
        Lookahead, Match
    };
    struct Instruction {
        Op Code;
        bool Flag;    // Split: prefer Y (lazy); Lookahead: negative; Match: must end the text
        char16_t Unit;
        int32_t X;    // jump target, slot, class, group or sub-program
        int32_t Y;    // second target of a Split
    };
    struct CharClass {
        std::vector<std::pair<char16_t, char16_t>> Ranges;
        uint8_t Escapes = 0;  // bits: digit, not digit, space, not space, word, not word
        bool Negated = false;
    };

private:
    RegexOutcome Status = RegexOutcome::Invalid;
    bool IgnoreCase = false;
    uint32_t GroupCount = 0;
    uint32_t SlotCount = 0;
    std::vector<Instruction> Program;
    std::vector<CharClass> Classes;

    friend class RegexCompiler;
    friend class RegexMachine;
};

}  // namespace QRVNativeInternal
