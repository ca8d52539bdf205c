/*
 * Turns one system record into labelled text, a line per field, by handing ready-made label and
 * value strings to a single line writer. The small converters at the top give numbers a fixed
 * textual form, and the line writer bounds each line before it joins the shared output string. The
 * format number switches optional lines: 0 and 1 start with a build line, 0 also shows driver
 * versions, and 2 has none of the optional lines. Line order and label padding are part of the
 * text, so changing either changes the output for the same record.
 */
#include "report/IdentityText.h"

#include <cstdio>
#include <string>

#include "report/Formatting.h"
#include "report/IdentityLine.h"

namespace QRVNativeInternal {

namespace {

// "%d" of a record field.
WideText Signed(uint32_t value) { return FromAscii(std::to_string(static_cast<int32_t>(value))); }

// "0x%08x(%d)" with the same value twice.
WideText HexAndSigned(uint32_t value) {
    // The longest result has 23 characters: ten for the hexadecimal part, two parentheses and up
    // to eleven for a number such as -2147483648. That fits with its terminator, so only a
    // negative length is checked. 255 becomes 0x000000ff(255).
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "0x%08x(%d)", value, static_cast<int32_t>(value));
    return length < 0 ? WideText() : FromAscii(std::string_view(text, static_cast<size_t>(length)));
}

// "%f": six decimals. Even the largest double (309 digits before the point) fits the buffer.
WideText SixDecimals(double value) {
    char text[400];
    const int length = std::snprintf(text, sizeof(text), "%f", value);
    // snprintf returns the length it wanted to write, which may exceed what it stored, so the
    // comparison keeps the view below inside the buffer. On failure the value is empty and the
    // line shows its label alone.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text)) return {};
    return FromAscii(std::string_view(text, static_cast<size_t>(length)));
}

// The build the identity text names, fixed per text format.
constexpr std::u16string_view kBuildLineFormat0 = u"BuildTimeStamp:Sep 18 2018 16:04:41";
constexpr std::u16string_view kBuildLineFormat1 = u"BuildTimeStamp:Oct  2 2018 16:26:49";

// Taken from the declared array, so the loop bound follows the structure if its array changes
// size.
constexpr size_t kAdapterCapacity = sizeof(::SystemInformation::Adapters) / sizeof(AdapterInformation);

}  // namespace

void AppendIdentityLine(WideText& text, std::u16string_view label, std::u16string_view value) {
    WideText line;
    line.reserve(label.size() + value.size() + 1);
    line.append(label).append(value);
    const size_t room = kIdentityLineCapacity - 2;  // the line feed and the terminator
    if (line.size() > room) {
        // A 30-unit label with a 3000-unit value is cut to 2046 units here; the line feed added
        // below makes it 2047.
        line.resize(room);
        // The cut can fall inside a surrogate pair. A high surrogate left at the end would make
        // the XML writer refuse the whole text, so it is dropped and the line ends one unit
        // shorter.
        if (line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
    }
    text.append(line);
    text.push_back(u'\n');
}

WideText BuildIdentityText(const ::SystemInformation& information, uint32_t format) {
    const bool withDriverVersion = format == 0;
    // Formats from 0x80000000 up are negative as signed numbers, and so keep the line.
    const bool withTeraFlops = static_cast<int32_t>(format) <= 1;

    WideText text;
    if (format == 0) AppendIdentityLine(text, kBuildLineFormat0);
    if (format == 1) AppendIdentityLine(text, kBuildLineFormat1);
    AppendIdentityLine(text, u"SystemInfo:");
    AppendIdentityLine(text, u"  Structure Version: ", Signed(information.StructureVersion));
    AppendIdentityLine(text, u"     Processor Name: ", FromFixed(information.ProcessorName));
    AppendIdentityLine(text, u"      NumProcessors: ", Signed(information.NumProcessors));
    // Only the low eight bits reach the text: 0x1FF and 0xFF give the same line.
    AppendIdentityLine(text, u"           CPUFlags: ", CpuFlagsText(information.CPUFlags & 0xFFu));
    AppendIdentityLine(text, u"   SIMDInstructions: ", SimdText(information.SIMDInstructions));
    AppendIdentityLine(text, u"TotalPhysicalMemory: ", FormatByteSize(information.TotalPhysicalMemory));
    AppendIdentityLine(text, u"       Num Adapters: ", Signed(information.NumAdapters));

    // The count line shows the field as it is; only the records that exist are read.
    const size_t adapters = information.NumAdapters < kAdapterCapacity ? information.NumAdapters : kAdapterCapacity;
    for (size_t i = 0; i < adapters; ++i) {
        const AdapterInformation& adapter = information.Adapters[i];
        AppendIdentityLine(text, u"             Adapter#: ", Signed(static_cast<uint32_t>(i)));
        AppendIdentityLine(text, u"    Structure Version: ", Signed(adapter.StructureVersion));
        AppendIdentityLine(text, u"          Description: ", FromFixed(adapter.Description));
        AppendIdentityLine(text, u"    Known Device Name: ", FromFixed(adapter.KnownDeviceName));
        AppendIdentityLine(text, u"            Vendor Id: ", HexAndSigned(adapter.VendorId));
        AppendIdentityLine(text, u"            Device Id: ", HexAndSigned(adapter.DeviceId));
        AppendIdentityLine(text, u"            SubSys Id: ", HexAndSigned(adapter.SubSysId));
        AppendIdentityLine(text, u"          Revision Id: ", HexAndSigned(adapter.RevisionId));
        if (withDriverVersion) AppendIdentityLine(text, u"       Driver Version: ", FromFixed(adapter.DriverVersion));
        AppendIdentityLine(text, u"         FeatureLevel: ", FeatureLevelName(adapter.FeatureLevel));
        AppendIdentityLine(text, u"  ResourceBindingTier: ", ResourceBindingTierName(adapter.ResourceBindingTier));
        AppendIdentityLine(text, u"   TiledResourcesTier: ", TiledResourcesTierName(adapter.TiledResourcesTier));
        AppendIdentityLine(text, u"     ResourceHeapTier: ", ResourceHeapTierName(adapter.ResourceHeapTier));
        AppendIdentityLine(text, u" DedicatedVideoMemory: ", FormatByteSize(adapter.DedicatedVideoMemory));
        AppendIdentityLine(text, u"DedicatedSystemMemory: ", FormatByteSize(adapter.DedicatedSystemMemory));
        AppendIdentityLine(text, u"   SharedSystemMemory: ", FormatByteSize(adapter.SharedSystemMemory));
        if (withTeraFlops) AppendIdentityLine(text, u"            TeraFlops: ", SixDecimals(adapter.TeraFlops));
    }
    return text;
}

}  // namespace QRVNativeInternal
