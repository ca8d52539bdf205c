// The Direct3D 12 interfaces and the Windows base types (HRESULT, LUID, ID3DBlob) on both
// platforms: the Windows SDK headers there, vkd3d's on Linux.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <d3d12.h>
#include <d3dcommon.h>
#else
#include <vkd3d_windows.h>
#include <vkd3d_d3dcommon.h>
#include <vkd3d_d3d12.h>
#endif

#include <qorvane/qorvane.h>

// The interface id of a Direct3D or DXGI interface type: the compiler's __uuidof on Windows, the
// IID_ constants on Linux (vkd3d's __uuidof needs GNU extensions we do not build with).
#if defined(_WIN32)
#define QRV_IID(Interface) __uuidof(Interface)
#else
#define QRV_IID(Interface) IID_##Interface
#endif
