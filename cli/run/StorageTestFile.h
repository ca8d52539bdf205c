// The file the storage test reads. The library never creates it; this command does, once, in
// the user's cache directory, and reuses it afterwards. linux/StorageTestFile.cpp and
// windows/StorageTestFile.cpp hold the platform halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QorvaneCli {

// The storage test reads its first 128 MiB.
constexpr uint64_t StorageTestFileDefaultBytes = 128ull << 20;

// Makes sure the cache file exists as a regular file of exactly `bytes` bytes of random data,
// written under a temporary name of its own and linked or renamed into place when complete. A symbolic link or
// anything but a regular file in its place is refused, never followed or replaced.
// Runs started together each write a file of their own; the first to finish puts its file in
// place and the others use it. A file with holes (fewer bytes on disk than its size, which the
// storage test would read from memory) is made again, and `rebuilt` says so in one line.
bool EnsureStorageTestFile(uint64_t bytes, std::string& path, bool& created, std::string& rebuilt, std::string& error);

// A warning when the file at `path` is sparse (a file the configuration names, measured as it
// is); empty otherwise.
std::string SparseFileWarning(const std::string& path);

// What a person can do instead when the file cannot be made: for the end of the error line.
const char* StorageTestFileAlternatives();

// Incompressible filler: a splitmix64 stream, so that no file system or drive can shortcut
// the reads by compressing or deduplicating the blocks.
inline void FillRandom(uint64_t& state, unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; i += 8) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<unsigned char>(z >> (8 * k));
    }
}

}  // namespace QorvaneCli
