// The XmlLite pull reader behind the configuration reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/XmlReader.h"

using namespace QRVNativeInternal;
using Platform::XmlNodeKind;

namespace {

// A function that returns a value cannot use ASSERT, so a failed creation is recorded by EXPECT
// and the reader is returned anyway. Walk therefore checks for null before using it.
std::unique_ptr<Platform::XmlPullReader> Reader(const std::string& document) {
    std::unique_ptr<Platform::XmlPullReader> reader;
    EXPECT_EQ(Platform::CreateXmlPullReader(reinterpret_cast<const uint8_t*>(document.data()),
                                            static_cast<uint32_t>(document.size()), reader),
              S_OK);
    return reader;
}

// The nodes as text: "<a" for a start, "</a" for an end, "#text" for text, "$" at the end.
HRESULT Walk(const std::string& document, std::vector<std::string>& nodes) {
    // Walk stops at the first failing Next and hands back that HRESULT; nodes then keeps what was
    // read up to the failure.
    auto reader = Reader(document);
    if (!reader) return E_FAIL;
    for (;;) {
        XmlNodeKind kind{};
        const HRESULT hr = reader->Next(kind);
        if (FAILED(hr)) return hr;
        switch (kind) {
            case XmlNodeKind::ElementStart: nodes.push_back(std::string("<").append(ToUtf8(reader->LocalName()))); break;
            case XmlNodeKind::ElementEnd: nodes.push_back(std::string("</").append(ToUtf8(reader->LocalName()))); break;
            case XmlNodeKind::Text: nodes.push_back("#text"); break;
            case XmlNodeKind::EndOfDocument: nodes.push_back("$"); return S_OK;
        }
    }
}

TEST(XmlLiteReader, YieldsStartsEndsAndTextOnly) {
    std::vector<std::string> nodes;
    // Each skipped node kind appears once between nodes that are reported. In the T element the
    // plain text gives one "#text" and the CDATA section right behind it adds no second one.
    ASSERT_EQ(Walk("<?xml version=\"1.0\"?>\r\n<!-- c --><p:Root xmlns:p=\"urn:x\">\r\n  <?pi data?>"
                   "<Empty/><Full></Full><T>text<![CDATA[cdata]]></T>\r\n</p:Root>",
                   nodes),
              S_OK);
    const std::vector<std::string> expected = {"<Root", "<Empty", "<Full", "</Full", "<T", "#text", "</T", "</Root", "$"};
    EXPECT_EQ(nodes, expected) << "local names; no end for an empty element; white space, comments, PIs and CDATA passed over";
}

TEST(XmlLiteReader, FindsAttributesByLocalName) {
    auto reader = Reader("<Group xmlns:q=\"urn:q\" Type=\"System\" q:Name=\"prefixed\" Empty=\"\"><Tests/></Group>");
    XmlNodeKind kind{};
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(kind, XmlNodeKind::ElementStart);
    // The old content shows that a successful lookup overwrites the value. The same holds for the
    // Empty attribute below, where "prefixed" must give way to an empty string.
    WideText value = u"stale";
    EXPECT_EQ(reader->GetAttribute(u"Type", value), S_OK);
    EXPECT_EQ(value, u"System");
    EXPECT_EQ(reader->GetAttribute(u"Name", value), S_OK);
    EXPECT_EQ(value, u"prefixed");
    EXPECT_EQ(reader->GetAttribute(u"Empty", value), S_OK);
    EXPECT_EQ(value, u"");
    // S_FALSE is a success code, so a caller that tests only FAILED would take a missing attribute
    // for a found one. An attribute that is present but empty returns S_OK, which keeps the two
    // cases apart.
    EXPECT_EQ(reader->GetAttribute(u"Missing", value), S_FALSE);
    EXPECT_EQ(reader->GetAttribute(u"q", value), S_FALSE) << "a namespace declaration is no attribute";
    EXPECT_EQ(reader->GetAttribute(u"type", value), S_FALSE) << "names compare exactly";
    // Reading attributes leaves the reader on the element.
    EXPECT_EQ(reader->LocalName(), u"Group");
    // The next node must be the child element, which shows that the attribute lookups did not
    // consume any nodes.
    ASSERT_EQ(reader->Next(kind), S_OK);
    EXPECT_EQ(kind, XmlNodeKind::ElementStart);
    EXPECT_EQ(reader->LocalName(), u"Tests");
}

TEST(XmlLiteReader, ReadsTextInChunks) {
    // The text is 1000 digits plus one escaped ampersand, so 1001 characters are expected after
    // decoding. That is far more than the 7-character chunk holds, and the entity must join the
    // digits in the same value.
    std::string text;
    for (int i = 0; i < 100; ++i) text += "0123456789";
    auto reader = Reader(std::string("<P>").append(text).append("&amp;</P>"));
    XmlNodeKind kind{};
    ASSERT_EQ(reader->Next(kind), S_OK);
    // The first Next lands on the start of P and the second on its text, which is the node
    // ReadValueChunk reads from.
    ASSERT_EQ(reader->Next(kind), S_OK);
    ASSERT_EQ(kind, XmlNodeKind::Text);
    WideText value;
    char16_t chunk[7];
    size_t count = 0;
    HRESULT hr;
    while ((hr = reader->ReadValueChunk(chunk, 7, count)) == S_OK) {
        // A chunk may be shorter than the buffer but not empty while S_OK is returned; an empty
        // S_OK chunk could keep this loop running for ever.
        ASSERT_GT(count, 0u);
        ASSERT_LE(count, 7u);
        value.append(chunk, count);
    }
    // The end of the value is S_FALSE with a count of 0, so the last characters must already have
    // come with an S_OK.
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ToUtf8(value), std::string(text).append("&"));
}

TEST(XmlLiteReader, RefusesDtdsAndMalformedDocuments) {
    struct Case {
        const char* Label;
        std::string Document;
        HRESULT Exact;  // 0: any XmlLite failure
    };
    const Case cases[] = {
        {"internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", kXmlDtdProhibited},
        {"external DTD", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file:///c:/windows/win.ini\"><r/>", kXmlDtdProhibited},
        {"mismatched tags", "<a></b>", 0},
        {"truncated", "<a><b>", 0},
        {"content after the root", "<a/>text", 0},
    };
    // Some documents fail only after valid nodes, such as the truncated one after two starts. Walk
    // therefore reads to the failure, and the nodes gathered on the way are not compared.
    for (const Case& c : cases) {
        std::vector<std::string> nodes;
        const HRESULT hr = Walk(c.Document, nodes);
        EXPECT_TRUE(FAILED(hr)) << c.Label;
        if (c.Exact != 0) {
            EXPECT_EQ(hr, c.Exact) << c.Label;
        } else {
            // Without an exact code the failure must still be one the reader recognises as its
            // own, which rules out an unrelated error such as the E_FAIL that Walk returns for a
            // null reader.
            EXPECT_TRUE(IsXmlReaderStatus(hr)) << c.Label << ": " << std::hex << hr;
        }
    }
}

TEST(XmlLiteReader, StaysFailedAfterAFailure) {
    auto reader = Reader("<!DOCTYPE r><r><a/></r>");
    XmlNodeKind kind{};
    EXPECT_EQ(reader->Next(kind), kXmlDtdProhibited);
    // The second call must repeat the first error and not go on to the well-formed element behind
    // the DTD.
    EXPECT_EQ(reader->Next(kind), kXmlDtdProhibited);
    WideText value;
    EXPECT_TRUE(FAILED(reader->GetAttribute(u"x", value)));
}

}  // namespace
