/*
 * Converts between a Shader and the bytes of a DXBC container. Building encodes the parts into
 * tagged chunks, lays out header, offset table and chunks, then fills in the total size and, last
 * of all, the checksum. Reading runs the structural check first, so the decoders get offsets and
 * sizes already matched against the data, and then picks a decoder by chunk tag. Statistics equal
 * to a fresh count are reduced to a flag, while others are kept as raw words that can be written
 * back unchanged.
 */
#include "Container.h"

#include "Bytes.h"
#include "Checksum.h"
#include "Chunks.h"
#include "Tokens.h"

#include <cstdio>
#include <cstring>

namespace QRVNativeInternal::Dxbc {
namespace {

// Packs the first character into the lowest byte, so that a little-endian write puts the letters
// in reading order: "DXBC" becomes 0x43425844. The parameter type admits only arrays of four
// characters plus the terminator.
constexpr uint32_t Tag(const char (&S)[5])
{
    return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
           uint32_t(uint8_t(S[3])) << 24;
}

// Unpacks from the low byte upward, the reverse of Tag. Bytes outside printable ASCII turn into
// '?', which keeps error messages readable and cannot match a tag that ReadContainer knows.
std::string TagText(uint32_t T)
{
    std::string S;
    for (int I = 0; I < 4; ++I) {
        char C = char(T >> (8 * I));
        S.push_back(C >= 0x20 && C < 0x7f ? C : '?');
    }
    return S;
}

std::vector<uint8_t> DwordBytes(const std::vector<uint32_t>& Words)
{
    ByteWriter W;
    for (uint32_t V : Words)
        W.U32(V);
    return W.Bytes;
}

} // namespace

std::vector<uint8_t> BuildContainer(const Shader& Source)
{
    // The order of these additions is the order in the output. ReadContainer accepts other orders
    // without recording them, so a rebuilt container comes out in this one.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Chunks;
    if (Source.Rdef)
        Chunks.emplace_back(Tag("RDEF"), EncodeReflection(*Source.Rdef, Source));
    Chunks.emplace_back(Tag("ISGN"), EncodeSignature(Source.Inputs));
    Chunks.emplace_back(Tag("OSGN"), EncodeSignature(Source.Outputs));
    Chunks.emplace_back(Tag("SHEX"), DwordBytes(EncodeProgram(Source)));
    // The 64-bit flags are stored as two words, low half first, as ReadContainer joins them.
    if (Source.FeatureFlags)
        Chunks.emplace_back(Tag("SFI0"), DwordBytes({uint32_t(*Source.FeatureFlags), uint32_t(*Source.FeatureFlags >> 32)}));
    // Raw words take precedence: the count is computed only when none were kept.
    if (Source.RawStatistics)
        Chunks.emplace_back(Tag("STAT"), DwordBytes(*Source.RawStatistics));
    else if (Source.HasStatistics)
        Chunks.emplace_back(Tag("STAT"), DwordBytes(ComputeStatistics(Source)));

    ByteWriter W;
    W.U32(Tag("DXBC"));
    // Reserves bytes 4 to 19 for the checksum, which is copied in at the end.
    for (int I = 0; I < 4; ++I)
        W.U32(0);
    W.U32(1);
    W.U32(0); // total size, patched
    W.U32(uint32_t(Chunks.size()));
    // The first chunk starts after the 32-byte header and one 4-byte offset per chunk. With three
    // chunks that is 44, and a 20-byte body there puts the second chunk at 44 + 8 + 20 = 72.
    size_t Offset = 32 + 4 * Chunks.size();
    for (const auto& Chunk : Chunks) {
        W.U32(uint32_t(Offset));
        Offset += 8 + Chunk.second.size();
    }
    for (const auto& Chunk : Chunks) {
        W.U32(Chunk.first);
        W.U32(uint32_t(Chunk.second.size()));
        W.Bytes.insert(W.Bytes.end(), Chunk.second.begin(), Chunk.second.end());
    }
    // The size must be in place before the checksum is taken over the buffer.
    W.PatchU32(24, uint32_t(W.Size()));
    // The checksum field still holds zeros here, while CheckContainer passes data with the field
    // filled, so ComputeChecksum must give the same result for both.
    const Checksum Sum = ComputeChecksum(W.Bytes.data(), W.Size());
    std::memcpy(W.Bytes.data() + 4, Sum.data(), Sum.size());
    return W.Bytes;
}

// Accepts only packed chunks in table order, without gaps or trailing bytes. Each returned Offset
// points at the chunk's tag, 8 bytes before its body, while Size counts the body alone.
std::vector<ChunkInfo> CheckContainer(const uint8_t* Data, size_t Size)
{
    ByteReader R(Data, Size, "container");
    if (Size < 32)
        throw DxbcError(0, "container: " + std::to_string(Size) + " bytes is shorter than the 32-byte header");
    if (R.U32(0) != Tag("DXBC"))
        throw DxbcError(0, "container: no DXBC magic");
    if (R.U32(20) != 1)
        throw DxbcError(0, "container: version " + std::to_string(R.U32(20)) + ", expected 1");
    const uint32_t Total = R.U32(24);
    if (Total != Size)
        throw DxbcError(0, "container: total size field " + std::to_string(Total) + " does not match the " +
                               std::to_string(Size) + " bytes given");
    const uint32_t Count = R.U32(28);
    // A chunk takes at least 12 bytes, 4 in the table and 8 for its own header. A 56-byte
    // container can therefore hold at most (56 - 32) / 12 = 2, and a larger count is refused
    // before the table is read.
    if (Count > (Size - 32) / 12)
        throw DxbcError(0, "container: chunk count " + std::to_string(Count) + " does not fit");
    std::vector<ChunkInfo> Chunks;
    size_t Expected = 32 + 4 * size_t(Count);
    for (uint32_t I = 0; I < Count; ++I) {
        const uint32_t Offset = R.U32(32 + 4 * size_t(I));
        // Each offset must equal the end of the chunk before it, which rules out overlaps and
        // repeated offsets.
        if (Offset != Expected)
            throw DxbcError(0, "container: chunk " + std::to_string(I) + " at offset " + std::to_string(Offset) +
                                   ", expected " + std::to_string(Expected) + " (chunks are packed in order)");
        // The 8 header bytes are checked before the size word is read from them, and that size
        // then sets the range of the body check.
        R.Need(Offset, 8);
        const uint32_t ChunkSize = R.U32(Offset + 4);
        R.Need(Offset + 8, ChunkSize);
        // ReadContainer copies bodies into Size / 4 words. A 6-byte body would get room for one
        // word and the copy would run past it.
        if (ChunkSize % 4 != 0)
            throw DxbcError(0, "container: chunk " + TagText(R.U32(Offset)) + " size is not a multiple of 4");
        Chunks.push_back({TagText(R.U32(Offset)), Offset, ChunkSize});
        Expected = Offset + 8 + size_t(ChunkSize);
    }
    if (Expected != Size)
        throw DxbcError(0, "container: " + std::to_string(Size - Expected) + " bytes after the last chunk");
    const Checksum Sum = ComputeChecksum(Data, Size);
    if (std::memcmp(Sum.data(), Data + 4, Sum.size()) != 0)
        throw DxbcError(0, "container: checksum does not match the contents");
    return Chunks;
}

Shader ReadContainer(const uint8_t* Data, size_t Size)
{
    const std::vector<ChunkInfo> Chunks = CheckContainer(Data, Size);
    Shader Result;
    // Points into Chunks, which is const and lives until the function returns.
    const ChunkInfo* Rdef = nullptr;
    bool HasProgram = false, HasInputs = false, HasOutputs = false;
    for (const ChunkInfo& C : Chunks) {
        const uint8_t* Body = Data + C.Offset + 8;
        if (C.Tag == "ISGN") {
            Result.Inputs = DecodeSignature(Body, C.Size, "ISGN");
            HasInputs = true;
        } else if (C.Tag == "OSGN") {
            Result.Outputs = DecodeSignature(Body, C.Size, "OSGN");
            HasOutputs = true;
        } else if (C.Tag == "SHEX") {
            // Copied rather than cast, because Body is a byte pointer that need not be aligned for
            // 32-bit access.
            std::vector<uint32_t> Words(C.Size / 4);
            std::memcpy(Words.data(), Body, C.Size);
            DecodeProgram(Words.data(), Words.size(), Result);
            HasProgram = true;
        } else if (C.Tag == "RDEF") {
            Rdef = &C;
        } else if (C.Tag == "SFI0") {
            if (C.Size != 8)
                throw DxbcError(0, "SFI0: expected 8 bytes, found " + std::to_string(C.Size));
            ByteReader R(Body, C.Size, "SFI0");
            Result.FeatureFlags = uint64_t(R.U32(0)) | uint64_t(R.U32(4)) << 32;
        } else if (C.Tag == "STAT") {
            std::vector<uint32_t> Words(C.Size / 4);
            std::memcpy(Words.data(), Body, C.Size);
            Result.RawStatistics = std::move(Words);
        } else {
            throw DxbcError(0, "chunk " + C.Tag + " is not supported");
        }
    }
    // Presence is tracked by flags and not by looking at the lists, since a chunk that is there
    // may still decode to an empty signature.
    if (!HasProgram || !HasInputs || !HasOutputs)
        throw DxbcError(0, "container lacks one of ISGN, OSGN and SHEX");
    // RDEF's target word depends on the program type, so it is read last.
    if (Rdef)
        Result.Rdef = DecodeReflection(Data + Rdef->Offset + 8, Rdef->Size, Result);
    // This waits until the other chunks are decoded, because the count is taken from the finished
    // Shader. Dropping equal words loses nothing, as BuildContainer computes them again when
    // HasStatistics is set.
    if (Result.RawStatistics && *Result.RawStatistics == ComputeStatistics(Result)) {
        Result.RawStatistics.reset();
        Result.HasStatistics = true;
    }
    return Result;
}

} // namespace QRVNativeInternal::Dxbc
