#pragma once
// What the SVG tests share: pages to read, the art and instances a document
// holds as a test sees them, and comparisons of host matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/svg_document.h"

namespace svgtest {

inline std::string Num(double value)
{
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, result.ptr);
}

// The root start tag's namespaces.
inline constexpr const char* kNamespaces =
    "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// A page of 100 x 100 points whose user unit is one point: a user point
// (x, y) is the host point (x, 100 - y).
inline constexpr const char* kPointPage = R"~(width="100pt" height="100pt" viewBox="0 0 100 100")~";

inline std::string Page(const std::string& body, const std::string& size = kPointPage)
{
    return std::string("<svg ") + kNamespaces + " " + size + ">" + body + "</svg>";
}

inline host::SvgDocument Load(const std::string& text, const host::SvgReadOptions& options = {})
{
    return host::LoadSvgText(std::string_view(text), "t.svg", options);
}

// A live art object as a test reads it: its record with its path or text
// beside it.
struct SeenArt {
    host::ArtId id = 0;
    host::LayerId layer = 0;
    host::ArtKind kind = host::ArtKind::Path;
    host::ArtFlags flags;
    host::SymbolId symbol = 0;
    HostMatrix matrix{};
    host::Path path;
    std::string text;
    HostRect box{};
};

inline std::vector<SeenArt> LiveArt(const host::Document& document)
{
    std::vector<SeenArt> art;
    for (const host::Layer& layer : document.Layers()) {
        for (host::ArtId id : layer.art) {
            const host::Art& a = document.GetArt(id);
            SeenArt seen;
            seen.id = id;
            seen.layer = layer.id;
            seen.kind = a.kind;
            seen.flags = a.flags;
            seen.symbol = a.symbol;
            seen.matrix = a.matrix;
            if (a.kind == host::ArtKind::Path) seen.path = document.PathOf(id);
            if (a.kind == host::ArtKind::Text) {
                seen.text = document.TextOf(id).text;
                seen.box = document.TextOf(id).box;
            }
            art.push_back(std::move(seen));
        }
    }
    return art;
}

// A path's anchors, "h,v h,v ... [Z]".
inline std::string Anchors(const host::Path& path)
{
    std::string text;
    for (const host::PathPoint& point : path.points) {
        if (!text.empty()) text += " ";
        text += Num(point.anchor.h) + "," + Num(point.anchor.v);
    }
    return text + (path.closed ? " Z" : "");
}

// Rounded to 1e-4, without "-0": for geometry that went through rotations.
inline host::Path Rounded(host::Path path)
{
    const auto round = [](float value) { return std::round(value * 1e4f) / 1e4f + 0.0f; };
    for (host::PathPoint& point : path.points) {
        for (HostPoint* p : {&point.anchor, &point.in, &point.out}) *p = {round(p->h), round(p->v)};
    }
    return path;
}

// Layer names, bottom first, each with the number of its art objects.
inline std::vector<std::pair<std::string, std::size_t>> LayersOf(const host::Document& document)
{
    std::vector<std::pair<std::string, std::size_t>> layers;
    for (const host::Layer& layer : document.Layers()) layers.emplace_back(layer.name, layer.art.size());
    return layers;
}

inline void ExpectRect(const HostRect& actual, const HostRect& expected)
{
    EXPECT_FLOAT_EQ(actual.left, expected.left);
    EXPECT_FLOAT_EQ(actual.top, expected.top);
    EXPECT_FLOAT_EQ(actual.right, expected.right);
    EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

inline void ExpectMatrix(const HostMatrix& actual, const HostMatrix& expected)
{
    EXPECT_FLOAT_EQ(actual.a, expected.a);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.c, expected.c);
    EXPECT_FLOAT_EQ(actual.d, expected.d);
    EXPECT_FLOAT_EQ(actual.tx, expected.tx);
    EXPECT_FLOAT_EQ(actual.ty, expected.ty);
}

// Within 1e-4 of the expected value's size (at least 1): what a matrix keeps
// through its shortest float text and the maps of a reading.
inline void ExpectNearMatrix(const HostMatrix& actual, const HostMatrix& expected)
{
    const auto near = [](float a, float e) { return std::fabs(a - e) <= 1e-4f * std::max(1.0f, std::fabs(e)); };
    const float a[] = {actual.a, actual.b, actual.c, actual.d, actual.tx, actual.ty};
    const float e[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(near(a[i], e[i])) << "term " << i << ": " << a[i] << " for " << e[i];
    }
}

// The id a symbol's <use> refers to in the output: its file's id, or for a
// symbol of the host's making "symbol-" and its number from 1.
inline std::string WrittenId(const host::SvgDocument& svg, host::SymbolId symbol)
{
    if (symbol < svg.symbols.size() && svg.symbols[symbol].origin != host::SvgSymbolSource::Origin::Host)
        return svg.symbols[symbol].id;
    return "symbol-" + std::to_string(symbol + 1);
}

// An instance as the output should give it back: in which layer (by place
// and name), of which symbol (by the id it is written under), where.
struct SeenInstance {
    std::size_t layer = 0;
    std::string layerName;
    std::string symbol;
    HostMatrix matrix{};
};

inline std::vector<SeenInstance> Instances(const host::SvgDocument& svg)
{
    std::vector<SeenInstance> instances;
    const host::Document& document = *svg.document;
    for (std::size_t n = 0; n < document.Layers().size(); ++n) {
        const host::Layer& layer = document.Layers()[n];
        for (host::ArtId id : layer.art) {
            const host::Art& art = document.GetArt(id);
            if (art.kind != host::ArtKind::Instance) continue;
            instances.push_back({n, layer.name, WrittenId(svg, art.symbol), art.matrix});
        }
    }
    return instances;
}

}  // namespace svgtest
