#pragma once
// Where each element of an XML text lies, byte by byte: the writer copies the
// document through and adds to it at these places, so that whatever the
// program does not understand stays exactly as it was.
//
// The scan is a loop, never a recursion, and refuses nesting deeper than
// kMaxXmlDepth. It expects text that an XML parser has accepted (or will be
// asked to); on other text it stops where it cannot go on, without reading
// past the end, and reports what it found so far.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host::svg {

// Elements may nest this deep (the root is at depth 1).
constexpr std::size_t kMaxXmlDepth = 1024;

constexpr std::uint32_t kNoElement = 0xffffffffu;

struct XmlElement {
    std::uint32_t start = 0;       // the '<' of the start tag
    std::uint32_t tagEnd = 0;      // just after the start tag's '>'
    std::uint32_t contentEnd = 0;  // the '<' of the end tag, or the '/' of "/>"
    std::uint32_t end = 0;         // just after the element's last '>'
    std::uint32_t parent = kNoElement;
    std::uint32_t depth = 1;
    bool empty = false;            // written as <name ... />
};

struct XmlScan {
    std::vector<XmlElement> elements;  // in document order (by start)
    // Set when nesting went deeper than kMaxXmlDepth: the offset of the
    // start tag that went too deep; the scan stopped there.
    std::ptrdiff_t tooDeepAt = -1;
    // The element whose name starts at this offset (just after its '<'), or
    // kNoElement.
    std::uint32_t ElementAtName(std::size_t nameOffset) const;
};

XmlScan ScanXml(std::string_view text);

}  // namespace host::svg
