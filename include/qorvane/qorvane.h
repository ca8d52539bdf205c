/*
 * Qorvane — hardware profiling library, C interface.
 *
 * Seven functions, plain records with a leading StructureVersion, an opaque context and
 * reference-counted blobs (ID3DBlob). Every function returns an HRESULT.
 *
 * Include the Direct3D headers (Windows SDK or vkd3d) before this one if the host uses them;
 * otherwise this header declares a blob interface with the same layout and calling convention.
 *
 * What an embedder must plan for:
 * - Every function blocks its caller until done; there is no callback and no cancelling.
 *   ReadConfiguration discovers the adapters and creates a device on each. RunProfile measures:
 *   a host-only profile takes a fraction of a second to a few seconds (the storage test reads
 *   its file), a profile with adapter groups seconds to tens of seconds per adapter: the built-in
 *   Default profile of qorvane-profile took 8 to 29 s on a software adapter (lavapipe) on a shared
 *   15-thread machine, depending on its load. Call it from a worker thread, never from a UI or
 *   render thread, and keep the result (examples/first_launch.c profiles once and again only when
 *   GetSystemIdentityString changes).
 * - Threads: any thread may call any function, and separate contexts are independent; one context
 *   takes one call at a time (see "Threads" below).
 * - On Linux, vkd3d and its shader compiler print "fixme:" lines on standard error. Setting
 *   VKD3D_DEBUG=none and VKD3D_SHADER_DEBUG=none in the environment before the library is loaded
 *   silences them (setenv before dlopen, or in the host's launcher); the library itself writes
 *   nothing to standard output or standard error.
 * - On Windows, ReadConfiguration asks WMI for the display drivers: it joins the multithreaded
 *   COM apartment on the calling thread for the query (a thread already in a single-threaded
 *   apartment stays in it) and sets the process's COM security, once. A host that set COM security
 *   itself before makes that inventory fail, and ReadConfiguration returns
 *   QRV_DXGI_ERROR_UNSUPPORTED.
 */
#ifndef QORVANE_QORVANE_H
#define QORVANE_QORVANE_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header and of the library built with it. The build refuses to configure
 * when these differ from the project's version, so the header, the library's file version and the
 * packages always carry one number. The loaded library's version is read from its file (the
 * versioned name of the .so, the DLL's version resource), not asked of the library. */
#define QRV_VERSION_MAJOR 0
#define QRV_VERSION_MINOR 1
#define QRV_VERSION_PATCH 0
#define QRV_VERSION_STRING "0.1.0"

#if defined(_WIN32)
#include <windows.h>
#include <d3dcommon.h>
#endif

/* ---- Basic types ------------------------------------------------------------------------- */

#if defined(_WIN32) || defined(__VKD3D_WINDOWS_H)
typedef HRESULT QRV_HRESULT;
#else
typedef int32_t QRV_HRESULT;
#endif

/* One UTF-16 code unit of the fixed text arrays in the records. */
#if defined(_WIN32)
typedef wchar_t QRV_WCHAR;
#elif defined(__cplusplus)
typedef char16_t QRV_WCHAR;
#else
typedef uint16_t QRV_WCHAR;
#endif

#if defined(_WIN32)
#define QRV_CALL __stdcall
#elif defined(__x86_64__)
/* Blob methods use the Windows calling convention on every platform, as vkd3d's COM objects do. */
#define QRV_CALL __attribute__((ms_abi))
#else
#define QRV_CALL
#endif

#if defined(_WIN32)
#define QRV_API __declspec(dllimport)
#ifdef QRV_BUILDING_LIBRARY
#undef QRV_API
#define QRV_API __declspec(dllexport)
#endif
#else
#define QRV_API __attribute__((visibility("default")))
#endif

/* The blob interface (ID3DBlob). */
#if defined(_WIN32) || defined(__ID3D10Blob_INTERFACE_DEFINED__)
typedef ID3D10Blob QRVBlob;
typedef GUID QRVGuid;
#else
typedef struct QRVGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} QRVGuid;
#if defined(__cplusplus)
struct QRVBlob {
    virtual QRV_HRESULT QRV_CALL QueryInterface(const QRVGuid& riid, void** object) = 0;
    virtual uint32_t QRV_CALL AddRef() = 0;
    virtual uint32_t QRV_CALL Release() = 0;
    virtual void* QRV_CALL GetBufferPointer() = 0;
    virtual size_t QRV_CALL GetBufferSize() = 0;
};
#else
typedef struct QRVBlob QRVBlob;
typedef struct QRVBlobVtbl {
    QRV_HRESULT(QRV_CALL* QueryInterface)(QRVBlob* self, const QRVGuid* riid, void** object);
    uint32_t(QRV_CALL* AddRef)(QRVBlob* self);
    uint32_t(QRV_CALL* Release)(QRVBlob* self);
    void*(QRV_CALL* GetBufferPointer)(QRVBlob* self);
    size_t(QRV_CALL* GetBufferSize)(QRVBlob* self);
} QRVBlobVtbl;
struct QRVBlob {
    const QRVBlobVtbl* lpVtbl;
};
#endif
#endif

/* Opaque profiling context. */
typedef void* QRVContextHandle;

/* ---- Status codes ------------------------------------------------------------------------ */

#define QRV_S_OK ((QRV_HRESULT)0)
#define QRV_S_FALSE ((QRV_HRESULT)1)
#define QRV_E_FAIL ((QRV_HRESULT)0x80004005)
#define QRV_E_OUTOFMEMORY ((QRV_HRESULT)0x8007000E)
#define QRV_E_INVALIDARG ((QRV_HRESULT)0x80070057)
#define QRV_DXGI_ERROR_NOT_FOUND ((QRV_HRESULT)0x887A0002)
#define QRV_DXGI_ERROR_UNSUPPORTED ((QRV_HRESULT)0x887A0004)
/* The GPU did not finish submitted work within a minute: the run stops, and every later test of
   that adapter's group fails the same way (the device is taken for hung). */
#define QRV_DXGI_ERROR_DEVICE_HUNG ((QRV_HRESULT)0x887A0006)
/* The configuration document carries a DOCTYPE (XmlLite's WC_E_DTDPROHIBITED). */
#define QRV_WC_E_DTDPROHIBITED ((QRV_HRESULT)0xC00CEE4F)
/* Bounds of a configuration document, the same on every platform, in the style of XmlLite's
   reader limits (SC_E_MAXELEMENTDEPTH is 0xC00CEE81): an element with more than 256 attributes,
   or a text node longer than 10,000,000 bytes of the document. Reading stops there; what came
   before it is kept, as for any malformed document. */
#define QRV_XML_E_TOO_MANY_ATTRIBUTES ((QRV_HRESULT)0xC00CEE83)
#define QRV_XML_E_TEXT_TOO_LONG ((QRV_HRESULT)0xC00CEE84)
/* A GpuNameMapping number does not parse or lies outside the 32-bit signed range
   (HRESULT_FROM_WIN32(ERROR_INVALID_DATA)). */
#define QRV_E_INVALIDDATA ((QRV_HRESULT)0x8007000D)
/* A profile run needs more than QRV_MAX_GROUP_RESULTS group passes
   (HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)). */
#define QRV_E_TOO_MANY_GROUP_RUNS ((QRV_HRESULT)0x8007007A)
/* Another call is still running on the same context; this one did nothing
   (HRESULT_FROM_WIN32(ERROR_BUSY)). */
#define QRV_E_BUSY ((QRV_HRESULT)0x800700AA)

/* ---- Records ----------------------------------------------------------------------------- */

typedef struct QRVLuid {
    uint32_t LowPart;
    int32_t HighPart;
} QRVLuid;

#define QRV_CONTEXT_DESC_VERSION 2u
#define QRV_CONTEXT_FLAG_STABLE_POWER_STATE 0x1u
/* Accept software adapters (for example a CPU rasteriser) as display adapters. */
#define QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS 0x2u

typedef struct ContextDesc {
    uint32_t StructureVersion;
    uint32_t Flags;
    uint64_t WindowHandle;
    void* AgsContext;
    void* AgsGpuInfo;
    uint8_t UseAgs;
    uint8_t Padding[7];
} ContextDesc;

#define QRV_ADAPTER_INFORMATION_VERSION 4u
typedef struct AdapterInformation {
    uint32_t StructureVersion;
    QRVLuid AdapterLuid;
    QRV_WCHAR Description[128];
    QRV_WCHAR KnownDeviceName[128];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t RevisionId;
    QRV_WCHAR DriverVersion[64];
    int32_t DriverVersionMajor;
    int32_t DriverVersionMinor;
    int32_t DriverVersionBuild;
    int32_t DriverVersionRevision;
    uint32_t FeatureLevel;
    uint32_t ResourceBindingTier;
    uint32_t TiledResourcesTier;
    uint32_t ResourceHeapTier;
    uint32_t Padding;
    uint64_t DedicatedVideoMemory;
    uint64_t DedicatedSystemMemory;
    uint64_t SharedSystemMemory;
    double TeraFlops;
} AdapterInformation;

#define QRV_MONITOR_INFORMATION_VERSION 1u
typedef struct MonitorInformation {
    uint32_t StructureVersion;
    QRVLuid AdapterLuid;
    QRV_WCHAR DeviceName[32];
    uint32_t Width;
    uint32_t Height;
    uint32_t Rotation;
    uint32_t Reserved;
} MonitorInformation;

#define QRV_SYSTEM_INFORMATION_VERSION 3u
#define QRV_MAX_ADAPTERS 4
#define QRV_MAX_MONITORS 6
typedef struct SystemInformation {
    uint32_t StructureVersion;
    uint32_t NumProcessors;
    uint32_t CPUFlags;
    uint32_t SIMDInstructions;
    QRV_WCHAR ProcessorName[64];
    uint64_t TotalPhysicalMemory;
    AdapterInformation Adapters[QRV_MAX_ADAPTERS];
    uint32_t NumAdapters;
    MonitorInformation Monitors[QRV_MAX_MONITORS];
    uint32_t NumMonitors;
} SystemInformation;

#define QRV_RUN_PROFILE_REQUEST_VERSION 1u
#define QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY 0x1u
#define QRV_REQUEST_FLAG_NO_SAMPLES 0x2u
/* Capacity of ExcludedAdapters; a request naming more entries is refused with E_INVALIDARG. */
#define QRV_MAX_EXCLUDED_ADAPTERS 16
typedef struct RunProfileRequest {
    uint32_t StructureVersion;
    uint32_t Flags;
    QRV_WCHAR ProfileName[64];
    uint32_t NumExcludedAdapters;
    QRVLuid ExcludedAdapters[QRV_MAX_EXCLUDED_ADAPTERS];
} RunProfileRequest;

typedef struct GroupResult {
    QRV_WCHAR GroupType[64];
    QRVLuid AdapterLuid;
    QRV_WCHAR ResultName[128];
    uint32_t ResultMask;
    uint32_t Padding;
    double Score;
    double TotalScore;
} GroupResult;

#define QRV_RUN_PROFILE_RESULT_VERSION 1u
#define QRV_MAX_GROUP_RESULTS 16
typedef struct RunProfileResult {
    uint32_t StructureVersion;
    QRV_WCHAR ResultName[128];
    uint32_t ResultMask;
    uint32_t NumGroupResults;
    uint32_t Padding0;
    GroupResult GroupResults[QRV_MAX_GROUP_RESULTS];
    int32_t BestGroupResult;
    uint32_t Padding1;
} RunProfileResult;

/* ---- Functions --------------------------------------------------------------------------- */

/*
 * Threads: every call runs on the caller's thread. Calls on one context must not overlap; use a
 * context from one thread at a time (separate contexts are independent). A call that overlaps
 * another one still working on the same context returns QRV_E_BUSY after its argument checks and
 * does nothing, its out pointers included; the running call goes on undisturbed (a CloseContext
 * refused so leaves the context open). Arguments are checked in the order listed, and the first
 * check that fails decides the code; a failed check changes nothing. Records passed in stay the
 * host's. Once the checks have passed, every out pointer is set to NULL before any work. A blob
 * handed out belongs to the host, which releases it (Release) when done, whatever code the call
 * returned. No exception leaves a function.
 *
 * Out of memory: a failed allocation in the library's own code, in its XML reading and in a
 * refused Direct3D creation gives QRV_E_OUTOFMEMORY (or the status the driver gave), and the
 * context stays usable; so does a worker thread of the CPU test that cannot be started (the
 * test's Description says why). Inside the GPU driver the library cannot promise that: on Linux,
 * single failed allocations inside Mesa and vkd3d (the Vulkan driver, the shader compiler, their
 * own threads) have been seen to crash or abort the process in the driver, or to stop it from
 * finishing submitted work. The last the library does catch: every wait for the GPU ends within a
 * minute, with QRV_DXGI_ERROR_DEVICE_HUNG. A host that must survive running out of memory runs
 * profiles in a process of its own.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a profiling context with an empty configuration and a system record in which only the
 * StructureVersion fields are set (discovery runs with ReadConfiguration).
 * Checks: desc not NULL with StructureVersion QRV_CONTEXT_DESC_VERSION, then context not NULL;
 * either fails with QRV_E_INVALIDARG.
 * The description is copied; the AGS context and GPU information it points at are read again by
 * every ReadConfiguration, so they must stay valid while the context lives.
 * Returns QRV_S_OK or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT CreateContext(const ContextDesc* desc, QRVContextHandle* context);

/* Destroys a context and everything it owns (devices, report, configuration). The handle is
 * invalid afterwards; blobs handed out earlier stay valid.
 * Returns QRV_S_OK, or QRV_E_INVALIDARG when context is NULL or not a live context. */
QRV_API QRV_HRESULT CloseContext(QRVContextHandle context);

/* A blob of `size` bytes (0 allowed) for the host to fill, for example with a configuration
 * document; the host releases it.
 * Returns QRV_S_OK, QRV_E_INVALIDARG when blob is NULL, or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT CreateBlob(uint32_t size, QRVBlob** blob);

/* Reads an XML configuration document into the context, then discovers the machine again:
 * display drivers, adapters (at most four, each with a device) and monitors, filling the system
 * record afresh. The document blob stays the host's and is not kept. Documents read into one
 * context add to each other. A malformed document keeps what it configured before the fault and
 * stops before discovery.
 * Checks: context a live context and document not NULL, then a document with no buffer but a
 * non-zero size; each fails with QRV_E_INVALIDARG.
 * Returns QRV_S_OK; an XmlLite status (0xC00CEExx) for a malformed document, among them
 * QRV_WC_E_DTDPROHIBITED for any DOCTYPE, and QRV_XML_E_TOO_MANY_ATTRIBUTES or
 * QRV_XML_E_TEXT_TOO_LONG for a document past the reader's bounds; QRV_E_INVALIDDATA for a GpuNameMapping number that
 * does not parse or fit; or QRV_DXGI_ERROR_UNSUPPORTED when no usable adapter was found, also
 * when the display-driver inventory or the display factory failed (the configuration is kept). */
QRV_API QRV_HRESULT ReadConfiguration(QRVContextHandle context, QRVBlob* document);

/* Copies the context's system record (the whole SystemInformation) into *information.
 * Checks: information not NULL with StructureVersion QRV_SYSTEM_INFORMATION_VERSION and each of
 * its Adapters with QRV_ADAPTER_INFORMATION_VERSION, then context a live context; each fails with
 * QRV_E_INVALIDARG. The processor fields are filled by the first profile run that runs the
 * "System" test, and are 0 before it.
 * Returns QRV_S_OK or QRV_E_INVALIDARG. */
QRV_API QRV_HRESULT GetSystemInformation(QRVContextHandle context, SystemInformation* information);

/* The system record as a line-oriented identity text, UTF-8 without byte-order mark or
 * terminating NUL, in a new blob. `format` selects optional lines: 0 gives the most.
 * Checks: context a live context and text not NULL, else QRV_E_INVALIDARG.
 * Returns QRV_S_OK, QRV_E_INVALIDARG or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT GetSystemIdentityString(QRVContextHandle context, uint32_t format, QRVBlob** text);

/* Runs the configured profile named by request->ProfileName (ignoring case): every group in
 * order, the host group once and an adapter group once per discovered adapter that the request
 * does not exclude. Blocks for the whole run, seconds to tens of seconds (see the head of this
 * header): not on a UI thread. Fills *result (mask, name, one GroupResult per pass, the best adapter pass),
 * and on success optionally writes the XML report and the raw-values text (a name line and a value
 * line per reported test) into new blobs. `report` and `rawValues` may each be NULL when the host
 * does not want that output.
 * Checks: context a live context; request not NULL with StructureVersion
 * QRV_RUN_PROFILE_REQUEST_VERSION; request->NumExcludedAdapters at most
 * QRV_MAX_EXCLUDED_ADAPTERS; result not NULL with StructureVersion QRV_RUN_PROFILE_RESULT_VERSION;
 * each fails with QRV_E_INVALIDARG and touches nothing.
 * Returns QRV_S_OK (or another success code an instrument passed on); QRV_E_FAIL for an unknown
 * profile, leaving *result untouched; QRV_E_TOO_MANY_GROUP_RUNS when the run needs more than
 * QRV_MAX_GROUP_RESULTS group passes; QRV_DXGI_ERROR_DEVICE_HUNG when the GPU did not finish
 * within a minute; or the first failure of a test, which ends the run. After a
 * failing run *result holds the passes made so far and no blob is written; the report stays in
 * *report when only the raw-values blob fails. */
QRV_API QRV_HRESULT RunProfile(QRVContextHandle context, const RunProfileRequest* request,
                               RunProfileResult* result, QRVBlob** report, QRVBlob** rawValues);

#ifdef __cplusplus
}
#endif

/* ---- Layout checks ----------------------------------------------------------------------- */

#if defined(__cplusplus)
#define QRV_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define QRV_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#define QRV_CHECK_OFFSET(type, field, offset) \
    QRV_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")
#define QRV_CHECK_SIZE(type, size) QRV_STATIC_ASSERT(sizeof(type) == (size), #type " size")

QRV_CHECK_SIZE(QRV_WCHAR, 2);
QRV_CHECK_SIZE(QRVLuid, 8);

QRV_CHECK_SIZE(ContextDesc, 40);
QRV_CHECK_OFFSET(ContextDesc, Flags, 4);
QRV_CHECK_OFFSET(ContextDesc, WindowHandle, 8);
QRV_CHECK_OFFSET(ContextDesc, AgsContext, 16);
QRV_CHECK_OFFSET(ContextDesc, AgsGpuInfo, 24);
QRV_CHECK_OFFSET(ContextDesc, UseAgs, 32);

QRV_CHECK_SIZE(AdapterInformation, 736);
QRV_CHECK_OFFSET(AdapterInformation, AdapterLuid, 4);
QRV_CHECK_OFFSET(AdapterInformation, Description, 12);
QRV_CHECK_OFFSET(AdapterInformation, KnownDeviceName, 268);
QRV_CHECK_OFFSET(AdapterInformation, VendorId, 524);
QRV_CHECK_OFFSET(AdapterInformation, DeviceId, 528);
QRV_CHECK_OFFSET(AdapterInformation, SubSysId, 532);
QRV_CHECK_OFFSET(AdapterInformation, RevisionId, 536);
QRV_CHECK_OFFSET(AdapterInformation, DriverVersion, 540);
QRV_CHECK_OFFSET(AdapterInformation, DriverVersionMajor, 668);
QRV_CHECK_OFFSET(AdapterInformation, DriverVersionMinor, 672);
QRV_CHECK_OFFSET(AdapterInformation, DriverVersionBuild, 676);
QRV_CHECK_OFFSET(AdapterInformation, DriverVersionRevision, 680);
QRV_CHECK_OFFSET(AdapterInformation, FeatureLevel, 684);
QRV_CHECK_OFFSET(AdapterInformation, ResourceBindingTier, 688);
QRV_CHECK_OFFSET(AdapterInformation, TiledResourcesTier, 692);
QRV_CHECK_OFFSET(AdapterInformation, ResourceHeapTier, 696);
QRV_CHECK_OFFSET(AdapterInformation, DedicatedVideoMemory, 704);
QRV_CHECK_OFFSET(AdapterInformation, DedicatedSystemMemory, 712);
QRV_CHECK_OFFSET(AdapterInformation, SharedSystemMemory, 720);
QRV_CHECK_OFFSET(AdapterInformation, TeraFlops, 728);

QRV_CHECK_SIZE(MonitorInformation, 92);
QRV_CHECK_OFFSET(MonitorInformation, AdapterLuid, 4);
QRV_CHECK_OFFSET(MonitorInformation, DeviceName, 12);
QRV_CHECK_OFFSET(MonitorInformation, Width, 76);
QRV_CHECK_OFFSET(MonitorInformation, Height, 80);
QRV_CHECK_OFFSET(MonitorInformation, Rotation, 84);
QRV_CHECK_OFFSET(MonitorInformation, Reserved, 88);

QRV_CHECK_SIZE(SystemInformation, 3656);
QRV_CHECK_OFFSET(SystemInformation, NumProcessors, 4);
QRV_CHECK_OFFSET(SystemInformation, CPUFlags, 8);
QRV_CHECK_OFFSET(SystemInformation, SIMDInstructions, 12);
QRV_CHECK_OFFSET(SystemInformation, ProcessorName, 16);
QRV_CHECK_OFFSET(SystemInformation, TotalPhysicalMemory, 144);
QRV_CHECK_OFFSET(SystemInformation, Adapters, 152);
QRV_CHECK_OFFSET(SystemInformation, NumAdapters, 3096);
QRV_CHECK_OFFSET(SystemInformation, Monitors, 3100);
QRV_CHECK_OFFSET(SystemInformation, NumMonitors, 3652);

QRV_CHECK_OFFSET(RunProfileRequest, Flags, 4);
QRV_CHECK_OFFSET(RunProfileRequest, ProfileName, 8);
QRV_CHECK_OFFSET(RunProfileRequest, NumExcludedAdapters, 136);
QRV_CHECK_OFFSET(RunProfileRequest, ExcludedAdapters, 140);
QRV_CHECK_SIZE(RunProfileRequest, 140 + 8 * QRV_MAX_EXCLUDED_ADAPTERS);

QRV_CHECK_SIZE(GroupResult, 416);
QRV_CHECK_OFFSET(GroupResult, AdapterLuid, 128);
QRV_CHECK_OFFSET(GroupResult, ResultName, 136);
QRV_CHECK_OFFSET(GroupResult, ResultMask, 392);
QRV_CHECK_OFFSET(GroupResult, Score, 400);
QRV_CHECK_OFFSET(GroupResult, TotalScore, 408);

QRV_CHECK_SIZE(RunProfileResult, 6936);
QRV_CHECK_OFFSET(RunProfileResult, ResultName, 4);
QRV_CHECK_OFFSET(RunProfileResult, ResultMask, 260);
QRV_CHECK_OFFSET(RunProfileResult, NumGroupResults, 264);
QRV_CHECK_OFFSET(RunProfileResult, GroupResults, 272);
QRV_CHECK_OFFSET(RunProfileResult, BestGroupResult, 6928);

#endif /* QORVANE_QORVANE_H */
