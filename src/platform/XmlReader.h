// A pull reader over an XML document in memory, reduced to what the configuration reader needs:
// element starts, element ends and text. An element in the empty form yields a start and no end.
// A DOCTYPE is refused (kXmlDtdProhibited), no entity is expanded from outside and nothing is
// loaded from anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal::Platform {

enum class XmlNodeKind { ElementStart, ElementEnd, Text, EndOfDocument };

class XmlPullReader {
public:
    virtual ~XmlPullReader() = default;
    // Advances to the next start, end or text node (others are passed over). S_OK, or a failure
    // code in the XmlLite style (0xC00CEExx); after a failure every later call fails too.
    virtual HRESULT Next(XmlNodeKind& kind) = 0;
    // Local name of the current element start or end.
    virtual WideText LocalName() const = 0;
    // Attribute of the current element start by local name; S_FALSE when absent.
    virtual HRESULT GetAttribute(std::u16string_view localName, WideText& value) = 0;
    // Up to `capacity` code units of the current text node's value, continuing where the last
    // chunk stopped; S_FALSE with count 0 when nothing is left.
    virtual HRESULT ReadValueChunk(char16_t* buffer, size_t capacity, size_t& count) = 0;
};

// Bounds of a document, the same on every platform: an element start with more attributes than
// this, or a run of character data (a text node) longer than this many bytes of the document, ends
// the reading there with kXmlTooManyAttributes or kXmlTextTooLong; the nodes before it are read.
constexpr uint32_t kMostXmlAttributes = 256;
constexpr size_t kMostXmlTextBytes = 10000000;
// A reference in content (`&name;`, `&#digits;`, `&#xhex;`) whose name or digits run on for more
// code units than this, or that does not end in `;`, ends the reading there with the platform
// reader's own code for the malformed reference (kXmlSemicolon where it has none). A reference
// that long would only be legal as a character reference padded with zeros; it is refused too.
constexpr size_t kMostXmlReferenceUnits = 256;

// The document's bytes are copied; the reader does not keep a pointer to them. Holds the document
// to the bounds above, then reads it with the platform's reader.
HRESULT CreateXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader);
// The platform's reader alone (XmlLite, libxml2).
HRESULT CreatePlatformXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader);

}  // namespace QRVNativeInternal::Platform
