// Unbuffered, asynchronous reads of one existing file: reads go to the drive, not the file cache,
// and several can be in flight at once from one thread.
//
// Requests are named by small ids [0, capacity) chosen by the caller, who also owns the buffers.
// A buffer must be aligned to kUnbufferedAlignment, and offsets and lengths must be multiples of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal::Platform {

constexpr size_t kUnbufferedAlignment = 4096;
constexpr uint32_t kMaxReadsInFlight = 64;

struct ReadCompletion {
    size_t Slot = 0;       // position in the caller's table of in-flight ids
    uint32_t Bytes = 0;    // bytes transferred (fewer at the end of the file)
    HRESULT Status = S_OK; // the read's own outcome
};

class UnbufferedReader {
public:
    UnbufferedReader();
    ~UnbufferedReader();  // cancels and drains what is in flight, then closes
    UnbufferedReader(const UnbufferedReader&) = delete;
    UnbufferedReader& operator=(const UnbufferedReader&) = delete;

    // Opens an existing regular file read-only for up to `capacity` reads in flight (at most
    // kMaxReadsInFlight). Anything else (a directory, a pipe, a device) is refused without
    // blocking. On failure `reason` says why, for people.
    HRESULT Open(std::u16string_view path, uint32_t capacity, WideText& reason);
    bool IsOpen() const;

    // Starts reading `bytes` at `offset` into `buffer` under request id `id` (not in flight).
    HRESULT StartRead(uint32_t id, uint64_t offset, void* buffer, uint32_t bytes, WideText& reason);

    // Waits, without time-out, until one of the reads in `inFlight` (ids, in the caller's slot
    // order) has finished, and reports its slot. Fails at once when `inFlight` is empty or names
    // an id that is not in flight.
    HRESULT WaitAny(std::span<const uint32_t> inFlight, ReadCompletion& completion, WideText& reason);

    // Cancels every read in flight and waits until none is left, so that their buffers may go.
    void CancelAndDrain();
    uint32_t ReadsInFlight() const;

    // CancelAndDrain, then closes the file.
    void Close();

private:
    // The checks Open makes on both platforms before touching the path: the capacity, and a path
    // that is empty or holds a NUL.
    static HRESULT CheckOpenArguments(std::u16string_view path, uint32_t capacity, WideText& reason);

    struct State;
    std::unique_ptr<State> Os;
};

}  // namespace QRVNativeInternal::Platform
