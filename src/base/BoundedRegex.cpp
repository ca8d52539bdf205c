/*
 * Turns a pattern into a small instruction program and runs that program against a whole text. The
 * compiler first parses the pattern into a tree of nodes, then walks the tree to emit
 * instructions, because emission needs the final number of groups. The machine runs the program
 * with a vector as its backtracking stack and a table of slots that holds group bounds and loop
 * positions. Every instruction counts against a step budget, and a run that exceeds it reports
 * TooComplex instead of going on. The constructor compiles once; each match builds a machine of
 * its own, so matching leaves the compiled program unchanged.
 */
#include "base/BoundedRegex.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <stdexcept>

namespace QRVNativeInternal {

namespace {

using Op = BoundedRegex::Op;
using Instruction = BoundedRegex::Instruction;
using CharClass = BoundedRegex::CharClass;

// Counted repetition is compiled by copying; a program beyond this size is refused as too complex
// rather than built, as is nesting deeper than the compiler's own recursion should go.
constexpr size_t kLongestProgram = 1 << 16;
constexpr int kDeepestNesting = 200;
// Marks a repetition without an upper limit. ParseCount saturates one below it, so a number
// written in the pattern is never taken for "no limit".
constexpr uint32_t kUnbounded = std::numeric_limits<uint32_t>::max();
// Text positions are held as int32_t in the machine's slots and stack, so the text length has to
// fit that type.
constexpr size_t kLongestText = size_t{1} << 30;

// Bits, so that one class can hold several escapes: [\d\s] stores 1 | 4 = 5. An escape and its
// complement have separate bits because both may stand in the same class; [\d\D] takes any unit.
enum ClassEscape : uint8_t {
    kDigit = 1,
    kNotDigit = 2,
    kSpace = 4,
    kNotSpace = 8,
    kWord = 16,
    kNotWord = 32,
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsWord(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsLineTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }
bool IsSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == u' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
// Works on a single code unit and follows the current C locale. Pattern units are lowered when
// compiling and text units when matching, so both moments have to see the same locale for them to
// compare equal.
char16_t Lower(char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c))); }
char16_t Upper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }
int HexValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// One piece of the parsed pattern. Children are indices into the compiler's Nodes rather than
// pointers, since that vector moves its elements as it grows.
struct Node {
    enum class Kind { Empty, Unit, Any, Class, Sequence, Alternation, Repeat, Group, Assertion, BackReference, Lookahead };
    Kind What = Kind::Empty;
    // Kept as written in the pattern; lower-casing waits until Emit.
    char16_t Unit = 0;
    int32_t Index = 0;  // class, capture group (0: none), referenced group, assertion op
    uint32_t Min = 0;
    uint32_t Max = 0;
    bool Greedy = true;
    bool Negative = false;
    std::vector<int32_t> Children;
};

Node MakeNode(Node::Kind what) {
    Node node;
    node.What = what;
    return node;
}

}  // namespace

// Works for a single pattern and writes straight into the BoundedRegex: classes are added during
// parsing, instructions during emission.
class RegexCompiler {
public:
    RegexCompiler(BoundedRegex& regex, std::u16string_view pattern) : Regex(regex), Pattern(pattern) {}

    RegexOutcome Compile() {
        const int32_t root = ParseDisjunction(0);
        // A negative index means that a parse step has already recorded its reason in Failure.
        if (root < 0) return Failure;
        if (Position != Pattern.size()) return RegexOutcome::Invalid;  // an unmatched ')'
        Emit(root);
        if (Failure != RegexOutcome::Matched) return Failure;
        // The flag makes this last Match accept only at the end of the text. For a|ab on "ab" the
        // first alternative arrives here at position 1, is turned down, and backtracking then
        // tries the second.
        Append({Op::Match, true, 0, 0, 0});
        Regex.GroupCount = GroupCount;
        // Two slots per group, with the pair 0 and 1 left unused so that group g owns 2g and 2g+1,
        // then one slot per emitted loop. (a)b* needs 2 * (1 + 1) + 1 = 5: the group has slots 2
        // and 3, the loop slot 4.
        Regex.SlotCount = 2 * (GroupCount + 1) + LoopCount;
        return RegexOutcome::Matched;
    }

private:
    BoundedRegex& Regex;
    std::u16string_view Pattern;
    size_t Position = 0;
    std::vector<Node> Nodes;
    uint32_t GroupCount = 0;
    uint32_t LoopCount = 0;
    // Matched stands for "nothing has gone wrong yet" while compiling.
    RegexOutcome Failure = RegexOutcome::Matched;

    bool AtEnd() const { return Position >= Pattern.size(); }
    // Gives 0 past the end, which is also what a real U+0000 in the pattern gives; AtEnd tells the
    // two apart.
    char16_t Peek(size_t ahead = 0) const {
        return Position + ahead < Pattern.size() ? Pattern[Position + ahead] : char16_t{0};
    }
    // Keeps the first reason and ignores later ones. The -1 it returns lets a parse method fail
    // and leave in one statement.
    int32_t Fail(RegexOutcome why) {
        if (Failure == RegexOutcome::Matched) Failure = why;
        return -1;
    }
    int32_t Add(Node node) {
        Nodes.push_back(std::move(node));
        return static_cast<int32_t>(Nodes.size() - 1);
    }
    int32_t AddUnit(char16_t unit) {
        Node node = MakeNode(Node::Kind::Unit);
        node.Unit = unit;
        return Add(node);
    }
    // An escape such as \d outside brackets becomes a class without ranges, so the machine needs
    // no instruction of its own for it.
    int32_t AddEscapeClass(uint8_t escape) {
        CharClass set;
        set.Escapes = escape;
        Regex.Classes.push_back(std::move(set));
        Node node = MakeNode(Node::Kind::Class);
        node.Index = static_cast<int32_t>(Regex.Classes.size() - 1);
        return Add(node);
    }

    int32_t ParseDisjunction(int depth) {
        // Depth grows by one for each parenthesis, starting at 0, so 200 nested groups are
        // accepted and the 201st is refused. The same limit bounds the recursion of Emit and of
        // the machine's nested lookaheads.
        if (depth > kDeepestNesting) return Fail(RegexOutcome::TooComplex);
        Node alternation = MakeNode(Node::Kind::Alternation);
        for (;;) {
            const int32_t alternative = ParseAlternative(depth);
            if (alternative < 0) return -1;
            alternation.Children.push_back(alternative);
            if (Peek() != u'|' || AtEnd()) break;
            ++Position;
        }
        // A lone alternative is handed up as it is, which saves an Alternation node for each plain
        // group.
        if (alternation.Children.size() == 1) return alternation.Children[0];
        return Add(std::move(alternation));
    }

    // Stops in front of '|' or ')' without consuming it; the caller decides what it means. An
    // empty alternative gives a Sequence without children, which emits nothing, so a| matches "a"
    // and the empty text.
    int32_t ParseAlternative(int depth) {
        Node sequence = MakeNode(Node::Kind::Sequence);
        while (!AtEnd() && Peek() != u'|' && Peek() != u')') {
            const int32_t term = ParseTerm(depth);
            if (term < 0) return -1;
            sequence.Children.push_back(term);
        }
        return Add(std::move(sequence));
    }

    int32_t ParseTerm(int depth) {
        const char16_t c = Peek();
        int32_t assertion = -1;
        // For assertions the node's Index carries the opcode itself, which Emit casts back.
        if (c == u'^') assertion = static_cast<int32_t>(Op::Start);
        if (c == u'$') assertion = static_cast<int32_t>(Op::End);
        // \b has to be caught here, ahead of the general escapes, where it means a backspace and
        // is accepted only inside a class.
        if (c == u'\\' && Peek(1) == u'b') assertion = static_cast<int32_t>(Op::WordBoundary);
        if (c == u'\\' && Peek(1) == u'B') assertion = static_cast<int32_t>(Op::NotWordBoundary);
        if (assertion >= 0) {
            Position += c == u'\\' ? 2 : 1;
            // An assertion can't be repeated: ^* is Invalid. A lookahead comes through ParseAtom
            // instead and may carry a quantifier.
            if (StartsQuantifier()) return Fail(RegexOutcome::Invalid);
            Node node = MakeNode(Node::Kind::Assertion);
            node.Index = assertion;
            return Add(node);
        }
        const int32_t atom = ParseAtom(depth);
        if (atom < 0) return -1;
        if (!StartsQuantifier()) return atom;
        Node repeat = MakeNode(Node::Kind::Repeat);
        if (!ParseQuantifier(repeat.Min, repeat.Max)) return Fail(RegexOutcome::Invalid);
        if (Peek() == u'?' && !AtEnd()) {
            repeat.Greedy = false;
            ++Position;
        }
        repeat.Children.push_back(atom);
        return Add(std::move(repeat));
    }

    bool StartsQuantifier() const {
        if (AtEnd()) return false;
        const char16_t c = Peek();
        return c == u'*' || c == u'+' || c == u'?' || c == u'{';
    }

    // Saturating decimal number; false when no digit is there.
    bool ParseCount(uint32_t& count) {
        if (!IsDigit(Peek()) || AtEnd()) return false;
        uint64_t value = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            // The value is below 2^32 before each multiplication, so the 64-bit product can't
            // overflow however many digits follow.
            value = std::min<uint64_t>(value * 10 + (Peek() - u'0'), kUnbounded - 1);
            ++Position;
        }
        count = static_cast<uint32_t>(value);
        return true;
    }

    // Call it only after StartsQuantifier said yes: what is not '*', '+' or '?' is then known to
    // be '{'.
    bool ParseQuantifier(uint32_t& min, uint32_t& max) {
        const char16_t c = Peek();
        ++Position;
        if (c == u'*') { min = 0; max = kUnbounded; return true; }
        if (c == u'+') { min = 1; max = kUnbounded; return true; }
        if (c == u'?') { min = 0; max = 1; return true; }
        if (!ParseCount(min)) return false;
        max = min;
        if (Peek() == u',' && !AtEnd()) {
            ++Position;
            // ParseCount leaves the position alone when it finds no digit, so {2,} goes on to the
            // closing brace with no upper limit. {,3} has already failed for want of a minimum,
            // and {3,1} fails below because max is less than min.
            if (!ParseCount(max)) max = kUnbounded;
        }
        if (Peek() != u'}' || AtEnd() || max < min) return false;
        ++Position;
        return true;
    }

    // The caller guarantees that a character is left and that it is neither '|' nor ')', since
    // ParseAlternative stops at those. A ']' or '}' on its own falls to the default and stands for
    // itself.
    int32_t ParseAtom(int depth) {
        const char16_t c = Peek();
        ++Position;
        switch (c) {
            case u'.': return Add(MakeNode(Node::Kind::Any));
            case u'(': return ParseGroup(depth);
            case u'[': return ParseClass();
            case u'\\': return ParseAtomEscape();
            case u'*':
            case u'+':
            case u'?':
            case u'{': return Fail(RegexOutcome::Invalid);  // nothing to repeat, or a stray brace
            default: return AddUnit(c);
        }
    }

    int32_t ParseGroup(int depth) {
        Node node = MakeNode(Node::Kind::Group);
        if (Peek() == u'?' && !AtEnd()) {
            const char16_t kind = Peek(1);
            if (kind != u':' && kind != u'=' && kind != u'!') return Fail(RegexOutcome::Invalid);
            Position += 2;
            if (kind != u':') {
                node.What = Node::Kind::Lookahead;
                node.Negative = kind == u'!';
            }
        } else {
            // The number is taken at the opening parenthesis, before the inside is parsed, so in
            // ((a)b) the outer group is 1 and the inner one 2. The other kinds keep Index 0 and
            // get no slots.
            node.Index = static_cast<int32_t>(++GroupCount);
        }
        const int32_t inner = ParseDisjunction(depth + 1);
        if (inner < 0) return -1;
        if (Peek() != u')' || AtEnd()) return Fail(RegexOutcome::Invalid);
        ++Position;
        node.Children.push_back(inner);
        return Add(std::move(node));
    }

    // One escaped code unit after the backslash, or a class escape (returned in `escape`).
    bool ParseEscape(char16_t& unit, uint8_t& escape, bool inClass) {
        if (AtEnd()) return false;
        const char16_t c = Peek();
        ++Position;
        escape = 0;
        switch (c) {
            case u'd': escape = kDigit; return true;
            case u'D': escape = kNotDigit; return true;
            case u's': escape = kSpace; return true;
            case u'S': escape = kNotSpace; return true;
            case u'w': escape = kWord; return true;
            case u'W': escape = kNotWord; return true;
            case u'f': unit = u'\f'; return true;
            case u'n': unit = u'\n'; return true;
            case u'r': unit = u'\r'; return true;
            case u't': unit = u'\t'; return true;
            case u'v': unit = u'\v'; return true;
            case u'b': unit = u'\b'; return inClass;
            // \0 must not be followed by another digit, so \01 is refused rather than read as an
            // octal number.
            case u'0': unit = 0; return !IsDigit(Peek()) || AtEnd();
            case u'c': {
                const char16_t letter = Peek();
                if (AtEnd() || !((letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z'))) return false;
                ++Position;
                // Upper and lower case give the same control character: 'J' is 74 and 'j' is 106,
                // and both leave 10, a line feed.
                unit = static_cast<char16_t>(letter % 32);
                return true;
            }
            case u'x':
            case u'u': {
                const int digits = c == u'x' ? 2 : 4;
                uint32_t value = 0;
                for (int k = 0; k < digits; ++k) {
                    // The digits are mandatory: \x4 followed by anything but a hex digit makes the
                    // pattern Invalid.
                    const int v = AtEnd() ? -1 : HexValue(Peek());
                    if (v < 0) return false;
                    value = value * 16 + static_cast<uint32_t>(v);
                    ++Position;
                }
                unit = static_cast<char16_t>(value);
                return true;
            }
            default:
                if (IsDigit(c)) return false;  // a back reference, handled by the caller outside classes
                unit = c;
                return true;
        }
    }

    int32_t ParseAtomEscape() {
        if (IsDigit(Peek()) && Peek() != u'0' && !AtEnd()) {
            uint32_t group = 0;
            // Takes all the digits that follow, so \10 always means group 10 and not group 1
            // followed by a '0'.
            ParseCount(group);
            Node node = MakeNode(Node::Kind::BackReference);
            // A number past every group is refused when the program is made; kept in range so
            // that it stays past them.
            node.Index = static_cast<int32_t>(std::min<uint32_t>(group, std::numeric_limits<int32_t>::max()));
            return Add(node);
        }
        char16_t unit = 0;
        uint8_t escape = 0;
        if (!ParseEscape(unit, escape, false)) return Fail(RegexOutcome::Invalid);
        // A nonzero escape means that unit was not set and must not be used.
        return escape ? AddEscapeClass(escape) : AddUnit(unit);
    }

    // One class atom: a code unit, or a class escape.
    bool ParseClassAtom(char16_t& unit, uint8_t& escape) {
        // When a class escape comes back, unit still holds the backslash, so callers have to look
        // at escape first.
        escape = 0;
        if (AtEnd()) return false;
        unit = Peek();
        ++Position;
        if (unit != u'\\') return true;
        return ParseEscape(unit, escape, true);
    }

    int32_t ParseClass() {
        CharClass set;
        if (Peek() == u'^' && !AtEnd()) {
            set.Negated = true;
            ++Position;
        }
        // A ']' straight after the opening ends the class: [] takes no unit at all, and [^] takes
        // every one, line terminators included. At the end of the pattern the loop is entered once
        // more so that ParseClassAtom reports the missing bracket.
        while (Peek() != u']' || AtEnd()) {
            char16_t first = 0;
            uint8_t firstEscape = 0;
            if (!ParseClassAtom(first, firstEscape)) return Fail(RegexOutcome::Invalid);
            // A '-' makes a range only when something other than the closing bracket follows; in
            // [a-] it is an ordinary member.
            if (Peek() == u'-' && Peek(1) != u']' && Position + 1 < Pattern.size()) {
                ++Position;
                char16_t last = 0;
                uint8_t lastEscape = 0;
                // Both ends must be single units in ascending order, so [\d-z] and [z-a] are
                // Invalid.
                if (!ParseClassAtom(last, lastEscape) || firstEscape || lastEscape || last < first)
                    return Fail(RegexOutcome::Invalid);
                set.Ranges.emplace_back(first, last);
            } else if (firstEscape) {
                set.Escapes |= firstEscape;
            } else {
                set.Ranges.emplace_back(first, first);
            }
        }
        ++Position;
        Regex.Classes.push_back(std::move(set));
        Node node = MakeNode(Node::Kind::Class);
        node.Index = static_cast<int32_t>(Regex.Classes.size() - 1);
        return Add(node);
    }

    // Returns the instruction's index, through which forward targets are filled in later. An index
    // is kept rather than a reference because Program may move while it grows.
    int32_t Append(Instruction instruction) {
        Regex.Program.push_back(instruction);
        return static_cast<int32_t>(Regex.Program.size() - 1);
    }
    // The index that the next instruction will get, used as the target for jumps to code not yet
    // emitted.
    int32_t Here() const { return static_cast<int32_t>(Regex.Program.size()); }

    void Emit(int32_t index) {
        if (Failure != RegexOutcome::Matched) return;
        if (Regex.Program.size() > kLongestProgram) {
            Fail(RegexOutcome::TooComplex);
            return;
        }
        // The reference stays valid through the recursion because no node is added once emission
        // has begun.
        const Node& node = Nodes[static_cast<size_t>(index)];
        switch (node.What) {
            case Node::Kind::Empty: break;
            case Node::Kind::Unit:
                // With IgnoreCase the pattern's side is lowered once here, and the machine folds
                // only the text. Classes keep their ranges as written; InClass handles case for
                // them.
                Append({Op::Char, false, Regex.IgnoreCase ? Lower(node.Unit) : node.Unit, 0, 0});
                break;
            case Node::Kind::Any: Append({Op::Any, false, 0, 0, 0}); break;
            case Node::Kind::Class: Append({Op::Class, false, 0, node.Index, 0}); break;
            case Node::Kind::Sequence:
                for (int32_t child : node.Children) Emit(child);
                break;
            // Each alternative but the last gets a Split before it and a Jump after it. For a|b|c:
            // 0 Split(1, 3), 1 a, 2 Jump 7, 3 Split(4, 6), 4 b, 5 Jump 7, 6 c. The Splits prefer
            // X, so alternatives are tried from left to right.
            case Node::Kind::Alternation: {
                std::vector<int32_t> jumps;
                for (size_t k = 0; k < node.Children.size(); ++k) {
                    const bool last = k + 1 == node.Children.size();
                    const int32_t split = last ? -1 : Append({Op::Split, false, 0, 0, 0});
                    if (split >= 0) Regex.Program[static_cast<size_t>(split)].X = Here();
                    Emit(node.Children[k]);
                    if (Failure != RegexOutcome::Matched) return;
                    if (!last) jumps.push_back(Append({Op::Jump, false, 0, 0, 0}));
                    if (split >= 0) Regex.Program[static_cast<size_t>(split)].Y = Here();
                }
                for (int32_t jump : jumps) Regex.Program[static_cast<size_t>(jump)].X = Here();
                break;
            }
            case Node::Kind::Group:
                // The start of the group goes to the even slot, its end to the odd one. Copies
                // made for a repetition share these slots, so the latest pass overwrites the
                // earlier ones.
                if (node.Index) Append({Op::Save, false, 0, 2 * node.Index, 0});
                Emit(node.Children[0]);
                if (node.Index) Append({Op::Save, false, 0, 2 * node.Index + 1, 0});
                break;
            case Node::Kind::Assertion: Append({static_cast<Op>(node.Index), false, 0, 0, 0}); break;
            case Node::Kind::BackReference:
                // GroupCount is the total for the pattern by now, so a reference ahead of its
                // group, as in \1(a), is accepted, while \2(a) is Invalid.
                if (node.Index > static_cast<int32_t>(GroupCount)) {
                    Fail(RegexOutcome::Invalid);
                    return;
                }
                Append({Op::BackReference, false, 0, node.Index, 0});
                break;
            case Node::Kind::Lookahead: {
                // The inner program directly follows and ends in a Match without the flag, so it
                // may stop anywhere in the text. (?=a)b becomes 0 Lookahead(1, 3), 1 a, 2 Match, 3
                // b.
                const int32_t look = Append({Op::Lookahead, node.Negative, 0, 0, 0});
                Regex.Program[static_cast<size_t>(look)].X = Here();
                Emit(node.Children[0]);
                Append({Op::Match, false, 0, 0, 0});
                Regex.Program[static_cast<size_t>(look)].Y = Here();
                break;
            }
            case Node::Kind::Repeat: EmitRepeat(node); break;
        }
    }

    void EmitRepeat(const Node& node) {
        const int32_t child = node.Children[0];
        // The mandatory passes are plain copies, so a+ is one copy of a followed by the loop for
        // a*.
        for (uint32_t k = 0; k < node.Min && Failure == RegexOutcome::Matched; ++k) Emit(child);
        if (node.Max == kUnbounded) {
            // An iteration that matches nothing ends the loop, as the grammar's semantics say.
            const int32_t slot = static_cast<int32_t>(2 * (GroupCount + 1) + LoopCount++);
            // a* becomes 0 Split(1, 5), 1 Save, 2 a, 3 Check, 4 Jump 0. The slot is taken at each
            // emission, so the copies of an inner loop don't disturb each other: (?:a*){3} uses
            // slots 2, 3 and 4.
            const int32_t split = Append({Op::Split, !node.Greedy, 0, 0, 0});
            Regex.Program[static_cast<size_t>(split)].X = Here();
            Append({Op::Save, false, 0, slot, 0});
            Emit(child);
            Append({Op::Check, false, 0, slot, 0});
            Append({Op::Jump, false, 0, split, 0});
            Regex.Program[static_cast<size_t>(split)].Y = Here();
            return;
        }
        std::vector<int32_t> splits;
        // Each optional pass is a Split and a copy. a{2,4} gives 0 a, 1 a, 2 Split(3, 6), 3 a, 4
        // Split(5, 6), 5 a.
        for (uint32_t k = node.Min; k < node.Max && Failure == RegexOutcome::Matched; ++k) {
            const int32_t split = Append({Op::Split, !node.Greedy, 0, 0, 0});
            Regex.Program[static_cast<size_t>(split)].X = Here();
            splits.push_back(split);
            Emit(child);
            if (Regex.Program.size() > kLongestProgram) Fail(RegexOutcome::TooComplex);
        }
        // Declining one optional pass skips all the later ones too, so every Split leaves to the
        // same place.
        for (int32_t split : splits) Regex.Program[static_cast<size_t>(split)].Y = Here();
    }
};

// The state of one match. It refers to the regex and the text without copying them, so both must
// outlive it.
class RegexMachine {
public:
    RegexMachine(const BoundedRegex& regex, std::u16string_view text, uint32_t budget)
        : Slots(regex.SlotCount, -1), Regex(regex), Text(text), Budget(budget) {}

    // Group bounds and loop positions, laid out by the compiler; -1 means not set.
    std::vector<int32_t> Slots;

    uint32_t Steps() const { return StepCount; }

    // Runs from pc at pos until a Match instruction accepts or every branch failed.
    RegexOutcome Run(int32_t pc, int32_t pos) {
        // Entries below this mark belong to an enclosing Run. A nested Run for a lookahead must
        // not pop them, or it would resume the outer match's branches inside itself.
        const size_t base = Stack.size();
        const auto length = static_cast<int32_t>(Text.size());
        for (;;) {
            // Nested runs share the counter, so lookaheads draw on the same budget as the rest.
            if (++StepCount > Budget) return RegexOutcome::TooComplex;
            const Instruction& in = Regex.Program[static_cast<size_t>(pc)];
            bool fail = false;
            switch (in.Code) {
                case Op::Char:
                    if (pos < length && Fold(Text[static_cast<size_t>(pos)]) == in.Unit) {
                        ++pos;
                        ++pc;
                    } else {
                        fail = true;
                    }
                    break;
                case Op::Any:
                    if (pos < length && !IsLineTerminator(Text[static_cast<size_t>(pos)])) {
                        ++pos;
                        ++pc;
                    } else {
                        fail = true;
                    }
                    break;
                case Op::Class:
                    if (pos < length && InClass(Regex.Classes[static_cast<size_t>(in.X)], Text[static_cast<size_t>(pos)])) {
                        ++pos;
                        ++pc;
                    } else {
                        fail = true;
                    }
                    break;
                case Op::Split:
                    // The target not preferred is stored with the current position, and the
                    // machine goes on with the other. Without the flag X goes first, which makes a
                    // loop greedy; with it Y does, which leaves the loop as early as possible.
                    Stack.push_back({in.Flag ? in.X : in.Y, pos});
                    pc = in.Flag ? in.Y : in.X;
                    break;
                case Op::Jump: pc = in.X; break;
                case Op::Save:
                    // The old value is stacked before it is overwritten, so backtracking past this
                    // point restores it. Slot numbers are stored complemented to stay apart from
                    // branch targets: slot 4 becomes -5.
                    Stack.push_back({~in.X, Slots[static_cast<size_t>(in.X)]});
                    Slots[static_cast<size_t>(in.X)] = pos;
                    ++pc;
                    break;
                case Op::Check:
                    // Fails when the pass ended where its Save began. Advancing pc does no harm on
                    // failure here or below, since Backtrack replaces both pc and pos.
                    fail = Slots[static_cast<size_t>(in.X)] == pos;
                    ++pc;
                    break;
                case Op::Start:
                    fail = pos != 0;
                    ++pc;
                    break;
                case Op::End:
                    fail = pos != length;
                    ++pc;
                    break;
                case Op::WordBoundary:
                case Op::NotWordBoundary:
                    fail = AtWordBoundary(pos) != (in.Code == Op::WordBoundary);
                    ++pc;
                    break;
                case Op::BackReference: fail = !MatchReference(in.X, pos); ++pc; break;
                case Op::Lookahead: {
                    const size_t mark = Stack.size();
                    // Run takes pos by value, so whatever the lookahead reads, the match continues
                    // from the same position.
                    const RegexOutcome inner = Run(in.X, pos);
                    if (inner == RegexOutcome::TooComplex) return inner;
                    const bool matched = inner == RegexOutcome::Matched;
                    // Inside a negative lookahead a match means failure. Its leftover branches
                    // have to go, or Backtrack would resume in the middle of the inner program.
                    if (matched && in.Flag) Unwind(mark);
                    if (matched && !in.Flag) KeepOnlyRestores(mark);
                    // A positive lookahead fails when the inside did not match, a negative one
                    // when it did. After an inner NotMatched the stack is back at mark and the
                    // slots are restored, so nothing needs cleaning up.
                    fail = matched == in.Flag;
                    pc = in.Y;
                    break;
                }
                case Op::Match:
                    if (!in.Flag || pos == length) return RegexOutcome::Matched;
                    fail = true;
                    break;
            }
            if (!fail) continue;
            if (!Backtrack(base, pc, pos)) return RegexOutcome::NotMatched;
        }
    }

private:
    struct Entry {
        int32_t Target;  // >= 0: a branch to resume at pos Value; < 0: slot ~Target held Value
        int32_t Value;
    };
    const BoundedRegex& Regex;
    std::u16string_view Text;
    uint32_t Budget;
    uint32_t StepCount = 0;
    // Branches and slot restores share one stack, so that undoing happens in exactly the reverse
    // order of the changes.
    std::vector<Entry> Stack;

    char16_t Fold(char16_t c) const { return Regex.IgnoreCase ? Lower(c) : c; }

    bool InClass(const CharClass& set, char16_t c) const {
        bool in = false;
        // Ignoring case, a unit is in a range if it, its lower or its upper form is: 'q' falls in
        // [A-Z] through 'Q'. The escapes below test the unit as it stands.
        for (const auto& [first, last] : set.Ranges) {
            in = (c >= first && c <= last) ||
                 (Regex.IgnoreCase && ((Lower(c) >= first && Lower(c) <= last) || (Upper(c) >= first && Upper(c) <= last)));
            if (in) break;
        }
        const uint8_t e = set.Escapes;
        in = in || ((e & kDigit) && IsDigit(c)) || ((e & kNotDigit) && !IsDigit(c)) || ((e & kSpace) && IsSpace(c)) ||
             ((e & kNotSpace) && !IsSpace(c)) || ((e & kWord) && IsWord(c)) || ((e & kNotWord) && !IsWord(c));
        // Negation applies to the whole set, after ranges and escapes are combined.
        return in != set.Negated;
    }

    // Both ends of the text count as non-word, so "a" has boundaries at 0 and 1 and an empty text
    // has none.
    bool AtWordBoundary(int32_t pos) const {
        const bool before = pos > 0 && IsWord(Text[static_cast<size_t>(pos - 1)]);
        const bool after = pos < static_cast<int32_t>(Text.size()) && IsWord(Text[static_cast<size_t>(pos)]);
        return before != after;
    }

    bool MatchReference(int32_t group, int32_t& pos) const {
        const int32_t begin = Slots[static_cast<size_t>(2 * group)];
        const int32_t end = Slots[static_cast<size_t>(2 * group + 1)];
        // The end can lie before the start when a group refers to itself in a later pass. In
        // (?:(a\1)b)+ on "abab" the second pass sets the start to 2 while the end is still 1.
        if (begin < 0 || end < begin) return true;  // a group that took no part matches nothing
        const int32_t count = end - begin;
        if (pos + count > static_cast<int32_t>(Text.size())) return false;
        for (int32_t k = 0; k < count; ++k)
            if (Fold(Text[static_cast<size_t>(begin + k)]) != Fold(Text[static_cast<size_t>(pos + k)])) return false;
        // The position moves only after the full comparison, so a failed reference leaves it
        // unchanged.
        pos += count;
        return true;
    }

    // Pops restores until it meets a branch to resume. When it returns false, all slots changed
    // since base hold their former values again.
    bool Backtrack(size_t base, int32_t& pc, int32_t& pos) {
        while (Stack.size() > base) {
            const Entry entry = Stack.back();
            Stack.pop_back();
            if (entry.Target < 0) {
                Slots[static_cast<size_t>(~entry.Target)] = entry.Value;
                continue;
            }
            pc = entry.Target;
            pos = entry.Value;
            return true;
        }
        return false;
    }

    void Unwind(size_t mark) {
        while (Stack.size() > mark) {
            const Entry entry = Stack.back();
            Stack.pop_back();
            if (entry.Target < 0) Slots[static_cast<size_t>(~entry.Target)] = entry.Value;
        }
    }

    // A lookahead that matched is not re-entered: drop its branches, keep undoing its captures.
    void KeepOnlyRestores(size_t mark) {
        // Compacts in place and keeps the order: if a slot was saved twice, undoing from the
        // newest must end at the oldest value.
        size_t kept = mark;
        for (size_t k = mark; k < Stack.size(); ++k)
            if (Stack[k].Target < 0) Stack[kept++] = Stack[k];
        Stack.resize(kept);
    }
};

// The pattern is read only here and no view of it is kept. A length_error from a container is
// reported as TooComplex; other exceptions pass to the caller.
BoundedRegex::BoundedRegex(std::u16string_view pattern, bool ignoreCase) : IgnoreCase(ignoreCase) {
    try {
        Status = RegexCompiler(*this, pattern).Compile();
    } catch (const std::length_error&) {
        Status = RegexOutcome::TooComplex;
    }
    // A failed compilation can leave half a program behind. It is dropped, and MatchWhole returns
    // the stored status before touching it.
    if (Status != RegexOutcome::Matched) {
        Program.clear();
        Classes.clear();
    }
}

RegexOutcome BoundedRegex::MatchWhole(std::u16string_view text, std::vector<std::u16string_view>* groups,
                                      uint32_t stepBudget, uint32_t* steps) const {
    // Set first, so that the early returns below report 0 steps.
    if (steps != nullptr) *steps = 0;
    if (Status != RegexOutcome::Matched) return Status;
    if (text.size() > kLongestText) return RegexOutcome::TooComplex;
    RegexMachine machine(*this, text, stepBudget);
    // The run starts at position 0 and there is no search for a later start.
    const RegexOutcome outcome = machine.Run(0, 0);
    // The step over the budget is counted, not taken.
    if (steps != nullptr) *steps = std::min(machine.Steps(), stepBudget);
    if (outcome == RegexOutcome::Matched && groups != nullptr) {
        // The results are views into text, valid only as long as the caller's characters are. The
        // vector is left untouched unless the text matched.
        groups->assign(GroupCount, std::u16string_view());
        for (uint32_t g = 1; g <= GroupCount; ++g) {
            const int32_t begin = machine.Slots[2 * g];
            const int32_t end = machine.Slots[2 * g + 1];
            if (begin >= 0 && end >= begin)
                (*groups)[g - 1] = text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
        }
    }
    return outcome;
}

}  // namespace QRVNativeInternal
