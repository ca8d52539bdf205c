// The bounds every configuration document is held to, the same on every platform, ahead of the
// platform's reader: one pass over the bytes finds the first element start with more attributes
// than kMostXmlAttributes, or the first run of character data (or CDATA section) longer than
// kMostXmlTextBytes. The platform's reader then reads the document only up to that spot, so the
// nodes before it arrive as they would, and the next node is the failure
// (QRV_XML_E_TOO_MANY_ATTRIBUTES or QRV_XML_E_TEXT_TOO_LONG) instead of what libxml2 would make of
// it (23 s of quadratic attribute handling for 100,000 attributes; E_OUTOFMEMORY for a long text).
//
// The same pass finds the first reference in content that does not end in `;` within
// kMostXmlReferenceUnits: libxml2 waits for that `;` and parses what it holds again whenever more
// input arrives, which is quadratic in the distance to it (4 MiB of `&` took 4.4 s, 64 MiB would
// take minutes). Such a reference is malformed, so the platform's reader refuses the document there
// anyway: it reads a copy cut a little past the reference and reports its own failure, the one it
// gives for the whole document.
#include "platform/XmlReader.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace QRVNativeInternal::Platform {

namespace {

// How the document's code units are laid out: 1, 2 or 4 bytes, little- or big-endian. Every
// delimiter that matters is ASCII, which is one code unit in each of them (UTF-8 and the other
// ASCII-based encodings: one byte; UTF-16: two; UCS-4: four).
struct Units {
    size_t Size = 1;
    bool Little = true;
    size_t Start = 0;  // past the byte-order mark

    uint32_t At(const uint8_t* bytes, size_t offset) const {
        uint32_t unit = 0;
        for (size_t i = 0; i < Size; ++i) {
            const uint32_t byte = bytes[offset + (Little ? Size - 1 - i : i)];
            unit = (unit << 8) | byte;
        }
        return unit;
    }
};

Units UnitsOf(const uint8_t* b, size_t size) {
    auto starts = [&](std::initializer_list<uint8_t> prefix) {
        if (size < prefix.size()) return false;
        size_t i = 0;
        for (uint8_t byte : prefix)
            if (b[i++] != byte) return false;
        return true;
    };
    if (starts({0xFF, 0xFE, 0x00, 0x00})) return {4, true, 4};
    if (starts({0x00, 0x00, 0xFE, 0xFF})) return {4, false, 4};
    if (starts({0xFF, 0xFE})) return {2, true, 2};
    if (starts({0xFE, 0xFF})) return {2, false, 2};
    if (starts({0x3C, 0x00, 0x00, 0x00})) return {4, true, 0};
    if (starts({0x00, 0x00, 0x00, 0x3C})) return {4, false, 0};
    if (starts({0x3C, 0x00})) return {2, true, 0};
    if (starts({0x00, 0x3C})) return {2, false, 0};
    return {1, true, 0};
}

// How far past a malformed reference the document is kept: enough for the platform's reader to
// see that the reference is over and fail on it, as it does in the whole document.
constexpr size_t kReferenceSlackUnits = 64;

struct Breach {
    size_t Offset;   // where the reading stops: the `<` of the element, the start of the text, or
                     // a little past a malformed reference
    HRESULT Status;  // S_OK: the platform's reader's own failure (kXmlSemicolon should it have none)
};

// What a reference may hold after its `&`: `#` and decimal digits, `#x` and hex digits, or name
// characters (ASCII letters, digits, `.-_:`, and anything beyond ASCII, which the platform's
// reader judges).
bool IsNameUnit(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c >= 0x80;
}
bool IsDigitUnit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsHexUnit(uint32_t c) { return IsDigitUnit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<Breach> FindBreach(const uint8_t* bytes, size_t size) {
    const Units units = UnitsOf(bytes, size);
    const size_t end = size - (size - units.Start) % units.Size;
    size_t at = units.Start;
    auto unit = [&](size_t offset) { return offset + units.Size <= end ? units.At(bytes, offset) : 0u; };
    // Whether the units from `offset` spell `text`.
    auto spells = [&](size_t offset, const char* text) {
        for (; *text != 0; ++text, offset += units.Size)
            if (unit(offset) != static_cast<unsigned char>(*text)) return false;
        return true;
    };
    // The offset of the first `close` at or after `offset` (the end when there is none).
    auto find = [&](size_t offset, const char* close) {
        for (; offset < end; offset += units.Size)
            if (spells(offset, close)) return offset;
        return end;
    };
    // The offset just past it.
    auto past = [&](size_t offset, const char* close) {
        offset = find(offset, close);
        if (offset == end) return end;
        for (const char* c = close; *c != 0; ++c) offset += units.Size;
        return offset;
    };
    // Where a reference's syntax stops: its `;` when it is well-formed; `*running` when its name or
    // digits still run on after kMostXmlReferenceUnits of them.
    auto referenceStop = [&](size_t amp, bool* running) {
        size_t offset = amp + units.Size;
        bool (*allowed)(uint32_t) = &IsNameUnit;
        if (unit(offset) == '#') {
            offset += units.Size;
            allowed = &IsDigitUnit;
            if (unit(offset) == 'x') {
                offset += units.Size;
                allowed = &IsHexUnit;
            }
        }
        for (size_t n = 0; n < kMostXmlReferenceUnits && offset < end && allowed(unit(offset)); ++n)
            offset += units.Size;
        *running = offset < end && allowed(unit(offset));
        return offset;
    };
    // The cut a little past `offset`, not inside a character of several code units.
    auto cutPast = [&](size_t offset) {
        offset = std::min(end, offset + kReferenceSlackUnits * units.Size);
        if (units.Size == 1) {
            while (offset < end && (bytes[offset] & 0xC0) == 0x80) ++offset;
        } else if (units.Size == 2 && offset < end && unit(offset) >= 0xDC00 && unit(offset) <= 0xDFFF) {
            offset += units.Size;
        }
        return offset;
    };
    size_t textStart = at;
    while (at < end) {
        const uint32_t c = unit(at);
        if (c == '&') {
            bool running = false;
            const size_t stop = referenceStop(at, &running);
            if (unit(stop) == ';') {
                at = stop + units.Size;
                continue;
            }
            if (at - textStart > kMostXmlTextBytes) return Breach{textStart, kXmlTextTooLong};
            // Malformed, or longer than the bound (a character reference padded with hundreds of
            // zeros would be legal, and is refused all the same): one that runs on is cut inside,
            // so that the platform's reader cannot reach its end.
            const size_t cut = running ? stop : cutPast(stop);
            if (cut < end) return Breach{cut, S_OK};
            at = stop;
            continue;
        }
        if (c != '<') {
            at += units.Size;
            continue;
        }
        if (at - textStart > kMostXmlTextBytes) return Breach{textStart, kXmlTextTooLong};
        const size_t tag = at;
        if (spells(at, "<!--")) {
            at = past(at + 4 * units.Size, "-->");
        } else if (spells(at, "<![CDATA[")) {
            // A CDATA section is text as well, held to the same bound.
            const size_t content = at + 9 * units.Size;
            if (find(content, "]]>") - content > kMostXmlTextBytes) return Breach{tag, kXmlTextTooLong};
            at = past(content, "]]>");
        } else if (spells(at, "<?")) {
            at = past(at + 2 * units.Size, "?>");
        } else if (spells(at, "<!") || spells(at, "</")) {
            at = past(at + 2 * units.Size, ">");
        } else {
            // An element start: its attributes are its `=` signs outside quoted values.
            uint32_t quote = 0, attributes = 0;
            for (at += units.Size; at < end; at += units.Size) {
                const uint32_t c = unit(at);
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > kMostXmlAttributes) return Breach{tag, kXmlTooManyAttributes};
                } else if (c == '>') {
                    at += units.Size;
                    break;
                }
            }
        }
        textStart = at;
    }
    if (end - textStart > kMostXmlTextBytes) return Breach{textStart, kXmlTextTooLong};
    return std::nullopt;
}

// The platform's reader over the document up to the breach; at the breach, the breach's status, or
// for a malformed reference the platform reader's own failure.
class BoundedXmlPullReader final : public XmlPullReader {
public:
    BoundedXmlPullReader(std::unique_ptr<XmlPullReader> inner, HRESULT breach)
        : Inner(std::move(inner)), AtBreach(breach) {}

    HRESULT Next(XmlNodeKind& kind) override {
        kind = XmlNodeKind::EndOfDocument;
        if (FAILED(Failure)) return Failure;
        const HRESULT hr = Inner->Next(kind);
        // The shortened document ends, well-formed or not, where the breach begins.
        if (FAILED(hr) || kind == XmlNodeKind::EndOfDocument) {
            kind = XmlNodeKind::EndOfDocument;
            if (FAILED(AtBreach)) return Failure = AtBreach;
            // Past a malformed reference the platform's reader fails on it. Where it does not (wine's
            // XmlLite takes a bare `&`), or finds only the cut end, the reference lacks its `;`.
            return Failure = FAILED(hr) && hr != kXmlInputEnd ? hr : kXmlSemicolon;
        }
        return hr;
    }
    WideText LocalName() const override { return FAILED(Failure) ? WideText() : Inner->LocalName(); }
    HRESULT GetAttribute(std::u16string_view localName, WideText& value) override {
        value.clear();
        return FAILED(Failure) ? Failure : Inner->GetAttribute(localName, value);
    }
    HRESULT ReadValueChunk(char16_t* buffer, size_t capacity, size_t& count) override {
        count = 0;
        return FAILED(Failure) ? Failure : Inner->ReadValueChunk(buffer, capacity, count);
    }

private:
    std::unique_ptr<XmlPullReader> Inner;
    HRESULT AtBreach;
    HRESULT Failure = S_OK;
};

}  // namespace

HRESULT CreateXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader) {
    reader.reset();
    if (bytes == nullptr && size != 0) return E_INVALIDARG;
    const std::optional<Breach> breach = bytes != nullptr ? FindBreach(bytes, size) : std::nullopt;
    if (!breach) return CreatePlatformXmlPullReader(bytes, size, reader);
    std::unique_ptr<XmlPullReader> inner;
    const HRESULT hr = CreatePlatformXmlPullReader(bytes, static_cast<uint32_t>(breach->Offset), inner);
    if (FAILED(hr)) return hr;
    reader = std::make_unique<BoundedXmlPullReader>(std::move(inner), breach->Status);
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
