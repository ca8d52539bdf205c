// Windows half of loading the library: qorvane.dll beside the command, or from QRV_LIBRARY.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run/LibraryLoader.h"

namespace QorvaneCli {

namespace {

// Loads the library, binds its functions and reads its file version. Load tries the file beside
// the executable, then the path in QRV_LIBRARY, then the bare name, and stops at the first that
// loads. Handle owns the module until the destructor frees it, so the bound functions can be
// called only while the object lives. FileVersion needs a Load that got as far as setting Handle.
constexpr const wchar_t* LibraryName = L"qorvane.dll";

std::wstring ExecutableDirectory() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A return equal to the buffer size means the path was cut short, so it counts as a failure.
    if (length == 0 || length >= buffer.size()) return {};
    std::wstring path(buffer.data(), length);
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures; the length is passed explicitly, so the size includes no NUL.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

LoadedLibrary::~LoadedLibrary() {
    if (Handle) FreeLibrary(static_cast<HMODULE>(Handle));
}

bool LoadedLibrary::Load(std::string& error) {
    std::vector<std::wstring> candidates;
    if (const std::wstring directory = ExecutableDirectory(); !directory.empty()) {
        const std::wstring besideUs = directory + L"\\" + LibraryName;
        const DWORD attributes = GetFileAttributesW(besideUs.c_str());
        // A missing file is left out of the list, so its failure cannot be the error reported
        // below.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            candidates.push_back(besideUs);
    }
    if (const wchar_t* fromEnvironment = _wgetenv(L"QRV_LIBRARY"); fromEnvironment && *fromEnvironment)
        candidates.push_back(fromEnvironment);
    // The bare name comes last and leaves the choice of directory to the system's search order.
    candidates.push_back(LibraryName);

    HMODULE module = nullptr;
    DWORD lastError = 0;
    for (const std::wstring& candidate : candidates) {
        module = LoadLibraryW(candidate.c_str());
        if (module) {
            LoadedPath = Narrow(candidate);
            break;
        }
        // A later failure overwrites an earlier one, so the message carries the code of the last
        // candidate tried.
        lastError = GetLastError();
    }
    if (!module) {
        error = "cannot load the Qorvane library qorvane.dll (Windows error " + std::to_string(lastError) +
                "; set QRV_LIBRARY to its path)";
        return false;
    }
    // Handle is set before binding so that the destructor also frees a library that lacks a
    // function.
    Handle = module;
    QorvaneApi api;
    const auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    if (const char* missing = api.Bind(find)) {
        error = std::string("the library has no function ") + missing + " (" + LoadedPath + ")";
        return false;
    }
    // Functions is assigned only after every lookup has succeeded, so a failed Load leaves no
    // half-filled table there.
    Functions = api;
    return true;
}

std::string LoadedLibrary::FileVersion(std::string& file) const {
    if (!Handle) return "unknown";
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(Handle), path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return "unknown";
    // The path is asked of the loaded module because a bare name does not tell which file was
    // found.
    file = Narrow(std::wstring(path.data(), length));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    std::vector<unsigned char> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The size test comes first, so an empty buffer is never queried; fixed points into data and
    // is valid only as long as data is.
    if (size == 0 || !GetFileVersionInfoW(path.data(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return "unknown (the file has no version resource)";
    // Each 32-bit half packs two numbers: 0x00010002 and 0x00030004 give "1.2.3", the fourth
    // number being left out.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS));
}

std::optional<uint32_t> ListedDisplayDevices() { return std::nullopt; }

std::string UnmappableLibrary(const std::vector<std::string>&) { return {}; }

}  // namespace QorvaneCli
