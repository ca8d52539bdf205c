// Why a run came out as it did: each test's status and what held each group below the next level.
#include "explain/Explanation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "text/Quantities.h"
#include "text/TextUtil.h"
#include "text/UnitText.h"

namespace QorvaneCli {

const char* const ScoreMeaning =
    "A test's score places its value on the test's own bands: 0 at the lowest floor, 1 at the highest "
    "(below 0 under the lowest, above 1 beyond the highest). A group's score is the weighted centre of its tests' "
    "scores and picks the best adapter among those that reach the same level; the total is their sum. The score "
    "is no verdict: the level is.";

namespace {

// One band as numbers, in the library's judging rule: Low inclusive, High exclusive.
struct Band {
    // An empty side means the band is open there: `Holds` skips the missing bound instead of
    // treating it as zero.
    std::optional<double> Low, High;
    // Level bits a value contributes: `Passed` when it lies inside the band, `Failed` when it lies
    // outside. `Verdict` combines them, so a band can set bits even for a value it does not hold.
    uint32_t Passed = 0, Failed = 0;
};

// A test's bands kept in two parts because `Verdict` treats them differently: `Limits` sets the
// starting mask and each of the `Regions` can only add bits to it.
struct Bands {
    Band Limits;
    std::vector<Band> Regions;
};

// A bound the configuration leaves out stays empty, so that side remains open; both masks are
// copied whether or not there are bounds.
Band ReadBand(const ScannedRange& range) {
    Band band;
    if (range.Low) band.Low = ParseQuantity(*range.Low);
    if (range.High) band.High = ParseQuantity(*range.High);
    band.Passed = range.PassedMask;
    band.Failed = range.FailedMask;
    return band;
}

// All judging and explaining here goes through this conversion, so the driver floor set below
// applies equally to verdicts, band edges and the "needed" texts.
Bands ReadBands(const ScannedTest& test) {
    Bands bands{ReadBand(test.Limits), {}};
    // The library gives every DriverVersion test the floor 1.0, whatever its Min says.
    if (test.Name == "DriverVersion") bands.Limits.Low = 1.0;
    for (const ScannedRange& region : test.Regions) bands.Regions.push_back(ReadBand(region));
    return bands;
}

// Half open, so bands that meet at an edge never both hold the same value: with 4 to 8 and 8 to
// 16, the value 8 belongs to the second only.
bool Holds(const Band& band, double value) {
    return (!band.Low || value >= *band.Low) && (!band.High || value < *band.High);
}

// The library's TestVerdict.
uint32_t Verdict(const Bands& bands, double value) {
    // Example: limits from 4 with `Passed` 1, one region from 8 with `Passed` 2, both with
    // `Failed` 0. The value 10 gives 1 | 2 = 3, the value 5 gives 1, and the value 3 gives 0.
    // `LevelOf` turns these into levels 2, 1 and 0.
    uint32_t verdict = 0;
    if (bands.Limits.Low || bands.Limits.High) verdict = Holds(bands.Limits, value) ? bands.Limits.Passed : bands.Limits.Failed;
    for (const Band& region : bands.Regions) {
        // A region without bounds would hold every value and hand out its `Passed` bits
        // unconditionally, so it is left out, just as unbounded limits are above.
        if (!region.Low && !region.High) continue;
        verdict |= Holds(region, value) ? region.Passed : region.Failed;
    }
    return verdict;
}

// Bits count from 0, so the highest bit 2 means three levels; a mapping with `MaxBit` -1 has none.
int LevelCount(const ScannedMapping& mapping) { return mapping.MaxBit + 1; }

uint32_t AllLevels(const ScannedMapping& mapping) {
    // Shifting a 32-bit value by 32 is undefined, so a `MaxBit` of 31 or more takes the full mask
    // directly. Otherwise `MaxBit` 2 gives (1 << 3) - 1 = 7.
    return mapping.MaxBit >= 31 ? 0xFFFFFFFFu : (1u << (mapping.MaxBit + 1)) - 1;
}

// The level of a mask as the library ranks adapters under And: its highest result bit (counted
// from 1; 0 when none is set). With cumulative bands, as in the built-in file, that is also the
// number of levels reached.
int LevelOf(const ScannedMapping& mapping, uint32_t mask) {
    // The cap at 31 keeps the shift within the mask's width. Gaps do not count against the level:
    // mask 5 (bits 0 and 2) is level 3 although bit 1 is clear.
    for (int bit = std::min(mapping.MaxBit, 31); bit >= 0; --bit)
        if (mask & (1u << bit)) return bit + 1;
    return 0;
}

// A mask from the report's name of it: for a test the configuration does not hold, and for a group
// (the library folded its mask, and a "Dynamic" run may have overwritten it). `computed` when the
// name agrees with it or names no mask. Tests are judged again from the report's value, which it
// prints to six decimals, so that a saved report read with another configuration is judged by it.
uint32_t MaskNamed(const ScannedMapping& mapping, const std::string& name, uint32_t computed) {
    // The computed mask is tried first so that it wins when several masks share one name.
    if (mapping.NameOf(computed) == name) return computed;
    // Whole names are looked up before the name is split at '|', so a name the mapping assigns to
    // a value is taken as that value.
    for (const auto& [value, valueName] : mapping.NameByValue)
        if (valueName == name) return value;
    uint32_t mask = 0;
    size_t start = 0;
    // `<=` lets the loop handle the last piece. With no further '|', `bar` becomes the size and
    // `start` the size plus one, which ends the loop; an empty name makes one pass and sets no
    // bit.
    while (start <= name.size()) {
        const size_t bar = std::min(name.find('|', start), name.size());
        const std::string piece = name.substr(start, bar - start);
        for (size_t bit = 0; bit < mapping.BitNames.size(); ++bit)
            if (!piece.empty() && mapping.BitNames[bit] == piece) mask |= 1u << bit;
        start = bar + 1;
    }
    // Pieces that match no bit name are dropped above, so the result is trusted only if the
    // mapping spells it back exactly as the report did. Otherwise the caller's `computed` mask
    // stands.
    return mapping.NameOf(mask) == name ? mask : computed;
}

// The unit written in the report's own text takes precedence; the test's name decides only when
// that text yields no unit.
int UnitKindOf(const ReportTest& test) {
    if (QuantityUnit unit; UnitOfQuantityText(test.TextRawResult, unit)) return unit.Kind;
    return static_cast<int>(UnitOfValue(test.Name));
}

// Output is cut at 63 characters by the buffer size. `format` must take exactly one double.
std::string Trimmed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Three significant digits without an exponent: 304, 16, 1.5, 0.0696.
std::string Significant(double value) {
    // From 1000 up, "%.3g" would switch to an exponent: 1536 would print as 1.54e+03 instead of
    // 1536.
    if (std::fabs(value) >= 100) return Trimmed("%.0f", value);
    return Trimmed("%.3g", value);
}

// The least value the library gives a test: 11.0 for the feature level (the library creates
// every device at 11.0 and has no adapter where that fails), 0 for counts, sizes and rates.
double LeastValue(const std::string& testName) { return testName == "FeatureLevel" ? 11.0 : 0.0; }

// A DriverVersion test answers 1.0 for every driver when it names no vendor (its Version then
// never parses), when its version is 0.0.0.0 or when it does not parse.
bool AcceptsAnyDriver(const ScannedTest& test) {
    // True here lets `IsReportOnly` go on to examine the bands; false means the configuration asks
    // for a real version, so the test is graded.
    if (!test.Vendor) return true;
    static const std::regex version("^(.+),(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+).*", std::regex::icase);
    std::smatch match;
    // A missing version leaves "VENDOR,", which cannot match the pattern and so counts as
    // accepting any driver.
    const std::string text = *test.Vendor + "," + test.Version.value_or(std::string());
    if (!std::regex_match(text, match, version)) return true;
    for (int i = 2; i <= 5; ++i)
        if (std::atoi(match[i].str().c_str()) > 0) return false;
    return true;
}

// Words a band relative to the measured value. For a band from 4 to 10 without a unit, the value
// 12 gives "NAME below 10", since the upper bound alone excluded it, while the value 3 gives "NAME
// from 4 below 10".
std::string BandText(const std::string& levelName, const Band& band, const std::string& testName, int unitKind,
                     double value) {
    std::string text = levelName;
    if (band.High && value >= *band.High) return text + " below " + ReadableValue(testName, unitKind, *band.High);
    if (band.Low) text += " from " + ReadableValue(testName, unitKind, *band.Low);
    if (band.High) text += " below " + ReadableValue(testName, unitKind, *band.High);
    return text;
}

// The band that would have given the test the level `bit` stands for.
std::string Needed(const Bands& bands, const ScannedMapping& mapping, int bit, const std::string& testName, int unitKind,
                   double value) {
    // `bit` must be a valid index into `BitNames`. `ExplainProfile` passes the group's level,
    // which it has already checked to be below the number of levels.
    const std::string& name = mapping.BitNames[static_cast<size_t>(bit)];
    const uint32_t mask = 1u << bit;
    if ((bands.Limits.Low || bands.Limits.High) && (bands.Limits.Passed & mask))
        return BandText(name, bands.Limits, testName, unitKind, value);
    // When several regions grant the bit, the first in configuration order is the one named, and
    // the limits come before all of them.
    for (const Band& region : bands.Regions)
        if ((region.Low || region.High) && (region.Passed & mask)) return BandText(name, region, testName, unitKind, value);
    // Reached when no bounded band has this bit in `Passed`, so no measured value could earn the
    // level by landing inside a band.
    return "no band gives " + name;
}

// Gives for instance "TEST 3 (Medium from 4; NOTE)"; without a note the semicolon is left out as
// well.
std::string ShortfallText(const Shortfall& shortfall) {
    std::string text = shortfall.Test + " " + shortfall.Value + " (" + shortfall.Needed;
    if (!shortfall.Note.empty()) text += "; " + shortfall.Note;
    return text + ")";
}

// The order matters, because several facts can hold at once and the first match is the one
// printed. A report that is not live comes first, since the adapter facts say nothing about a
// saved run.
std::string NoAdapterReason(const RunFacts& facts) {
    if (!facts.Live) return "the report holds no pass of it";
    if (!facts.NoAdapterFound && facts.AdaptersExcluded) return "every adapter was excluded (--exclude)";
    if (facts.HardwareOnly) return "no hardware display adapter was found, and --hardware-only refuses software adapters";
    if (facts.SoftwareAccepted) return "no display adapter was found, not even a software one";
    if (facts.NoAdapterFound)
        return "no hardware display adapter was found; a software adapter (a CPU rasteriser) is skipped unless "
               "--software-adapters or --software-fallback accepts it";
    return "no display adapter took part";
}

// What the built-in configuration's levels stand for (its comments say the same at length).
const char* const BuiltInClasses =
    "Low, Medium and High are hardware classes. Host: Low a dual-core machine with 4 GB and a hard disk, Medium four "
    "logical processors with 8 GB and a SATA SSD, High eight or more with 16 GB and an NVMe drive. Adapter: Low Intel "
    "UHD 620 class integrated graphics, Medium a GeForce GTX 1050 Ti class entry card, High a GeForce GTX 1060 6 GB "
    "class card; the GPU floors are estimates from those cards' published peak figures, not measurements.";

}  // namespace

// Returns a pointer into `profile`, or null when nothing matches, so the profile must outlive the
// result and its groups must not be changed meanwhile. Several groups may share a type: the search
// goes on through them until one holds the name.
const ScannedTest* FindConfiguredTest(const ScannedProfile& profile, const std::string& groupType, const std::string& name) {
    for (const ScannedGroup& group : profile.Groups) {
        if (group.Type != groupType) continue;
        for (const ScannedTest& test : group.Details)
            if (test.Name == name) return &test;
    }
    return nullptr;
}

// A name the mapping cannot resolve falls back to mask 0 and so to level 0.
int ResultLevel(const ScannedMapping& mapping, const std::string& name) { return LevelOf(mapping, MaskNamed(mapping, name, 0u)); }

// Judges any value as if the test had measured it, with the same steps `ExplainProfile` uses for a
// reported value.
int LevelAt(const ScannedTest& test, const ScannedMapping& mapping, double value) {
    return LevelOf(mapping, Verdict(ReadBands(test), value));
}

// Edges come in configuration order, limits first, neither sorted nor freed of duplicates. An open
// side gives no edge. Each edge carries the `Passed` mask of its band, including the upper ones,
// where that mask stops applying.
std::vector<BandEdge> BandEdges(const ScannedTest& test) {
    const Bands bands = ReadBands(test);
    std::vector<BandEdge> edges;
    if (bands.Limits.Low) edges.push_back({*bands.Limits.Low, "floor", bands.Limits.Passed});
    if (bands.Limits.High) edges.push_back({*bands.Limits.High, "max", bands.Limits.Passed});
    for (const Band& region : bands.Regions) {
        if (region.Low) edges.push_back({*region.Low, "floor", region.Passed});
        if (region.High) edges.push_back({*region.High, "end", region.Passed});
    }
    return edges;
}

std::vector<double> BoundValues(const ScannedTest& test) {
    std::vector<double> values;
    for (const BandEdge& edge : BandEdges(test)) values.push_back(edge.Value);
    return values;
}

// Any status other than the two named ones reads as "graded".
const char* StatusText(TestStatus status) {
    switch (status) {
        case TestStatus::Reported: return "reported";
        case TestStatus::OutputCheckFailed: return "output check failed";
        default: return "graded";
    }
}

// The phrase may stand anywhere in the description; the report has no separate flag read here.
bool IsFailedOutputCheck(const ReportTest& test) { return test.Description.find(FailedOutputCheckPhrase) != std::string::npos; }

// True when no possible value could cost the test a level: no band has an upper bound, no floor
// lies above the least value, and that least value already earns every level. For a count with
// `MaxBit` 2, a floor of 0 and `Passed` 7, the verdict at 0 is 7 and the test is report-only; a
// floor of 1 makes it graded.
bool IsReportOnly(const ScannedTest& test, const ScannedMapping& mapping) {
    if (mapping.MaxBit < 0) return false;
    const Bands bands = ReadBands(test);
    const bool driver = test.Name == "DriverVersion";
    if (driver && !AcceptsAnyDriver(test)) return false;
    // `ReadBands` sets the driver floor to 1.0, so a least value of 0 would make that floor look
    // like a real demand.
    const double least = driver ? 1.0 : LeastValue(test.Name);
    bool anyBand = false;
    for (const Band* band : {&bands.Limits}) {
        if (!band->Low && !band->High) continue;
        anyBand = true;
        if (band->High || (band->Low && *band->Low > least)) return false;
    }
    for (const Band& region : bands.Regions) {
        if (!region.Low && !region.High) continue;
        anyBand = true;
        if (region.High || (region.Low && *region.Low > least)) return false;
    }
    // Only bits the mapping knows are compared, so stray higher bits in a band's masks do not
    // matter.
    const uint32_t all = AllLevels(mapping);
    return anyBand && (Verdict(bands, least) & all) == all;
}

// Scales by the kind of unit: kinds 1 and 2 are bytes and bytes per second in steps of 1024, kinds
// 3 to 6 are rates in steps of 1000. 1572864 of kind 1 is divided twice and reads "1.5 MiB";
// 2500000000 of kind 3 is divided three times and reads "2.5 GOps/s".
std::string ReadableValue(const std::string& testName, int unitKind, double value) {
    // Infinity and NaN are printed bare, since scaling them would attach a meaningless prefix.
    if (!std::isfinite(value)) return Trimmed("%f", value);
    if (testName == "FeatureLevel") return Trimmed("%.1f", value);
    // Also guards the `words` lookup below, which has entries up to index 6.
    if (unitKind <= 0 || unitKind > 6) return Significant(value);
    static const char* const bytes[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    static const char* const magnitudes[] = {"", "K", "M", "G", "T"};
    static const char* const words[] = {"", "", "", "Ops/s", "Pixels/s", "Texels/s", "Verts/s"};
    const bool binary = unitKind <= 2;
    const double step = binary ? 1024 : 1000;
    double scaled = value;
    // Stops at 4, the last index of both prefix tables, so larger values stay in TiB or T with a
    // bigger number.
    int k = 0;
    while (std::fabs(scaled) >= step && k < 4) scaled /= step, ++k;
    std::string number = Significant(scaled);
    if (binary) return number + " " + bytes[k] + (unitKind == 2 ? "/s" : "");
    return number + " " + magnitudes[k] + words[unitKind];
}

std::string SpacedQuantity(const std::string& text) { return SpacedUnit(text); }

// Works in two passes: first each group pass in the report is judged and its shortfalls listed,
// then configured adapter groups that the report lacks are added as not run. `configured` may be
// null; titles, result names and failed output checks are still filled in, but no levels.
ProfileFinding ExplainProfile(const ReportProfile& profile, const ScannedProfile* configured, const RunFacts& facts) {
    ProfileFinding finding;
    const ScannedMapping* mapping = configured ? &configured->Mapping : nullptr;
    // Levels are explained only for a mapping that is not `Or` and has at least one bit. `Known`
    // also implies that `mapping` is not null, which the later dereferences rely on.
    finding.Known = mapping && !mapping->Or && mapping->MaxBit >= 0;
    if (finding.Known)
        for (int bit = 0; bit <= mapping->MaxBit; ++bit) finding.LevelNames.push_back(mapping->BitNames[static_cast<size_t>(bit)]);
    const int top = finding.Known ? LevelCount(*mapping) : -1;

    for (const ReportGroup& group : profile.Groups) {
        GroupFinding out;
        out.Title = group.Type + (group.Id.empty() ? " (host)" : " on adapter " + group.Id) +
                    (group.Description.empty() ? "" : " (" + group.Description + ")");
        out.LevelName = group.Result;
        // All bits set is the neutral start for the folding by AND below, where one test without a
        // bit clears it for the group.
        uint32_t groupMask = 0xFFFFFFFFu;
        std::vector<uint32_t> masks;
        std::vector<Bands> bandsOf;
        for (const ReportTest& test : group.Tests) {
            TestFinding t;
            const ScannedTest* configuredTest = configured ? FindConfiguredTest(*configured, group.Type, test.Name) : nullptr;
            // Text that is not a number reads as 0.
            const double value = std::strtod(test.RawResult.c_str(), nullptr);
            uint32_t mask = 0;
            Bands bands;
            if (configuredTest) bands = ReadBands(*configuredTest);
            if (finding.Known) {
                mask = configuredTest ? Verdict(bands, value) : MaskNamed(*mapping, test.Result, 0u);
                t.Level = LevelOf(*mapping, mask);
            }
            // Checked before the report-only case, so a failed output check is shown even on a
            // test whose bands accept every value.
            if (IsFailedOutputCheck(test)) {
                t.Status = TestStatus::OutputCheckFailed;
                t.Sentence = test.Description;
            } else if (configuredTest && finding.Known && IsReportOnly(*configuredTest, *mapping)) {
                t.Status = TestStatus::Reported;
            }
            groupMask &= mask;
            // `masks`, `bandsOf` and `out.Tests` grow together, one entry per report test, because
            // the shortfall loop below indexes them all with the same `i`.
            masks.push_back(mask);
            bandsOf.push_back(bands);
            out.Tests.push_back(std::move(t));
        }
        if (finding.Known) {
            // The library folded the group's mask itself (and a "Dynamic" run may overwrite it).
            groupMask = MaskNamed(*mapping, group.Result, groupMask);
            out.Level = LevelOf(*mapping, groupMask);
            // A group already at the top level has nothing holding it back and gets no line.
            if (out.Level < top) {
                for (size_t i = 0; i < group.Tests.size(); ++i) {
                    // Levels count from 1 and bits from 0, so the group's level is also the bit of
                    // the next one. At level 1 the bit is 1 << 1 = 2: a test with mask 3 has it
                    // and is skipped, one with mask 1 is listed.
                    if (masks[i] & (1u << out.Level)) continue;
                    const ReportTest& test = group.Tests[i];
                    const int unitKind = UnitKindOf(test);
                    const double value = std::strtod(test.RawResult.c_str(), nullptr);
                    Shortfall shortfall;
                    shortfall.Test = test.Name;
                    if (out.Tests[i].Status == TestStatus::OutputCheckFailed) shortfall.Value = "output check failed";
                    else if (test.Name == "DriverVersion" && !test.Description.empty()) shortfall.Value = "\"" + test.Description + "\"";
                    else shortfall.Value = ReadableValue(test.Name, unitKind, value);
                    shortfall.Needed = Needed(bandsOf[i], *mapping, out.Level, test.Name, unitKind, value);
                    // The note needs an adapter pass, recognised by its `Id`, as well as a
                    // software adapter.
                    if (test.Name == "DedicatedVideoMemory" && value == 0 && !group.Id.empty() && facts.SoftwareAdapter)
                        shortfall.Note = "a software adapter has no video memory of its own: it renders in system memory";
                    out.Shortfalls.push_back(std::move(shortfall));
                }
                std::string list;
                for (const Shortfall& shortfall : out.Shortfalls) list += (list.empty() ? "" : ", ") + ShortfallText(shortfall);
                // Can happen when the group's result was not the plain fold of its tests' masks,
                // so that each test holds the next level's bit though the group does not.
                if (list.empty()) list = "no test of the report falls short of the next level by these bands";
                const std::string unreached = mapping->NameOf(0);
                // Level 0 has no reached level to name, and `LevelNames[out.Level - 1]` would
                // index before the start, so it gets its own wording.
                if (out.Level == 0)
                    out.Line = (unreached.empty() ? std::string("no level") : unreached) + ", below " + finding.LevelNames[0] +
                               ": " + list;
                else
                    out.Line = "capped at " + finding.LevelNames[static_cast<size_t>(out.Level - 1)] + " by: " + list;
            }
        }
        // One finding is added per report group, in report order, so the indexes of both lists
        // agree; groups that did not run follow after them.
        finding.Groups.push_back(std::move(out));
    }

    if (configured) {
        for (const ScannedGroup& group : configured->Groups) {
            // Other groups missing from the report are passed over, since the line built below
            // blames the lack of an adapter.
            if (!group.IsAdapterGroup) continue;
            bool ran = false;
            for (const ReportGroup& pass : profile.Groups) ran = ran || pass.Type == group.Type;
            // Keeps two configured groups of the same type from being listed twice. The comparison
            // works because a finding that did not run has the bare type as its title.
            for (const GroupFinding& earlier : finding.Groups) ran = ran || (!earlier.Ran && earlier.Title == group.Type);
            if (ran) continue;
            GroupFinding out;
            out.Title = group.Type;
            out.Ran = false;
            out.Level = 0;
            out.LevelName = finding.Known ? mapping->NameOf(0) : std::string();
            // Counts the tests of this configured group only, not those of a later group of the
            // same type.
            out.Line = "no display adapter took part: " + NoAdapterReason(facts) + " (" + std::to_string(group.Tests.size()) +
                       (group.Tests.size() == 1 ? " test" : " tests") + " not run)";
            finding.Groups.push_back(std::move(out));
        }
    }

    if (facts.SoftwareAdapter)
        finding.Notes.push_back("The display adapter" +
                                (facts.SoftwareAdapterName.empty() ? std::string() : " \"" + facts.SoftwareAdapterName + "\"") +
                                " is a software adapter, a CPU rasteriser measured because no hardware one was found "
                                "(--hardware-only refuses it). It renders in system memory, so its DedicatedVideoMemory is "
                                "0. The adapter floors are those of hardware classes, which a rasteriser on the processor "
                                "does not reach: its verdicts say what the machine lacks, not how well the rasteriser runs.");
    if (facts.BuiltInConfiguration) finding.Notes.push_back(BuiltInClasses);
    else if (finding.Known)
        finding.Notes.push_back("The levels are those of the configuration's result mapping; its comments say what they stand for.");
    return finding;
}

}  // namespace QorvaneCli
