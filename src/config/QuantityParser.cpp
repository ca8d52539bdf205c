#include "config/QuantityParser.h"

// Placeholder bodies; the parser is written in its own change.
namespace QRVNativeInternal {

QuantityParser::QuantityParser() {}
double QuantityParser::Parse(std::u16string_view) const { return 0.0; }

}  // namespace QRVNativeInternal
