#include "platform/XmlReader.h"

#include <objbase.h>
#include <xmllite.h>

#include "framework/ComPtr.h"
#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

namespace {

constexpr std::u16string_view kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

// mingw ships no import library for xmllite, and the system copy is the only one we want.
HRESULT CreateLiteReader(ComPtr<IXmlReader>& reader) {
    using CreateReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    static const auto create = SystemProcedure<CreateReaderFunction>(L"xmllite.dll", "CreateXmlReader");
    if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return create(__uuidof(IXmlReader), reader.ReleaseAndGetVoidAddress(), nullptr);
}

// The document in a growable memory stream, rewound to its start.
HRESULT CreateMemoryStream(const uint8_t* bytes, uint32_t size, ComPtr<IStream>& stream) {
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (size != 0) {
        ULONG written = 0;
        hr = stream->Write(bytes, size, &written);
        if (FAILED(hr)) return hr;
        if (written != size) return E_OUTOFMEMORY;
    }
    LARGE_INTEGER start{};
    return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

WideText CurrentLocalName(IXmlReader& reader) {
    const wchar_t* name = nullptr;
    UINT length = 0;
    if (FAILED(reader.GetLocalName(&name, &length)) || name == nullptr) return {};
    return FromWide(name, length);
}

class LiteXmlPullReader final : public XmlPullReader {
public:
    explicit LiteXmlPullReader(ComPtr<IXmlReader> reader) : Reader(std::move(reader)) {}

    HRESULT Next(XmlNodeKind& kind) override {
        if (FAILED(Failure)) return Failure;
        for (;;) {
            XmlNodeType type = XmlNodeType_None;
            const HRESULT hr = Reader->Read(&type);
            if (FAILED(hr)) return Failure = hr;
            if (hr == S_FALSE) {
                kind = XmlNodeKind::EndOfDocument;
                return S_OK;
            }
            switch (type) {
                case XmlNodeType_Element:
                    kind = XmlNodeKind::ElementStart;
                    Name = CurrentLocalName(*Reader.Get());
                    return S_OK;
                case XmlNodeType_EndElement:
                    kind = XmlNodeKind::ElementEnd;
                    Name = CurrentLocalName(*Reader.Get());
                    return S_OK;
                case XmlNodeType_Text:
                    kind = XmlNodeKind::Text;
                    Name.clear();
                    return S_OK;
                default:
                    break;  // declarations, comments, PIs, CDATA and white space are passed over
            }
        }
    }

    WideText LocalName() const override { return Name; }

    HRESULT GetAttribute(std::u16string_view localName, WideText& value) override {
        if (FAILED(Failure)) return Failure;
        value.clear();
        // By local name whatever the prefix, so walk them all; namespace declarations are not
        // attributes of the document's model.
        HRESULT found = S_FALSE;
        for (HRESULT hr = Reader->MoveToFirstAttribute(); hr == S_OK; hr = Reader->MoveToNextAttribute()) {
            if (CurrentLocalName(*Reader.Get()) != localName) continue;
            const wchar_t* uri = nullptr;
            UINT uriLength = 0;
            if (SUCCEEDED(Reader->GetNamespaceUri(&uri, &uriLength)) && uri != nullptr &&
                FromWide(uri, uriLength) == kXmlnsNamespace)
                continue;
            const wchar_t* text = nullptr;
            UINT length = 0;
            found = Reader->GetValue(&text, &length);
            if (SUCCEEDED(found)) {
                value = text ? FromWide(text, length) : WideText();
                found = S_OK;
            }
            break;
        }
        const HRESULT back = Reader->MoveToElement();
        if (FAILED(found)) return found;
        return FAILED(back) ? back : found;
    }

    HRESULT ReadValueChunk(char16_t* buffer, size_t capacity, size_t& count) override {
        count = 0;
        if (FAILED(Failure)) return Failure;
        UINT read = 0;
        const UINT chunk = capacity > UINT32_MAX ? UINT32_MAX : static_cast<UINT>(capacity);
        const HRESULT hr = Reader->ReadValueChunk(reinterpret_cast<wchar_t*>(buffer), chunk, &read);
        if (FAILED(hr)) return Failure = hr;
        count = read;
        return count == 0 ? S_FALSE : S_OK;
    }

private:
    ComPtr<IXmlReader> Reader;
    WideText Name;
    HRESULT Failure = S_OK;
};

}  // namespace

HRESULT CreateXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader) {
    if (bytes == nullptr && size != 0) return E_INVALIDARG;
    ComPtr<IStream> stream;
    HRESULT hr = CreateMemoryStream(bytes, size, stream);
    if (FAILED(hr)) return hr;
    ComPtr<IXmlReader> lite;
    hr = CreateLiteReader(lite);
    if (FAILED(hr)) return hr;
    hr = lite->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(hr)) return hr;
    // The reader keeps its own reference to the stream.
    hr = lite->SetInput(stream.Get());
    if (FAILED(hr)) return hr;
    reader = std::make_unique<LiteXmlPullReader>(std::move(lite));
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
