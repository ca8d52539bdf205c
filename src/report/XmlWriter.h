// A small XML writer of ours that produces the bytes XmlLite's writer produces with indentation
// on and every other property at its default: UTF-8 with a byte-order mark, the declaration,
// CR LF and two spaces per level, "<a />" for an empty element, text directly between its tags,
// no newline after the last end tag. Only the operations the report needs are here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal {

class XmlWriter {
public:
    // Appends to `output`, which must outlive the writer.
    explicit XmlWriter(std::string& output) : Output(output) {}

    // Every operation returns S_OK or a failure code. The first failure sticks: the failing call
    // writes nothing, and every later call writes nothing and returns that same code.
    HRESULT StartDocument();
    HRESULT StartElement(std::u16string_view name);
    HRESULT AttributeString(std::u16string_view name, std::u16string_view value);
    HRESULT String(std::u16string_view text);
    // "<a />" when the element has no content.
    HRESULT EndElement();
    // "<a></a>" when the element has no content.
    HRESULT FullEndElement();
    // Closes every open element as EndElement does; nothing may be written afterwards.
    HRESULT EndDocument();

    HRESULT Status() const { return Failure; }

private:
    struct OpenElement {
        WideText Name;
        bool HasChildElements = false;
        // Text inside an element turns indentation off for the rest of it.
        bool HasText = false;
        std::vector<WideText> AttributeNames;
    };

    HRESULT Fail(HRESULT hr);
    void CloseStartTag();
    void NewLineAndIndent(size_t level);
    bool Indenting() const;
    HRESULT EndCurrent(bool full);

    std::string& Output;
    std::vector<OpenElement> Open;
    HRESULT Failure = S_OK;
    bool StartTagOpen = false;
    bool WroteAnything = false;
    bool DocumentStarted = false;
    bool DocumentEnded = false;
    bool RootWritten = false;
};

}  // namespace QRVNativeInternal
