// The command's side of the library's XML pull reader.
#include "read/XmlDocument.h"

#include <limits>

#include "base/Utf8.h"
#include "platform/XmlReader.h"

namespace QorvaneCli {

namespace {

namespace Platform = QRVNativeInternal::Platform;

// Puts the library's pull reader behind status codes and UTF-8 strings. A caller steps with Next,
// then asks about the node it stands on with Is, Attribute or AppendText. All of them share
// Failure: once it holds a failing status, the reader is not called again and the status methods
// keep returning it.
void AppendUtf8(std::string& out, std::u16string_view text) {
    QRVNativeInternal::AppendUtf8FromUtf16(out, text.data(), text.size());
}

}  // namespace

XmlDocument::XmlDocument(std::string_view bytes) {
    // The reader takes 32-bit sizes, as a configuration blob does.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        // Reader stays null here; the check of Failure in each method is what keeps it from being
        // dereferenced.
        Failure = E_INVALIDARG;
        return;
    }
    Failure = Platform::CreateXmlPullReader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), Reader);
}

// Defined here because the header only declares the reader's type, and unique_ptr needs the
// complete type to delete it.
XmlDocument::~XmlDocument() = default;

int32_t XmlDocument::Next(XmlNode& node) {
    // Set before anything can fail, so a loop that runs until EndOfDocument also ends on an error.
    node = XmlNode::EndOfDocument;
    if (FAILED(Failure)) return Failure;
    Platform::XmlNodeKind kind;
    if (FAILED(Failure = Reader->Next(kind))) return Failure;
    switch (kind) {
    case Platform::XmlNodeKind::ElementStart: node = XmlNode::Start; break;
    case Platform::XmlNodeKind::ElementEnd: node = XmlNode::End; break;
    case Platform::XmlNodeKind::Text: node = XmlNode::Text; break;
    case Platform::XmlNodeKind::EndOfDocument: break;
    }
    return S_OK;
}

bool XmlDocument::Is(XmlNode node, XmlNode wanted, std::u16string_view name) const {
    return node == wanted && SUCCEEDED(Failure) && Reader->LocalName() == name;
}

std::u16string XmlDocument::LocalName() const { return SUCCEEDED(Failure) ? Reader->LocalName() : std::u16string(); }

int32_t XmlDocument::Attribute(std::u16string_view name, std::optional<std::u16string>& value) {
    value.reset();
    if (FAILED(Failure)) return Failure;
    QRVNativeInternal::WideText text;
    const HRESULT hr = Reader->GetAttribute(name, text);
    if (FAILED(hr)) return Failure = hr;
    // Only S_OK sets the value, so an attribute that is present but empty differs from an absent
    // one.
    if (hr == S_OK) value = std::move(text);
    return hr;
}

int32_t XmlDocument::Attribute(std::u16string_view name, std::optional<std::string>& value) {
    value.reset();
    std::optional<std::u16string> text;
    const int32_t status = Attribute(name, text);
    if (text) AppendUtf8(value.emplace(), *text);
    return status;
}

int32_t XmlDocument::AppendText(std::string& text) {
    if (FAILED(Failure)) return Failure;
    char16_t chunk[256];
    for (;;) {
        size_t count = 0;
        const HRESULT hr = Reader->ReadValueChunk(chunk, std::size(chunk), count);
        if (FAILED(hr)) return Failure = hr;
        // Either signal ends the text; without the test for zero, an empty chunk would keep the
        // loop going.
        if (hr == S_FALSE || count == 0) return S_OK;
        AppendUtf8(text, std::u16string_view(chunk, count));
    }
}

}  // namespace QorvaneCli
