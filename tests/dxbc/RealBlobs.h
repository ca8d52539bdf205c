// The compiler-made shaders embedded in the vkd3d demo programs: our ground truth.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace QRVNativeInternal::Testing {

struct RealBlob {
    std::string Label; // program@offset
    std::vector<uint8_t> Bytes;
};

// Every "DXBC" whose size field (offset 24) fits in the file.
inline std::vector<RealBlob> ExtractBlobs(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty vector and so no blobs.
    std::vector<uint8_t> File((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<RealBlob> Blobs;
    // Adding to At, not subtracting from the size, keeps files under 32 bytes from wrapping
    // around.
    for (size_t At = 0; At + 32 <= File.size(); ++At) {
        if (std::memcmp(File.data() + At, "DXBC", 4) != 0)
            continue;
        uint32_t Size;
        // Copied because At can be any offset, aligned or not.
        std::memcpy(&Size, File.data() + At + 24, 4);
        // The subtraction cannot wrap, since the loop condition leaves at least 32 bytes after At.
        if (Size < 32 || Size > File.size() - At)
            continue;
        char Label[64];
        std::snprintf(Label, sizeof Label, "@0x%zx", At);
        Blobs.push_back({Path.substr(Path.rfind('/') + 1) + Label,
                         std::vector<uint8_t>(File.begin() + long(At), File.begin() + long(At + Size))});
    }
    return Blobs;
}

// Keeps the triangle's blobs ahead of the gears', each in file order. A missing program adds
// nothing, so callers check the count.
inline std::vector<RealBlob> DemoBlobs()
{
    std::vector<RealBlob> All;
    for (const char* Path : {"/usr/bin/vkd3d-triangle", "/usr/bin/vkd3d-gears"})
        for (RealBlob& B : ExtractBlobs(Path))
            All.push_back(std::move(B));
    return All;
}

} // namespace QRVNativeInternal::Testing
