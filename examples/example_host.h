/*
 * What the example hosts share: reading a configuration file into a blob, the storage test file
 * and the second document that names it, the loaded library's file version, the user's cache
 * folder and the fixed UTF-16 text fields of the records. Plain C11 over the public header;
 * copy it along with an example, and include it before any other header.
 */
#ifndef QORVANE_EXAMPLE_HOST_H
#define QORVANE_EXAMPLE_HOST_H

/* dladdr, realpath, fsync and fileno are POSIX or GNU, not C11. */
#if !defined(_WIN32) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE 1
#endif

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <qorvane/qorvane.h>

#if defined(_WIN32)
typedef struct _stat64 ExampleFileStatus;
#define ExampleStat _stat64
#else
typedef struct stat ExampleFileStatus;
#define ExampleStat stat
#endif

/* Reads the whole file at `path` into a new blob, whatever its size up to what a blob holds
 * (4 GiB - 1 bytes). Says on standard error why it cannot and returns NULL then. */
static inline QRVBlob* ReadConfigurationFile(const char* path) {
    /* A file known too large is refused before a byte is read; a pipe is found out by reading. */
    ExampleFileStatus status;
    if (ExampleStat(path, &status) == 0 && (uint64_t)status.st_size > UINT32_MAX) {
        fprintf(stderr, "the configuration %s has %llu bytes, more than a blob holds (4 GiB - 1)\n", path,
                (unsigned long long)status.st_size);
        return NULL;
    }
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        fprintf(stderr, "cannot open the configuration %s: %s\n", path, strerror(errno));
        return NULL;
    }
    size_t size = 0, capacity = 1 << 16;
    char* bytes = malloc(capacity);
    int tooLarge = 0;
    while (bytes != NULL) {
        size += fread(bytes + size, 1, capacity - size, file);
        if (size < capacity) break; /* end of file or an error, told apart below */
        if (size > UINT32_MAX) { /* more than a blob can hold */
            tooLarge = 1;
            break;
        }
        char* larger = realloc(bytes, capacity * 2);
        if (larger == NULL) {
            free(bytes);
            bytes = NULL;
        } else {
            bytes = larger;
            capacity *= 2;
        }
    }
    const int readError = ferror(file);
    const int savedErrno = errno;
    fclose(file);

    QRVBlob* blob = NULL;
    if (bytes == NULL) {
        fprintf(stderr, "not enough memory to read the configuration %s\n", path);
    } else if (readError) {
        fprintf(stderr, "cannot read the configuration %s: %s\n", path, strerror(savedErrno));
    } else if (tooLarge) {
        fprintf(stderr, "the configuration %s has more bytes than a blob holds (4 GiB - 1)\n", path);
    } else if (size == 0) {
        fprintf(stderr, "the configuration %s is empty\n", path);
    } else {
        QRV_HRESULT hr = CreateBlob((uint32_t)size, &blob);
        if (hr < 0) {
            fprintf(stderr, "CreateBlob(%zu) failed: 0x%08X\n", size, (unsigned)hr);
            blob = NULL;
        } else {
            memcpy(blob->lpVtbl->GetBufferPointer(blob), bytes, size);
        }
    }
    free(bytes);
    return blob;
}

/* ASCII text into a fixed, terminated UTF-16 field (profile names). */
static inline void ToFixed(QRV_WCHAR* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i) out[i] = (QRV_WCHAR)(unsigned char)text[i];
    out[i] = 0;
}

/* A fixed UTF-16 field as UTF-8 in `out` (always terminated; cut at a whole character). */
static inline void FixedToUtf8(const QRV_WCHAR* text, size_t capacity, char* out, size_t outCapacity) {
    size_t used = 0;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; /* a lone surrogate */
        char encoded[4];
        size_t n;
        if (c < 0x80) {
            encoded[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            encoded[0] = (char)(0xC0 | (c >> 6));
            encoded[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            encoded[0] = (char)(0xE0 | (c >> 12));
            encoded[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            encoded[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        } else {
            encoded[0] = (char)(0xF0 | (c >> 18));
            encoded[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            encoded[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            encoded[3] = (char)(0x80 | (c & 0x3F));
            n = 4;
        }
        if (used + n >= outCapacity) break;
        memcpy(out + used, encoded, n);
        used += n;
    }
    if (outCapacity > 0) out[used] = '\0';
}

/* ---- The user's cache folder ---------------------------------------------------------- */

/* Makes the directory `path` and those above it that are missing. */
static inline int MakeDirectories(char* path) {
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash != NULL) *slash = '\0';
#if defined(_WIN32)
        const int made = _mkdir(path) == 0 || errno == EEXIST || (slash == path + 2 && path[1] == ':');
#else
        const int made = mkdir(path, 0700) == 0 || errno == EEXIST;
#endif
        if (slash != NULL) *slash = '/';
        if (!made) return 0;
        if (slash == NULL) return 1;
    }
}

/* "<cache folder>/<name>", made when missing: $XDG_CACHE_HOME, else ~/.cache (on Windows
 * %LOCALAPPDATA%). A new string to free; NULL, said on standard error, when there is none. */
static inline char* CacheDirectory(const char* name) {
    const char* base = NULL;
    const char* below = "";
#if defined(_WIN32)
    base = getenv("LOCALAPPDATA");
#else
    base = getenv("XDG_CACHE_HOME");
    if (base == NULL || base[0] != '/') { /* a relative value is to be ignored */
        base = getenv("HOME");
        below = "/.cache";
    }
#endif
    if (base == NULL || base[0] == '\0') {
        fprintf(stderr, "no cache folder (neither XDG_CACHE_HOME nor HOME is set)\n");
        return NULL;
    }
    const size_t length = strlen(base) + strlen(below) + strlen(name) + 2;
    char* path = malloc(length);
    if (path == NULL) return NULL;
    snprintf(path, length, "%s%s/%s", base, below, name);
    if (!MakeDirectories(path)) {
        fprintf(stderr, "cannot make the folder %s: %s\n", path, strerror(errno));
        free(path);
        return NULL;
    }
#if !defined(_WIN32)
    /* Ours alone: a link or another user's folder in its place is not written into. */
    struct stat status;
    if (lstat(path, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        fprintf(stderr, "%s is not a folder of this user's; refusing to use it\n", path);
        free(path);
        return NULL;
    }
#endif
    return path;
}

/* `directory` + "/" + `name` in a new string (NULL when out of memory). */
static inline char* JoinPath(const char* directory, const char* name) {
    const size_t length = strlen(directory) + strlen(name) + 2;
    char* path = malloc(length);
    if (path != NULL) snprintf(path, length, "%s/%s", directory, name);
    return path;
}

/* Puts the finished file `from` in place of `to` in one step. */
static inline int PutFileInPlace(const char* from, const char* to) {
#if defined(_WIN32)
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return rename(from, to) == 0;
#endif
}

/* ---- The storage test file -------------------------------------------------------------- */

/* The storage test reads the first 128 MiB of the file that the property StorageSpeedTestFile
 * names; the library never writes it. The examples keep one where qorvane-profile keeps its own,
 * so that the two share it: <cache folder>/qorvane/StorageSpeedTestFile.bin. */
#define EXAMPLE_STORAGE_TEST_FILE_BYTES (128ull << 20)
#define EXAMPLE_STORAGE_TEST_FILE "StorageSpeedTestFile.bin"

/* Random bytes (splitmix64): no file system or drive can compress or deduplicate them away. */
static inline void FillRandom(uint64_t* state, unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; i += 8) {
        uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = (unsigned char)(z >> (8 * k));
    }
}

/* 1: `path` is a regular file of exactly the size, all of it written (a sparse file's holes are
 * never read from the drive); 0: it is to be written; -1: something else stands there, which is
 * refused, never followed or replaced. */
static inline int StorageTestFileState(const char* path) {
#if defined(_WIN32)
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info)) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return -1;
    const uint64_t size = ((uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    return size == EXAMPLE_STORAGE_TEST_FILE_BYTES && !(info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE);
#else
    struct stat status;
    if (lstat(path, &status) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(status.st_mode)) return -1;
    return (uint64_t)status.st_size == EXAMPLE_STORAGE_TEST_FILE_BYTES &&
           (uint64_t)status.st_blocks * 512 >= EXAMPLE_STORAGE_TEST_FILE_BYTES;
#endif
}

/* Writes the file under a name of this process's and renames it into place when complete, so
 * that an interrupted launch, or one running beside it, never leaves a short file in its place. */
static inline int WriteStorageTestFile(const char* path) {
    const size_t length = strlen(path) + 32;
    char* partial = malloc(length);
    unsigned char* block = malloc(1 << 20);
    int ok = partial != NULL && block != NULL;
    FILE* file = NULL;
    if (ok) {
#if defined(_WIN32)
        snprintf(partial, length, "%s.%d.partial", path, _getpid());
#else
        snprintf(partial, length, "%s.%ld.partial", path, (long)getpid());
#endif
        file = fopen(partial, "wbx"); /* never through a link or over a file someone put there */
        ok = file != NULL;
    }
    uint64_t state = (uint64_t)time(NULL) ^ ((uint64_t)(uintptr_t)partial << 16);
    for (uint64_t left = EXAMPLE_STORAGE_TEST_FILE_BYTES; ok && left > 0; left -= 1 << 20) {
        FillRandom(&state, block, 1 << 20);
        ok = fwrite(block, 1, 1 << 20, file) == 1 << 20;
    }
    if (file != NULL) {
        ok = fflush(file) == 0 && ok;
#if !defined(_WIN32)
        ok = ok && fsync(fileno(file)) == 0; /* on the drive before it takes the final name */
#endif
        ok = fclose(file) == 0 && ok;
    }
    ok = ok && PutFileInPlace(partial, path);
    if (!ok) {
        fprintf(stderr, "cannot write the storage test file %s: %s\n", path, strerror(errno));
        if (partial != NULL) remove(partial);
    }
    free(block);
    free(partial);
    return ok;
}

/* The storage test file's path, written on the first call and reused afterwards. A new string to
 * free; NULL, said on standard error, when it cannot be had. */
static inline char* PrepareStorageTestFile(void) {
    char* directory = CacheDirectory("qorvane");
    if (directory == NULL) return NULL;
    char* path = JoinPath(directory, EXAMPLE_STORAGE_TEST_FILE);
    free(directory);
    if (path == NULL) return NULL;
    const int state = StorageTestFileState(path);
    if (state < 0) {
        fprintf(stderr, "%s is not a regular file; refusing to use it as the storage test file\n", path);
    } else if (state == 0) {
        printf("writing the storage test file %s (%llu MiB, once)\n", path,
               (unsigned long long)(EXAMPLE_STORAGE_TEST_FILE_BYTES >> 20));
        fflush(stdout);
        if (WriteStorageTestFile(path)) return path;
    } else {
        return path;
    }
    free(path);
    return NULL;
}

/* Appends `text` to the buffer as XML character data; 0 when a control character (no XML 1.0
 * text can hold one) or the buffer's end stops it. */
static inline int AppendXmlText(char* out, size_t capacity, size_t* used, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        const char* piece = *c == '&' ? "&amp;" : *c == '<' ? "&lt;" : *c == '>' ? "&gt;" : NULL;
        const size_t n = piece != NULL ? strlen(piece) : 1;
        if ((unsigned char)*c < 0x20 || *used + n >= capacity) return 0;
        memcpy(out + *used, piece != NULL ? piece : c, n);
        *used += n;
    }
    out[*used] = '\0';
    return 1;
}

/* The path as UTF-8, the document's encoding (on Windows the narrow functions give the ANSI code
 * page). A new string to free. */
static inline char* PathAsUtf8(const char* path) {
#if defined(_WIN32)
    const int wide = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
    wchar_t* text = wide > 0 ? malloc(sizeof(wchar_t) * (size_t)wide) : NULL;
    char* utf8 = NULL;
    if (text != NULL && MultiByteToWideChar(CP_ACP, 0, path, -1, text, wide) == wide) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
        utf8 = n > 0 ? malloc((size_t)n) : NULL;
        if (utf8 != NULL) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, n, NULL, NULL);
    }
    free(text);
    return utf8;
#else
    const size_t n = strlen(path) + 1; /* file names here are UTF-8 already */
    char* copy = malloc(n);
    if (copy != NULL) memcpy(copy, path, n);
    return copy;
#endif
}

/* Whether the document mentions the storage test at all: one that does not needs no file. Any
 * mention counts (a commented-out test, too), which costs at most a file never read. */
static inline int MentionsStorageTest(QRVBlob* document) {
    static const char name[] = "StorageSpeed";
    const char* bytes = (const char*)document->lpVtbl->GetBufferPointer(document);
    const size_t size = document->lpVtbl->GetBufferSize(document);
    for (size_t i = 0; i + sizeof(name) - 1 <= size; ++i)
        if (memcmp(bytes + i, name, sizeof(name) - 1) == 0) return 1;
    return 0;
}

/* After the host's configuration was read (its code in `hr`), reads a second document that
 * names the storage test file (written once), when the configuration mentions the storage test.
 * A property keeps the first value read, so a file the configuration names itself wins. Each
 * read discovers the adapters afresh, so this read's code replaces `hr`. QRV_E_FAIL when the
 * file cannot be had (said on standard error); `hr` itself when nothing was to be read. */
static inline QRV_HRESULT NameStorageTestFile(QRVContextHandle context, QRVBlob* document, QRV_HRESULT hr) {
    if (!MentionsStorageTest(document)) return hr;
    char* path = PrepareStorageTestFile();
    char* utf8 = path != NULL ? PathAsUtf8(path) : NULL;
    static const char head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Configuration><PropertyGroup><StorageSpeedTestFile>";
    static const char foot[] = "</StorageSpeedTestFile></PropertyGroup></Configuration>\n";
    const size_t capacity = sizeof(head) + sizeof(foot) + (utf8 != NULL ? 5 * strlen(utf8) : 0);
    char* text = utf8 != NULL ? malloc(capacity) : NULL;
    size_t used = sizeof(head) - 1;
    QRVBlob* properties = NULL;
    if (text != NULL) {
        memcpy(text, head, used);
        if (!AppendXmlText(text, capacity, &used, utf8)) {
            fprintf(stderr, "the storage test file's path cannot be written into XML: %s\n", path);
        } else {
            memcpy(text + used, foot, sizeof(foot));
            used += sizeof(foot) - 1;
            if (CreateBlob((uint32_t)used, &properties) >= 0)
                memcpy(properties->lpVtbl->GetBufferPointer(properties), text, used);
            else
                properties = NULL;
        }
    }
    free(text);
    free(utf8);
    free(path);
    if (properties == NULL) return QRV_E_FAIL;
    hr = ReadConfiguration(context, properties);
    properties->lpVtbl->Release(properties);
    return hr;
}

/* ReadConfiguration of the host's document, then NameStorageTestFile. QRV_DXGI_ERROR_UNSUPPORTED
 * (no usable adapter) lets the host groups run. */
static inline QRV_HRESULT ReadConfigurationWithStorageTestFile(QRVContextHandle context, QRVBlob* document) {
    const QRV_HRESULT hr = ReadConfiguration(context, document);
    if (hr < 0 && hr != QRV_DXGI_ERROR_UNSUPPORTED) return hr;
    return NameStorageTestFile(context, document, hr);
}

/* ---- The loaded library's version --------------------------------------------------------- */

/* The version of the library file this process loaded, read from the file (the header's
 * QRV_VERSION_STRING is the version built against, which may differ): the DLL's version
 * resource, or what follows ".so." in the name of the file libqorvane.so.0 resolves to. "unknown"
 * when it cannot be read. */
static inline void LibraryFileVersion(char* out, size_t capacity) {
    snprintf(out, capacity, "unknown");
#if defined(_WIN32)
    HMODULE module = NULL;
    wchar_t path[32768];
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCWSTR)(void*)&CreateContext, &module) ||
        GetModuleFileNameW(module, path, 32768) == 0)
        return;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    void* data = size > 0 ? malloc(size) : NULL;
    VS_FIXEDFILEINFO* info = NULL;
    UINT length = 0;
    if (data != NULL && GetFileVersionInfoW(path, 0, size, data) &&
        VerQueryValueW(data, L"\\", (void**)&info, &length) && length >= sizeof(*info))
        snprintf(out, capacity, "%u.%u.%u", (unsigned)HIWORD(info->dwFileVersionMS),
                 (unsigned)LOWORD(info->dwFileVersionMS), (unsigned)HIWORD(info->dwFileVersionLS));
    free(data);
#else
    Dl_info info;
    char resolved[PATH_MAX];
    if (!dladdr((void*)&CreateContext, &info) || info.dli_fname == NULL || realpath(info.dli_fname, resolved) == NULL)
        return;
    const char* name = strrchr(resolved, '/');
    const char* suffix = strstr(name != NULL ? name : resolved, ".so.");
    if (suffix != NULL && suffix[4] != '\0') snprintf(out, capacity, "%s", suffix + 4);
#endif
}

#endif /* QORVANE_EXAMPLE_HOST_H */
