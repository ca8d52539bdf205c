/*
 * What the example hosts share: reading a configuration file into a blob and the fixed UTF-16
 * text fields of the records. Plain C11 over the public header; copy it along with an example.
 */
#ifndef QORVANE_EXAMPLE_HOST_H
#define QORVANE_EXAMPLE_HOST_H

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sys/stat.h>
#include <sys/types.h>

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
static QRVBlob* ReadConfigurationFile(const char* path) {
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
static void ToFixed(QRV_WCHAR* out, size_t capacity, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i) out[i] = (QRV_WCHAR)(unsigned char)text[i];
    out[i] = 0;
}

/* A fixed UTF-16 field as UTF-8 in `out` (always terminated; cut at a whole character). */
static void FixedToUtf8(const QRV_WCHAR* text, size_t capacity, char* out, size_t outCapacity) {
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

#endif /* QORVANE_EXAMPLE_HOST_H */
