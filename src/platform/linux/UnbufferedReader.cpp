#include "platform/UnbufferedReader.h"

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/UniqueHandle.h"
#include "platform/linux/ErrnoStatus.h"

namespace QRVNativeInternal::Platform {

namespace {

// Cancellation requests complete too; their user data is marked so they are told apart.
constexpr uint64_t kCancelTag = uint64_t{1} << 63;

struct FdTraits {
    using Type = int;
    static constexpr Type None = -1;
    static bool IsValid(int fd) { return fd >= 0; }
    static void Close(int fd) { ::close(fd); }
};
using ScopedFd = UniqueHandle<FdTraits>;

const char16_t* FileTypeName(mode_t mode) {
    if (S_ISDIR(mode)) return u"a directory";
    if (S_ISFIFO(mode)) return u"a pipe";
    if (S_ISCHR(mode)) return u"a character device";
    if (S_ISBLK(mode)) return u"a block device";
    if (S_ISSOCK(mode)) return u"a socket";
    return u"not a regular file";
}

HRESULT Fail(int error, WideText& reason, std::u16string_view what) {
    reason = WideText(what) + u": " + ErrnoText(error);
    return HResultFromErrno(error);
}

}  // namespace

struct UnbufferedReader::State {
    ~State() { Close(); }

    void Close() {
        CancelAndDrain();
        if (RingReady) io_uring_queue_exit(&Ring);
        RingReady = false;
        File.Reset();
        Capacity = 0;
    }

    void Complete(const io_uring_cqe& cqe, uint32_t& id, int& result) {
        id = UINT32_MAX;
        if (cqe.user_data & kCancelTag) {
            if (PendingCancels > 0) --PendingCancels;
            return;
        }
        if (cqe.user_data < Capacity && InFlight[cqe.user_data]) {
            id = static_cast<uint32_t>(cqe.user_data);
            InFlight[id] = false;
            --InFlightCount;
            result = cqe.res;
        }
    }

    // Submits what is queued and waits for one completion of any kind; false when the ring
    // itself fails.
    bool WaitOne(uint32_t& id, int& result, int& error) {
        for (;;) {
            if (io_uring_sq_ready(&Ring) > 0) {
                int submitted;
                do submitted = io_uring_submit(&Ring);
                while (submitted == -EINTR);
                // Waiting after a refused submission could wait for nothing. Entries the kernel
                // never took never touch their buffers.
                if (submitted < 0) {
                    error = -submitted;
                    return false;
                }
            }
            io_uring_cqe* cqe = nullptr;
            const int ret = io_uring_wait_cqe(&Ring, &cqe);
            if (ret == -EINTR) continue;
            if (ret < 0) {
                error = -ret;
                return false;
            }
            const io_uring_cqe copy = *cqe;
            io_uring_cqe_seen(&Ring, cqe);
            Complete(copy, id, result);
            return true;
        }
    }

    void CancelAndDrain() {
        if (!RingReady) return;
        for (uint32_t id = 0; id < Capacity; ++id) {
            if (!InFlight[id]) continue;
            io_uring_sqe* sqe = io_uring_get_sqe(&Ring);
            if (sqe == nullptr) {
                io_uring_submit(&Ring);
                sqe = io_uring_get_sqe(&Ring);
            }
            if (sqe == nullptr) break;  // the reads are still waited for below
            io_uring_prep_cancel64(sqe, id, 0);
            io_uring_sqe_set_data64(sqe, kCancelTag | id);
            ++PendingCancels;
        }
        io_uring_submit(&Ring);
        // A buffer may only go once the kernel is done with it, so every read is waited for,
        // cancelled or not. Reads of a regular file always finish.
        while (InFlightCount > 0 || PendingCancels > 0) {
            uint32_t id;
            int result;
            int error;
            if (!WaitOne(id, result, error)) break;
        }
    }

    ScopedFd File;
    io_uring Ring{};
    bool RingReady = false;
    uint32_t Capacity = 0;
    std::array<bool, kMaxReadsInFlight> InFlight{};
    uint32_t InFlightCount = 0;
    uint32_t PendingCancels = 0;
};

UnbufferedReader::UnbufferedReader() : Os(std::make_unique<State>()) {}
UnbufferedReader::~UnbufferedReader() = default;

bool UnbufferedReader::IsOpen() const { return Os->File.Valid(); }
uint32_t UnbufferedReader::ReadsInFlight() const { return Os->InFlightCount; }
void UnbufferedReader::CancelAndDrain() { Os->CancelAndDrain(); }
void UnbufferedReader::Close() { Os->Close(); }

HRESULT UnbufferedReader::Open(std::u16string_view path, uint32_t capacity, WideText& reason) {
    Close();
    if (const HRESULT hr = CheckOpenArguments(path, capacity, reason); FAILED(hr)) return hr;
    const std::string narrow = ToUtf8(path);

    // Look at what the path names before opening it for reading: opening a pipe can block, and
    // opening a device can have side effects.
    ScopedFd probe(::open(narrow.c_str(), O_PATH | O_CLOEXEC));
    if (!probe.Valid()) return Fail(errno, reason, u"cannot open the file");
    struct stat probed {};
    if (::fstat(probe.Get(), &probed) != 0) return Fail(errno, reason, u"cannot inspect the file");
    if (!S_ISREG(probed.st_mode)) {
        reason = WideText(u"the path names ") + FileTypeName(probed.st_mode) + u", not a regular file";
        return kBadFileType;
    }

    // Non-blocking, in case the path was replaced by a pipe in the meantime.
    ScopedFd file(::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.Valid()) return Fail(errno, reason, u"cannot open the file for reading");
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0) return Fail(errno, reason, u"cannot inspect the file");
    if (!S_ISREG(opened.st_mode) || opened.st_dev != probed.st_dev || opened.st_ino != probed.st_ino) {
        reason = u"the file changed while it was being opened";
        return kBadFileType;
    }

    // Unbuffered from here on, so the reads measure the drive and not the page cache.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0) return Fail(errno, reason, u"cannot read the file's flags");
    if (::fcntl(file.Get(), F_SETFL, (flags & ~O_NONBLOCK) | O_DIRECT) != 0) {
        const int error = errno;
        if (error == EINVAL) {
            reason = u"the file system does not allow unbuffered reads (O_DIRECT)";
            return kNotSupported;
        }
        return Fail(error, reason, u"cannot switch to unbuffered reads");
    }

    // Room for a completion of every read and of every cancellation.
    io_uring_params params{};
    params.flags = IORING_SETUP_CQSIZE;
    params.cq_entries = 2 * capacity;
    const int ret = io_uring_queue_init_params(capacity, &Os->Ring, &params);
    if (ret < 0) return Fail(-ret, reason, u"cannot set up asynchronous reads (io_uring)");
    Os->RingReady = true;
    Os->Capacity = capacity;
    Os->InFlight = {};
    Os->InFlightCount = 0;
    Os->PendingCancels = 0;
    Os->File = std::move(file);
    return S_OK;
}

HRESULT UnbufferedReader::StartRead(uint32_t id, uint64_t offset, void* buffer, uint32_t bytes, WideText& reason) {
    if (!Os->RingReady || !Os->File.Valid()) {
        reason = u"no file is open";
        return kUnexpected;
    }
    if (id >= Os->Capacity || Os->InFlight[id] || buffer == nullptr ||
        reinterpret_cast<uintptr_t>(buffer) % kUnbufferedAlignment != 0 || offset % kUnbufferedAlignment != 0 ||
        bytes % kUnbufferedAlignment != 0) {
        reason = u"a read request is busy or not aligned for unbuffered reads";
        return E_INVALIDARG;
    }
    io_uring_sqe* sqe = io_uring_get_sqe(&Os->Ring);
    if (sqe == nullptr) {
        reason = u"no room for another read";
        return kBusy;
    }
    io_uring_prep_read(sqe, Os->File.Get(), buffer, bytes, offset);
    io_uring_sqe_set_data64(sqe, id);
    // Queued reads go to the kernel together, with the next wait; from here on the kernel may own
    // the buffer, so the read counts as in flight.
    Os->InFlight[id] = true;
    ++Os->InFlightCount;
    return S_OK;
}

HRESULT UnbufferedReader::WaitAny(std::span<const uint32_t> inFlight, ReadCompletion& completion, WideText& reason) {
    // Waiting with nothing to wait for would never return.
    bool listed = !inFlight.empty() && inFlight.size() == Os->InFlightCount;
    for (uint32_t id : inFlight) listed = listed && id < Os->Capacity && Os->InFlight[id];
    if (!Os->RingReady || !listed) {
        reason = u"the reads to wait for are not the ones in flight";
        return E_INVALIDARG;
    }
    for (;;) {
        uint32_t id;
        int result = 0;
        int error = 0;
        if (!Os->WaitOne(id, result, error)) return Fail(error, reason, u"waiting for a read failed");
        if (id == UINT32_MAX) continue;  // a cancellation's own completion
        for (size_t slot = 0; slot < inFlight.size(); ++slot) {
            if (inFlight[slot] != id) continue;
            completion.Slot = slot;
            completion.Bytes = result > 0 ? static_cast<uint32_t>(result) : 0;
            completion.Status = result < 0 ? HResultFromErrno(-result) : S_OK;
            if (result < 0) reason = u"a read failed: " + ErrnoText(-result);
            return S_OK;
        }
    }
}

}  // namespace QRVNativeInternal::Platform
