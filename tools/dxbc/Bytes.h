// Little-endian byte buffers with bounds-checked reads, shared by the chunk codecs.
#pragma once

#include "Shader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QRVNativeInternal::Dxbc {

// Appends to a growing buffer. The bytes are split by shifts, so the output is little-endian
// whatever the host's byte order.
class ByteWriter {
public:
    void U32(uint32_t V)
    {
        for (int I = 0; I < 4; ++I)
            Bytes.push_back(uint8_t(V >> (8 * I)));
    }
    void U16(uint16_t V)
    {
        Bytes.push_back(uint8_t(V));
        Bytes.push_back(uint8_t(V >> 8));
    }
    // Overwrites four bytes that are already written, for values known only later. Offset + 4 must
    // not exceed Size(), as there is no check here.
    void PatchU32(size_t Offset, uint32_t V)
    {
        for (int I = 0; I < 4; ++I)
            Bytes[Offset + size_t(I)] = uint8_t(V >> (8 * I));
    }
    void Text(const std::string& S)
    {
        Bytes.insert(Bytes.end(), S.begin(), S.end());
        Bytes.push_back(0);
    }
    // The HLSL compiler pads string tables with 0xAB.
    void PadAB()
    {
        // Alignment counts from the start of this buffer: 5 bytes get three more, and 8 bytes get
        // none.
        while (Bytes.size() % 4 != 0)
            Bytes.push_back(0xab);
    }
    size_t Size() const { return Bytes.size(); }
    std::vector<uint8_t> Bytes;
};

// Keeps a pointer and does not own the data, which must outlive the reader. What names the source
// in error messages.
class ByteReader {
public:
    ByteReader(const uint8_t* Data, size_t Size, std::string What) : Data(Data), Size(Size), What(std::move(What)) {}
    uint32_t U32(size_t Offset) const
    {
        Need(Offset, 4);
        uint32_t V;
        std::memcpy(&V, Data + Offset, 4);
        return V;
    }
    uint16_t U16(size_t Offset) const
    {
        Need(Offset, 2);
        return uint16_t(Data[Offset] | Data[Offset + 1] << 8);
    }
    std::string Text(size_t Offset) const
    {
        std::string S;
        for (size_t I = Offset;; ++I) {
            // Checked for every byte, so a string without a terminator throws at the end of the
            // data.
            Need(I, 1);
            if (Data[I] == 0)
                return S;
            S.push_back(char(Data[I]));
        }
    }
    void Need(size_t Offset, size_t Count) const
    {
        // Comparing with Size - Offset avoids the overflow that Offset + Count could have. The
        // first test keeps the subtraction from wrapping.
        if (Offset > Size || Count > Size - Offset)
            throw DxbcError(0, What + ": offset " + std::to_string(Offset) + " is outside the chunk");
    }
    size_t Length() const { return Size; }

private:
    const uint8_t* Data;
    size_t Size;
    std::string What;
};

} // namespace QRVNativeInternal::Dxbc
