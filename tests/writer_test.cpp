// The SVG and JSON writers, byte for byte, on awkward input: names and texts
// with quotes, ampersands, angle brackets, control characters and non-ASCII
// text, art left out for its NaN or infinite numbers, empty layers, many
// layers with the same name, a symbol's markup copied into expanded art after
// the bytes of the document it came from, layer names that XML cannot carry,
// and the JSON numbers that are not the float's shortest text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/artwork_json.h"
#include "host/svg_document.h"
#include "settings/globals.h"

namespace {

using host::ArtFlags;
using host::ArtId;
using host::Document;
using host::Path;
using host::SvgDocument;
using host::SymbolId;

// Builds a closed, filled square of side 2 × half centred on (cx, cy), with corners in the order
// (−,−), (+,−), (+,+), (−,+). Each PathPoint repeats the corner three times, so anchor and handles
// coincide and every side is straight. Square(0, 0, 2) is written inside a symbol as M-2,2 L2,2
// L2,-2 L-2,-2 Z, with y negated.
host::Path Square(float cx, float cy, float half)
{
    host::Path path;
    for (HostPoint c : {HostPoint{cx - half, cy - half}, HostPoint{cx + half, cy - half}, HostPoint{cx + half, cy + half},
                        HostPoint{cx - half, cy + half}})
        path.points.push_back(host::PathPoint{c, c, c});
    path.closed = true;
    path.filled = true;
    return path;
}

// These are numbers that cannot be written: art holding one is left out of the SVG and written as
// null in the JSON.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Names with quotes, ampersands, angle brackets, tabs and non-ASCII text;
// art left out for its NaN or infinite numbers; an empty layer, one whose
// only art is left out, deleted art, flags. The first layer's name and a
// text hold what XML writes as it is or escapes: a control character for
// the JSON writer, a tab for the SVG writer.
SvgDocument AwkwardDocument(const std::string& control)
{
    // The page is 200 by 100, and the SVG writer flips y against the 100, so a translation y of
    // 20.25 is written as 79.75.
    SvgDocument svg = host::NewSvgDocument(200.0f, 100.0f);
    Document& d = *svg.document;
    // Symbols are written as symbol-1, symbol-2 and symbol-3 in the order they are added, whatever
    // their names, so names with XML specials never reach an SVG id.
    const SymbolId quoted = d.AddSymbol("a\"b&c<d>'e", {Square(0, 0, 2)});
    // A symbol with no art is written as an empty symbol element.
    const SymbolId spaced = d.AddSymbol("two words", {});
    Path painted = Square(0, 0, 1);
    // The fill and stroke strings check attribute escaping: & and the double quote become
    // entities, < becomes &lt;, and > is written as it is.
    painted.fill = "#f&0\"";
    painted.stroke = "<x>";
    painted.strokeWidth = 0.1f;
    // This symbol is both placed and expanded below; only the JSON writer writes its name.
    const SymbolId foreign = d.AddSymbol("\xc3\xa9\x01\xe6\x97\xa5", {painted});
    d.selectedSymbol = foreign;

    d.SetLayerName(d.CurrentLayer(), "Q\"uote & <amp> 'x'" + control + " \xc3\xa9");
    Path curve;
    // Each PathPoint is anchor, in handle, out handle. The C segment takes point 0's out (20, 5),
    // point 1's in (25, 5) and point 1's anchor (30, 10), written with y flipped as C20,95 25,95
    // 30,90. Point 2's handles equal its anchor, so it is written as L30,70.
    curve.points = {host::PathPoint{{10, 10}, {10, 10}, {20, 5}}, host::PathPoint{{30, 10}, {25, 5}, {30, 10}},
                    host::PathPoint{{30, 30}, {30, 30}, {30, 30}}};
    curve.stroke = "#00ff00";
    curve.strokeWidth = 2.5f;
    // A guide gets data-kadrelle-guide and, being unfilled, fill="none". The JSON still lists it,
    // with centre (20, 17.5), the middle of x 10 to 30 and y 5 to 30, handles included.
    d.AddPath(curve, ArtFlags{.guide = true});
    // From HostRect{40, 60, 100, 48} the SVG takes x 40, textLength 60 (100 − 40) and font-size 12
    // (60 − 48). Its y of 49.6 is 100 − 60 plus 9.6, four fifths of 12; the empty text below gets
    // 100 − 10 + 8 = 98 the same way. In the content the tab stays raw while <, > and & are
    // escaped; hidden adds display="none".
    d.AddText("a<b>&\"c\"" + control + "\t\n \xc3\xa9", HostRect{40, 60, 100, 48}, ArtFlags{.hidden = true});
    const ArtId placed = d.AddInstance(quoted, {50, 50});
    // The SVG transform flips y around the page: b and c change sign, and ty becomes 100 − 20.25 =
    // 79.75. The JSON writes the matrix as set, and its centre equals the translation because the
    // square is centred on the origin.
    d.SetMatrix(placed, HostMatrix{0.5f, -0.25f, 0.25f, 0.5f, 10.5f, 20.25f});
    d.SetFlags(placed, ArtFlags{.locked = true, .selected = true});
    const ArtId lost = d.AddInstance(spaced, {1, 1});
    // A NaN translation means no <use> is written for this instance. The JSON writes null for that
    // matrix entry and for the centre's x.
    d.SetMatrix(lost, HostMatrix{1, 0, 0, 1, kNaN, 0});
    // Expanding keeps the instance and adds expanded art after it. The SVG writes a <use> of
    // symbol-3 and then a <g> holding the copied path, both at (150, 100 − 25 = 75). The JSON
    // lists an instance entry and an expanded entry with the same matrix.
    d.Expand(d.AddInstance(foreign, {150, 25}));
    // Zero width: this text is written without textLength, and its JSON centre is (0, 5).
    d.AddText("", HostRect{0, 10, 0, 0});
    Path infinite = Square(5, 5, 1);
    // Only one handle is infinite, yet the whole path is left out of the SVG; the JSON centre is
    // null for x and 5 for y.
    infinite.points[1].out.h = kInf;
    d.AddPath(infinite);
    // Deleted art appears in neither output.
    d.Delete(d.AddInstance(quoted, {7, 7}));

    d.InsertLayerAbove();
    // An empty name gives the group the id layer and an empty label. Its only art has an infinite
    // matrix, so the group is written self-closed, while the JSON still lists that instance with
    // nulls.
    d.SetLayerName(d.CurrentLayer(), "");
    const ArtId unplaced = d.AddInstance(quoted, {3, 3});
    d.SetMatrix(unplaced, HostMatrix{kInf, 0, 0, 1, 0, 0});

    d.InsertLayerAbove();
    // In the id the tab becomes _; in the label attribute it is written as &#09;.
    d.SetLayerName(d.CurrentLayer(), "tab\tname");

    d.InsertLayerAbove();
    // This layer shares the first symbol's name, but symbol ids never come from names, so the two
    // cannot clash. Its id keeps the specials as entities.
    d.SetLayerName(d.CurrentLayer(), "a\"b&c<d>'e");
    // A -0 x and a 1e-7 y. The SVG writes matrix(1 0 0 1 0 100), with the zero unsigned and y
    // written as 100. The JSON matrix keeps -0.0 and 1e-07, but its centre's x is 0.0.
    d.AddInstance(spaced, {-0.0f, 1e-7f});
    return svg;
}

// Twelve layers, two names between them, every third one empty.
SvgDocument ManyLayers()
{
    SvgDocument svg = host::NewSvgDocument(50.0f, 40.0f);
    Document& d = *svg.document;
    const SymbolId dot = d.AddSymbol("dot", {Square(0, 0, 0.5f)});
    // Layer n is named L for even n and L 2 for odd n, and gets a dot at (1.5n, 40 − n) unless n %
    // 3 == 2, so layers 2, 5, 8 and 11 stay empty. On the 40-high page the SVG writes the dot at
    // (1.5n, n), for example (4.5, 3) for n = 3.
    for (int n = 0; n < 12; ++n) {
        // The first layer comes with the new document; each later one is inserted above, and the
        // writers emit them in creation order.
        if (n > 0) d.InsertLayerAbove();
        d.SetLayerName(d.CurrentLayer(), n % 2 == 0 ? "L" : "L 2");
        if (n % 3 != 2) d.AddInstance(dot, {static_cast<float>(n) * 1.5f, 40.0f - static_cast<float>(n)});
    }
    return svg;
}

// A document read from SVG, 20 px square (15 pt), whose symbol with mixed
// content is placed, and that instance expanded. The <use> has no size:
// the symbol's viewBox, 2 units, fills the page's 20, ten times its size.
const char* const kExpandedMarkupInput =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" "
    "height=\"20\"><defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></defs>"
    "<symbol id=\"m\" viewBox=\"0 0 2 2\" class=\"k\"><g id=\"x\">a &amp; b<path id=\"p\" d=\"M0 0L1 1\"/></g>"
    "<text>t&lt;</text></symbol><use href=\"#m\" x=\"3\" y=\"4\"/></svg>";

SvgDocument ExpandedMarkup()
{
    SvgDocument svg = host::LoadSvgText(std::string_view(kExpandedMarkupInput), "markup.svg");
    Document& d = *svg.document;
    // This art is the instance read from the <use>. After Expand the layer holds the instance and
    // then the expanded art, as the JSON test lists them.
    d.Expand(d.Layers()[0].art[0]);
    return svg;
}

// The JSON artwork with the settings' members left out: what comes before
// them and what comes after.
struct JsonWithoutSettings {
    // Everything up to and including the opening brace of settings.
    std::string head;
    // Everything from the newline before the closing brace of settings to the end.
    std::string tail;
};

void ExpectJson(const std::string& written, const JsonWithoutSettings& expected)
{
    // Asserted first so the substr positions below fall inside the string; a shorter text would
    // make substr throw instead of failing cleanly.
    ASSERT_GE(written.size(), expected.head.size() + expected.tail.size());
    EXPECT_EQ(written.substr(0, expected.head.size()), expected.head);
    // Only head and tail are compared, so these tests do not pin down the settings members between
    // them.
    EXPECT_EQ(written.substr(written.size() - expected.tail.size()), expected.tail);
}

Globals Settings()
{
    // The block is value-initialised and then given the defaults. lastPoint is -0 and 1e20, so the
    // tail checks a signed zero and an exponent, written -0.0 and 1e+20.
    Globals settings{};
    SetDefaults(settings);
    settings.lastPoint = HostPoint{-0.0f, 1e20f};
    return settings;
}

TEST(Writers, SvgEscapesNamesAndTextsAndLeavesOutArtWithoutAPlace)
{
    const std::string expected =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"200pt\" height=\"100pt\" viewBox=\"0 0 200 100\">\n"
    "  <defs>\n"
    "    <symbol id=\"symbol-1\" overflow=\"visible\"><path d=\"M-2,2 L2,2 L2,-2 L-2,-2 Z\" fill=\"#000000\" stroke=\"#000000\" stroke-width=\"1\" /></symbol>\n"
    "    <symbol id=\"symbol-2\" overflow=\"visible\"></symbol>\n"
    "    <symbol id=\"symbol-3\" overflow=\"visible\"><path d=\"M-1,1 L1,1 L1,-1 L-1,-1 Z\" fill=\"#f&amp;0&quot;\" stroke=\"&lt;x>\" stroke-width=\"0.1\" /></symbol>\n"
    "  </defs>\n"
    "  <g id=\"Q&quot;uote_&amp;_&lt;amp>_'x'__é\" inkscape:groupmode=\"layer\" inkscape:label=\"Q&quot;uote &amp; &lt;amp> 'x'&#09; é\" data-kadrelle-layer=\"Q&quot;uote &amp; &lt;amp> 'x'&#09; é\">\n"
    "    <path d=\"M10,90 C20,95 25,95 30,90 L30,70\" fill=\"none\" stroke=\"#00ff00\" stroke-width=\"2.5\" data-kadrelle-guide=\"true\" />\n"
    "    <text x=\"40\" y=\"49.6\" font-size=\"12\" textLength=\"60\" lengthAdjust=\"spacingAndGlyphs\" data-kadrelle-hidden=\"true\" display=\"none\">a&lt;b&gt;&amp;\"c\"\t\t\n"
    " é</text>\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(0.5 0.25 -0.25 0.5 10.5 79.75)\" data-kadrelle-locked=\"true\" data-kadrelle-selected=\"true\" />\n"
    "    <use href=\"#symbol-3\" xlink:href=\"#symbol-3\" transform=\"matrix(1 0 0 1 150 75)\" />\n"
    "    <g transform=\"matrix(1 0 0 1 150 75)\"><path d=\"M-1,1 L1,1 L1,-1 L-1,-1 Z\" fill=\"#f&amp;0&quot;\" stroke=\"&lt;x>\" stroke-width=\"0.1\" /></g>\n"
    "    <text x=\"0\" y=\"98\" font-size=\"10\"></text>\n"
    "  </g>\n"
    "  <g id=\"layer\" inkscape:groupmode=\"layer\" inkscape:label=\"\" data-kadrelle-layer=\"\" />\n"
    "  <g id=\"tab_name\" inkscape:groupmode=\"layer\" inkscape:label=\"tab&#09;name\" data-kadrelle-layer=\"tab&#09;name\" />\n"
    "  <g id=\"a&quot;b&amp;c&lt;d>'e\" inkscape:groupmode=\"layer\" inkscape:label=\"a&quot;b&amp;c&lt;d>'e\" data-kadrelle-layer=\"a&quot;b&amp;c&lt;d>'e\">\n"
    "    <use href=\"#symbol-2\" xlink:href=\"#symbol-2\" transform=\"matrix(1 0 0 1 0 100)\" />\n"
    "  </g>\n"
    "</svg>\n";
    // The string overload and the stream overload must give the same bytes; the document is built
    // anew for each call.
    EXPECT_EQ(host::WriteSvg(AwkwardDocument("\t")), expected);
    std::ostringstream stream;
    host::WriteSvg(AwkwardDocument("\t"), stream);
    EXPECT_EQ(stream.str(), expected);
}

TEST(Writers, SvgGivesEveryLayerItsGroupAndAnUnusedId)
{
    // Repeated names get -2, -3 and further suffixes counted per id: L, L-2 to L-6, and L_2, L_2-2
    // to L_2-6. The space in L 2 becomes _, so L_2 never clashes with L-2. Empty layers still get
    // self-closed groups.
    const std::string expected =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"50pt\" height=\"40pt\" viewBox=\"0 0 50 40\">\n"
    "  <defs>\n"
    "    <symbol id=\"symbol-1\" overflow=\"visible\"><path d=\"M-0.5,0.5 L0.5,0.5 L0.5,-0.5 L-0.5,-0.5 Z\" fill=\"#000000\" stroke=\"#000000\" stroke-width=\"1\" /></symbol>\n"
    "  </defs>\n"
    "  <g id=\"L\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 0 0)\" />\n"
    "  </g>\n"
    "  <g id=\"L_2\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 1.5 1)\" />\n"
    "  </g>\n"
    "  <g id=\"L-2\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\" />\n"
    "  <g id=\"L_2-2\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 4.5 3)\" />\n"
    "  </g>\n"
    "  <g id=\"L-3\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 6 4)\" />\n"
    "  </g>\n"
    "  <g id=\"L_2-3\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\" />\n"
    "  <g id=\"L-4\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 9 6)\" />\n"
    "  </g>\n"
    "  <g id=\"L_2-4\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 10.5 7)\" />\n"
    "  </g>\n"
    "  <g id=\"L-5\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\" />\n"
    "  <g id=\"L_2-5\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 13.5 9)\" />\n"
    "  </g>\n"
    "  <g id=\"L-6\" inkscape:groupmode=\"layer\" inkscape:label=\"L\" data-kadrelle-layer=\"L\">\n"
    "    <use href=\"#symbol-1\" xlink:href=\"#symbol-1\" transform=\"matrix(1 0 0 1 15 10)\" />\n"
    "  </g>\n"
    "  <g id=\"L_2-6\" inkscape:groupmode=\"layer\" inkscape:label=\"L 2\" data-kadrelle-layer=\"L 2\" />\n"
    "</svg>\n";
    EXPECT_EQ(host::WriteSvg(ManyLayers()), expected);
}

// The input's bytes, then, after its last element, the expanded copy: the
// symbol's children without their ids in a viewport that fits its viewBox
// as its <use> does, placed by the instance's matrix mapped back to the
// page's pixels (10 x from (3, 4) px).
TEST(Writers, SvgCopiesASymbolsMarkupIntoExpandedArt)
{
    const std::string input = kExpandedMarkupInput;
    // The expected bytes are the root tag up to its first >, with a namespace declaration added,
    // and the rest of the input minus its last six characters, </svg>. A newline, the copy and a
    // new </svg> follow. The copy drops ids x and p and keeps the class; matrix(10 0 0 10 3 4) is
    // the tenfold scale at the <use>'s (3, 4).
    const std::string expected =
        input.substr(0, input.find('>')) + " xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"" +
        input.substr(input.find('>'), input.size() - 6 - input.find('>')) +
        "\n<g transform=\"matrix(10 0 0 10 3 4)\"><svg overflow=\"visible\" width=\"2\" height=\"2\" viewBox=\"0 0 2 2\" "
        "class=\"k\">"
        "<g>a &amp; b<path d=\"M0 0L1 1\"/></g><text>t&lt;</text></svg></g></svg>";
    EXPECT_EQ(host::WriteSvg(ExpandedMarkup()), expected);
}

// A new layer's name must be text that XML can carry; names that are not
// written are not asked about.
TEST(Writers, SvgRefusesALayerNameThatXmlCannotCarry)
{
    struct Case {
        const char* name;
        std::string layer;
        bool refused;
    };
    using namespace std::string_literals;
    // NUL needs a std::string literal, since a char pointer would end at it. The control-character
    // case is split into two literals so that b is not read as part of the hex escape.
    const Case cases[] = {
        {"not UTF-8", "ok\xe9", true},
        {"a lone continuation byte", "\x80", true},
        {"a control character", "a\x01" "b", true},
        {"NUL", "a\0b"s, true},
        {"a surrogate", "\xed\xa0\x80", true},
        {"U+FFFE", "\xef\xbf\xbe", true},
        {"U+FFFF", "\xef\xbf\xbf", true},
        {"an overlong slash", "\xc0\xaf", true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", true},
        {"cut short", "\xe6\x97", true},
        {"tab, line feed and carriage return", "a\tb\nc\rd", false},
        {"four bytes", "\xf0\x9f\x98\x80", false},
        {"U+FFFD", "\xef\xbf\xbd", false},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly loaded document, so no layer added in one case reaches
        // the next.
        SvgDocument svg = host::LoadSvgText(std::string_view(kExpandedMarkupInput), "markup.svg");
        Document& d = *svg.document;
        // The input's layer is not written anew: its name is not checked.
        d.SetLayerName(d.Layers()[0].id, "\xff");
        EXPECT_NO_THROW(host::WriteSvg(svg));
        d.InsertLayerAbove();
        // The new layer is written anew, so its name is checked when written, not when set.
        d.SetLayerName(d.CurrentLayer(), c.layer);
        if (c.refused) {
            // A refused name must throw std::invalid_argument with a message quoting the name; no
            // other exception type is caught here.
            try {
                host::WriteSvg(svg);
                ADD_FAILURE() << "no error";
            } catch (const std::invalid_argument& error) {
                const std::string message =
                    "the layer name \"" + c.layer + "\" is not UTF-8 or holds a character that XML cannot carry";
                EXPECT_STREQ(error.what(), message.c_str());
            }
        } else {
            const std::string written = host::WriteSvg(svg);
            // An accepted name must come back byte for byte as the last layer when the written SVG
            // is read again.
            EXPECT_EQ(host::LoadSvgText(std::string_view(written), "out.svg").document->Layers().back().name, c.layer);
        }
    }
}

TEST(Writers, JsonEscapesNamesAndWritesNullForNumbersThatAreNot)
{
    // Unlike the SVG, the JSON lists the guide path, the hidden text and the NaN and infinite art,
    // writing null for each NaN or infinite number; deleted art is absent. Paths and texts have
    // null symbol and matrix.
    const JsonWithoutSettings expected{
    "{\n"
    "  \"page\": [\n"
    "    200.0,\n"
    "    100.0\n"
    "  ],\n"
    "  \"layers\": [\n"
    "    {\n"
    "      \"name\": \"Q\\\"uote & <amp> 'x'\\u0001 é\",\n"
    "      \"art\": [\n"
    "        {\n"
    "          \"type\": \"path\",\n"
    "          \"symbol\": null,\n"
    "          \"matrix\": null,\n"
    "          \"centre\": [\n"
    "            20.0,\n"
    "            17.5\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"text\",\n"
    "          \"symbol\": null,\n"
    "          \"matrix\": null,\n"
    "          \"centre\": [\n"
    "            70.0,\n"
    "            54.0\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"a\\\"b&c<d>'e\",\n"
    "          \"matrix\": [\n"
    "            0.5,\n"
    "            -0.25,\n"
    "            0.25,\n"
    "            0.5,\n"
    "            10.5,\n"
    "            20.25\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            10.5,\n"
    "            20.25\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"two words\",\n"
    "          \"matrix\": [\n"
    "            1.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            1.0,\n"
    "            null,\n"
    "            0.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            null,\n"
    "            0.0\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"é\\u0001日\",\n"
    "          \"matrix\": [\n"
    "            1.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            1.0,\n"
    "            150.0,\n"
    "            25.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            150.0,\n"
    "            25.0\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"expanded\",\n"
    "          \"symbol\": \"é\\u0001日\",\n"
    "          \"matrix\": [\n"
    "            1.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            1.0,\n"
    "            150.0,\n"
    "            25.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            150.0,\n"
    "            25.0\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"text\",\n"
    "          \"symbol\": null,\n"
    "          \"matrix\": null,\n"
    "          \"centre\": [\n"
    "            0.0,\n"
    "            5.0\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"path\",\n"
    "          \"symbol\": null,\n"
    "          \"matrix\": null,\n"
    "          \"centre\": [\n"
    "            null,\n"
    "            5.0\n"
    "          ]\n"
    "        }\n"
    "      ]\n"
    "    },\n"
    "    {\n"
    "      \"name\": \"\",\n"
    "      \"art\": [\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"a\\\"b&c<d>'e\",\n"
    "          \"matrix\": [\n"
    "            null,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            1.0,\n"
    "            0.0,\n"
    "            0.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            null,\n"
    "            0.0\n"
    "          ]\n"
    "        }\n"
    "      ]\n"
    "    },\n"
    "    {\n"
    "      \"name\": \"tab\\tname\",\n"
    "      \"art\": []\n"
    "    },\n"
    "    {\n"
    "      \"name\": \"a\\\"b&c<d>'e\",\n"
    "      \"art\": [\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"two words\",\n"
    "          \"matrix\": [\n"
    "            1.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            1.0,\n"
    "            -0.0,\n"
    "            1e-07\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            0.0,\n"
    "            1e-07\n"
    "          ]\n"
    "        }\n"
    "      ]\n"
    "    }\n"
    "  ],\n"
    "  \"settings\": {",
    "\n"
    "  },\n"
    "  \"lastPoint\": [\n"
    "    -0.0,\n"
    "    1e+20\n"
    "  ],\n"
    "  \"undoCalls\": 7\n"
    "}\n"};
    ExpectJson(kadrelle::ArtworkJson(*AwkwardDocument("\x01").document, Settings(), 7), expected);
}

TEST(Writers, JsonListsInstancesAndExpandedArtOfMarkup)
{
    const JsonWithoutSettings expected{
    "{\n"
    "  \"page\": [\n"
    "    15.0,\n"
    "    15.0\n"
    "  ],\n"
    "  \"layers\": [\n"
    "    {\n"
    "      \"name\": \"Layer 1\",\n"
    "      \"art\": [\n"
    "        {\n"
    "          \"type\": \"instance\",\n"
    "          \"symbol\": \"m\",\n"
    "          \"matrix\": [\n"
    "            10.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            10.0,\n"
    "            2.25,\n"
    "            12.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            6.0,\n"
    "            8.25\n"
    "          ]\n"
    "        },\n"
    "        {\n"
    "          \"type\": \"expanded\",\n"
    "          \"symbol\": \"m\",\n"
    "          \"matrix\": [\n"
    "            10.0,\n"
    "            0.0,\n"
    "            0.0,\n"
    "            10.0,\n"
    "            2.25,\n"
    "            12.0\n"
    "          ],\n"
    "          \"centre\": [\n"
    "            6.0,\n"
    "            8.25\n"
    "          ]\n"
    "        }\n"
    "      ]\n"
    "    }\n"
    "  ],\n"
    "  \"settings\": {",
    "\n"
    "  },\n"
    "  \"lastPoint\": [\n"
    "    -0.0,\n"
    "    1e+20\n"
    "  ],\n"
    "  \"undoCalls\": 0\n"
    "}\n"};
    // The page is 15 points from 20 px, 0.75 pt per px. The matrix x is 3 × 0.75 = 2.25 and y is
    // 15 − 4 × 0.75 = 12. The centre fits the path's middle (0.5, 0.5): scaled by 10 and moved to
    // (3, 4) it is (8, 9) px, so x 6 and y 15 − 6.75 = 8.25.
    ExpectJson(kadrelle::ArtworkJson(*ExpandedMarkup().document, Settings(), 0), expected);
}

// Streamed a megabyte at a time, the JSON is the same bytes as in one string:
// art that crosses the buffer's end, and a name longer than the buffer.
TEST(Writers, JsonStreamedIsTheSameTextAsJsonMadeWhole)
{
    SvgDocument svg = ManyLayers();
    Document& d = *svg.document;
    const SymbolId dot = *d.NthSymbol(0);
    // 12000 more dots at (0.37i, i/7) go onto the current layer, so the text crosses many buffer
    // ends.
    for (int i = 0; i < 12000; ++i) {
        const float f = static_cast<float>(i);
        d.AddInstance(dot, {f * 0.37f, f / 7.0f});
    }
    // 3 << 20 bytes of 'n' is longer than the one-megabyte buffer; the name goes to the fourth
    // layer.
    d.SetLayerName(d.Layers()[3].id, std::string(3u << 20, 'n'));
    const std::string whole = kadrelle::ArtworkJson(d, Settings(), 3);
    // More than 6 MiB means the streamed writer must pass through many buffers.
    ASSERT_GT(whole.size(), 6u << 20);
    std::ostringstream streamed;
    kadrelle::WriteArtworkJson(streamed, d, Settings(), 3);
    // EXPECT_TRUE over == is used instead of EXPECT_EQ, so a failure does not print both
    // multi-megabyte strings.
    EXPECT_TRUE(streamed.str() == whole);
}

TEST(Writers, JsonRefusesANameThatIsNotUtf8WhereItIsWritten)
{
    SvgDocument svg = ManyLayers();
    Document& d = *svg.document;
    const SymbolId unused = d.AddSymbol("\xff", {});
    // The JSON writes a symbol's name only at an instance of it, so an unused symbol's bad bytes
    // are never written and nothing throws.
    EXPECT_NO_THROW(kadrelle::ArtworkJson(d, Settings(), 0));
    d.AddInstance(unused, {1, 1});
    // Once an instance uses the symbol, nlohmann's dump rejects the name with type_error.
    EXPECT_THROW(kadrelle::ArtworkJson(d, Settings(), 0), nlohmann::json::type_error);
    d.SetLayerName(d.Layers()[0].id, "ok\xe9");
    EXPECT_THROW(kadrelle::ArtworkJson(d, Settings(), 0), nlohmann::json::type_error);
}

// Integer, flag and menu settings are written as the integers the block
// holds, beyond 2^24 and up to the ends of the 32-bit range, where a float
// would round them.
TEST(Writers, JsonWritesIntegerSettingsExactly)
{
    // 16777217 is 2^24 + 1, the first integer a float cannot hold, and the 32-bit extremes are
    // used too. interpolationTarget's expected text ends in a newline, so it is the last settings
    // member written.
    const struct {
        std::int32_t Globals::*field;
        const char* name;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {&Globals::bristlesPerDab, "bristlesPerDab", 16777217, "\"bristlesPerDab\": 16777217,"},
        {&Globals::dabsPerLayer, "dabsPerLayer", 2147483647, "\"dabsPerLayer\": 2147483647,"},
        {&Globals::dialogPage, "dialogPage", -2147483647 - 1, "\"dialogPage\": -2147483648,"},
        {&Globals::dabsApplyRate, "dabsApplyRate", -16777217, "\"dabsApplyRate\": -16777217,"},
        {&Globals::randomCreate, "randomCreate", 16777217, "\"randomCreate\": 16777217,"},
        {&Globals::pressureTwist, "pressureTwist", 2147483647, "\"pressureTwist\": 2147483647,"},
        {&Globals::mirrorMode, "mirrorMode", 2147483647, "\"mirrorMode\": 2147483647,"},
        {&Globals::interpolationTarget, "interpolationTarget", 16777219, "\"interpolationTarget\": 16777219\n"},
    };
    Globals settings = Settings();
    // All fields are set on one block before a single write, so every expected text must be found
    // in the same output.
    for (const auto& c : cases) settings.*c.field = c.value;
    SvgDocument svg = host::NewSvgDocument(10.0f, 10.0f);
    const std::string written = kadrelle::ArtworkJson(*svg.document, settings, 0);
    // The output is parsed back so each value is also checked to be a JSON integer, read as int64
    // and compared with the int32 set.
    const nlohmann::json artwork = nlohmann::json::parse(written);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(written.find(c.text), std::string::npos);
        ASSERT_TRUE(artwork["settings"][c.name].is_number_integer());
        EXPECT_EQ(artwork["settings"][c.name].get<std::int64_t>(), c.value);
    }
}

// The number of the double that the float's shortest text reads as: mostly
// that text in nlohmann's layout, but 16 or 17 digits where its writer's
// interval leaves the shorter text out.
TEST(Writers, JsonNumbersAreTheDumpOfTheDoubleThatTheFloatsTextReadsAs)
{
    const struct {
        std::uint32_t bits;
        const char* text;
    } cases[] = {
        {std::bit_cast<std::uint32_t>(0.0f), "0.0"},
        {std::bit_cast<std::uint32_t>(-0.0f), "-0.0"},
        {std::bit_cast<std::uint32_t>(1.0f), "1.0"},
        {std::bit_cast<std::uint32_t>(-1.0f), "-1.0"},
        {std::bit_cast<std::uint32_t>(0.1f), "0.1"},
        {std::bit_cast<std::uint32_t>(1e-4f), "0.0001"},
        {std::bit_cast<std::uint32_t>(1e-5f), "1e-05"},
        {std::bit_cast<std::uint32_t>(12345.678f), "12345.678"},
        {std::bit_cast<std::uint32_t>(1e15f), "1e+15"},
        {std::bit_cast<std::uint32_t>(1e16f), "1e+16"},
        {std::bit_cast<std::uint32_t>(1e20f), "1e+20"},
        {std::bit_cast<std::uint32_t>(118609048.0f), "118609048.0"},
        {std::bit_cast<std::uint32_t>(169429975040.0f), "169429975040.0"},
        {std::bit_cast<std::uint32_t>(-8.742278e-08f), "-8.742278e-08"},
        {std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {std::bit_cast<std::uint32_t>(std::numeric_limits<float>::min()), "1.1754944e-38"},
        {std::bit_cast<std::uint32_t>(std::numeric_limits<float>::denorm_min()), "1e-45"},
        {0x3f0002e9u, "0.5000444000000001"},
        {0x3f001603u, "0.5003358999999999"},
        {0xbf0008bbu, "-0.5001332000000001"},
    };
    for (const auto& c : cases) {
        char text[kadrelle::kJsonRealTextSize];
        // JsonRealText fills the buffer and returns the end of what it wrote, so the text is taken
        // as the range from text to end.
        char* end = kadrelle::JsonRealText(text, std::bit_cast<float>(c.bits));
        // A failure prints the float's bit pattern in hex.
        EXPECT_EQ(std::string(text, end), c.text) << std::hex << c.bits;
    }
}

}  // namespace
