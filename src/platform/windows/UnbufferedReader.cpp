// Unbuffered overlapped reads: CreateFileW with FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED,
// one manual-reset event per request id, and a wait-any over the events of the reads in flight.
#include "platform/UnbufferedReader.h"

#include <windows.h>

#include <array>

#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

namespace {

constexpr DWORD kEventAllAccess = 0x1F0003;  // EVENT_ALL_ACCESS

HRESULT Fail(HRESULT status, WideText& reason, std::u16string_view what) {
    reason = WideText(what) + u" (error " + FromAscii(std::to_string(HRESULT_CODE(status))) + u")";
    return status;
}

}  // namespace

struct UnbufferedReader::State {
    ~State() { Close(); }

    void Close() {
        CancelAndDrain();
        File.Reset();
        for (ScopedHandle& event : Events) event.Reset();
        Capacity = 0;
    }

    // A buffer may only go once the system is done with it, so every read is waited for,
    // cancelled or not.
    void CancelAndDrain() {
        if (InFlightCount == 0 || !File.Valid()) return;
        CancelIoEx(File.Get(), nullptr);  // ERROR_NOT_FOUND: all of them had finished already
        for (uint32_t id = 0; id < Capacity; ++id) {
            if (!InFlight[id]) continue;
            DWORD bytes = 0;
            // Waits for the read's end; a cancelled read ends with ERROR_OPERATION_ABORTED.
            if (!AtEndOfFile[id]) GetOverlappedResult(File.Get(), &Overlapped[id], &bytes, TRUE);
            InFlight[id] = false;
            AtEndOfFile[id] = false;
            --InFlightCount;
        }
    }

    ScopedHandle File;
    uint32_t Capacity = 0;
    std::array<OVERLAPPED, kMaxReadsInFlight> Overlapped{};
    std::array<ScopedHandle, kMaxReadsInFlight> Events;
    std::array<bool, kMaxReadsInFlight> InFlight{};
    std::array<bool, kMaxReadsInFlight> AtEndOfFile{};
    uint32_t InFlightCount = 0;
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
    const WideText terminated(path);
    ScopedHandle file(CreateFileW(AsWide(terminated), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED, nullptr));
    if (!file.Valid()) return Fail(LastErrorStatus(), reason, u"cannot open the file");
    // Only files on a drive: a pipe, a console or a serial port measure nothing, and reads of
    // them need not end.
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = u"the path does not name a regular file";
        return kBadFileType;
    }
    for (uint32_t id = 0; id < capacity; ++id) {
        Os->Events[id] = ScopedHandle(CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, kEventAllAccess));
        if (!Os->Events[id].Valid()) {
            const HRESULT status = LastErrorStatus();
            for (ScopedHandle& event : Os->Events) event.Reset();
            return Fail(status, reason, u"cannot create the events of the reads");
        }
    }
    Os->Capacity = capacity;
    Os->InFlight = {};
    Os->AtEndOfFile = {};
    Os->InFlightCount = 0;
    Os->File = std::move(file);
    return S_OK;
}

HRESULT UnbufferedReader::StartRead(uint32_t id, uint64_t offset, void* buffer, uint32_t bytes, WideText& reason) {
    if (!Os->File.Valid()) {
        reason = u"no file is open";
        return kUnexpected;
    }
    if (id >= Os->Capacity || Os->InFlight[id] || buffer == nullptr ||
        reinterpret_cast<uintptr_t>(buffer) % kUnbufferedAlignment != 0 || offset % kUnbufferedAlignment != 0 ||
        bytes % kUnbufferedAlignment != 0) {
        reason = u"a read request is busy or not aligned for unbuffered reads";
        return E_INVALIDARG;
    }
    OVERLAPPED& overlapped = Os->Overlapped[id];
    overlapped = OVERLAPPED{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    overlapped.hEvent = Os->Events[id].Get();  // ReadFile resets it
    Os->AtEndOfFile[id] = false;
    if (!ReadFile(Os->File.Get(), buffer, bytes, nullptr, &overlapped)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            // Refused at once for starting past the end: reported by WaitAny as a read of 0
            // bytes, as an end of file found later is.
            Os->AtEndOfFile[id] = true;
            SetEvent(overlapped.hEvent);
        } else if (error != ERROR_IO_PENDING && error != ERROR_SUCCESS) {
            return Fail(FailureFromWin32(error), reason, u"the read could not start");
        }
    }
    // Pending or already done: either way the event tells when the buffer is ours again.
    Os->InFlight[id] = true;
    ++Os->InFlightCount;
    return S_OK;
}

HRESULT UnbufferedReader::WaitAny(std::span<const uint32_t> inFlight, ReadCompletion& completion, WideText& reason) {
    // Waiting with nothing to wait for would never return.
    bool listed = !inFlight.empty() && inFlight.size() == Os->InFlightCount;
    for (uint32_t id : inFlight) listed = listed && id < Os->Capacity && Os->InFlight[id];
    if (!Os->File.Valid() || !listed) {
        reason = u"the reads to wait for are not the ones in flight";
        return E_INVALIDARG;
    }
    std::array<HANDLE, kMaxReadsInFlight> events{};
    for (size_t slot = 0; slot < inFlight.size(); ++slot) events[slot] = Os->Events[inFlight[slot]].Get();
    const DWORD count = static_cast<DWORD>(inFlight.size());
    const DWORD signalled = WaitForMultipleObjectsEx(count, events.data(), FALSE, INFINITE, FALSE);
    if (signalled >= WAIT_OBJECT_0 + count) return Fail(LastErrorStatus(), reason, u"waiting for a read failed");

    const size_t slot = signalled - WAIT_OBJECT_0;
    const uint32_t id = inFlight[slot];
    DWORD bytes = 0;
    DWORD error = ERROR_HANDLE_EOF;
    if (!Os->AtEndOfFile[id])
        error = GetOverlappedResultEx(Os->File.Get(), &Os->Overlapped[id], &bytes, 0, FALSE) ? ERROR_SUCCESS
                                                                                           : GetLastError();
    if (error == ERROR_IO_INCOMPLETE || error == WAIT_TIMEOUT)
        return Fail(FailureFromWin32(error), reason, u"a read was signalled before it had finished");
    Os->InFlight[id] = false;
    Os->AtEndOfFile[id] = false;
    --Os->InFlightCount;
    completion.Slot = slot;
    // The end of the file is no failure of the read: it transferred what there was.
    completion.Bytes = error == ERROR_SUCCESS || error == ERROR_HANDLE_EOF ? bytes : 0;
    completion.Status = error == ERROR_SUCCESS || error == ERROR_HANDLE_EOF ? S_OK : FailureFromWin32(error);
    if (FAILED(completion.Status)) Fail(completion.Status, reason, u"a read failed");
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
