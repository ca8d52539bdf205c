// An XML document read with the library's own pull reader (src/platform/XmlReader.h: libxml2 on
// Linux, XmlLite on Windows), names and values handed over in UTF-8. The command reads every XML
// document through this, so that it and the library can never read one document two ways.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace QRVNativeInternal::Platform {
class XmlPullReader;
}

namespace QorvaneCli {

// The library's node model: element starts, element ends and text; an element in the empty form
// yields a start and no end. Everything else is passed over.
enum class XmlNode { Start, End, Text, EndOfDocument };

class XmlDocument {
public:
    // The reader keeps a copy of the bytes.
    explicit XmlDocument(std::string_view bytes);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The next node: 0 (S_OK), or the reader's failure (an XmlLite status, 0xC00CEExx), which
    // every later call returns again.
    int32_t Next(XmlNode& node);
    // Whether the node just read is `node` with the local name `name` (exact, prefix ignored).
    bool Is(XmlNode node, XmlNode wanted, std::u16string_view name) const;
    std::u16string LocalName() const;
    // An attribute of the element start just read, by local name: 0 with its value, 1 (S_FALSE)
    // with none when it is absent, or the reader's failure.
    int32_t Attribute(std::u16string_view name, std::optional<std::string>& value);
    int32_t Attribute(std::u16string_view name, std::optional<std::u16string>& value);
    // Appends the text node just read.
    int32_t AppendText(std::string& text);

private:
    std::unique_ptr<QRVNativeInternal::Platform::XmlPullReader> Reader;
    int32_t Failure = 0;
};

}  // namespace QorvaneCli
