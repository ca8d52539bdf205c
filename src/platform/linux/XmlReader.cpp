// The pull reader over libxml2's xmlTextReader.
//
// Safety: a DOCTYPE is refused before libxml2 reads anything inside it (a prolog pass with a
// SAX handler of our own stops the parser in the internal-subset callback, which libxml2 calls
// before the `[` of the subset), so no entity is declared, expanded or loaded; the options allow
// no network, no DTD loading, no entity substitution and keep libxml2's own size limits
// (no XML_PARSE_HUGE). Elements deeper than 256 levels fail as they do in XmlLite.
//
// libxml2 reports parser errors to the per-reader handler; encoding and I/O errors, and failed
// allocations, carry no parser context and go to the calling thread's error channels instead, so
// those are pointed at the same handler for the duration of each call into libxml2 (its
// initialisation included) and restored afterwards. Nothing is printed, and a host's own use of
// libxml2 sees its settings unchanged.
#include "platform/XmlReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

namespace QRVNativeInternal::Platform {

namespace {

// XmlLite's default MaxElementDepth: elements at depth 0 to 255 are read, a deeper one fails.
constexpr int kMaxElementDepth = 256;

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr size_t kPrologPiece = 4096;

// The one translation of a libxml2 error into an HRESULT. `inputEnded`: libxml2 has been told that
// no more input comes; an error there at the very end of the input is a document cut short.
HRESULT HResultFromLibXmlError(const xmlError& error, bool inputEnded) {
    const auto* parser = (error.domain == XML_FROM_PARSER || error.domain == XML_FROM_NAMESPACE)
                             ? static_cast<const xmlParserCtxt*>(error.ctxt)
                             : nullptr;
    // libxml2 stops one level later than XmlLite and reads ahead; an error past XmlLite's depth
    // limit comes after the element that XmlLite would have refused.
    if (parser != nullptr && parser->nameNr > kMaxElementDepth) return kXmlMaxElementDepth;
    if (error.code == XML_ERR_NO_MEMORY) return E_OUTOFMEMORY;
    if (error.domain == XML_FROM_I18N || error.domain == XML_FROM_IO) return kXmlEncoding;
    // After the root element this is content that should not be there; anywhere else the input
    // ended too early.
    if (error.code == XML_ERR_DOCUMENT_END)
        return parser != nullptr && parser->instate == XML_PARSER_EPILOG ? kXmlSyntax : kXmlInputEnd;
    if (inputEnded && parser != nullptr && parser->input != nullptr && parser->input->cur >= parser->input->end)
        return kXmlInputEnd;
    switch (error.code) {
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_CHARREF_AT_EOF:
    case XML_ERR_ENTITYREF_AT_EOF:
        return kXmlInputEnd;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_INVALID_ENCODING:
        return kXmlEncoding;
    case XML_ERR_ENCODING_NAME:
        return kXmlEncodingName;
    case XML_ERR_INVALID_HEX_CHARREF:
        return kXmlHexDigit;
    case XML_ERR_INVALID_DEC_CHARREF:
        return kXmlDigit;
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_CHAR:
        return kXmlInvalidCharacter;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return kXmlSemicolon;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        return kXmlUndeclaredEntity;
    case XML_ERR_ENTITY_LOOP:
        return kXmlMaxEntityExpansion;
    case XML_ERR_LT_IN_ATTRIBUTE:
        return kXmlLessThan;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LITERAL_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_FINISHED:
        return kXmlQuote;
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_EQUAL_REQUIRED:
        return kXmlEqual;
    case XML_ERR_ATTRIBUTE_REDEFINED:
    case XML_NS_ERR_ATTRIBUTE_REDEFINED:
        return kXmlUniqueAttribute;
    case XML_ERR_GT_REQUIRED:
        return kXmlGreaterThan;
    case XML_ERR_TAG_NAME_MISMATCH:
        return kXmlElementMatch;
    case XML_ERR_NAME_REQUIRED:
        return kXmlInvalidNameCharacter;
    case XML_ERR_COMMENT_NOT_FINISHED:
    case XML_ERR_HYPHEN_IN_COMMENT:
        return kXmlComment;
    case XML_ERR_PI_NOT_STARTED:
    case XML_ERR_PI_NOT_FINISHED:
    case XML_ERR_RESERVED_XML_NAME:
        return kXmlProcessingInstruction;
    case XML_ERR_CDATA_NOT_FINISHED:
        return kXmlCdataSection;
    case XML_ERR_MISPLACED_CDATA_END:
        return kXmlCdataEnd;
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
    case XML_ERR_VERSION_MISSING:
    case XML_ERR_STANDALONE_VALUE:
        return kXmlDeclaration;
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
        return kXmlUndeclaredPrefix;
    case XML_NS_ERR_QNAME:
        return kXmlQNameCharacter;
    case XML_NS_ERR_COLON:
        return kXmlQNameColon;
    case XML_NS_ERR_EMPTY:
        return kXmlEmptyUri;
    case XML_NS_ERR_XML_NAMESPACE:
        return kXmlPrefixReserved;
    default:
        return kXmlSyntax;
    }
}

// Keeps the first failure libxml2 reports; warnings do not count.
struct ErrorSink {
    HRESULT First = S_OK;
    bool InputEnded = false;

    static void OnStructuredError(void* sink, xmlErrorPtr error) {
        auto* self = static_cast<ErrorSink*>(sink);
        if (self == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
        if (SUCCEEDED(self->First)) self->First = HResultFromLibXmlError(*error, self->InputEnded);
    }
    static void OnGenericError(void*, const char*, ...) {}
};

// Points the calling thread's libxml2 error channels at a sink while libxml2 runs for us, and puts
// back whatever the host had there.
class ScopedErrorChannels {
public:
    explicit ScopedErrorChannels(ErrorSink& sink)
        : Generic(xmlGenericError),
          GenericContext(xmlGenericErrorContext),
          Structured(xmlStructuredError),
          StructuredContext(xmlStructuredErrorContext) {
        xmlGenericError = &ErrorSink::OnGenericError;
        xmlGenericErrorContext = nullptr;
        xmlStructuredError = &ErrorSink::OnStructuredError;
        xmlStructuredErrorContext = &sink;
    }
    ~ScopedErrorChannels() {
        xmlGenericError = Generic;
        xmlGenericErrorContext = GenericContext;
        xmlStructuredError = Structured;
        xmlStructuredErrorContext = StructuredContext;
    }
    ScopedErrorChannels(const ScopedErrorChannels&) = delete;
    ScopedErrorChannels& operator=(const ScopedErrorChannels&) = delete;

private:
    xmlGenericErrorFunc Generic;
    void* GenericContext;
    xmlStructuredErrorFunc Structured;
    void* StructuredContext;
};

// The prolog pass: parses up to the root element's start tag and tells whether a DOCTYPE came
// first. libxml2 calls internalSubset as soon as it has read `<!DOCTYPE name ids`, and the parser
// is stopped right there. An error while the DOCTYPE was being read (`<!DOCTYPE>`) counts as a
// DOCTYPE; any other error is left for the real reading to report.
class PrologScan {
public:
    static bool HasDocumentType(const std::vector<uint8_t>& bytes) {
        PrologScan scan;
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof(handler));
        handler.initialized = XML_SAX2_MAGIC;
        handler.internalSubset = &PrologScan::OnInternalSubset;
        handler.startElementNs = &PrologScan::OnStartElement;
        handler.serror = &PrologScan::OnError;

        ErrorSink ignored;
        ScopedErrorChannels channels(ignored);
        // The first four bytes let libxml2 detect the encoding, as the reader does.
        const size_t head = std::min<size_t>(bytes.size(), 4);
        const auto* data = reinterpret_cast<const char*>(bytes.data());
        xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, nullptr, data, static_cast<int>(head), nullptr);
        if (parser == nullptr) return false;  // out of memory: the real reading reports it
        parser->_private = &scan;
        xmlCtxtUseOptions(parser, kParseOptions);
        // Only the prolog matters, so the document goes in by pieces until the scan has decided.
        for (size_t at = head; !scan.Decided;) {
            const size_t piece = std::min(bytes.size() - at, kPrologPiece);
            const bool last = at + piece == bytes.size();
            xmlParseChunk(parser, data + at, static_cast<int>(piece), last ? 1 : 0);
            at += piece;
            if (last) break;
        }
        if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
        return scan.DocumentType;
    }

private:
    bool Decided = false;
    bool DocumentType = false;

    // Null while libxml2 is still creating the parser (it may report an encoding it cannot use
    // then); the real reading reports that.
    static PrologScan* Of(void* parser) {
        return static_cast<PrologScan*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
    }
    static void Decide(void* parser, bool documentType) {
        PrologScan* scan = Of(parser);
        if (scan == nullptr) return;
        if (!scan->Decided) scan->DocumentType = documentType;
        scan->Decided = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(parser));
    }
    static void OnInternalSubset(void* parser, const xmlChar*, const xmlChar*, const xmlChar*) {
        Decide(parser, true);
    }
    static void OnStartElement(void* parser, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                               int, int, const xmlChar**) {
        Decide(parser, false);
    }
    static void OnError(void*, xmlErrorPtr error) {
        if (error == nullptr || error->level < XML_ERR_ERROR || error->ctxt == nullptr) return;
        auto* parser = static_cast<xmlParserCtxtPtr>(error->ctxt);
        PrologScan* scan = Of(parser);
        if (scan == nullptr) return;
        if (!scan->Decided) scan->DocumentType = parser->inSubset != 0;
        scan->Decided = true;
    }
};

class LibXmlPullReader final : public XmlPullReader {
public:
    explicit LibXmlPullReader(const uint8_t* bytes, uint32_t size) : Bytes(bytes, bytes + size) {}

    ~LibXmlPullReader() override {
        if (Reader != nullptr) {
            ScopedErrorChannels channels(Errors);
            xmlFreeTextReader(Reader);
        }
    }

    HRESULT Next(XmlNodeKind& kind) override {
        kind = XmlNodeKind::EndOfDocument;
        if (FAILED(Failure)) return Failure;
        if (Ended) return S_OK;
        Name.clear();
        OnText = false;
        if (Reader == nullptr) {
            const HRESULT hr = Start();
            if (FAILED(hr)) return Fail(hr);
        }
        ScopedErrorChannels channels(Errors);
        for (;;) {
            const int status = xmlTextReaderRead(Reader);
            if (FAILED(Errors.First)) return Fail(Errors.First);
            if (status < 0) return Fail(kXmlSyntax);
            if (status == 0) {
                Ended = true;
                return S_OK;
            }
            switch (xmlTextReaderNodeType(Reader)) {
            case XML_READER_TYPE_ELEMENT:
                if (xmlTextReaderDepth(Reader) >= kMaxElementDepth) return Fail(kXmlMaxElementDepth);
                kind = XmlNodeKind::ElementStart;
                return TakeName();
            case XML_READER_TYPE_END_ELEMENT:
                kind = XmlNodeKind::ElementEnd;
                return TakeName();
            case XML_READER_TYPE_TEXT:
                kind = XmlNodeKind::Text;
                OnText = true;
                ValueLoaded = false;
                ValueOffset = 0;
                return S_OK;
            case XML_READER_TYPE_DOCUMENT_TYPE:
                // The prolog pass refuses these first; this only guards that pass.
                return Fail(kXmlDtdProhibited);
            default:
                // White space, comments, processing instructions and CDATA sections.
                continue;
            }
        }
    }

    WideText LocalName() const override { return Name; }

    HRESULT GetAttribute(std::u16string_view localName, WideText& value) override {
        value.clear();
        if (FAILED(Failure)) return Failure;
        if (Reader == nullptr || Name.empty() || OnText) return S_FALSE;
        ScopedErrorChannels channels(Errors);
        const std::string wanted = ToUtf8(localName);
        HRESULT result = S_FALSE;
        for (int more = xmlTextReaderMoveToFirstAttribute(Reader); more == 1;
             more = xmlTextReaderMoveToNextAttribute(Reader)) {
            if (xmlTextReaderIsNamespaceDecl(Reader) == 1) continue;
            const xmlChar* name = xmlTextReaderConstLocalName(Reader);
            if (name == nullptr || wanted != reinterpret_cast<const char*>(name)) continue;
            const xmlChar* text = xmlTextReaderConstValue(Reader);
            if (text == nullptr) {
                result = E_OUTOFMEMORY;
            } else {
                value = FromUtf8(reinterpret_cast<const char*>(text));
                result = S_OK;
            }
            break;
        }
        xmlTextReaderMoveToElement(Reader);
        if (FAILED(Errors.First)) return Fail(Errors.First);
        return FAILED(result) ? Fail(result) : result;
    }

    HRESULT ReadValueChunk(char16_t* buffer, size_t capacity, size_t& count) override {
        count = 0;
        if (FAILED(Failure)) return Failure;
        if (!OnText) return S_FALSE;
        if (!ValueLoaded) {
            ScopedErrorChannels channels(Errors);
            const xmlChar* text = xmlTextReaderConstValue(Reader);
            if (text == nullptr) return Fail(FAILED(Errors.First) ? Errors.First : E_OUTOFMEMORY);
            Value = FromUtf8(reinterpret_cast<const char*>(text));
            ValueLoaded = true;
        }
        if (capacity == 0) return S_OK;
        size_t n = std::min(capacity, Value.size() - ValueOffset);
        if (n == 0) return S_FALSE;
        // Never split a surrogate pair, unless a one-unit buffer leaves no other way forward.
        const char16_t last = Value[ValueOffset + n - 1];
        if (n > 1 && n < Value.size() - ValueOffset && last >= 0xD800 && last <= 0xDBFF) --n;
        std::memcpy(buffer, Value.data() + ValueOffset, n * sizeof(char16_t));
        ValueOffset += n;
        count = n;
        return S_OK;
    }

private:
    HRESULT Start() {
        if (PrologScan::HasDocumentType(Bytes)) return kXmlDtdProhibited;
        ScopedErrorChannels channels(Errors);
        Reader = xmlReaderForIO(&LibXmlPullReader::Feed, nullptr, this, nullptr, nullptr, kParseOptions);
        if (Reader == nullptr) return FAILED(Errors.First) ? Errors.First : E_OUTOFMEMORY;
        xmlTextReaderSetStructuredErrorHandler(Reader, &ErrorSink::OnStructuredError, &Errors);
        // Whatever defaults a host has set for libxml2: no DTD, no defaults from it, no
        // validation, no entity substitution.
        xmlTextReaderSetParserProp(Reader, XML_PARSER_LOADDTD, 0);
        xmlTextReaderSetParserProp(Reader, XML_PARSER_DEFAULTATTRS, 0);
        xmlTextReaderSetParserProp(Reader, XML_PARSER_VALIDATE, 0);
        xmlTextReaderSetParserProp(Reader, XML_PARSER_SUBST_ENTITIES, 0);
        return FAILED(Errors.First) ? Errors.First : S_OK;
    }

    // Hands libxml2 the document one tag at a time (up to and including the next '>'), so that it
    // parses little ahead of what we read: the nodes before a malformed spot reach the caller
    // before the failure does, as with XmlLite.
    static int Feed(void* context, char* buffer, int length) {
        auto& self = *static_cast<LibXmlPullReader*>(context);
        const size_t left = self.Bytes.size() - self.FedBytes;
        if (left == 0) self.Errors.InputEnded = true;
        if (left == 0 || length <= 0) return 0;
        const uint8_t* from = self.Bytes.data() + self.FedBytes;
        const auto* close = static_cast<const uint8_t*>(std::memchr(from, '>', left));
        size_t n = close != nullptr ? static_cast<size_t>(close - from) + 1 : left;
        n = std::min(n, static_cast<size_t>(length));
        std::memcpy(buffer, from, n);
        self.FedBytes += n;
        return static_cast<int>(n);
    }

    HRESULT TakeName() {
        const xmlChar* name = xmlTextReaderConstLocalName(Reader);
        if (name == nullptr) return Fail(E_OUTOFMEMORY);
        Name = FromUtf8(reinterpret_cast<const char*>(name));
        return S_OK;
    }

    HRESULT Fail(HRESULT hr) {
        Failure = hr;
        Name.clear();
        OnText = false;
        return hr;
    }

    std::vector<uint8_t> Bytes;
    size_t FedBytes = 0;
    xmlTextReaderPtr Reader = nullptr;
    ErrorSink Errors;
    HRESULT Failure = S_OK;
    bool Ended = false;
    WideText Name;
    bool OnText = false;
    bool ValueLoaded = false;
    WideText Value;
    size_t ValueOffset = 0;
};

}  // namespace

HRESULT CreatePlatformXmlPullReader(const uint8_t* bytes, uint32_t size, std::unique_ptr<XmlPullReader>& reader) {
    reader.reset();
    if (bytes == nullptr && size != 0) return E_INVALIDARG;
    // libxml2 sets up its globals on first use without a lock; two contexts reading their first
    // documents at once would both do it (leaking, and leaving a thread-exit handler behind that
    // outlives the library). Once, here, before any reader exists.
    // Its messages too (it reports a failed allocation on the generic channel, which prints on
    // standard error by default) go to a sink, as every other call's do.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        ErrorSink ignored;
        ScopedErrorChannels channels(ignored);
        xmlInitParser();
    });
    static const uint8_t kNoBytes = 0;
    reader = std::make_unique<LibXmlPullReader>(bytes != nullptr ? bytes : &kNoBytes, bytes != nullptr ? size : 0);
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
