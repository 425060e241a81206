// Reading an SVG file into the stand-in host's document; the rules are in
// svg_document.h. pugixml reads the XML, ScanXml finds where its elements
// lie, svg_path reads the attribute languages and css the styles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <pugixml.hpp>

#include "host/svg/css.h"
#include "host/svg/file_io.h"
#include "host/svg/svg_library.h"
#include "host/svg_document.h"
#include "host/svg_path.h"

namespace host {
namespace {

using svg::Affine;
using svg::kNoElement;
using svg::Vec2;

// The control arm of a quarter ellipse drawn as one cubic, as a fraction of
// the radius: 4/3 (√2 - 1).
constexpr double kQuarterArm = 0.5522847498307936;

// The text box estimate: characters are 0.6 font sizes wide, the box runs
// from 0.8 font sizes above the baseline to 0.2 below.
constexpr double kCharacterWidth = 0.6;
// These two fractions and kCharacterWidth give a box for each text line without font metrics. At
// font size 16, "abc" is 3 × 0.6 × 16 = 28.8 user units wide, and the box runs from 12.8 above the
// baseline to 3.2 below it.
constexpr double kAscent = 0.8;
constexpr double kDescent = 0.2;
// Serves as the starting font size of every style and of every Measures, so em and ex lengths with
// nothing set resolve against 16 user units.
constexpr double kDefaultFontSize = 16;

// One user unit (a CSS pixel) in points.
constexpr double kPointsPerPixel = 0.75;
// CSS's size of an image without one, in pixels.
constexpr double kDefaultPageWidth = 300;
// When neither the root nor its viewBox gives a size, the page is 300 × 150 pixels, which PageOf
// turns into 225 × 112.5 points.
constexpr double kDefaultPageHeight = 150;

// <use> may refer to a <use> this many times over; beyond, and past this
// many elements drawn through references in all, references are not
// followed (a warning says so).
constexpr int kMaxUseDepth = 64;
// referenced_ counts every reference Reader::Use follows during one reading, across all uses. The
// depth limit is checked against Context::useDepth, and only the first refusal gives a warning.
constexpr std::size_t kMaxReferencedElements = 4'000'000;

// These namespace names are compared with the values of the root's xmlns: attributes to learn
// which prefix the file binds to them. When the file binds none, the fixed default prefixes are
// used.
const char* const kInkscapeNamespace = "http://www.inkscape.org/namespaces/inkscape";
const char* const kXlinkNamespace = "http://www.w3.org/1999/xlink";

// Strips only the five ASCII whitespace characters from both ends and returns a copy. Text made
// only of whitespace gives an empty string.
std::string Trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The element's name without its prefix.
std::string_view LocalName(pugi::xml_node node)
{
    // The part after the first colon is what gets compared, so an element named svg:rect counts as
    // rect whatever namespace its prefix is bound to.
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Text, comment and other non-element nodes never match, even when the name asked for is empty.
bool Is(pugi::xml_node node, std::string_view name) { return node.type() == pugi::node_element && LocalName(node) == name; }

// Names the place of a problem: the source, and the line and byte offset of
// an element.
class Source {
public:
    // Only a view of the text is kept, so the text must outlive the Source. The loaders keep it in
    // Parsed::text, which outlives every Source made from it.
    Source(std::string name, std::string_view text) : name_(std::move(name)), text_(text) {}

    const std::string& Name() const { return name_; }

    long LineAt(std::ptrdiff_t offset) const
    {
        if (offset < 0) return 0;
        const auto end = text_.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text_.size()));
        return 1 + static_cast<long>(std::count(text_.begin(), end, '\n'));
    }

    // Gives, for example, "name:3 (byte 40)". A negative offset gives the name alone, so errors
    // about the whole file carry no line.
    std::string Where(std::ptrdiff_t offset) const
    {
        if (offset < 0) return name_;
        return name_ + ":" + std::to_string(LineAt(offset)) + " (byte " + std::to_string(offset) + ")";
    }

    std::string Where(pugi::xml_node node) const
    {
        return Where(node.offset_debug()) + ": <" + std::string(node.name()) + ">";
    }

    // The offset is pugixml's offset of the element's name, so the reported line is the line of
    // the start tag.
    [[noreturn]] void Fail(pugi::xml_node node, const std::string& problem) const
    {
        FailAt(node.offset_debug(), "<" + std::string(node.name()) + ">: " + problem);
    }

    // The SvgError carries the message and, apart from it, the source name, the line and the byte
    // offset. The offset is -1 when no place is known, which callers can read without parsing the
    // message.
    [[noreturn]] void FailAt(std::ptrdiff_t offset, const std::string& problem) const
    {
        throw SvgError(Where(offset) + ": " + problem, name_, LineAt(offset), offset >= 0 ? static_cast<long>(offset) : -1);
    }

private:
    std::string name_;
    std::string_view text_;
};

// Warnings, at most one per kind and element.
class Warnings {
public:
    // Holds references to the source and to the output vector. Both must outlive the Warnings,
    // because its destructor still appends to the vector.
    Warnings(const Source& source, std::vector<std::string>& out) : source_(source), out_(out) {}

    // Art read twice (a symbol's, through another's <use>) warns once.
    void Add(pugi::xml_node node, const std::string& problem)
    {
        // Past so many, they are only counted.
        if (seen_.size() >= kMaxWarnings) {
            // The limit counts distinct lines kept. Once it is reached, every later call is
            // counted as dropped, even one that would have repeated a line already kept.
            ++dropped_;
            return;
        }
        // The key is the whole text, place included. The same problem on two elements gives two
        // lines, while the same element with the same problem, for instance a symbol's art read
        // again through a <use>, gives one.
        std::string line = source_.Where(node) + ": " + problem;
        if (seen_.insert(line).second) out_.push_back(std::move(line));
    }

    // The summary line is added when the Warnings goes away, so it comes after every warning of
    // that reading. Parse's own Warnings and the Reader's Warnings each add their own summary.
    ~Warnings()
    {
        if (dropped_ > 0) out_.push_back(source_.Name() + ": " + std::to_string(dropped_) + " more warnings");
    }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

private:
    // At most this many distinct lines are kept per Warnings object; the rest only add to
    // dropped_.
    static constexpr std::size_t kMaxWarnings = 1000;
    std::size_t dropped_ = 0;
    const Source& source_;
    std::vector<std::string>& out_;
    std::set<std::string> seen_;
};

// ---- Lengths -------------------------------------------------------------------

// Absolute units in user units (CSS pixels).
struct Unit {
    std::string_view name;
    double size;
};
// Sizes are in CSS pixels: 1pt = 96/72 px, 1pc = 12pt = 16px, 1in = 96px, and q is a quarter
// millimetre. The empty unit is a plain number, already in user units. Units are matched after
// Lower, so "MM" reads as mm.
constexpr Unit kUnits[] = {{"", 1.0},         {"px", 1.0},          {"pt", 4.0 / 3.0},         {"pc", 16.0},
                           {"in", 96.0},      {"cm", 96.0 / 2.54},  {"mm", 96.0 / 25.4},       {"q", 96.0 / 101.6}};

// Lowers ASCII letters only; other bytes, including those of UTF-8 sequences, pass unchanged.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The measures that relative lengths refer to.
struct Measures {
    // The defaults describe a 300 × 150 viewport at font size 16. The sizes are in user units of
    // whatever viewport holds the element, not in points.
    double width = kDefaultPageWidth;   // the nearest viewport, user units
    double height = kDefaultPageHeight;
    double fontSize = kDefaultFontSize;
};

// Chooses what a percentage refers to: the viewport width for X, the height for Y, and the
// normalised diagonal for lengths that belong to neither, such as a radius or a stroke width.
enum class Axis : std::uint8_t { X, Y, Other };

// A length in user units; nullopt when it cannot be read. Percentages are of
// the viewport's width, height or normalised diagonal.
std::optional<double> ParseUserLength(std::string_view text, const Measures& measures, Axis axis)
{
    // Any SyntaxError from the length grammar becomes nullopt, so callers see only "readable or
    // not". Attributes::Optional turns that into a warning.
    svg::Length length;
    try {
        length = svg::ParseLength(text);
    } catch (const svg::SyntaxError&) {
        return std::nullopt;
    }
    const std::string unit = Lower(length.unit);
    double value = 0;
    // With a 300 × 150 viewport, "50%" on Axis::Other gives hypot(300, 150) / √2 ≈ 237.17, halved
    // to about 118.6. On Axis::X it gives 150.
    if (unit == "%") {
        const double reference = axis == Axis::X   ? measures.width
                                 : axis == Axis::Y ? measures.height
                                                   : std::hypot(measures.width, measures.height) / std::sqrt(2.0);
        value = length.value / 100 * reference;
    } else if (unit == "em") {
        value = length.value * measures.fontSize;
    } else if (unit == "ex") {
        // An ex is taken as half the font size, so "1ex" at size 16 gives 8.
        value = length.value * measures.fontSize / 2;
    } else {
        const auto found = std::find_if(std::begin(kUnits), std::end(kUnits), [&](const Unit& u) { return u.name == unit; });
        // A unit in neither the table nor the relative cases, such as "furlong", makes the whole
        // length unreadable rather than defaulting to pixels.
        if (found == std::end(kUnits)) return std::nullopt;
        value = length.value * found->size;
    }
    // A huge number times a unit size can overflow to infinity; such a length counts as
    // unreadable, so no infinite coordinate reaches the geometry.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// ---- The page ---------------------------------------------------------------------

// Where a viewBox goes in a viewport of this size, by preserveAspectRatio
// (xMidYMid meet when it cannot be read).
Affine FitViewBox(const double (&box)[4], double x, double y, double width, double height, std::string_view aspect)
{
    // Callers pass a box whose width and height are positive (checked with Positive), so these
    // divisions are finite. For example, box 0 0 100 50 in a 200 × 200 viewport gives sx = 2 and
    // sy = 4.
    const double sx = width / box[2];
    const double sy = height / box[3];
    std::istringstream words{std::string(aspect)};
    std::string align = "xMidYMid";
    std::string meetOrSlice = "meet";
    std::string word;
    // A leading "defer" is skipped. With nothing after it, the align word stays xMidYMid. A third
    // word, if any, becomes meet or slice.
    if (words >> word) {
        if (word == "defer" && !(words >> word)) word = align;
        align = word;
        if (words >> word) meetOrSlice = word;
    }
    // A third word that is neither keyword falls back to meet, as an unreadable attribute would.
    if (meetOrSlice != "meet" && meetOrSlice != "slice") meetOrSlice = "meet";
    // "none" stretches each axis on its own and aligns nothing: the box's corner goes to (x, y).
    if (align == "none") return Affine{sx, 0, 0, sy, x - box[0] * sx, y - box[1] * sy};
    // Only the shape xXXXYXXX is checked. Inside it, any piece other than Min or Max centres, so
    // "xFooYBar" centres both ways.
    if (align.size() != 8 || align[0] != 'x' || align[4] != 'Y') align = "xMidYMid";
    // Continuing the example: meet takes min(2, 4) = 2, leaving 200 − 100 = 0 spare width and 200
    // − 50 × 2 = 100 spare height. Mid places half of each, giving {2, 0, 0, 2, 0, 50}. With slice
    // the spare room is negative, and Max shifts the content left or up.
    const double scale = meetOrSlice == "meet" ? std::min(sx, sy) : std::max(sx, sy);
    const auto placed = [&](std::string_view how, double room) {
        if (how == "Min") return 0.0;
        if (how == "Max") return room;
        return room / 2;
    };
    const double dx = placed(std::string_view(align).substr(1, 3), width - box[2] * scale);
    const double dy = placed(std::string_view(align).substr(5, 3), height - box[3] * scale);
    return Affine{scale, 0, 0, scale, x + dx - box[0] * scale, y + dy - box[1] * scale};
}

// A viewBox's four numbers; nullopt when absent or unreadable, and `usable`
// false when its width or height is not positive (nothing is drawn then).
std::optional<std::array<double, 4>> ViewBoxOf(pugi::xml_node node)
{
    const pugi::xml_attribute attribute = node.attribute("viewBox");
    if (!attribute) return std::nullopt;
    try {
        // Exactly four numbers, all finite, are accepted. A wrong count or a syntax error gives
        // nullopt, and callers then treat the viewBox as absent; WarnBadViewBox reports such a
        // viewBox separately.
        const std::vector<double> numbers = svg::ParseNumberList(attribute.value());
        if (numbers.size() != 4) return std::nullopt;
        for (double n : numbers) {
            if (!std::isfinite(n)) return std::nullopt;
        }
        return std::array<double, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
    } catch (const svg::SyntaxError&) {
        return std::nullopt;
    }
}

// A zero or negative width or height fails. Values reaching here are already finite.
bool Positive(const std::array<double, 4>& box) { return box[2] > 0 && box[3] > 0; }

// The root's width and height in points: a plain number is pixels, 0.75 pt.
constexpr Unit kPageUnits[] = {{"", 0.75},        {"px", 0.75},        {"pt", 1.0},        {"pc", 12.0},
                               {"in", 72.0},      {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"q", 72.0 / 101.6}};

// The root's size in points from its width or height; nullopt when absent,
// "auto" or in percent. A size that is given but unusable is refused.
std::optional<double> RootSize(const Source& source, pugi::xml_node root, const char* name)
{
    // An absent, empty or "auto" size gives nullopt without error, as does a percentage. PageOf
    // then derives the size from the viewBox or the defaults.
    const pugi::xml_attribute attribute = root.attribute(name);
    const std::string text = attribute.value();
    if (!attribute || Trimmed(text).empty() || Trimmed(text) == "auto") return std::nullopt;
    svg::Length length;
    try {
        length = svg::ParseLength(text);
    } catch (const svg::SyntaxError& error) {
        // Fail throws, so length is always set when the code below runs.
        source.Fail(root, std::string("bad ") + name + " \"" + text + "\": " + error.what());
    }
    if (length.unit == "%") return std::nullopt;
    const std::string unit = Lower(length.unit);
    const auto found = std::find_if(std::begin(kPageUnits), std::end(kPageUnits), [&](const Unit& u) { return u.name == unit; });
    if (found == std::end(kPageUnits))
        source.Fail(root, std::string("bad ") + name + " \"" + text + "\": unknown unit \"" + length.unit + "\"");
    const double points = length.value * found->size;
    // The size must be positive, at most FLT_MAX, and must not become zero as a float; 1e-50pt,
    // for example, is refused. NaN fails the first test.
    if (!(points > 0) || points > std::numeric_limits<float>::max() || !(static_cast<float>(points) > 0))
        source.Fail(root, std::string("bad ") + name + " \"" + text +
                              "\": a page size must be a positive number that a 32-bit float can hold");
    return points;
}

struct Page {
    double width = 0;   // points
    double height = 0;
    Affine view;        // root user units to SVG page points
    Measures measures;  // the root viewport, for percentages
    bool fromContent = false;  // the size is to come from what is drawn
};

Page PageOf(const Source& source, pugi::xml_node root, const SvgReadOptions& options)
{
    Page page;
    // With the session's page, the document's own sizes are neither needed
    // nor checked: only its scale is kept when it has one.
    const auto size = [&](const char* name) -> std::optional<double> {
        if (!options.page) return RootSize(source, root, name);
        try {
            return RootSize(source, root, name);
        } catch (const SvgError&) {
            return std::nullopt;
        }
    };
    std::optional<double> width = size("width");
    std::optional<double> height = size("height");
    const std::optional<std::array<double, 4>> box = ViewBoxOf(root);
    const bool usableBox = box && Positive(*box);
    // A usable viewBox fills in what is missing. With no size at all, viewBox 0 0 400 300 gives
    // 300 × 225pt. With width 200pt only and viewBox 0 0 100 50, the height becomes 200 × 50 / 100
    // = 100pt, keeping the box's aspect.
    if (usableBox) {
        if (!width && !height) {
            width = (*box)[2] * kPointsPerPixel;
            height = (*box)[3] * kPointsPerPixel;
        } else if (!width) {
            width = *height * (*box)[2] / (*box)[3];
        } else if (!height) {
            height = *width * (*box)[3] / (*box)[2];
        }
    }
    // The defaults apply when either side is still unknown. fromContent asks ReadDocument to
    // measure the drawn art instead, but only when no session page will replace the size anyway.
    if (!width || !height) {
        page.fromContent = !options.page;
        width = kDefaultPageWidth * kPointsPerPixel;
        height = kDefaultPageHeight * kPointsPerPixel;
    }
    page.width = *width;
    page.height = *height;
    // The fit maps viewBox user units straight to page points, because width and height here are
    // already points. With viewBox 0 0 400 300 and no sizes, the page is 300 × 225 and the scale
    // is 0.75.
    if (usableBox) {
        const double b[4] = {(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
        page.view = FitViewBox(b, 0, 0, *width, *height, root.attribute("preserveAspectRatio").value());
        // Percentages on the page refer to the viewBox size in user units, not to the page in
        // points.
        page.measures = {(*box)[2], (*box)[3], kDefaultFontSize};
    } else {
        // Without a usable viewBox, one user unit is one CSS pixel, 0.75pt. Percentages then refer
        // to the page size converted back to pixels.
        page.view = svg::Scaling(kPointsPerPixel, kPointsPerPixel);
        page.measures = {*width / kPointsPerPixel, *height / kPointsPerPixel, kDefaultFontSize};
    }
    // The session page replaces only the reported size; the view and measures computed above still
    // come from the document.
    if (options.page) {
        page.width = (*options.page)[0];
        page.height = (*options.page)[1];
    }
    return page;
}

// ---- Style -------------------------------------------------------------------------

// The properties that pass from a group to what it holds.
struct Style {
    // These are SVG's initial values. Colours and keywords stay as the text the style sheet gave;
    // only stroke width and font size are turned into numbers.
    std::string fill = "#000000";
    std::string stroke = "none";
    double strokeWidth = 1;
    double fontSize = kDefaultFontSize;
    std::string textAnchor = "start";
    bool visible = true;
    bool displayed = true;
    // Cascade ORs each flag with the outer style, so a flag set on a group holds for everything
    // inside it and cannot be cleared below.
    ArtFlags flags;
};

// Only the exact value "true" counts; "True", "1" or an empty value leave the flag off.
bool FlagAttribute(pugi::xml_node node, const char* name) { return std::string_view(node.attribute(name).value()) == "true"; }

const std::optional<std::string>& Get(const css::Specified& specified, css::Property property)
{
    // Specified holds one optional text per property, indexed by the enum's value. nullopt means
    // the sheet gives nothing for this element, and the outer value is then kept.
    return specified[static_cast<std::size_t>(property)];
}

double FontSize(std::string_view text, double inherited)
{
    // Keyword sizes are in user units. "smaller" and "larger" divide or multiply the inherited
    // size by 1.2, so 20 becomes about 16.67 or 24.
    static constexpr std::pair<std::string_view, double> kKeywords[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24}, {"xx-large", 32}};
    for (const auto& [name, size] : kKeywords) {
        if (text == name) return size;
    }
    if (text == "smaller") return inherited / 1.2;
    if (text == "larger") return inherited * 1.2;
    // Every measure is the inherited size, so "150%" and "1.5em" of an inherited 20 both give 30.
    // A negative or unreadable size keeps the inherited one.
    const Measures relative{inherited, inherited, inherited};
    if (const std::optional<double> size = ParseUserLength(text, relative, Axis::X); size && *size >= 0) return *size;
    return inherited;
}

Style Cascade(const css::StyleSheet& sheet, pugi::xml_node node, const Style& outer, const Measures& measures)
{
    // Starting from the outer style means every property the element does not specify is
    // inherited, including fill and stroke.
    Style style = outer;
    const css::Specified specified = sheet.Specify(node);
    if (const auto& fill = Get(specified, css::Property::Fill)) style.fill = *fill;
    if (const auto& stroke = Get(specified, css::Property::Stroke)) style.stroke = *stroke;
    // A stroke width in percent is of the diagonal measure. A negative or unreadable width leaves
    // the inherited width in place, with no warning.
    if (const auto& width = Get(specified, css::Property::StrokeWidth)) {
        if (const std::optional<double> w = ParseUserLength(*width, measures, Axis::Other); w && *w >= 0) style.strokeWidth = *w;
    }
    if (const auto& size = Get(specified, css::Property::FontSize)) style.fontSize = FontSize(*size, outer.fontSize);
    if (const auto& anchor = Get(specified, css::Property::TextAnchor)) style.textAnchor = *anchor;
    // visibility replaces the outer value, so a child that says visible inside a hidden group is
    // visible again. Any keyword other than "visible" hides.
    if (const auto& visibility = Get(specified, css::Property::Visibility)) style.visible = *visibility == "visible";
    // display is ANDed with the outer value, so display:none on a group hides everything inside,
    // whatever the children say.
    if (const auto& display = Get(specified, css::Property::Display)) style.displayed = outer.displayed && *display != "none";
    style.flags.guide = style.flags.guide || FlagAttribute(node, "data-kadrelle-guide");
    style.flags.locked = style.flags.locked || FlagAttribute(node, "data-kadrelle-locked");
    style.flags.selected = style.flags.selected || FlagAttribute(node, "data-kadrelle-selected");
    style.flags.hidden = style.flags.hidden || FlagAttribute(node, "data-kadrelle-hidden");
    return style;
}

// The flags of art drawn in this style: not displayed or not visible is
// hidden from the hit test.
ArtFlags FlagsOf(const Style& style)
{
    // Only the hidden flag changes: it is set when the style is not displayed or not visible, as
    // well as when the flag attribute set it.
    ArtFlags flags = style.flags;
    flags.hidden = flags.hidden || !style.visible || !style.displayed;
    return flags;
}

// ---- Shapes ------------------------------------------------------------------------

bool IsShape(pugi::xml_node node)
{
    // These are the elements that ShapeOf turns into subpaths; any other name that reaches it is
    // read as a polyline or polygon.
    static constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    const std::string_view name = LocalName(node);
    return std::find(std::begin(kShapes), std::end(kShapes), name) != std::end(kShapes);
}

// A straight segment written as a cubic whose two control points sit at its ends; here the second
// control point and the end are both `to`.
svg::CubicSegment Straight(Vec2 from, Vec2 to) { return {from, to, to}; }

// A quarter ellipse from `from` to `to` that bulges toward `corner`.
svg::CubicSegment Quarter(Vec2 from, Vec2 corner, Vec2 to)
{
    // Each control point lies kQuarterArm of the way from its end point toward the corner. From
    // (1,0) through corner (1,1) to (0,1), this gives controls (1, 0.552) and (0.552, 1).
    return {{from.x + kQuarterArm * (corner.x - from.x), from.y + kQuarterArm * (corner.y - from.y)},
            {to.x + kQuarterArm * (corner.x - to.x), to.y + kQuarterArm * (corner.y - to.y)},
            to};
}

svg::Subpath Ellipse(double cx, double cy, double rx, double ry)
{
    // The ellipse starts at its rightmost point and is closed. The four quarters pass through the
    // bottom, left and top points (y down) and end back at the start, which ToPath turns into the
    // closing segment.
    svg::Subpath ellipse{{cx + rx, cy}, {}, true};
    ellipse.segments = {Quarter({cx + rx, cy}, {cx + rx, cy + ry}, {cx, cy + ry}),
                        Quarter({cx, cy + ry}, {cx - rx, cy + ry}, {cx - rx, cy}),
                        Quarter({cx - rx, cy}, {cx - rx, cy - ry}, {cx, cy - ry}),
                        Quarter({cx, cy - ry}, {cx + rx, cy - ry}, {cx + rx, cy})};
    return ellipse;
}

// Reads the geometry attributes of one element, with a warning for each that
// cannot be read (it then counts as absent).
class Attributes {
public:
    Attributes(pugi::xml_node node, const Measures& measures, Warnings& warnings)
        : node_(node), measures_(measures), warnings_(warnings)
    {
    }

    // An absent attribute gives nullopt quietly. A present but unreadable one gives nullopt and a
    // warning, so callers treat it as absent either way.
    std::optional<double> Optional(const char* name, Axis axis) const
    {
        const pugi::xml_attribute attribute = node_.attribute(name);
        if (!attribute) return std::nullopt;
        const std::optional<double> value = ParseUserLength(attribute.value(), measures_, axis);
        if (!value) warnings_.Add(node_, std::string("bad ") + name + " \"" + attribute.value() + "\" (ignored)");
        return value;
    }
    // The fallback is used both when the attribute is absent and when it cannot be read.
    double Length(const char* name, Axis axis, double fallback = 0) const { return Optional(name, axis).value_or(fallback); }
    // A length that must not be negative; a negative one draws nothing, as
    // in SVG, which the caller learns from a negative result.
    double Size(const char* name, Axis axis) const { return Length(name, axis); }

    std::vector<double> Numbers(const char* name) const
    {
        try {
            // On a syntax error, the list is read again up to the error's character. For example,
            // "10 20 30 x 40" keeps 10, 20 and 30. If even that prefix fails, the result is empty.
            return svg::ParseNumberList(node_.attribute(name).value());
        } catch (const svg::SyntaxError& error) {
            warnings_.Add(node_, std::string("bad ") + name + " at character " + std::to_string(error.position()) + ": " +
                                     error.what() + " (read up to there)");
            std::vector<double> numbers;
            // What comes before the error still counts.
            const std::string text = node_.attribute(name).value();
            try {
                numbers = svg::ParseNumberList(std::string_view(text).substr(0, error.position()));
            } catch (const svg::SyntaxError&) {
            }
            return numbers;
        }
    }

    Affine Transform() const
    {
        const pugi::xml_attribute attribute = node_.attribute("transform");
        if (!attribute) return {};
        try {
            // An unreadable transform is dropped whole, giving the default Affine, the same as no
            // transform; no part of it is applied.
            return svg::ParseTransform(attribute.value());
        } catch (const svg::SyntaxError& error) {
            warnings_.Add(node_, "bad transform at character " + std::to_string(error.position()) + ": " + error.what() +
                                     " (ignored)");
            return {};
        }
    }

private:
    pugi::xml_node node_;
    const Measures& measures_;
    Warnings& warnings_;
};

svg::Subpath Rectangle(double x, double y, double w, double h, std::optional<double> rx, std::optional<double> ry)
{
    // A negative radius counts as absent, and a missing radius takes the other's value. Each
    // radius is then limited to half its side. For w = 100, h = 40 and rx = 30 alone: ry = 30, rX
    // = 30, rY = min(30, 20) = 20.
    if (rx && *rx < 0) rx.reset();
    if (ry && *ry < 0) ry.reset();
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    const double rX = std::min(rx.value_or(0.0), w / 2);
    const double rY = std::min(ry.value_or(0.0), h / 2);
    // With either radius zero, the rectangle has three straight sides, and the closed flag stands
    // for the fourth. Its last point then differs from the start, so ToPath keeps four points.
    if (rX == 0 || rY == 0) {
        return {{x, y}, {Straight({x, y}, {x + w, y}), Straight({x + w, y}, {x + w, y + h}), Straight({x + w, y + h}, {x, y + h})}, true};
    }
    svg::Subpath rect{{x + rX, y}, {}, true};
    Vec2 at = rect.start;
    const auto line = [&](Vec2 to) {
        // A side the corners use up entirely, for example the top when rX = w/2, would be a
        // zero-length line; it is skipped rather than drawn as a point.
        if (!(to == at)) rect.segments.push_back(Straight(at, to));
        at = to;
    };
    const auto corner = [&](Vec2 c, Vec2 to) {
        rect.segments.push_back(Quarter(at, c, to));
        at = to;
    };
    // The path goes clockwise on screen from just after the top-left corner. The last corner ends
    // exactly at the start, which ToPath folds into the first point.
    line({x + w - rX, y});
    corner({x + w, y}, {x + w, y + rY});
    line({x + w, y + h - rY});
    corner({x + w, y + h}, {x + w - rX, y + h});
    line({x + rX, y + h});
    corner({x, y + h}, {x, y + h - rY});
    line({x, y + rY});
    corner({x, y}, {x + rX, y});
    return rect;
}

// The subpaths of a shape element in its own user units. Zero or negative
// sizes draw nothing, as in SVG.
std::vector<svg::Subpath> ShapeOf(pugi::xml_node node, const Attributes& a, Warnings& warnings)
{
    const std::string_view name = LocalName(node);
    if (name == "path") {
        std::optional<svg::SyntaxError> error;
        // Unreadable path data is drawn up to the error: the subpaths parsed before it are kept
        // and a warning names the character.
        std::vector<svg::Subpath> subpaths = svg::ParsePathDataUpToError(node.attribute("d").value(), error);
        if (error)
            warnings.Add(node, "path data in error at character " + std::to_string(error->position()) + ": " +
                                   error->what() + " (drawn up to there)");
        return subpaths;
    }
    if (name == "rect") {
        const double w = a.Size("width", Axis::X);
        const double h = a.Size("height", Axis::Y);
        // The tests are written as !(x > 0) so that zero, negative and NaN sizes all draw nothing.
        if (!(w > 0) || !(h > 0)) return {};
        return {Rectangle(a.Length("x", Axis::X), a.Length("y", Axis::Y), w, h, a.Optional("rx", Axis::X),
                          a.Optional("ry", Axis::Y))};
    }
    if (name == "circle") {
        const double r = a.Size("r", Axis::Other);
        if (!(r > 0)) return {};
        return {Ellipse(a.Length("cx", Axis::X), a.Length("cy", Axis::Y), r, r)};
    }
    if (name == "ellipse") {
        const double rx = a.Size("rx", Axis::X);
        const double ry = a.Size("ry", Axis::Y);
        if (!(rx > 0) || !(ry > 0)) return {};
        return {Ellipse(a.Length("cx", Axis::X), a.Length("cy", Axis::Y), rx, ry)};
    }
    if (name == "line") {
        const Vec2 from{a.Length("x1", Axis::X), a.Length("y1", Axis::Y)};
        const Vec2 to{a.Length("x2", Axis::X), a.Length("y2", Axis::Y)};
        // A line becomes one open subpath with one segment, even when both ends coincide.
        return {svg::Subpath{from, {Straight(from, to)}, false}};
    }
    // polyline, polygon: an odd last number is left out, as SVG does.
    std::vector<double> numbers = a.Numbers("points");
    // For example, "0,0 10,0 10" has five numbers: the lone 10 is dropped, leaving two points and
    // one segment. Fewer than two points draw nothing.
    if (numbers.size() % 2 != 0) numbers.pop_back();
    if (numbers.size() < 4) return {};
    svg::Subpath poly{{numbers[0], numbers[1]}, {}, name == "polygon"};
    for (std::size_t i = 2; i < numbers.size(); i += 2) {
        // Each segment starts where the previous one ended; the first starts at the subpath's
        // start.
        const Vec2 from = i == 2 ? poly.start : poly.segments.back().end;
        poly.segments.push_back(Straight(from, {numbers[i], numbers[i + 1]}));
    }
    return {poly};
}

bool Near(Vec2 p, Vec2 q)
{
    // Tolerance is 1e-9 of the larger of 1 and |a|, so coordinates near 1000 may differ by 1e-6
    // and small ones by 1e-9.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); };
    return near(p.x, q.x) && near(p.y, q.y);
}

// A subpath as a host path: each point through `m` (to SVG page points, or
// to a symbol's points), then y turned to `flip - y`. A closed subpath that
// draws back to its start keeps its last segment as the closing one.
std::optional<Path> ToPath(const svg::Subpath& subpath, const Affine& m, double flip, const Style& style)
{
    const std::vector<svg::CubicSegment>& segments = subpath.segments;
    if (segments.empty()) return std::nullopt;
    const auto host = [&](Vec2 p) {
        const Vec2 q = svg::Apply(m, p);
        return HostPoint{static_cast<float>(q.x), static_cast<float>(flip - q.y)};
    };
    const std::size_t n = segments.size();
    // When a closed subpath ends at its start, the last segment adds no point; its second control
    // becomes the first point's in handle, so no anchor is doubled. A rounded rectangle's eight
    // segments thus give eight points, while a square-cornered one gives four.
    const bool backToStart = subpath.closed && n >= 2 && Near(segments.back().end, subpath.start);
    Path path;
    path.points.reserve(n + 1);
    // The first point's in handle is its own anchor unless the closing segment later replaces it.
    path.points.push_back({host(subpath.start), host(subpath.start), host(segments[0].c1)});
    for (std::size_t i = 0; i < n; ++i) {
        if (backToStart && i + 1 == n) {
            path.points[0].in = host(segments[i].c2);
            break;
        }
        PathPoint point;
        point.anchor = host(segments[i].end);
        point.in = host(segments[i].c2);
        // A point's out handle is the next segment's first control. The last point of an open path
        // has its out handle at its own anchor.
        point.out = i + 1 < n ? host(segments[i + 1].c1) : point.anchor;
        path.points.push_back(point);
    }
    path.closed = subpath.closed;
    path.fill = style.fill;
    path.filled = style.fill != "none";
    path.stroke = style.stroke;
    // The width is scaled by the square root of the matrix's area factor. A uniform 0.75 turns
    // width 1 into 0.75, while scales of 2 and 0.5 on the two axes leave it at 1.
    path.strokeWidth = static_cast<float>(style.strokeWidth * std::sqrt(std::fabs(svg::Determinant(m))));
    return path;
}

// ---- Text -----------------------------------------------------------------------------

std::size_t CharacterCount(std::string_view utf8)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each code point counts
    // once: "é", two bytes, counts as 1.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Whitespace collapsed as SVG does by default.
void AppendCollapsed(std::string& line, std::string_view raw, bool& space)
{
    // A run of whitespace becomes one space, written only before the next other character and
    // never at the start of the line. No trailing space is added. `space` carries over between
    // calls, so a run split across text nodes still collapses; "  a \n b " gives "a b".
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !line.empty()) line += ' ';
        space = false;
        line += c;
    }
}

// ---- The reader -------------------------------------------------------------------------

// Never drawn for themselves: only through references.
bool NeverRendered(pugi::xml_node node)
{
    // Elements with these local names, and all they hold, are skipped when walking the tree; they
    // can still draw when a <use> points into them.
    static constexpr std::string_view kContainers[] = {
        "defs", "symbol", "clipPath", "mask", "pattern", "marker", "linearGradient", "radialGradient", "filter",
        "metadata", "title", "desc", "style", "script", "foreignObject", "font", "font-face", "cursor", "view"};
    const std::string_view name = LocalName(node);
    return std::find(std::begin(kContainers), std::end(kContainers), name) != std::end(kContainers);
}

bool HasTestAttribute(pugi::xml_node node)
{
    // Only presence is checked, not the value, so a <switch> passes over any child that carries a
    // test.
    return node.attribute("requiredExtensions") || node.attribute("requiredFeatures") || node.attribute("systemLanguage");
}

// A <use>'s reference: href, or else xlink:href (under any prefix).
std::string ReferenceOf(pugi::xml_node node)
{
    // A plain href wins. Otherwise the first attribute whose name ends in ":href" is used,
    // whatever namespace its prefix is bound to.
    if (const pugi::xml_attribute href = node.attribute("href")) return Trimmed(href.value());
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (std::string_view(attribute.name()).ends_with(":href")) return Trimmed(attribute.value());
    }
    return {};
}

// What the whole read needs.
struct Parsed {
    // text is the buffer that both pugixml and ScanXml read, so the scan's offsets and the nodes'
    // offset_debug values index the same bytes.
    std::string text;
    pugi::xml_document xml;
    svg::XmlScan scan;
    pugi::xml_node root;
    css::StyleSheet sheet;
    // A duplicate id keeps its first element here, and Parse warns about the later ones.
    std::unordered_map<std::string, pugi::xml_node> byId;  // the first element with each id
    Page page;
};

std::uint32_t ElementOf(const Parsed& parsed, pugi::xml_node node)
{
    // Finds the scan's element by the offset pugixml gives for the element's name; kNoElement
    // means the scan found no element there.
    return parsed.scan.ElementAtName(static_cast<std::size_t>(node.offset_debug()));
}

// Reads the XML and the facts every reading needs; refuses what is not an
// SVG document.
void Parse(Parsed& parsed, const Source& source, std::vector<std::string>& warnings)
{
    const std::string& text = parsed.text;
    // Offsets and element numbers are held as 32-bit values with kNoElement reserved, so the text
    // must stay below that size.
    if (text.size() >= svg::kNoElement) source.FailAt(-1, "the document is larger than 4 GiB");
    // Only the two UTF-16 byte-order marks are caught here; the text is otherwise read as UTF-8.
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        source.FailAt(0, "the document is in UTF-16; only UTF-8 (or ASCII) documents can be read");
    // The scan runs before pugixml, so text nested deeper than kMaxXmlDepth is refused before any
    // tree is built.
    parsed.scan = svg::ScanXml(text);
    if (parsed.scan.tooDeepAt >= 0)
        source.FailAt(parsed.scan.tooDeepAt + 1, "elements nest deeper than " + std::to_string(svg::kMaxXmlDepth) +
                                                      " levels, more than this program reads");
    const pugi::xml_parse_result result =
        parsed.xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) source.FailAt(result.offset, std::string("malformed XML: ") + result.description());
    parsed.root = parsed.xml.document_element();
    // pugixml lets a second root element, or text, stand beside the root;
    // XML does not.
    for (pugi::xml_node node = parsed.root.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            source.FailAt(node.offset_debug() - 1, "malformed XML: a second root element <" + std::string(node.name()) + ">");
    }
    for (pugi::xml_node node : parsed.xml.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            source.FailAt(node.offset_debug(), "malformed XML: text outside the root element");
    }
    if (!Is(parsed.root, "svg")) source.Fail(parsed.root, "the root element is not <svg>");

    // Every element, in document order, without recursion.
    Warnings warn(source, warnings);
    std::size_t count = 0;
    // A depth-first walk in document order: down to the first child when there is one, otherwise
    // to the next sibling, climbing until a sibling is found. It stops on returning to the root.
    for (pugi::xml_node node = parsed.root; node;) {
        if (node.type() == pugi::node_element) {
            ++count;
            // Every element must be found where the scan found one.
            if (ElementOf(parsed, node) == kNoElement) count = parsed.scan.elements.size() + 1;
            // An empty id is never recorded, so it cannot be referred to.
            if (const char* id = node.attribute("id").value(); *id != '\0') {
                if (!parsed.byId.emplace(id, node).second)
                    warn.Add(node, std::string("duplicate id \"") + id + "\" (references go to its first element)");
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != parsed.root) node = node.parent();
        if (!node || node == parsed.root) break;
        node = node.next_sibling();
    }
    // Each pugixml element must match exactly one scan element. ElementOf and every insertion
    // offset rest on that match.
    if (count != parsed.scan.elements.size())
        source.FailAt(-1, "malformed XML: its elements cannot be told apart (markup that XML readers read "
                          "differently, such as \"<!-->\")");
    // Style sheets are read only after the tree has passed every check.
    parsed.sheet = css::ReadStyleSheets(parsed.root);
}

// The inherited state of one place in the tree.
struct Context {
    // Each element copies its outer Context and changes only what it sets, so nothing flows back
    // to siblings.
    Affine m;          // local user units to the output space (SVG page points, or a symbol's points)
    Style style;
    Measures measures;
    // Stays the outer value inside symbol artwork and below a <use>, so art drawn through a
    // reference is recorded against the <use> of the main tree.
    std::uint32_t site = kNoElement;  // the element of the main tree that art here comes from
    // Counts the <use> elements followed to reach this place, checked against kMaxUseDepth.
    int useDepth = 0;
};

// The page's symbols: where each came from and its size.
struct SymbolInfo {
    SymbolId id = 0;
    // Stays the default Affine when the symbol has no viewBox, so its content is then drawn in its
    // own units.
    Affine fit;        // its content to its sized user units
    // True only when a usable viewBox gave the width and height below.
    bool sized = false;
    double width = 0;  // its drawn size
    double height = 0;
    std::optional<std::array<double, 4>> viewBox;
    std::string aspect;
    bool drawn = true;  // false when its viewBox draws nothing
};

class Reader {
public:
    // The Reader owns its Warnings, so the count of dropped warnings is written when the Reader is
    // destroyed.
    Reader(Parsed& parsed, const Source& source, Document& document, std::vector<std::string>& warnings)
        : parsed_(parsed), document_(document), warnings_(source, warnings)
    {
    }

    // The symbols of the file into the palette; `toPoints` maps their user
    // units to points.
    void Symbols(const Affine& toPoints, SvgDocument& svg, SvgSymbolSource::Origin origin, std::uint32_t library)
    {
        std::vector<pugi::xml_node> found;
        // Depth-first, without recursion; a symbol's inside is not searched.
        for (pugi::xml_node node = parsed_.root.first_child(); node;) {
            bool descend = node.type() == pugi::node_element;
            if (Is(node, "symbol")) {
                found.push_back(node);
                descend = false;
            }
            if (descend && node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling() && node != parsed_.root) node = node.parent();
            if (!node || node == parsed_.root) break;
            node = node.next_sibling();
        }
        for (pugi::xml_node node : found) {
            const std::string id = node.attribute("id").value();
            if (id.empty()) {
                warnings_.Add(node, "a symbol without an id cannot be named: it is not in the palette");
                continue;
            }
            // Names already in the palette, including those from earlier libraries, block a later
            // symbol of the same name.
            if (!PaletteTakes(id)) {
                warnings_.Add(node, "the palette already has a symbol \"" + id + "\": this one is left out");
                continue;
            }
            SymbolInfo info = Sizing(node, parsed_.page.measures);
            Context context;
            // Content units pass through the symbol's fit, then through toPoints into points.
            // Shape uses flip 0 for artwork, so the symbol's y axis is only negated, not moved by
            // a page height.
            context.m = toPoints * info.fit;
            context.measures = info.viewBox && Positive(*info.viewBox)
                                   ? Measures{(*info.viewBox)[2], (*info.viewBox)[3], kDefaultFontSize}
                                   : parsed_.page.measures;
            // The cascade starts from the initial style, not from where the symbol stands, so its
            // artwork inherits nothing from the surrounding tree.
            context.style = Cascade(parsed_.sheet, node, Style{}, context.measures);
            std::vector<Path> artwork;
            // A symbol whose viewBox draws nothing still takes a palette entry, with empty
            // artwork.
            if (info.drawn) Children(node, context, &artwork);
            const SymbolId symbol = document_.AddSymbol(id, std::move(artwork));
            document_.GetSymbol(symbol).title = TitleOf(node);
            info.id = symbol;
            // Keyed by pugixml's internal node pointer. The key stays valid only while parsed_.xml
            // lives, which covers the whole reading.
            symbolsByNode_.emplace(node.internal_object(), info);
            // When several symbols are flagged, the first in document order becomes the selected
            // one.
            if (FlagAttribute(node, "data-kadrelle-selected") && !document_.selectedSymbol) document_.selectedSymbol = symbol;

            SvgSymbolSource source;
            source.origin = origin;
            source.id = id;
            source.library = library;
            source.element = ElementOf(parsed_, node);
            source.viewBox = info.sized;
            source.width = info.width;
            source.height = info.height;
            source.toPoints = toPoints;
            source.overflowHidden = !info.sized && !OverflowVisible(node);
            // svg.symbols is indexed by SymbolId and grows as needed; entries for symbols this
            // reading did not add are left as they were.
            if (svg.symbols.size() <= symbol) svg.symbols.resize(symbol + 1);
            svg.symbols[symbol] = std::move(source);
        }
    }

    // The art of the main tree into the document, layer by layer.
    void Art(SvgDocument& svg)
    {
        // Symbols must have run before Art, because Use turns a <use> of a palette symbol into an
        // instance only when symbolsByNode_ already holds it.
        const Page& page = parsed_.page;
        const pugi::xml_node root = parsed_.root;
        Context context;
        context.m = page.view;
        context.measures = page.measures;
        context.style = Cascade(parsed_.sheet, root, Style{}, context.measures);
        const std::uint32_t rootElement = ElementOf(parsed_, root);

        // Layer 0 takes art from the root's start.
        svg.layerInsertions.assign(1, AtStart(rootElement, page.view));
        bool layerOpened = false;
        std::uint32_t lastTopLevel = kNoElement;
        for (pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::uint32_t element = ElementOf(parsed_, child);
            lastTopLevel = element;
            if (IsLayer(child)) {
                // The first layer group reuses the document's single empty layer, and every later
                // one is inserted above the current layer. A file with two layer groups thus fills
                // layer 0 and one new layer.
                const bool firstUnused = !layerOpened && document_.Layers().size() == 1 && document_.Layers()[0].art.empty();
                const LayerId layer = firstUnused ? LayerId{0} : document_.InsertLayerAbove();
                document_.SetCurrentLayer(layer);
                layerOpened = true;
                NameLayer(layer, child);
                Context inside = context;
                // The group's own transform and style apply to its children, but the group itself
                // is not passed to Element and so records no art.
                inside.m = context.m * Attributes(child, context.measures, warnings_).Transform();
                inside.style = Cascade(parsed_.sheet, child, context.style, context.measures);
                if (svg.layerInsertions.size() <= layer) svg.layerInsertions.resize(layer + 1);
                // New art for this layer goes after the group's last element child, or just inside
                // the group when it has none.
                svg.layerInsertions[layer] = Inside(child, element, inside.m);
                for (pugi::xml_node grandchild : child.children()) {
                    if (grandchild.type() == pugi::node_element) Element(grandchild, inside, nullptr);
                }
                continue;
            }
            // Art outside any layer group goes into the layer opened last, or into layer 0 before
            // any group.
            Element(child, context, nullptr);
            // Top-level art goes into the layer opened last; new art on top
            // of that layer follows it.
            const LayerId current = document_.CurrentLayer();
            if (svg.layerInsertions.size() <= current) svg.layerInsertions.resize(current + 1);
            // This overwrites the layer's insertion each time, so it ends up after the last
            // top-level element read into that layer.
            svg.layerInsertions[current] = Insertion(parsed_.scan.elements[element].end, page.view, element, false);
        }
        // New layers go after everything.
        svg.top = lastTopLevel == kNoElement ? AtStart(rootElement, page.view)
                                             : Insertion(parsed_.scan.elements[lastTopLevel].end, page.view,
                                                         lastTopLevel, false);
    }

    // Indexed by ArtId: for each art, the scan element of the main tree it came from, or
    // kNoElement.
    const std::vector<std::uint32_t>& ArtElements() const { return artElements_; }

private:
    // Whether the palette can take a symbol of this name (it has none yet),
    // and if so takes the name.
    bool PaletteTakes(const std::string& name)
    {
        // The set is filled from the document's palette on the first call. Later calls only add,
        // so names taken during this reading also block duplicates within the file.
        if (names_.empty()) {
            for (std::size_t n = 0; n < document_.SymbolCount(); ++n) names_.insert(document_.GetSymbol(*document_.NthSymbol(n)).name);
        }
        return names_.insert(name).second;
    }

    static bool OverflowVisible(pugi::xml_node node)
    {
        // Only the overflow attribute and two spellings in the style attribute are looked at;
        // style sheets are not consulted here.
        const std::string overflow = Trimmed(node.attribute("overflow").value());
        if (overflow == "visible" || overflow == "auto") return true;
        const std::string_view style = node.attribute("style").value();
        return style.find("overflow:visible") != std::string_view::npos ||
               style.find("overflow: visible") != std::string_view::npos;
    }

    static std::string TitleOf(pugi::xml_node node)
    {
        // Only the first <title> child is read. Its text and CDATA are collapsed like text
        // content, while elements inside it add nothing.
        for (pugi::xml_node child : node.children()) {
            if (!Is(child, "title")) continue;
            std::string title;
            bool space = false;
            for (pugi::xml_node part : child.children()) {
                if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) AppendCollapsed(title, part.value(), space);
            }
            return title;
        }
        return {};
    }

    // A symbol's size: its viewBox fitted into its width and height, or
    // into the viewBox's own size.
    SymbolInfo Sizing(pugi::xml_node node, const Measures& measures)
    {
        SymbolInfo info;
        info.viewBox = ViewBoxOf(node);
        WarnBadViewBox(node);
        info.aspect = node.attribute("preserveAspectRatio").value();
        // Without a viewBox, the symbol is unsized and drawn in its own units. A viewBox with no
        // area leaves it undrawn.
        if (!info.viewBox) return info;
        if (!Positive(*info.viewBox)) {
            info.drawn = false;
            return info;
        }
        const Attributes a(node, measures, warnings_);
        const std::array<double, 4>& box = *info.viewBox;
        // A width or height that is absent or not positive counts as absent.
        double width = a.Length("width", Axis::X);
        double height = a.Length("height", Axis::Y);
        const bool hasWidth = width > 0;
        const bool hasHeight = height > 0;
        // A missing side keeps the viewBox's aspect. For viewBox 0 0 24 12 and width 48 alone, the
        // height is 48 × 12 / 24 = 24.
        if (!hasWidth && !hasHeight) {
            width = box[2];
            height = box[3];
        } else if (!hasWidth) {
            width = height * box[2] / box[3];
        } else if (!hasHeight) {
            height = width * box[3] / box[2];
        }
        info.sized = true;
        info.width = width;
        info.height = height;
        const double b[4] = {box[0], box[1], box[2], box[3]};
        info.fit = FitViewBox(b, 0, 0, width, height, info.aspect);
        return info;
    }

public:
    // A viewBox that is there but cannot be read counts as absent.
    void WarnBadViewBox(pugi::xml_node node)
    {
        // Each element's bad viewBox is reported once, however many times it is read, since
        // Warnings drops repeats.
        if (node.attribute("viewBox") && !ViewBoxOf(node))
            warnings_.Add(node, std::string("bad viewBox \"") + node.attribute("viewBox").value() +
                                    "\": it needs four numbers (ignored)");
    }

private:
    bool IsLayer(pugi::xml_node node) const
    {
        // Only <g> elements can be layers: either the data layer attribute is non-empty, or
        // groupmode is "layer" under the prefix the root binds.
        if (!Is(node, "g")) return false;
        if (!std::string_view(node.attribute("data-kadrelle-layer").value()).empty()) return true;
        return std::string_view(node.attribute((inkscapePrefix_ + ":groupmode").c_str()).value()) == "layer";
    }

    void NameLayer(LayerId layer, pugi::xml_node group)
    {
        const std::string label = inkscapePrefix_ + ":label";
        // The first non-empty one of the data layer attribute, the label and the id names the
        // layer. With none, the layer keeps its current name.
        for (const char* attribute : {"data-kadrelle-layer", label.c_str(), "id"}) {
            const std::string_view name = group.attribute(attribute).value();
            if (!name.empty()) {
                document_.SetLayerName(layer, std::string(name));
                return;
            }
        }
    }

public:
    void SetInkscapePrefix(std::string prefix) { inkscapePrefix_ = std::move(prefix); }

private:
    // The whitespace that stands before an element on its line.
    std::string IndentOf(std::uint32_t element) const
    {
        // For "\n    <rect", this gives the four spaces. When anything other than spaces or tabs
        // stands before the element on its line, it gives an empty string.
        const std::string& text = parsed_.text;
        std::size_t at = parsed_.scan.elements[element].start;
        const std::size_t start = at;
        while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
        if (at > 0 && text[at - 1] != '\n') return {};
        return text.substr(at, start - at);
    }

    SvgInsertion Insertion(std::size_t offset, const Affine& m, std::uint32_t element, bool inside) const
    {
        SvgInsertion insertion;
        insertion.offset = offset;
        // fromPage maps page points back into the element's user units. A singular or non-finite
        // matrix leaves it at its default.
        if (const double det = svg::Determinant(m); det != 0 && std::isfinite(det)) {
            insertion.fromPage = Invert(m);
        }
        insertion.indent = IndentOf(element);
        // Content placed inside an element is indented two spaces deeper than the element itself.
        if (inside) insertion.indent += "  ";
        return insertion;
    }

    // New art in a layer group goes after its last element.
    SvgInsertion Inside(pugi::xml_node group, std::uint32_t element, const Affine& m) const
    {
        const svg::XmlElement& place = parsed_.scan.elements[element];
        pugi::xml_node last;
        for (pugi::xml_node child : group.children()) {
            if (child.type() == pugi::node_element) last = child;
        }
        (void)place;
        // A group with no element children takes new art just inside its start tag.
        if (!last) return AtStart(element, m);
        const std::uint32_t lastElement = ElementOf(parsed_, last);
        return Insertion(parsed_.scan.elements[lastElement].end, m, lastElement, false);
    }

    // Just inside an element's start tag; an empty element is opened.
    SvgInsertion AtStart(std::uint32_t element, const Affine& m) const
    {
        const svg::XmlElement& place = parsed_.scan.elements[element];
        // For an empty element such as <g/>, the offset is contentEnd and openEmpty names the
        // element, so the writer knows to open it.
        SvgInsertion insertion = Insertion(place.empty ? place.contentEnd : place.tagEnd, m, element, true);
        if (place.empty) insertion.openEmpty = element;
        return insertion;
    }

    // The inverse of an affine matrix. Callers check that the determinant is non-zero and finite
    // first. For example, scaling by 0.75 inverts to scaling by 1.333.
    static Affine Invert(const Affine& m)
    {
        const double det = svg::Determinant(m);
        const double a = m.d / det;
        const double b = -m.b / det;
        const double c = -m.c / det;
        const double d = m.a / det;
        return Affine{a, b, c, d, -(a * m.e + c * m.f), -(b * m.e + d * m.f)};
    }

    void Record(ArtId art, const Context& context)
    {
        // Art ids can arrive with gaps, and any id not recorded stays kNoElement.
        if (artElements_.size() <= art) artElements_.resize(art + 1, kNoElement);
        artElements_[art] = context.site;
    }

    void Children(pugi::xml_node parent, const Context& context, std::vector<Path>* artwork)
    {
        // A <switch> draws only its first element child that has no test attribute, and nothing
        // when every child has one.
        if (Is(parent, "switch")) {
            for (pugi::xml_node child : parent.children()) {
                if (child.type() == pugi::node_element && !HasTestAttribute(child)) {
                    Element(child, context, artwork);
                    return;
                }
            }
            return;
        }
        for (pugi::xml_node child : parent.children()) {
            if (child.type() == pugi::node_element) Element(child, context, artwork);
        }
    }

    // One element and what it holds: into `artwork` when reading a symbol,
    // else into the document.
    void Element(pugi::xml_node node, const Context& outer, std::vector<Path>* artwork)
    {
        // Names outside groups, text, <use>, nested <svg> and the basic shapes, such as <image>,
        // are dropped without a warning.
        if (NeverRendered(node)) return;
        const std::string_view name = LocalName(node);
        const bool group = name == "g" || name == "a" || name == "switch";
        const bool text = name == "text";
        const bool use = name == "use";
        const bool viewport = name == "svg";
        if (!group && !text && !use && !viewport && !IsShape(node)) return;

        Context context = outer;
        // Art drawn through a <use> comes from the <use>.
        if (artwork == nullptr && outer.useDepth == 0) context.site = ElementOf(parsed_, node);
        // The cascade resolves lengths against the outer measures, so font-size in em refers to
        // the parent's font size.
        context.style = Cascade(parsed_.sheet, node, outer.style, outer.measures);
        // Its lengths in em are of its own font size.
        context.measures.fontSize = context.style.fontSize;
        const Attributes a(node, context.measures, warnings_);
        // The element's own transform applies first, then the outer matrix.
        context.m = outer.m * a.Transform();

        if (group) {
            Children(node, context, artwork);
        } else if (viewport) {
            Viewport(node, a, context, artwork);
        } else if (text) {
            Text(node, context, artwork);
        } else if (use) {
            Use(node, a, context, artwork);
        } else {
            Shape(node, a, context, artwork);
        }
    }

    void Shape(pugi::xml_node node, const Attributes& a, const Context& context, std::vector<Path>* artwork)
    {
        for (const svg::Subpath& subpath : ShapeOf(node, a, warnings_)) {
            // Symbol artwork is flipped about 0, and document art about the page height.
            std::optional<Path> path = ToPath(subpath, context.m, artwork ? 0.0 : flip_, context.style);
            if (!path) continue;
            if (artwork) {
                artwork->push_back(std::move(*path));
            } else {
                Record(document_.AddPath(std::move(*path), FlagsOf(context.style)), context);
            }
        }
    }

    // A nested <svg>: its content in its viewport.
    void Viewport(pugi::xml_node node, const Attributes& a, Context& context, std::vector<Path>* artwork)
    {
        const double x = a.Length("x", Axis::X);
        const double y = a.Length("y", Axis::Y);
        // An absent width or height means 100% of the current viewport. Zero or negative sizes
        // draw nothing.
        const double width = a.Length("width", Axis::X, context.measures.width);
        const double height = a.Length("height", Axis::Y, context.measures.height);
        if (!(width > 0) || !(height > 0)) return;
        const std::optional<std::array<double, 4>> box = ViewBoxOf(node);
        WarnBadViewBox(node);
        // A viewBox with no area draws nothing, while an unreadable one counts as absent and the
        // content is only shifted to (x, y).
        if (box && !Positive(*box)) return;
        if (box) {
            const double b[4] = {(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
            context.m = context.m * FitViewBox(b, x, y, width, height, node.attribute("preserveAspectRatio").value());
            // Percentages inside refer to the new viewport; the font size carries on from the
            // element's style.
            context.measures = {(*box)[2], (*box)[3], context.style.fontSize};
        } else {
            context.m = context.m * svg::Translation(x, y);
            context.measures = {width, height, context.style.fontSize};
        }
        Children(node, context, artwork);
    }

    // Each line of a text: its characters and where it starts.
    struct Line {
        std::string text;
        double x = 0;
        double y = 0;
        double fontSize = kDefaultFontSize;
        std::string anchor;
    };

    static std::optional<double> FirstCoordinate(pugi::xml_node node, const char* name, const Measures& measures, Axis axis)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return std::nullopt;
        // Only the first number of an x or y list counts: "10 20 30" gives 10. An unreadable first
        // value gives nullopt without a warning.
        std::string_view text = attribute.value();
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return std::nullopt;
        text.remove_prefix(start);
        const std::size_t end = text.find_first_of(" \t\r\n,");
        return ParseUserLength(text.substr(0, end), measures, axis);
    }

    void TextPart(pugi::xml_node node, const Context& context, std::vector<Line>& lines, bool& space, int depth)
    {
        // Text goes into the last line so far, so text after a positioned <tspan> closes stays on
        // that <tspan>'s line.
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                AppendCollapsed(lines.back().text, child.value(), space);
                continue;
            }
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = LocalName(child);
            // Only these children are read. Any other element, with its text, is skipped.
            if (name != "tspan" && name != "a" && name != "textPath" && name != "tref") continue;
            const Style style = Cascade(parsed_.sheet, child, context.style, context.measures);
            if (!style.displayed) continue;
            const std::optional<double> x = FirstCoordinate(child, "x", context.measures, Axis::X);
            const std::optional<double> y = FirstCoordinate(child, "y", context.measures, Axis::Y);
            // A child with x or y starts a new line. A missing coordinate is taken from the
            // previous line.
            if (x || y) {
                Line line;
                line.x = x.value_or(lines.back().x);
                line.y = y.value_or(lines.back().y);
                line.fontSize = style.fontSize;
                line.anchor = style.textAnchor;
                lines.push_back(std::move(line));
                space = false;
            }
            Context inner = context;
            inner.style = style;
            // Nesting is bounded by kMaxXmlDepth, which ScanXml already enforces on the whole
            // file.
            if (depth < static_cast<int>(svg::kMaxXmlDepth)) TextPart(child, inner, lines, space, depth + 1);
        }
    }

    void Text(pugi::xml_node node, const Context& context, std::vector<Path>* artwork)
    {
        // Symbol artwork holds only paths, so text inside a symbol is not read.
        if (artwork) return;  // a symbol's artwork is its paths
        std::vector<Line> lines(1);
        lines[0].x = FirstCoordinate(node, "x", context.measures, Axis::X).value_or(0);
        lines[0].y = FirstCoordinate(node, "y", context.measures, Axis::Y).value_or(0);
        lines[0].fontSize = context.style.fontSize;
        lines[0].anchor = context.style.textAnchor;
        bool space = false;
        TextPart(node, context, lines, space, 1);
        const pugi::xml_attribute textLength = node.attribute("textLength");
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const Line& line = lines[l];
            // With several lines, empty ones are skipped. A text with only one, empty, line still
            // records a box of zero width.
            if (line.text.empty() && lines.size() > 1) continue;
            const double size = line.fontSize;
            // At font size 16, "Hello" is 5 × 0.6 × 16 = 48 wide. textLength replaces the estimate
            // only for a single-line text.
            double width = static_cast<double>(CharacterCount(line.text)) * kCharacterWidth * size;
            if (textLength && lines.size() == 1) {
                if (const auto given = ParseUserLength(textLength.value(), context.measures, Axis::X); given && *given >= 0)
                    width = *given;
            }
            double left = line.x;
            // With anchor middle at x = 100, the 48-wide line starts at 76; with end, it starts at
            // 52.
            if (line.anchor == "middle") left -= width / 2;
            if (line.anchor == "end") left -= width;
            const double baseline = line.y;
            const Vec2 corners[] = {{left, baseline - kAscent * size}, {left + width, baseline - kAscent * size},
                                    {left, baseline + kDescent * size}, {left + width, baseline + kDescent * size}};
            HostRect box{};
            for (std::size_t i = 0; i < std::size(corners); ++i) {
                const Vec2 q = svg::Apply(context.m, corners[i]);
                const auto h = static_cast<float>(q.x);
                const auto v = static_cast<float>(flip_ - q.y);
                // The four corners pass through the matrix and the flip, and the box is their
                // bounds. Host y runs upward, so top is the larger value.
                box = i == 0 ? HostRect{h, v, h, v}
                             : HostRect{std::min(box.left, h), std::max(box.top, v), std::max(box.right, h),
                                        std::min(box.bottom, v)};
            }
            Record(document_.AddText(line.text, box, FlagsOf(context.style)), context);
        }
    }

    void Use(pugi::xml_node node, const Attributes& a, Context& context, std::vector<Path>* artwork)
    {
        const std::string reference = ReferenceOf(node);
        if (reference.empty()) return;
        // Only "#id" references to this file are followed; any other form counts as not found.
        const auto target = reference.starts_with('#') ? parsed_.byId.find(reference.substr(1)) : parsed_.byId.end();
        if (target == parsed_.byId.end()) {
            warnings_.Add(node, "refers to \"" + reference + "\", which is not an element of this file (draws nothing)");
            return;
        }
        if (context.useDepth >= kMaxUseDepth || referenced_ >= kMaxReferencedElements) {
            if (!useLimitWarned_)
                warnings_.Add(node, "references go deeper or draw more than this program follows (left out)");
            useLimitWarned_ = true;
            return;
        }
        const pugi::xml_node element = target->second;
        // A <use> inside the element it refers to would draw itself without end, so it draws
        // nothing.
        for (pugi::xml_node up = node; up; up = up.parent()) {
            if (up == element) {
                warnings_.Add(node, "refers to \"" + reference + "\", which holds this <use> (draws nothing)");
                return;
            }
        }
        // activeUses_ holds the targets of the <use> elements now being drawn; meeting one again
        // means a cycle.
        for (const void* active : activeUses_) {
            if (active == element.internal_object()) {
                warnings_.Add(node, "refers to \"" + reference + "\" in a circle of references (draws nothing)");
                return;
            }
        }
        ++referenced_;
        // A <use>'s x and y translate after its transform.
        context.m = context.m * svg::Translation(a.Length("x", Axis::X), a.Length("y", Axis::Y));
        const auto symbol = symbolsByNode_.find(element.internal_object());
        const std::optional<double> useWidth = a.Optional("width", Axis::X);
        const std::optional<double> useHeight = a.Optional("height", Axis::Y);
        // A palette symbol used in the main tree becomes an instance. Inside a symbol's artwork,
        // it is drawn out as paths through the branch below.
        if (symbol != symbolsByNode_.end() && artwork == nullptr) {
            Instance(symbol->second, element, useWidth, useHeight, context);
            return;
        }
        // The target is pushed before drawing it and popped after, so only the current chain
        // counts as a cycle.
        activeUses_.push_back(element.internal_object());
        Context inside = context;
        ++inside.useDepth;
        if (Is(element, "symbol")) {
            // A symbol that is not in the palette: its content, as drawn.
            const SymbolInfo info = Sizing(element, context.measures);
            if (info.drawn) {
                // This symbol is not in the palette, or is being drawn into artwork, so its
                // content is drawn through the fit the <use> gives it.
                inside.m = context.m * UseFit(info, element, useWidth, useHeight, context.measures);
                inside.style = Cascade(parsed_.sheet, element, context.style, context.measures);
                Children(element, inside, artwork);
            }
        } else if (Is(element, "svg")) {
            Element(element, inside, artwork);
        } else {
            // Anything else draws as if it stood here, even from <defs>.
            const std::string_view name = LocalName(element);
            // Only kinds that Element draws count. A target that is a <defs> or similar container
            // draws nothing, while a shape kept inside <defs> draws.
            if (name == "g" || name == "a" || name == "switch" || name == "text" || name == "use" || IsShape(element)) {
                Element(element, inside, artwork);
            }
        }
        activeUses_.pop_back();
    }

    // Where a <use> of a symbol puts the symbol's content: the viewBox
    // fitted into the <use>'s width and height, or the symbol's, or the
    // viewport's.
    static Affine UseFit(const SymbolInfo& info, pugi::xml_node symbol, std::optional<double> width,
                         std::optional<double> height, const Measures& measures)
    {
        // Without a viewBox, the content keeps its own units at the <use>'s position.
        if (!info.viewBox) return {};
        const std::array<double, 4>& box = *info.viewBox;
        (void)symbol;
        // The width is the <use>'s when positive, else the symbol's own when sized and given, else
        // the viewport's. With viewBox 0 0 24 24, use width 48 and a 150-high viewport, meet gives
        // scale 2 and dy = (150 − 48) / 2 = 51.
        const double w = width && *width > 0 ? *width : info.sized && symbol.attribute("width") ? info.width : measures.width;
        const double h = height && *height > 0 ? *height : info.sized && symbol.attribute("height") ? info.height : measures.height;
        const double b[4] = {box[0], box[1], box[2], box[3]};
        return FitViewBox(b, 0, 0, w, h, info.aspect);
    }

    void Instance(const SymbolInfo& info, pugi::xml_node symbol, std::optional<double> width, std::optional<double> height,
                  const Context& context)
    {
        // The host's artwork is the content through the symbol's own fit and
        // its points; the <use> draws the content through its fit and the
        // context. The instance's matrix takes one to the other.
        const Affine toArtwork = Affine{1, 0, 0, -1, 0, 0} * symbolToPoints_ * info.fit;
        // toPage takes the same content to the host page: the <use>'s fit, the context matrix,
        // then the flip about flip_.
        const Affine toPage = Affine{1, 0, 0, -1, 0, flip_} * context.m * UseFit(info, symbol, width, height, context.measures);
        if (!info.drawn || svg::Determinant(toArtwork) == 0 || !std::isfinite(svg::Determinant(toArtwork))) {
            warnings_.Add(symbol, "a symbol that draws nothing is not placed");
            return;
        }
        // Applying the inverse of toArtwork, then toPage, takes palette artwork to where this
        // <use> draws it.
        const Affine m = toPage * Invert(toArtwork);
        const HostMatrix matrix{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                                static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
        // The instance is added at the origin, and the matrix set next alone decides where it
        // lands.
        const ArtId instance = document_.AddInstance(info.id, {0.0f, 0.0f});
        document_.SetMatrix(instance, matrix);
        document_.SetFlags(instance, FlagsOf(context.style));
        Record(instance, context);
    }

public:
    // flip_ is the page height in points, with host y = flip − SVG y. It stays 0 when unset, as in
    // the scratch read and in library reads.
    void SetFlip(double flip) { flip_ = flip; }
    void SetSymbolToPoints(const Affine& m) { symbolToPoints_ = m; }

private:
    Parsed& parsed_;
    Document& document_;
    Warnings warnings_;
    std::string inkscapePrefix_ = "inkscape";
    std::unordered_set<std::string> names_;
    // Keys are pugixml node pointers, valid while parsed_.xml lives.
    std::unordered_map<const void*, SymbolInfo> symbolsByNode_;
    std::vector<const void*> activeUses_;
    std::size_t referenced_ = 0;
    bool useLimitWarned_ = false;
    std::vector<std::uint32_t> artElements_;
    double flip_ = 0;
    Affine symbolToPoints_;
};

// A name that a prefix may be (ASCII letters, digits, '_', '-', '.', not
// starting with a digit, '-' or '.'); pugixml reads others too.
bool UsablePrefix(std::string_view name)
{
    // For example, "ink2" and "_a.b" are accepted, while "2ink", "-a" and "a:b" are not.
    if (name.empty()) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

// The usable prefix bound to a namespace on the root, if any.
std::optional<std::string> PrefixOf(pugi::xml_node root, std::string_view uri)
{
    // Only declarations on the root are seen, and the first usable prefix bound to the URI wins.
    for (pugi::xml_attribute attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (name.starts_with("xmlns:") && attribute.value() == uri && UsablePrefix(name.substr(6)))
            return std::string(name.substr(6));
    }
    return std::nullopt;
}

bool PrefixBound(pugi::xml_node root, const std::string& prefix)
{
    // Any binding counts, whatever namespace it names.
    return static_cast<bool>(root.attribute(("xmlns:" + prefix).c_str()));
}

// The view's linear part: user units to points, without the page's offset.
Affine Linear(const Affine& m) { return Affine{m.a, m.b, m.c, m.d, 0, 0}; }

// The bounds of the art a reading put into a scratch document, in user units
// (SVG orientation: the scratch read maps user units to themselves and flips
// about 0).
std::optional<std::array<double, 4>> ContentBounds(const Document& document)
{
    // The scratch read maps user units to themselves and flips about 0, so negating top and bottom
    // gives SVG y back; b is [min x, min y, max x, max y]. Non-finite bounds are skipped, and with
    // no art the result is nullopt.
    std::optional<std::array<double, 4>> bounds;
    for (const Layer& layer : document.Layers()) {
        for (ArtId art : layer.art) {
            const HostRect r = document.Bounds(art);
            if (!std::isfinite(r.left) || !std::isfinite(r.right) || !std::isfinite(r.top) || !std::isfinite(r.bottom))
                continue;
            const std::array<double, 4> b = {r.left, -static_cast<double>(r.top), r.right, -static_cast<double>(r.bottom)};
            if (!bounds) {
                bounds = b;
            } else {
                (*bounds)[0] = std::min((*bounds)[0], b[0]);
                (*bounds)[1] = std::min((*bounds)[1], b[1]);
                (*bounds)[2] = std::max((*bounds)[2], b[2]);
                (*bounds)[3] = std::max((*bounds)[3], b[3]);
            }
        }
    }
    return bounds;
}

void ReadDocument(Parsed& parsed, const Source& source, SvgDocument& result, const SvgReadOptions& options)
{
    // The order matters: Parse fills the tree and scan, PageOf needs the root, and both readings
    // use parsed.page.
    Parse(parsed, source, result.warnings);
    Page& page = parsed.page;
    page = PageOf(source, parsed.root, options);

    const std::string inkscape = PrefixOf(parsed.root, kInkscapeNamespace).value_or("inkscape");
    if (page.fromContent) {
        // No size anywhere: the page is what is drawn, read once in user
        // units to find its bounds.
        Document scratch(1.0f, 1.0f);
        std::vector<std::string> ignored;
        // Art reads parsed.page.view through the reference, so the view is set to the default
        // Affine for the scratch read and restored after it.
        const Page saved = page;
        page.view = Affine{};
        Reader scan(parsed, source, scratch, ignored);
        scan.SetInkscapePrefix(inkscape);
        SvgDocument unused;
        scan.Symbols(Affine{}, unused, SvgSymbolSource::Origin::Document, 0);
        scan.Art(unused);
        page = saved;
        const std::optional<std::array<double, 4>> bounds = ContentBounds(scratch);
        // For art spanning x 10 to 110 and y 20 to 70, the page becomes 75 × 37.5pt, and the view
        // shifts (10, 20) to the page's corner before scaling by 0.75. Art with no area keeps the
        // default page.
        if (bounds && (*bounds)[2] > (*bounds)[0] && (*bounds)[3] > (*bounds)[1]) {
            const double w = (*bounds)[2] - (*bounds)[0];
            const double h = (*bounds)[3] - (*bounds)[1];
            page.width = w * kPointsPerPixel;
            page.height = h * kPointsPerPixel;
            page.measures = {w, h, kDefaultFontSize};
            page.view = svg::Scaling(kPointsPerPixel, kPointsPerPixel) * svg::Translation(-(*bounds)[0], -(*bounds)[1]);
        }
        if (!(page.width <= std::numeric_limits<float>::max() && page.height <= std::numeric_limits<float>::max()))
            source.Fail(parsed.root, "what is drawn is too large for a page");
    }
    // This test is written so that NaN fails it as well.
    if (!(page.width > 0 && page.height > 0 && page.width <= std::numeric_limits<float>::max() &&
          page.height <= std::numeric_limits<float>::max()))
        source.Fail(parsed.root, "the page size must be positive numbers that a 32-bit float can hold");

    const auto width = static_cast<float>(page.width);
    const auto height = static_cast<float>(page.height);
    // A size positive as a double can still become zero as a float.
    if (!(width > 0 && height > 0)) source.Fail(parsed.root, "the page is too small for a 32-bit float");
    result.document = std::make_unique<Document>(width, height);
    result.view = page.view;
    result.flipHeight = height;

    Reader reader(parsed, source, *result.document, result.warnings);
    // The root's viewBox is reported here, since PageOf reads it without warning.
    reader.WarnBadViewBox(parsed.root);
    reader.SetInkscapePrefix(inkscape);
    reader.SetFlip(height);
    // Both calls take Linear(page.view), which drops the page offset from symbols; Instance relies
    // on the two being equal.
    reader.SetSymbolToPoints(Linear(page.view));
    reader.Symbols(Linear(page.view), result, SvgSymbolSource::Origin::Document, 0);
    reader.Art(result);
    // Every art this reading added has an entry, so the size is the count of art read from the
    // input.
    result.inputArtCount = static_cast<ArtId>(reader.ArtElements().size());
    result.artElement = reader.ArtElements();
    result.inputLayerCount = static_cast<LayerId>(result.document->Layers().size());
    // Layers that received no insertion still get one, left at its default.
    if (result.layerInsertions.size() < result.inputLayerCount) result.layerInsertions.resize(result.inputLayerCount);

    // Every id has its first element's scan index.
    for (const auto& [id, node] : parsed.byId) {
        result.ids.insert(id);
        result.idElements.emplace(id, ElementOf(parsed, node));
    }
    // If the root binds no usable prefix to the namespace, the first of "inkscape", "inkscape2",
    // "inkscape3" and so on that the root leaves unbound is chosen. This keeps the new prefix from
    // clashing with a binding the file already has.
    if (const auto prefix = PrefixOf(parsed.root, kInkscapeNamespace)) {
        result.inkscapePrefix = *prefix;
        result.declareInkscape = false;
    } else {
        result.inkscapePrefix = "inkscape";
        for (int n = 2; PrefixBound(parsed.root, result.inkscapePrefix); ++n) result.inkscapePrefix = "inkscape" + std::to_string(n);
    }
    if (const auto prefix = PrefixOf(parsed.root, kXlinkNamespace)) {
        result.xlinkPrefix = *prefix;
        result.declareXlink = false;
    } else {
        result.xlinkPrefix = "xlink";
        for (int n = 2; PrefixBound(parsed.root, result.xlinkPrefix); ++n) result.xlinkPrefix = "xlink" + std::to_string(n);
    }
}

}  // namespace

SvgDocument::SvgDocument() = default;
SvgDocument::~SvgDocument() = default;
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;

// Names come in palette order. Without a document, the list is empty.
std::vector<std::string> SvgDocument::SymbolIds() const
{
    std::vector<std::string> names;
    if (!document) return names;
    for (std::size_t n = 0; n < document->SymbolCount(); ++n) names.push_back(document->GetSymbol(*document->NthSymbol(n)).name);
    return names;
}

SvgDocument LoadSvgText(std::string_view text, const std::string& sourceName, const SvgReadOptions& options)
{
    // Copies the text and goes through the overload that takes ownership.
    return LoadSvgText(std::string(text), sourceName, options);
}

SvgDocument LoadSvgText(std::string&& text, const std::string& sourceName, const SvgReadOptions& options)
{
    SvgDocument result;
    Parsed parsed;
    try {
        parsed.text = std::move(text);
        const Source source(sourceName, parsed.text);
        // Source views parsed.text, so it must live only inside this block, before the text is
        // moved out.
        ReadDocument(parsed, source, result, options);
    } catch (const std::bad_alloc&) {
        throw SvgError(sourceName + ": out of memory while reading the document", sourceName, 0, -1);
    }
    // The scan's offsets index this text, so the two are kept together in the result.
    result.text = std::move(parsed.text);
    result.scan = std::move(parsed.scan);
    return result;
}

SvgDocument LoadSvgFile(const std::filesystem::path& file, const SvgReadOptions& options)
{
    const std::string name = file.string();
    std::string text;
    try {
        text = ReadInputFile(file, "document");
    } catch (const FileError& error) {
        // A file that cannot be read becomes an SvgError with no line and offset -1, like other
        // failures.
        throw SvgError(error.what(), name, 0, -1);
    }
    return LoadSvgText(std::move(text), name, options);
}

SvgDocument NewSvgDocument(float width, float height)
{
    SvgDocument svg;
    svg.document = std::make_unique<Document>(width, height);
    // Without a file, one user unit is one point and the page has no source text or scan.
    svg.view = svg::Scaling(1, 1);
    svg.flipHeight = height;
    return svg;
}

// ---- Libraries ---------------------------------------------------------------------------

namespace svglib {

void ReadLibrary(SvgDocument& svg, std::string_view text, const std::string& sourceName)
{
    // Library symbols join an existing document's palette, so a document must be there first.
    if (!svg.document) throw std::logic_error("a library needs a document to add to");
    auto library = std::make_shared<SvgLibrary>();
    Parsed parsed;
    try {
        parsed.text = std::string(text);
        const Source source(sourceName, parsed.text);
        Parse(parsed, source, svg.warnings);
        // Empty options carry no session page, so a bad root width or height in the library
        // throws.
        parsed.page = PageOf(source, parsed.root, {});
        Reader reader(parsed, source, *svg.document, svg.warnings);
        reader.SetSymbolToPoints(Linear(parsed.page.view));
        // Symbols appends to the palette, so the entries from `before` onward are this library's.
        const std::size_t before = svg.document->SymbolCount();
        // This is the position the library takes when pushed onto svg.libraries at the end.
        const auto index = static_cast<std::uint32_t>(svg.libraries.size());
        reader.Symbols(Linear(parsed.page.view), svg, SvgSymbolSource::Origin::Library, index);
        library->source = sourceName;
        std::vector<std::uint32_t> symbolElements;
        for (std::size_t n = before; n < svg.document->SymbolCount(); ++n)
            symbolElements.push_back(svg.symbols[*svg.document->NthSymbol(n)].element);
        // PrepareLibrary is given the document's ids and may rename library ids. Its renamed map
        // is applied next to the symbol sources, so they refer to the ids the library text now
        // uses.
        PrepareLibrary(*library, parsed.xml, parsed.root, parsed.text, parsed.scan, symbolElements, svg.ids);
        for (std::size_t n = before; n < svg.document->SymbolCount(); ++n) {
            SvgSymbolSource& symbol = svg.symbols[*svg.document->NthSymbol(n)];
            if (const auto renamed = library->renamed.find(symbol.id); renamed != library->renamed.end()) symbol.id = renamed->second;
        }
    } catch (const std::bad_alloc&) {
        throw SvgError(sourceName + ": out of memory while reading the library", sourceName, 0, -1);
    }
    // The library keeps its own text and scan, which its symbols' element numbers index.
    library->text = std::move(parsed.text);
    library->scan = std::move(parsed.scan);
    svg.libraries.push_back(std::move(library));
}

}  // namespace svglib

void AddSymbolLibraryText(SvgDocument& svg, std::string_view text, const std::string& source)
{
    svglib::ReadLibrary(svg, text, source);
}

void AddSymbolLibrary(SvgDocument& svg, const std::filesystem::path& file)
{
    const std::string name = file.string();
    std::string text;
    try {
        text = ReadInputFile(file, "symbol library");
    } catch (const FileError& error) {
        throw SvgError(error.what(), name, 0, -1);
    }
    // The file's text is read first, then passed on under the file's name as the source.
    AddSymbolLibraryText(svg, text, name);
}

}  // namespace host
