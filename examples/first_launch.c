/*
 * Profile once, on the first launch, and keep the result: what a game does to choose its quality
 * level. The result name and mask are stored with the system identity text in the user's cache
 * directory; later launches reuse them while the identity text is unchanged and profile again
 * when it changes (another adapter, another driver version, more memory). A quality the player
 * chose overrides all of it.
 *
 *   first_launch [--quality NAME] CONFIGURATION.xml PROFILE
 *
 * --quality NAME: the player's choice (a game keeps it in its settings): used as it is; nothing
 * is profiled and the stored result is kept for when the choice is withdrawn.
 * The store is $XDG_CACHE_HOME/qorvane-example/first-launch.txt (else ~/.cache/...; on Windows
 * %LOCALAPPDATA%\qorvane-example\first-launch.txt).
 *
 * The identity is taken after ReadConfiguration and before any profile run, the same way on
 * every launch: a run fills the processor fields of the record, so the text would differ after
 * one. Format 0 keeps the driver version lines, so a driver update counts as a change.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include <qorvane/qorvane.h>

#include "example_host.h"

#define STORE_HEADER "Qorvane first launch 1"
#define STORE_DIRECTORY "qorvane-example"
#define STORE_FILE "first-launch.txt"

typedef struct Quality {
    char Name[4 * 128 + 1];
    uint32_t Mask;
} Quality;

typedef struct Bytes {
    char* Data;
    size_t Size;
} Bytes;

/* Makes the directory `path` and those above it that are missing. */
static int MakeDirectories(char* path) {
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

/* The store's path, making its directory on the way; NULL when there is no cache directory. */
static char* StorePath(void) {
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
    if (base == NULL || base[0] == '\0') return NULL;
    const size_t length = strlen(base) + strlen(below) + sizeof(STORE_DIRECTORY) + sizeof(STORE_FILE) + 2;
    char* path = malloc(length);
    if (path == NULL) return NULL;
    snprintf(path, length, "%s%s/%s", base, below, STORE_DIRECTORY);
    if (!MakeDirectories(path)) {
        fprintf(stderr, "cannot make the directory %s: %s\n", path, strerror(errno));
        free(path);
        return NULL;
    }
    snprintf(path, length, "%s%s/%s/%s", base, below, STORE_DIRECTORY, STORE_FILE);
    return path;
}

/* The stored quality and identity. 0: none stored, or a store that cannot be read as one (it is
 * then profiled afresh and overwritten). */
static int LoadStore(const char* path, Quality* quality, Bytes* identity) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return 0;
    char line[sizeof(STORE_HEADER) + sizeof(quality->Name) + 8]; /* "Result: NAME\n" */
    unsigned long long size = 0;
    unsigned mask = 0;
    int ok = fgets(line, sizeof(line), file) != NULL && strcmp(line, STORE_HEADER "\n") == 0 &&
             fgets(line, sizeof(line), file) != NULL && strncmp(line, "Result: ", 8) == 0 &&
             strchr(line, '\n') != NULL;
    if (ok) {
        *strchr(line, '\n') = '\0';
        ok = strlen(line + 8) < sizeof(quality->Name);
    }
    if (ok) {
        memcpy(quality->Name, line + 8, strlen(line + 8) + 1);
        ok = fscanf(file, "Mask: 0x%8X\nIdentity bytes: %llu", &mask, &size) == 2 && fgetc(file) == '\n' &&
             size <= UINT32_MAX;
    }
    if (ok) {
        quality->Mask = mask;
        identity->Size = (size_t)size;
        identity->Data = malloc(identity->Size + 1);
        ok = identity->Data != NULL && fread(identity->Data, 1, identity->Size, file) == identity->Size &&
             fgetc(file) == EOF;
        if (!ok) {
            free(identity->Data);
            identity->Data = NULL;
        }
    }
    fclose(file);
    return ok;
}

/* Writes a new store beside the old one and renames it into place, so that a launch that stops
 * half-way leaves the old store or the new one, never a mix. */
static int SaveStore(const char* path, const Quality* quality, const Bytes* identity) {
    const size_t length = strlen(path) + 5;
    char* temporary = malloc(length);
    if (temporary == NULL) return 0;
    snprintf(temporary, length, "%s.new", path);
    FILE* file = fopen(temporary, "wb");
    int ok = file != NULL;
    if (ok) {
        ok = fprintf(file, STORE_HEADER "\nResult: %s\nMask: 0x%08X\nIdentity bytes: %zu\n", quality->Name,
                     (unsigned)quality->Mask, identity->Size) > 0 &&
             fwrite(identity->Data, 1, identity->Size, file) == identity->Size;
        ok = fclose(file) == 0 && ok;
    }
#if defined(_WIN32)
    ok = ok && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    ok = ok && rename(temporary, path) == 0;
#endif
    if (!ok) {
        fprintf(stderr, "cannot store the result in %s: %s\n", path, strerror(errno));
        remove(temporary);
    }
    free(temporary);
    return ok;
}

/* Says which line of the identity changed first, so that the reason to profile again is seen. */
static void TellChange(const Bytes* before, const Bytes* now) {
    size_t start = 0, i = 0;
    while (i < before->Size && i < now->Size && before->Data[i] == now->Data[i]) {
        if (now->Data[i] == '\n') start = i + 1;
        ++i;
    }
    size_t endBefore = start, endNow = start;
    while (endBefore < before->Size && before->Data[endBefore] != '\n') ++endBefore;
    while (endNow < now->Size && now->Data[endNow] != '\n') ++endNow;
    printf("the system changed since the last profile: \"%.*s\" was \"%.*s\"\n", (int)(endNow - start),
           now->Data + start, (int)(endBefore - start), before->Data + start);
}

static int Profile(QRVContextHandle context, const char* profile, Quality* quality) {
    static RunProfileRequest request;
    static RunProfileResult result;
    memset(&request, 0, sizeof(request));
    memset(&result, 0, sizeof(result));
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    request.Flags = QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY; /* one level to choose, not every level reached */
    ToFixed(request.ProfileName, 64, profile);
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    printf("profiling with \"%s\" (this takes seconds; a game shows its loading screen meanwhile)\n", profile);
    fflush(stdout);
    /* Neither the report nor the raw values are wanted here. */
    const QRV_HRESULT hr = RunProfile(context, &request, &result, NULL, NULL);
    if (hr < 0) {
        fprintf(stderr, "RunProfile failed: 0x%08X; nothing is stored\n", (unsigned)hr);
        return 0;
    }
    FixedToUtf8(result.ResultName, 128, quality->Name, sizeof(quality->Name));
    quality->Mask = result.ResultMask;
    printf("profiled: %s (mask 0x%08X)\n", quality->Name, (unsigned)quality->Mask);
    return 1;
}

int main(int argc, char** argv) {
    const char* override = NULL;
    if (argc == 5 && strcmp(argv[1], "--quality") == 0) {
        override = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || (override != NULL && override[0] == '\0')) {
        fprintf(stderr, "usage: first_launch [--quality NAME] CONFIGURATION.xml PROFILE\n");
        return 2;
    }
    if (override != NULL) {
        printf("quality: %s (the player's choice)\n", override);
        return 0;
    }

    char* store = StorePath();
    if (store == NULL) fprintf(stderr, "no cache directory: the result is not kept\n");
    QRVBlob* document = ReadConfigurationFile(argv[1]);
    if (document == NULL) {
        free(store);
        return 1;
    }
    ContextDesc desc;
    memset(&desc, 0, sizeof(desc));
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    QRVContextHandle context = NULL;
    QRV_HRESULT hr = CreateContext(&desc, &context);
    if (hr >= 0) hr = ReadConfiguration(context, document);
    document->lpVtbl->Release(document);
    if (hr < 0 && hr != QRV_DXGI_ERROR_UNSUPPORTED) { /* without an adapter the host groups still run */
        fprintf(stderr, "%s failed: 0x%08X\n", context == NULL ? "CreateContext" : "ReadConfiguration", (unsigned)hr);
        if (context != NULL) CloseContext(context);
        free(store);
        return 1;
    }

    QRVBlob* text = NULL;
    hr = GetSystemIdentityString(context, 0, &text);
    if (hr < 0) {
        fprintf(stderr, "GetSystemIdentityString failed: 0x%08X\n", (unsigned)hr);
        CloseContext(context);
        free(store);
        return 1;
    }
    Bytes identity = {(char*)text->lpVtbl->GetBufferPointer(text), text->lpVtbl->GetBufferSize(text)};

    Quality quality = {"", 0};
    Bytes stored = {NULL, 0};
    int known = 0;
    if (store != NULL && LoadStore(store, &quality, &stored)) {
        if (stored.Size == identity.Size && memcmp(stored.Data, identity.Data, identity.Size) == 0) {
            known = 1;
            printf("reused: %s (mask 0x%08X), stored in %s\n", quality.Name, (unsigned)quality.Mask, store);
        } else {
            TellChange(&stored, &identity);
        }
    } else if (store != NULL) {
        FILE* existing = fopen(store, "rb");
        printf(existing != NULL ? "the stored result cannot be read: profiling afresh\n" : "first launch\n");
        if (existing != NULL) fclose(existing);
    }

    int status = 0;
    if (!known) {
        if (!Profile(context, argv[2], &quality))
            status = 1;
        else if (store != NULL && SaveStore(store, &quality, &identity))
            printf("stored in %s\n", store);
    }
    if (status == 0) printf("quality: %s\n", quality.Name);

    free(stored.Data);
    text->lpVtbl->Release(text);
    CloseContext(context);
    free(store);
    return status;
}
