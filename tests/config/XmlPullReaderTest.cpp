#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/HResult.h"
#include "platform/XmlReader.h"
#include "support/Wine.h"

using namespace QRVNativeInternal;
using Platform::XmlNodeKind;

namespace {

// The library's reader (the bounds, then the platform's), or the platform's alone.
std::unique_ptr<Platform::XmlPullReader> ReaderFor(std::string_view bytes, bool platformOnly = false) {
    std::unique_ptr<Platform::XmlPullReader> reader;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(platformOnly ? Platform::CreatePlatformXmlPullReader(data, size, reader)
                           : Platform::CreateXmlPullReader(data, size, reader),
              S_OK);
    return reader;
}

// Built by appending: GCC 12 warns wrongly (-Wrestrict) about a literal plus a string at -O3.
std::string Marked(char before, std::u16string_view text, const char* after = "") {
    std::string marked(1, before);
    marked.append(ToUtf8(text)).append(after);
    return marked;
}

// Writes eight upper-case digits, so kXmlElementMatch reads "!C00CEE3B". With the mark and the
// terminating NUL that takes 10 of the 16 characters.
std::string FailureNode(uint32_t hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "!%08X", hr);
    return text;
}

// The nodes of a document as "<name", "/name" and "'text'", then "$" for the end or "!XXXXXXXX"
// for a failure.
std::vector<std::string> Nodes(std::string_view bytes, bool platformOnly = false) {
    std::vector<std::string> nodes;
    auto reader = ReaderFor(bytes, platformOnly);
    for (;;) {
        XmlNodeKind kind;
        const HRESULT hr = reader->Next(kind);
        if (FAILED(hr)) {
            nodes.push_back(FailureNode(static_cast<uint32_t>(hr)));
            return nodes;
        }
        switch (kind) {
        case XmlNodeKind::ElementStart:
            nodes.push_back(Marked('<', reader->LocalName()));
            break;
        case XmlNodeKind::ElementEnd:
            nodes.push_back(Marked('/', reader->LocalName()));
            break;
        case XmlNodeKind::Text: {
            std::u16string value;
            char16_t chunk[7];
            size_t count = 0;
            while (reader->ReadValueChunk(chunk, 7, count) == S_OK) value.append(chunk, count);
            nodes.push_back(Marked('\'', value, "'"));
            break;
        }
        case XmlNodeKind::EndOfDocument:
            nodes.push_back("$");
            return nodes;
        }
    }
}

using List = std::vector<std::string>;

}  // namespace

TEST(XmlPullReader, ReportsStartsEndsAndTextOnly) {
    struct Case {
        const char* Label;
        std::string Document;
        List Expected;
    };
    // The DOCTYPE rows expect the failure as their only entry: the document is refused before its
    // root element is reported, so the reference &e; is never reached.
    const Case cases[] = {
        {"empty form has no end", "<a><b/><c></c></a>", {"<a", "<b", "<c", "/c", "/a", "$"}},
        {"declaration, comment, PI, white space and CDATA are passed over",
         "<?xml version=\"1.0\"?>\r\n<!-- c --><a>\r\n  <?pi x?><![CDATA[cd]]><!--d-->\t</a>",
         {"<a", "/a", "$"}},
        {"text keeps its blanks; CDATA between texts splits them", "<a>  x <![CDATA[y]]>z</a>",
         {"<a", "'  x '", "'z'", "/a", "$"}},
        {"CRLF and lone CR become LF", "<a>1\r\n2\r3</a>", {"<a", "'1\n2\n3'", "/a", "$"}},
        {"references are expanded", "<a>&lt;&amp;&#65;&#x42;&gt;</a>", {"<a", "'<&AB>'", "/a", "$"}},
        {"local names without prefixes", "<p:a xmlns:p=\"urn:x\"><p:b/></p:a>", {"<a", "<b", "/a", "$"}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", {"<a", "'\xC3\xA9'", "/a", "$"}},
        {"'>' inside attribute values", "<a x=\">\" y='>'><b z=\"1>2\"/></a>", {"<a", "<b", "/a", "$"}},
        {"long text in one piece", "<a>" + std::string(5000, 'x') + " > y</a>",
         {"<a", "'" + std::string(5000, 'x') + " > y'", "/a", "$"}},
        {"nodes before a mismatched end tag arrive first", "<a><b>t</b><c></a>",
         {"<a", "<b", "'t'", "/b", "<c", "!C00CEE3B"}},
        {"nodes before a truncation arrive first", "<a><b>t</b>", {"<a", "<b", "'t'", "/b", "!C00CEE01"}},
        {"DOCTYPE", "<!DOCTYPE a><a/>", {"!C00CEE4F"}},
        {"DOCTYPE after declaration and comment", "<?xml version=\"1.0\"?><!--x--><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
         {"!C00CEE4F"}},
        {"DOCTYPE without a name", "<!DOCTYPE>", {"!C00CEE4F"}},
    };
    // The label also serves as a key: the Wine exception below finds its row by this text, so
    // renaming the row means changing both places.
    for (const Case& c : cases) {
        // Wine's XmlLite closes the elements still open at the end of the input.
        if (Testing::RunningUnderWine() && std::string_view(c.Label) == "nodes before a truncation arrive first") continue;
        EXPECT_EQ(Nodes(c.Document), c.Expected) << c.Label;
    }
}

TEST(XmlPullReader, MapsMalformedDocumentsToXmlLiteCodes) {
    struct Case {
        const char* Label;
        std::string Document;
        HRESULT Expected;
    };
    // Only the last entry of each node list is compared here, so a row fixes the error code but
    // not how many nodes come before it.
    const Case cases[] = {
        {"empty", "", kXmlInputEnd},
        {"white space only", "  \n", kXmlInputEnd},
        {"truncated in an attribute", "<a><b x=\"1", kXmlInputEnd},
        {"truncated in a start tag", "<a><b", kXmlInputEnd},
        {"truncated in a reference", "<a>&am", kXmlInputEnd},
        {"truncated in a comment", "<a><!-- x", kXmlInputEnd},
        {"truncated in text", "<a>text", kXmlInputEnd},
        {"truncated in the declaration", "<?xml version=\"1.0\"", kXmlInputEnd},
        {"mismatched tags", "<a></b>", kXmlElementMatch},
        {"content after the root", "<a/>text", kXmlSyntax},
        {"second root", "<a/><b/>", kXmlSyntax},
        {"not XML", "hello", kXmlSyntax},
        {"undeclared entity", "<a>&e;</a>", kXmlUndeclaredEntity},
        {"missing semicolon", "<a>&amp</a>", kXmlSemicolon},
        {"unquoted attribute", "<a x=1/>", kXmlQuote},
        {"'<' in an attribute", "<a x=\"<\"/>", kXmlLessThan},
        {"']]>' in text", "<a>]]></a>", kXmlCdataEnd},
        {"'--' in a comment", "<a><!-- a -- b --></a>", kXmlComment},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", kXmlUniqueAttribute},
        {"undeclared prefix", "<p:a/>", kXmlUndeclaredPrefix},
        {"character reference to NUL", "<a>&#0;</a>", kXmlInvalidCharacter},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such\"?><a/>", kXmlEncoding},
        {"invalid UTF-8", "<a>\xC3\x28</a>", kXmlInvalidCharacter},
    };
    // Wine's XmlLite reads these as good documents, and reports the other malformed ones with codes
    // of its own: there each of those only has to fail with an XmlLite code.
    const std::vector<std::string_view> wineAccepts = {"undeclared entity", "missing semicolon", "duplicate attribute",
                                                       "undeclared prefix", "character reference to NUL", "invalid UTF-8"};
    for (const Case& c : cases) {
        if (Testing::RunningUnderWine()) {
            // The find compares the text of the labels, so a label changed in the table has to be
            // changed in wineAccepts too. These rows are skipped because Wine reads them to the
            // end without a failure.
            if (std::find(wineAccepts.begin(), wineAccepts.end(), c.Label) != wineAccepts.end()) continue;
            // Seven characters cover the mark and the first six digits, which the XmlLite codes in
            // these tests share; the last two digits may differ.
            EXPECT_EQ(Nodes(c.Document).back().substr(0, 7), "!C00CEE") << c.Label;
            continue;
        }
        EXPECT_EQ(Nodes(c.Document).back(), FailureNode(static_cast<uint32_t>(c.Expected))) << c.Label;
    }
}

TEST(XmlPullReader, LimitsElementDepthAsXmlLiteDoes) {
    // Opens all levels before closing any, so the depth reached equals the argument.
    auto nested = [](size_t levels) {
        std::string document;
        for (size_t i = 0; i < levels; ++i) document += "<a>";
        for (size_t i = 0; i < levels; ++i) document += "</a>";
        return document;
    };
    // The limit lies between these two: 256 open elements are accepted and the 257th is refused.
    EXPECT_EQ(Nodes(nested(256)).back(), "$");
    EXPECT_EQ(Nodes(nested(257)).back(), "!C00CEE81");
    // Far beyond the limit the result must be the same error, not an exhausted stack.
    EXPECT_EQ(Nodes(nested(100000)).back(), "!C00CEE81");
    // Any failure will do for this input, so only the mark is compared and not the code.
    EXPECT_EQ(Nodes(std::string(100000, '<')).back().front(), '!');
}

// A reference in content without its `;` is cut short ahead of the platform's reader (which would
// take quadratic time over a long one): the nodes and the failure stay those of the whole document.
TEST(XmlPullReader, MalformedReferencesFailAsInTheWholeDocument) {
    const std::string tail = std::string("</Name><Other>").append(200, 'x').append("&amp;</Other></Profile></Root>");
    std::vector<std::string> references = {"Fish & Chips",
                                           "Fish &Chips",
                                           "R&D",
                                           "a&&b",
                                           "&amp",
                                           "&amp ",
                                           "&lt3",
                                           "&#",
                                           "&#;",
                                           "&#12",
                                           "&#12a;",
                                           "&#x",
                                           "&#xZ;",
                                           "&#X41;",
                                           "&#x41",
                                           "&-x;",
                                           "&\xC3\xA9t\xC3\xA9",
                                           "&\x80",
                                           "<!-- & --> &",
                                           "&amp;&",
                                           "& <b/>"};
    references.push_back(std::string("&").append(100, 'a'));
    references.push_back(std::string("a&").append(40, '&'));
    // Longer than the bound: an undeclared name, and a legal character reference padded with zeros.
    references.push_back(std::string("&").append(300, 'a').append(";"));
    references.push_back(std::string("&#").append(300, '0').append("65;"));
    for (const std::string& reference : references) {
        for (const bool utf16 : {false, true}) {
            std::string document = std::string("<Root><Profile N=\"P\"><Name>").append(reference).append(tail);
            if (utf16) {
                // Each byte as one UTF-16 unit, little-endian after a byte-order mark.
                std::string wide = "\xFF\xFE";
                for (const char c : document) wide.append(1, c).append(1, '\0');
                document = wide;
            }
            SCOPED_TRACE(reference.substr(0, 40) + (utf16 ? " (UTF-16)" : ""));
            const List whole = Nodes(document, true);
            const List bounded = Nodes(document);
            // Past the bound the failure is the missing semicolon's, and so it is where the
            // platform's reader takes a reference it was cut after (wine's XmlLite reads a bare `&`
            // as text; it takes `&#;` too, which ends in `;` and is not cut).
            const std::string semicolon = FailureNode(static_cast<uint32_t>(kXmlSemicolon));
            if (reference.size() > 256) {
                EXPECT_EQ(bounded.back(), semicolon);
            } else if (whole.back() == "$" && bounded != whole) {
                EXPECT_EQ(bounded.back(), semicolon);
            } else {
                EXPECT_EQ(bounded, whole);
            }
        }
    }
}

TEST(XmlPullReader, FindsAttributesByLocalName) {
    // The prefix p is used before its declaration in the same tag, which XML allows. Spaced holds
    // a TAB as a reference, a TAB as a plain character and a CRLF, to show how each is normalised.
    auto reader = ReaderFor("<a Name=\"one\" p:Kind=\"two\" xmlns:p=\"urn:p\" Empty=\"\" Spaced=\"x&#9;y\tz\r\nw\"><b/>t</a>");
    XmlNodeKind kind;
    // These are ASSERTs because the attribute checks below mean nothing unless the reader stands
    // on the start of a.
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(kind, XmlNodeKind::ElementStart);
    WideText value;
    EXPECT_EQ(reader->GetAttribute(u"Name", value), S_OK);
    EXPECT_EQ(value, u"one");
    EXPECT_EQ(reader->GetAttribute(u"Kind", value), S_OK);
    EXPECT_EQ(value, u"two");
    // value still holds "two" at this point, so the check also shows that an empty attribute
    // clears it. S_OK is what tells an empty attribute from a missing one.
    EXPECT_EQ(reader->GetAttribute(u"Empty", value), S_OK);
    EXPECT_EQ(value, u"");
    EXPECT_EQ(reader->GetAttribute(u"Spaced", value), S_OK);
    // A character reference keeps its TAB, literal white space is a blank (wine blanks the TAB too).
    EXPECT_EQ(value, Testing::RunningUnderWine() ? u"x y z w" : u"x\ty z w");
    // S_FALSE counts as success for SUCCEEDED and FAILED, so a caller must compare with S_OK to
    // know that the attribute exists.
    EXPECT_EQ(reader->GetAttribute(u"name", value), S_FALSE);  // case counts
    EXPECT_EQ(reader->GetAttribute(u"p", value), S_FALSE);     // namespace declarations are not attributes
    EXPECT_EQ(reader->LocalName(), u"a");  // looking at attributes leaves the element current
    ASSERT_EQ(reader->Next(kind), S_OK);
    EXPECT_EQ(reader->LocalName(), u"b");
    // The empty element b reports no end, so the next node is already the text t.
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(kind, XmlNodeKind::Text);
    // A text node has no attributes of its own, and the reader must not answer with those of the
    // element around it.
    EXPECT_EQ(reader->GetAttribute(u"Name", value), S_FALSE);
}

TEST(XmlPullReader, ReadsTextInChunksAndKeepsSurrogatePairsWhole) {
    // "ab", then U+1F600 (a surrogate pair), then "c".
    auto reader = ReaderFor("<a>ab\xF0\x9F\x98\x80" "c</a>");
    // The literal above is split before c because c is a hex digit and would otherwise become part
    // of the \x80 escape.
    XmlNodeKind kind;
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(kind, XmlNodeKind::Text);
    // The # marks show which places a call has written, and the 99 shows that count is set even
    // when nothing is read.
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    size_t count = 99;
    // Room for zero characters is not the end of the value: the call gives S_OK with count 0 and
    // uses up no text.
    EXPECT_EQ(reader->ReadValueChunk(buffer, 0, count), S_OK);
    EXPECT_EQ(count, 0u);
    // Three places would hold a, b and half of the pair, so the call stops after two and leaves
    // the pair for the next one.
    EXPECT_EQ(reader->ReadValueChunk(buffer, 3, count), S_OK);
    EXPECT_EQ(std::u16string(buffer, count), u"ab");  // the pair does not fit whole
    EXPECT_EQ(buffer[2], u'#');                        // nothing written past the count
    // The pair takes two units and c one, so three of the four places are filled.
    EXPECT_EQ(reader->ReadValueChunk(buffer, 4, count), S_OK);
    EXPECT_EQ(std::u16string(buffer, count), u"\U0001F600c");
    // The end of the value is S_FALSE with count 0, which is what stops a loop that reads while it
    // gets S_OK.
    EXPECT_EQ(reader->ReadValueChunk(buffer, 4, count), S_FALSE);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(reader->Next(kind), S_OK);
    EXPECT_EQ(kind, XmlNodeKind::ElementEnd);
    // An element end carries no value, so reading one ends at once instead of repeating the
    // earlier text.
    EXPECT_EQ(reader->ReadValueChunk(buffer, 4, count), S_FALSE);
}

TEST(XmlPullReader, StaysFailedAndStaysAtTheEnd) {
    auto failed = ReaderFor("<a><b/></c>");
    XmlNodeKind kind;
    HRESULT hr = S_OK;
    // Next should give a, then b, then the mismatch. The bound of 4 keeps the test from looping
    // forever if the error never comes.
    for (int i = 0; i < 4 && SUCCEEDED(hr); ++i) hr = failed->Next(kind);
    EXPECT_EQ(hr, kXmlElementMatch);
    EXPECT_EQ(failed->Next(kind), hr);
    WideText value;
    // After a failure GetAttribute returns that error too, not the S_FALSE of a missing attribute.
    EXPECT_EQ(failed->GetAttribute(u"x", value), hr);

    auto ended = ReaderFor("<a/>");
    EXPECT_EQ(ended->Next(kind), S_OK);
    // The root is an empty element without an end node, so the second call already reaches the end
    // of the document.
    EXPECT_EQ(ended->Next(kind), S_OK);
    EXPECT_EQ(kind, XmlNodeKind::EndOfDocument);
    EXPECT_EQ(ended->Next(kind), S_OK);
    EXPECT_EQ(kind, XmlNodeKind::EndOfDocument);
}

#if defined(__linux__)
#include <libxml/xmlerror.h>

namespace {
// The handlers are plain functions that cannot capture anything, so they share this counter.
int HostErrors = 0;
void HostGenericError(void*, const char*, ...) { ++HostErrors; }
void HostStructuredError(void*, xmlErrorPtr) { ++HostErrors; }
}  // namespace

// A host that uses libxml2 itself keeps its error handlers, and hears nothing of our documents.
TEST(XmlPullReader, LeavesTheHostsLibxml2ErrorHandlersAlone) {
    // Only the addresses of these two matter: they are the context pointers that must still be in
    // place after parsing.
    int genericContext = 0, structuredContext = 0;
    xmlSetGenericErrorFunc(&genericContext, &HostGenericError);
    xmlSetStructuredErrorFunc(&structuredContext, &HostStructuredError);
    HostErrors = 0;
    // A lone surrogate in UTF-16 is an encoding error that libxml2 reports without a parser context.
    for (const std::string& document : {std::string("<a></b>"), std::string("\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0", 16),
                                        std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/hostname\">]><a>&e;</a>")})
        EXPECT_EQ(Nodes(document).back().front(), '!');
    // Each document fails, yet the failure may reach the caller only through the HRESULT and not
    // through the host's handlers.
    EXPECT_EQ(HostErrors, 0);
    // Function and context are separate globals in libxml2, so both have to be compared for each
    // kind of handler.
    EXPECT_EQ(xmlGenericError, &HostGenericError);
    EXPECT_EQ(xmlGenericErrorContext, &genericContext);
    EXPECT_EQ(xmlStructuredError, &HostStructuredError);
    EXPECT_EQ(xmlStructuredErrorContext, &structuredContext);
    // The contexts point to locals of this test, so the handlers must be taken out before it
    // returns. A null function gives libxml2 its default generic handler back and leaves no
    // structured one.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}
#endif
