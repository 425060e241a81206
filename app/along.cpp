/*
 * Turns a stroke described by a path into mouse events spaced evenly along the path's length.
 * ResolveStrokes expands each along-stroke in two steps. PathsAlong first finds the paths: an
 * element's art, the shown paths of a layer or of every layer, or parsed path data mapped through
 * the document's view. PointsAlong then handles each path: it builds cubic segments, flattens them
 * into samples of running length using Wang's bound, and walks those samples in step with the
 * targets k × spacing, halving inside a piece to find the point on the curve. Every failure is an
 * InputError that begins with along.what.
 */
#include "app/along.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string_view>

#include "app/artwork_json.h"
#include "host/svg_path.h"

namespace kadrelle {
namespace {

using host::svg::Vec2;

// How far the flattened curve may stray from the curve, in points.
constexpr double kFlatness = 0.001;
// Pieces of one segment at most, whatever its size.
constexpr double kMostPieces = 65536.0;
// Events in one stroke at most.
constexpr double kMostEvents = 10000000.0;
// Pieces of one flattened path at most.
constexpr double kMostSamples = 20000000.0;

// One cubic Bézier segment: p0 and p3 are its ends, p1 and p2 its control points.
struct Cubic {
    Vec2 p0, p1, p2, p3;
};

Vec2 ToVec(HostPoint p) { return {p.h, p.v}; }

// Bernstein form of the cubic at parameter t in [0, 1]. t = 0 gives p0 and t = 1 gives p3. At t =
// 0.5 the four points are weighted 1/8, 3/8, 3/8 and 1/8.
Vec2 At(const Cubic& c, double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u;
    const double b = 3.0 * u * u * t;
    const double d = 3.0 * u * t * t;
    const double e = t * t * t;
    return {a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x, a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
}

double Distance(Vec2 p, Vec2 q) { return std::hypot(q.x - p.x, q.y - p.y); }

// True only when all four points coincide. Segments uses it to drop a closing segment of no
// length, such as when the last anchor already sits on the first with no handles.
bool Degenerate(const Cubic& c) { return c.p0 == c.p1 && c.p0 == c.p2 && c.p0 == c.p3; }

// The path's segments in drawing order, the closing one of a closed path
// included when it has any length.
std::vector<Cubic> Segments(const host::Path& path, bool reverse)
{
    std::vector<Cubic> segments;
    const std::vector<host::PathPoint>& points = path.points;
    // Segment i leaves anchor i along its out handle and reaches anchor i+1 along that point's in
    // handle. So n points give n−1 segments, and a single point gives none here.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        segments.push_back({ToVec(points[i].anchor), ToVec(points[i].out), ToVec(points[i + 1].in),
                            ToVec(points[i + 1].anchor)});
    if (path.closed && !points.empty()) {
        const Cubic closing{ToVec(points.back().anchor), ToVec(points.back().out), ToVec(points.front().in),
                            ToVec(points.front().anchor)};
        // A degenerate closing segment is still kept when it is the only segment. A closed
        // one-point path therefore yields one segment and reaches PointsAlong's zero-length case.
        if (!Degenerate(closing) || segments.empty()) segments.push_back(closing);
    }
    // Both the segment order and each segment's points are flipped, so the same shape is traced
    // from its end back to its start.
    if (reverse) {
        std::reverse(segments.begin(), segments.end());
        for (Cubic& c : segments) c = {c.p3, c.p2, c.p1, c.p0};
    }
    return segments;
}

// A place on the flattened path: the segment, its parameter there and the
// arc length from the start.
struct Sample {
    std::size_t segment = 0;
    double t = 0.0;
    // Running arc length from the path's start across all segments. It never decreases from one
    // sample to the next, and the last sample holds the total.
    double length = 0.0;
};

// The message is prefixed with along.what, such as "--along-layer Ink: ...", so the user sees
// which stroke option failed.
[[noreturn]] void Fail(const AlongStroke& along, const std::string& problem)
{
    throw InputError(along.what + ": " + problem);
}

// How many pieces Wang's bound asks for, for the pieces of equal parameter
// steps to stay within kFlatness of the curve.
int Pieces(const Cubic& c)
{
    // second is the larger of the two second differences of the control polygon. Wang's bound for
    // a cubic, ceil(sqrt(3·2/8 × second / tolerance)), follows from it. For example, second = 12
    // gives sqrt(0.75 × 12 / 0.001) = sqrt(9000) ≈ 94.9, so 95 pieces. A segment whose controls
    // lie evenly on a straight line has second 0 and gets 1 piece.
    const double second = std::max(std::hypot(c.p0.x - 2.0 * c.p1.x + c.p2.x, c.p0.y - 2.0 * c.p1.y + c.p2.y),
                                   std::hypot(c.p1.x - 2.0 * c.p2.x + c.p3.x, c.p1.y - 2.0 * c.p2.y + c.p3.y));
    const double bound = std::ceil(std::sqrt(0.75 * second / kFlatness));
    // A bound that is not finite, from infinite or NaN coordinates, takes the cap. The clamp keeps
    // every segment between 1 and 65 536 pieces.
    return static_cast<int>(std::clamp(std::isfinite(bound) ? bound : kMostPieces, 1.0, kMostPieces));
}

// Each segment cut into its pieces; throws InputError naming along.what
// for a path too large to follow so finely.
std::vector<Sample> Flatten(const std::vector<Cubic>& segments, const AlongStroke& along)
{
    // Counts one sample per piece plus each segment's start sample. The sum is kept in a double,
    // so it cannot wrap before it is checked against the limit.
    double count = 0.0;
    for (const Cubic& c : segments) count += Pieces(c) + 1.0;
    if (count > kMostSamples)
        Fail(along, "the path is too large to follow to a thousandth of a point (more than 20 000 000 pieces)");
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    double length = 0.0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const Cubic& c = segments[s];
        const int pieces = Pieces(c);
        Vec2 previous = c.p0;
        // Each segment opens with a t = 0 sample carrying the length so far. At a join, the last
        // sample of one segment and the first of the next therefore have equal lengths, a pair of
        // zero width that PointAt handles apart.
        samples.push_back({s, 0.0, length});
        for (int k = 1; k <= pieces; ++k) {
            // Steps are equal in parameter, not in length, and the chord between consecutive
            // points is added as that piece's length.
            const double t = static_cast<double>(k) / pieces;
            const Vec2 p = At(c, t);
            length += Distance(previous, p);
            previous = p;
            samples.push_back({s, t, length});
        }
    }
    return samples;
}

// The point of the curve `at` along it, between the samples a and b
// around it: within a piece, so nearly straight, the curve's length from a
// is the distance from a, and the parameter that has the length sought is
// found by halving.
Vec2 PointAt(const std::vector<Cubic>& segments, const Sample& a, const Sample& b, double at)
{
    // A pair across a join has no length between its samples, so the join point, b at the start of
    // its segment, is the answer.
    if (b.segment != a.segment) return At(segments[b.segment], b.t);
    const Cubic& c = segments[a.segment];
    const Vec2 from = At(c, a.t);
    // sought is the distance still to go past sample a. Because a piece is nearly straight, the
    // chord from a's point is compared with it instead of the arc.
    const double sought = at - a.length;
    double low = a.t;
    double high = b.t;
    constexpr int kHalvings = 30;
    // Thirty halvings shrink the parameter interval to about 1e-9 of the piece's. A middle whose
    // chord falls short of sought raises low, and any other lowers high.
    for (int i = 0; i < kHalvings; ++i) {
        const double middle = (low + high) / 2.0;
        (Distance(from, At(c, middle)) < sought ? low : high) = middle;
    }
    return At(c, (low + high) / 2.0);
}

std::int16_t PressureAt(const AlongStroke& along, double fraction)
{
    // Linear in the fraction of arc length. For example, pressures 0 to 200 at fraction 0.25 give
    // 50. The result is rounded, then clamped to 0..255, so settings outside that range saturate.
    const double p = along.pressureStart + (along.pressureEnd - along.pressureStart) * fraction;
    return static_cast<std::int16_t>(std::clamp(std::lround(p), 0L, 255L));
}

SessionPoint Event(Vec2 p, std::int16_t pressure, std::int32_t modifiers)
{
    // The coordinates narrow from double to float here.
    return SessionPoint{static_cast<float>(p.x), static_cast<float>(p.y), pressure, modifiers};
}

// The element's name as written in its start tag, without a prefix.
std::string_view LocalNameAt(const host::SvgDocument& svg, std::uint32_t element)
{
    const std::string_view text(svg.text);
    // The element's start offset points at its '<', so +1 skips it. The name ends at whitespace,
    // '/' or '>', and a prefixed name such as svg:path loses everything up to its colon.
    std::string_view name = text.substr(svg.scan.elements[element].start + 1);
    name = name.substr(0, name.find_first_of(" \t\r\n/>"));
    if (const auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return name;
}

bool IsShapeName(std::string_view name)
{
    static constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    return std::find(std::begin(kShapes), std::end(kShapes), name) != std::end(kShapes);
}

bool IsLivePath(const host::Document& document, host::ArtId art)
{
    const host::Art& record = document.GetArt(art);
    return record.kind == host::ArtKind::Path && !record.deleted;
}

std::vector<host::Path> ElementPaths(const host::SvgDocument& svg, const AlongStroke& along)
{
    // The target arrives without a leading '#', because AlongStrokes strips it.
    const auto found = svg.idElements.find(along.target);
    if (found == svg.idElements.end()) Fail(along, "the document has no element with id \"" + along.target + "\"");
    const std::uint32_t element = found->second;
    const host::Document& document = *svg.document;
    std::vector<host::Path> paths;
    // Art ids start at 1. Only ids below inputArtCount and within artElement are searched. Every
    // live path made from that element is taken, hidden or not.
    for (host::ArtId art = 1; art < svg.inputArtCount && art < svg.artElement.size(); ++art) {
        if (svg.artElement[art] == element && IsLivePath(document, art)) paths.push_back(document.PathOf(art));
    }
    // With no paths, the two messages tell an element that is not a shape apart from a shape that
    // left no live art.
    if (paths.empty()) {
        const std::string name(LocalNameAt(svg, element));
        if (!IsShapeName(name))
            Fail(along, "\"" + along.target + "\" is a <" + name +
                            ">, not a path or a basic shape (rect, circle, ellipse, line, polyline, polygon)");
        Fail(along, "the <" + name + "> \"" + along.target +
                        "\" draws nothing on the page (it is empty, or inside <defs> or another element that is "
                        "never drawn)");
    }
    return paths;
}

void AddVisiblePath(const host::SvgDocument& svg, host::ArtId art, std::vector<host::Path>& paths)
{
    const host::Document& document = *svg.document;
    // Skips art at or above inputArtCount, deleted art, anything that is not a path, and hidden
    // art.
    if (art < svg.inputArtCount && IsLivePath(document, art) && !document.GetArt(art).flags.hidden)
        paths.push_back(document.PathOf(art));
}

std::vector<host::Path> DataPaths(const host::SvgDocument& svg, const AlongStroke& along)
{
    std::vector<host::svg::Subpath> subpaths;
    // A syntax error becomes an InputError giving the character position the parser reports.
    try {
        subpaths = host::svg::ParsePathData(along.target);
    } catch (const host::svg::SyntaxError& error) {
        Fail(along, "path data in error at character " + std::to_string(error.position()) + ": " + error.what());
    }
    // Maps a user-unit point through the document's view, then flips it vertically against
    // flipHeight, so y = 0 lands at flipHeight.
    const auto host = [&svg](Vec2 p) {
        const Vec2 q = host::svg::Apply(svg.view, p);
        return HostPoint{static_cast<float>(q.x), static_cast<float>(svg.flipHeight - q.y)};
    };
    std::vector<host::Path> paths;
    for (const host::svg::Subpath& subpath : subpaths) {
        // A subpath with no segments, such as a lone moveto, is skipped.
        if (subpath.segments.empty()) continue;
        host::Path path;
        // The first point's anchor and in handle are both the subpath's start, and its out handle
        // is the first segment's first control.
        path.points.push_back({host(subpath.start), host(subpath.start), host(subpath.segments[0].c1)});
        for (std::size_t i = 0; i < subpath.segments.size(); ++i) {
            const host::svg::CubicSegment& segment = subpath.segments[i];
            const HostPoint end = host(segment.end);
            // Each later point takes its in handle from its own segment's second control and its
            // out handle from the next segment's first control. The last point's out handle sits
            // on its own anchor.
            const HostPoint out = i + 1 < subpath.segments.size() ? host(subpath.segments[i + 1].c1) : end;
            path.points.push_back({end, host(segment.c2), out});
        }
        path.closed = subpath.closed;
        paths.push_back(std::move(path));
    }
    if (paths.empty()) Fail(along, "the path data draws nothing");
    return paths;
}

}  // namespace

std::vector<SessionPoint> PointsAlong(const host::Path& path, const AlongStroke& along)
{
    // The negated test also rejects NaN, which fails every comparison.
    if (!(along.spacing >= kMinimumSpacing))
        Fail(along, "the spacing must be at least " + FloatText(kMinimumSpacing) + " points, not " +
                        FloatText(along.spacing));
    const std::vector<Cubic> segments = Segments(path, along.reverse);
    if (segments.empty()) {
        // Without segments, a path with no points gives no events, and a lone open point gives one
        // event at its anchor with the start pressure.
        if (path.points.empty()) return {};
        return {Event(ToVec(path.points.front().anchor), PressureAt(along, 0.0), along.modifiers)};
    }
    const std::vector<Sample> samples = Flatten(segments, along);
    const double total = samples.back().length;
    if (total == 0.0) return {Event(segments.front().p0, PressureAt(along, 0.0), along.modifiers)};
    if (!std::isfinite(total)) Fail(along, "the path's length is not a finite number of points");
    const double spacing = along.spacing;
    // Checked before reserving, so a huge ratio fails with a message instead of a giant
    // allocation.
    if (!(total / spacing <= kMostEvents)) {
        char length[48];
        std::snprintf(length, sizeof length, "%.0f", total);
        Fail(along, std::string("a stroke of ") + length + " points at a spacing of " + FloatText(along.spacing) +
                        " would be more than 10 000 000 events");
    }

    std::vector<SessionPoint> events;
    // The +2 covers the start and end events.
    events.reserve(static_cast<std::size_t>(total / spacing) + 2);
    events.push_back(Event(segments.front().p0, PressureAt(along, 0.0), along.modifiers));
    // j only moves forward, because at grows with k, so walking the samples takes linear time
    // overall.
    std::size_t j = 0;
    for (std::size_t k = 1;; ++k) {
        const double at = static_cast<double>(k) * spacing;
        // Stops a hundredth of a spacing short of the end. With total 10 and spacing 5, k = 1
        // gives 5 and k = 2 gives 10 > 9.95, so the events fall at 0, 5 and 10.
        if (at > total - spacing / 100.0) break;
        while (j + 2 < samples.size() && samples[j + 1].length <= at) ++j;
        // After the while loop, samples[j] is at or before at and samples[j+1] is the first sample
        // past it, or the final pair is used, so at lies within that pair.
        events.push_back(Event(PointAt(segments, samples[j], samples[j + 1], at), PressureAt(along, at / total),
                               along.modifiers));
    }
    // The last event is the path's exact end at the end pressure, however much length the spacing
    // left over.
    events.push_back(Event(segments.back().p3, PressureAt(along, 1.0), along.modifiers));
    return events;
}

std::vector<host::Path> PathsAlong(const host::SvgDocument& svg, const AlongStroke& along)
{
    std::vector<host::Path> paths;
    // Each kind either fills paths or throws. For Layer and All, the order follows the layers and
    // their art lists.
    switch (along.kind) {
    case AlongStroke::Kind::Element:
        paths = ElementPaths(svg, along);
        break;
    case AlongStroke::Kind::Layer: {
        // Several layers may share the name, and all of them are gathered. The error comes only
        // when no layer matches.
        bool named = false;
        for (const host::Layer& layer : svg.document->Layers()) {
            if (layer.name != along.target) continue;
            named = true;
            for (const host::ArtId art : layer.art) AddVisiblePath(svg, art, paths);
        }
        if (!named) Fail(along, "the document has no layer \"" + along.target + "\"");
        if (paths.empty()) Fail(along, "the layer \"" + along.target + "\" has no path that is shown");
        break;
    }
    case AlongStroke::Kind::All:
        for (const host::Layer& layer : svg.document->Layers()) {
            for (const host::ArtId art : layer.art) AddVisiblePath(svg, art, paths);
        }
        if (paths.empty()) Fail(along, "the document has no path that is shown");
        break;
    case AlongStroke::Kind::PathData:
        paths = DataPaths(svg, along);
        break;
    }
    // The path order is reversed here, and Segments reverses each path, so the whole run goes
    // backwards.
    if (along.reverse) std::reverse(paths.begin(), paths.end());
    return paths;
}

std::vector<SessionStroke> ResolveStrokes(const std::vector<SessionStroke>& strokes, const host::SvgDocument& svg)
{
    std::vector<SessionStroke> resolved;
    resolved.reserve(strokes.size());
    for (const SessionStroke& stroke : strokes) {
        // Strokes without an along entry pass through unchanged and keep their place among the
        // others.
        if (!stroke.along) {
            resolved.push_back(stroke);
            continue;
        }
        for (const host::Path& path : PathsAlong(svg, *stroke.along)) {
            SessionStroke made;
            made.points = PointsAlong(path, *stroke.along);
            // A path that gives no points adds no stroke, so one along-stroke may become zero, one
            // or several strokes.
            if (!made.points.empty()) resolved.push_back(std::move(made));
        }
    }
    return resolved;
}

}  // namespace kadrelle
