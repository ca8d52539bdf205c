// The six quantity units with their steps and texts, one table for the library's formatting and
// for the command-line program, which shows and reads the same texts. Header-only and in ASCII, so
// the command needs nothing else of the library.
#pragma once

#include <array>
#include <cstddef>

namespace QRVNativeInternal {

constexpr size_t kUnitSteps = 5;

struct UnitTextRow {
    int Kind;     // UnitKind 1 to 6
    double Step;  // 1024 for byte sizes and rates, 1000 for the rest
    std::array<const char*, kUnitSteps> Texts;
};

// Row k - 1 holds UnitKind k.
constexpr std::array<UnitTextRow, 6> kUnitTexts = {{
    {1, 1024, {"Bytes", "KiB", "MiB", "GiB", "TiB"}},
    {2, 1024, {"Bytes/sec", "KiB/sec", "MiB/sec", "GiB/sec", "TiB/sec"}},
    {3, 1000, {"Ops/sec", "KOps/sec", "MOps/sec", "GOps/sec", "TOps/sec"}},
    {4, 1000, {"Pixels/sec", "KPixels/sec", "MPixels/sec", "GPixels/sec", "TPixels/sec"}},
    {5, 1000, {"Texels/sec", "KTexels/sec", "MTexels/sec", "GTexels/sec", "TTexels/sec"}},
    {6, 1000, {"Verts/sec", "KVerts/sec", "MVerts/sec", "GVerts/sec", "TVerts/sec"}},
}};

static_assert(kUnitTexts[0].Kind == 1 && kUnitTexts[5].Kind == 6);

}  // namespace QRVNativeInternal
