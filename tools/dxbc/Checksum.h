// The DXBC container checksum: MD5 compression over bytes [20, size) with a non-standard final block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QRVNativeInternal::Dxbc {

using Checksum = std::array<uint8_t, 16>;

// Hashes the whole container; Data must hold at least 20 bytes.
Checksum ComputeChecksum(const uint8_t* Data, size_t Size);

} // namespace QRVNativeInternal::Dxbc
