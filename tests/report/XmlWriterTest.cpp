/*
 * Drives XmlWriter call by call and compares the exact bytes it appends to a string. The first
 * tests cover accepted documents: byte-order mark, declaration, indentation, escaping and UTF-8
 * conversion. The later ones cover refusals, where the writer keeps its first error code and
 * returns it from then on. The tables hold lambdas that receive a prepared writer, so the order of
 * calls inside a lambda is the behaviour under test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "report/XmlWriter.h"

using namespace QRVNativeInternal;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// XmlLite's output for a small report-shaped document, with our byte-order mark in front.
TEST(XmlWriterTest, WorkedExample) {
    std::string out;
    XmlWriter writer(out);
    EXPECT_EQ(writer.StartDocument(), S_OK);
    EXPECT_EQ(writer.StartElement(u"Report"), S_OK);
    EXPECT_EQ(writer.AttributeString(u"Date", u"x"), S_OK);
    EXPECT_EQ(writer.StartElement(u"Profile"), S_OK);
    EXPECT_EQ(writer.AttributeString(u"Name", u"a&b"), S_OK);
    EXPECT_EQ(writer.StartElement(u"Tests"), S_OK);
    EXPECT_EQ(writer.EndElement(), S_OK);
    EXPECT_EQ(writer.EndElement(), S_OK);
    EXPECT_EQ(writer.StartElement(u"SystemInformation"), S_OK);
    // The line feeds belong to the text and stay single, although the writer's own line breaks are
    // CR LF.
    EXPECT_EQ(writer.String(u"line1\nline2 <x>\n"), S_OK);
    EXPECT_EQ(writer.EndElement(), S_OK);
    // With content inside, the full form gives the same closing tag as EndElement; the two differ
    // only for an element that is still empty.
    EXPECT_EQ(writer.FullEndElement(), S_OK);
    EXPECT_EQ(writer.EndDocument(), S_OK);

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Report Date=\"x\">\r\n  <Profile Name=\"a&amp;b\">\r\n"
        "    <Tests />\r\n  </Profile>\r\n  <SystemInformation>line1\nline2 &lt;x&gt;\n</SystemInformation>\r\n"
        "</Report>";
    // Checks the literal itself, so that a slip while editing it is noticed before the writer is
    // blamed.
    ASSERT_EQ(expected.size(), 190u);
    EXPECT_EQ(out, kBom + expected);
}

// Each case writes one document; the output after the declaration is compared.
TEST(XmlWriterTest, LayoutAndEscaping) {
    struct Case {
        const char* Label;
        // The lambdas ignore the result of each call. That loses nothing, because the first error
        // stays in the writer and the loop checks Status() afterwards.
        std::function<void(XmlWriter&)> Write;
        std::string Expected;
    };
    const Case cases[] = {
        {"empty element", [](XmlWriter& w) { w.StartElement(u"a"); w.EndElement(); }, "<a />"},
        {"empty element with attributes",
         [](XmlWriter& w) {
             w.StartElement(u"e");
             w.AttributeString(u"a", u"b");
             w.AttributeString(u"c", u"");
             w.EndElement();
         },
         "<e a=\"b\" c=\"\" />"},
        {"full end of an empty element", [](XmlWriter& w) { w.StartElement(u"a"); w.FullEndElement(); }, "<a></a>"},
        {"empty text closes the start tag",
         [](XmlWriter& w) {
             w.StartElement(u"d");
             // Even an empty string counts as content: it closes the start tag, so the element
             // ends as <d></d> and not as <d />.
             w.String(u"");
             w.EndElement();
         },
         "<d></d>"},
        {"siblings and nesting",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             w.StartElement(u"b");
             w.EndElement();
             w.StartElement(u"b");
             w.StartElement(u"c");
             w.FullEndElement();
             w.EndElement();
             w.EndElement();
         },
         "<a>\r\n  <b />\r\n  <b>\r\n    <c></c>\r\n  </b>\r\n</a>"},
        {"text between its tags, siblings indented again",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             w.StartElement(u"b");
             // Text inside b keeps its closing tag on the same line, since added white space would
             // become part of the content. The parent a holds no text of its own, so d is again
             // put on an indented line.
             w.String(u"text");
             w.EndElement();
             w.StartElement(u"d");
             w.EndElement();
             w.EndElement();
         },
         "<a>\r\n  <b>text</b>\r\n  <d />\r\n</a>"},
        {"attribute escaping",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             // Tab, CR and LF have to become character references here, because an XML parser
             // turns the plain characters into spaces when it normalises an attribute value. The
             // apostrophe stays as it is, since the value stands between double quotes.
             w.AttributeString(u"v", u"&<>\"'\t\r\n=");
             w.EndElement();
         },
         "<a v=\"&amp;&lt;&gt;&quot;'&#x9;&#xD;&#xA;=\" />"},
        {"text escaping keeps quotes, tabs and line feeds",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             w.String(u"<&\">=\t'\n");
             w.EndElement();
         },
         "<a>&lt;&amp;\"&gt;=\t'\n</a>"},
        {"UTF-8 of two-, three- and four-byte characters",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             // In UTF-16 the last character is the pair D83D DE00. The two halves must be joined
             // before encoding to give the four bytes F0 9F 98 80; encoded separately they would
             // give invalid UTF-8.
             w.AttributeString(u"v", u"\u00e9\u20ac\U0001F600");
             w.String(u"\U0001F600");
             w.EndElement();
         },
         "<a v=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\">\xF0\x9F\x98\x80</a>"},
        {"end of document closes what is open",
         [](XmlWriter& w) {
             w.StartElement(u"a");
             w.StartElement(u"b");
             // Both elements are still open: b has no content and takes the short form, then a
             // gets its closing tag on a line of its own.
             w.EndDocument();
         },
         "<a>\r\n  <b />\r\n</a>"},
    };
    for (const Case& c : cases) {
        std::string out;
        XmlWriter writer(out);
        writer.StartDocument();
        c.Write(writer);
        EXPECT_EQ(writer.Status(), S_OK) << c.Label;
        EXPECT_EQ(out, kBom + kDeclaration + "\r\n" + c.Expected) << c.Label;
    }
}

TEST(XmlWriterTest, WithoutDeclarationTheElementComesFirst) {
    std::string out;
    XmlWriter writer(out);
    writer.StartElement(u"a");
    writer.EndElement();
    EXPECT_EQ(writer.Status(), S_OK);
    // The byte-order mark does not depend on StartDocument, and no line break comes before the
    // root when there is no declaration.
    EXPECT_EQ(out, kBom + "<a />");
}

// A refused call writes nothing, and every later call returns the same code and writes nothing.
TEST(XmlWriterTest, FirstFailureSticks) {
    struct Case {
        const char* Label;
        std::function<HRESULT(XmlWriter&)> Write;
        HRESULT Expected;
    };
    const Case cases[] = {
        {"U+0001 in text", [](XmlWriter& w) { return w.String(u"ok\u0001"); }, kXmlInvalidCharacter},
        {"U+0001 in an attribute", [](XmlWriter& w) { return w.AttributeString(u"v", u"\u0001"); },
         kXmlInvalidCharacter},
        {"U+000B in text", [](XmlWriter& w) { return w.String(u"\u000B"); }, kXmlInvalidCharacter},
        {"U+FFFE in text", [](XmlWriter& w) { return w.String(u"\uFFFE"); }, kXmlInvalidCharacter},
        {"NUL in an attribute", [](XmlWriter& w) { return w.AttributeString(u"v", std::u16string_view(u"a\0b", 3)); },
         kXmlInvalidCharacter},
        {"lone high surrogate at the end", [](XmlWriter& w) { return w.String(u"a\xD83D"); },
         kXmlInvalidSurrogatePair},
        {"high surrogate before a letter", [](XmlWriter& w) { return w.AttributeString(u"v", u"\xD83Dx"); },
         kXmlInvalidSurrogatePair},
        {"lone low surrogate", [](XmlWriter& w) { return w.String(u"\xDE00"); }, kXmlInvalidSurrogatePair},
        {"duplicate attribute",
         [](XmlWriter& w) {
             w.AttributeString(u"v", u"1");
             return w.AttributeString(u"v", u"2");
         },
         kXmlDuplicateAttribute},
        {"attribute after text",
         [](XmlWriter& w) {
             // Text closes the start tag of r, after which there is no place left for an
             // attribute.
             w.String(u"t");
             return w.AttributeString(u"v", u"1");
         },
         kXmlInvalidAction},
        {"second root element",
         [](XmlWriter& w) {
             // Closes the root that the loop opened; a document may have only one, so the next
             // start is refused.
             w.EndElement();
             return w.StartElement(u"r");
         },
         kXmlInvalidAction},
        {"end with nothing open",
         [](XmlWriter& w) {
             w.EndElement();
             return w.EndElement();
         },
         kXmlInvalidAction},
        {"text after the root",
         [](XmlWriter& w) {
             w.EndElement();
             return w.String(u"t");
         },
         kXmlInvalidAction},
        {"write after the end of the document",
         [](XmlWriter& w) {
             w.EndDocument();
             return w.EndDocument();
         },
         kXmlInvalidAction},
        {"second declaration", [](XmlWriter& w) { return w.StartDocument(); }, kXmlInvalidAction},
        {"name with a colon", [](XmlWriter& w) { return w.StartElement(u"a:b"); }, kXmlInvalidNameCharacter},
        {"name starting with a digit", [](XmlWriter& w) { return w.AttributeString(u"1a", u""); },
         kXmlInvalidNameCharacter},
        {"name with a space", [](XmlWriter& w) { return w.StartElement(u"a b"); }, kXmlInvalidNameCharacter},
        {"empty name", [](XmlWriter& w) { return w.StartElement(u""); }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        std::string out;
        XmlWriter writer(out);
        writer.StartDocument();
        // The open start tag gives every case a place for attributes, text or a child without
        // further set-up. It is also why a second declaration comes too late.
        writer.StartElement(u"r");
        ASSERT_EQ(writer.Status(), S_OK) << c.Label;
        // Steps before the refused one may write; nothing is written from the refused one on.
        const HRESULT hr = c.Write(writer);
        // The copy is taken after the refused call, so the comparison below covers the later
        // calls. RefusedCharacterLeavesNoPartOfTheValue takes its copy before the call and covers
        // the refused one.
        const std::string atFailure = out;
        EXPECT_EQ(hr, c.Expected) << c.Label;
        EXPECT_EQ(writer.Status(), c.Expected) << c.Label;
        // These three calls have valid arguments, yet each must return the code of the first
        // failure and not S_OK or a new code.
        EXPECT_EQ(writer.StartElement(u"next"), c.Expected) << c.Label;
        EXPECT_EQ(writer.String(u"more"), c.Expected) << c.Label;
        EXPECT_EQ(writer.EndDocument(), c.Expected) << c.Label;
        EXPECT_EQ(out, atFailure) << c.Label;
        EXPECT_EQ(out.find("next"), std::string::npos) << c.Label;
    }
}

// The value is checked whole before anything of the attribute is written.
TEST(XmlWriterTest, RefusedCharacterLeavesNoPartOfTheValue) {
    std::string out;
    XmlWriter writer(out);
    writer.StartDocument();
    writer.StartElement(u"r");
    const std::string before = out;
    // The bad character comes last on purpose: a writer that escaped while checking would already
    // have written the name and "visible".
    EXPECT_EQ(writer.AttributeString(u"v", u"visible\u0001"), kXmlInvalidCharacter);
    EXPECT_EQ(out, before);

    std::string text;
    // A second writer is needed because the first one now refuses everything. Without a
    // declaration its output so far is the mark and an unclosed "<r".
    XmlWriter textWriter(text);
    textWriter.StartElement(u"r");
    const std::string beforeText = text;
    EXPECT_EQ(textWriter.String(u"visible\xDC00"), kXmlInvalidSurrogatePair);
    EXPECT_EQ(text, beforeText);  // not even the ">" of the start tag
}

}  // namespace
