#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConfigurationTestSupport.h"
#include "base/HResult.h"
#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"
#include "support/Wine.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

std::string Utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark) {
    std::string bytes;
    if (byteOrderMark) bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string Nested(size_t levels) {
    std::string document;
    document.reserve(levels * 7);
    for (size_t i = 0; i < levels; ++i) document += "<a>";
    for (size_t i = 0; i < levels; ++i) document += "</a>";
    return document;
}

const char kGoodProfile[] = R"(<Profile Name="Kept"><Group><Tests><Test Name="T" Min="1" /></Tests></Group></Profile>)";

}  // namespace

TEST(BadInput, MalformedDocumentsFailAndKeepWhatCameBefore) {
    struct Case {
        const char* Label;
        std::string Document;
        bool KeepsProfile;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        ConfigurationModel model;
        const HRESULT hr = Read(model, c.Document);
        EXPECT_TRUE(IsXmlLiteStatus(hr)) << c.Label << ": " << std::hex << hr;
        EXPECT_EQ(model.Profiles.size(), c.KeepsProfile ? 1u : 0u) << c.Label;
        if (c.KeepsProfile && !model.Profiles.empty()) {
            EXPECT_EQ(model.Profiles[0].Name, u"Kept") << c.Label;
        }
    }
}

TEST(BadInput, EmptyAndTruncatedDocumentsEndTheInputEarly) {
    ConfigurationModel model;
    EXPECT_EQ(ReadConfigurationDocument(model, nullptr, 0), kXmlInputEnd);
    EXPECT_EQ(Read(model, ""), kXmlInputEnd);
    EXPECT_EQ(Read(model, "<Root><Profile Name=\"x\">"), kXmlInputEnd);
}

TEST(BadInput, DeepNestingFailsCleanlyAtXmlLitesDepth) {
    ConfigurationModel model;
    EXPECT_EQ(Read(model, Nested(256)), S_OK);
    EXPECT_EQ(Read(model, Nested(257)), kXmlMaxElementDepth);
    EXPECT_EQ(Read(model, Nested(100000)), kXmlMaxElementDepth);
    // Deep inside a profile as well: the walk itself does not recurse.
    EXPECT_EQ(Read(model, "<Profile><Group><Tests>" + Nested(100000) + "</Tests></Group></Profile>"), kXmlMaxElementDepth);
    EXPECT_TRUE(model.Profiles.empty());
}

TEST(BadInput, Utf16WithByteOrderMarkIsRead) {
    const std::u16string noDeclaration = u"<R><PropertyGroup><K>\u00e9\u20ac</K></PropertyGroup></R>";
    const std::u16string document = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + noDeclaration;
    for (bool bigEndian : {false, true}) {
        if (bigEndian && RunningUnderWine()) continue;  // wine's XmlLite reads UTF-16 little-endian only
        for (const std::u16string* text : {&document, &noDeclaration}) {
            ConfigurationModel model;
            ASSERT_EQ(Read(model, Utf16(*text, bigEndian, true)), S_OK) << bigEndian;
            ASSERT_NE(model.FindProperty(u"K"), nullptr);
            EXPECT_EQ(*model.FindProperty(u"K"), u"\u00e9\u20ac");
        }
    }
}

TEST(BadInput, Utf16WithoutByteOrderMarkIsReadOrRefusedCleanly) {
    // Without a mark and without a declaration the bytes read as UTF-8 with NULs: a clear failure.
    for (bool bigEndian : {false, true}) {
        ConfigurationModel model;
        const HRESULT hr = Read(model, Utf16(u"<R><PropertyGroup><K>v</K></PropertyGroup></R>", bigEndian, false));
        // Wine's XmlLite tells little-endian UTF-16 from its first bytes even so.
        if (!bigEndian && RunningUnderWine() && SUCCEEDED(hr)) continue;
        EXPECT_TRUE(IsXmlLiteStatus(hr)) << bigEndian << " " << std::hex << hr;
        EXPECT_TRUE(model.Properties.empty());
    }
    // A declaration lets the encoding be told from its first characters.
    for (bool bigEndian : {false, true}) {
        ConfigurationModel model;
        const HRESULT hr =
            Read(model, Utf16(u"<?xml version=\"1.0\"?><R><PropertyGroup><K>v</K></PropertyGroup></R>", bigEndian, false));
        if (SUCCEEDED(hr)) {
            ASSERT_NE(model.FindProperty(u"K"), nullptr);
            EXPECT_EQ(*model.FindProperty(u"K"), u"v");
        } else {
            EXPECT_TRUE(IsXmlLiteStatus(hr));
        }
    }
    // Odd lengths, lone surrogates and stray bytes never crash.
    for (const std::string& bytes : {std::string("\xFF\xFE<\0R\0>", 7), std::string("\xFF\xFE<\0R\0>\0\x00\xD8<\0/\0R\0>\0", 17),
                                     std::string("\xFE\xFF", 2), std::string("\xFF\xFE", 2),
                                     std::string("\0<\0\0a<\0/", 8) /* looks like UCS-4 */}) {
        ConfigurationModel model;
        const HRESULT hr = Read(model, bytes);
        // Wine's XmlLite takes a lone surrogate for a character.
        if (RunningUnderWine() && bytes.size() == 17 && SUCCEEDED(hr)) continue;
        EXPECT_TRUE(FAILED(hr)) << bytes.size();
    }
}

TEST(BadInput, DocumentTypeIsRefusedWithTheDtdProhibitedCode) {
    const char* documents[] = {
        "<!DOCTYPE Root><Root><PropertyGroup><K>v</K></PropertyGroup></Root>",
        "<?xml version=\"1.0\"?>\n<!-- before --><!DOCTYPE Root [<!ELEMENT Root ANY>]><Root/>",
        "\xEF\xBB\xBF<!DOCTYPE Root PUBLIC \"-//x//y\" \"http://example.invalid/x.dtd\"><Root/>",
        "<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<Root><PropertyGroup><K>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</K></PropertyGroup></Root>",
        "<!DOCTYPE>",
        "<!DOCTYPE Root",
    };
    for (const char* document : documents) {
        ConfigurationModel model;
        EXPECT_EQ(Read(model, document), kXmlDtdProhibited) << document;
        EXPECT_TRUE(model.Properties.empty());
    }
    ConfigurationModel model;
    EXPECT_EQ(Read(model, Utf16(u"<!DOCTYPE R><R/>", false, true)), kXmlDtdProhibited);
    if (!RunningUnderWine()) {
        EXPECT_EQ(Read(model, Utf16(u"<!DOCTYPE R><R/>", true, true)), kXmlDtdProhibited);
    }
}

#if defined(__linux__)
// Watches a file for being opened or read, to show that nothing loads it.
class FileWatch {
public:
    explicit FileWatch(const std::filesystem::path& path) : Descriptor(inotify_init1(IN_NONBLOCK)) {
        if (Descriptor >= 0) inotify_add_watch(Descriptor, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch() {
        if (Descriptor >= 0) close(Descriptor);
    }
    bool Valid() const { return Descriptor >= 0; }
    bool Touched() {
        char events[4096];
        bool any = false;
        while (read(Descriptor, events, sizeof(events)) > 0) any = true;
        return any;
    }

private:
    int Descriptor;
};

TEST(BadInput, ExternalReferencesAreNeverFollowed) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qrv-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "outside.xml";
    { std::ofstream(target) << "<Profile Name=\"Leaked\"></Profile>"; }
    const std::string uri = "file://" + target.string();
    FileWatch watch(target);
    if (!watch.Valid()) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "needs inotify to see whether the file is opened";
    }

    struct Case {
        const char* Label;
        std::string Document;
        HRESULT Expected;
    };
    const Case cases[] = {
        {"external subset", "<!DOCTYPE Root SYSTEM \"" + uri + "\"><Root/>", kXmlDtdProhibited},
        {"external general entity", "<!DOCTYPE Root [<!ENTITY x SYSTEM \"" + uri + "\">]><Root>&x;</Root>", kXmlDtdProhibited},
        {"external parameter entity", "<!DOCTYPE Root [<!ENTITY % x SYSTEM \"" + uri + "\"> %x;]><Root/>", kXmlDtdProhibited},
        {"plain file path", "<!DOCTYPE Root SYSTEM \"" + target.string() + "\"><Root/>", kXmlDtdProhibited},
        {"XInclude is not processed",
         "<Root xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + uri + "\" parse=\"xml\"/></Root>", S_OK},
        {"entity without a declaration", "<Root>&x;</Root>", kXmlUndeclaredEntity},
    };
    for (const Case& c : cases) {
        ConfigurationModel model;
        EXPECT_EQ(Read(model, c.Document), c.Expected) << c.Label;
        EXPECT_TRUE(model.Profiles.empty()) << c.Label;
        EXPECT_FALSE(watch.Touched()) << c.Label;
    }
    // The watch itself works.
    { std::ifstream(target).get(); }
    EXPECT_TRUE(watch.Touched());
    std::filesystem::remove_all(folder);
}
#endif

TEST(BadInput, AbsurdNumbersStayHarmless) {
    ConfigurationModel model;
    const std::string longDigits(100000, '9');
    ASSERT_EQ(Read(model, R"(<Profile Name="P"><ResultMapping>
        <Result Name="Forty" Bit="40" />
        <Result Name="Minus" Bit="-1" />
        <Result Name="Huge" Bit="99999999999999999999" />
        <Result Name="Last" Bit="31" />
        <Result Name="Big" Value="99999999999999999999" />
      </ResultMapping><Group><Tests>
        <Test Name="A" Min="1e400" Max="99999999999999999999T" Passed="Forty,Minus,Huge,Last" />
        <Test Name="B" Min=")" + longDigits + R"(" Max="-99999999999999999999T" />
      </Tests></Group></Profile>)"),
              S_OK);
    const ProfileSpec& profile = model.Profiles.at(0);
    const ResultMapping& mapping = profile.Mapping;
    EXPECT_EQ(mapping.MaskByName.size(), 1u);  // only Last
    EXPECT_EQ(mapping.MaskByName.at(u"Last"), 0x80000000u);
    EXPECT_EQ(mapping.BitNames.size(), 32u);
    EXPECT_EQ(mapping.MaxBit, 31u);
    EXPECT_EQ(mapping.NameByValue.at(0x7FFFFFFFu), u"Big");  // _wtoi saturates
    const TestSpec& a = profile.Groups.at(0).Tests.at(0);
    EXPECT_EQ(a.Limits.Low, 0.0);  // exponents are not part of a quantity
    EXPECT_TRUE(a.Limits.HasLow);
    EXPECT_EQ(a.Limits.High, 1e32);
    EXPECT_EQ(a.Limits.PassedMask, 0x80000000u);
    EXPECT_EQ(a.RangeOrigin, 0.0);
    EXPECT_DOUBLE_EQ(a.RangeScale, 1e-32);
    const TestSpec& b = profile.Groups.at(0).Tests.at(1);
    EXPECT_EQ(b.Limits.Low, 0.0);
    EXPECT_EQ(b.Limits.High, -1e32);
    EXPECT_EQ(b.RangeOrigin, -1e32);
}

TEST(BadInput, GpuNameMappingNumberOutOfRangeStopsTheReading) {
    struct Case {
        const char* Attribute;
        bool Fails;
    };
    const Case cases[] = {
        {R"(VendorId="4294967296")", true}, {R"(DeviceId="2147483648")", true}, {R"(RevisionId="0x80000000")", true},
        {R"(VendorId="-2147483649")", true}, {R"(VendorId="abc")", true},      {R"(VendorId="")", true},
        {R"(DeviceId=" -")", true},         {R"(VendorId="2147483647")", false}, {R"(VendorId="-2147483648")", false},
        {R"(VendorId=" 12abc")", false},    {R"(VendorId="0x")", false},       {R"(VendorId="09")", false},
    };
    for (const Case& c : cases) {
        ConfigurationModel model;
        const std::string document = std::string(R"(<R><GpuDeviceNameMappings>
            <GpuNameMapping DeviceName="Before" VendorId="1" />
            <GpuNameMapping DeviceName="This" )") + c.Attribute + R"( />
            <GpuNameMapping DeviceName="After" />
          </GpuDeviceNameMappings><Profile Name="Later"></Profile></R>)";
        const HRESULT hr = Read(model, document);
        if (c.Fails) {
            EXPECT_EQ(hr, kInvalidData) << c.Attribute;
            ASSERT_EQ(model.GpuNameMappings.size(), 1u) << c.Attribute;
            EXPECT_EQ(model.GpuNameMappings[0].DeviceName, u"Before");
            EXPECT_TRUE(model.Profiles.empty()) << c.Attribute;  // the reading stopped there
        } else {
            EXPECT_EQ(hr, S_OK) << c.Attribute;
            EXPECT_EQ(model.GpuNameMappings.size(), 3u) << c.Attribute;
            EXPECT_EQ(model.Profiles.size(), 1u) << c.Attribute;
        }
    }
}

TEST(BadInput, NamesLongerThanEveryFixedFieldAreKeptAndCutOnlyInRecords) {
    const std::string longName(5000, 'N');
    const std::string document = R"(<R><Profile Name="Long"><ResultMapping>
        <Result Name=")" + longName + R"(" Bit="0" /><Result Name=")" + longName + R"(" Bit="1" />
      </ResultMapping><Group Type=")" + longName + R"("><Tests></Tests></Group></Profile>
      <Profile Name=")" + longName + R"("></Profile>
      <PropertyGroup><)" + longName + ">" + longName + "</" + longName + "></PropertyGroup></R>";

    QRVContext context;
    ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
    context.ReadConfiguration(reinterpret_cast<const uint8_t*>(document.data()), static_cast<uint32_t>(document.size()));
    const ConfigurationModel& model = context.Configuration;
    ASSERT_EQ(model.Profiles.size(), 2u);
    EXPECT_EQ(model.Profiles[1].Name, FromAscii(longName));
    EXPECT_EQ(model.Profiles[0].Mapping.BitNames.at(1), FromAscii(longName));
    EXPECT_EQ(*model.FindProperty(FromAscii(longName)), FromAscii(longName));

    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    CopyToFixed(request.ProfileName, u"Long");
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    ASSERT_EQ(RunProfileCore(context, request, result), S_OK);
    ASSERT_EQ(result.NumGroupResults, 1u);
    const size_t nameCapacity = sizeof(result.ResultName) / sizeof(result.ResultName[0]);
    EXPECT_EQ(result.ResultName[nameCapacity - 1], 0);
    EXPECT_EQ(FromFixed(result.ResultName).size(), nameCapacity - 1);
    const GroupResult& group = result.GroupResults[0];
    EXPECT_EQ(FromFixed(group.GroupType).size(), sizeof(group.GroupType) / sizeof(group.GroupType[0]) - 1);

    // A name that does not fit the request cannot name a profile.
    CopyToFixed(request.ProfileName, FromAscii(longName));
    EXPECT_EQ(RunProfileCore(context, request, result), E_FAIL);
}

namespace {

// An element start with `count` attributes a0="0" a1="1" …
std::string WithAttributes(size_t count) {
    std::string element = "<Many";
    element.reserve(count * 12);
    for (size_t i = 0; i < count; ++i) element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return element + "/>";
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(BadInput, ElementsWithMoreAttributesThanTheBoundAreRefusedWhereTheyStand) {
    static_assert(QRV_XML_E_TOO_MANY_ATTRIBUTES == kXmlTooManyAttributes);
    struct Case {
        const char* Label;
        std::string Document;
        HRESULT Expected;
    };
    const std::string before = std::string("<Root>") + kGoodProfile;
    const Case cases[] = {
        {"256 attributes", before + WithAttributes(256) + "</Root>", S_OK},
        {"257 attributes", before + WithAttributes(257) + "</Root>", kXmlTooManyAttributes},
        {"100,000 attributes", before + WithAttributes(100000) + "</Root>", kXmlTooManyAttributes},
        {"UTF-16, 100,000 attributes",
         Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Widened(before + WithAttributes(100000) + "</Root>"),
               false, true),
         kXmlTooManyAttributes},
        // `=` in comments, CDATA sections, processing instructions and quoted values is no attribute.
        {"equals signs that are no attributes",
         before + "<!-- " + std::string(1000, '=') + " --><![CDATA[" + std::string(1000, '=') + "]]><?p " +
             std::string(1000, '=') + "?><E a=\"" + std::string(1000, '=') + "\" b='" + std::string(1000, '=') +
             "'/></Root>",
         S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ConfigurationModel model;
        EXPECT_EQ(Read(model, c.Document), c.Expected) << std::hex << Read(model, c.Document);
        // What came before the refused element is kept, as for any malformed document.
        ASSERT_GE(model.Profiles.size(), 1u);
        EXPECT_EQ(model.Profiles[0].Name, u"Kept");
    }
}

TEST(BadInput, ATextNodeLongerThanTheBoundIsRefusedWithItsOwnCode) {
    static_assert(QRV_XML_E_TEXT_TOO_LONG == kXmlTextTooLong);
    const std::string before = std::string("<Root>") + kGoodProfile + "<PropertyGroup><Big>";
    for (const size_t length : {size_t{10000000}, size_t{10000001}}) {
        SCOPED_TRACE(std::to_string(length) + " bytes of text");
        ConfigurationModel model;
        const HRESULT hr = Read(model, before + std::string(length, 'x') + "</Big></PropertyGroup></Root>");
        const bool within = length <= 10000000;
        EXPECT_EQ(hr, within ? S_OK : kXmlTextTooLong) << std::hex << hr;
        ASSERT_EQ(model.Profiles.size(), 1u);
        const WideText* big = model.FindProperty(u"Big");
        EXPECT_EQ(big != nullptr ? big->size() : 0u, within ? length : 0u);
    }
    // A CDATA section is held to the same bound (libxml2 refuses one a few bytes short of it itself).
    for (const size_t length : {size_t{9000000}, size_t{10000001}}) {
        SCOPED_TRACE(std::to_string(length) + " bytes of a CDATA section");
        ConfigurationModel model;
        const HRESULT hr =
            Read(model, before + "<![CDATA[" + std::string(length, 'x') + "]]></Big></PropertyGroup></Root>");
        EXPECT_EQ(hr, length <= 10000000 ? S_OK : kXmlTextTooLong) << std::hex << hr;
        ASSERT_EQ(model.Profiles.size(), 1u);
    }
}
