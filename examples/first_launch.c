/*
 * Profile once, on the first launch, and keep the result: what a game does to choose its quality
 * level. The result name and mask are stored (result_store.h) with everything that changes the
 * answer: the system identity text, a hash of the configuration document, the profile's name,
 * the library's file version and the run settings (one run, the highest result only: fixed
 * here, but part of the key all the same). Later launches reuse the result while all of it is
 * unchanged and profile again when any of it changes (another adapter, another driver version,
 * more memory, new thresholds, another profile, a new library), saying which. A quality the
 * player chose overrides all of it.
 *
 *   first_launch [--quality NAME] [--software-adapters] CONFIGURATION.xml PROFILE
 *
 * --quality NAME: the player's choice (a game keeps it in its settings): used as it is; nothing
 * is profiled and the stored result is kept for when the choice is withdrawn.
 * --software-adapters: a software adapter (a CPU rasteriser such as lavapipe) counts too.
 * The store is $XDG_CACHE_HOME/qorvane-example/first-launch.txt (else ~/.cache/...; on Windows
 * %LOCALAPPDATA%\qorvane-example\first-launch.txt).
 *
 * The identity is taken after ReadConfiguration and before any profile run, the same way on
 * every launch: a run fills the processor fields of the record, so the text would differ after
 * one. Format 0 keeps the driver version lines, so a driver update counts as a change. The
 * storage test file is made only when a profile is to run.
 */
#include "example_host.h"
#include "result_store.h"

static void PrintLine(void* user, const char* line) {
    (void)user;
    printf("%s\n", line);
}

static int Profile(QRVContextHandle context, const char* profile, StoredResult* result) {
    static RunProfileRequest request;
    static RunProfileResult record;
    memset(&request, 0, sizeof(request));
    memset(&record, 0, sizeof(record));
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    request.Flags = QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY; /* one level to choose, not every level reached */
    ToFixed(request.ProfileName, 64, profile);
    record.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    printf("profiling with \"%s\" (this takes seconds; a game shows its loading screen meanwhile)\n", profile);
    fflush(stdout);
    /* Neither the report nor the raw values are wanted here. */
    const QRV_HRESULT hr = RunProfile(context, &request, &record, NULL, NULL);
    if (hr < 0) {
        /* The record then holds a partial mask, no verdict: nothing of it is kept. */
        fprintf(stderr, "RunProfile failed: 0x%08X; nothing is stored\n", (unsigned)hr);
        return 0;
    }
    FixedToUtf8(record.ResultName, 128, result->Name, sizeof(result->Name));
    result->Mask = record.ResultMask;
    printf("profiled: %s (mask 0x%08X)\n", result->Name, (unsigned)result->Mask);
    return 1;
}

int main(int argc, char** argv) {
    const char* override = NULL;
    uint32_t flags = 0;
    int first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--quality") == 0 && first + 1 < argc && override == NULL)
            override = argv[++first];
        else if (strcmp(argv[first], "--software-adapters") == 0)
            flags |= QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        else
            break;
    }
    if (argc - first != 2 || (override != NULL && override[0] == '\0')) {
        fprintf(stderr, "usage: first_launch [--quality NAME] [--software-adapters] CONFIGURATION.xml PROFILE\n");
        return 2;
    }
    const char* configuration = argv[first];
    const char* profile = argv[first + 1];
    if (override != NULL) {
        printf("quality: %s (the player's choice)\n", override);
        return 0;
    }

    char* directory = CacheDirectory("qorvane-example");
    char* store = directory != NULL ? JoinPath(directory, "first-launch.txt") : NULL;
    free(directory);
    if (store == NULL) fprintf(stderr, "the result is not kept\n");
    QRVBlob* document = ReadConfigurationFile(configuration);
    if (document == NULL) {
        free(store);
        return 1;
    }
    StoredResult now;
    memset(&now, 0, sizeof(now));
    HashConfiguration(document->lpVtbl->GetBufferPointer(document), document->lpVtbl->GetBufferSize(document),
                      now.Configuration, sizeof(now.Configuration));
    snprintf(now.Profile, sizeof(now.Profile), "%s", profile);
    LibraryFileVersion(now.Library, sizeof(now.Library));
    snprintf(now.Settings, sizeof(now.Settings), "1 run, highest result only"); /* as Profile() asks */

    ContextDesc desc;
    memset(&desc, 0, sizeof(desc));
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.Flags = flags;
    QRVContextHandle context = NULL;
    QRV_HRESULT hr = CreateContext(&desc, &context);
    if (hr >= 0) hr = ReadConfiguration(context, document);
    if (hr < 0 && hr != QRV_DXGI_ERROR_UNSUPPORTED) { /* without an adapter the host groups still run */
        fprintf(stderr, "%s failed: 0x%08X\n", context == NULL ? "CreateContext" : "ReadConfiguration", (unsigned)hr);
        if (context != NULL) CloseContext(context);
        document->lpVtbl->Release(document);
        free(store);
        return 1;
    }

    QRVBlob* text = NULL;
    const QRV_HRESULT identityHr = GetSystemIdentityString(context, 0, &text);
    if (identityHr < 0) {
        fprintf(stderr, "GetSystemIdentityString failed: 0x%08X\n", (unsigned)identityHr);
        CloseContext(context);
        document->lpVtbl->Release(document);
        free(store);
        return 1;
    }
    now.Identity = (char*)text->lpVtbl->GetBufferPointer(text);
    now.IdentitySize = text->lpVtbl->GetBufferSize(text);

    StoredResult stored;
    int known = 0;
    const int loaded = store != NULL ? LoadStoredResult(store, &stored) : 0;
    if (loaded > 0) {
        if (TellChanges(&stored, &now, PrintLine, NULL) == 0) {
            known = 1;
            snprintf(now.Name, sizeof(now.Name), "%s", stored.Name);
            now.Mask = stored.Mask;
            printf("reused: %s (mask 0x%08X), stored in %s\n", now.Name, (unsigned)now.Mask, store);
        }
        free(stored.Identity);
    } else if (store != NULL) {
        printf(loaded < 0 ? "the stored result cannot be read: profiling afresh\n" : "first launch\n");
    }

    int status = 0;
    if (!known) {
        hr = NameStorageTestFile(context, document, hr);
        if (hr < 0 && hr != QRV_DXGI_ERROR_UNSUPPORTED) {
            fprintf(stderr, "the storage test file cannot be named (0x%08X); nothing is profiled\n", (unsigned)hr);
            status = 1;
        } else if (!Profile(context, profile, &now)) {
            status = 1;
        } else if (store != NULL) {
            if (SaveStoredResult(store, &now))
                printf("stored in %s\n", store);
            else
                fprintf(stderr, "cannot store the result in %s: %s\n", store, strerror(errno));
        }
    }
    if (status == 0) printf("quality: %s\n", now.Name);

    text->lpVtbl->Release(text);
    document->lpVtbl->Release(document);
    CloseContext(context);
    free(store);
    return status;
}
