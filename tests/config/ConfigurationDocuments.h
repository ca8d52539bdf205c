// The configuration documents of the reader's suites (ConfigurationReaderTest, BadInputTest), in
// one place: the suites read them by name and hold the library to what each one means, and the
// agreement test reads every one of them with the command as well.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/HResult.h"
#include "config/ConfigurationModel.h"

namespace QRVNativeInternal::Testing::Documents {

// A document and what to call it in a failure message.
struct Labelled {
    // Shown when a comparison fails. It need not be unique: All() gives all rows of kRanges the
    // label "range".
    std::string Label;
    // The document as raw bytes in whatever encoding it uses. Zero bytes may occur inside it, as
    // in UTF-16, so its length must come from the string and not from a terminator.
    std::string Bytes;
};

// Writes one code unit at a time as two bytes and does not check surrogates. The byte order and
// the mark are separate choices, so the same text can be made with or without the hint a reader
// would take from the mark.
inline std::string Utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark) {
    std::string bytes;
    if (byteOrderMark) bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        // For '<' (0x003C) high is 00 and low is 3C, which gives 3C 00 in little-endian and 00 3C
        // in big-endian.
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The tags are balanced, so depth is the only thing unusual about the result. One level takes 3
// bytes for the start tag and 4 for the end tag, hence the 7 in the reservation; zero levels give
// an empty document.
inline std::string Nested(size_t levels) {
    std::string document;
    document.reserve(levels * 7);
    for (size_t i = 0; i < levels; ++i) document += "<a>";
    for (size_t i = 0; i < levels; ++i) document += "</a>";
    return document;
}

// ---- ConfigurationReaderTest

inline const std::string kEverySection = R"(<?xml version="1.0" encoding="utf-8"?>
<Configuration>
  <PropertyGroup>
    <TargetFrameTimeInMilliseconds>16.6</TargetFrameTimeInMilliseconds>
    <StorageSpeedTestFile>C:\data\file.bin</StorageSpeedTestFile>
  </PropertyGroup>
  <TestOverwrites>
    <TestOverwrite Group="D3DAdapter" DeviceName="Model X" Result="Fair" />
    <Other Group="ignored" />
  </TestOverwrites>
  <GpuDeviceNameMappings>
    <GpuNameMapping DeviceName="Card" VendorId="0x10DE" DeviceId="010" RevisionId="-3" />
    <GpuNameMapping DeviceName="Bare" />
  </GpuDeviceNameMappings>
  <Profile Name="Main">
    <ResultMapping ResultOperation="Or">
      <Result Name="Low" Bit="0" />
      <Result Name="High" Bit="2" />
      <Result Name="Both" Value="5" />
      <Result Name="Nothing" />
    </ResultMapping>
    <Group Type="D3DAdapterProfile">
      <Tests>
        <Test Name="PixelFillRate" Min="1G" Max="2G" Passed="High" Failed="Low">
          <Region Start="1.5G" Passed="High,Low" />
        </Test>
        <Region End="3G" Failed="Low" />
        <Test Name="DriverVersion" Vendor="V" Version="27.21.14.5000" Min="7" />
      </Tests>
    </Group>
    <Group>
      <Tests><Test Name="CPUPerformance" /></Tests>
    </Group>
  </Profile>
</Configuration>)";

// None of the outer names means anything to the reader. Second is in the empty form and no end of
// a Profile comes after it, so it must not show up as a profile.
inline const std::string kWrappers = R"(<Anything><Level><Deeper>
        <Profile Name="Wrapped"><Group Type="D3DAdapter"><Tests><Test Name="A" /></Tests></Group></Profile>
        <PropertyGroup><Key>v</Key></PropertyGroup>
      </Deeper></Level>
      <Profile Name="Second" />
      <Other></Other>
      </Anything>)";

// An element in the empty form brings no end tag of its own. First therefore stays open through
// the start of Second and takes over its mapping and its group, until the end tag written for
// Second closes it.
inline const std::string kEmptyFormProfile = R"(<Root>
      <Profile Name="First" />
      <Profile Name="Second">
        <ResultMapping><Result Name="Good" Bit="1" /></ResultMapping>
        <Group Type="T"><Tests><Test Name="X" Passed="Good" /></Tests></Group>
      </Profile>
      <Profile Name="Third"></Profile>
    </Root>)";

// Later is declared only after the first group, and Good is declared twice, with bits 0 and 7. The
// lists also carry leading, doubled and trailing commas, and blanks next to names, so that
// splitting and lookup are both put to the test.
inline const std::string kResultNamesWhereTheyStand = R"(<Profile Name="P">
        <ResultMapping><Result Name="Good" Bit="0" /><Result Name="Fair" Bit="3" /></ResultMapping>
        <Group><Tests>
          <Test Name="Early" Passed="Good,Later" Failed=",Good,,Fair," Min="1" />
          <Test Name="Blank" Passed=" Good,Fair " Min="1" />
        </Tests></Group>
        <ResultMapping><Result Name="Later" Bit="5" /><Result Name="Good" Bit="7" /></ResultMapping>
        <Group><Tests><Test Name="Late" Passed="Later,Good" /></Tests></Group>
      </Profile>)";

// Attribute is pasted directly behind the element name, so a text that is not empty must begin
// with a blank.
struct ResultOperationCase {
    const char* Attribute;
    ResultOperation Expected;
};
// The word has to match as a whole apart from its case: " Or" with a leading blank counts as
// unknown and leaves And, the same result as no attribute at all.
inline const std::vector<ResultOperationCase> kResultOperations = {
    {"", ResultOperation::And},          {R"( ResultOperation="or")", ResultOperation::Or},
    {R"( ResultOperation="OR")", ResultOperation::Or}, {R"( ResultOperation="oR")", ResultOperation::Or},
    {R"( ResultOperation="AND")", ResultOperation::And}, {R"( ResultOperation="Xor")", ResultOperation::And},
    {R"( ResultOperation=" Or")", ResultOperation::And},
};
// The mapping has a separate end tag on purpose. In the empty form it would run on past the end of
// the profile.
inline std::string ResultOperationDocument(const ResultOperationCase& c) {
    return std::string("<Profile><ResultMapping") + c.Attribute + "></ResultMapping></Profile>";
}
// The first mapping sets Or, so the second one can show whether an unknown word resets the
// operation to And or leaves it as it was.
inline const std::string kUnknownResultOperation = R"(<Profile><ResultMapping ResultOperation="Or"></ResultMapping>
                               <ResultMapping ResultOperation="maybe"></ResultMapping></Profile>)";

// Other stands between the first Group and its Tests, which is enough to lose that group. The last
// Group is in the empty form, so the next thing the reader meets after it is the end of P.
inline const std::string kGroupWithoutTests = R"(<R><Profile Name="P">
        <Group Type="Dropped"><Other /><Tests><Test Name="Lost" /></Tests></Group>
        <Group Type="Kept"><Tests><Test Name="Here" /></Tests></Group>
        <Group Type="Last" />
      </Profile>
      <Profile Name="Q"></Profile></R>)";

// Attributes goes into the start tag of the one Test and Regions between its tags. Either may be
// empty.
struct RangeCase {
    const char* Attributes;
    const char* Regions;
    // The lowest bound among the limits and the regions, or the largest double when there is no
    // bound.
    double Origin;
    // One divided by the distance from the lowest to the highest bound, or 0 when there is no
    // distance to divide by.
    double Scale;
};
// In the row with Min="-1k" the bounds are -1000, 1000, 500 and 250. The lowest is -1000 and the
// highest 1000, so the scale is 1/2000; a region whose start lies above its end changes nothing in
// this. A bound that can't be read still takes part as 0, unlike one that is absent.
inline const std::vector<RangeCase> kRanges = {
    {R"(Min="1G" Max="2G")", "", 1e9, 1e-9},
    {R"(Max="5")", "", 5.0, 0.0},
    {R"(Min="3" Max="3")", "", 3.0, 0.0},  // no span
    {R"(Min="3.000001")", "", 0.0, 0.0},   // too many decimals: present, read as 0
    {"", R"(<Region Start="10" />)", 10.0, 0.0},
    {R"(Min="-1k")", R"(<Region End="1k" /><Region Start="500" End="250" />)", -1000.0, 1.0 / 2000},
    {R"(Min="junk")", "", 0.0, 0.0},  // present, read as 0
    {"", "", std::numeric_limits<double>::max(), 0.0},
};
inline std::string RangeDocument(const RangeCase& c) {
    return std::string("<Profile><Group><Tests><Test Name=\"T\" ") + c.Attributes + ">" + c.Regions +
           "</Test></Tests></Group></Profile>";
}

// Regions stand before the first test, after it, and in a second group that has no test, where the
// test of the first group must not pick one up.
inline const std::string kRegionBeforeAnyTest = R"(<Profile><Group><Tests>
        <Region Start="1" /><Test Name="T" /><Region Start="2" />
      </Tests></Group><Group><Tests><Region Start="3" /></Tests></Group></Profile>)";

// The numbers have leading blanks, signs, trailing letters or no digits at all. Also has both
// attributes, to show which one wins, and two names claim the value 0.
inline const std::string kBitAndValueAsWtoi = R"(<Profile><ResultMapping>
        <Result Name="Spaced" Bit=" +3xyz" />
        <Result Name="NoDigits" Bit="x" />
        <Result Name="Also" Value="12abc" Bit="4" />
        <Result Name="Minus" Value="-1" />
        <Result Name="Zero" Value="" />
        <Result Name="ZeroAgain" Value="0" />
      </ResultMapping></Profile>)";

// A occurs three times over two groups. Split has its text broken up by a comment and a CDATA
// section, and Outer holds an element instead of text. longValue is inserted as it is, so it must
// not contain markup characters.
inline std::string PropertyGroupsDocument(const std::string& longValue) {
    return "<Root><PropertyGroup><A>first</A><A>second</A><Long>" + longValue +
           "</Long><Split>one<!--c-->two<![CDATA[cdata]]>three</Split>"
           "<Empty/><Next>n</Next><Attr x=\"1\">t</Attr></PropertyGroup>"
           "<PropertyGroup><A>third</A><Outer><Inner>i</Inner></Outer></PropertyGroup></Root>";
}

// Read one after the other into the same model. K stands in both documents with different values,
// and the profile names P and p differ only in case.
inline const std::string kFirstOfTwo = R"(<R><PropertyGroup><K>1</K></PropertyGroup><Profile Name="P"></Profile></R>)";
inline const std::string kSecondOfTwo = R"(<R><PropertyGroup><K>2</K><L>3</L></PropertyGroup>
                             <Profile Name="p"><Group><Tests></Tests></Group></Profile></R>)";

// Sections are left open one after another by their empty forms, so what belongs to whom is
// decided by the next matching end tag and not by the nesting as written.
inline const std::string kEverySectionInTheEmptyForm = R"(<R>
      <Profile Name="A"><ResultMapping ResultOperation="Or" /></Profile>
      <Profile Name="B"><ResultMapping><Result Name="Taken" Bit="1" /></ResultMapping></Profile>
      <TestOverwrites /><TestOverwrite Group="G" /><GpuNameMapping VendorId="1" />
      <Profile Name="C"></Profile>
    </R>)";

// ---- BadInputTest

inline const char kGoodProfile[] =
    R"(<Profile Name="Kept"><Group><Tests><Test Name="T" Min="1" /></Tests></Group></Profile>)";

// KeepsProfile is true for the rows in which kGoodProfile stands complete ahead of the fault, and
// false for those that hold no profile.
struct MalformedCase {
    const char* Label;
    std::string Document;
    bool KeepsProfile;
};
// The binary row needs its explicit length of 6: its first byte is zero, and without the length
// the string would end there and repeat the empty row. The deep row alone is about 700,000 bytes
// and is built anew on each call.
inline std::vector<MalformedCase> MalformedDocuments() {
    return {
        {"empty", "", false},
        {"white space", " \r\n\t", false},
        {"not XML", "this is not a document", false},
        {"binary", std::string("\x00\x01\x02\xFF\xFE\x00", 6), false},
        {"truncated after a profile", std::string("<Root>") + kGoodProfile + "<Profile Name=\"Cut\"><Gro", true},
        {"truncated in a property", std::string("<Root>") + kGoodProfile + "<PropertyGroup><A>12", true},
        {"mismatched end after a profile", std::string("<Root>") + kGoodProfile + "</Wrong>", true},
        {"second root", std::string(kGoodProfile) + "<Other/>", true},
        {"undeclared entity", std::string("<Root>") + kGoodProfile + "<Profile Name=\"&x;\"></Profile></Root>", true},
        {"deep after a profile", std::string("<Root>") + kGoodProfile + Nested(100000) + "</Root>", true},
    };
}

inline const std::string kTruncatedInAProfile = "<Root><Profile Name=\"x\">";
// Here the depth is reached while a profile, a group and its tests are still open. In the deep row
// of MalformedDocuments the profile is already closed by then.
inline std::string DeepInsideAProfile() { return "<Profile><Group><Tests>" + Nested(100000) + "</Tests></Group></Profile>"; }

// The two letters differ in their bytes: U+00E9 has a zero high byte, while U+20AC uses both, so
// swapped or dropped bytes change the value that is read.
inline const std::u16string kUtf16NoDeclaration = u"<R><PropertyGroup><K>\u00e9\u20ac</K></PropertyGroup></R>";
// Built from the constant above, which must stay defined ahead of it in this header so that it is
// initialized first.
inline const std::u16string kUtf16Declared = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + kUtf16NoDeclaration;
// All() writes this text and the next one without a byte order mark. The zero bytes around '<' are
// then the only sign of the encoding, since neither text names one.
inline const std::u16string kUtf16Bare = u"<R><PropertyGroup><K>v</K></PropertyGroup></R>";
inline const std::u16string kUtf16VersionOnly = u"<?xml version=\"1.0\"?><R><PropertyGroup><K>v</K></PropertyGroup></R>";
// Odd lengths, lone surrogates and stray bytes.
inline const std::vector<std::string> kBrokenUtf16 = {
    std::string("\xFF\xFE<\0R\0>", 7), std::string("\xFF\xFE<\0R\0>\0\x00\xD8<\0/\0R\0>\0", 17),
    std::string("\xFE\xFF", 2), std::string("\xFF\xFE", 2), std::string("\0<\0\0a<\0/", 8) /* looks like UCS-4 */};

// The document type stands at the very start, behind a declaration and a comment, and behind a
// UTF-8 mark; the last two are cut short or lack a name. The one with four entities grows tenfold
// at each step: a is 10 letters, b 100, c 1000 and d 10,000, so K would expand to 100,000.
inline const std::vector<std::string> kDocumentTypes = {
    "<!DOCTYPE Root><Root><PropertyGroup><K>v</K></PropertyGroup></Root>",
    "<?xml version=\"1.0\"?>\n<!-- before --><!DOCTYPE Root [<!ELEMENT Root ANY>]><Root/>",
    "\xEF\xBB\xBF<!DOCTYPE Root PUBLIC \"-//x//y\" \"http://example.invalid/x.dtd\"><Root/>",
    "<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
    "<Root><PropertyGroup><K>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</K></PropertyGroup></Root>",
    "<!DOCTYPE>",
    "<!DOCTYPE Root",
};
inline const std::u16string kUtf16DocumentType = u"<!DOCTYPE R><R/>";

// Expected is the status Read must give. It tells a refusal for the document type apart from one
// for an undeclared entity.
struct ExternalReferenceCase {
    const char* Label;
    std::string Document;
    HRESULT Expected;
};
// `uri` and `path` name the one file that must never be opened.
inline std::vector<ExternalReferenceCase> ExternalReferences(const std::string& uri, const std::string& path) {
    // The first four rows are refused for having a document type, wherever the reference stands in
    // it. The XInclude row has none, and its element is just another unknown name, so it succeeds.
    // Both texts are inserted unescaped and must not contain quotes or ampersands.
    return {
        {"external subset", "<!DOCTYPE Root SYSTEM \"" + uri + "\"><Root/>", kXmlDtdProhibited},
        {"external general entity", "<!DOCTYPE Root [<!ENTITY x SYSTEM \"" + uri + "\">]><Root>&x;</Root>", kXmlDtdProhibited},
        {"external parameter entity", "<!DOCTYPE Root [<!ENTITY % x SYSTEM \"" + uri + "\"> %x;]><Root/>", kXmlDtdProhibited},
        {"plain file path", "<!DOCTYPE Root SYSTEM \"" + path + "\"><Root/>", kXmlDtdProhibited},
        {"XInclude is not processed",
         "<Root xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + uri + "\" parse=\"xml\"/></Root>", S_OK},
        {"entity without a declaration", "<Root>&x;</Root>", kXmlUndeclaredEntity},
    };
}

// Bit 31 is the last one a 32-bit mask can hold; 40 and -1 lie outside it. Twenty nines exceed
// even a 64-bit integer, and 1e400 is beyond the range of a double. longDigits is inserted into
// Min as it is.
inline std::string AbsurdNumbersDocument(const std::string& longDigits) {
    return R"(<Profile Name="P"><ResultMapping>
        <Result Name="Forty" Bit="40" />
        <Result Name="Minus" Bit="-1" />
        <Result Name="Huge" Bit="99999999999999999999" />
        <Result Name="Last" Bit="31" />
        <Result Name="Big" Value="99999999999999999999" />
      </ResultMapping><Group><Tests>
        <Test Name="A" Min="1e400" Max="99999999999999999999T" Passed="Forty,Minus,Huge,Last" />
        <Test Name="B" Min=")" + longDigits + R"(" Max="-99999999999999999999T" />
      </Tests></Group></Profile>)";
}

// Attribute is a complete attribute with its value, and Fails says whether this number makes the
// whole read fail.
struct GpuNameNumberCase {
    const char* Attribute;
    bool Fails;
};
// The numbers must fit a signed 32-bit integer: 2147483647 passes and 2147483648 fails, in
// hexadecimal as well. A text without any digit fails too, whereas Bit and Value read such a text
// as 0. Trailing letters do no harm once a digit was read, so " 12abc" passes.
inline const std::vector<GpuNameNumberCase> kGpuNameNumbers = {
    {R"(VendorId="4294967296")", true}, {R"(DeviceId="2147483648")", true}, {R"(RevisionId="0x80000000")", true},
    {R"(VendorId="-2147483649")", true}, {R"(VendorId="abc")", true},      {R"(VendorId="")", true},
    {R"(DeviceId=" -")", true},         {R"(VendorId="2147483647")", false}, {R"(VendorId="-2147483648")", false},
    {R"(VendorId=" 12abc")", false},    {R"(VendorId="0x")", false},       {R"(VendorId="09")", false},
};
// The mapping in question stands between two others and ahead of a profile, so the model shows how
// far the reader came.
inline std::string GpuNameNumberDocument(const GpuNameNumberCase& c) {
    return std::string(R"(<R><GpuDeviceNameMappings>
            <GpuNameMapping DeviceName="Before" VendorId="1" />
            <GpuNameMapping DeviceName="This" )") + c.Attribute + R"( />
            <GpuNameMapping DeviceName="After" />
          </GpuDeviceNameMappings><Profile Name="Later"></Profile></R>)";
}

// The name serves as an attribute value, as an element name and as text, so it must be a valid XML
// name. Two results share it with different bits, which makes it a duplicate key as well.
inline std::string LongNamesDocument(const std::string& longName) {
    return R"(<R><Profile Name="Long"><ResultMapping>
        <Result Name=")" + longName + R"(" Bit="0" /><Result Name=")" + longName + R"(" Bit="1" />
      </ResultMapping><Group Type=")" + longName + R"("><Tests></Tests></Group></Profile>
      <Profile Name=")" + longName + R"("></Profile>
      <PropertyGroup><)" + longName + ">" + longName + "</" + longName + "></PropertyGroup></R>";
}

// Every document above, each case of the tables made into its document; the long texts at the
// lengths the suites use.
inline std::vector<Labelled> All() {
    std::vector<Labelled> all = {
        {"every section", kEverySection},
        {"wrappers", kWrappers},
        {"empty-form profile", kEmptyFormProfile},
        {"result names where they stand", kResultNamesWhereTheyStand},
        {"unknown result operation", kUnknownResultOperation},
        {"group without tests", kGroupWithoutTests},
        {"region before any test", kRegionBeforeAnyTest},
        {"bit and value as _wtoi", kBitAndValueAsWtoi},
        {"property groups", PropertyGroupsDocument(std::string(1000, 'v'))},
        {"first of two", kFirstOfTwo},
        {"second of two", kSecondOfTwo},
        {"every section in the empty form", kEverySectionInTheEmptyForm},
        {"truncated in a profile", kTruncatedInAProfile},
        {"nested 256", Nested(256)},
        {"nested 257", Nested(257)},
        {"nested 100000", Nested(100000)},
        {"deep inside a profile", DeepInsideAProfile()},
        {"absurd numbers", AbsurdNumbersDocument(std::string(100000, '9'))},
        {"long names", LongNamesDocument(std::string(5000, 'N'))},
        {"UTF-16 document type, little-endian", Utf16(kUtf16DocumentType, false, true)},
        {"UTF-16 document type, big-endian", Utf16(kUtf16DocumentType, true, true)},
    };
    // From here on only a label and the document are taken from each table row. The expected
    // results are left behind, because the caller of All() compares two readers with each other.
    for (const ResultOperationCase& c : kResultOperations) all.push_back({"result operation", ResultOperationDocument(c)});
    for (const RangeCase& c : kRanges) all.push_back({"range", RangeDocument(c)});
    for (const MalformedCase& c : MalformedDocuments()) all.push_back({c.Label, c.Document});
    // Four texts in two byte orders make eight documents, half of them with a mark.
    for (bool bigEndian : {false, true}) {
        const char* order = bigEndian ? ", big-endian" : ", little-endian";
        all.push_back({std::string("UTF-16 declared") + order, Utf16(kUtf16Declared, bigEndian, true)});
        all.push_back({std::string("UTF-16 with a mark") + order, Utf16(kUtf16NoDeclaration, bigEndian, true)});
        all.push_back({std::string("UTF-16 without a mark") + order, Utf16(kUtf16Bare, bigEndian, false)});
        all.push_back({std::string("UTF-16 version only") + order, Utf16(kUtf16VersionOnly, bigEndian, false)});
    }
    // These are bytes already, and some have an odd length, so they do not go through Utf16.
    for (const std::string& bytes : kBrokenUtf16) all.push_back({"broken UTF-16", bytes});
    for (const std::string& document : kDocumentTypes) all.push_back({"document type", document});
    // The file does not exist, so an answer here can't depend on its contents.
    for (const ExternalReferenceCase& c : ExternalReferences("file:///nonexistent/outside.xml", "/nonexistent/outside.xml"))
        all.push_back({c.Label, c.Document});
    for (const GpuNameNumberCase& c : kGpuNameNumbers) all.push_back({c.Attribute, GpuNameNumberDocument(c)});
    return all;
}

}  // namespace QRVNativeInternal::Testing::Documents
