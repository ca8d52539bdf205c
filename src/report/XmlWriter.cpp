/*
 * Builds an XML document in the caller's string, with a stack of open elements and a few flags
 * deciding which call is legal next. StartElement leaves its tag unclosed so that attributes can
 * follow; the next child, text or end call finishes it. The writing operations first return a
 * recorded failure, then check the state, and encode names and values into local strings before
 * touching the output, which is how a failing call leaves no partial bytes. Indentation depends on
 * the whole stack, not just the innermost element.
 */
#include "report/XmlWriter.h"

#include <algorithm>

namespace QRVNativeInternal {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads the code point at `i` (a surrogate pair counts as one) and advances past it. Fails with
// XmlLite's codes for a lone surrogate and for characters XML 1.0 cannot carry.
HRESULT NextCodePoint(std::u16string_view text, size_t& i, uint32_t& cp) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c)) {
        if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return kXmlInvalidSurrogatePair;
        // Each half carries ten bits above the 0x10000 offset. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        i += 2;
        return S_OK;
    }
    if (IsLowSurrogate(c)) return kXmlInvalidSurrogatePair;
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
        return kXmlInvalidCharacter;
    cp = c;
    ++i;
    return S_OK;
}

enum class Context { Text, Attribute };

// The escaped UTF-8 form of a text or attribute value. In attributes, TAB, CR and LF become
// character references so that a reader's value normalisation leaves them intact.
HRESULT Escape(std::u16string_view text, Context context, std::string& out) {
    // A lower bound only: UTF-8 needs at least one byte per UTF-16 unit, and escapes and non-ASCII
    // characters make the string grow further.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const HRESULT hr = NextCodePoint(text, i, cp);
        if (FAILED(hr)) return hr;
        switch (cp) {
            // Inside these switches, continue moves on to the next code point of the loop, so an
            // escaped character skips the plain append at the bottom.
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            default: break;
        }
        if (context == Context::Attribute) {
            switch (cp) {
                case '"': out += "&quot;"; continue;
                case '\t': out += "&#x9;"; continue;
                case '\r': out += "&#xD;"; continue;
                case '\n': out += "&#xA;"; continue;
                default: break;
            }
        }
        AppendUtf8(out, cp);
    }
    return S_OK;
}

bool IsNameStart(uint32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_' || cp >= 0xC0;
}

bool IsNameChar(uint32_t cp) {
    return IsNameStart(cp) || (cp >= '0' && cp <= '9') || cp == '-' || cp == '.' || cp == 0xB7;
}

// A local name: no prefix, so no colon.
HRESULT EncodeName(std::u16string_view name, std::string& out) {
    if (name.empty()) return E_INVALIDARG;
    for (size_t i = 0; i < name.size();) {
        // Must be taken before NextCodePoint advances the index, or the stricter rule for the
        // first character would not be applied to it.
        const bool first = i == 0;
        uint32_t cp = 0;
        if (FAILED(NextCodePoint(name, i, cp))) return kXmlInvalidNameCharacter;
        if (first ? !IsNameStart(cp) : !IsNameChar(cp)) return kXmlInvalidNameCharacter;
        AppendUtf8(out, cp);
    }
    return S_OK;
}

}  // namespace

// Callers have already returned if a failure was recorded, so this does not overwrite an earlier
// code.
HRESULT XmlWriter::Fail(HRESULT hr) {
    Failure = hr;
    return hr;
}

bool XmlWriter::Indenting() const {
    // Looks at all open elements, because a line break added deep inside an element with text
    // would still become part of that element's content.
    return std::none_of(Open.begin(), Open.end(), [](const OpenElement& e) { return e.HasText; });
}

void XmlWriter::NewLineAndIndent(size_t level) {
    Output += "\r\n";
    Output.append(2 * level, ' ');
}

void XmlWriter::CloseStartTag() {
    if (!StartTagOpen) return;
    Output += '>';
    StartTagOpen = false;
}

HRESULT XmlWriter::StartDocument() {
    if (FAILED(Failure)) return Failure;
    if (DocumentStarted || WroteAnything) return Fail(kXmlInvalidAction);
    Output += kByteOrderMark;
    Output += kDeclaration;
    DocumentStarted = true;
    WroteAnything = true;
    return S_OK;
}

HRESULT XmlWriter::StartElement(std::u16string_view name) {
    if (FAILED(Failure)) return Failure;
    // One root element only.
    if (DocumentEnded || (Open.empty() && RootWritten)) return Fail(kXmlInvalidAction);
    std::string encoded;
    if (const HRESULT hr = EncodeName(name, encoded); FAILED(hr)) return Fail(hr);

    if (!WroteAnything) Output += kByteOrderMark;
    CloseStartTag();
    if (!Open.empty()) Open.back().HasChildElements = true;
    // The stack does not hold the new element yet, so its size is the new element's level: 0 for
    // the root, 1 and two spaces for its children. A root written without a declaration gets no
    // line break before it.
    if (WroteAnything && Indenting()) NewLineAndIndent(Open.size());
    Output += '<';
    Output += encoded;
    Open.push_back(OpenElement{WideText(name), false, false, {}});
    StartTagOpen = true;
    WroteAnything = true;
    RootWritten = true;
    return S_OK;
}

HRESULT XmlWriter::AttributeString(std::u16string_view name, std::u16string_view value) {
    if (FAILED(Failure)) return Failure;
    if (DocumentEnded || !StartTagOpen) return Fail(kXmlInvalidAction);
    std::string encodedName;
    if (const HRESULT hr = EncodeName(name, encodedName); FAILED(hr)) return Fail(hr);
    std::vector<WideText>& names = Open.back().AttributeNames;
    // Names are compared within the innermost element only, so a parent and its child may use the
    // same attribute name.
    if (std::find(names.begin(), names.end(), name) != names.end()) return Fail(kXmlDuplicateAttribute);
    std::string encodedValue;
    if (const HRESULT hr = Escape(value, Context::Attribute, encodedValue); FAILED(hr)) return Fail(hr);

    names.emplace_back(name);
    Output += ' ';
    Output += encodedName;
    Output += "=\"";
    Output += encodedValue;
    Output += '"';
    return S_OK;
}

HRESULT XmlWriter::String(std::u16string_view text) {
    if (FAILED(Failure)) return Failure;
    if (DocumentEnded || Open.empty()) return Fail(kXmlInvalidAction);
    std::string encoded;
    if (const HRESULT hr = Escape(text, Context::Text, encoded); FAILED(hr)) return Fail(hr);

    // Even an empty text closes the start tag, so that the element ends as "<a></a>".
    CloseStartTag();
    // Empty text adds no content, so it does not switch off indentation for children that follow.
    if (!text.empty()) Open.back().HasText = true;
    Output += encoded;
    return S_OK;
}

// Needs at least one open element; the callers check that.
HRESULT XmlWriter::EndCurrent(bool full) {
    const OpenElement& element = Open.back();
    // A copy of the name is encoded before the pop below, which destroys the stack entry that the
    // reference points to.
    std::string name = ToUtf8(element.Name);
    if (StartTagOpen) {
        Output += full ? "></" + name + ">" : std::string(" />");
        StartTagOpen = false;
    } else {
        // The element is still on the stack, so its own level is one less than the size: a child
        // of the root closes at level 1, under its start tag. Without child elements the end tag
        // stays on the same line.
        if (element.HasChildElements && Indenting()) NewLineAndIndent(Open.size() - 1);
        Output += "</" + name + ">";
    }
    Open.pop_back();
    return S_OK;
}

HRESULT XmlWriter::EndElement() {
    if (FAILED(Failure)) return Failure;
    if (DocumentEnded || Open.empty()) return Fail(kXmlInvalidAction);
    return EndCurrent(false);
}

HRESULT XmlWriter::FullEndElement() {
    if (FAILED(Failure)) return Failure;
    if (DocumentEnded || Open.empty()) return Fail(kXmlInvalidAction);
    return EndCurrent(true);
}

HRESULT XmlWriter::EndDocument() {
    if (FAILED(Failure)) return Failure;
    if (DocumentEnded || !WroteAnything) return Fail(kXmlInvalidAction);
    while (!Open.empty()) EndCurrent(false);
    DocumentEnded = true;
    return S_OK;
}

}  // namespace QRVNativeInternal
