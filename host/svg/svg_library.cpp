/*
 * Prepares and emits parts of an SVG symbol library for copying into another document.
 * PrepareLibrary collects the library's ids, gives new names to those already taken in the shared
 * ids set, and records for each symbol the elements it needs, using Needs. Needs follows
 * references outward from a symbol through referencesOf and elementNamed, which rest on
 * ForEachReference. Markup then cuts an element's text out of the library and rewrites ids and
 * references to their new names.
 */
#include "host/svg/svg_library.h"

#include <algorithm>
#include <sstream>

namespace host::svglib {
namespace {

// Both a plain href and any prefixed form such as xlink:href count.
bool IsHref(std::string_view name) { return name == "href" || name.ends_with(":href"); }

// The value with every reference renamed.
std::string Renamed(std::string_view name, std::string_view value, const std::map<std::string, std::string, std::less<>>& renamed)
{
    std::string out;
    // For hrefs, only the part after the first '#' is looked up. An unknown id leaves the value
    // unchanged.
    if (IsHref(name)) {
        const std::size_t hash = value.find('#');
        if (hash != std::string_view::npos) {
            const auto found = renamed.find(value.substr(hash + 1));
            if (found != renamed.end()) return std::string(value.substr(0, hash + 1)) + found->second;
        }
        return std::string(value);
    }
    std::size_t at = 0;
    while (true) {
        const std::size_t url = value.find("url(", at);
        if (url == std::string_view::npos) break;
        std::size_t start = url + 4;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\'' || value[start] == '"')) ++start;
        // The url( is not followed by a fragment reference: it is copied up to the skipped quotes
        // or spaces, and the search goes on from there.
        if (start >= value.size() || value[start] != '#') {
            out.append(value.substr(at, start - at));
            at = start;
            continue;
        }
        std::size_t end = start + 1;
        while (end < value.size() && value[end] != ')' && value[end] != '\'' && value[end] != '"' && value[end] != ' ') ++end;
        const auto found = renamed.find(value.substr(start + 1, end - start - 1));
        out.append(value.substr(at, start + 1 - at));
        out.append(found != renamed.end() ? std::string_view(found->second) : value.substr(start + 1, end - start - 1));
        at = end;
    }
    out.append(value.substr(at));
    return out;
}

}  // namespace

// Reports each fragment id in an href, or in each url(#...) of any other attribute. For example,
// fill="url( '#grad' )" reports "grad"; an empty id is never reported.
void ForEachReference(std::string_view name, std::string_view value, const std::function<void(std::string_view)>& found)
{
    if (IsHref(name)) {
        const std::size_t start = value.find_first_not_of(" \t\r\n");
        if (start != std::string_view::npos && value[start] == '#') {
            std::string_view id = value.substr(start + 1);
            id = id.substr(0, id.find_first_of(" \t\r\n"));
            if (!id.empty()) found(id);
        }
        return;
    }
    std::size_t at = 0;
    while ((at = value.find("url(", at)) != std::string_view::npos) {
        std::size_t start = at + 4;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\'' || value[start] == '"')) ++start;
        at = start;
        if (start >= value.size() || value[start] != '#') continue;
        std::size_t end = start + 1;
        while (end < value.size() && value[end] != ')' && value[end] != '\'' && value[end] != '"' && value[end] != ' ') ++end;
        if (end > start + 1) found(value.substr(start + 1, end - start - 1));
        at = end;
    }
}

void PrepareLibrary(SvgLibrary& library, const pugi::xml_document& xml, pugi::xml_node root, std::string_view text,
                    const svg::XmlScan& scan, const std::vector<std::uint32_t>& symbols,
                    std::set<std::string, std::less<>>& ids)
{
    (void)xml;
    (void)text;
    for (pugi::xml_attribute attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (name.starts_with("xmlns:")) library.namespaces.emplace_back(name, attribute.value());
    }
    // Every id of the library, its first element, without recursion.
    std::unordered_map<std::string, pugi::xml_node> byId;
    std::vector<std::string> order;
    // A pre-order walk with no recursion. The climb stops at root, so root's siblings are never
    // visited.
    for (pugi::xml_node node = root; node;) {
        if (node.type() == pugi::node_element) {
            const std::string id = node.attribute("id").value();
            // For a duplicated id, the first element keeps it. order keeps the ids in document
            // order, so the new names are chosen in a stable order.
            if (!id.empty() && byId.emplace(id, node).second) order.push_back(id);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != root) node = node.parent();
        if (!node || node == root) break;
        node = node.next_sibling();
    }
    for (const std::string& id : order) {
        std::string name = id;
        // Counts up from 2: if "a" and "a-2" are taken, "a" becomes "a-3". The chosen name joins
        // ids, so later libraries see it as taken.
        for (int n = 2; ids.count(name) != 0; ++n) name = id + "-" + std::to_string(n);
        if (name != id) library.renamed.emplace(id, name);
        ids.insert(name);
    }

    const auto elementOf = [&](pugi::xml_node node) {
        // Maps a node to the scan's element through the offset that pugixml reports for it in the
        // parsed buffer.
        return scan.ElementAtName(static_cast<std::size_t>(node.offset_debug()));
    };
    std::unordered_map<std::uint32_t, pugi::xml_node> nodeOf;
    // Only elements with an id are entered here. Every element that Needs hands to referencesOf
    // comes from elementNamed or from the filtered symbols, so nodeOf.at finds it.
    for (const auto& [id, node] : byId) nodeOf.emplace(elementOf(node), node);
    // The ids an element and everything in it refer to.
    const auto referencesOf = [&](std::uint32_t element, const std::function<void(std::string_view)>& found) {
        const pugi::xml_node top = nodeOf.at(element);
        for (pugi::xml_node node = top; node;) {
            if (node.type() == pugi::node_element) {
                for (pugi::xml_attribute attribute : node.attributes())
                    ForEachReference(attribute.name(), attribute.value(), found);
            }
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling() && node != top) node = node.parent();
            if (!node || node == top) break;
            node = node.next_sibling();
        }
    };
    const auto elementNamed = [&](std::string_view id) {
        const auto found = byId.find(std::string(id));
        return found == byId.end() ? svg::kNoElement : elementOf(found->second);
    };
    for (std::uint32_t symbolElement : symbols) {
        // A symbol without an id is given no needs entry.
        if (nodeOf.count(symbolElement) == 0) continue;
        library.needs.emplace(symbolElement, Needs(scan, symbolElement, referencesOf, elementNamed));
    }
}

// Works through the symbol's references with a stack. An element is added only if it neither holds
// the symbol nor lies inside an element already needed. Containment compares the byte ranges of
// the scan.
std::vector<std::uint32_t> Needs(const svg::XmlScan& scan, std::uint32_t symbol,
                                 const std::function<void(std::uint32_t, const std::function<void(std::string_view)>&)>& referencesOf,
                                 const std::function<std::uint32_t(std::string_view)>& elementNamed)
{
    const auto contains = [&](std::uint32_t outer, std::uint32_t inner) {
        const svg::XmlElement& o = scan.elements[outer];
        const svg::XmlElement& i = scan.elements[inner];
        return o.start <= i.start && i.end <= o.end;
    };
    // The symbol and what it refers to, and what that refers to.
    std::vector<std::uint32_t> work{symbol};
    std::vector<std::uint32_t> needed{symbol};
    while (!work.empty()) {
        const std::uint32_t top = work.back();
        work.pop_back();
        referencesOf(top, [&](std::string_view id) {
            const std::uint32_t element = elementNamed(id);
            if (element == svg::kNoElement) return;
            // What holds the symbol itself (the root, its <defs>) is not
            // copied.
            if (contains(element, symbol)) return;
            for (std::uint32_t have : needed) {
                if (have == element || contains(have, element)) return;
            }
            needed.push_back(element);
            work.push_back(element);
        });
    }
    // An element can be added before the element that holds it. For example, #p inside <g> is
    // added first, then <g> when something refers to it; this pass then drops p.
    std::sort(needed.begin(), needed.end());
    // None inside another.
    std::vector<std::uint32_t> outermost;
    for (std::uint32_t element : needed) {
        if (std::none_of(needed.begin(), needed.end(), [&](std::uint32_t other) { return other != element && contains(other, element); }))
            outermost.push_back(element);
    }
    return outermost;
}

std::string Markup(const SvgLibrary& library, std::uint32_t element, bool showWhole)
{
    const svg::XmlElement& place = library.scan.elements.at(element);
    const std::string_view bytes = std::string_view(library.text).substr(place.start, place.end - place.start);
    // With nothing renamed and no overflow change, the original bytes are returned unchanged, and
    // so is text that fails to parse.
    if (library.renamed.empty() && !showWhole) return std::string(bytes);
    pugi::xml_document fragment;
    if (!fragment.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8))
        return std::string(bytes);
    // The climb reaches the document node, whose parent is null, so the walk ends after the last
    // node of the fragment.
    for (pugi::xml_node node = fragment.first_child(); node;) {
        if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute : node.attributes()) {
                const std::string_view name = attribute.name();
                const std::string_view value = attribute.value();
                if (name == "id") {
                    const auto found = library.renamed.find(value);
                    if (found != library.renamed.end()) attribute.set_value(found->second.c_str());
                } else if (value.find('#') != std::string_view::npos) {
                    attribute.set_value(Renamed(name, value, library.renamed).c_str());
                }
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (!node) break;
        node = node.next_sibling();
    }
    // Makes the top element's overflow visible, so the whole content shows and is not clipped.
    if (showWhole) {
        pugi::xml_node top = fragment.document_element();
        pugi::xml_attribute overflow = top.attribute("overflow");
        if (!overflow) overflow = top.append_attribute("overflow");
        overflow.set_value("visible");
        // A style that sets overflow is outdone by a declaration after it.
        if (pugi::xml_attribute style = top.attribute("style"); style && std::string_view(style.value()).find("overflow") != std::string_view::npos)
            style.set_value((std::string(style.value()) + ";overflow:visible").c_str());
    }
    std::ostringstream out;
    // format_raw adds no indentation and format_no_declaration adds no XML declaration, so the
    // markup can be inserted inline.
    fragment.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

}  // namespace host::svglib
