#pragma once
// A symbol library's part in the output: what of it a used symbol needs
// (the symbol and everything it refers to, gradients, markers, clip paths,
// other symbols), under ids that do not clash with the document's.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "host/svg/xml_scan.h"
#include "host/svg_document.h"

namespace host {

struct SvgLibrary {
    std::string source;  // the file, for messages
    std::string text;
    svg::XmlScan scan;
    // The root's namespace declarations (xmlns:prefix), for copied markup.
    std::vector<std::pair<std::string, std::string>> namespaces;
    // Library ids that the output writes differently, and their new ids.
    std::map<std::string, std::string, std::less<>> renamed;
    // Per <symbol> element of the palette: the elements its definition
    // needs, itself included, in library order, none inside another.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> needs;
};

namespace svglib {

// Fills in what the output needs of the library, and takes its ids into
// `ids` (renamed where `ids` has them already).
void PrepareLibrary(SvgLibrary& library, const pugi::xml_document& xml, pugi::xml_node root, std::string_view text,
                    const svg::XmlScan& scan, const std::vector<std::uint32_t>& symbols,
                    std::set<std::string, std::less<>>& ids);

// The elements a symbol's definition needs in a scanned text: the symbol,
// what it refers to and what that refers to, in text order, none inside
// another, none that holds the symbol itself (its <defs>, the root).
// referencesOf calls `found` with every id an element, and everything in
// it, refers to; elementNamed gives the element an id names, or
// svg::kNoElement.
std::vector<std::uint32_t> Needs(const svg::XmlScan& scan, std::uint32_t symbol,
                                 const std::function<void(std::uint32_t, const std::function<void(std::string_view)>&)>& referencesOf,
                                 const std::function<std::uint32_t(std::string_view)>& elementNamed);

// One element of the library as markup, its ids and its references to
// library ids renamed; `showWhole` makes its overflow visible (a symbol
// without a viewBox, drawn round its origin).
std::string Markup(const SvgLibrary& library, std::uint32_t element, bool showWhole);

// A reference to an id in an attribute's value: "#id" for href, url(#id)
// anywhere (fill, style, clip-path, marker-*, filter, mask). Calls `found`
// with each id.
void ForEachReference(std::string_view name, std::string_view value, const std::function<void(std::string_view)>& found);

}  // namespace svglib
}  // namespace host
