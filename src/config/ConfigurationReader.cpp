#include "config/ConfigurationReader.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/XmlReader.h"

namespace QRVNativeInternal {

namespace {

using Platform::XmlNodeKind;
using Platform::XmlPullReader;

constexpr size_t kTextChunk = 256;

// One pass over the document. Every loop below reads tags one after another; none of them
// recurses with the document's nesting, so depth costs no stack (the XML reader limits it anyway).
// Each section reads up to the end tag of its own name; written in the empty form it has none and
// runs on to the next end tag of that name, or to the end of the document.
class DocumentWalk {
public:
    DocumentWalk(ConfigurationModel& model, XmlPullReader& reader) : Model(model), Reader(reader) {}

    HRESULT Run() {
        for (;;) {
            XmlNodeKind kind;
            HRESULT hr = NextTag(kind);
            if (FAILED(hr)) return hr;
            if (kind == XmlNodeKind::EndOfDocument) return S_OK;
            if (kind != XmlNodeKind::ElementStart) continue;
            const WideText name = Reader.LocalName();
            if (name == u"PropertyGroup") hr = ReadPropertyGroup();
            else if (name == u"TestOverwrites") hr = ReadTestOverwrites();
            else if (name == u"GpuDeviceNameMappings") hr = ReadGpuDeviceNameMappings();
            else if (name == u"Profile") hr = ReadProfile();
            // Any other element, the root among them, is walked through.
            if (FAILED(hr)) return hr;
        }
    }

private:
    // The next element start, element end or end of document; text is passed over. The end of
    // the document stays: a section that runs into it hands it on to the walk.
    HRESULT NextTag(XmlNodeKind& kind) {
        for (;;) {
            if (Ended) {
                kind = XmlNodeKind::EndOfDocument;
                return S_OK;
            }
            const HRESULT hr = Reader.Next(kind);
            if (FAILED(hr)) return hr;
            if (kind == XmlNodeKind::EndOfDocument) Ended = true;
            if (kind != XmlNodeKind::Text) return S_OK;
        }
    }

    bool Is(XmlNodeKind kind, XmlNodeKind wanted, std::u16string_view name) const {
        return kind == wanted && Reader.LocalName() == name;
    }

    // Reads tags up to the end of `section` (or of the document) and hands each start of `item` to
    // `read`; other tags are passed over.
    template <typename ReadItem>
    HRESULT ForEachItem(std::u16string_view section, std::u16string_view item, ReadItem&& read) {
        for (;;) {
            XmlNodeKind kind;
            HRESULT hr = NextTag(kind);
            if (FAILED(hr) || kind == XmlNodeKind::EndOfDocument) return hr;
            if (Is(kind, XmlNodeKind::ElementEnd, section)) return S_OK;
            if (Is(kind, XmlNodeKind::ElementStart, item) && FAILED(hr = read())) return hr;
        }
    }

    // S_OK with the value, S_FALSE when the attribute is missing, or the reader's failure.
    HRESULT Attribute(std::u16string_view name, WideText& value) { return Reader.GetAttribute(name, value); }

    HRESULT TextAttribute(std::u16string_view name, WideText& value) {
        const HRESULT hr = Attribute(name, value);
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT ReadPropertyGroup() {
        WideText name;
        WideText value;
        char16_t chunk[kTextChunk];
        for (;;) {
            XmlNodeKind kind;
            HRESULT hr = Reader.Next(kind);
            if (FAILED(hr)) return hr;
            switch (kind) {
            case XmlNodeKind::EndOfDocument:
                Ended = true;
                return S_OK;
            case XmlNodeKind::ElementStart:
                name = Reader.LocalName();
                break;
            case XmlNodeKind::Text:
                while (!name.empty()) {
                    size_t count = 0;
                    hr = Reader.ReadValueChunk(chunk, kTextChunk, count);
                    if (FAILED(hr)) return hr;
                    if (hr == S_FALSE || count == 0) break;
                    value.append(chunk, count);
                }
                break;
            case XmlNodeKind::ElementEnd:
                if (Reader.LocalName() == u"PropertyGroup") return S_OK;
                Model.Properties.emplace(std::move(name), std::move(value));  // the first value stays
                name.clear();
                value.clear();
                break;
            }
        }
    }

    HRESULT ReadTestOverwrites() {
        return ForEachItem(u"TestOverwrites", u"TestOverwrite", [&] {
            TestOverwrite overwrite;
            HRESULT hr;
            if (FAILED(hr = TextAttribute(u"Group", overwrite.Group))) return hr;
            if (FAILED(hr = TextAttribute(u"DeviceName", overwrite.DeviceName))) return hr;
            if (FAILED(hr = TextAttribute(u"Result", overwrite.Result))) return hr;
            Model.Overwrites.push_back(std::move(overwrite));
            return S_OK;
        });
    }

    // wcstol with base 0 into a signed 32-bit number; a text that starts with no number or leaves
    // the range ends the reading.
    HRESULT IdAttribute(std::u16string_view name, int32_t& number) {
        WideText text;
        const HRESULT hr = Attribute(name, text);
        if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
        const std::optional<int32_t> read = ReadLong(text);
        if (!read) return kInvalidData;
        number = *read;
        return S_OK;
    }

    HRESULT ReadGpuDeviceNameMappings() {
        return ForEachItem(u"GpuDeviceNameMappings", u"GpuNameMapping", [&] {
            GpuNameMapping mapping;
            HRESULT hr;
            if (FAILED(hr = TextAttribute(u"DeviceName", mapping.DeviceName))) return hr;
            if (FAILED(hr = IdAttribute(u"VendorId", mapping.VendorId))) return hr;
            if (FAILED(hr = IdAttribute(u"DeviceId", mapping.DeviceId))) return hr;
            if (FAILED(hr = IdAttribute(u"RevisionId", mapping.RevisionId))) return hr;
            Model.GpuNameMappings.push_back(std::move(mapping));
            return S_OK;
        });
    }

    // An element in the empty form yields no end, so `<Profile/>` runs on to the next
    // `</Profile>` and takes over the groups and mapping of the profile that ends there. A profile
    // still open at the end of the document is not kept.
    HRESULT ReadProfile() {
        ProfileSpec profile;
        HRESULT hr = TextAttribute(u"Name", profile.Name);
        if (FAILED(hr)) return hr;
        for (;;) {
            XmlNodeKind kind;
            if (FAILED(hr = NextTag(kind)) || kind == XmlNodeKind::EndOfDocument) return hr;
            if (Is(kind, XmlNodeKind::ElementEnd, u"Profile")) {
                Model.Profiles.push_back(std::move(profile));
                return S_OK;
            }
            if (Is(kind, XmlNodeKind::ElementStart, u"ResultMapping")) {
                if (FAILED(hr = ReadResultMapping(profile.Mapping))) return hr;
            } else if (Is(kind, XmlNodeKind::ElementStart, u"Group")) {
                if (FAILED(hr = ReadGroup(profile))) return hr;
            }
        }
    }

    // A Group must be followed at once by Tests. Whatever tag comes instead is used up with the
    // group, even when it is the end of the profile.
    HRESULT ReadGroup(ProfileSpec& profile) {
        GroupSpec group;
        HRESULT hr = TextAttribute(u"Type", group.Type);
        if (FAILED(hr)) return hr;
        group.IsAdapterGroup = group.Type == u"D3DAdapterProfile" || group.Type == u"D3DAdapter";
        XmlNodeKind kind;
        if (FAILED(hr = NextTag(kind)) || !Is(kind, XmlNodeKind::ElementStart, u"Tests")) return hr;
        if (FAILED(hr = ReadTests(group, profile.Mapping))) return hr;
        profile.Groups.push_back(std::move(group));
        return S_OK;
    }

    HRESULT ReadResultMapping(ResultMapping& mapping) {
        WideText text;
        HRESULT hr = Attribute(u"ResultOperation", text);
        if (FAILED(hr)) return hr;
        if (hr == S_OK) {
            if (EqualsIgnoreCase(text, u"And")) mapping.Operation = ResultOperation::And;
            else if (EqualsIgnoreCase(text, u"Or")) mapping.Operation = ResultOperation::Or;
        }
        return ForEachItem(u"ResultMapping", u"Result", [&] { return ReadResult(mapping); });
    }

    HRESULT ReadResult(ResultMapping& mapping) {
        WideText name;
        WideText text;
        HRESULT hr = TextAttribute(u"Name", name);
        if (FAILED(hr) || FAILED(hr = Attribute(u"Bit", text))) return hr;
        if (hr == S_OK) {
            // A mask has 32 bits: a Result with a Bit outside 0..31 adds nothing, so no negative
            // or huge number ever indexes the bit table.
            const int32_t bit = ReadLeadingInt(text);
            if (bit < 0 || bit > 31) return S_OK;
            mapping.AddBit(static_cast<uint32_t>(bit), std::move(name));
            return S_OK;
        }
        if (FAILED(hr = Attribute(u"Value", text))) return hr;
        if (hr == S_OK) mapping.NameByValue.emplace(static_cast<uint32_t>(ReadLeadingInt(text)), std::move(name));
        return S_OK;
    }

    HRESULT ReadTests(GroupSpec& group, const ResultMapping& mapping) {
        for (;;) {
            XmlNodeKind kind;
            HRESULT hr = NextTag(kind);
            if (FAILED(hr) || kind == XmlNodeKind::EndOfDocument) return hr;
            if (Is(kind, XmlNodeKind::ElementEnd, u"Tests")) {
                for (TestSpec& test : group.Tests) SetRange(test);
                return S_OK;
            }
            if (Is(kind, XmlNodeKind::ElementStart, u"Test")) {
                if (FAILED(hr = ReadTest(group, mapping))) return hr;
            } else if (Is(kind, XmlNodeKind::ElementStart, u"Region")) {
                // A Region before the first Test of its Tests has no test to belong to; it is
                // passed over.
                if (group.Tests.empty()) continue;
                ThresholdRange region;
                if (FAILED(hr = ReadRange(region, u"Start", u"End", mapping))) return hr;
                group.Tests.back().Regions.push_back(region);
            }
        }
    }

    // Appended at once, so that its Regions may be its children or follow it.
    HRESULT ReadTest(GroupSpec& group, const ResultMapping& mapping) {
        TestSpec test;
        HRESULT hr = TextAttribute(u"Name", test.Name);
        if (FAILED(hr) || FAILED(hr = ReadRange(test.Limits, u"Min", u"Max", mapping))) return hr;
        if (test.Name == u"DriverVersion") {
            if (FAILED(hr = TextAttribute(u"Version", test.Version))) return hr;
            WideText vendor;
            if (FAILED(hr = Attribute(u"Vendor", vendor))) return hr;
            if (hr == S_OK) test.Version = vendor + u"," + test.Version;
            test.Limits.Low = 1.0;
            test.Limits.HasLow = true;
        }
        group.Tests.push_back(std::move(test));
        return S_OK;
    }

    HRESULT ReadRange(ThresholdRange& range, std::u16string_view lowName, std::u16string_view highName,
                      const ResultMapping& mapping) {
        WideText text;
        HRESULT hr = Attribute(lowName, text);
        if (FAILED(hr)) return hr;
        if (hr == S_OK) {
            range.Low = Model.Parser.Parse(text);
            range.HasLow = true;
        }
        if (FAILED(hr = Attribute(highName, text))) return hr;
        if (hr == S_OK) {
            range.High = Model.Parser.Parse(text);
            range.HasHigh = true;
        }
        if (FAILED(hr = Attribute(u"Passed", text))) return hr;
        if (hr == S_OK) range.PassedMask = MaskFromNames(mapping, text);
        if (FAILED(hr = Attribute(u"Failed", text))) return hr;
        if (hr == S_OK) range.FailedMask = MaskFromNames(mapping, text);
        return S_OK;
    }

    static void SetRange(TestSpec& test) {
        double lowest = std::numeric_limits<double>::max();
        double highest = std::numeric_limits<double>::lowest();
        auto widen = [&](double bound) {
            lowest = std::min(lowest, bound);
            highest = std::max(highest, bound);
        };
        auto take = [&](const ThresholdRange& range) {
            if (range.HasLow) widen(range.Low);
            if (range.HasHigh) widen(range.High);
        };
        take(test.Limits);
        for (const ThresholdRange& region : test.Regions) take(region);
        const double span = highest - lowest;
        test.RangeOrigin = lowest;
        test.RangeScale = span < 1e-5 ? 0.0 : 1.0 / span;
    }

    ConfigurationModel& Model;
    XmlPullReader& Reader;
    bool Ended = false;
};

}  // namespace

uint32_t MaskFromNames(const ResultMapping& mapping, std::u16string_view text) {
    uint32_t mask = 0;
    while (!text.empty()) {
        const size_t comma = text.find(u',');
        const std::u16string_view piece = text.substr(0, comma);
        if (!piece.empty())
            if (auto found = mapping.MaskByName.find(WideText(piece)); found != mapping.MaskByName.end())
                mask |= found->second;
        if (comma == std::u16string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return mask;
}

HRESULT ReadConfigurationDocument(ConfigurationModel& model, const uint8_t* bytes, uint32_t size) {
    std::unique_ptr<XmlPullReader> reader;
    const HRESULT hr = Platform::CreateXmlPullReader(bytes, size, reader);
    if (FAILED(hr)) return hr;
    return DocumentWalk(model, *reader).Run();
}

}  // namespace QRVNativeInternal
