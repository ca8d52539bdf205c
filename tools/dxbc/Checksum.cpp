/*
 * Computes a 16-byte digest by running the MD5 block function over a container from byte 20 on,
 * with its own layout for the end of the message. ComputeChecksum feeds the full 64-byte blocks to
 * Compress, then builds one or two closing blocks from the remaining bytes. The four state words
 * carry the result from block to block, so the blocks must go in order.
 */
#include "Checksum.h"

#include <cstring>

namespace QRVNativeInternal::Dxbc {
namespace {

// N must be 1 to 31, because a shift by 32 is undefined; the shifts in S lie between 4 and 23.
constexpr uint32_t Rotl(uint32_t X, int N) { return (X << N) | (X >> (32 - N)); }

// RFC 1321 constants: sin-derived additive terms and per-round shifts.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Mixes one 64-byte block into State. The block is read byte by byte as sixteen little-endian
// words, so it needs no alignment.
void Compress(uint32_t State[4], const uint8_t* Block)
{
    uint32_t M[16];
    for (int I = 0; I < 16; ++I)
        M[I] = uint32_t(Block[4 * I]) | uint32_t(Block[4 * I + 1]) << 8 | uint32_t(Block[4 * I + 2]) << 16 |
               uint32_t(Block[4 * I + 3]) << 24;
    uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    for (int I = 0; I < 64; ++I) {
        uint32_t F;
        int G;
        // Every 16 steps the mixing function and the word order change. Step 17, for example,
        // reads word (5 * 17 + 1) % 16 = 6.
        if (I < 16) {
            F = (B & C) | (~B & D);
            G = I;
        } else if (I < 32) {
            F = (D & B) | (~D & C);
            G = (5 * I + 1) % 16;
        } else if (I < 48) {
            F = B ^ C ^ D;
            G = (3 * I + 5) % 16;
        } else {
            F = C ^ (B | ~D);
            G = (7 * I) % 16;
        }
        // D is saved before the shift overwrites it, and A is replaced last because the new B
        // still needs the old one.
        uint32_t Next = D;
        D = C;
        C = B;
        B = B + Rotl(A + F + K[I] + M[G], S[I]);
        A = Next;
    }
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

void PutU32(uint8_t* Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out[I] = uint8_t(V >> (8 * I));
}

} // namespace

Checksum ComputeChecksum(const uint8_t* Data, size_t Size)
{
    uint32_t State[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const uint8_t* Message = Data + 20;
    // Size must be at least 20, or this subtraction wraps. The first 20 bytes have no effect on
    // the result.
    const size_t Length = Size - 20;
    const size_t FullBlocks = Length / 64;
    for (size_t I = 0; I < FullBlocks; ++I)
        Compress(State, Message + 64 * I);

    // The bit count moves to the front of the last block and the final dword is (bits >> 2) | 1.
    const size_t Rest = Length % 64;
    const uint8_t* Tail = Message + 64 * FullBlocks;
    // For 100 message bytes there is one full block, Rest is 36, Bits is 800 and Last is 201. The
    // bit count is kept modulo 2^32.
    const uint32_t Bits = uint32_t(Length * 8);
    const uint32_t Last = (Bits >> 2) | 1;
    uint8_t Block[64] = {};
    // The count takes 4 bytes, the marker 1 and the final word 4, so at most 55 bytes fit. With
    // Rest at 55 the marker lands on byte 59, just before the final word.
    if (Rest < 56) {
        PutU32(Block, Bits);
        std::memcpy(Block + 4, Tail, Rest);
        Block[4 + Rest] = 0x80;
        PutU32(Block + 60, Last);
        Compress(State, Block);
    } else {
        // With 56 or more bytes left, the tail and marker fill a block of their own, without the
        // count in front. The count and final word go into a second block that is otherwise zero.
        std::memcpy(Block, Tail, Rest);
        Block[Rest] = 0x80;
        Compress(State, Block);
        uint8_t Second[64] = {};
        PutU32(Second, Bits);
        PutU32(Second + 60, Last);
        Compress(State, Second);
    }

    Checksum Result{};
    for (int I = 0; I < 4; ++I)
        PutU32(Result.data() + 4 * I, State[I]);
    return Result;
}

} // namespace QRVNativeInternal::Dxbc
