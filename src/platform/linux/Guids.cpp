// The interface ids of the Direct3D headers are defined here, once.
#define INITGUID
#include "base/D3D12Headers.h"
