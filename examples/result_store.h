/*
 * A profile's result kept with everything that changes the answer, so that it is reused exactly
 * while none of it changed: the system identity text (GetSystemIdentityString, format 0, so a
 * driver update counts), a hash of the configuration document, the profile's name, the loaded
 * library's file version and how the result was obtained (the run settings: how many runs it
 * was judged over, the request's flags, the adapters left out). examples/first_launch.c and
 * qorvane-profile --cached keep their results this way. Plain C (C11 or C++), over the C library
 * alone.
 *
 * The store is one text file:
 *
 *   Qorvane result store 2
 *   Result: High
 *   Mask: 0x00000007
 *   Profile: Default
 *   Library: 0.1.0
 *   Settings: 1 run, highest result only
 *   Configuration: fnv1a64:cbf29ce484222325
 *   Identity bytes: 1234
 *   <exactly that many bytes of the identity text, and nothing after them>
 *
 * A store that does not read as one (cut short, another format) is no store: the host profiles
 * afresh and writes it over.
 */
#ifndef QORVANE_RESULT_STORE_H
#define QORVANE_RESULT_STORE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#define RESULT_STORE_HEADER "Qorvane result store 2"

typedef struct StoredResult {
    char Name[4 * 128 + 1];  /* the result name as UTF-8 */
    uint32_t Mask;
    char Profile[256];       /* as the host asked for it */
    char Library[64];        /* the library's file version */
    char Settings[512];      /* how the result was obtained, as the host words it; compared as text */
    char Configuration[32];  /* "fnv1a64:" and 16 hexadecimal digits */
    char* Identity;          /* not terminated; owned (malloc) when loaded */
    size_t IdentitySize;
} StoredResult;

/* A hash of the configuration document's bytes. FNV-1a is no defence against a forger, and
 * needs none: it tells that the document changed. */
static inline void HashConfiguration(const void* bytes, size_t size, char* out, size_t capacity) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ ((const unsigned char*)bytes)[i]) * 0x100000001B3ull;
    snprintf(out, capacity, "fnv1a64:%016llx", (unsigned long long)hash);
}

/* Reads "KEY: value\n" into `out`; 0 when the line is another one or does not fit. */
static inline int ReadStoreField(FILE* file, const char* key, char* out, size_t capacity) {
    char line[600];
    const size_t keyLength = strlen(key);
    if (fgets(line, sizeof(line), file) == NULL || strncmp(line, key, keyLength) != 0 || line[keyLength] != ':' ||
        line[keyLength + 1] != ' ')
        return 0;
    char* end = strchr(line, '\n');
    if (end == NULL) return 0;
    *end = '\0';
    const char* value = line + keyLength + 2;
    if (strlen(value) >= capacity) return 0;
    memcpy(out, value, strlen(value) + 1);
    return 1;
}

/* 1: read; 0: no store there; -1: a file that does not read as a store. */
static inline int LoadStoredResult(const char* path, StoredResult* stored) {
    memset(stored, 0, sizeof(*stored));
    FILE* file = fopen(path, "rb");
    if (file == NULL) return 0;
    char header[64], mask[16], size[24];
    char* end = NULL;
    unsigned long long identitySize = 0;
    int ok = fgets(header, sizeof(header), file) != NULL && strcmp(header, RESULT_STORE_HEADER "\n") == 0 &&
         ReadStoreField(file, "Result", stored->Name, sizeof(stored->Name)) &&
         ReadStoreField(file, "Mask", mask, sizeof(mask)) &&
         ReadStoreField(file, "Profile", stored->Profile, sizeof(stored->Profile)) &&
         ReadStoreField(file, "Library", stored->Library, sizeof(stored->Library)) &&
         ReadStoreField(file, "Settings", stored->Settings, sizeof(stored->Settings)) &&
         ReadStoreField(file, "Configuration", stored->Configuration, sizeof(stored->Configuration)) &&
         ReadStoreField(file, "Identity bytes", size, sizeof(size));
    if (ok) {
        stored->Mask = (uint32_t)strtoul(mask, &end, 16);
        ok = strncmp(mask, "0x", 2) == 0 && strlen(mask) == 10 && *end == '\0';
    }
    if (ok) {
        identitySize = strtoull(size, &end, 10);
        ok = size[0] >= '0' && size[0] <= '9' && *end == '\0' && identitySize <= UINT32_MAX;
    }
    if (ok) {
        stored->IdentitySize = (size_t)identitySize;
        stored->Identity = (char*)malloc(stored->IdentitySize + 1);
        ok = stored->Identity != NULL &&
             fread(stored->Identity, 1, stored->IdentitySize, file) == stored->IdentitySize && fgetc(file) == EOF;
    }
    fclose(file);
    if (!ok) {
        free(stored->Identity);
        memset(stored, 0, sizeof(*stored));
        return -1;
    }
    return 1;
}

/* Writes a new store beside the old one and renames it into place, so that a launch that stops
 * half-way leaves the old store or the new one, never a mix. 0 when it cannot (errno says why). */
static inline int SaveStoredResult(const char* path, const StoredResult* stored) {
    const size_t length = strlen(path) + 5;
    char* temporary = (char*)malloc(length);
    if (temporary == NULL) return 0;
    snprintf(temporary, length, "%s.new", path);
    FILE* file = fopen(temporary, "wb");
    int ok = file != NULL;
    if (ok) {
        ok = fprintf(file, RESULT_STORE_HEADER "\nResult: %s\nMask: 0x%08X\nProfile: %s\nLibrary: %s\nSettings: %s\n"
                     "Configuration: %s\nIdentity bytes: %zu\n", stored->Name, (unsigned)stored->Mask,
                     stored->Profile, stored->Library, stored->Settings, stored->Configuration,
                     stored->IdentitySize) > 0 &&
             fwrite(stored->Identity, 1, stored->IdentitySize, file) == stored->IdentitySize;
        ok = fclose(file) == 0 && ok;
    }
#if defined(_WIN32)
    ok = ok && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    ok = ok && rename(temporary, path) == 0;
#endif
    if (!ok) remove(temporary);
    free(temporary);
    return ok;
}

/* Profile names compare ignoring letter case, as the library finds profiles. */
static inline int SameProfile(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b + 32) : *b;
        if (x != y) return 0;
    }
    return *a == *b;
}

/* The line of `text` that begins at `*at`, its leading spaces left out, and `*at` moved past it;
 * 0 when the text has no more lines. */
static inline int NextIdentityLine(const char* text, size_t size, size_t* at, const char** line, int* length) {
    if (*at >= size) return 0;
    size_t start = *at, end = *at;
    while (end < size && text[end] != '\n') ++end;
    *at = end + 1;
    while (start < end && text[start] == ' ') ++start;
    *line = text + start;
    *length = (int)(end - start);
    return 1;
}

/* Where TellChanges says its lines (without a line feed). */
typedef void (*ResultStoreSay)(void* user, const char* line);

/* Says which line of the identity changed first, and whether it belongs to an adapter (below an
 * "Adapter#" line) or to the system as a whole. */
static inline void TellIdentityChange(ResultStoreSay say, void* user, const char* before, size_t beforeSize,
                                      const char* now, size_t nowSize) {
    char text[2 * 8192 + 64];
    size_t atBefore = 0, atNow = 0;
    int adapter = 0;
    for (;;) {
        const char *was = "", *is = "";
        int wasLength = 0, isLength = 0;
        const int hasWas = NextIdentityLine(before, beforeSize, &atBefore, &was, &wasLength);
        const int hasIs = NextIdentityLine(now, nowSize, &atNow, &is, &isLength);
        if (!hasWas && !hasIs) return;
        if (hasWas != hasIs || wasLength != isLength || memcmp(was, is, (size_t)isLength) != 0) {
            snprintf(text, sizeof(text), "the %s line changed: \"%.*s\", was \"%.*s\"", adapter ? "adapter" : "system",
                     isLength < 8192 ? isLength : 8192, is, wasLength < 8192 ? wasLength : 8192, was);
            say(user, text);
            return;
        }
        if (isLength >= 8 && memcmp(is, "Adapter#", 8) == 0) adapter = 1;
    }
}

/* Says one line for each of the five things that differ between the stored result and the
 * present launch; returns how many did (0: the stored result holds). */
static inline int TellChanges(const StoredResult* before, const StoredResult* now, ResultStoreSay say, void* user) {
    char text[sizeof(before->Settings) + sizeof(now->Settings) + 64];
    int changes = 0;
    if (strcmp(before->Library, now->Library) != 0) {
        snprintf(text, sizeof(text), "the library changed: version %s, was %s", now->Library, before->Library);
        say(user, text);
        ++changes;
    }
    if (strcmp(before->Configuration, now->Configuration) != 0) {
        say(user, "the configuration changed");
        ++changes;
    }
    if (!SameProfile(before->Profile, now->Profile)) {
        snprintf(text, sizeof(text), "the profile changed: %s, was %s", now->Profile, before->Profile);
        say(user, text);
        ++changes;
    }
    if (strcmp(before->Settings, now->Settings) != 0) {
        snprintf(text, sizeof(text), "the run settings changed: %s, was %s", now->Settings, before->Settings);
        say(user, text);
        ++changes;
    }
    if (before->IdentitySize != now->IdentitySize || memcmp(before->Identity, now->Identity, now->IdentitySize) != 0) {
        TellIdentityChange(say, user, before->Identity, before->IdentitySize, now->Identity, now->IdentitySize);
        ++changes;
    }
    return changes;
}

#endif /* QORVANE_RESULT_STORE_H */
