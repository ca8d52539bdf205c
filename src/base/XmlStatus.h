// XmlLite's status codes (facility 0xC00CExxx), the one list for both configuration readers, the
// report writer, the command-line program and the tests. The values are HRESULTs held as int32_t,
// so that this header needs neither the Windows nor the vkd3d headers.
#pragma once

#include <cstdint>

namespace QRVNativeInternal {

constexpr int32_t XmlLiteCode(uint32_t code) { return static_cast<int32_t>(code); }

// Reader: input and encoding.
constexpr int32_t kXmlInputEnd = XmlLiteCode(0xC00CEE01);  // MX_E_INPUTEND
constexpr int32_t kXmlEncoding = XmlLiteCode(0xC00CEE02);  // MX_E_ENCODING
// Reader: well-formedness.
constexpr int32_t kXmlSemicolon = XmlLiteCode(0xC00CEE22);              // WC_E_SEMICOLON
constexpr int32_t kXmlGreaterThan = XmlLiteCode(0xC00CEE23);            // WC_E_GREATERTHAN
constexpr int32_t kXmlQuote = XmlLiteCode(0xC00CEE24);                  // WC_E_QUOTE
constexpr int32_t kXmlEqual = XmlLiteCode(0xC00CEE25);                  // WC_E_EQUAL
constexpr int32_t kXmlLessThan = XmlLiteCode(0xC00CEE26);               // WC_E_LESSTHAN
constexpr int32_t kXmlHexDigit = XmlLiteCode(0xC00CEE27);               // WC_E_HEXDIGIT
constexpr int32_t kXmlDigit = XmlLiteCode(0xC00CEE28);                  // WC_E_DIGIT
constexpr int32_t kXmlInvalidCharacter = XmlLiteCode(0xC00CEE2B);       // WC_E_XMLCHARACTER
constexpr int32_t kXmlInvalidNameCharacter = XmlLiteCode(0xC00CEE2C);   // WC_E_NAMECHARACTER
constexpr int32_t kXmlSyntax = XmlLiteCode(0xC00CEE2D);                 // WC_E_SYNTAX
constexpr int32_t kXmlCdataSection = XmlLiteCode(0xC00CEE2E);           // WC_E_CDSECT
constexpr int32_t kXmlComment = XmlLiteCode(0xC00CEE2F);                // WC_E_COMMENT
constexpr int32_t kXmlElementMatch = XmlLiteCode(0xC00CEE3B);           // WC_E_ELEMENTMATCH
constexpr int32_t kXmlUniqueAttribute = XmlLiteCode(0xC00CEE3C);        // WC_E_UNIQUEATTRIBUTE
constexpr int32_t kXmlDeclaration = XmlLiteCode(0xC00CEE40);            // WC_E_XMLDECL
constexpr int32_t kXmlEncodingName = XmlLiteCode(0xC00CEE41);           // WC_E_ENCNAME
constexpr int32_t kXmlUndeclaredEntity = XmlLiteCode(0xC00CEE47);       // WC_E_UNDECLAREDENTITY
constexpr int32_t kXmlProcessingInstruction = XmlLiteCode(0xC00CEE4A);  // WC_E_PI
constexpr int32_t kXmlCdataEnd = XmlLiteCode(0xC00CEE4D);               // WC_E_CDSECTEND
constexpr int32_t kXmlDtdProhibited = XmlLiteCode(0xC00CEE4F);          // WC_E_DTDPROHIBITED
// Reader: namespaces.
constexpr int32_t kXmlQNameCharacter = XmlLiteCode(0xC00CEE61);    // NC_E_QNAMECHARACTER
constexpr int32_t kXmlQNameColon = XmlLiteCode(0xC00CEE62);        // NC_E_QNAMECOLON
constexpr int32_t kXmlUndeclaredPrefix = XmlLiteCode(0xC00CEE65);  // NC_E_UNDECLAREDPREFIX
constexpr int32_t kXmlEmptyUri = XmlLiteCode(0xC00CEE66);          // NC_E_EMPTYURI
constexpr int32_t kXmlPrefixReserved = XmlLiteCode(0xC00CEE67);    // NC_E_XMLPREFIXRESERVED
// Reader: limits.
constexpr int32_t kXmlMaxElementDepth = XmlLiteCode(0xC00CEE81);     // SC_E_MAXELEMENTDEPTH
constexpr int32_t kXmlMaxEntityExpansion = XmlLiteCode(0xC00CEE82);  // SC_E_MAXENTITYEXPANSION
// Reader: the library's own bounds (platform/XmlReader.h), next to XmlLite's limits; XmlLite has
// no code of its own for them.
constexpr int32_t kXmlTooManyAttributes = XmlLiteCode(0xC00CEE83);  // QRV_XML_E_TOO_MANY_ATTRIBUTES
constexpr int32_t kXmlTextTooLong = XmlLiteCode(0xC00CEE84);        // QRV_XML_E_TEXT_TOO_LONG
// Writer.
constexpr int32_t kXmlDuplicateAttribute = XmlLiteCode(0xC00CEF04);    // WR_E_DUPLICATEATTRIBUTE
constexpr int32_t kXmlInvalidAction = XmlLiteCode(0xC00CEF0B);         // WR_E_INVALIDACTION
constexpr int32_t kXmlInvalidSurrogatePair = XmlLiteCode(0xC00CEF0C);  // WR_E_INVALIDSURROGATEPAIR

// True for the reader's codes (0xC00CEE00 to 0xC00CEEFF).
constexpr bool IsXmlReaderStatus(int32_t hr) { return (static_cast<uint32_t>(hr) & 0xFFFFFF00u) == 0xC00CEE00u; }
// True for any of XmlLite's codes, the reader's and the writer's (0xC00CEE00 to 0xC00CEFFF).
constexpr bool IsXmlLiteStatus(int32_t hr) { return (static_cast<uint32_t>(hr) & 0xFFFFFE00u) == 0xC00CEE00u; }

}  // namespace QRVNativeInternal
