// The interface ids of the Direct3D headers are defined here, once.
#define INITGUID
#include "platform/D3D12Headers.h"
