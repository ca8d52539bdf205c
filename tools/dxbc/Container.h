// The DXBC container: chunk table, checksum, and the mapping between bytes and a Shader.
#pragma once

#include "Shader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QRVNativeInternal::Dxbc {

std::vector<uint8_t> BuildContainer(const Shader& Source);

// Parses every chunk; throws DxbcError naming the first problem.
Shader ReadContainer(const uint8_t* Data, size_t Size);

struct ChunkInfo {
    std::string Tag;
    uint32_t Offset;
    uint32_t Size;
};

// Structural check of header, chunk table and checksum; returns the chunks or throws.
std::vector<ChunkInfo> CheckContainer(const uint8_t* Data, size_t Size);

} // namespace QRVNativeInternal::Dxbc
