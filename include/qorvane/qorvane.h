/**
 * \file qorvane.h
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
 * - The storage test ("StorageSpeed", in the Host and Default profiles of qorvane-profile's
 *   DefaultConfiguration.xml) reads the first 128 MiB of the file that the configuration property
 *   StorageSpeedTestFile names, unbuffered, and measures the drive that holds it. The library never
 *   creates or writes that file: the host provides it, a regular file of at least 128 MiB
 *   (134217728 bytes) of real data (written, not sparse: the holes of a sparse file are never
 *   read from the drive), on the drive to be measured. Without the property, with a file that
 *   cannot be opened or with a shorter one, the test fails with QRV_E_FAIL and ends the run (see
 *   RunProfile). A document read after the host's may carry just the property: a property keeps
 *   the first value read, so the configuration's own file wins. examples/example_host.h writes
 *   the file once, with random data, in the user's cache folder, as qorvane-profile does.
 * - A failed RunProfile hands out no report, so the reason (kept in the failed test's Description)
 *   does not reach the host; the result record then holds the passes made before the failure:
 *   its ResultMask and ResultName are partial, folded over the tests that ran, and no verdict.
 *   Judge only the record of a run that returned a success code.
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

/** The version of this header and of the library built with it. The build refuses to configure
 * when these differ from the project's version, so the header, the library's file version and the
 * packages always carry one number. The loaded library's version is read from its file (the
 * versioned name of the .so, the DLL's version resource), not asked of the library. */
/** Major version. */
#define QRV_VERSION_MAJOR 0
/** Minor version. */
#define QRV_VERSION_MINOR 1
/** Patch version. */
#define QRV_VERSION_PATCH 0
/** The version as text. */
#define QRV_VERSION_STRING "0.1.0"

#if defined(_WIN32)
#include <windows.h>
#include <d3dcommon.h>
#endif

/* ---- Basic types ------------------------------------------------------------------------- */

/** A status code, as HRESULT: negative for a failure. */
#if defined(_WIN32) || defined(__VKD3D_WINDOWS_H)
typedef HRESULT QRV_HRESULT;
#else
typedef int32_t QRV_HRESULT;
#endif

/** One UTF-16 code unit of the fixed text arrays in the records. */
#if defined(_WIN32)
typedef wchar_t QRV_WCHAR;
#elif defined(__cplusplus)
typedef char16_t QRV_WCHAR;
#else
typedef uint16_t QRV_WCHAR;
#endif

/// \cond INTERNAL
#if defined(_WIN32)
#define QRV_CALL __stdcall
#elif defined(__x86_64__)
/** Blob methods use the Windows calling convention on every platform, as vkd3d's COM objects do. */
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
/// \endcond

/** \cond INTERNAL */
/* The blob interface (ID3DBlob): the vkd3d or Windows one where included, else a declaration
   with the same layout and calling convention. */
#if defined(_WIN32) || defined(__ID3D10Blob_INTERFACE_DEFINED__)
typedef ID3D10Blob QRVBlob;
typedef GUID QRVGuid;
#else
typedef struct QRVGuid {
    uint32_t Data1;  ///< First 32 bits.
    uint16_t Data2;  ///< Next 16 bits.
    uint16_t Data3;  ///< Next 16 bits.
    uint8_t Data4[8];  ///< Last 64 bits.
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

/** \endcond */

/** Opaque profiling context. */
typedef void* QRVContextHandle;

/* ---- Status codes ------------------------------------------------------------------------ */

/** Success. */
#define QRV_S_OK ((QRV_HRESULT)0)
/** Success; a test passed on S_FALSE (PixelFillRate does). */
#define QRV_S_FALSE ((QRV_HRESULT)1)
/** An unknown profile, or a test that could not measure (StorageSpeed without its file, among them). */
#define QRV_E_FAIL ((QRV_HRESULT)0x80004005)
/** An allocation failed, or a resource of the system ran out (threads, among them). */
#define QRV_E_OUTOFMEMORY ((QRV_HRESULT)0x8007000E)
/** An argument failed its check; nothing was done. */
#define QRV_E_INVALIDARG ((QRV_HRESULT)0x80070057)
/** DXGI_ERROR_NOT_FOUND. */
#define QRV_DXGI_ERROR_NOT_FOUND ((QRV_HRESULT)0x887A0002)
/** No usable display adapter, or the adapter lacks what a test needs (8 samples, say). */
#define QRV_DXGI_ERROR_UNSUPPORTED ((QRV_HRESULT)0x887A0004)
/** The GPU did not finish submitted work within a minute: the run stops, and every later test of
   that adapter's group fails the same way (the device is taken for hung). */
#define QRV_DXGI_ERROR_DEVICE_HUNG ((QRV_HRESULT)0x887A0006)
/** The configuration document carries a DOCTYPE (XmlLite's WC_E_DTDPROHIBITED). */
#define QRV_WC_E_DTDPROHIBITED ((QRV_HRESULT)0xC00CEE4F)
/** A configuration element with more than 256 attributes. This bound and the next are the same on
   every platform, in the style of XmlLite's reader limits (SC_E_MAXELEMENTDEPTH is 0xC00CEE81);
   reading stops there, and what came before it is kept, as for any malformed document. */
#define QRV_XML_E_TOO_MANY_ATTRIBUTES ((QRV_HRESULT)0xC00CEE83)
/** A text node or CDATA section of a configuration document longer than 10,000,000 bytes of the
   document. */
#define QRV_XML_E_TEXT_TOO_LONG ((QRV_HRESULT)0xC00CEE84)
/** A GpuNameMapping number does not parse or lies outside the 32-bit signed range
   (HRESULT_FROM_WIN32(ERROR_INVALID_DATA)). */
#define QRV_E_INVALIDDATA ((QRV_HRESULT)0x8007000D)
/** A profile run needs more than QRV_MAX_GROUP_RESULTS group passes
   (HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)). */
#define QRV_E_TOO_MANY_GROUP_RUNS ((QRV_HRESULT)0x8007007A)
/** Another call is still running on the same context; this one did nothing
   (HRESULT_FROM_WIN32(ERROR_BUSY)). */
#define QRV_E_BUSY ((QRV_HRESULT)0x800700AA)

/* ---- Records ----------------------------------------------------------------------------- */

/** A locally unique identifier of an adapter (LUID). */
typedef struct QRVLuid {
    uint32_t LowPart;  ///< Low 32 bits.
    int32_t HighPart;  ///< High 32 bits.
} QRVLuid;

/** ContextDesc.StructureVersion. */
#define QRV_CONTEXT_DESC_VERSION 2u
/** Ask each device for stable clocks (Windows developer mode; refused elsewhere). */
#define QRV_CONTEXT_FLAG_STABLE_POWER_STATE 0x1u
/** Accept software adapters (for example a CPU rasteriser) as display adapters. */
#define QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS 0x2u

/** How CreateContext sets up a context. */
typedef struct ContextDesc {
    uint32_t StructureVersion;  ///< QRV_CONTEXT_DESC_VERSION.
    uint32_t Flags;  ///< QRV_CONTEXT_FLAG_* bits.
    uint64_t WindowHandle;  ///< Windows: an HWND for the swap chains (one never shown serves), or 0; unused on Linux.
    void* AgsContext;  ///< Windows: the host's AMD GPU Services context, or NULL.
    void* AgsGpuInfo;  ///< Windows: the host's AMD GPU Services GPU information, or NULL.
    uint8_t UseAgs;  ///< Non-zero: create AMD devices through AMD GPU Services where the driver allows.
    uint8_t Padding[7];  ///< Zero.
} ContextDesc;

/** AdapterInformation.StructureVersion. */
#define QRV_ADAPTER_INFORMATION_VERSION 4u
/** One display adapter, as discovery found it. */
typedef struct AdapterInformation {
    uint32_t StructureVersion;  ///< QRV_ADAPTER_INFORMATION_VERSION, set by the host before GetSystemInformation.
    QRVLuid AdapterLuid;  ///< The adapter's LUID, as RunProfileRequest.ExcludedAdapters names it.
    QRV_WCHAR Description[128];  ///< The adapter's description (DXGI; the Vulkan device name on Linux).
    QRV_WCHAR KnownDeviceName[128];  ///< The name a GpuNameMapping gives the adapter, else its Description.
    uint32_t VendorId;  ///< PCI vendor id.
    uint32_t DeviceId;  ///< PCI device id.
    uint32_t SubSysId;  ///< PCI subsystem id (subsystem device << 16 | subsystem vendor).
    uint32_t RevisionId;  ///< PCI revision.
    QRV_WCHAR DriverVersion[64];  ///< The display driver's version text; empty when the inventory has none.
    int32_t DriverVersionMajor;  ///< First number of DriverVersion, 9999 when unknown.
    int32_t DriverVersionMinor;  ///< Second number, 9999 when unknown.
    int32_t DriverVersionBuild;  ///< Third number, 9999 when unknown.
    int32_t DriverVersionRevision;  ///< Fourth number, 9999 when unknown.
    uint32_t FeatureLevel;  ///< The D3D_FEATURE_LEVEL the device was created at.
    uint32_t ResourceBindingTier;  ///< D3D12_RESOURCE_BINDING_TIER.
    uint32_t TiledResourcesTier;  ///< D3D12_TILED_RESOURCES_TIER.
    uint32_t ResourceHeapTier;  ///< D3D12_RESOURCE_HEAP_TIER.
    uint32_t Padding;  ///< Zero.
    uint64_t DedicatedVideoMemory;  ///< Bytes of the adapter's own memory.
    uint64_t DedicatedSystemMemory;  ///< Bytes of system memory set aside for the adapter.
    uint64_t SharedSystemMemory;  ///< Bytes of system memory the adapter may share.
    double TeraFlops;  ///< From AMD GPU Services; 0 where it has no figure (always on Linux).
} AdapterInformation;

/** MonitorInformation.StructureVersion. */
#define QRV_MONITOR_INFORMATION_VERSION 1u
/** One monitor of a display adapter. */
typedef struct MonitorInformation {
    uint32_t StructureVersion;  ///< QRV_MONITOR_INFORMATION_VERSION.
    QRVLuid AdapterLuid;  ///< The adapter the monitor is connected to.
    QRV_WCHAR DeviceName[32];  ///< The output's device name (a DRM connector such as HDMI-A-1 on Linux).
    uint32_t Width;  ///< Width in pixels.
    uint32_t Height;  ///< Height in pixels.
    uint32_t Rotation;  ///< DXGI_MODE_ROTATION.
    uint32_t Reserved;  ///< Zero.
} MonitorInformation;

/** SystemInformation.StructureVersion. */
#define QRV_SYSTEM_INFORMATION_VERSION 3u
/** Capacity of SystemInformation.Adapters: discovery keeps at most four adapters. */
#define QRV_MAX_ADAPTERS 4
/** Capacity of SystemInformation.Monitors. */
#define QRV_MAX_MONITORS 6
/** The machine: processor, memory, display adapters and monitors (GetSystemInformation). */
typedef struct SystemInformation {
    uint32_t StructureVersion;  ///< QRV_SYSTEM_INFORMATION_VERSION, set by the host before GetSystemInformation.
    uint32_t NumProcessors;  ///< Logical processors; 0 until a profile run ran the "System" test.
    uint32_t CPUFlags;  ///< Processor feature bits; 0 until then.
    uint32_t SIMDInstructions;  ///< Vector instruction set bits; 0 until then.
    QRV_WCHAR ProcessorName[64];  ///< The processor's brand text; empty until then.
    uint64_t TotalPhysicalMemory;  ///< Bytes of physical memory, filled by ReadConfiguration.
    AdapterInformation Adapters[QRV_MAX_ADAPTERS];  ///< The usable display adapters, in discovery order.
    uint32_t NumAdapters;  ///< How many of Adapters are filled.
    MonitorInformation Monitors[QRV_MAX_MONITORS];  ///< The monitors of those adapters.
    uint32_t NumMonitors;  ///< How many of Monitors are filled.
} SystemInformation;

/** RunProfileRequest.StructureVersion. */
#define QRV_RUN_PROFILE_REQUEST_VERSION 1u
/** Name only the highest result bit of the mask in ResultName. */
#define QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY 0x1u
/** Keep no per-pass samples (the report lists none). */
#define QRV_REQUEST_FLAG_NO_SAMPLES 0x2u
/** Capacity of ExcludedAdapters; a request naming more entries is refused with E_INVALIDARG. */
#define QRV_MAX_EXCLUDED_ADAPTERS 16
/** What RunProfile runs. */
typedef struct RunProfileRequest {
    uint32_t StructureVersion;  ///< QRV_RUN_PROFILE_REQUEST_VERSION.
    uint32_t Flags;  ///< QRV_REQUEST_FLAG_* bits.
    QRV_WCHAR ProfileName[64];  ///< The profile to run, NUL-terminated; letter case does not matter.
    uint32_t NumExcludedAdapters;  ///< How many of ExcludedAdapters count, at most QRV_MAX_EXCLUDED_ADAPTERS.
    QRVLuid ExcludedAdapters[QRV_MAX_EXCLUDED_ADAPTERS];  ///< Adapters that no adapter group runs on.
} RunProfileRequest;

/** One group pass of a profile run: a host group once, an adapter group once per adapter. */
typedef struct GroupResult {
    QRV_WCHAR GroupType[64];  ///< The Type of the configuration's Group.
    QRVLuid AdapterLuid;  ///< The adapter of an adapter group's pass; zero for a host group.
    QRV_WCHAR ResultName[128];  ///< The pass's mask, named by the profile's ResultMapping.
    uint32_t ResultMask;  ///< The verdicts of the pass's tests, folded by the profile's ResultOperation.
    uint32_t Padding;  ///< Zero.
    double Score;  ///< The weighted centre of the tests' scores (0 at a test's lowest floor, 1 at its highest).
    double TotalScore;  ///< The sum of the tests' scores.
} GroupResult;

/** RunProfileResult.StructureVersion. */
#define QRV_RUN_PROFILE_RESULT_VERSION 1u
/** Capacity of RunProfileResult.GroupResults. */
#define QRV_MAX_GROUP_RESULTS 16
/** What a profile run came to. Judge it only after RunProfile returned a success code. */
typedef struct RunProfileResult {
    uint32_t StructureVersion;  ///< QRV_RUN_PROFILE_RESULT_VERSION, set by the host.
    QRV_WCHAR ResultName[128];  ///< The profile's result name; after a failed run partial, no verdict.
    uint32_t ResultMask;  ///< The profile's result mask; after a failed run partial, no verdict.
    uint32_t NumGroupResults;  ///< How many of GroupResults are filled: one per group pass.
    uint32_t Padding0;  ///< Zero.
    GroupResult GroupResults[QRV_MAX_GROUP_RESULTS];  ///< Each group pass, in the order they ran.
    int32_t BestGroupResult;  ///< Index into GroupResults of the best adapter's pass, or -1.
    uint32_t Padding1;  ///< Zero.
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

/** Creates a profiling context with an empty configuration and a system record in which only the
 * StructureVersion fields are set (discovery runs with ReadConfiguration).
 * Checks: desc not NULL with StructureVersion QRV_CONTEXT_DESC_VERSION, then context not NULL;
 * either fails with QRV_E_INVALIDARG.
 * The description is copied; the AGS context and GPU information it points at are read again by
 * every ReadConfiguration, so they must stay valid while the context lives.
 * Returns QRV_S_OK or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT CreateContext(const ContextDesc* desc, QRVContextHandle* context);

/** Destroys a context and everything it owns (devices, report, configuration). The handle is
 * invalid afterwards; blobs handed out earlier stay valid.
 * Returns QRV_S_OK, or QRV_E_INVALIDARG when context is NULL or not a live context. */
QRV_API QRV_HRESULT CloseContext(QRVContextHandle context);

/** A blob of `size` bytes (0 allowed) for the host to fill, for example with a configuration
 * document; the host releases it.
 * Returns QRV_S_OK, QRV_E_INVALIDARG when blob is NULL, or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT CreateBlob(uint32_t size, QRVBlob** blob);

/** Reads an XML configuration document into the context, then discovers the machine again:
 * display drivers, adapters (at most four, each with a device) and monitors, filling the system
 * record afresh. The document blob stays the host's and is not kept. Documents read into one
 * context add to each other. A malformed document keeps what it configured before the fault and
 * stops before discovery.
 * Checks: context a live context and document not NULL, then a document with no buffer but a
 * non-zero size; each fails with QRV_E_INVALIDARG.
 * Returns QRV_S_OK; an XmlLite status (0xC00CEExx) for a malformed document, among them
 * QRV_WC_E_DTDPROHIBITED for any DOCTYPE, and QRV_XML_E_TOO_MANY_ATTRIBUTES or
 * QRV_XML_E_TEXT_TOO_LONG for a document past the reader's bounds (a reference in content that does
 * not end in `;` within 256 code units of its `&` fails there with the platform reader's code for
 * it, WC_E_SEMICOLON 0xC00CEE22 where that reader has none; a character reference padded with
 * zeros past that length is refused too); QRV_E_INVALIDDATA for a GpuNameMapping number that
 * does not parse or fit; or QRV_DXGI_ERROR_UNSUPPORTED when no usable adapter was found, also
 * when the display-driver inventory or the display factory failed (the configuration is kept).
 *
 * The document is the host's whole say in what is measured: its Profile elements name the
 * profiles RunProfile can run, each a list of Group elements (Type "D3DAdapter": once per display
 * adapter; any other Type: once on the host) of Test elements with floors (Min, Region Start) and
 * the result names they earn (Passed, Failed), and a ResultMapping that names the result bits.
 * Its PropertyGroup may set TargetFrameTimeInMilliseconds (the time each timed GPU pass aims at;
 * 30 ms without it) and StorageSpeedTestFile (the file StorageSpeed reads: see the head of this
 * header). Unknown elements and attributes are ignored, and a threshold that is no quantity reads
 * as 0, so check a document against qorvane-configuration.xsd (installed in share/qorvane/)
 * before shipping it; docs/configuration.md lists every element, attribute and test name. */
QRV_API QRV_HRESULT ReadConfiguration(QRVContextHandle context, QRVBlob* document);

/** Copies the context's system record (the whole SystemInformation) into *information.
 * Checks: information not NULL with StructureVersion QRV_SYSTEM_INFORMATION_VERSION and each of
 * its Adapters with QRV_ADAPTER_INFORMATION_VERSION, then context a live context; each fails with
 * QRV_E_INVALIDARG. The processor fields are filled by the first profile run that runs the
 * "System" test, and are 0 before it.
 * Returns QRV_S_OK or QRV_E_INVALIDARG. */
QRV_API QRV_HRESULT GetSystemInformation(QRVContextHandle context, SystemInformation* information);

/** The system record as a line-oriented identity text, UTF-8 without byte-order mark or
 * terminating NUL, in a new blob: a "SystemInfo:" head (processor name, processors, CPU flags,
 * SIMD instructions, physical memory, number of adapters), then per adapter its description,
 * known device name, PCI ids, feature level, tiers and memory sizes, one "Label: value" line each
 * (monitors are not part of it). Call it after a profile run for the processor lines, which are
 * filled by the run. `format` selects optional lines:
 * - 0: everything, with a "BuildTimeStamp:" first line and each adapter's "Driver Version" line:
 *   the text changes with a new driver (use it to profile again after a driver update);
 * - 1: a different BuildTimeStamp line, no driver versions, TeraFlops lines kept;
 * - 2 to 0x7FFFFFFF: no BuildTimeStamp, driver or TeraFlops lines: the hardware alone;
 * - 0x80000000 and above (negative as a signed number): as 2, but with the TeraFlops lines.
 * Checks: context a live context and text not NULL, else QRV_E_INVALIDARG.
 * Returns QRV_S_OK, QRV_E_INVALIDARG or QRV_E_OUTOFMEMORY. */
QRV_API QRV_HRESULT GetSystemIdentityString(QRVContextHandle context, uint32_t format, QRVBlob** text);

/** Runs the configured profile named by request->ProfileName (ignoring case): every group in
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
 * within a minute; or the first failure of a test, which ends the run (for StorageSpeed: no
 * usable StorageSpeedTestFile, see the head of this header). After a failing run *result holds
 * the passes made so far and no blob is written: ResultMask and ResultName are then partial, not
 * the profile's verdict. The report stays in *report when only the raw-values blob fails. */
QRV_API QRV_HRESULT RunProfile(QRVContextHandle context, const RunProfileRequest* request,
                               RunProfileResult* result, QRVBlob** report, QRVBlob** rawValues);

#ifdef __cplusplus
}
#endif

/// \cond INTERNAL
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

/// \endcond

#endif /* QORVANE_QORVANE_H */
