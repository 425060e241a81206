// Strokes along paths: the events each path gives, checked against the
// path's geometry worked out here from the document's numbers, and which
// paths a stroke along an element, a layer, the document or path data takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/along.h"
#include "host/svg_document.h"

namespace {

using kadrelle::AlongStroke;
using kadrelle::SessionPoint;
using kadrelle::SessionStroke;

constexpr double kPi = std::numbers::pi;
constexpr double kPointsPerMillimetre = 72.0 / 25.4;

struct P {
    double h = 0;
    double v = 0;
};

// Straight-line distance in points between two host points.
double Distance(P a, P b) { return std::hypot(b.h - a.h, b.v - a.v); }
// Keeps only an event's position; pressure and modifiers are checked separately.
P At(const SessionPoint& e) { return {e.h, e.v}; }

// Distance from p to the segment ab: p is projected onto the line through a and b, and the
// projection's parameter t is clamped to [0, 1], so a point beyond either end measures to that
// end. For a = (0, 0), b = (10, 0) and p = (15, 3), t = 150 / 100 = 1.5 is clamped to 1, giving
// hypot(5, 3) ≈ 5.83.
double SegmentDistance(P p, P a, P b)
{
    const double dh = b.h - a.h;
    const double dv = b.v - a.v;
    const double t = std::clamp(((p.h - a.h) * dh + (p.v - a.v) * dv) / (dh * dh + dv * dv), 0.0, 1.0);
    return Distance(p, {a.h + t * dh, a.v + t * dv});
}

// What a test knows of a path in the host's points: how far a point is
// from it, its length, where it starts and ends.
struct Geometry {
    // Returns how far a point is from the path; ExpectAlong requires at most 0.01 for every event.
    std::function<double(P)> distance;
    // Arc length in points; it sets how many events ExpectAlong expects.
    double length = 0;
    // Where the first event must lie, within 1e-3.
    P start;
    // Where the last event must lie; for a closed path it is the same as start.
    P end;
};

Geometry Line(P a, P b)
{
    return {[a, b](P p) { return SegmentDistance(p, a, b); }, Distance(a, b), a, b};
}

// Only the ends swap: the same points are covered at the same length, so distance and length stay
// as they are.
Geometry Reversed(Geometry g)
{
    std::swap(g.start, g.end);
    return g;
}

// The polygon through the corners, closed: it starts and ends at the first.
Geometry Polygon(std::vector<P> corners)
{
    // Sums every side, including the closing one from the last corner back to the first through
    // the modulo. For the rect case this is 100 + 80 + 100 + 80 = 360, which is 72 spacings of 5.
    double length = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) length += Distance(corners[i], corners[(i + 1) % corners.size()]);
    // The distance to a closed polygon is the smallest distance to any of its sides.
    return {[corners](P p) {
                double best = INFINITY;
                for (std::size_t i = 0; i < corners.size(); ++i)
                    best = std::min(best, SegmentDistance(p, corners[i], corners[(i + 1) % corners.size()]));
                return best;
            },
            length, corners.front(), corners.front()};
}

// The arc of the circle (centre c, radius r) from angle `from` to angle `to`
// (radians, counter-clockwise in the host's v-up coordinates when to >
// from). A point beyond the arc's ends is as far as the nearer end.
Geometry CircleArc(P c, double r, double from, double to)
{
    // Point on the circle at angle a, with v growing upward as in host coordinates.
    const auto point = [c, r](double a) { return P{c.h + r * std::cos(a), c.v + r * std::sin(a)}; };
    const P start = point(from);
    const P end = point(to);
    // Ordering the two angles lets the same code serve an arc given from high to low. Reversed()
    // only swaps the ends, not these bounds.
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    return {[=](P p) {
                // atan2 gives an angle in (-π, π]; the next line adds whole turns until it reaches
                // the arc's lower bound. For the full circle from 0 to 2π, a point straight below
                // the centre comes out at -π/2 and becomes 3π/2.
                double a = std::atan2(p.v - c.v, p.h - c.h);
                while (a < low - 1e-9) a += 2 * kPi;
                // Inside the arc's sweep, the distance is how far the point lies off the radius.
                // The 1e-9 slack keeps points at the exact ends inside the sweep.
                if (a <= high + 1e-9) return std::fabs(Distance(p, c) - r);
                // Outside the sweep, the distance falls back to the nearer end point, as the
                // comment above says.
                return std::min(Distance(p, start), Distance(p, end));
            },
            r * (high - low), start, end};
}

// The half of the ellipse (centre c, radii a along h and b along v) below
// its centre (v <= c.v), from (c.h - a, c.v) to (c.h + a, c.v). Near the
// curve the distance is |F| / |grad F| for F = (x/a)^2 + (y/b)^2 - 1; the
// length is integrated by Simpson's rule.
Geometry LowerHalfEllipse(P c, double a, double b)
{
    // Speed of (a cos t, b sin t) along t, the integrand of arc length. Its integral over 0 to π
    // is half the perimeter, which by symmetry is the lower half's length too.
    const auto speed = [a, b](double t) { return std::hypot(a * std::sin(t), b * std::cos(t)); };
    // Simpson's rule needs an even number of intervals.
    constexpr int kSteps = 20000;
    // The two ends get weight 1. Interior samples get 4 at odd i and 2 at even i, and the sum
    // times the step over 3 is the integral. For a = 30 and b = 24 this comes to about 85.1
    // points.
    double sum = speed(0) + speed(kPi);
    for (int i = 1; i < kSteps; ++i) sum += (i % 2 == 1 ? 4 : 2) * speed(kPi * i / kSteps);
    const double length = sum * (kPi / kSteps) / 3;
    return {[=](P p) {
                // Coordinates relative to the centre, the form F expects.
                const double x = p.h - c.h;
                const double y = p.v - c.v;
                const double f = x * x / (a * a) + y * y / (b * b) - 1;
                const double gradient = std::hypot(2 * x / (a * a), 2 * y / (b * b));
                // The max term adds a point's height above the centre line. A point on the upper
                // half, where F is 0, is therefore as far as its height and does not count as on
                // the path.
                return std::fabs(f) / gradient + std::max(0.0, y);
            },
            length, P{c.h - a, c.v}, P{c.h + a, c.v}};
}

// The cubic Bézier curve with these control points: the distance by
// sampling and then halving the step around the nearest sample; the length
// as a polygon of 200 000 chords.
Geometry Cubic(P p0, P p1, P p2, P p3)
{
    // Bernstein form of the cubic at parameter t in [0, 1]: t = 0 is p0 and t = 1 is p3.
    const auto at = [=](double t) {
        const double u = 1 - t;
        return P{u * u * u * p0.h + 3 * u * u * t * p1.h + 3 * u * t * t * p2.h + t * t * t * p3.h,
                 u * u * u * p0.v + 3 * u * u * t * p1.v + 3 * u * t * t * p2.v + t * t * t * p3.v};
    };
    double length = 0;
    constexpr int kChords = 200000;
    // The length is the sum of 200 000 chords between consecutive parameter values. For a smooth
    // curve this undershoots the true length by far less than the test tolerances.
    for (int i = 1; i <= kChords; ++i) length += Distance(at(double(i - 1) / kChords), at(double(i) / kChords));
    return {[at](P p) {
                constexpr int kSamples = 4000;
                // best starts at t = 0, so the sampling loop needs to try t = 1/4000 through 1
                // only.
                double best = 0;
                for (int i = 1; i <= kSamples; ++i) {
                    // Coarse search for the nearest sample; only a strictly nearer one replaces
                    // best, so ties keep the smaller t.
                    if (Distance(p, at(double(i) / kSamples)) < Distance(p, at(best))) best = double(i) / kSamples;
                }
                // Refinement tries one step either side of best at each halving, from 1/4000 down
                // past 1e-12. That is about 28 rounds, each staying within [0, 1].
                for (double step = 1.0 / kSamples; step > 1e-12; step /= 2) {
                    for (const double t : {best - step, best + step}) {
                        if (t >= 0 && t <= 1 && Distance(p, at(t)) < Distance(p, at(best))) best = t;
                    }
                }
                return Distance(p, at(best));
            },
            length, p0, p3};
}

// A page of 400 x 300 points whose user unit is one point: the user point
// (x, y) is the host point (x, 300 - y).
std::string Page(const std::string& content,
                 const std::string& size = "width=\"400pt\" height=\"300pt\" viewBox=\"0 0 400 300\"")
{
    // The inkscape namespace is declared on every page, so layer attributes such as
    // inkscape:groupmode parse in any case. The default viewBox equals the size in pt, making one
    // user unit one point.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" " +
           size + ">" + content + "</svg>";
}

// Every field the tests vary is set here; what is "test", which is why every error message
// expected below begins with "test: ".
AlongStroke Along(AlongStroke::Kind kind, std::string target, float spacing = 5.0f, bool reverse = false)
{
    AlongStroke along;
    along.kind = kind;
    along.target = std::move(target);
    along.spacing = spacing;
    along.reverse = reverse;
    along.what = "test";
    return along;
}

// The events of a stroke along a path, against its geometry: the first at
// its start, the last at its end, every one within 0.01 pt of the path,
// every step but the last `spacing` long within 1 %, the last at most 1.01
// spacings, and as many as the length holds.
void ExpectAlong(const std::vector<SessionPoint>& events, const Geometry& path, double spacing)
{
    // The number of drags: the length over the spacing less 0.01, rounded down, with the first and
    // last events added. The line from (20, 250) to (320, 210) is 302.65 long; at spacing 5 this
    // gives floor(60.52) = 60 drags and 62 events, with a last step of 2.65.
    const std::size_t drags = static_cast<std::size_t>(std::floor((path.length - spacing / 100) / spacing));
    // An ASSERT in a helper ends only this helper, not the test, so callers must guard their own
    // later indexing.
    ASSERT_EQ(events.size(), drags + 2) << "length " << path.length;
    EXPECT_LT(Distance(At(events.front()), path.start), 1e-3) << events.front().h << " " << events.front().v;
    EXPECT_LT(Distance(At(events.back()), path.end), 1e-3) << events.back().h << " " << events.back().v;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_LE(path.distance(At(events[i])), 0.01) << "event " << i << " at " << events[i].h << " " << events[i].v;
        // Along() leaves pressure and modifiers untouched, and with those values every event
        // carries pressure 255 and no modifiers.
        EXPECT_EQ(events[i].pressure, 255);
        EXPECT_EQ(events[i].modifiers, 0);
        if (i == 0) continue;
        // The step is the chord between consecutive events, not the arc between them. On the r =
        // 30 arc a 5-point arc has a chord of 2 × 30 × sin(1/12) ≈ 4.997, well within the 1 %.
        const double step = Distance(At(events[i - 1]), At(events[i]));
        if (i + 1 < events.size()) {
            EXPECT_NEAR(step, spacing, spacing / 100) << "step to event " << i;
        } else {
            EXPECT_GT(step, 0.0);
            // The 0.01-spacing slack in the drag count lets the last step reach 1.01 spacings. A
            // length of 72.005 spacings, for example, gives 71 drags and a last step of 1.005
            // spacings.
            EXPECT_LE(step, 1.01 * spacing + 1e-9);
        }
    }
}

TEST(Along, EveryEventLiesOnThePathAtTheSpacingFromItsStartToItsEnd)
{
    // Millimetres to points: 72 points per inch over 25.4 mm per inch, so 10 mm is about 28.35 pt.
    const double k = kPointsPerMillimetre;
    const double cos30 = std::sqrt(3.0) / 2;
    const struct Case {
        const char* name;
        std::string document;
        float spacing;
        bool reverse;
        Geometry path;
        // The second event shows which way the stroke turns. On the r = 30 circular arc, 5 points
        // of arc is 1/6 radian from the start, which is where the expected points in the cases
        // lie.
        std::optional<P> firstDrag = std::nullopt;  // where the turn of a closed or curved path shows
    } cases[] = {
        {"a line", Page("<line id=\"s\" x1=\"20\" y1=\"50\" x2=\"320\" y2=\"90\"/>"), 5, false,
         Line({20, 250}, {320, 210})},
        {"a line reversed", Page("<line id=\"s\" x1=\"20\" y1=\"50\" x2=\"320\" y2=\"90\"/>"), 5, true,
         Line({320, 210}, {20, 250})},
        {"a line at a wide spacing", Page("<path id=\"s\" d=\"M 20 50 L 320 90\"/>"), 40, false,
         Line({20, 250}, {320, 210})},
        // Sweep 1 turns clockwise on the screen: over the top, v up.
        {"a circular arc", Page("<path id=\"s\" d=\"M 100 200 A 30 30 0 0 1 160 200\"/>"), 5, false,
         Reversed(CircleArc({130, 100}, 30, 0, kPi)), P{130 - 30 * std::cos(1.0 / 6), 100 + 30 * std::sin(1.0 / 6)}},
        {"a circular arc at a small spacing", Page("<path id=\"s\" d=\"M 100 200 A 30 30 0 0 1 160 200\"/>"), 0.5f,
         false, Reversed(CircleArc({130, 100}, 30, 0, kPi))},
        // Sweep 0 turns counter-clockwise on the screen: under the centre.
        {"an elliptical arc", Page("<path id=\"s\" d=\"M 40 150 A 30 24 0 0 0 100 150\"/>"), 5, false,
         LowerHalfEllipse({70, 150}, 30, 24)},
        {"a cubic", Page("<path id=\"s\" d=\"M 50 250 C 100 50 300 50 350 250\"/>"), 5, false,
         Cubic({50, 50}, {100, 250}, {300, 250}, {350, 50})},
        {"a cubic reversed", Page("<path id=\"s\" d=\"M 50 250 C 100 50 300 50 350 250\"/>"), 7.5f, true,
         Cubic({350, 50}, {300, 250}, {100, 250}, {50, 50})},
        // Clockwise on the screen from the top-left corner, back to it; the
        // perimeter is 72 spacings, so the 72nd drag is the end itself.
        {"a rect", Page("<rect id=\"s\" x=\"50\" y=\"60\" width=\"100\" height=\"80\"/>"), 5, false,
         Polygon({{50, 240}, {150, 240}, {150, 160}, {50, 160}}), P{55, 240}},
        {"a rect reversed", Page("<rect id=\"s\" x=\"50\" y=\"60\" width=\"100\" height=\"80\"/>"), 5, true,
         Polygon({{50, 240}, {50, 160}, {150, 160}, {150, 240}}), P{50, 235}},
        // From the rightmost point, clockwise on the screen (v down first).
        {"a circle", Page("<circle id=\"s\" cx=\"200\" cy=\"150\" r=\"30\"/>"), 5, false,
         Reversed(CircleArc({200, 150}, 30, 0, 2 * kPi)), P{200 + 30 * std::cos(1.0 / 6), 150 - 30 * std::sin(1.0 / 6)}},
        {"a circle reversed", Page("<circle id=\"s\" cx=\"200\" cy=\"150\" r=\"30\"/>"), 5, true,
         CircleArc({200, 150}, 30, 0, 2 * kPi), P{200 + 30 * std::cos(1.0 / 6), 150 + 30 * std::sin(1.0 / 6)}},
        // Sides of whole spacings, so that no step cuts a corner.
        {"a polygon", Page("<polygon id=\"s\" points=\"100 200 200 200 200 125\"/>"), 5, false,
         Polygon({{100, 100}, {200, 100}, {200, 175}})},
        {"a polyline", Page("<polyline id=\"s\" points=\"100 200 200 200 200 125\"/>"), 5, false,
         [] {
             Geometry g = Polygon({{100, 100}, {200, 100}, {200, 175}});
             g.distance = [](P p) {
                 return std::min(SegmentDistance(p, {100, 100}, {200, 100}), SegmentDistance(p, {200, 100}, {200, 175}));
             };
             g.length = 175;
             g.end = {200, 175};
             return g;
         }()},
        // Translated, turned 30° (counter-clockwise on the page) and doubled.
        {"a path in a transformed group",
         Page("<g transform=\"translate(100 150) rotate(-30)\"><g transform=\"scale(2)\">"
              "<path id=\"s\" d=\"M 0 0 H 60\"/></g></g>"),
         5, false, Line({100, 150}, {100 + 120 * cos30, 150 + 60})},
        {"a circle with a transform of its own",
         Page("<circle id=\"s\" transform=\"translate(200 150) scale(0.5)\" cx=\"0\" cy=\"0\" r=\"50\"/>"), 2, false,
         Reversed(CircleArc({200, 150}, 25, 0, 2 * kPi)), P{200 + 25 * std::cos(0.08), 150 - 25 * std::sin(0.08)}},
        // One user unit is a millimetre: 72 / 25.4 points.
        {"a document in millimetres",
         Page("<line id=\"s\" x1=\"10\" y1=\"20\" x2=\"110\" y2=\"20\"/>",
              "width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\""),
         5, false, Line({10 * k, 277 * k}, {110 * k, 277 * k})},
        // Without a viewBox a user unit is a CSS pixel, 0.75 pt.
        {"a document in pixels", Page("<line id=\"s\" x1=\"40\" y1=\"40\" x2=\"440\" y2=\"40\"/>", "width=\"600\" height=\"400\""),
         5, false, Line({30, 270}, {330, 270})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case declares its path with id "s", and every shape here has a single subpath, so
        // exactly one path is expected.
        const host::SvgDocument svg = host::LoadSvgText(c.document);
        const AlongStroke along = Along(AlongStroke::Kind::Element, "s", c.spacing, c.reverse);
        const std::vector<host::Path> paths = kadrelle::PathsAlong(svg, along);
        ASSERT_EQ(paths.size(), 1u);
        const std::vector<SessionPoint> events = kadrelle::PointsAlong(paths[0], along);
        ExpectAlong(events, c.path, c.spacing);
        // Guarded because a failed count assertion in ExpectAlong does not stop this loop.
        if (c.firstDrag && events.size() > 1) {
            EXPECT_LT(Distance(At(events[1]), *c.firstDrag), 0.02) << events[1].h << " " << events[1].v;
        }
    }
}

// Each anchor fills all three points of its entry, so consecutive anchors are joined by straight
// segments the length of their distance. closed adds the segment back to the first anchor.
host::Path StraightPath(std::vector<P> anchors, bool closed = false)
{
    host::Path path;
    for (const P& a : anchors) {
        const HostPoint p{static_cast<float>(a.h), static_cast<float>(a.v)};
        path.points.push_back({p, p, p});
    }
    path.closed = closed;
    return path;
}

// Pressure runs linearly from pressureStart to pressureEnd by the distance travelled over the
// total length. With spacing 20 from 0 to 255, the event at 20 of 100 gets 51; with spacing 40
// from 100 to 0, the events at 0, 40, 80 and 100 get 100, 60, 20 and 0.
TEST(Along, PressureRampsByArcLengthAndModifiersGoOnEveryEvent)
{
    // A line 100 points long: the events at 0, s, 2 s, ... and 100.
    const host::Path line = StraightPath({{10, 10}, {110, 10}});
    const struct Case {
        float spacing;
        std::int16_t start;
        std::int16_t end;
        std::int32_t modifiers;
        std::vector<std::int16_t> pressures;
    } cases[] = {
        {10, 0, 200, 0, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200}},
        {10, 255, 55, 3, {255, 235, 215, 195, 175, 155, 135, 115, 95, 75, 55}},
        {25, 128, 128, 1, {128, 128, 128, 128, 128}},
        {20, 0, 255, 0, {0, 51, 102, 153, 204, 255}},
        {40, 100, 0, 4, {100, 60, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        AlongStroke along = Along(AlongStroke::Kind::Element, "s", c.spacing);
        along.pressureStart = c.start;
        along.pressureEnd = c.end;
        along.modifiers = c.modifiers;
        const std::vector<SessionPoint> events = kadrelle::PointsAlong(line, along);
        // The event counts follow ExpectAlong's rule. At spacing 25, (100 − 0.25) / 25 rounds down
        // to 3 drags, plus the two ends, giving 5 events.
        ASSERT_EQ(events.size(), c.pressures.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].pressure, c.pressures[i]) << i;
            EXPECT_EQ(events[i].modifiers, c.modifiers) << i;
            EXPECT_FLOAT_EQ(events[i].v, 10.0f);
            // Every event but the last sits a whole number of spacings from the start; the last
            // sits on the end at h = 110.
            EXPECT_FLOAT_EQ(events[i].h, i + 1 < events.size() ? 10.0f + c.spacing * static_cast<float>(i) : 110.0f);
        }
        // Reversed, the ramp still runs from the mouse down to the mouse up.
        along.reverse = true;
        const std::vector<SessionPoint> back = kadrelle::PointsAlong(line, along);
        ASSERT_EQ(back.size(), c.pressures.size());
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].pressure, c.pressures[i]) << i;
            // Reversed, positions run from 110 back to 10 while the pressures keep their order.
            EXPECT_FLOAT_EQ(back[i].h, i + 1 < back.size() ? 110.0f - c.spacing * static_cast<float>(i) : 10.0f);
        }
    }
}

TEST(Along, APathWithoutLengthIsItsStartAloneAndOneWithoutPointsIsNothing)
{
    const AlongStroke along = Along(AlongStroke::Kind::Element, "s");
    // Two equal anchors make a path of length 0, which gives only its start; a path with no points
    // gives no events.
    const std::vector<SessionPoint> dot = kadrelle::PointsAlong(StraightPath({{7, 8}, {7, 8}}), along);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot[0].h, 7.0f);
    EXPECT_EQ(dot[0].v, 8.0f);
    EXPECT_TRUE(kadrelle::PointsAlong(host::Path{}, along).empty());
}

// Where each stroke of a path with several subpaths starts and ends, and
// how many events it has.
struct Stroke {
    // Expected first event, within 1e-4.
    P start;
    P end;
    // Expected count, by ExpectAlong's rule: a 50-point subpath at spacing 5 gives 9 drags plus 2,
    // that is 11.
    std::size_t events;
};

TEST(Along, EachSubpathIsAStrokeOfItsOwnInOrderOrAllReversed)
{
    // Two layers; a hidden path and the symbols' art are no strokes of a
    // layer or of the document.
    const std::string layers = Page(
        "<defs><path id=\"unused\" d=\"M 0 0 H 10\"/></defs>"
        "<g inkscape:groupmode=\"layer\" inkscape:label=\"A\">"
        "<path id=\"two\" d=\"M 10 10 H 60 M 10 30 h 100\"/>"
        "<path d=\"M 0 0 H 50\" style=\"display: none\"/></g>"
        "<g inkscape:groupmode=\"layer\" inkscape:label=\"B\"><line x1=\"0\" y1=\"100\" x2=\"0\" y2=\"50\"/></g>");
    // The view doubles the user units.
    const std::string doubled = Page("", "width=\"400pt\" height=\"300pt\" viewBox=\"0 0 200 150\"");
    // Each case lists the strokes PathsAlong should return, in order. Only each stroke's ends and
    // event count are checked.
    const struct Case {
        const char* name;
        std::string document;
        AlongStroke along;
        std::vector<Stroke> strokes;
    } cases[] = {
        {"an element's subpaths", layers, Along(AlongStroke::Kind::Element, "two"),
         {{{10, 290}, {60, 290}, 11}, {{10, 270}, {110, 270}, 21}}},
        {"reversed", layers, Along(AlongStroke::Kind::Element, "two", 5, true),
         {{{110, 270}, {10, 270}, 21}, {{60, 290}, {10, 290}, 11}}},
        {"a layer", layers, Along(AlongStroke::Kind::Layer, "A"),
         {{{10, 290}, {60, 290}, 11}, {{10, 270}, {110, 270}, 21}}},
        {"another layer", layers, Along(AlongStroke::Kind::Layer, "B", 10), {{{0, 200}, {0, 250}, 6}}},
        {"the document", layers, Along(AlongStroke::Kind::All, ""),
         {{{10, 290}, {60, 290}, 11}, {{10, 270}, {110, 270}, 21}, {{0, 200}, {0, 250}, 11}}},
        {"path data", doubled, Along(AlongStroke::Kind::PathData, "M 10 10 H 60 M 10 30 h 100"),
         {{{20, 280}, {120, 280}, 21}, {{20, 240}, {220, 240}, 41}}},
        {"path data reversed", doubled, Along(AlongStroke::Kind::PathData, "M 10 10 H 60 M 10 30 h 100", 5, true),
         {{{220, 240}, {20, 240}, 41}, {{120, 280}, {20, 280}, 21}}},
        {"closed path data", doubled, Along(AlongStroke::Kind::PathData, "M 10 10 h 10 v 10 z"),
         {{{20, 280}, {20, 280}, 2 + 13}}},
    };
    // The page's flip puts user y = 10 at v = 290 and y = 30 at v = 270. In the doubled view, user
    // (10, 10) is (20, 280). The closed triangle's sides of 10, 10 and 10√2 user units become
    // 68.28 points, which gives 13 drags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::SvgDocument svg = host::LoadSvgText(c.document);
        const std::vector<host::Path> paths = kadrelle::PathsAlong(svg, c.along);
        ASSERT_EQ(paths.size(), c.strokes.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::vector<SessionPoint> events = kadrelle::PointsAlong(paths[i], c.along);
            ASSERT_EQ(events.size(), c.strokes[i].events) << i;
            EXPECT_LT(Distance(At(events.front()), c.strokes[i].start), 1e-4) << i;
            EXPECT_LT(Distance(At(events.back()), c.strokes[i].end), 1e-4) << i;
        }
    }
}

TEST(Along, WhatNamesNoPathIsBadInputNamingIt)
{
    // Covers an id that names a group, text, an empty path, a zero-radius circle, and a path in
    // defs. The layer Texts holds only these, so it has no shown path either.
    const std::string document = Page(
        "<defs><path id=\"defined\" d=\"M 0 0 H 10\"/></defs>"
        "<g id=\"group\" inkscape:groupmode=\"layer\" inkscape:label=\"Texts\"><text id=\"words\" x=\"5\" y=\"5\">Hi</text>"
        "<path id=\"empty\" d=\"\"/><circle id=\"flat\" r=\"0\"/></g>");
    // A page with no content, for the document-wide and path-data cases.
    const std::string blank = Page("");
    const struct Case {
        std::string document;
        AlongStroke along;
        std::string message;
    } cases[] = {
        {document, Along(AlongStroke::Kind::Element, "nowhere"), "test: the document has no element with id \"nowhere\""},
        {document, Along(AlongStroke::Kind::Element, "group"),
         "test: \"group\" is a <g>, not a path or a basic shape (rect, circle, ellipse, line, polyline, polygon)"},
        {document, Along(AlongStroke::Kind::Element, "words"),
         "test: \"words\" is a <text>, not a path or a basic shape (rect, circle, ellipse, line, polyline, polygon)"},
        {document, Along(AlongStroke::Kind::Element, "empty"),
         "test: the <path> \"empty\" draws nothing on the page (it is empty, or inside <defs> or another element "
         "that is never drawn)"},
        {document, Along(AlongStroke::Kind::Element, "flat"),
         "test: the <circle> \"flat\" draws nothing on the page (it is empty, or inside <defs> or another element "
         "that is never drawn)"},
        {document, Along(AlongStroke::Kind::Element, "defined"),
         "test: the <path> \"defined\" draws nothing on the page (it is empty, or inside <defs> or another element "
         "that is never drawn)"},
        {document, Along(AlongStroke::Kind::Layer, "Paths"), "test: the document has no layer \"Paths\""},
        {document, Along(AlongStroke::Kind::Layer, "Texts"), "test: the layer \"Texts\" has no path that is shown"},
        {blank, Along(AlongStroke::Kind::All, ""), "test: the document has no path that is shown"},
        {blank, Along(AlongStroke::Kind::PathData, "M 10 10 L"),
         "test: path data in error at character 9: expected a number at the end"},
        {blank, Along(AlongStroke::Kind::PathData, "M 10 10"), "test: the path data draws nothing"},
        {blank, Along(AlongStroke::Kind::PathData, " "), "test: the path data draws nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const host::SvgDocument svg = host::LoadSvgText(c.document);
        // Any exception other than InputError is not caught here, so the test fails on it.
        try {
            kadrelle::PathsAlong(svg, c.along);
            ADD_FAILURE() << "no error";
        } catch (const kadrelle::InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(Along, APathTooLongOrTooLargeToFollowIsBadInput)
{
    std::vector<P> zigzag;
    // The zigzag has 399 segments, each about 1e9 long, about 3.99e11 points in all. At spacing
    // 1e6 that is only about 399 000 events, under the event limit, so the error comes from the
    // piece limit instead. The other limits: 1e8 at 5 and 200 000 at 0.01 both give 2e7 events.
    for (int i = 0; i < 400; ++i) zigzag.push_back({i % 2 == 0 ? 0.0 : 1e9, static_cast<double>(i)});
    const struct Case {
        const char* name;
        host::Path path;
        float spacing;
        std::string message;
    } cases[] = {
        {"20 000 000 events", StraightPath({{0, 0}, {1e8, 0}}), 5,
         "test: a stroke of 100000000 points at a spacing of 5 would be more than 10 000 000 events"},
        {"a small spacing", StraightPath({{0, 0}, {200000, 0}}), 0.01f,
         "test: a stroke of 200000 points at a spacing of 0.01 would be more than 10 000 000 events"},
        {"26 000 000 pieces", StraightPath(zigzag), 1e6f,
         "test: the path is too large to follow to a thousandth of a point (more than 20 000 000 pieces)"},
        {"an endless path", StraightPath({{0, 0}, {INFINITY, 0}}), 5,
         "test: the path's length is not a finite number of points"},
        {"no spacing", StraightPath({{0, 0}, {10, 0}}), 0, "test: the spacing must be at least 0.01 points, not 0"},
        {"a spacing backwards", StraightPath({{0, 0}, {10, 0}}), -5,
         "test: the spacing must be at least 0.01 points, not -5"},
        {"a spacing that is no number", StraightPath({{0, 0}, {10, 0}}), NAN,
         "test: the spacing must be at least 0.01 points, not nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // PointsAlong is called directly on the path, without a document.
            kadrelle::PointsAlong(c.path, Along(AlongStroke::Kind::Element, "s", c.spacing));
            ADD_FAILURE() << "no error";
        } catch (const kadrelle::InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(Along, ResolvingReplacesEachStrokeAlongAPathByItsStrokesAndKeepsTheRest)
{
    const host::SvgDocument svg = host::LoadSvgText(Page("<path id=\"two\" d=\"M 10 10 H 60 M 10 30 h 100\"/>"));
    // The entries are a plain stroke, a stroke along an element with two subpaths, a dialog entry,
    // and a stroke along path data.
    std::vector<SessionStroke> strokes(4);
    strokes[0].points = {{1, 2, 255, 0}, {3, 4, 255, 0}};
    strokes[1].along = Along(AlongStroke::Kind::Element, "two");
    strokes[2].dialog = {{kadrelle::DialogAction::Kind::Click, 2, 0.0}};
    strokes[3].along = Along(AlongStroke::Kind::PathData, "M 0 0 L 0 20", 10);
    const std::vector<SessionStroke> made = kadrelle::ResolveStrokes(strokes, svg);
    // The element stroke becomes two strokes of 11 and 21 events, so the four entries become five.
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0].points.size(), 2u);
    EXPECT_EQ(made[1].points.size(), 11u);
    EXPECT_EQ(made[2].points.size(), 21u);
    EXPECT_EQ(made[3].dialog.size(), 1u);
    // The path data from (0, 0) to (0, 20) lies on the page from v = 300 to v = 280. At spacing 10
    // it is 1 drag plus the ends, with the middle at v = 290.
    ASSERT_EQ(made[4].points.size(), 3u);
    EXPECT_EQ(made[4].points[1].v, 290.0f);
    // Resolving leaves no stroke-along in the result, so every entry comes out as plain points or
    // as the entry it was.
    for (const SessionStroke& stroke : made) EXPECT_FALSE(stroke.along.has_value());
}

// The entries between strokes go through as they are, in their places.
TEST(Along, ResolvingKeepsTheEntriesBetweenStrokesInTheirPlaces)
{
    // A 20-point line at spacing 10 gives 3 events, for each of the two strokes along it.
    const host::SvgDocument svg = host::LoadSvgText(Page("<path id=\"line\" d=\"M 10 10 H 30\"/>"));
    std::vector<SessionStroke> strokes(5);
    strokes[0].along = Along(AlongStroke::Kind::Element, "line", 10);
    strokes[1].viewCentre = HostPoint{250.5f, -12.25f};
    strokes[2].selectedSymbol = kadrelle::SymbolSelection{kadrelle::SymbolSelection::Kind::Id, "dot", 0};
    strokes[3].along = Along(AlongStroke::Kind::Element, "line", 10);
    strokes[4].viewCentre = HostPoint{0.0f, 0.0f};
    const std::vector<SessionStroke> made = kadrelle::ResolveStrokes(strokes, svg);
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0].points.size(), 3u);
    ASSERT_TRUE(made[1].viewCentre.has_value());
    EXPECT_EQ(made[1].viewCentre->h, 250.5f);
    EXPECT_EQ(made[1].viewCentre->v, -12.25f);
    EXPECT_TRUE(made[1].points.empty());
    EXPECT_EQ(made[2].selectedSymbol->id, "dot");
    EXPECT_EQ(made[3].points.size(), 3u);
    ASSERT_TRUE(made[4].viewCentre.has_value());
    EXPECT_EQ(made[4].viewCentre->h, 0.0f);
    // Fields do not carry over between entries: the view-centre entry gains no symbol, and the
    // symbol entry gains no view centre.
    EXPECT_FALSE(made[1].selectedSymbol.has_value());
    EXPECT_FALSE(made[2].viewCentre.has_value());
}

}  // namespace
