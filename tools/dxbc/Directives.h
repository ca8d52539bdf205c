// The assembler's directives: signatures, reflection, feature flags and statistics.
#pragma once

#include "Cursor.h"
#include "Shader.h"

namespace QRVNativeInternal::Dxbc {

// Parses one line starting with '.', adding what it declares to S.
void ParseDirective(Cursor& C, Shader& S);

} // namespace QRVNativeInternal::Dxbc
