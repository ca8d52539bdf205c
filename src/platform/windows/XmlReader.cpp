#include "platform/XmlReader.h"

#include <objbase.h>

#include <algorithm>
#include <xmllite.h>

#include "base/ComPtr.h"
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

// XmlLite as the configuration reader needs it, with a few guards that cost nothing where XmlLite
// behaves (Windows) and keep other implementations of it (wine's) from reading a broken document
// as a good one, or from never finishing it.
class LiteXmlPullReader final : public XmlPullReader {
public:
    LiteXmlPullReader(ComPtr<IXmlReader> reader, uint32_t size) : Reader(std::move(reader)), NodeBudget(size + uint64_t{1}) {}

    HRESULT Next(XmlNodeKind& kind) override {
        if (FAILED(Failure)) return Failure;
        HaveCarried = false;
        for (;;) {
            XmlNodeType type = XmlNodeType_None;
            const HRESULT hr = Reader->Read(&type);
            if (FAILED(hr)) return Failure = hr;
            if (hr == S_FALSE) {
                // A document ends after its root element, and only there.
                if (OpenElements != 0 || !RootSeen) return Failure = kXmlInputEnd;
                kind = XmlNodeKind::EndOfDocument;
                return S_OK;
            }
            // Every node takes at least one byte of the document; a reader that returns more, or
            // returns a node of no kind, is not moving forward.
            if (type == XmlNodeType_None || NodeBudget-- == 0) return Failure = kXmlInputEnd;
            switch (type) {
                case XmlNodeType_Element:
                    if (OpenElements >= kMaxElementDepth) return Failure = kXmlMaxElementDepth;
                    if (!Reader->IsEmptyElement()) ++OpenElements;
                    RootSeen = true;
                    kind = XmlNodeKind::ElementStart;
                    Name = CurrentLocalName(*Reader.Get());
                    return S_OK;
                case XmlNodeType_EndElement:
                    if (OpenElements > 0) --OpenElements;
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

    // Chunks never end inside a surrogate pair: a high surrogate at the end of a chunk is held back
    // for the next one, unless it is all the chunk holds.
    HRESULT ReadValueChunk(char16_t* buffer, size_t capacity, size_t& count) override {
        count = 0;
        if (FAILED(Failure)) return Failure;
        if (capacity == 0) return S_OK;
        const size_t wanted = capacity > UINT32_MAX ? UINT32_MAX : capacity;
        // Read into our own buffer: nothing is written past `count` in the caller's.
        Scratch.resize(wanted);
        size_t held = 0;
        if (HaveCarried) {
            Scratch[0] = Carried;
            held = 1;
        }
        UINT read = 0;
        HRESULT hr = S_FALSE;
        if (wanted > held) {
            hr = Reader->ReadValueChunk(reinterpret_cast<wchar_t*>(Scratch.data() + held), static_cast<UINT>(wanted - held),
                                        &read);
            if (FAILED(hr)) return Failure = hr;
        }
        size_t total = held + read;
        HaveCarried = false;
        if (total == 0) return S_FALSE;
        if (total >= 2 && IsHighSurrogate(Scratch[total - 1]) && hr == S_OK) {
            Carried = Scratch[total - 1];
            HaveCarried = true;
            --total;
        }
        std::copy(Scratch.begin(), Scratch.begin() + static_cast<std::ptrdiff_t>(total), buffer);
        count = total;
        return S_OK;
    }

private:
    // XmlLite's default limit, kept by us so that it is the same wherever XmlLite comes from.
    static constexpr uint32_t kMaxElementDepth = 256;

    static bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

    ComPtr<IXmlReader> Reader;
    WideText Name;
    HRESULT Failure = S_OK;
    uint64_t NodeBudget;
    uint32_t OpenElements = 0;
    bool RootSeen = false;
    std::u16string Scratch;
    char16_t Carried = 0;
    bool HaveCarried = false;
};

}  // namespace

HRESULT CreatePlatformXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader) {
    if (bytes == nullptr && size != 0) return E_INVALIDARG;
    ComPtr<IStream> stream;
    HRESULT hr = CreateMemoryStream(bytes, size, stream);
    if (FAILED(hr)) return hr;
    ComPtr<IXmlReader> lite;
    hr = CreateLiteReader(lite);
    if (FAILED(hr)) return hr;
    hr = lite->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(hr)) return hr;
    // The depth limit is the wrapper's (0: XmlLite imposes none of its own).
    hr = lite->SetProperty(XmlReaderProperty_MaxElementDepth, 0);
    if (FAILED(hr)) return hr;
    // The reader keeps its own reference to the stream.
    hr = lite->SetInput(stream.Get());
    if (FAILED(hr)) return hr;
    reader = std::make_unique<LiteXmlPullReader>(std::move(lite), size);
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
