/*
 * Finds where each element of an XML text lies in one forward pass. Cursor walks the text,
 * skipping comments, CDATA, processing instructions and doctypes, and a stack of open elements
 * pairs each end tag with the innermost start tag still open. Elements are appended as their start
 * tags are met, so the list stays sorted by start, which the binary search in ElementAtName relies
 * on. Truncated or malformed input ends the loop, keeping what was found so far.
 */
#include "host/svg/xml_scan.h"

#include <algorithm>

namespace host::svg {
namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    std::size_t At() const { return at_; }
    // The position is clamped before substr, so a cursor at the end gives an empty view rather
    // than throwing.
    bool StartsWith(std::string_view prefix) const { return text_.substr(std::min(at_, text_.size())).starts_with(prefix); }
    // No bounds check here: every caller tests AtEnd first.
    char Peek() const { return text_[at_]; }
    // Clamped, so the position never runs past the text's size, even for Advance(2) on the last
    // byte.
    void Advance(std::size_t n = 1) { at_ = std::min(at_ + n, text_.size()); }
    // Moves just past the next `what`; false (at the end) when there is none.
    bool PastNext(std::string_view what)
    {
        const std::size_t found = text_.find(what, at_);
        if (found == std::string_view::npos) {
            at_ = text_.size();
            return false;
        }
        at_ = found + what.size();
        return true;
    }
    // Past a quoted string that starts here.
    bool PastQuoted()
    {
        // The string ends at the next byte equal to its opening quote, so the other quote may
        // appear inside it: 'a"b' ends at its second '.
        const char quote = Peek();
        Advance();
        return PastNext(std::string_view(&quote, 1));
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Past a <!DOCTYPE ...>, its internal subset with its quoted strings and
// comments included.
bool PastDoctype(Cursor& in)
{
    // Inside the [...] subset a '>' does not end the doctype, and only there are comments and
    // processing instructions skipped whole.
    bool inSubset = false;
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '"' || c == '\'') {
            if (!in.PastQuoted()) return false;
        } else if (inSubset && in.StartsWith("<!--")) {
            if (!in.PastNext("-->")) return false;
        } else if (inSubset && in.StartsWith("<?")) {
            if (!in.PastNext("?>")) return false;
        } else if (c == '[') {
            inSubset = true;
            in.Advance();
        } else if (c == ']') {
            inSubset = false;
            in.Advance();
        } else if (c == '>' && !inSubset) {
            in.Advance();
            return true;
        } else {
            in.Advance();
        }
    }
    return false;
}

// Past a start tag's name and attributes, to its '>' (included); sets
// `empty` for "/>".
bool PastStartTag(Cursor& in, bool& empty)
{
    // Quoted values are skipped whole, so a '>' or "/>" inside an attribute value does not end the
    // tag.
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '"' || c == '\'') {
            if (!in.PastQuoted()) return false;
        } else if (c == '>') {
            in.Advance();
            return true;
        } else if (c == '/' && in.StartsWith("/>")) {
            empty = true;
            in.Advance(2);
            return true;
        } else {
            in.Advance();
        }
    }
    return false;
}

}  // namespace

std::uint32_t XmlScan::ElementAtName(std::size_t nameOffset) const
{
    // Elements are searched by their name's offset, start + 1. For example, nameOffset 11 finds
    // the element whose '<' is at 10, and anything else yields kNoElement.
    const auto found = std::lower_bound(elements.begin(), elements.end(), nameOffset,
                                        [](const XmlElement& e, std::size_t offset) { return e.start + 1 < offset; });
    if (found == elements.end() || found->start + 1 != nameOffset) return kNoElement;
    return static_cast<std::uint32_t>(found - elements.begin());
}

XmlScan ScanXml(std::string_view text)
{
    XmlScan scan;
    // Offsets are kept in 32 bits; longer texts are refused before this.
    if (text.size() >= kNoElement) return scan;
    Cursor in(text);
    std::vector<std::uint32_t> open;  // the elements whose end tag is still to come
    while (in.PastNext("<")) {
        // PastNext has moved just past the '<', so that '<' lies one byte back.
        const std::size_t start = in.At() - 1;
        if (in.StartsWith("!--")) {
            if (!in.PastNext("-->")) break;
        } else if (in.StartsWith("![CDATA[")) {
            if (!in.PastNext("]]>")) break;
        } else if (in.StartsWith("?")) {
            if (!in.PastNext("?>")) break;
        } else if (in.StartsWith("!")) {
            if (!PastDoctype(in)) break;
        } else if (in.StartsWith("/")) {
            // The end tag's name is not compared; it closes the innermost open element.
            if (!in.PastNext(">")) break;
            if (open.empty()) break;
            XmlElement& element = scan.elements[open.back()];
            element.contentEnd = static_cast<std::uint32_t>(start);
            element.end = static_cast<std::uint32_t>(in.At());
            open.pop_back();
        } else {
            // The depth is checked before the element is added, so no recorded element is deeper
            // than kMaxXmlDepth.
            if (open.size() >= kMaxXmlDepth) {
                scan.tooDeepAt = static_cast<std::ptrdiff_t>(start);
                break;
            }
            XmlElement element;
            element.start = static_cast<std::uint32_t>(start);
            element.parent = open.empty() ? kNoElement : open.back();
            element.depth = static_cast<std::uint32_t>(open.size() + 1);
            bool empty = false;
            if (!PastStartTag(in, empty)) break;
            element.tagEnd = static_cast<std::uint32_t>(in.At());
            element.empty = empty;
            if (empty) {
                // For "<a/>" at offset 0, tagEnd is 4, so contentEnd is 2 (the '/') and end is 4.
                element.contentEnd = element.tagEnd - 2;
                element.end = element.tagEnd;
            }
            scan.elements.push_back(element);
            // Only elements that were not written empty wait for an end tag.
            if (!empty) open.push_back(static_cast<std::uint32_t>(scan.elements.size() - 1));
        }
    }
    return scan;
}

}  // namespace host::svg
