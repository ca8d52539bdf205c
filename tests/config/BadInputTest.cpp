/*
 * Feeds damaged, oversized and unusual XML documents to the configuration reader and checks both
 * the status it returns and what the model holds afterwards. The two belong together: a reading
 * that fails part way keeps the profiles, properties and mappings completed before the fault, and
 * several tests put a good profile in front to show it. Where wine's XmlLite behaves differently,
 * RunningUnderWine loosens or skips a check. On Linux an inotify watch shows that external
 * references open no file. One test goes further and runs a profile, to see long names cut in the
 * fixed-size result records.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConfigurationDocuments.h"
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
using namespace QRVNativeInternal::Testing::Documents;

// Each case says whether its fault comes after a complete profile. If so that profile must survive
// alone; otherwise the model must hold none.
TEST(BadInput, MalformedDocumentsFailAndKeepWhatCameBefore) {
    for (const MalformedCase& c : MalformedDocuments()) {
        ConfigurationModel model;
        const HRESULT hr = Read(model, c.Document);
        EXPECT_TRUE(IsXmlLiteStatus(hr)) << c.Label << ": " << std::hex << hr;
        EXPECT_EQ(model.Profiles.size(), c.KeepsProfile ? 1u : 0u) << c.Label;
        // A failed EXPECT does not end the test, so the second condition keeps the index off an
        // empty vector.
        if (c.KeepsProfile && !model.Profiles.empty()) {
            EXPECT_EQ(model.Profiles[0].Name, u"Kept") << c.Label;
        }
    }
}

TEST(BadInput, EmptyAndTruncatedDocumentsEndTheInputEarly) {
    ConfigurationModel model;
    // Called directly to hand over a null pointer with size 0. It must give the same code as an
    // empty string and as a document cut off inside a profile.
    EXPECT_EQ(ReadConfigurationDocument(model, nullptr, 0), kXmlInputEnd);
    EXPECT_EQ(Read(model, ""), kXmlInputEnd);
    EXPECT_EQ(Read(model, kTruncatedInAProfile), kXmlInputEnd);
}

TEST(BadInput, DeepNestingFailsCleanlyAtXmlLitesDepth) {
    ConfigurationModel model;
    // The bound is met exactly: 256 levels pass and 257 fail. The 100,000 levels give the same
    // code, so the depth of the input does not matter once it is past the bound.
    EXPECT_EQ(Read(model, Nested(256)), S_OK);
    EXPECT_EQ(Read(model, Nested(257)), kXmlMaxElementDepth);
    EXPECT_EQ(Read(model, Nested(100000)), kXmlMaxElementDepth);
    // Deep inside a profile as well: the walk itself does not recurse.
    EXPECT_EQ(Read(model, DeepInsideAProfile()), kXmlMaxElementDepth);
    // The profile still open when the depth error came is not added to the model.
    EXPECT_TRUE(model.Profiles.empty());
}

TEST(BadInput, Utf16WithByteOrderMarkIsRead) {
    for (bool bigEndian : {false, true}) {
        if (bigEndian && RunningUnderWine()) continue;  // wine's XmlLite reads UTF-16 little-endian only
        for (const std::u16string* text : {&kUtf16Declared, &kUtf16NoDeclaration}) {
            ConfigurationModel model;
            ASSERT_EQ(Read(model, Utf16(*text, bigEndian, true)), S_OK) << bigEndian;
            // Stops the test before the null pointer would be dereferenced below.
            ASSERT_NE(model.FindProperty(u"K"), nullptr);
            // Both characters lie outside ASCII, so a wrong byte order or a byte-wise widening
            // would change them.
            EXPECT_EQ(*model.FindProperty(u"K"), u"\u00e9\u20ac");
        }
    }
}

TEST(BadInput, Utf16WithoutByteOrderMarkIsReadOrRefusedCleanly) {
    // Without a mark and without a declaration the bytes read as UTF-8 with NULs: a clear failure.
    for (bool bigEndian : {false, true}) {
        ConfigurationModel model;
        const HRESULT hr = Read(model, Utf16(kUtf16Bare, bigEndian, false));
        // Wine's XmlLite tells little-endian UTF-16 from its first bytes even so.
        if (!bigEndian && RunningUnderWine() && SUCCEEDED(hr)) continue;
        EXPECT_TRUE(IsXmlLiteStatus(hr)) << bigEndian << " " << std::hex << hr;
        // No property may come out of bytes read in the wrong encoding, even in part.
        EXPECT_TRUE(model.Properties.empty());
    }
    // A declaration lets the encoding be told from its first characters.
    for (bool bigEndian : {false, true}) {
        ConfigurationModel model;
        // Either outcome is accepted here, but a success must deliver the right value and a
        // failure must carry an XmlLite status. Garbled text reported as success is what this
        // rules out.
        const HRESULT hr = Read(model, Utf16(kUtf16VersionOnly, bigEndian, false));
        if (SUCCEEDED(hr)) {
            ASSERT_NE(model.FindProperty(u"K"), nullptr);
            EXPECT_EQ(*model.FindProperty(u"K"), u"v");
        } else {
            EXPECT_TRUE(IsXmlLiteStatus(hr));
        }
    }
    // Odd lengths, lone surrogates and stray bytes never crash.
    for (const std::string& bytes : kBrokenUtf16) {
        // The wine exception below knows its sample only by the length of 17 bytes, so a new or
        // edited sample in kBrokenUtf16 can fall under it or drop out of it.
        ConfigurationModel model;
        const HRESULT hr = Read(model, bytes);
        // Wine's XmlLite takes a lone surrogate for a character.
        if (RunningUnderWine() && bytes.size() == 17 && SUCCEEDED(hr)) continue;
        // Any failure code will do for these bytes, unlike in the loops above.
        EXPECT_TRUE(FAILED(hr)) << bytes.size();
    }
}

TEST(BadInput, DocumentTypeIsRefusedWithTheDtdProhibitedCode) {
    for (const std::string& document : kDocumentTypes) {
        ConfigurationModel model;
        EXPECT_EQ(Read(model, document), kXmlDtdProhibited) << document;
        // The reading ends at the document type, so no property after it reaches the model.
        EXPECT_TRUE(model.Properties.empty());
    }
    ConfigurationModel model;
    EXPECT_EQ(Read(model, Utf16(kUtf16DocumentType, false, true)), kXmlDtdProhibited);
    // Big-endian UTF-16 is left out under wine for the reason given in the byte order mark test.
    if (!RunningUnderWine()) {
        EXPECT_EQ(Read(model, Utf16(kUtf16DocumentType, true, true)), kXmlDtdProhibited);
    }
}

#if defined(__linux__)
// Watches a file for being opened or read, to show that nothing loads it.
class FileWatch {
public:
    // IN_NONBLOCK makes read return at once when no event is queued. Without it Touched would wait
    // without end in the very case the test hopes for.
    explicit FileWatch(const std::filesystem::path& path) : Descriptor(inotify_init1(IN_NONBLOCK)) {
        if (Descriptor >= 0) inotify_add_watch(Descriptor, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    // Closing the descriptor also removes its watch.
    ~FileWatch() {
        if (Descriptor >= 0) close(Descriptor);
    }
    // False when inotify could not be started, for instance when the user's limit of instances is
    // reached. The test must then skip, because Touched would report false whatever happened.
    bool Valid() const { return Descriptor >= 0; }
    // Reads the queue until it is empty, so each call reports only what happened since the last
    // one, and an access in one case is not counted again in the next.
    bool Touched() {
        // The events are not looked at; their arrival is enough. The buffer must hold at least one
        // whole event, or read fails and the access goes unseen.
        char events[4096];
        bool any = false;
        while (read(Descriptor, events, sizeof(events)) > 0) any = true;
        return any;
    }

private:
    int Descriptor;
};

TEST(BadInput, ExternalReferencesAreNeverFollowed) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qrv-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "outside.xml";
    { std::ofstream(target) << "<Profile Name=\"Leaked\"></Profile>"; }
    const std::string uri = "file://" + target.string();
    // The watch starts only after the file has been written and closed, since writing it opens it
    // and would count as a touch.
    FileWatch watch(target);
    if (!watch.Valid()) {
        // GTEST_SKIP returns from the test, so the folder is removed first.
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "needs inotify to see whether the file is opened";
    }

    for (const ExternalReferenceCase& c : ExternalReferences(uri, target.string())) {
        ConfigurationModel model;
        EXPECT_EQ(Read(model, c.Document), c.Expected) << c.Label;
        EXPECT_TRUE(model.Profiles.empty()) << c.Label;
        // Asked after each reading, which ties an access to the case that caused it.
        EXPECT_FALSE(watch.Touched()) << c.Label;
    }
    // The watch itself works.
    { std::ifstream(target).get(); }
    // The counterpart to the checks above: if this open and read went unseen, their result would
    // prove nothing.
    EXPECT_TRUE(watch.Touched());
    std::filesystem::remove_all(folder);
}
#endif

TEST(BadInput, AbsurdNumbersStayHarmless) {
    ConfigurationModel model;
    // Far more digits than any integer type holds, so the conversions have to cope with overflow.
    const std::string longDigits(100000, '9');
    ASSERT_EQ(Read(model, AbsurdNumbersDocument(longDigits)), S_OK);
    const ProfileSpec& profile = model.Profiles.at(0);
    const ResultMapping& mapping = profile.Mapping;
    EXPECT_EQ(mapping.MaskByName.size(), 1u);  // only Last
    EXPECT_EQ(mapping.MaskByName.at(u"Last"), 0x80000000u);
    // Bits 0 to 31 are all there is: 32 names, and 31 as the highest bit.
    EXPECT_EQ(mapping.BitNames.size(), 32u);
    EXPECT_EQ(mapping.MaxBit, 31u);
    EXPECT_EQ(mapping.NameByValue.at(0x7FFFFFFFu), u"Big");  // _wtoi saturates
    const TestSpec& a = profile.Groups.at(0).Tests.at(0);
    EXPECT_EQ(a.Limits.Low, 0.0);  // exponents are not part of a quantity
    EXPECT_TRUE(a.Limits.HasLow);
    EXPECT_EQ(a.Limits.High, 1e32);
    EXPECT_EQ(a.Limits.PassedMask, 0x80000000u);
    EXPECT_EQ(a.RangeOrigin, 0.0);
    // The reciprocal of the span from the origin 0 to High at 1e32.
    EXPECT_DOUBLE_EQ(a.RangeScale, 1e-32);
    const TestSpec& b = profile.Groups.at(0).Tests.at(1);
    EXPECT_EQ(b.Limits.Low, 0.0);
    EXPECT_EQ(b.Limits.High, -1e32);
    // Here High lies below Low, and the origin is at High, the smaller of the two.
    EXPECT_EQ(b.RangeOrigin, -1e32);
}

TEST(BadInput, GpuNameMappingNumberOutOfRangeStopsTheReading) {
    for (const GpuNameNumberCase& c : kGpuNameNumbers) {
        ConfigurationModel model;
        const std::string document = GpuNameNumberDocument(c);
        const HRESULT hr = Read(model, document);
        if (c.Fails) {
            EXPECT_EQ(hr, kInvalidData) << c.Attribute;
            // One mapping is left of the three that a good number gives: the one completed before
            // the fault. Neither the faulty mapping nor the one after it is added.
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
    const std::string document = LongNamesDocument(longName);

    QRVContext context;
    ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
    context.ReadConfiguration(reinterpret_cast<const uint8_t*>(document.data()), static_cast<uint32_t>(document.size()));
    const ConfigurationModel& model = context.Configuration;
    ASSERT_EQ(model.Profiles.size(), 2u);
    // The model keeps all 5,000 characters of profile names, bit names and property names alike;
    // cutting is left to the result records below.
    EXPECT_EQ(model.Profiles[1].Name, FromAscii(longName));
    EXPECT_EQ(model.Profiles[0].Mapping.BitNames.at(1), FromAscii(longName));
    EXPECT_EQ(*model.FindProperty(FromAscii(longName)), FromAscii(longName));

    // Request and result start zeroed, so fields that are not set below hold no stray values.
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    CopyToFixed(request.ProfileName, u"Long");
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    ASSERT_EQ(RunProfileCore(context, request, result), S_OK);
    ASSERT_EQ(result.NumGroupResults, 1u);
    // Counted in characters, not bytes. The last place belongs to the terminating zero, so a name
    // that is too long comes back with nameCapacity - 1 characters.
    const size_t nameCapacity = sizeof(result.ResultName) / sizeof(result.ResultName[0]);
    EXPECT_EQ(result.ResultName[nameCapacity - 1], 0);
    EXPECT_EQ(FromFixed(result.ResultName).size(), nameCapacity - 1);
    const GroupResult& group = result.GroupResults[0];
    EXPECT_EQ(FromFixed(group.GroupType).size(), sizeof(group.GroupType) / sizeof(group.GroupType[0]) - 1);

    // A name that does not fit the request cannot name a profile.
    CopyToFixed(request.ProfileName, FromAscii(longName));
    // The request holds only a cut copy of the name, and that equals no full name in the model.
    // The lookup must fail rather than settle for a matching beginning.
    EXPECT_EQ(RunProfileCore(context, request, result), E_FAIL);
}

namespace {

// An element start with `count` attributes a0="0" a1="1" …
std::string WithAttributes(size_t count) {
    std::string element = "<Many";
    // Only an estimate: the first attribute takes 7 characters with its space and the last of
    // 100,000 takes 15. The string grows further where this falls short.
    element.reserve(count * 12);
    // The names are numbered because XML forbids the same attribute twice in an element, which
    // would fail for another reason than the count.
    for (size_t i = 0; i < count; ++i) element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return element + "/>";
}

// Right for ASCII only, where each byte is one UTF-16 unit of the same value.
std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(BadInput, ElementsWithMoreAttributesThanTheBoundAreRefusedWhereTheyStand) {
    // The public constant and the one used in these tests must be the same number; a difference
    // stops the build.
    static_assert(QRV_XML_E_TOO_MANY_ATTRIBUTES == kXmlTooManyAttributes);
    struct Case {
        const char* Label;
        std::string Document;
        HRESULT Expected;
    };
    const std::string before = std::string("<Root>") + kGoodProfile;
    // 256 and 257 attributes meet the bound from both sides; the large counts show the same code
    // far beyond it and in UTF-16 too.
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
        // The second Read runs only when the check fails, to print the code it got.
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
        // At the bound the whole text arrives. Past it the text is not stored cut to length: a
        // missing property counts as 0 here.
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

// A reference in content without its `;` fails where it stands with the code of a short one, however
// far the document runs on without a `;` (libxml2 alone takes quadratic time over that distance).
TEST(BadInput, AReferenceWithoutItsSemicolonFailsAtOnceWithItsOwnCode) {
    // The broken reference stands inside a second profile that is still open, so the good profile
    // before it is what must remain.
    const std::string before = std::string("<Root>") + kGoodProfile + "<Profile Name=\"P\">";
    const std::string after = "</Profile><Other>" + std::string(100, 'x') + "</Other></Root>";
    struct Case {
        const char* Label;
        std::string Start, Run;  // the run repeated after the start
        HRESULT Expected;        // libxml2's code (wine's XmlLite has codes of its own)
    };
    // The codes follow from the character that breaks the reference: a second & cannot start a
    // name, a name that runs into < lacks its semicolon, and &# followed by & has no digit.
    const Case cases[] = {
        {"ampersands", "&", "&", kXmlInvalidNameCharacter},
        {"a name", "&", "a", kXmlSemicolon},
        {"character references without digits", "&#", "&#", kXmlDigit},
    };
    for (const Case& c : cases) {
        HRESULT shortOne = S_OK;
        // The short document must come first, since its code is what the one of 4 MiB is compared
        // with.
        for (const size_t bytes : {size_t{100}, size_t{4} << 20}) {
            SCOPED_TRACE(std::string(c.Label) + ", " + std::to_string(bytes) + " bytes");
            std::string document = before + c.Start;
            while (document.size() < before.size() + bytes) document += c.Run;
            document += after;
            ConfigurationModel model;
            const HRESULT hr = Read(model, document);
            EXPECT_TRUE(IsXmlReaderStatus(hr)) << std::hex << hr;
            // Under wine the exact code is not checked, only that both lengths give the same one.
            if (!RunningUnderWine()) {
                EXPECT_EQ(hr, c.Expected) << std::hex << hr;
            }
            if (bytes == 100) shortOne = hr;
            EXPECT_EQ(hr, shortOne) << std::hex << hr;
            ASSERT_GE(model.Profiles.size(), 1u);
            EXPECT_EQ(model.Profiles[0].Name, u"Kept");
        }
    }
}

// References at and past the bound of 256 units, and `&` where no reference is.
TEST(BadInput, ReferencesAreHeldToTheirBoundInContentOnly) {
    const std::string before = std::string("<Root>") + kGoodProfile + "<PropertyGroup><Big>";
    const std::string after = "</Big></PropertyGroup></Root>";
    // The first run is 2 MiB long; the second, 4,096 characters, is still well past the bound of
    // 256.
    const std::string run(2u << 20, 'a'), pastBound(4096, 'a');
    struct Case {
        const char* Label;
        std::string Text;
        HRESULT Expected;
    };
    // A semicolon past the bound counts as missing, so the first two cases get the code of a
    // reference without one. At the bound, 254 zeros and 41 make 256 digits and still read as the
    // letter A. Long text after a finished reference is no fault, though no semicolon follows.
    const Case cases[] = {
        {"its semicolon past the bound", "&" + run + ";", kXmlSemicolon},
        {"a character reference of 2,000 digits", "&#x" + std::string(2000, '0') + "41;", kXmlSemicolon},
        {"references that end", "&amp;&#x41;&#65;" + run, S_OK},
        {"a character reference at the bound", "&#x" + std::string(254, '0') + "41;" + run, S_OK},
        // No reference: `&` in a comment, a CDATA section or a processing instruction is text
        // (past the bound, not megabytes: wine's XmlLite faults on a comment that long).
        {"ampersands that are no references",
         "<!-- & " + pastBound + " --><![CDATA[& " + pastBound + "]]><?p & " + pastBound + "?>", S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ConfigurationModel model;
        const HRESULT hr = Read(model, before + c.Text + after);
        EXPECT_EQ(hr, c.Expected) << std::hex << hr;
        // The good profile is there whether the text after it was accepted or refused.
        ASSERT_EQ(model.Profiles.size(), 1u);
        EXPECT_EQ(model.Profiles[0].Name, u"Kept");
    }
}
