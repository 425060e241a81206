// The cascade of the SVG reader's style properties: selectors, specificity,
// !important, style and presentation attributes, the sheets' text as
// browsers read it (garbage included), and deep documents.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "host/svg/css.h"

namespace {

namespace css = host::css;
using css::Property;

// Turns a null C string into an empty optional, so the tables below can write nullptr for "the
// property is not specified" and still compare with EXPECT_EQ against the optional the reader
// returns.
std::optional<std::string> Want(const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; }

// Indexes the Specified array by the enum's underlying value. It returns a reference into the
// argument, so a caller holding a temporary must copy the value before the full expression ends,
// as FillOf does by returning by value.
const std::optional<std::string>& Of(const css::Specified& specified, Property property)
{
    return specified[static_cast<std::size_t>(property)];
}

// The element with the id, found without recursion.
pugi::xml_node ById(pugi::xml_node root, std::string_view id)
{
    // Pre-order walk of the subtree under root: go down to the first child while there is one,
    // otherwise climb until an ancestor has a next sibling. The walk keeps its place in the node
    // itself instead of a call stack, so its depth costs nothing.
    pugi::xml_node node = root;
    while (node) {
        // The node_element test skips the document, text and comment nodes, which also have no
        // attributes to match.
        if (node.type() == pugi::node_element && id == node.attribute("id").value()) return node;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        // Reaching root means its whole subtree is done; going on would step to root's own
        // sibling.
        if (node == root) break;
        node = node.next_sibling();
    }
    // An empty node when no element has the id; callers check it with EXPECT_TRUE or ASSERT_TRUE.
    return {};
}

// What the document's own sheets, style and presentation attributes give
// the element with the id.
css::Specified SpecifyIn(const std::string& svg, std::string_view id)
{
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // failed load or lookup still goes on, with an empty node that Specify maps to an all-empty
    // result.
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(svg.c_str())) << svg;
    const pugi::xml_node element = ById(document, id);
    EXPECT_TRUE(element) << id;
    // Reads every style element of the document into one sheet, then combines it with the
    // element's own style and presentation attributes.
    return css::ReadStyleSheets(document).Specify(element);
}

// fill on <path id="p" class="a b"> in <g id="g" class="outer"> in <svg>,
// with the sheet and the path's style and fill attributes.
std::optional<std::string> FillOf(const std::string& sheet, const std::string& style = "",
                                  const char* fill = nullptr)
{
    // The sheet sits in CDATA so selectors with > or & need no escaping. The path has two classes
    // and an ancestor g with its own class and id, which the specificity cases rely on.
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><style><![CDATA[" + sheet +
                      "]]></style><g id='g' class='outer'><path id='p' class='a b'";
    // An empty style adds no attribute at all. Double quotes around it let style values hold
    // single-quoted strings.
    if (!style.empty()) svg += " style=\"" + style + "\"";
    // A null fill omits the attribute, while an empty string writes fill="" (one case expects that
    // to give nothing).
    if (fill) svg += " fill=\"" + std::string(fill) + "\"";
    svg += "/></g></svg>";
    return Of(SpecifyIn(svg, "p"), Property::Fill);
}

// p1's class has two spaces, to check that the class list is split on whitespace. p2 is written
// with a prefix bound to the SVG namespace, so type selectors must match the local name. The
// comment before t1 and the whitespace between elements test the structural pseudo-classes.
constexpr const char* kSelectorDocument = R"(<svg xmlns="http://www.w3.org/2000/svg" id="root">
  <g id="g1" class="layer top">
    <path id="p1" class="st0  big" data-kind="leaf-x" lang="en-US"/>
    <g id="g2">
      <rect id="r1" class="st0"/>
      <svg:path id="p2" xmlns:svg="http://www.w3.org/2000/svg"/>
    </g>
  </g>
  <!-- a comment between the elements -->
  <text id="t1" class="a b c">x</text>
</svg>)";

TEST(CssSelectors, MatchEachKindOfSelector)
{
    pugi::xml_document document;
    // Comments and whitespace kept: :first-child and the like pass over them.
    ASSERT_TRUE(document.load_string(kSelectorDocument, pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata));
    // Cases to note: "svg > g rect" matches r1 although its nearest g (g2) sits in g1, not in svg.
    // Matching must try the next g up, whose parent is svg. "#root > #g2 rect" fails because g2's
    // parent is g1. A pseudo-class, combinator or namespace form that is not read drops the whole
    // list, so "path, path:hover" gives nothing.
    struct {
        const char* selector;
        const char* id;
        bool matches;
    } cases[] = {
        // Types: the local name, case-sensitive as in XML.
        {"path", "p1", true},
        {"path", "r1", false},
        {"path", "p2", true},
        {"PATH", "p1", false},
        {"svg", "root", true},
        {"*", "r1", true},
        {"*", "root", true},
        // Classes: whole items of the list.
        {".st0", "p1", true},
        {".st0", "r1", true},
        {".st0", "g1", false},
        {".big", "p1", true},
        {".bi", "p1", false},
        {".st0.big", "p1", true},
        {".st0.big", "r1", false},
        {".layer.top", "g1", true},
        {".layer.bottom", "g1", false},
        {".c", "t1", true},
        // Ids.
        {"#p1", "p1", true},
        {"#p1", "r1", false},
        {"#P1", "p1", false},
        // Attributes.
        {"[data-kind]", "p1", true},
        {"[data-kind]", "r1", false},
        {"[data-kind=leaf-x]", "p1", true},
        {"[data-kind='leaf-x']", "p1", true},
        {"[ data-kind = \"leaf-x\" ]", "p1", true},
        {"[data-kind=\"leaf\"]", "p1", false},
        {"[data-kind=LEAF-X]", "p1", false},
        {"[data-kind=LEAF-X i]", "p1", true},
        {"[data-kind=leaf-x s]", "p1", true},
        {"[data-kind^=leaf]", "p1", true},
        {"[data-kind^=x]", "p1", false},
        {"[data-kind$='-x']", "p1", true},
        {"[data-kind*=af-]", "p1", true},
        {"[data-kind*=fa]", "p1", false},
        {"[lang|=en]", "p1", true},
        {"[lang|=e]", "p1", false},
        {"[class~=big]", "p1", true},
        {"[class~=bi]", "p1", false},
        {"[data-kind^='']", "p1", false},
        // Compounds.
        {"path.st0#p1", "p1", true},
        {"rect.st0#p1", "p1", false},
        {"path[lang].big", "p1", true},
        {"*.st0", "r1", true},
        // Escapes and comments.
        {".st\\30 ", "p1", true},
        {"#\\70 1", "p1", true},
        {"path/**/.st0", "p1", true},
        {"g/**/path", "p1", false},
        // Descendant combinators.
        {"g path", "p1", true},
        {"g path", "p2", true},
        {"svg rect", "r1", true},
        {"#g1 rect", "r1", true},
        {"#g2 path", "p1", false},
        {"#g1 #g2 .st0", "r1", true},
        {"#g2 #g1 .st0", "r1", false},
        {"g g g rect", "r1", false},
        {"g\n\tpath", "p1", true},
        // Child combinators.
        {"g > rect", "r1", true},
        {"#g1 > rect", "r1", false},
        {"#g1>path", "p1", true},
        {"svg > g > g > rect", "r1", true},
        {"svg > g > rect", "r1", false},
        {"svg > rect", "r1", false},
        // The nearest g does not sit in svg; the next one up does.
        {"svg > g rect", "r1", true},
        {"svg > g g > rect", "r1", true},
        {"#root > #g2 rect", "r1", false},
        // Lists.
        {"circle, rect", "r1", true},
        {"circle,#r1", "r1", true},
        {"circle, ellipse", "r1", false},
        // Pseudo-classes read here.
        {":root", "root", true},
        {":root", "g1", false},
        {":ROOT > g", "g1", true},
        {":first-child", "p1", true},
        {":first-child", "r1", true},
        {":first-child", "g2", false},
        {":first-child", "t1", false},
        {":last-child", "t1", true},
        {":last-child", "g2", true},
        {":last-child", "p1", false},
        {":only-child", "root", true},
        {":only-child", "r1", false},
        // Anything else drops the whole list.
        {"path:hover", "p1", false},
        {"path, path:hover", "p1", false},
        {"path::before", "p1", false},
        {"path:not(rect)", "p1", false},
        {"path:nth-child(1)", "p1", false},
        {"path + g", "g2", false},
        {"path+g", "g2", false},
        {"path ~ g", "g2", false},
        {"svg|path", "p1", false},
        {"*|path", "p1", false},
        {"|path", "p1", false},
        {"[svg|lang]", "p1", false},
        {"[lang=1]", "p1", false},
        {"[lang=]", "p1", false},
        {"[lang x]", "p1", false},
        {"[lang", "p1", false},
        {"path..st0", "p1", false},
        {".1a, path", "p1", false},
        {"#1, path", "p1", false},
        {"path,", "p1", false},
        {", path", "p1", false},
        {"path,,rect", "p1", false},
        {"path >", "p1", false},
        {"> path", "p1", false},
        {"g > > path", "p1", false},
        {"path rect path", "p1", false},
        {"path!", "p1", false},
    };
    // Each case gets a fresh sheet with one rule, so the result depends on that selector alone:
    // red when it matches, nothing otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " on " + c.id);
        css::StyleSheet sheet;
        sheet.Add(std::string(c.selector) + " { fill: red }");
        const pugi::xml_node element = ById(document, c.id);
        ASSERT_TRUE(element);
        // A selector that does not match and a list that is dropped both leave fill unset; the
        // table does not tell them apart.
        EXPECT_EQ(Of(sheet.Specify(element), Property::Fill), Want(c.matches ? "red" : nullptr));
    }
}

TEST(CssCascade, SpecificityThenOrder)
{
    // FillOf's path has id p and classes a and b inside g.outer. Specificity is compared column by
    // column, not summed: one id beats the four classes of .a.b.a.b. ".outer .a" and ".a.b" both
    // count two classes, so the later rule wins. In "path, .a" the .a selector keeps its own
    // weight, so the list beats a later plain path.
    struct {
        const char* sheet;
        const char* fill;
    } cases[] = {
        {".a{fill:red} path{fill:blue}", "red"},
        {"path{fill:blue} .a{fill:red}", "red"},
        {".a{fill:red} .b{fill:blue}", "blue"},
        {".b{fill:blue} .a{fill:red}", "red"},
        {"#p{fill:red} .a.b.a.b{fill:blue}", "red"},
        {"g path{fill:blue} path{fill:red}", "blue"},
        {"svg g path{fill:red} .a{fill:blue}", "blue"},
        {"[id]{fill:red} path{fill:blue}", "red"},
        {":first-child{fill:red} path{fill:blue}", "red"},
        {".outer .a{fill:red} .a.b{fill:blue}", "blue"},
        {".a.b{fill:blue} .outer .a{fill:red}", "red"},
        {"*{fill:red}", "red"},
        {"*{fill:red} path{fill:blue}", "blue"},
        {"path{fill:blue} *{fill:red}", "blue"},
        {".a{fill:red;fill:blue}", "blue"},
        {"#p{fill:red} #p{fill:blue}", "blue"},
        // Each selector of a list keeps its own specificity.
        {"path, .a{fill:red} path{fill:blue}", "red"},
        {"path{fill:blue} rect, path{fill:red}", "red"},
        // A dropped rule leaves the others.
        {".a{fill:red} .a:hover{fill:blue}", "red"},
        {"#p{fill:red} #p{fill:}", "red"},
        {".zz{fill:red}", nullptr},
    };
    // Later declarations win only among equal specificity. "#p{fill:}" has an empty value, is
    // dropped, and leaves the earlier red.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(FillOf(c.sheet), Want(c.fill));
    }
}

TEST(CssCascade, ImportanceStyleAndPresentationAttributes)
{
    // The sources in increasing weight: a presentation attribute loses to any sheet rule, even *.
    // The style attribute beats an id rule. An !important sheet rule beats a plain style. An
    // !important style beats an !important sheet rule. A null attribute means none is written.
    struct {
        const char* sheet;
        const char* style;
        const char* attribute;
        const char* fill;
    } cases[] = {
        {"", "", "green", "green"},
        {"", "", " green ", "green"},
        {".a{fill:red}", "", "green", "red"},
        {"*{fill:red}", "", "green", "red"},
        {".a{fill:red}", "fill:blue", nullptr, "blue"},
        {"#p{fill:red}", "fill:blue", "green", "blue"},
        {"#p{fill:red !important}", "fill:blue", nullptr, "red"},
        {"path{fill:red !important} #p{fill:green !important}", "", nullptr, "green"},
        {"#p{fill:green !important} path{fill:red !important}", "", nullptr, "green"},
        {"#p{fill:red !important}", "fill:blue !important", nullptr, "blue"},
        {".a{fill:red !important}", "fill:blue", "green", "red"},
        {"#p{fill:red} .a{fill:blue !important}", "", nullptr, "blue"},
        {".a{fill:red !important; fill: blue}", "", nullptr, "red"},
        {".a{fill:red !important} .a{fill: blue}", "", nullptr, "red"},
        {"", "fill:red !important; fill:blue", nullptr, "red"},
        {"", "fill:red; fill:blue", nullptr, "blue"},
        {"", "fill: red ! IMPORTANT", nullptr, "red"},
        {"", "fill: red/**/!/**/important/**/", nullptr, "red"},
        // Invalid declarations drop out of the cascade.
        {"", "fill: red !importan", "green", "green"},
        {"", "fill: red !important !important", "green", "green"},
        {"", "fill: !important", "green", "green"},
        {"", "fill: red ! ; stroke: none", "green", "green"},
        {".a{fill:red !ie}", "", "green", "green"},
        // A presentation attribute takes neither !important nor comments'
        // absence for granted: it is read as a CSS value.
        {"", "", "red !important", nullptr},
        {"", "", "red/* x */", "red"},
        {"", "", "", nullptr},
    };
    // Declarations whose !important is misspelled, repeated or lacks a value are invalid and drop
    // out, leaving the green attribute. A presentation attribute is parsed as a bare value, so
    // "red !important" there is invalid and gives nothing.
    for (const auto& c : cases) {
        // "-" marks an absent attribute in the trace, since an empty string is a written, empty
        // attribute.
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.style + " | " + (c.attribute ? c.attribute : "-"));
        EXPECT_EQ(FillOf(c.sheet, c.style, c.attribute), Want(c.fill));
    }
}

TEST(CssCascade, WideKeywords)
{
    // inherit, unset and revert all end as an empty optional, leaving the value to the parent. An
    // !important inherit in the sheet still beats the plain style's red. initial is replaced by
    // the property's initial value, here black. In an attribute, initial and unset are invalid, so
    // they also give nothing, like inherit.
    struct {
        const char* sheet;
        const char* style;
        const char* attribute;
        const char* fill;
    } cases[] = {
        // inherit wins its place in the cascade and then leaves the value
        // to the parent.
        {".a{fill:inherit}", "", "green", nullptr},
        {".a{fill:red} #p{fill:inherit}", "", nullptr, nullptr},
        {"#p{fill:inherit} .a{fill:red}", "", nullptr, nullptr},
        {"", "fill: INHERIT", "green", nullptr},
        {"", "", "inherit", nullptr},
        {".a{fill:red}", "fill:unset", nullptr, nullptr},
        {".a{fill:red}", "fill:revert", nullptr, nullptr},
        {".a{fill:inherit !important}", "fill:red", nullptr, nullptr},
        {".a{fill:red}", "fill:initial", nullptr, "black"},
        {"", "fill:Initial", "green", "black"},
        // In a presentation attribute only inherit is a value.
        {"", "", "initial", nullptr},
        {"", "", "unset", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.style + " | " + (c.attribute ? c.attribute : "-"));
        EXPECT_EQ(FillOf(c.sheet, c.style, c.attribute), Want(c.fill));
    }
}

TEST(CssCascade, EveryPropertyFromEachSource)
{
    // One row per property the reader handles: the CSS name, a value to set, and the text that
    // initial turns into.
    struct {
        Property property;
        const char* name;
        const char* value;
        const char* initial;
    } cases[] = {
        {Property::Fill, "fill", "#FFFFFF", "black"},
        {Property::Stroke, "stroke", "url(#grad)", "none"},
        {Property::StrokeWidth, "stroke-width", "2.5px", "1"},
        {Property::Display, "display", "none", "inline"},
        {Property::Visibility, "visibility", "hidden", "visible"},
        {Property::FontSize, "font-size", "12pt", "medium"},
        {Property::TextAnchor, "text-anchor", "middle", "start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Name must give back the same CSS name that the sheet, style and attribute are matched
        // against.
        EXPECT_EQ(css::Name(c.property), c.name);
        const std::string name = c.name;
        const std::string value = c.value;
        const std::string head = "<svg xmlns='http://www.w3.org/2000/svg'>";
        // The same name and value are written once as a presentation attribute, once in a style
        // attribute and once through a class rule, each on a fresh text element.
        const std::string attribute = head + "<text id='e' " + name + "='" + value + "'/></svg>";
        const std::string style = head + "<text id='e' style='" + name + ":" + value + "'/></svg>";
        const std::string sheet = head + "<style>.k{" + name + ":" + value + "}</style><text id='e' class='k'/></svg>";
        const std::string initial = head + "<text id='e' style='" + name + ":initial'/></svg>";
        for (const std::string& svg : {attribute, style, sheet}) {
            SCOPED_TRACE(svg);
            const css::Specified specified = SpecifyIn(svg, "e");
            // Every index of the result is checked, so a value that leaks into another property
            // fails too. The value must come back as written, e.g. #FFFFFF keeps its case.
            for (std::size_t p = 0; p < css::kPropertyCount; ++p) {
                EXPECT_EQ(specified[p], Want(static_cast<Property>(p) == c.property ? c.value : nullptr)) << p;
            }
        }
        // The initial keyword set in a style attribute turns into that property's listed initial
        // value.
        EXPECT_EQ(Of(SpecifyIn(initial, "e"), c.property), Want(c.initial));
    }
}

TEST(CssCascade, InkscapeAndIllustratorDocuments)
{
    // A shape whose style attribute mixes read and unread properties (fill-opacity) with a fill
    // presentation attribute. The style's fill must win over fill="blue", and stroke-width keeps
    // all its digits.
    const std::string inkscape = R"(<svg xmlns="http://www.w3.org/2000/svg">
  <path id="e" style="fill:#ff0000;fill-opacity:1;stroke:none;stroke-width:0.26458332" fill="blue"/>
</svg>)";
    const css::Specified ink = SpecifyIn(inkscape, "e");
    EXPECT_EQ(Of(ink, Property::Fill), Want("#ff0000"));
    EXPECT_EQ(Of(ink, Property::Stroke), Want("none"));
    EXPECT_EQ(Of(ink, Property::StrokeWidth), Want("0.26458332"));

    // A sheet of single-class rules combined on one element. The font-family rule sets no property
    // that is read, and stroke stays unset on the rect, which only has st0.
    const std::string illustrator = R"svg(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" id="Layer_1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" viewBox="0 0 100 100">
<style type="text/css">
	.st0{fill:#FFFFFF;}
	.st1{fill:none;stroke:#000000;stroke-width:2;stroke-miterlimit:10;}
	.st2{font-family:'MyriadPro-Regular';}
	.st3{font-size:12px;}
</style>
<rect id="a" class="st0" width="10" height="10"/>
<circle id="b" class="st1" cx="5" cy="5" r="3"/>
<text id="c" transform="matrix(1 0 0 1 10 20)" class="st0 st2 st3">Hi</text>
</svg>)svg";
    const css::Specified a = SpecifyIn(illustrator, "a");
    EXPECT_EQ(Of(a, Property::Fill), Want("#FFFFFF"));
    EXPECT_EQ(Of(a, Property::Stroke), std::nullopt);
    const css::Specified b = SpecifyIn(illustrator, "b");
    EXPECT_EQ(Of(b, Property::Fill), Want("none"));
    EXPECT_EQ(Of(b, Property::Stroke), Want("#000000"));
    EXPECT_EQ(Of(b, Property::StrokeWidth), Want("2"));
    // c has three classes: fill comes from st0 and font-size from st3, both lower-case as written.
    const css::Specified c = SpecifyIn(illustrator, "c");
    EXPECT_EQ(Of(c, Property::Fill), Want("#FFFFFF"));
    EXPECT_EQ(Of(c, Property::FontSize), Want("12px"));
}

TEST(CssParsing, SheetText)
{
    // Values keep their case and content but lose comments, and each whitespace run becomes one
    // space. Example: "rgb( 1 ,\n\t 2 , 3 )" comes back as "rgb( 1 , 2 , 3 )". Property names
    // match case-insensitively, and a hex escape such as \69 followed by a space reads as one code
    // point, making "fill". Strings keep semicolons, braces and comment markers.
    struct {
        const char* sheet;
        const char* fill;
    } cases[] = {
        // Comments, whitespace, case.
        {"/* .a{fill:red} */ .a{fill:blue}", "blue"},
        {".a{fill:/*x*/red/*y*/}", "red"},
        {".a/* { */{fill:red}", "red"},
        {".a{ fill : rgb( 1 ,\n\t 2 , 3 ) ; }", "rgb( 1 , 2 , 3 )"},
        {".a{FILL:Red}", "Red"},
        {".a{Fill:#ABCDEF}", "#ABCDEF"},
        {".a{f\\69ll:red}", "red"},
        // Strings keep what they hold.
        {".a{fill:url(\"#g\")}", "url(\"#g\")"},
        {".a{fill:'a;b}/*c*/'}", "'a;b}/*c*/'"},
        {"[class='a{'] {fill:red}", nullptr},
        {"[class~='a'] {fill:red}", "red"},
        // Declarations the reader does not know, or that are broken.
        {".a{color:red; fill-opacity:0.5; fill:blue}", "blue"},
        {".a{--fill:red}", nullptr},
        {".a{fill:}", nullptr},
        {".a{fill red; fill: blue}", "blue"},
        {".a{: red; fill: blue}", "blue"},
        {".a{fill:red)}", nullptr},
        {".a{fill:red;;;}", "red"},
        // At-rules go with their blocks.
        {"@import url(x.css); .a{fill:blue}", "blue"},
        {"@import 'x.css'; .a{fill:blue}", "blue"},
        {"@charset \"utf-8\"; .a{fill:blue}", "blue"},
        {"@namespace svg url(http://www.w3.org/2000/svg); .a{fill:blue}", "blue"},
        {"@media print{.a{fill:red}}", nullptr},
        {"@media screen{.a{fill:red} .b{fill:green}}", nullptr},
        {"@media print{.a{fill:red}} .a{fill:blue}", "blue"},
        {".a{fill:blue} @media print{.a{fill:red}}", "blue"},
        {"@font-face{font-family:x; src:url(a.woff)} .a{fill:blue}", "blue"},
        {"@supports (fill:red) { @media x { .a{fill:red} } } .a{fill:blue}", "blue"},
        {"@media '}' { .a{fill:red} } .a{fill:blue}", "blue"},
        {"@foo; .a{fill:blue}", "blue"},
        // Rules nested in a block are ignored, not the block.
        {".a{ .b{fill:red} fill:blue}", "blue"},
        {".a{fill:blue; @media print{fill:red}}", "blue"},
        {".a{fill:blue; &:hover{fill:red}; stroke:none}", "blue"},
        // The markup's comment delimiters at the top.
        {"<!-- .a{fill:blue} -->", "blue"},
    };
    // The rule is added straight to a sheet, with no document sheets, and applied to a path with
    // classes a and b. At-rules at the top are skipped: a statement at-rule up to its semicolon, a
    // block at-rule with its whole block. Rules in @media are never applied. A rule nested in a
    // declaration block is skipped without losing the declarations around it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        css::StyleSheet sheet;
        sheet.Add(c.sheet);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string("<svg><path class='a b'/></svg>"));
        // The root element's first child is the path; the document node itself is not passed.
        EXPECT_EQ(Of(sheet.Specify(document.first_child().first_child()), Property::Fill), Want(c.fill));
    }
}

TEST(CssParsing, MalformedSheets)
{
    // A character array keeps the NUL in the middle. sizeof minus one leaves only the final
    // terminator out of the view below.
    static constexpr char kWithNul[] = ".a{fill:red}\0.a{fill:blue}";
    // The end of input closes any open block, string or comment, so ".a{fill:'red" gives the value
    // with its opening quote kept. Stray closing braces or quotes join the next rule's selector
    // and make it invalid. After ";", "}}}} ; .a{fill:red}" is dropped as one rule, and the blue
    // rule after it stands. The NUL and the high bytes likewise only spoil the rule after them.
    struct {
        std::string_view sheet;
        const char* fill;
    } cases[] = {
        {"", nullptr},
        {".a{fill:red", "red"},
        {".a{fill:red;/* unterminated", "red"},
        {".a{fill:'red", "'red"},
        {".a{fill:\"x\n\"; } .a{fill:blue}", nullptr},
        {".a{fill:\"x\n; stroke:none} .a{fill:blue}", "blue"},
        {"{{{{", nullptr},
        {"}}}} .a{fill:blue}", nullptr},
        {"}}}} ; .a{fill:red} .a{fill:blue}", "blue"},
        {".a{fill:red}} .a{fill:blue}", "red"},
        {".a{fill:red} @media {", "red"},
        {".a{fill:red} @media print {.a{fill:blue}", "red"},
        {".a(fill:red) .a{fill:blue}", nullptr},
        {".a[{fill:red}", nullptr},
        {"\\", nullptr},
        {".", nullptr},
        {".a{fill:red}\\", "red"},
        {".a{fill:red\\", "red\\"},
        {"@", nullptr},
        {"@media{", nullptr},
        {"/*", nullptr},
        {"/* .a{fill:red}", nullptr},
        {"'", nullptr},
        {"a'{fill:red}'.a{fill:blue}", nullptr},
        {".a{fill:red}\xff\xfe{fill:blue}", "red"},
        {std::string_view(kWithNul, sizeof kWithNul - 1), "red"},
    };
    // The table's string_view is copied into the trace, since SCOPED_TRACE takes a string here.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sheet));
        css::StyleSheet sheet;
        sheet.Add(c.sheet);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string("<svg><path class='a'/></svg>"));
        EXPECT_EQ(Of(sheet.Specify(document.first_child().first_child()), Property::Fill), Want(c.fill));
    }
}

TEST(CssParsing, HugeSheetsOfGarbage)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<svg><path class='a'/></svg>"));
    const pugi::xml_node path = document.first_child().first_child();
    // 1 << 20 is 1,048,576 characters of each kind of garbage. A parser that recursed or
    // backtracked per character would not finish or would overflow its stack.
    const std::size_t n = 1 << 20;
    struct {
        std::string sheet;
        const char* fill;
    } cases[] = {
        {std::string(n, '{') + ".a{fill:red}", nullptr},
        {std::string(n, '}') + ";.a{fill:red} .a{fill:blue}", "blue"},
        {".a{fill:blue}" + std::string(n, '('), "blue"},
        {".a{fill:blue}" + std::string(n, '@'), "blue"},
        {".a{fill:blue}" + std::string(n, '"'), "blue"},
        {".a{fill:blue}" + std::string(n, '/'), "blue"},
        {".a{fill:blue}" + std::string(n, '\\'), "blue"},
        {".a{" + std::string(n, ';') + "fill:blue}", "blue"},
        {".a{fill:" + std::string(n, ' ') + "blue" + std::string(n, ' ') + "}", "blue"},
        {std::string(n, '*') + "{fill:red}", nullptr},
        {std::string(n, '.') + "{fill:red}", nullptr},
        // Long selectors: one compound per word, matched without recursion.
        {[&] {
             // One hundred thousand "* " compounds before .a. Such a selector needs that many
             // element ancestors, and the path has one (svg), so it fails, and the later .a rule
             // sets fill to blue.
             std::string selector;
             for (int i = 0; i < 100000; ++i) selector += "* ";
             return selector + ".a{fill:red} svg .a{stroke:none} .a{fill:blue}";
         }(),
         "blue"},
        {[&] {
             std::string sheet;
             // A hundred thousand rules, none matching, since the path has class a only. The last
             // rule must still win.
             for (int i = 0; i < 100000; ++i) sheet += ".b" + std::to_string(i) + "{fill:red}";
             return sheet + ".a{fill:blue}";
         }(),
         "blue"},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters go into the trace; the sheets run to about a megabyte.
        SCOPED_TRACE(c.sheet.substr(0, 40));
        css::StyleSheet sheet;
        sheet.Add(c.sheet);
        EXPECT_EQ(Of(sheet.Specify(path), Property::Fill), Want(c.fill));
    }
}

TEST(CssParsing, StyleAttribute)
{
    // In a style attribute the font shorthand sets font-size: the size is the token before the
    // family, or before the slash with the line height. When the shorthand has no size, a unitless
    // nonzero or negative size, var(), or a system font name, it is invalid and the earlier
    // font-size stays. font: inherit or initial reset font-size like the longhand keywords.
    struct {
        const char* style;
        Property property;
        const char* value;
    } cases[] = {
        {"fill:#ff0000;stroke:none", Property::Fill, "#ff0000"},
        {"fill:#ff0000;stroke:none", Property::Stroke, "none"},
        {" fill : red ; ", Property::Fill, "red"},
        {";;fill:red;;", Property::Fill, "red"},
        {"fill:red; fill:", Property::Fill, "red"},
        {"fill", Property::Fill, nullptr},
        {": red", Property::Fill, nullptr},
        {"fill:red}", Property::Fill, nullptr},
        {"fill:red} ; stroke:blue", Property::Stroke, "blue"},
        {"stroke:red; {fill:blue}; fill:green", Property::Fill, "green"},
        {"/* fill:red */ fill: /**/ blue", Property::Fill, "blue"},
        {"fill:'a;b'", Property::Fill, "'a;b'"},
        {"Stroke-Width:3;TEXT-ANCHOR:End", Property::StrokeWidth, "3"},
        {"Stroke-Width:3;TEXT-ANCHOR:End", Property::TextAnchor, "End"},
        {"display:none !important", Property::Display, "none"},
        // The font shorthand sets font-size.
        {"font: italic bold 12px/30px Georgia, serif", Property::FontSize, "12px"},
        {"font: 700 x-large / 2 'Fira Sans'", Property::FontSize, "x-large"},
        {"font: small-caps 80% serif", Property::FontSize, "80%"},
        {"font: 0 serif", Property::FontSize, "0"},
        {"font: calc(1em + 2px) serif", Property::FontSize, "calc(1em + 2px)"},
        {"font-size: 10px; font: 14px serif", Property::FontSize, "14px"},
        {"font: 14px serif; font-size: 10px", Property::FontSize, "10px"},
        {"font: 14px serif !important; font-size: 10px", Property::FontSize, "14px"},
        {"font-size: 10px; font: bold serif", Property::FontSize, "10px"},
        {"font-size: 10px; font: 12px", Property::FontSize, "10px"},
        {"font-size: 10px; font: 12 serif", Property::FontSize, "10px"},
        {"font-size: 10px; font: -2px serif", Property::FontSize, "10px"},
        {"font-size: 10px; font: var(--f)", Property::FontSize, "10px"},
        {"font-size: 10px; font: caption", Property::FontSize, "10px"},
        {"font-size: 10px; font: inherit", Property::FontSize, nullptr},
        {"font-size: 10px; font: initial", Property::FontSize, "medium"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        pugi::xml_document document;
        // A lone element with no parent sheet. An empty StyleSheet still reads its style
        // attribute.
        pugi::xml_node text = document.append_child("text");
        text.append_attribute("style") = c.style;
        EXPECT_EQ(Of(css::StyleSheet().Specify(text), c.property), Want(c.value));
    }
}

TEST(CssParsing, NodesThatAreNoElements)
{
    pugi::xml_document document;
    // With parse_comments the svg holds a text node first and a comment last; neither is an
    // element.
    ASSERT_TRUE(document.load_string("<svg fill='red'>text<!--c--></svg>", pugi::parse_default | pugi::parse_comments));
    css::StyleSheet sheet;
    sheet.Add("*{fill:blue}");
    // A null node, the document, a text node and a comment must all give a default Specified, even
    // though a * rule and a fill attribute exist.
    for (const pugi::xml_node node :
         {pugi::xml_node(), document.root(), document.first_child().first_child(), document.first_child().last_child()}) {
        EXPECT_EQ(sheet.Specify(node), css::Specified());
    }
    // The element itself gets blue: the * rule outranks its fill presentation attribute.
    EXPECT_EQ(Of(sheet.Specify(document.first_child()), Property::Fill), Want("blue"));
}

TEST(CssReadStyleSheets, TypesTextAndOrder)
{
    // A style element counts when type is absent, empty, or text/css in any case. A leading space
    // or parameters reject it. The sheet text is read after XML parsing, so &gt; is already >.
    // Text split by CDATA or by a dropped comment is joined again. Later sheets win, nested or
    // prefixed style elements count, and other elements' text does not.
    struct {
        const char* body;
        const char* fill;
    } cases[] = {
        {"<style>.a{fill:red}</style>", "red"},
        {"<style type='text/css'>.a{fill:red}</style>", "red"},
        {"<style type=''>.a{fill:red}</style>", "red"},
        {"<style type='TEXT/CSS'>.a{fill:red}</style>", "red"},
        {"<style type='text/less'>.a{fill:red}</style>", nullptr},
        {"<style type=' text/css'>.a{fill:red}</style>", nullptr},
        {"<style type='text/css; charset=utf-8'>.a{fill:red}</style>", nullptr},
        {"<style><![CDATA[.a > b, .a{fill:red}]]></style>", "red"},
        {"<style>.a{fill:<![CDATA[red]]>}</style>", "red"},
        {"<style>.a{fill:<!-- note -->red}</style>", "red"},
        {"<style>.a &gt; x, .a{fill:red}</style>", "red"},
        {"<style>.a{fill:red}</style><style>.a{fill:blue}</style>", "blue"},
        {"<style>.a{fill:red}</style><style type='x'>.a{fill:blue}</style>", "red"},
        {"<defs><style>.a{fill:red}</style></defs>", "red"},
        {"<svg:style xmlns:svg='http://www.w3.org/2000/svg'>.a{fill:red}</svg:style>", "red"},
        {"<g><g><style>.a{fill:red}</style></g></g><style>.a{stroke:none}</style>", "red"},
        {"<style></style>", nullptr},
        {"<desc>.a{fill:red}</desc>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The sheets apply wherever they stand: before the element or after.
        for (const bool before : {true, false}) {
            const std::string path = "<path id='p' class='a'/>";
            const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg'>") +
                                    (before ? c.body + path : path + c.body) + "</svg>";
            EXPECT_EQ(Of(SpecifyIn(svg, "p"), Property::Fill), Want(c.fill));
        }
    }
}

TEST(CssReadStyleSheets, EmptyAndRoots)
{
    pugi::xml_document document;
    // Three sheets: one on svg, one inside g, and a last one whose custom property and @media rule
    // set nothing that is read.
    ASSERT_TRUE(document.load_string("<svg><style>.a{stroke:none}</style><g id='g'><style>.b{fill:red}</style>"
                                     "<path class='a b'/></g><style>.c{--x:1} @media print{.b{fill:blue}}</style>"
                                     "</svg>"));
    const pugi::xml_node g = ById(document, "g");
    const pugi::xml_node path = g.child("path");
    // A null node has no sheets at all.
    EXPECT_TRUE(css::ReadStyleSheets(pugi::xml_node()).Empty());
    EXPECT_FALSE(css::ReadStyleSheets(document).Empty());
    EXPECT_FALSE(css::ReadStyleSheets(document.first_child()).Empty());

    // Only the sheets under the node given.
    const css::Specified underG = css::ReadStyleSheets(g).Specify(path);
    EXPECT_EQ(Of(underG, Property::Fill), Want("red"));
    EXPECT_EQ(Of(underG, Property::Stroke), std::nullopt);
    const css::Specified whole = css::ReadStyleSheets(document).Specify(path);
    EXPECT_EQ(Of(whole, Property::Fill), Want("red"));
    EXPECT_EQ(Of(whole, Property::Stroke), Want("none"));

    // Sheets that set none of the properties leave the sheet empty.
    pugi::xml_document unknown;
    // Empty means no declaration of a read property survived. A custom property, color, a rule
    // inside @media and a :hover rule each leave nothing.
    ASSERT_TRUE(unknown.load_string("<svg><style>.c{--x:1} .d{color:red} @media print{.b{fill:blue}} "
                                    ".e:hover{fill:red}</style></svg>"));
    EXPECT_TRUE(css::ReadStyleSheets(unknown).Empty());
}

TEST(CssReadStyleSheets, DeepDocument)
{
    // Twenty thousand nested g elements, with class outer on the outermost. The sheet and the path
    // sit in the innermost one, so both reading the sheets and matching must cope with that depth.
    const int depth = 20000;
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'>";
    for (int i = 0; i < depth; ++i) svg += i == 0 ? "<g class='outer'>" : "<g>";
    svg += "<style>"
           "svg > g path { fill: red }"        // the nearest g's parent is a g: up to the outermost
           "#none path { stroke: blue }"       // no such ancestor: all the way up, no match
           ".outer g > g > path { stroke-width: 4 }"
           "svg > svg path { display: none }"
           "g g g g g g g g g g path { text-anchor: end }"
           "</style><path id='deep' style='font-size:9px'/>";
    for (int i = 0; i < depth; ++i) svg += "</g>";
    svg += "</svg>";

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(svg.c_str()));
    // The sheet is read from the document, so the style element twenty thousand levels down must
    // be found.
    const css::StyleSheet sheet = css::ReadStyleSheets(document);
    pugi::xml_node deep = document.first_child();
    // Each g's first child is the next g, so after depth steps from svg this is the innermost g,
    // and its path child follows the style.
    for (int i = 0; i < depth; ++i) deep = deep.first_child();
    deep = deep.child("path");
    // Confirms the walk reached the intended path before its properties are checked.
    ASSERT_EQ(std::string_view(deep.attribute("id").value()), "deep");

    const css::Specified specified = sheet.Specify(deep);
    EXPECT_EQ(Of(specified, Property::Fill), Want("red"));
    EXPECT_EQ(Of(specified, Property::Stroke), std::nullopt);
    EXPECT_EQ(Of(specified, Property::StrokeWidth), Want("4"));
    EXPECT_EQ(Of(specified, Property::Display), std::nullopt);
    // The ten-g descendant selector matches: far more than ten g ancestors exist. font-size comes
    // from the path's own style attribute.
    EXPECT_EQ(Of(specified, Property::TextAnchor), Want("end"));
    EXPECT_EQ(Of(specified, Property::FontSize), Want("9px"));
}

}  // namespace
