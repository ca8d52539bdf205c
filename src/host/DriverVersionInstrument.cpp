// "DriverVersion": 1.0 when the adapter's display driver is at least the configured version, or
// when the check does not apply to it (no vendor given, another vendor's adapter); else 0.0.
#include "base/BoundedRegex.h"
#include "framework/InstrumentGroup.h"
#include "host/HostInstruments.h"

namespace QRVNativeInternal {

namespace {

// The description begins with the vendor, the vendor text read as a regular expression. A vendor
// that is no valid expression is taken as plain text; one that needs more matching work than the
// budget allows gives TooComplex, which the caller treats as a vendor that does not match.
RegexOutcome DescriptionBeginsWithVendor(std::u16string_view vendor, const WideText& description) {
    WideText expression = u"^";
    expression.append(vendor).append(u".*");
    const BoundedRegex pattern(expression, true);
    if (pattern.Compiled() == RegexOutcome::Invalid) {
        const bool begins = description.size() >= vendor.size() &&
                            EqualsIgnoreCase(std::u16string_view(description).substr(0, vendor.size()), vendor);
        return begins ? RegexOutcome::Matched : RegexOutcome::NotMatched;
    }
    return pattern.MatchWhole(description);
}

class DriverVersionInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override {
        InstrumentGroup* group = CurrentGroup(context);
        if (group == nullptr || group->AdapterDescription() == nullptr) return E_FAIL;

        static const BoundedRegex kExpected(uR"(^(.+),(\d+)\.(\d+)\.(\d+)\.(\d+).*)", true);
        std::vector<std::u16string_view> match;
        value = 1.0;
        const RegexOutcome expected = kExpected.MatchWhole(test.Version, &match);
        if (expected == RegexOutcome::TooComplex) {
            DescribeTest(context, u"The expected version is too long to read; the test counts as passed.");
            return S_OK;
        }
        if (expected != RegexOutcome::Matched) return S_OK;
        const RegexOutcome vendor = DescriptionBeginsWithVendor(match[0], *group->AdapterDescription());
        if (vendor == RegexOutcome::TooComplex) {
            // Kept in the report, so that the host learns why its check did not apply.
            DescribeTest(context, u"The vendor expression \"" + WideText(match[0]) +
                                      u"\" needs more work to match than the library allows; it is taken as a "
                                      u"vendor that does not match the adapter.");
            return S_OK;
        }
        if (vendor != RegexOutcome::Matched) {
            SetTestReported(context, false);
            return S_OK;
        }
        DescribeTest(context, u"Expected:" + test.Version + u" Actual:" + *group->AdapterDriverVersion());

        static const char16_t* const kComponents[4] = {u"DisplayDriverVersion.Major", u"DisplayDriverVersion.Minor",
                                                       u"DisplayDriverVersion.Build", u"DisplayDriverVersion.Revision"};
        for (int k = 0; k < 4; ++k) {
            const auto found = group->Values.find(kComponents[k]);
            const double stored = found == group->Values.end() ? 0.0 : found->second;
            const int32_t actual = stored >= 2147483647.0 ? INT32_MAX : stored <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(stored);
            const int32_t expected = ReadLeadingInt(match[static_cast<size_t>(k) + 1]);
            if (actual > expected) break;
            if (actual < expected) {
                value = 0.0;
                break;
            }
        }
        return S_OK;
    }
};

}  // namespace

std::shared_ptr<Instrument> CreateDriverVersionInstrument() { return std::make_shared<DriverVersionInstrument>(); }

}  // namespace QRVNativeInternal
