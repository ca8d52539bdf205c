/*
 * The smallest host: reads a configuration file, runs one profile and prints the outcome, the
 * raw values and the XML report. Written in C against the public header alone (example_host.h
 * reads the file).
 *
 *   minimal_host CONFIGURATION.xml PROFILE
 */
#include <stdio.h>
#include <string.h>

#include <qorvane/qorvane.h>

#include "example_host.h"

/* Takes one configuration through the library's call order: create a context, read the document
   into it, run the profile, close the context. The run leaves its outcome in a fixed record,
   printed through a UTF-8 conversion, and in two blobs that are printed and released by the same
   helper. */
static void PrintFixed(const QRV_WCHAR* text, size_t capacity) {
    /* A UTF-16 unit becomes at most 3 bytes and a surrogate pair 4, so 128 units need at most 384
       bytes and the text is not cut. */
    char utf8[4 * 128 + 1];
    FixedToUtf8(text, capacity, utf8, sizeof(utf8));
    fputs(utf8, stdout);
}

/* Takes over the caller's reference, so the blob must not be used afterwards; NULL, as after a
   failed run, prints nothing. */
static void PrintBlob(const char* title, QRVBlob* blob) {
    if (blob == NULL) return;
    printf("---- %s (%zu bytes)\n", title, blob->lpVtbl->GetBufferSize(blob));
    fwrite(blob->lpVtbl->GetBufferPointer(blob), 1, blob->lpVtbl->GetBufferSize(blob), stdout);
    printf("\n");
    blob->lpVtbl->Release(blob);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s CONFIGURATION.xml PROFILE\n", argv[0]);
        return 2;
    }
    QRVBlob* document = ReadConfigurationFile(argv[1]);
    if (document == NULL) return 1;

    ContextDesc desc;
    memset(&desc, 0, sizeof(desc));
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    QRVContextHandle context = NULL;
    QRV_HRESULT hr = CreateContext(&desc, &context);
    if (hr < 0) {
        fprintf(stderr, "CreateContext failed: 0x%08X\n", (unsigned)hr);
        document->lpVtbl->Release(document);
        return 1;
    }

    hr = ReadConfiguration(context, document);
    document->lpVtbl->Release(document);
    /* This code is negative too, so it must be tested before the general failure branch, which
       would end the program. */
    if (hr == QRV_DXGI_ERROR_UNSUPPORTED) {
        fprintf(stderr, "no usable display adapter; host groups still run\n");
    } else if (hr < 0) {
        fprintf(stderr, "ReadConfiguration failed: 0x%08X\n", (unsigned)hr);
        CloseContext(context);
        return 1;
    }

    /* Static storage starts zeroed: no flags, no excluded adapters, and an empty result to print
       if an unknown profile leaves the record untouched. */
    static RunProfileRequest request;
    static RunProfileResult result;
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    ToFixed(request.ProfileName, 64, argv[2]);
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* report = NULL;
    QRVBlob* raw = NULL;
    hr = RunProfile(context, &request, &result, &report, &raw);
    printf("RunProfile: 0x%08X\nResult: ", (unsigned)hr);
    PrintFixed(result.ResultName, 128);
    printf(" (mask 0x%08X)\n", (unsigned)result.ResultMask);
    for (uint32_t i = 0; i < result.NumGroupResults; ++i) {
        printf("  group ");
        PrintFixed(result.GroupResults[i].GroupType, 64);
        printf(": ");
        PrintFixed(result.GroupResults[i].ResultName, 128);
        printf(" (mask 0x%08X, score %.3f)\n", (unsigned)result.GroupResults[i].ResultMask, result.GroupResults[i].Score);
    }
    /* Not conditional on hr: the report can exist although the raw-values blob failed, and still
       needs its release. */
    PrintBlob("raw values", raw);
    PrintBlob("report", report);
    CloseContext(context);
    return hr < 0 ? 1 : 0;
}
