#pragma once
// SVG in and out for the stand-in host's document.
//
// The document of record is the file itself. The reader keeps its bytes and
// where each element lies in them, and builds from it what the host sees:
// the page, the symbols of the palette, the layers and the art that the hit
// test finds. The writer copies those bytes through unchanged and adds only
// what the tool did: the art it placed (at the top of the layer it went
// into), the layers it inserted (above the others, before the root's end
// tag), the definitions of library symbols it used, and the namespace
// declarations that these need. Input art that the host deleted is cut out
// (an element goes when every art read from it is deleted). A document that
// was painted with nothing is written back byte for byte.
//
// Units. One user unit is one CSS pixel, 0.75 pt; the host counts points.
// The root's width and height may be in any CSS absolute unit (px, pt, pc,
// in, cm, mm, Q; a plain number is px). Missing, or in percent, a size is
// taken from the viewBox (its user units as pixels), or with no viewBox from
// the bounds of what is drawn (then the page starts at their top-left
// corner), or with nothing drawn 300 x 150 px (the size CSS gives an image
// without one). A session's page size replaces the document's size, and the
// document's own sizes need not be there then. The viewBox is fitted to the
// page by preserveAspectRatio. The root's user units reach the page's
// points through this map, the document's "view".
//
// Coordinates. The host counts points from the page's bottom-left corner,
// v up; SVG counts down. On a page H points high, the SVG page point (x, y)
// (in points, y down) is the host point (x, H - y).
//
// Symbols. Every <symbol> (anywhere, but not inside another symbol) is a
// symbol of the palette, in document order, named by its id (one without an
// id, or whose id an earlier symbol took, is skipped with a warning); its
// <title> is its display name. A symbol's size is as it is drawn: its
// viewBox, fitted by its preserveAspectRatio into its width and height (in
// user units; without them, the viewBox's own size), and its user units are
// the document's (a library's symbols: the library's), so that an instance
// at scale 1 is as large on the page as the symbol is drawn. The host's
// artwork of a symbol is in points with its origin where the symbol's user
// origin (after the viewBox fit) is. The output's <use> of a symbol with a
// viewBox gives that width and height, so every renderer draws it at that
// size. A symbol without a viewBox has no size of its own; it is drawn
// around its origin, and when the tool places one whose overflow is not
// already visible, the symbol's start tag gets overflow="visible", so that
// the whole of it shows as the host sees it.
//
// Existing art, for the hit test. Every element drawn outside <defs>,
// <symbol> and the other never-rendered containers: <path> (each subpath
// one Path art) and the basic shapes; <text> (one Text art per line: a
// <tspan> with its own x or y starts a line; the box runs from x, shifted by
// text-anchor, over 0.6 font sizes a character, from 0.8 font sizes above
// the baseline to 0.2 below); a <use> of a symbol is an instance, a <use> of
// anything else that thing's art where the <use> puts it. Nested <svg>
// elements place their content by their viewport. Groups, <a> and <switch>
// (its first child without a test attribute) pass their transforms on.
// Styles come from <style> sheets, style attributes and presentation
// attributes, inherited as SVG does; art not displayed (display: none) or
// not visible is never hit. A path is filled unless its fill is "none".
//
// Tolerance. A real document may hold what a strict reader would refuse.
// Path data in error is read up to the error (as SVG draws it); a transform,
// length or number list that cannot be read counts as absent; a <use> whose
// reference is missing draws nothing; a duplicate id refers to its first
// element. Each of these adds one warning to SvgDocument::warnings, which
// the program prints; none stops the reading. What is refused: text that is
// not well-formed XML, a root that is not <svg>, nesting deeper than 1 024
// elements, a page size that is not a finite positive 32-bit float, a
// compressed file that is corrupt.
//
// Layers. A top-level <g> with data-kadrelle-layer="Name" or an Inkscape
// layer (inkscape:groupmode="layer", named by inkscape:label) is a layer;
// the first one names the document's first layer when no art came before
// it, and each further one is inserted above. Art at the top level, outside
// every layer group, goes into the layer opened last (the first layer
// before any), and that layer is the current one after loading. New layers
// are written as Inkscape layers.
//
// Flags. These attributes, on an element or on any group around it, set
// the art's flags:
//     data-kadrelle-guide="true"     a guide
//     data-kadrelle-locked="true"    locked
//     data-kadrelle-selected="true"  selected
//     data-kadrelle-hidden="true"    hidden
// and data-kadrelle-selected="true" on a <symbol> makes it the palette's
// selected symbol.
#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/document.h"
#include "host/svg/xml_scan.h"
#include "host/svg_path.h"

namespace host {

// A file that cannot be read or used. The message says where: the source
// (file name), the line and byte offset where known (an element's offset is
// that of its name, just after the "<"), the element, and the problem:
//     drawing.svg:12 (byte 345): <svg>: bad width "abc": expected a number
class SvgError : public std::runtime_error {
public:
    SvgError(const std::string& message, std::string source, long line, long offset)
        : std::runtime_error(message), source_(std::move(source)), line_(line), offset_(offset)
    {
    }
    const std::string& source() const { return source_; }
    long line() const { return line_; }      // from 1; 0 when not known
    long offset() const { return offset_; }  // byte offset from 0; -1 when not known

private:
    std::string source_;
    long line_;
    long offset_;
};

// Where a symbol of the palette comes from and how its <use> is written.
struct SvgSymbolSource {
    enum class Origin : std::uint8_t { Document, Library, Host };
    Origin origin = Origin::Host;
    std::string id;                 // the id its <use>s refer to in the output
    std::uint32_t library = 0;      // Library: which of SvgDocument::libraries
    std::uint32_t element = svg::kNoElement;  // Document, Library: its <symbol>
    bool viewBox = false;           // its <use> gets width and height
    double width = 0;               // its drawn size, in its own user units
    double height = 0;
    // From its user units (after the viewBox fit) to points, SVG
    // orientation: the document's (or library's) view without its
    // translation.
    svg::Affine toPoints;
    // A document symbol without a viewBox whose overflow is not visible:
    // the output makes it visible when the tool places it.
    bool overflowHidden = false;
};

// Where new art on top of a layer goes in the output.
struct SvgInsertion {
    std::size_t offset = 0;
    // From SVG page points to the user units at that place; nullopt where
    // the place's transforms cannot be inverted (new art then goes to the
    // top of the document).
    std::optional<svg::Affine> fromPage;
    std::string indent;             // the whitespace before an element there
    // An empty-element group (<g ... />) to open for the new art.
    std::uint32_t openEmpty = svg::kNoElement;
};

// A symbol library's text, what the output needs of it.
struct SvgLibrary;

struct SvgDocument {
    SvgDocument();
    ~SvgDocument();
    SvgDocument(SvgDocument&&) noexcept;
    SvgDocument& operator=(SvgDocument&&) noexcept;

    std::unique_ptr<Document> document;
    // The document as read (after decompression), and where its elements
    // are. Empty for a document that no file gave: the output is then a new
    // SVG page of the host's page size.
    std::string text;
    svg::XmlScan scan;
    // The root's user units to SVG page points.
    svg::Affine view;
    // The page height the host's v is measured from.
    float flipHeight = 0;
    // The art and layers that came from the text: ids below these.
    ArtId inputArtCount = 0;
    LayerId inputLayerCount = 0;
    // Per input art, the element it was read from.
    std::vector<std::uint32_t> artElement;
    // Per input layer, where new art on top of it goes; and the top of the
    // document, for new layers.
    std::vector<SvgInsertion> layerInsertions;
    SvgInsertion top;
    // Per symbol id of the document; ids beyond came from the host.
    std::vector<SvgSymbolSource> symbols;
    std::vector<std::shared_ptr<const SvgLibrary>> libraries;
    // Every id in use in the document (and taken by libraries' definitions).
    std::set<std::string, std::less<>> ids;
    // The document's own ids and the element each names (the first element
    // that has it).
    std::map<std::string, std::uint32_t, std::less<>> idElements;
    // The prefixes bound to Inkscape's and XLink's namespaces, and whether
    // the root still has to declare them.
    std::string inkscapePrefix = "inkscape";
    std::string xlinkPrefix = "xlink";
    bool declareInkscape = true;
    bool declareXlink = true;
    // What the reader tolerated, one line each, for stderr.
    std::vector<std::string> warnings;

    // The symbols' names in palette order.
    std::vector<std::string> SymbolIds() const;
};

struct SvgReadOptions {
    // The session's page size in points: it replaces the document's.
    std::optional<std::array<float, 2>> page;
};

// Read an SVG file (gzip-compressed too); `source` names it in messages.
SvgDocument LoadSvgFile(const std::filesystem::path& file, const SvgReadOptions& options = {});
SvgDocument LoadSvgText(std::string_view text, const std::string& source = "<svg text>",
                        const SvgReadOptions& options = {});
// The same, keeping the text it is given as the document of record.
SvgDocument LoadSvgText(std::string&& text, const std::string& source, const SvgReadOptions& options = {});
// A document of the host's making: an empty page of this size in points.
SvgDocument NewSvgDocument(float width, float height);

// Add the symbols of a library to the palette, after those there, in file
// order. A symbol whose id the palette already has is skipped with a
// warning. The definitions a used symbol needs are written into the
// output's <defs>, renamed where their ids would clash.
void AddSymbolLibrary(SvgDocument& svg, const std::filesystem::path& file);
void AddSymbolLibraryText(SvgDocument& svg, std::string_view text, const std::string& source);

// Write the document as SVG. Art whose matrix or coordinates are not finite
// has no place on a page and is left out. Throws std::invalid_argument for a
// layer name that is not UTF-8 or holds a character XML cannot carry.
void WriteSvg(const SvgDocument& svg, std::ostream& out);
std::string WriteSvg(const SvgDocument& svg);

// The transform attribute's value ("matrix(...)") that the output gives an
// instance's <use> standing directly in the root, as new layers' art does.
std::string SvgRootTransform(const SvgDocument& svg, const HostMatrix& matrix, SymbolId symbol);
// What a <use> of the symbol refers to, and its width and height when the
// symbol has a viewBox.
struct SvgUseReference {
    std::string id;
    std::optional<std::array<float, 2>> size;
};
SvgUseReference SvgUseOf(const SvgDocument& svg, SymbolId symbol);
// The <defs> elements that define every library symbol of the palette, as
// the output would write them were all of them used (for a page that
// shows the palette).
std::string SvgLibraryDefinitions(const SvgDocument& svg);
// One symbol of the palette as a picture of its own, drawn as the output
// draws it: an SVG whose user units are those of the symbol's <use> (so the
// transform SvgRootTransform gives places the picture as it places the
// <use>), holding the symbol, what it refers to and the document's style
// sheets. Its viewBox is `box` (x, y, width, height): the symbol's bounds
// with room for strokes, and its viewport when it has a size.
struct SvgSymbolPicture {
    std::string markup;
    std::array<double, 4> box{};
};
SvgSymbolPicture SvgSymbolImage(const SvgDocument& svg, SymbolId symbol);

}  // namespace host
