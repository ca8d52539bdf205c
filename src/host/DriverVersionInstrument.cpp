// "DriverVersion": 1.0 when the adapter's display driver is at least the configured version, or
// when the check does not apply to it (no vendor given, another vendor's adapter); else 0.0.
#include <regex>

#include "framework/InstrumentGroup.h"
#include "host/HostInstruments.h"

namespace QRVNativeInternal {

namespace {

// The description begins with the vendor, the vendor text read as a regular expression. A vendor
// that is no valid expression is taken as plain text.
bool DescriptionBeginsWithVendor(const std::wstring& vendor, const std::wstring& description) {
    try {
        const std::wregex pattern(L"^" + vendor + L".*", std::regex::ECMAScript | std::regex::icase);
        return std::regex_match(description, pattern);
    } catch (const std::regex_error&) {
        return description.size() >= vendor.size() &&
               EqualsIgnoreCase(FromWString(description.substr(0, vendor.size())), FromWString(vendor));
    }
}

class DriverVersionInstrument final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override {
        InstrumentGroup* group = CurrentGroup(context);
        if (group == nullptr || group->AdapterDescription() == nullptr) return E_FAIL;

        static const std::wregex kExpected(LR"(^(.+),(\d+)\.(\d+)\.(\d+)\.(\d+).*)",
                                           std::regex::ECMAScript | std::regex::icase);
        const std::wstring version = ToWString(test.Version);
        std::wsmatch match;
        if (!std::regex_match(version, match, kExpected)) {
            value = 1.0;
            return S_OK;
        }
        if (!DescriptionBeginsWithVendor(match[1].str(), ToWString(*group->AdapterDescription()))) {
            SetTestReported(context, false);
            value = 1.0;
            return S_OK;
        }
        DescribeTest(context, u"Expected:" + test.Version + u" Actual:" + *group->AdapterDriverVersion());

        static const char16_t* const kComponents[4] = {u"DisplayDriverVersion.Major", u"DisplayDriverVersion.Minor",
                                                       u"DisplayDriverVersion.Build", u"DisplayDriverVersion.Revision"};
        value = 1.0;
        for (int k = 0; k < 4; ++k) {
            const auto found = group->Values.find(kComponents[k]);
            const double stored = found == group->Values.end() ? 0.0 : found->second;
            const int32_t actual = stored >= 2147483647.0 ? INT32_MAX : stored <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(stored);
            const int32_t expected = ReadLeadingInt(FromWString(match[k + 2].str()));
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
