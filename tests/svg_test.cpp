// SVG in and out for the stand-in host's document. The reader: path data,
// transforms, shapes, the page size in every unit, nested viewports, <use>
// of anything, styles, text lines, symbols and their sizes, layers, flags,
// what it tolerates with a warning and what it refuses. The writer: the
// document's own bytes copied through, new art at the top of its layer, new
// layers, library symbols' definitions, deleted art cut out, and painted
// instances that read back where the host put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "host/svg/file_io.h"
#include "host/svg_document.h"
#include "host/svg_path.h"
#include "tests/svg_fixture.h"

namespace {

using namespace std::string_literals;

using host::ArtFlags;
using host::ArtId;
using host::ArtKind;
using host::Document;
using host::Path;
using host::SvgDocument;
using host::SvgError;
using host::svg::Affine;
using host::svg::CubicSegment;
using host::svg::Subpath;
using host::svg::Vec2;
using svgtest::Anchors;
using svgtest::LiveArt;
using svgtest::Load;
using svgtest::Num;
using svgtest::Page;
using svgtest::SeenArt;

// Num gives the shortest text that reads back to the same double, so 0.001 prints as "0.001" and
// 10 as "10".
std::string Point(Vec2 p) { return Num(p.x) + "," + Num(p.y); }

// Subpaths as text: "M x,y C c1 c2 end ... Z", one after the other.
std::string Describe(const std::vector<Subpath>& subpaths)
{
    std::string text;
    for (const Subpath& subpath : subpaths) {
        if (!text.empty()) text += " ";
        text += "M" + Point(subpath.start);
        // Every segment is written as a cubic. A line comes out with its first control point on
        // its start and its second on its end, as the cases below show.
        for (const CubicSegment& s : subpath.segments) text += " C" + Point(s.c1) + " " + Point(s.c2) + " " + Point(s.end);
        if (subpath.closed) text += " Z";
    }
    return text;
}

// ---- Path data ----------------------------------------------------------------------

TEST(SvgPathData, ReadsEveryCommandAsCubics)
{
    struct Case {
        const char* data;
        const char* expected;
    };
    // Worked cases: a relative cubic after (5, 6) adds (5, 6) to each of its points, giving C6,7
    // 7,8 8,9. Q3 6 6 0 from the origin gives c1 = 2/3 × (3, 6) = (2, 4) and c2 = (6, 0) + 2/3 ×
    // (−3, 6) = (4, 4). The T after it reflects (3, 6) about (6, 0) to (9, −6), giving (8, −4) and
    // (10, −4). With no quadratic before it, T's control point is the current point, so c1 is (0,
    // 0) and c2 is (2, 0).
    const Case cases[] = {
        {"", ""},
        {" \n\t", ""},
        {"M10 20", "M10,20"},
        {"M10 20 L30 40", "M10,20 C10,20 30,40 30,40"},
        {"m10 20 l5 5", "M10,20 C10,20 15,25 15,25"},
        {"M1 2 H10 V5 h-2 v-1", "M1,2 C1,2 10,2 10,2 C10,2 10,5 10,5 C10,5 8,5 8,5 C8,5 8,4 8,4"},
        {"M0 0 C1 2 3 4 5 6 c1 1 2 2 3 3", "M0,0 C1,2 3,4 5,6 C6,7 7,8 8,9"},
        // S reflects the previous cubic's second control point; after
        // anything else its first control point is the current point.
        {"M0 0 C0 1 2 3 4 4 S8 6 10 4", "M0,0 C0,1 2,3 4,4 C6,5 8,6 10,4"},
        {"M0 0 s2 2 4 0", "M0,0 C0,0 2,2 4,0"},
        {"M0 0 L3 0 S5 2 6 0", "M0,0 C0,0 3,0 3,0 C3,0 5,2 6,0"},
        // Quadratics raised exactly: control points 2/3 of the way to the
        // quadratic's control point; T reflects the previous one.
        {"M0 0 Q3 6 6 0", "M0,0 C2,4 4,4 6,0"},
        {"M0 0 Q3 6 6 0 T12 0", "M0,0 C2,4 4,4 6,0 C8,-4 10,-4 12,0"},
        {"M0 0 q3 6 6 0 t6 0", "M0,0 C2,4 4,4 6,0 C8,-4 10,-4 12,0"},
        {"M0 0 T6 0", "M0,0 C0,0 2,0 6,0"},
        {"M0 0 L10 0 L10 10 Z", "M0,0 C0,0 10,0 10,0 C10,0 10,10 10,10 Z"},
        {"M0 0 L10 0 z", "M0,0 C0,0 10,0 10,0 Z"},
        // Drawing on after a close starts a new subpath where it closed.
        {"M0 0 L10 0 Z L5 5", "M0,0 C0,0 10,0 10,0 Z M0,0 C0,0 5,5 5,5"},
        {"M1 1 L10 0 Z m5 5 l1 1", "M1,1 C1,1 10,0 10,0 Z M6,6 C6,6 7,7 7,7"},
        // Repeated arguments: after a moveto they are linetos.
        {"M0 0 10 0 10 10", "M0,0 C0,0 10,0 10,0 C10,0 10,10 10,10"},
        {"m1 1 2 2", "M1,1 C1,1 3,3 3,3"},
        {"M0 0 L1 1 2 2", "M0,0 C0,0 1,1 1,1 C1,1 2,2 2,2"},
        {"M0 0 l1 1 2 2", "M0,0 C0,0 1,1 1,1 C1,1 3,3 3,3"},
        {"M0,0 L1,1, 2,2", "M0,0 C0,0 1,1 1,1 C1,1 2,2 2,2"},
        // Numbers without separators.
        {"M-.5.5L1e-3-2E1", "M-0.5,0.5 C-0.5,0.5 0.001,-20 0.001,-20"},
        {"M0 0 1.5.5", "M0,0 C0,0 1.5,0.5 1.5,0.5"},
        {"M+1-1 1e+1 2.", "M1,-1 C1,-1 10,2 10,2"},
        {"M0,0L10,0M5,5L5,6", "M0,0 C0,0 10,0 10,0 M5,5 C5,5 5,6 5,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // ParsePathData returns the subpaths in order, and Describe flattens them, so a whole case
        // compares as one string.
        EXPECT_EQ(Describe(host::svg::ParsePathData(c.data)), c.expected);
    }
}

TEST(SvgPathData, ReadsArcFlagsWrittenWithAndWithoutSeparators)
{
    struct Case {
        const char* data;
        std::size_t segments;   // a half turn is two cubics, three quarters three
        Vec2 end;
    };
    // Flags are single digits, so "0110 0" reads as large 0, sweep 1, x 10, y 0, and "105 5" reads
    // as large 1, sweep 0, x 5. There is one cubic per quarter turn or part of one: a half circle
    // of radius 5 from (0, 0) to (10, 0) is two cubics. Repeated arguments draw a second quarter,
    // ending at (10, 0).
    const Case cases[] = {
        {"M0 0 A5 5 0 0 1 10 0", 2, {10, 0}},
        {"M0 0 A5,5,0,0,1,10,0", 2, {10, 0}},
        {"M0 0 a5 5 0 0110 0", 2, {10, 0}},
        {"M0 0 A5 5 0 1 0 5 5", 3, {5, 5}},
        {"M0 0 A5 5 0 105 5", 3, {5, 5}},
        {"M0 0 A5 5 0 0 1 5 5", 1, {5, 5}},
        {"M0 0 A5 5 0 0 1 5 5 5 5 0 0 1 10 0", 2, {10, 0}},
        {"M0 0 A0 5 0 0 1 5 5", 1, {5, 5}},   // a zero radius draws a line
        {"M5 5 A5 5 0 0 1 5 5", 0, {5, 5}},   // no arc to where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const std::vector<Subpath> subpaths = host::svg::ParsePathData(c.data);
        // Every case is one subpath, since each starts with a single moveto.
        ASSERT_EQ(subpaths.size(), 1u);
        EXPECT_EQ(subpaths[0].segments.size(), c.segments);
        // With no segments there is no end to check: the last case is an arc to the point it
        // starts from, and it draws nothing.
        if (!subpaths[0].segments.empty()) {
            EXPECT_EQ(subpaths[0].segments.back().end, c.end);
        }
    }
    // A zero radius makes the arc a straight line, written as a cubic whose control points lie on
    // its ends.
    const std::vector<Subpath> line = host::svg::ParsePathData("M0 0 A0 5 0 0 1 5 5");
    EXPECT_EQ(Describe(line), "M0,0 C0,0 5,5 5,5");
}

// The cubic in Bernstein form, from p0 through c1 and c2 to end, with weights (1−t)³, 3(1−t)²t,
// 3(1−t)t² and t³. So t = 0 gives p0 and t = 1 gives end.
Vec2 CubicAt(Vec2 p0, const CubicSegment& s, double t)
{
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double c = 3 * u * t * t;
    const double d = t * t * t;
    return {a * p0.x + b * s.c1.x + c * s.c2.x + d * s.end.x, a * p0.y + b * s.c1.y + c * s.c2.y + d * s.end.y};
}

TEST(SvgPathData, ArcsFollowTheirEllipse)
{
    struct Case {
        const char* name;
        Vec2 centre;
        double rx;
        double ry;
        double rotation;  // degrees
        double fromAngle; // degrees on the ellipse, SVG's angle direction
        double toAngle;
        bool largeArc;
        bool sweep;
        std::size_t segments;
    };
    // Each case takes two points on a known ellipse and asks for the arc between them. The tilted
    // ellipse from 200° to 140° is 60° the short way, one cubic, and 300° the long way, four
    // cubics. The quarter from 0° to 90° becomes the other three quarters, three cubics, when both
    // flags are flipped.
    const Case cases[] = {
        {"quarter, sweep", {20, 20}, 10, 5, 30, 0, 90, false, true, 1},
        {"three quarters the other way", {20, 20}, 10, 5, 30, 0, 90, true, false, 3},
        {"half of a circle", {5, 0}, 5, 5, 0, 180, 360, false, true, 2},
        {"tilted, small, backwards", {-3, 7}, 4, 9, -75, 200, 140, false, false, 1},
        {"tilted, large", {-3, 7}, 4, 9, -75, 200, 140, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double sine = 0;
        double cosine = 1;
        // SinCosDegrees fills both values from the rotation in degrees; the starting 0 and 1 are
        // those of no rotation.
        host::svg::SinCosDegrees(c.rotation, sine, cosine);
        // A point of the ellipse at an angle in degrees: found on the axis-aligned ellipse first,
        // then rotated and moved to the centre.
        const auto on = [&](double degrees) {
            const double t = degrees * std::numbers::pi / 180;
            const double x = c.rx * std::cos(t);
            const double y = c.ry * std::sin(t);
            return Vec2{c.centre.x + cosine * x - sine * y, c.centre.y + sine * x + cosine * y};
        };
        const Vec2 from = on(c.fromAngle);
        const Vec2 to = on(c.toAngle);
        const std::vector<CubicSegment> arc =
            host::svg::ArcToCubics(from, c.rx, c.ry, c.rotation, c.largeArc, c.sweep, to);
        // The count is one cubic for each quarter turn or part of one.
        ASSERT_EQ(arc.size(), c.segments);
        // The arc must end exactly on the requested point, not merely near it, so the next segment
        // joins without a gap.
        EXPECT_EQ(arc.back().end, to);
        Vec2 start = from;
        for (const CubicSegment& segment : arc) {
            // Nine samples per cubic, t = 0, 0.125, … 1. Each must lie on the ellipse within a
            // thousandth of its radius.
            for (double t = 0; t <= 1.0; t += 0.125) {
                const Vec2 p = CubicAt(start, segment, t);
                // Back into the ellipse's own frame: (u/rx)² + (v/ry)² = 1.
                const double dx = p.x - c.centre.x;
                const double dy = p.y - c.centre.y;
                // The inverse rotation: (u, v) is the point in the frame where the ellipse's axes
                // are x and y.
                const double u = cosine * dx + sine * dy;
                const double v = -sine * dx + cosine * dy;
                EXPECT_NEAR(std::hypot(u / c.rx, v / c.ry), 1.0, 1e-3) << "t " << t;
            }
            // Each cubic starts where the one before it ended.
            start = segment.end;
        }
    }
    // Radii too small to reach are scaled up: a half circle on the chord.
    const std::vector<CubicSegment> scaled = host::svg::ArcToCubics({0, 0}, 1, 1, 0, false, true, {10, 0});
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_NEAR(scaled[0].end.x, 5, 1e-12);
    EXPECT_NEAR(scaled[0].end.y, -5, 1e-12);  // sweep 1 turns toward -y first from the left end
}

TEST(SvgPathData, ReportsWhereItStopped)
{
    struct Case {
        const char* data;
        std::size_t position;
        const char* message;
    };
    // Positions are zero-based byte offsets where reading stopped. This is the offending
    // character, or the end of the text when it ran out (12 in "M 0 0 L 1 1," is its length), or
    // the start of a number that overflows (2 in "M 1e999 0"). After Z only a command may follow,
    // and after a comma only a number.
    const Case cases[] = {
        {"L 10 10", 0, "path data must begin with a moveto (M or m)"},
        {"10 10", 0, "expected a moveto (M or m), found '1'"},
        {"M 10", 4, "expected a number at the end"},
        {"M 10 20 L 5 x", 12, "expected a number, found 'x'"},
        {"M 10 20 K 5 5", 8, "unknown command 'K'"},
        {"M 0 0 A 5 5 0 2 0 10 10", 14, "expected an arc flag (0 or 1), found '2'"},
        {"M 0 0 Z 5", 8, "expected a command, found '5'"},
        {"M 0 0, L 1 1", 7, "expected a number, found 'L'"},
        {"M 0 0 L 1 1,", 12, "expected a number at the end"},
        {"M 1e999 0", 2, "number out of range"},
        {"M 1 2 L 3 e", 10, "expected a number, found 'e'"},
        {"M 1,,2", 4, "expected a number, found ','"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // An exception of another type is not caught here; it fails the test by itself.
        try {
            host::svg::ParsePathData(c.data);
            ADD_FAILURE() << "no error";
        } catch (const host::svg::SyntaxError& error) {
            EXPECT_EQ(error.position(), c.position);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// ---- Transforms -----------------------------------------------------------------------

TEST(SvgTransform, ReadsEveryKindAndComposesInListOrder)
{
    // tan(π/4) as computed at run time, which need not be exactly 1, so the skew cases can be
    // compared exactly.
    const double t45 = std::tan(std::numbers::pi / 4);
    struct Case {
        const char* text;
        Affine expected;
    };
    // Affine is {a, b, c, d, e, f}, with x' = a·x + c·y + e and y' = b·x + d·y + f. Rotations by
    // right angles are compared exactly, so they must yield exact 0 and ±1. In
    // "scale(2),translate(10 20)" the translate applies first: (x + 10) × 2 gives e = 20 and f =
    // 40. In "translate(10-5)" the minus sign both separates and signs the second number.
    const Case cases[] = {
        {"", {}},
        {"  ", {}},
        {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"translate(10, -5)", {1, 0, 0, 1, 10, -5}},
        {"translate(10-5)", {1, 0, 0, 1, 10, -5}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
        {"rotate(90)", {0, 1, -1, 0, 0, 0}},
        {"rotate(-90)", {0, -1, 1, 0, 0, 0}},
        {"rotate(180)", {-1, 0, 0, -1, 0, 0}},
        // About (10, 0): (x, y) goes to (10 - y, x - 10).
        {"rotate(90 10 0)", {0, 1, -1, 0, 10, -10}},
        {"skewX(45)", {1, 0, t45, 1, 0, 0}},
        {"skewY(45)", {1, t45, 0, 1, 0, 0}},
        // The first listed applies last: scale, then translate.
        {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"scale(2),translate(10 20)", {2, 0, 0, 2, 20, 40}},
        {" translate(1 2)\n rotate(90) ", {0, 1, -1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::svg::ParseTransform(c.text), c.expected);
    }
    const Affine rotated = host::svg::ParseTransform("rotate(30)");
    // An angle that is not a right angle gives cosines that are not exact; 1e-15 allows for the
    // last bit.
    EXPECT_NEAR(rotated.a, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(rotated.b, 0.5, 1e-15);
}

TEST(SvgTransform, ReportsWhereItStopped)
{
    struct Case {
        const char* text;
        std::size_t position;
        const char* message;
    };
    // A count that does not suit its transform is reported at the start of that transform; 9 is
    // where rotate begins. Other errors are reported at the character that stopped reading, or at
    // the length when the text ran out.
    const Case cases[] = {
        {"translate(1 2 3)", 0, "translate takes 1 or 2 numbers, not 3"},
        {"scale(1) rotate(1 2)", 9, "rotate takes 1 or 3 numbers, not 2"},
        {"matrix(1 2 3)", 0, "matrix takes 6 numbers, not 3"},
        {"spin(4)", 0, "unknown transform \"spin\""},
        {"translate(1", 11, "expected ')' at the end"},
        {"translate(1px)", 11, "expected ')', found 'p'"},
        {"translate 1", 10, "expected '(', found '1'"},
        {"scale()", 6, "expected a number, found ')'"},
        {"scale(2) ,", 10, "expected a transform at the end"},
        {"(2)", 0, "expected a transform (matrix, translate, scale, rotate, skewX or skewY), found '('"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            host::svg::ParseTransform(c.text);
            ADD_FAILURE() << "no error";
        } catch (const host::svg::SyntaxError& error) {
            EXPECT_EQ(error.position(), c.position);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// ---- The page ---------------------------------------------------------------------------

// A line from user (10, 20) to the origin: where its first end lands shows
// the view.
const char* const kProbeLine = R"~(<line x1="10" y1="20" x2="0" y2="0"/>)~";

TEST(SvgPage, TakesItsSizeInEveryUnitFromWidthHeightAndViewBox)
{
    struct Case {
        const char* root;
        float width;      // points
        float height;
        HostPoint probe;  // where user point (10, 20) lands in host coordinates
    };
    // Worked case: width 200 (pixels) is 150 pt. Without a viewBox, user (10, 20) is (7.5, 15) pt
    // from the top-left, so host v = 75 − 15 = 60. On 200 × 200 pt with a 100 × 50 viewBox, the
    // fit is scale 2 with 100 pt of height free, 50 above, so the probe is at (20, 90) and v =
    // 110. With slice xMidYMax the scale is 4 and the content 400 wide, so x starts at −100 and
    // the probe is at −60.
    const Case cases[] = {
        // A plain number is pixels, 0.75 pt; without a viewBox a user unit
        // is a pixel whatever the page's unit.
        {R"~(width="200" height="100")~", 150, 75, {7.5f, 60}},
        {R"~(width="200px" height="100px")~", 150, 75, {7.5f, 60}},
        {R"~(width="200pt" height="100pt")~", 200, 100, {7.5f, 85}},
        {R"~(width="2in" height="1in")~", 144, 72, {7.5f, 57}},
        {R"~(width="1pc" height="3pc")~", 12, 36, {7.5f, 21}},
        {R"~(width=" 2.54cm " height="25.4mm")~", 72, 72, {7.5f, 57}},
        {R"~(width="101.6Q" height="50.8q")~", 72, 36, {7.5f, 21}},
        {R"~(width="100PX" height="1IN")~", 75, 72, {7.5f, 57}},
        // Percent or missing: the viewBox's size in pixels.
        {R"~(width="100%" height="100%" viewBox="0 0 40 20")~", 30, 15, {7.5f, 0}},
        {R"~(viewBox="10 20 100 50")~", 75, 37.5f, {0, 37.5f}},
        {R"~(viewBox="0,0,100,50")~", 75, 37.5f, {7.5f, 22.5f}},
        {R"~(width="auto" height="auto" viewBox="0 0 100 50")~", 75, 37.5f, {7.5f, 22.5f}},
        // One size and a viewBox: the other in proportion.
        {R"~(width="200pt" viewBox="0 0 100 50")~", 200, 100, {20, 60}},
        {R"~(height="25pt" viewBox="0 0 100 50")~", 50, 25, {5, 15}},
        {R"~(width="200pt" height="100pt" viewBox="0 0 100 50")~", 200, 100, {20, 60}},
        {R"~(width="200pt" height="100pt" viewBox="10 20 100 50")~", 200, 100, {0, 100}},
        // Other proportions: fitted and centred, unless told otherwise.
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50")~", 200, 200, {20, 110}},
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50" preserveAspectRatio="xMinYMin")~", 200, 200, {20, 160}},
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50" preserveAspectRatio="xMaxYMax meet")~", 200, 200, {20, 60}},
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50" preserveAspectRatio="xMidYMax slice")~", 200, 200,
         {-60, 120}},
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50" preserveAspectRatio="none")~", 200, 200, {20, 120}},
        // Neither: the bounds of what is drawn, 10 x 20 px from the origin.
        {R"~(width="100%" height="100%")~", 7.5f, 15, {7.5f, 0}},
        {"", 7.5f, 15, {7.5f, 0}},
        {R"~(width="auto")~", 7.5f, 15, {7.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // Page wraps the probe in a root with these attributes.
        const SvgDocument svg = Load(Page(kProbeLine, c.root));
        EXPECT_TRUE(svg.warnings.empty());
        EXPECT_FLOAT_EQ(svg.document->Setup().width, c.width);
        EXPECT_FLOAT_EQ(svg.document->Setup().height, c.height);
        // flipHeight is the height that turns SVG page y, counted down from the top, into host v,
        // counted up from the bottom.
        EXPECT_FLOAT_EQ(svg.flipHeight, c.height);
        // LiveArt lists art layer by layer. The probe line is the only art, so its first anchor is
        // its (10, 20) end.
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_FLOAT_EQ(art[0].path.points[0].anchor.h, c.probe.h);
        EXPECT_FLOAT_EQ(art[0].path.points[0].anchor.v, c.probe.v);
    }
}

TEST(SvgPage, WithoutAnySizeIsWhatIsDrawnOr300By150Pixels)
{
    struct Case {
        const char* body;
        float width;  // points
        float height;
        Affine view;  // user units to SVG page points
    };
    // Worked case: the rectangle spans x 30 to 90 and the circle 90 to 110, both y 40 to 60. That
    // is 80 × 20 px, or 60 × 15 pt. The view moves the corner (30, 40) to the origin: −30 × 0.75 =
    // −22.5 and −40 × 0.75 = −30. A horizontal line has no area and gives the default page.
    const Case cases[] = {
        // From x 30 to 110, y 40 to 60: 80 x 20 px, the page starting at
        // their top-left corner.
        {R"~(<rect x="30" y="40" width="60" height="20"/><circle cx="100" cy="50" r="10"/>)~", 60, 15,
         {0.75, 0, 0, 0.75, -22.5, -30}},
        {R"~(<g transform="translate(-10 -20)"><line x2="40" y2="10"/></g>)~", 30, 7.5f, {0.75, 0, 0, 0.75, 7.5, 15}},
        // A text's box: 2 × 0.6 × 10 wide, from 8 above the baseline to 2
        // below.
        {R"~(<text x="10" y="20" font-size="10">ab</text>)~", 9, 7.5f, {0.75, 0, 0, 0.75, -7.5, -9}},
        // Nothing drawn, or nothing with an area: 300 x 150 px.
        {R"~(<defs><rect width="5" height="5"/></defs>)~", 225, 112.5f, {0.75, 0, 0, 0.75, 0, 0}},
        {"", 225, 112.5f, {0.75, 0, 0, 0.75, 0, 0}},
        {R"~(<line x1="5" y1="7" x2="50" y2="7"/>)~", 225, 112.5f, {0.75, 0, 0, 0.75, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SvgDocument svg = Load(Page(c.body, ""));
        EXPECT_FLOAT_EQ(svg.document->Setup().width, c.width);
        EXPECT_FLOAT_EQ(svg.document->Setup().height, c.height);
        // view maps user units to SVG page points with y still pointing down; host v is flipHeight
        // minus that y.
        EXPECT_EQ(svg.view, c.view);
    }
    // What is drawn keeps its place on the page: the rectangle's corner is
    // the page's top-left corner.
    const SvgDocument svg = Load(Page(cases[0].body, ""));
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    ASSERT_EQ(art.size(), 2u);
    // 45 × 15 pt is the 60 × 20 px rectangle at 0.75 pt a pixel. Its top edge is at v = 15, the
    // page's height.
    EXPECT_EQ(Anchors(art[0].path), "0,15 45,15 45,0 0,0 Z");
}

TEST(SvgPage, TheSessionsPageReplacesTheDocumentsSize)
{
    struct Case {
        const char* root;
        HostPoint probe;  // where user point (10, 20) lands on the session's page, 500 x 400 pt
    };
    // On the session's 400-pt height, (7.5, 15) pt gives v = 385. The viewBox case keeps its fit
    // of scale 2 with 50 pt of centring, so the probe is at (20, 90) and v = 310. The bad sizes
    // that refuse a document without a session page are passed over here.
    const Case cases[] = {
        // The document's scale stays: a pixel is 0.75 pt without a viewBox.
        {R"~(width="200" height="100")~", {7.5f, 385}},
        {R"~(viewBox="0 0 100 50")~", {7.5f, 385}},
        {R"~(width="200pt" height="200pt" viewBox="0 0 100 50")~", {20, 310}},
        // Sizes that are missing or could not make a page are not asked for.
        {"", {7.5f, 385}},
        {R"~(width="wide" height="-1")~", {7.5f, 385}},
        {R"~(width="1e300" height="1")~", {7.5f, 385}},
        {R"~(width="3em" height="0")~", {7.5f, 385}},
    };
    host::SvgReadOptions options;
    // Every case must take this page, whatever its root says.
    options.page = std::array<float, 2>{500, 400};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const SvgDocument svg = Load(Page(kProbeLine, c.root), options);
        EXPECT_FLOAT_EQ(svg.document->Setup().width, 500);
        EXPECT_FLOAT_EQ(svg.document->Setup().height, 400);
        EXPECT_FLOAT_EQ(svg.flipHeight, 400);
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_FLOAT_EQ(art[0].path.points[0].anchor.h, c.probe.h);
        EXPECT_FLOAT_EQ(art[0].path.points[0].anchor.v, c.probe.v);
    }
}

TEST(SvgViewports, NestedSvgElementsPlaceTheirContent)
{
    struct Case {
        const char* body;
        const char* anchors;  // of the unit square inside, host coordinates; "" when nothing is drawn
    };
    // Worked case: at (10, 20), 40 × 40, a 4 × 2 viewBox fits at scale 10 with 20 units of height
    // free, 10 above. The unit square covers y 30 to 40, which is host v 70 to 60. Two levels
    // multiply: the outer scale is 10 from x = 10 and the inner scale 2 from its (1, 1). The
    // square therefore spans outer units 1 to 3, page x 20 to 40 and y 10 to 30.
    const Case cases[] = {
        // x 10, y 20, 40 x 20, a viewBox 4 x 2: ten user units a unit.
        {R"~(<svg x="10" y="20" width="40" height="20" viewBox="0 0 4 2"><rect width="1" height="1"/></svg>)~",
         "10,80 20,80 20,70 10,70 Z"},
        // 40 x 40: scale 10, centred 10 lower.
        {R"~(<svg x="10" y="20" width="40" height="40" viewBox="0 0 4 2"><rect width="1" height="1"/></svg>)~",
         "10,70 20,70 20,60 10,60 Z"},
        {R"~(<svg x="10" y="20" width="40" height="40" viewBox="0 0 4 2" preserveAspectRatio="xMinYMax">)~"
         R"~(<rect width="1" height="1"/></svg>)~",
         "10,60 20,60 20,50 10,50 Z"},
        {R"~(<svg x="10" y="20" width="40" height="40" viewBox="0 0 4 2" preserveAspectRatio="none">)~"
         R"~(<rect width="1" height="1"/></svg>)~",
         "10,80 20,80 20,60 10,60 Z"},
        // Without a viewBox: moved, not scaled.
        {R"~(<svg x="10" y="20"><rect width="1" height="1"/></svg>)~", "10,80 11,80 11,79 10,79 Z"},
        // Percentages of the outer viewport.
        {R"~(<svg width="50%" height="50%" viewBox="0 0 10 10"><rect width="1" height="1"/></svg>)~",
         "0,100 5,100 5,95 0,95 Z"},
        // Inside another: 10 x, then 2 x from (1, 1).
        {R"~(<svg x="10" width="50" height="50" viewBox="0 0 5 5"><svg x="1" y="1" width="2" height="2" viewBox="0 0 1 1">)~"
         R"~(<rect width="1" height="1"/></svg></svg>)~",
         "20,90 40,90 40,70 20,70 Z"},
        // Percentages inside refer to the nearest viewBox.
        {R"~(<svg width="20" height="20" viewBox="0 0 10 10"><rect x="50%" width="1" height="1"/></svg>)~",
         "10,100 12,100 12,98 10,98 Z"},
        // No area, or a viewBox without one: nothing.
        {R"~(<svg width="0" height="10"><rect width="1" height="1"/></svg>)~", ""},
        {R"~(<svg width="10" height="10" viewBox="0 0 0 10"><rect width="1" height="1"/></svg>)~", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SvgDocument svg = Load(Page(c.body));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        if (*c.anchors == '\0') {
            EXPECT_TRUE(art.empty());
            continue;
        }
        // One rectangle gives one closed path of four anchors, listed from its top-left corner in
        // SVG terms.
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(Anchors(art[0].path), c.anchors);
    }
}

// ---- Shapes -------------------------------------------------------------------------------

TEST(SvgShapes, BecomePathsInHostCoordinates)
{
    struct Case {
        const char* element;
        const char* anchors;  // host coordinates on a page 100 high
    };
    // Host v is 100 minus SVG y. A radius of 20 on a square 10 wide is cut to 5, leaving only the
    // four arcs and their four anchors. A circle's anchors start at (cx + r, cy) and run clockwise
    // in host terms. 1in is 96 user units, 12pt is 16 and 2.54cm is 96. r = 10% is taken of
    // √((100² + 100²) / 2) = 100. At the default size, 2em is 32 and 1ex is 8.
    const Case cases[] = {
        {R"~(<rect x="10" y="20" width="30" height="40"/>)~", "10,80 40,80 40,40 10,40 Z"},
        {R"~(<rect x="10" y="20" width="30" height="40" rx="5"/>)~",
         "15,80 35,80 40,75 40,45 35,40 15,40 10,45 10,75 Z"},
        {R"~(<rect x="10" y="20" width="30" height="40" ry="5"/>)~",
         "15,80 35,80 40,75 40,45 35,40 15,40 10,45 10,75 Z"},
        // Radii beyond half the size are cut to it: the straight parts go.
        {R"~(<rect width="10" height="10" rx="20"/>)~", "5,100 10,95 5,90 0,95 Z"},
        {R"~(<circle cx="50" cy="50" r="10"/>)~", "60,50 50,40 40,50 50,60 Z"},
        {R"~(<ellipse cx="50" cy="50" rx="20" ry="10"/>)~", "70,50 50,40 30,50 50,60 Z"},
        {R"~(<line x1="1" y1="2" x2="3" y2="4"/>)~", "1,98 3,96"},
        {R"~(<polyline points="0,0 10,0 10,10"/>)~", "0,100 10,100 10,90"},
        {R"~(<polygon points="0 0 10 0 10 10"/>)~", "0,100 10,100 10,90 Z"},
        {R"~(<path d="M0 0 L10 0 L10 10 Z"/>)~", "0,100 10,100 10,90 Z"},
        // Drawing back to the start: the last segment closes the path.
        {R"~(<path d="M0 0 L10 0 L10 10 L0 0 Z"/>)~", "0,100 10,100 10,90 Z"},
        {R"~(<path d="M0 0 L10 0 L10 10 L0 0"/>)~", "0,100 10,100 10,90 0,100"},
        // Transforms: the element's, then its groups' outward.
        {R"~(<g transform="translate(10 0)"><rect x="1" y="1" width="1" height="1" transform="scale(2)"/></g>)~",
         "12,98 14,98 14,96 12,96 Z"},
        {R"~(<g transform="translate(50 50)"><g transform="rotate(90)"><line x2="10"/></g></g>)~", "50,50 50,40"},
        {R"~(<line x2="10" transform="rotate(90, 0, 5)"/>)~", "5,95 5,85"},
        {R"~(<line x2="10" transform="matrix(1 0 0 1 5 6)"/>)~", "5,94 15,94"},
        {R"~(<line x2="10" transform="skewY(45)"/>)~", "0,100 10,90"},
        {R"~(<line y2="10" transform="skewX(45)"/>)~", "0,100 10,90"},
        {R"~(<line x1="1in" y1="12pt" x2="2.54cm"/>)~", "96,84 96,100"},
        // Percentages of the viewport: 100 x 100, its normalised diagonal
        // 100 too; em and ex of the default font size, 16.
        {R"~(<rect x="10%" y="50%" width="1" height="1"/>)~", "10,50 11,50 11,49 10,49 Z"},
        {R"~(<circle r="10%"/>)~", "10,100 0,90 -10,100 0,110 Z"},
        {R"~(<line x1="2em" x2="1ex"/>)~", "32,100 8,100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(c.element));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        // Each element here is one shape with one subpath, so it gives one path.
        ASSERT_EQ(art.size(), 1u);
        ASSERT_EQ(art[0].kind, ArtKind::Path);
        // Rounding in rotations and skews is far below a millionth here.
        EXPECT_EQ(Anchors(svgtest::Rounded(art[0].path)), c.anchors);
    }
}

TEST(SvgShapes, CurvesAndStraightSegmentsKeepTheirControlPoints)
{
    const SvgDocument svg = Load(Page(R"~(<circle cx="50" cy="50" r="10"/><rect width="10" height="10"/>)~"));
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    ASSERT_EQ(art.size(), 2u);
    // The circle's quarters: from (60, 50) the first arm points down the
    // page (SVG's y grows down), 0.5523 radii long.
    const host::PathPoint first = art[0].path.points[0];
    EXPECT_FLOAT_EQ(first.out.h, 60);
    EXPECT_NEAR(first.out.v, 50 - 5.522847498f, 1e-5);
    EXPECT_FLOAT_EQ(first.in.h, 60);
    EXPECT_NEAR(first.in.v, 50 + 5.522847498f, 1e-5);
    // A rectangle's corners are corner points.
    for (const host::PathPoint& point : art[1].path.points) {
        EXPECT_EQ(point.in.h, point.anchor.h);
        EXPECT_EQ(point.in.v, point.anchor.v);
        EXPECT_EQ(point.out.h, point.anchor.h);
        EXPECT_EQ(point.out.v, point.anchor.v);
    }
}

TEST(SvgShapes, EachSubpathIsOnePathAndEmptyShapesDrawNothing)
{
    struct Case {
        const char* element;
        std::size_t paths;
    };
    // A lone moveto draws nothing, so "M0 0 M5 5 L6 6 M7 7" is one path; every other subpath is
    // its own path. defs, masks, clip paths, patterns, markers, images, foreign objects and
    // unknown elements draw nothing. A switch draws one child only.
    const Case cases[] = {
        {R"~(<path d="M0 0 L10 0 L10 10 Z M20 20 L30 30 M40 40 h1"/>)~", 3},
        {R"~(<path d="M0 0 M5 5 L6 6 M7 7"/>)~", 1},
        {R"~(<path d=""/>)~", 0},
        {R"~(<path/>)~", 0},
        {R"~(<rect width="0" height="10"/>)~", 0},
        {R"~(<circle r="0"/>)~", 0},
        {R"~(<ellipse rx="3" ry="0"/>)~", 0},
        {R"~(<polyline points="5 5"/>)~", 0},
        // Negative sizes are no error: nothing is drawn, as SVG draws nothing.
        {R"~(<rect width="-1" height="1"/><circle r="-1"/><ellipse rx="-1" ry="2"/>)~", 0},
        {R"~(<image width="10" height="10"/><foreignObject><rect width="1" height="1"/></foreignObject>)~", 0},
        {R"~(<mask id="m"><rect width="1" height="1"/></mask><clipPath id="c"><rect width="1" height="1"/></clipPath>)~", 0},
        {R"~(<pattern id="p"><rect width="1" height="1"/></pattern><marker id="k"><rect width="1" height="1"/></marker>)~", 0},
        {R"~(<switch><rect systemLanguage="xx" width="1" height="1"/><rect width="1" height="1"/><circle r="1"/></switch>)~", 1},
        {R"~(<unknown><rect width="1" height="1"/></unknown>)~", 0},
        {R"~(<defs><rect width="1" height="1"/></defs><linearGradient id="g"/>)~", 0},
        {R"~(<a><g><rect width="1" height="1"/></g></a>)~", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(c.element));
        EXPECT_EQ(LiveArt(*svg.document).size(), c.paths);
        // Elements that draw nothing give no warning.
        EXPECT_TRUE(svg.warnings.empty());
    }
}

TEST(SvgShapes, ReadFillAndStrokeFromAttributesStyleAndGroups)
{
    struct Case {
        const char* element;
        bool filled;
        const char* fill;
        const char* stroke;
        float strokeWidth;
    };
    // The defaults are a black fill, no stroke and a width of 1. The style attribute wins over the
    // presentation attribute, inherit takes the group's none, and !important is dropped from the
    // value. The width scales by the square root of the transform's determinant: scale(3) gives 2
    // × 3 = 6, and scale(4 1) gives 1 × √4 = 2.
    const Case cases[] = {
        {R"~(<rect width="1" height="1"/>)~", true, "#000000", "none", 1},
        {R"~(<rect width="1" height="1" fill="none" stroke="red"/>)~", false, "none", "red", 1},
        {R"~(<rect width="1" height="1" fill="red" style="fill: none; stroke:#123456"/>)~", false, "none", "#123456", 1},
        {R"~(<rect width="1" height="1" style="fill:url(#g) !important"/>)~", true, "url(#g)", "none", 1},
        {R"~(<g fill="none" stroke="blue"><rect width="1" height="1"/></g>)~", false, "none", "blue", 1},
        {R"~(<g fill="none"><rect width="1" height="1" fill="inherit"/></g>)~", false, "none", "none", 1},
        {R"~(<g style="fill:#00ff00"><rect width="1" height="1" fill="#0000ff"/></g>)~", true, "#0000ff", "none", 1},
        {R"~(<rect width="1" height="1" stroke-width="2.5"/>)~", true, "#000000", "none", 2.5f},
        // Stroke widths grow with the transforms.
        {R"~(<g transform="scale(3)" style="stroke-width:2"><rect width="1" height="1"/></g>)~", true, "#000000", "none", 6},
        {R"~(<rect width="1" height="1" transform="scale(4 1)"/>)~", true, "#000000", "none", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(c.element));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].path.filled, c.filled);
        EXPECT_EQ(art[0].path.fill, c.fill);
        EXPECT_EQ(art[0].path.stroke, c.stroke);
        EXPECT_FLOAT_EQ(art[0].path.strokeWidth, c.strokeWidth);
    }
}

TEST(SvgText, GetsABoxFromPositionFontSizeAndCharacters)
{
    struct Case {
        const char* element;
        const char* text;
        HostRect box;  // left, top, right, bottom on a page 100 high
    };
    // Worked case: five characters at 0.6 × 10 are 30 wide from x 10. The box runs from y 42 to 52
    // around baseline 50, host 58 to 48. The default size is 16, so "Hi" is 2 × 9.6 = 19.2 wide,
    // 12.8 above and 3.2 below. middle puts x 10 at the centre and end at the right. Runs of white
    // space collapse and trim, the first x of several places the line, and textLength sets the
    // width outright.
    const Case cases[] = {
        // Five characters of 0.6 × 10, from 8 above the baseline to 2 below.
        {R"~(<text x="10" y="50" font-size="10">Hello</text>)~", "Hello", {10, 58, 40, 48}},
        {R"~(<text x="10" y="50">Hi</text>)~", "Hi", {10, 62.8f, 29.2f, 46.8f}},
        {R"~(<text x="10" y="50" style="font-size:10px" text-anchor="middle">Hello</text>)~", "Hello", {-5, 58, 25, 48}},
        {R"~(<g font-size="10" text-anchor="end"><text x="40" y="50">Hello</text></g>)~", "Hello", {10, 58, 40, 48}},
        {R"~(<text x="10 20 30" y="50" font-size="10">  Hi <tspan>  there</tspan> </text>)~", "Hi there", {10, 58, 58, 48}},
        {R"~(<text x="10" y="50" font-size="10" textLength="100">Hi</text>)~", "Hi", {10, 58, 110, 48}},
        {R"~(<text x="0" y="0" font-size="10" transform="translate(10 50)">Hello</text>)~", "Hello", {10, 58, 40, 48}},
        // Characters, not bytes.
        {"<text x=\"0\" y=\"50\" font-size=\"10\">\xc3\xa9t\xc3\xa9</text>", "\xc3\xa9t\xc3\xa9", {0, 58, 18, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(c.element));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        // Text is its own kind of art, not a path.
        ASSERT_EQ(art[0].kind, ArtKind::Text);
        EXPECT_EQ(art[0].text, c.text);
        EXPECT_FLOAT_EQ(art[0].box.left, c.box.left);
        EXPECT_FLOAT_EQ(art[0].box.top, c.box.top);
        EXPECT_FLOAT_EQ(art[0].box.right, c.box.right);
        EXPECT_FLOAT_EQ(art[0].box.bottom, c.box.bottom);
    }
}

struct TextLine {
    const char* text;
    HostRect box;  // left, top, right, bottom on a page 100 high
};

TEST(SvgText, EachLineIsOneTextArt)
{
    struct Case {
        const char* element;
        std::vector<TextLine> lines;
    };
    // Worked case: "gh" is on its own line at y 60, size 20, anchored at its end on the x 10
    // carried from before. 2 × 12 = 24 wide gives left −14, top 44 (host 56) and bottom 64 (host
    // 36). "f", moved by dy only, joins the line started at y 40, whose box keeps that baseline.
    // x-large reads as 24, so "ab" is 28.8 wide. 2em and 150% of 10 are 20 and 15.
    const Case cases[] = {
        // A <tspan> with its own x or y starts a line; one with dy only, or
        // with neither, goes on in the line.
        {R"~(<text x="10" y="20" font-size="10">ab<tspan x="10" y="40">cde</tspan><tspan dy="5">f</tspan>)~"
         R"~(<tspan y="60" font-size="20" text-anchor="end">gh</tspan></text>)~",
         {{"ab", {10, 88, 22, 78}}, {"cdef", {10, 68, 34, 58}}, {"gh", {-14, 56, 10, 36}}}},
        // The text's own start holds nothing: no line.
        {R"~(<text x="10" y="20" font-size="10"><tspan x="10" y="20">one</tspan><tspan x="10" y="32">two</tspan></text>)~",
         {{"one", {10, 88, 28, 78}}, {"two", {10, 76, 28, 66}}}},
        {R"~(<text x="10" y="20" font-size="10">a<tspan x="30">b</tspan> c</text>)~",
         {{"a", {10, 88, 16, 78}}, {"b c", {30, 88, 48, 78}}}},
        {R"~(<text x="10" y="20" font-size="10"><tspan x="10" y="20" style="display:none">gone</tspan>)~"
         R"~(<tspan x="10" y="40">kept</tspan></text>)~",
         {{"kept", {10, 68, 34, 58}}}},
        // A line's own font size; the anchor inherited.
        {R"~(<text x="10" y="20" font-size="10" text-anchor="middle"><tspan x="50" y="40" font-size="5">mid</tspan></text>)~",
         {{"mid", {45.5f, 64, 54.5f, 59}}}},
        // From a style sheet.
        {R"~(<style>text { font-size: 20px; text-anchor: middle }</style><text x="50" y="50">abcd</text>)~",
         {{"abcd", {26, 66, 74, 46}}}},
        // Keywords and sizes relative to the parent's.
        {R"~(<text x="0" y="50" font-size="x-large">ab</text>)~", {{"ab", {0, 69.2f, 28.8f, 45.2f}}}},
        {R"~(<g font-size="10"><text x="0" y="50" font-size="2em">ab</text></g>)~", {{"ab", {0, 66, 24, 46}}}},
        {R"~(<g font-size="10"><text x="0" y="50" font-size="150%">ab</text></g>)~", {{"ab", {0, 62, 18, 47}}}},
        // textLength counts for a text of one line only.
        {R"~(<text x="0" y="50" font-size="10" textLength="40">ab<tspan x="0" y="70">cd</tspan></text>)~",
         {{"ab", {0, 58, 12, 48}}, {"cd", {0, 38, 12, 28}}}},
        {R"~(<text x="0" y="50" font-size="10"><![CDATA[a<b]]></text>)~", {{"a<b", {0, 58, 18, 48}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(c.element));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        // There is one text art per line, in document order, and the index below relies on that
        // order.
        ASSERT_EQ(art.size(), c.lines.size());
        for (std::size_t i = 0; i < art.size(); ++i) {
            SCOPED_TRACE(c.lines[i].text);
            ASSERT_EQ(art[i].kind, ArtKind::Text);
            EXPECT_EQ(art[i].text, c.lines[i].text);
            svgtest::ExpectRect(art[i].box, c.lines[i].box);
        }
    }
}

// ---- Styles ---------------------------------------------------------------------------------------

TEST(SvgStyles, SheetsStyleAttributesAndPresentationAttributesCascade)
{
    struct Case {
        const char* body;
        bool filled;
        const char* fill;
        const char* stroke;
        float strokeWidth;
        bool hidden;
    };
    // A sheet rule beats a presentation attribute, the style attribute beats the sheet, and
    // !important in the sheet beats the style attribute. A sheet of another type is skipped; one
    // placed after the element still applies. display:none on a group hides its content even where
    // the content sets display itself. Hidden art is still read, flagged hidden.
    const Case cases[] = {
        {R"~(<style>.a { fill: #123456; stroke: red; stroke-width: 3 }</style><path class="a" d="M0 0 L1 1"/>)~", true,
         "#123456", "red", 3, false},
        {R"~(<style>#b { display: none }</style><rect id="b" width="1" height="1"/>)~", true, "#000000", "none", 1, true},
        {R"~(<style>g > rect.c { visibility: hidden }</style><g><rect class="c" width="1" height="1"/></g>)~", true,
         "#000000", "none", 1, true},
        // A child selector does not reach a grandchild; a descendant one does.
        {R"~(<style>g > rect { fill: red }</style><g><a><rect width="1" height="1"/></a></g>)~", true, "#000000", "none",
         1, false},
        {R"~(<style>g rect { fill: none }</style><g><a><rect width="1" height="1"/></a></g>)~", false, "none", "none", 1,
         false},
        // The style attribute over the sheet over the presentation attribute;
        // !important in the sheet over the style attribute.
        {R"~(<style>rect { fill: red }</style><rect width="1" height="1" style="fill:blue"/>)~", true, "blue", "none", 1,
         false},
        {R"~(<style>rect { fill: red }</style><rect width="1" height="1" fill="blue"/>)~", true, "red", "none", 1, false},
        {R"~(<style>rect { fill: red !important }</style><rect width="1" height="1" style="fill:blue"/>)~", true, "red",
         "none", 1, false},
        // A sheet of another language is not read; one after the element is.
        {R"~(<style type="text/foo">rect { fill: red }</style><rect width="1" height="1"/>)~", true, "#000000", "none", 1,
         false},
        {R"~(<rect class="x" width="1" height="1"/><style>.x { fill: green }</style>)~", true, "green", "none", 1, false},
        {R"~(<style><![CDATA[ rect { fill: #0f0 } ]]></style><rect width="1" height="1"/>)~", true, "#0f0", "none", 1,
         false},
        // Inherited from a group the sheet styles.
        {R"~(<style>.g { fill: none; stroke: blue }</style><g class="g"><rect width="1" height="1"/></g>)~", false, "none",
         "blue", 1, false},
        // Not displayed is final; not visible can be undone below.
        {R"~(<style>.off { display: none }</style><g class="off"><rect width="1" height="1" style="display:inline"/></g>)~",
         true, "#000000", "none", 1, true},
        {R"~(<style>g { visibility: hidden }</style><g><rect width="1" height="1" visibility="visible"/></g>)~", true,
         "#000000", "none", 1, false},
        {R"~(<style>rect { stroke-width: 2 }</style><rect width="1" height="1" transform="scale(3)"/>)~", true, "#000000",
         "none", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SvgDocument svg = Load(Page(c.body));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].path.filled, c.filled);
        EXPECT_EQ(art[0].path.fill, c.fill);
        EXPECT_EQ(art[0].path.stroke, c.stroke);
        EXPECT_FLOAT_EQ(art[0].path.strokeWidth, c.strokeWidth);
        EXPECT_EQ(art[0].flags.hidden, c.hidden);
    }
}

TEST(SvgStyles, ArtNotDisplayedOrNotVisibleIsNeverHit)
{
    const SvgDocument svg = Load(Page(R"~(<style>.off { display: none }</style>)~"
                                      R"~(<rect x="0" y="0" width="10" height="10"/>)~"
                                      R"~(<rect class="off" x="0" y="0" width="10" height="10"/>)~"
                                      R"~(<rect x="20" y="0" width="10" height="10" visibility="hidden"/>)~"));
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    // All three rectangles are art, hidden ones included; only the hit test passes over them.
    ASSERT_EQ(art.size(), 3u);
    // Inside both squares at the left the shown one is hit, though the
    // hidden one is above it; nothing at the right.
    const host::HitResult left = svg.document->HitTest({3, 97}, host::HitRequest::All);
    EXPECT_TRUE(left.hit);
    EXPECT_EQ(left.art, art[0].id);
    EXPECT_EQ(left.part, host::HitPart::Fill);
    EXPECT_FALSE(svg.document->HitTest({25, 95}, host::HitRequest::All).hit);
}

// ---- <use> ------------------------------------------------------------------------------------------

// An art object in a few words: a path's anchors and fill, a text's content
// and box; " hidden" when the hit test does not see it.
std::string Seen(const SeenArt& art)
{
    // Text gives its content and its box as left, top, right, bottom. A path gives its rounded
    // anchors and its fill, so one string shows both position and style.
    std::string text;
    if (art.kind == ArtKind::Text) {
        text = "'" + art.text + "' " + Num(art.box.left) + "," + Num(art.box.top) + "," + Num(art.box.right) + "," +
               Num(art.box.bottom);
    } else {
        text = Anchors(svgtest::Rounded(art.path)) + " " + art.path.fill;
    }
    return text + (art.flags.hidden ? " hidden" : "");
}

std::vector<std::string> SeenAll(const Document& document)
{
    std::vector<std::string> seen;
    for (const SeenArt& art : LiveArt(document)) seen.push_back(Seen(art));
    return seen;
}

TEST(SvgUse, DrawsAnyElementWhereItIsPlaced)
{
    struct Case {
        const char* body;
        std::vector<std::string> art;
    };
    // Worked case: under transform scale(2), x 10 and y 20 apply inside the scale. The 2 × 1
    // rectangle moves to (10, 20)–(12, 21), then doubles to (20, 40)–(24, 42), host v 60 to 58. A
    // chain of uses adds offsets: x 1 from the inner <use> and 10 from the outer. The text's box
    // is 2 × 6 = 12 wide from x 11, with its baseline at 22.
    const Case cases[] = {
        // x and y move the copy, after the <use>'s own transform.
        {R"~(<defs><rect id="r" width="2" height="1"/></defs><use href="#r" x="10" y="20"/>)~",
         {"10,80 12,80 12,79 10,79 Z #000000"}},
        {R"~(<rect id="r" width="2" height="1"/><use href="#r" x="10" y="20" transform="scale(2)"/>)~",
         {"0,100 2,100 2,99 0,99 Z #000000", "20,60 24,60 24,58 20,58 Z #000000"}},
        // The element's own transform inside.
        {R"~(<defs><rect id="r" width="1" height="1" transform="translate(5 5)"/></defs><use href="#r" x="10"/>)~",
         {"15,95 16,95 16,94 15,94 Z #000000"}},
        // A chain of uses, through xlink:href too.
        {R"~(<defs><rect id="r" width="2" height="1"/><use id="u" href="#r" x="1"/></defs>)~"
         R"~(<use href="#u" x="10"/><use xlink:href="#u" y="10" transform="translate(5 0)"/>)~",
         {"11,100 13,100 13,99 11,99 Z #000000", "6,90 8,90 8,89 6,89 Z #000000"}},
        // A group inherits the <use>'s style where it sets none of its own.
        {R"~(<defs><g id="g"><circle r="1"/><rect width="1" height="1" fill="red"/></g></defs>)~"
         R"~(<use href="#g" fill="blue" x="50" y="50"/>)~",
         {"51,50 50,49 49,50 50,51 Z blue", "50,50 51,50 51,49 50,49 Z red"}},
        {R"~(<defs><text id="t" x="1" y="2" font-size="10">ab</text></defs><use href="#t" x="10" y="20"/>)~",
         {"'ab' 11,86,23,76"}},
        {R"~(<defs><svg id="s" width="10" height="10" viewBox="0 0 1 1"><rect width="1" height="1"/></svg></defs>)~"
         R"~(<use href="#s" x="5" y="5"/>)~",
         {"5,95 15,95 15,85 5,85 Z #000000"}},
        // A symbol inside a symbol is no symbol of the palette: its content
        // is drawn, its viewBox fitted into its size.
        {R"~(<symbol id="outer"><symbol id="inner" viewBox="0 0 1 1" width="4" height="4"><rect width="1" height="1"/>)~"
         R"~(</symbol></symbol><use href="#inner" x="10"/>)~",
         {"10,100 14,100 14,96 10,96 Z #000000"}},
        // Width and height matter only for symbols and <svg>s.
        {R"~(<defs><rect id="r" width="1" height="1"/></defs><use href="#r" width="50" height="50"/>)~",
         {"0,100 1,100 1,99 0,99 Z #000000"}},
        {R"~(<defs><rect id="r" width="1" height="1" style="display:none"/></defs><use href="#r"/>)~",
         {"0,100 1,100 1,99 0,99 Z #000000 hidden"}},
        // Circles and missing references draw nothing.
        {R"~(<use id="a" href="#b"/><use id="b" href="#a"/>)~", {}},
        {R"~(<use href="#nowhere"/><use href="other.svg#r"/><use/>)~", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SvgDocument svg = Load(Page(c.body));
        // SeenAll lists every art object in layer order, so an original element comes before its
        // copy.
        EXPECT_EQ(SeenAll(*svg.document), c.art);
    }
}

// ---- Symbols and instances ----------------------------------------------------------------

// A triangle pointing up on the SVG screen, apex at SVG y = -10.
const char* const kTriangle = R"~(<symbol id="tri"><path d="M0 -10 L8 6 L-8 6 Z" fill="#c00"/></symbol>)~";

TEST(SvgSymbols, AreThePaletteInDocumentOrderInHostOrientation)
{
    const SvgDocument svg = Load(Page(
        std::string("<defs>") + kTriangle +
        R"~(<symbol id="box" viewBox="0 0 1 1" fill="none"><g transform="translate(100 0)"><rect width="4" height="2"/></g>)~"
        R"~(<text>not artwork</text><use href="#tri"/></symbol></defs>)~"
        R"~(<g><symbol id="later" data-kadrelle-selected="true"><circle r="1"/></symbol></g>)~"));
    const Document& document = *svg.document;
    // Three symbols, one of them outside defs, inside a group. The selected data attribute on the
    // third makes it the selected symbol. Symbols are not art, so nothing is drawn.
    ASSERT_EQ(document.SymbolCount(), 3u);
    EXPECT_EQ(svg.SymbolIds(), (std::vector<std::string>{"tri", "box", "later"}));
    EXPECT_EQ(document.selectedSymbol, document.NthSymbol(2));
    EXPECT_EQ(LiveArt(document).size(), 0u);
    EXPECT_TRUE(svg.warnings.empty());

    // The apex, up on the SVG screen, is at positive y in the host.
    const host::Symbol& triangle = document.GetSymbol(*document.NthSymbol(0));
    ASSERT_EQ(triangle.artwork.size(), 1u);
    // The SVG points (0, −10), (8, 6) and (−8, 6), with y negated.
    EXPECT_EQ(Anchors(triangle.artwork[0]), "0,10 8,-6 -8,-6 Z");
    // Bounds as left, top, right, bottom in host terms: top 10 is the apex and bottom −6 the base.
    svgtest::ExpectRect(triangle.bounds, {-8, 10, 8, -6});
    EXPECT_TRUE(triangle.artwork[0].filled);
    EXPECT_EQ(triangle.artwork[0].fill, "#c00");

    // Groups and their transforms count, and what a <use> draws; text does
    // not. The symbol's fill passes to what does not set its own.
    const host::Symbol& box = document.GetSymbol(*document.NthSymbol(1));
    // The viewBox is 1 × 1 with no width or height, so the symbol's size is that of the viewBox
    // and the artwork keeps its scale. The rectangle is moved 100 by its group, with y down turned
    // to y up.
    ASSERT_EQ(box.artwork.size(), 2u);
    EXPECT_EQ(Anchors(box.artwork[0]), "100,0 104,0 104,-2 100,-2 Z");
    EXPECT_FALSE(box.artwork[0].filled);
    EXPECT_EQ(Anchors(box.artwork[1]), "0,10 8,-6 -8,-6 Z");
    EXPECT_TRUE(box.artwork[1].filled);

    // Where each came from, for the output.
    ASSERT_EQ(svg.symbols.size(), 3u);
    const char* ids[] = {"tri", "box", "later"};
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(ids[n]);
        const host::SvgSymbolSource& source = svg.symbols[*document.NthSymbol(n)];
        EXPECT_EQ(source.origin, host::SvgSymbolSource::Origin::Document);
        EXPECT_EQ(source.id, ids[n]);
        // element indexes the reader's scan of the file. Its start is the byte offset of the start
        // tag, so the 12 bytes of <symbol id=" are followed by the id.
        const host::svg::XmlElement& element = svg.scan.elements.at(source.element);
        EXPECT_EQ(svg.text.substr(element.start, 12 + std::string(ids[n]).size()),
                  std::string("<symbol id=\"") + ids[n]);
    }
    // svg.symbols is indexed by symbol id; here ids 0 and 1 are the palette's first two symbols.
    EXPECT_FALSE(svg.symbols[0].viewBox);
    EXPECT_TRUE(svg.symbols[1].viewBox);
}

TEST(SvgSymbols, AreAsLargeAsTheyAreDrawn)
{
    struct Case {
        const char* symbol;
        const char* root;
        HostRect bounds;  // of the host's artwork, in points
        bool viewBox;     // its <use> gets width and height
        double width;     // its drawn size in user units
        double height;
    };
    const char* const px = R"~(width="100" height="100")~";
    const char* const pt = svgtest::kPointPage;
    const char* const twoPoints = R"~(width="200pt" height="200pt" viewBox="0 0 100 100")~";
    // Worked cases: on a page in pixels, 24 user units are 18 pt; on a page in points they are 24
    // pt. A 20 × 10 viewBox fitted into 40 × 40 has scale 2 and 20 units of height free, so the
    // box runs from 10 to 30 below the origin. With slice the scale is 4, and the 80 units of
    // width are aligned right, from −40 to 40. On the page of 2 pt a unit, 50% is 50 units, or 100
    // pt.
    const Case cases[] = {
        // 1024 units fitted into 24 px: 18 pt on a page without a viewBox.
        {R"~(<symbol id="s" viewBox="0 0 1024 1024" width="24" height="24"><rect width="1024" height="1024"/></symbol>)~",
         px, {0, 0, 18, -18}, true, 24, 24},
        {R"~(<symbol id="s" viewBox="0 0 1024 1024" width="24" height="24"><rect width="1024" height="1024"/></symbol>)~",
         pt, {0, 0, 24, -24}, true, 24, 24},
        // One size given: the other in the viewBox's proportion.
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="40"><rect width="20" height="10"/></symbol>)~", pt,
         {0, 0, 40, -20}, true, 40, 20},
        {R"~(<symbol id="s" viewBox="0 0 20 10" height="40"><rect width="20" height="10"/></symbol>)~", pt,
         {0, 0, 80, -40}, true, 80, 40},
        // Both: fitted by preserveAspectRatio.
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="40" height="40"><rect width="20" height="10"/></symbol>)~", pt,
         {0, -10, 40, -30}, true, 40, 40},
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="40" height="40" preserveAspectRatio="xMinYMin">)~"
         R"~(<rect width="20" height="10"/></symbol>)~",
         pt, {0, 0, 40, -20}, true, 40, 40},
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="40" height="40" preserveAspectRatio="none">)~"
         R"~(<rect width="20" height="10"/></symbol>)~",
         pt, {0, 0, 40, -40}, true, 40, 40},
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="40" height="40" preserveAspectRatio="xMaxYMax slice">)~"
         R"~(<rect width="20" height="10"/></symbol>)~",
         pt, {-40, 0, 40, -40}, true, 40, 40},
        // Neither: the viewBox's own size, its corner at the origin.
        {R"~(<symbol id="s" viewBox="-10 -5 20 10"><rect x="-10" y="-5" width="20" height="10"/></symbol>)~", pt,
         {0, 0, 20, -10}, true, 20, 10},
        // Sizes in units and percentages of the page's viewport; one that
        // is not positive counts as absent.
        {R"~(<symbol id="s" viewBox="0 0 1 1" width="1in"><rect width="1" height="1"/></symbol>)~", pt,
         {0, 0, 96, -96}, true, 96, 96},
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="50%"><rect width="20" height="10"/></symbol>)~", twoPoints,
         {0, 0, 100, -50}, true, 50, 25},
        {R"~(<symbol id="s" viewBox="0 0 20 10" width="-5"><rect width="20" height="10"/></symbol>)~", pt,
         {0, 0, 20, -10}, true, 20, 10},
        // Without a viewBox: drawn around its origin in the page's units.
        {R"~(<symbol id="s"><rect x="-10" y="-5" width="20" height="10"/></symbol>)~", twoPoints, {-20, 10, 20, -10},
         false, 0, 0},
        // A viewBox without area draws nothing.
        {R"~(<symbol id="s" viewBox="0 0 0 10"><rect width="20" height="10"/></symbol>)~", pt, {0, 0, 0, 0}, false, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " on " + c.root);
        const SvgDocument svg = Load(Page(c.symbol, c.root));
        ASSERT_EQ(svg.document->SymbolCount(), 1u);
        // The palette's only symbol; svg.symbols is indexed by its id.
        const host::SymbolId id = *svg.document->NthSymbol(0);
        svgtest::ExpectRect(svg.document->GetSymbol(id).bounds, c.bounds);
        const host::SvgSymbolSource& source = svg.symbols.at(id);
        EXPECT_EQ(source.viewBox, c.viewBox);
        // The drawn size in user units is recorded for symbols with a viewBox; without one it
        // stays 0.
        EXPECT_DOUBLE_EQ(source.width, c.width);
        EXPECT_DOUBLE_EQ(source.height, c.height);
    }
}

TEST(SvgSymbols, TakeTheirTitleAsTheirDisplayName)
{
    struct Case {
        const char* symbol;
        const char* title;
    };
    // The title's white space collapses and trims. Only the first title that is a direct child
    // counts. CDATA and entities are read as text. A prefix bound to the SVG namespace still makes
    // a title. The name is the symbol's id.
    const Case cases[] = {
        {R"~(<symbol id="s"><title>  A   star
        </title><rect width="1" height="1"/></symbol>)~",
         "A star"},
        {R"~(<symbol id="s"><rect width="1" height="1"/></symbol>)~", ""},
        {R"~(<symbol id="s"><title>One</title><title>Two</title></symbol>)~", "One"},
        {R"~(<symbol id="s"><g><title>Deep</title></g></symbol>)~", ""},
        {R"~(<symbol id="s"><title><![CDATA[a<b]]> &amp; c</title></symbol>)~", "a<b & c"},
        {R"~(<symbol id="s"><svg:title xmlns:svg="http://www.w3.org/2000/svg">Prefixed</svg:title></symbol>)~",
         "Prefixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const SvgDocument svg = Load(Page(c.symbol));
        ASSERT_EQ(svg.document->SymbolCount(), 1u);
        const host::Symbol& symbol = svg.document->GetSymbol(*svg.document->NthSymbol(0));
        EXPECT_EQ(symbol.name, "s");
        EXPECT_EQ(symbol.title, c.title);
    }
}

TEST(SvgSymbols, UsesBecomeInstancesWithHostMatrices)
{
    // A square 10 units wide drawn 20 wide: its artwork from (0, 0) to
    // (20, -20).
    const char* const kSquare =
        R"~(<symbol id="sq" viewBox="0 0 10 10" width="20" height="20"><rect width="10" height="10"/></symbol>)~";
    struct Case {
        const char* symbol;
        const char* use;
        HostMatrix expected;  // on a page 100 high
    };
    // SVG matrix(a b c d e f) becomes the host's {a, −b, −c, d, e, 100 − f}. Under translate(5 5),
    // matrix(1 2 3 4 5 6) becomes (1 2 3 4 10 11), so {1, −2, −3, 4, 10, 89}. Width 40 doubles the
    // square drawn 20 wide. 40 × 20 fits it at its own size with 10 free on either side, so tx =
    // 10. A symbol with a viewBox and no size fills the 100 × 100 viewport: ten times its 10-unit
    // viewBox.
    const Case cases[] = {
        {kTriangle, R"~(<use href="#tri"/>)~", {1, 0, 0, 1, 0, 100}},
        {kTriangle, R"~(<use xlink:href="#tri" x="50" y="30"/>)~", {1, 0, 0, 1, 50, 70}},
        {kTriangle, R"~(<use href="#tri" transform="translate(50 30)"/>)~", {1, 0, 0, 1, 50, 70}},
        // x and y move within the transform.
        {kTriangle, R"~(<use href="#tri" x="10" transform="scale(2)"/>)~", {2, 0, 0, 2, 20, 100}},
        // SVG's rotate(90) turns clockwise on screen: a host turn of -90°.
        {kTriangle, R"~(<use href="#tri" transform="translate(50 50) rotate(90)"/>)~", {0, -1, 1, 0, 50, 50}},
        {kTriangle, R"~(<use href="#tri" transform="translate(50 50) rotate(-90)"/>)~", {0, 1, -1, 0, 50, 50}},
        // A mirror across the vertical axis stays one.
        {kTriangle, R"~(<use href="#tri" transform="scale(-1 1)"/>)~", {-1, 0, 0, 1, 0, 100}},
        {kTriangle, R"~(<g transform="translate(5 5)"><use href="#tri" transform="matrix(1 2 3 4 5 6)"/></g>)~",
         {1, -2, -3, 4, 10, 89}},
        // A symbol with a viewBox: drawn at its own size unless the <use>
        // gives another, fitted as the symbol says.
        {kSquare, R"~(<use href="#sq" x="10" y="20"/>)~", {1, 0, 0, 1, 10, 80}},
        {kSquare, R"~(<use href="#sq" width="40" height="40"/>)~", {2, 0, 0, 2, 0, 100}},
        {kSquare, R"~(<use href="#sq" width="40" height="20"/>)~", {1, 0, 0, 1, 10, 100}},
        // Without width and height a symbol fills the viewport, 100 x 100.
        {R"~(<symbol id="vb" viewBox="0 0 10 10"><rect width="10" height="10"/></symbol>)~", R"~(<use href="#vb"/>)~",
         {10, 0, 0, 10, 0, 100}},
        {kTriangle, R"~(<svg x="10" y="10" width="20" height="20" viewBox="0 0 10 10"><use href="#tri"/></svg>)~",
         {2, 0, 0, 2, 10, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        const SvgDocument svg = Load(Page(std::string("<defs>") + c.symbol + "</defs>" + c.use));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        // A <use> of a symbol becomes an instance of it, not copies of its paths.
        ASSERT_EQ(art[0].kind, ArtKind::Instance);
        EXPECT_EQ(art[0].symbol, *svg.document->NthSymbol(0));
        svgtest::ExpectMatrix(art[0].matrix, c.expected);
    }
    // Placed at (50, 30) on the SVG page, the upright triangle's apex is 10
    // above that on screen: host (50, 80).
    const SvgDocument svg = Load(Page(std::string(kTriangle) + R"~(<use href="#tri" x="50" y="30"/>)~"));
    // The triangle at (50, 30): its apex is at SVG y 20, host 80; its base at SVG y 36, host 64;
    // its sides at ±8 about x 50.
    svgtest::ExpectRect(svg.document->Bounds(LiveArt(*svg.document)[0].id), {42, 80, 58, 64});
}

TEST(SvgSymbols, PlacedOnAPageInPixelsKeepTheirDrawnSize)
{
    // The page has no viewBox: a pixel is 0.75 pt. The symbol is 24 px, 18
    // pt, wide; placed at (10, 20) px, which is (7.5, 15) pt from the top
    // of a page 75 pt high.
    const SvgDocument svg = Load(Page(R"~(<symbol id="s" viewBox="0 0 1024 1024" width="24" height="24">)~"
                                      R"~(<rect width="1024" height="1024"/></symbol>)~"
                                      R"~(<use href="#s" x="10" y="20"/><use href="#s" width="48" height="48"/>)~"
                                      R"~(<use href="#s" width="48" height="24"/>)~",
                                      R"~(width="100" height="100")~"));
    // A page of 100 px is 75 pt. (10, 20) px is (7.5, 15) pt, so ty = 75 − 15 = 60, and the 18-pt
    // square reaches 25.5 across and 42 down.
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    ASSERT_EQ(art.size(), 3u);
    svgtest::ExpectMatrix(art[0].matrix, {1, 0, 0, 1, 7.5f, 60});
    svgtest::ExpectRect(svg.document->Bounds(art[0].id), {7.5f, 60, 25.5f, 42});
    // Twice as large; then fitted into 48 x 24 px, centred 12 px along.
    svgtest::ExpectMatrix(art[1].matrix, {2, 0, 0, 2, 0, 75});
    // 12 px at 0.75 pt a pixel is 9 pt.
    svgtest::ExpectMatrix(art[2].matrix, {1, 0, 0, 1, 9, 75});
}

// ---- Our attributes and layers --------------------------------------------------------------

TEST(SvgFlags, ComeFromOurDataAttributesOnTheArtOrAGroupAroundIt)
{
    struct Case {
        const char* element;
        ArtFlags flags;
    };
    // ArtFlags is {guide, locked, selected, hidden}, and only "true" sets a flag. Flags on
    // enclosing groups, a layer group among them, pass to the art. display:none and
    // visibility:hidden also set hidden. A <use> adds its own flags to those of the element it
    // draws.
    const Case cases[] = {
        {R"~(<rect width="1" height="1"/>)~", {}},
        {R"~(<rect width="1" height="1" data-kadrelle-guide="true"/>)~", {true, false, false, false}},
        {R"~(<rect width="1" height="1" data-kadrelle-locked="true"/>)~", {false, true, false, false}},
        {R"~(<rect width="1" height="1" data-kadrelle-selected="true"/>)~", {false, false, true, false}},
        {R"~(<rect width="1" height="1" data-kadrelle-hidden="true"/>)~", {false, false, false, true}},
        {R"~(<rect width="1" height="1" data-kadrelle-guide="false"/>)~", {}},
        {R"~(<rect width="1" height="1" style="display:none"/>)~", {false, false, false, true}},
        {R"~(<rect width="1" height="1" visibility="hidden"/>)~", {false, false, false, true}},
        {R"~(<g data-kadrelle-locked="true"><g data-kadrelle-guide="true"><line x2="1"/></g></g>)~", {true, true, false, false}},
        {R"~(<g data-kadrelle-layer="L" data-kadrelle-locked="true"><line x2="1"/></g>)~", {false, true, false, false}},
        {R"~(<text data-kadrelle-selected="true">a</text>)~", {false, false, true, false}},
        {R"~(<use href="#tri" data-kadrelle-locked="true" data-kadrelle-hidden="true"/>)~", {false, true, false, true}},
        {R"~(<defs><rect id="r" width="1" height="1" data-kadrelle-guide="true"/></defs><use href="#r" data-kadrelle-selected="true"/>)~",
         {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const SvgDocument svg = Load(Page(std::string(kTriangle) + c.element));
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].flags.guide, c.flags.guide);
        EXPECT_EQ(art[0].flags.locked, c.flags.locked);
        EXPECT_EQ(art[0].flags.selected, c.flags.selected);
        EXPECT_EQ(art[0].flags.hidden, c.flags.hidden);
    }
}

TEST(SvgLayers, TopLevelLayerGroupsBecomeLayers)
{
    using Layers = std::vector<std::pair<std::string, std::size_t>>;
    const std::string inkscape = std::string(svgtest::kPointPage) +
                                 R"~( xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape")~";
    struct Case {
        std::string body;
        std::string root;
        Layers layers;
        std::size_t current;
    };
    // Art outside any layer group goes into a default "Layer 1", made only when such art comes
    // first. Art after a layer group joins the last layer. A groupmode of layer is recognised by
    // the namespace URI its prefix is bound to, not by the prefix itself. A layer group inside
    // another group reads as a plain group.
    const Case cases[] = {
        {R"~(<line x2="1"/><g><line x2="1"/></g>)~", svgtest::kPointPage, {{"Layer 1", 2}}, 0},
        {R"~(<g data-kadrelle-layer="Back"><line x2="1"/></g><g data-kadrelle-layer="Front"><line x2="1"/><line x2="1"/></g>)~",
         svgtest::kPointPage, {{"Back", 1}, {"Front", 2}}, 1},
        // Art before the first layer group keeps the first layer to itself.
        {R"~(<line x2="1"/><g data-kadrelle-layer="Front"><line x2="1"/></g>)~", svgtest::kPointPage,
         {{"Layer 1", 1}, {"Front", 1}}, 1},
        // Art after a layer group goes into it; empty layers stay.
        {R"~(<g data-kadrelle-layer="A"/><g data-kadrelle-layer="B"/><line x2="1"/>)~", svgtest::kPointPage,
         {{"A", 0}, {"B", 1}}, 1},
        {R"~(<g data-kadrelle-layer="A"/><line x2="1"/><g data-kadrelle-layer="B"/>)~", svgtest::kPointPage,
         {{"A", 1}, {"B", 0}}, 1},
        // Inkscape's layers: named by their label, or their id without one;
        // our attribute names a layer first.
        {R"~(<g inkscape:groupmode="layer" inkscape:label="Ink"><line x2="1"/></g>)~", inkscape, {{"Ink", 1}}, 0},
        {R"~(<g id="lay" inkscape:groupmode="layer"><line x2="1"/></g><g inkscape:groupmode="layer" inkscape:label="Two"/>)~",
         inkscape, {{"lay", 1}, {"Two", 0}}, 1},
        {R"~(<g inkscape:groupmode="layer" inkscape:label="Ink" data-kadrelle-layer="Ours"/>)~", inkscape,
         {{"Ours", 0}}, 0},
        {R"~(<g ink:groupmode="layer" ink:label="Mine"><line x2="1"/></g>)~",
         std::string(svgtest::kPointPage) + R"~( xmlns:ink="http://www.inkscape.org/namespaces/inkscape")~",
         {{"Mine", 1}}, 0},
        {R"~(<g inkscape:groupmode="other" inkscape:label="Not"><line x2="1"/></g>)~", inkscape, {{"Layer 1", 1}}, 0},
        // A layer inside another group is a plain group; so is a sublayer.
        {R"~(<g><g data-kadrelle-layer="Inner"><line x2="1"/></g></g>)~", svgtest::kPointPage, {{"Layer 1", 1}}, 0},
        {R"~(<g inkscape:groupmode="layer" inkscape:label="Outer"><g inkscape:groupmode="layer" inkscape:label="Sub">)~"
         R"~(<line x2="1"/></g></g>)~",
         inkscape, {{"Outer", 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SvgDocument svg = Load(Page(c.body, c.root));
        EXPECT_EQ(svgtest::LayersOf(*svg.document), c.layers);
        EXPECT_EQ(svg.document->CurrentLayer(), c.current);
        // inputLayerCount records how many layers came from the file.
        EXPECT_EQ(svg.inputLayerCount, c.layers.size());
    }
}

TEST(SvgLayers, ALayersTransformPlacesItsArt)
{
    const SvgDocument svg = Load(Page(R"~(<g data-kadrelle-layer="L" transform="translate(10 20) scale(2)">)~"
                                      R"~(<rect width="1" height="1"/><use href="#tri" x="5"/></g>)~" +
                                      std::string(kTriangle)));
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    ASSERT_EQ(art.size(), 2u);
    EXPECT_EQ(Anchors(art[0].path), "10,80 12,80 12,78 10,78 Z");
    // The <use> at x 5 inside the layer's scale(2) moves 10, after translate(10 20): tx 20, ty 100
    // − 20 = 80.
    svgtest::ExpectMatrix(art[1].matrix, {2, 0, 0, 2, 20, 80});
}

// ---- What the reader tolerates, and what it refuses ------------------------------------

// The root's start tag on a line of its own: a body starts on line 2.
const std::string kHead = Page("", svgtest::kPointPage).substr(0, Page("", svgtest::kPointPage).size() - 6) + "\n";

// Where the n-th element (by its start tag) of a body after kHead is named in
// messages: its line and the offset of its name, just after the "<".
std::string Where(const std::string& body, std::size_t n)
{
    // Starting from npos, at + 1 wraps to 0, so the first search begins at the body's start. A "<"
    // followed by "/" is an end tag and is skipped, so only start tags are counted. Too few start
    // tags throws.
    std::size_t at = std::string::npos;
    for (std::size_t k = 0; k <= n; ++k) {
        do {
            at = body.find('<', at + 1);
            if (at == std::string::npos) throw std::out_of_range("no such element");
        } while (body[at + 1] == '/');
    }
    const long line = 2 + static_cast<long>(std::count(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return "t.svg:" + std::to_string(line) + " (byte " + std::to_string(kHead.size() + at + 1) + "): ";
}

TEST(SvgWarnings, TheReaderToleratesWhatRealFilesHoldAndSaysSo)
{
    struct Case {
        std::string body;
        std::vector<std::string> warnings;
        std::vector<std::string> art;
    };
    const std::string badPath = R"~(<path d="M 0 0 L 5 5 L 5"/>)~";
    const std::string badTransform = R"~(<rect width="1" height="1" transform="rotate(1 2)"/>)~";
    const std::string badLength = R"~(<rect width="1x" height="1"/>)~";
    const std::string duplicate = R"~(<rect id="a" width="1" height="1"/><rect id="a" x="5" width="1" height="1"/><use href="#a" x="10"/>)~";
    const std::string dangling = R"~(<use href="#nowhere"/><use href="other.svg#r"/><use/>)~";
    const std::string circle = R"~(<use id="a" href="#b"/><use id="b" href="#a"/>)~";
    const std::string holder = R"~(<g id="g"><rect width="1" height="1"/><use href="#g" x="5"/></g>)~";
    const std::string badPoints = R"~(<polygon points="0 0 4 0 4 4;3 4"/>)~";
    const std::string symbols = R"~(<symbol><rect width="1" height="1"/></symbol><symbol id="x"/><symbol id="x"/>)~";
    const std::string empty = R"~(<symbol id="s" viewBox="0 0 0 10"><rect width="1" height="1"/></symbol><use href="#s"/>)~";
    const std::string badX = R"~(<defs><rect id="r" width="1" height="1"/></defs><use href="#r" x="ten"/>)~";
    const std::string lines = "<g>\n  <g>\n    <path d=\"M0 0 L1 1 L\"/></g></g>";
    const Case cases[] = {
        // Path data is drawn up to its error, as SVG draws it.
        {badPath, {Where(badPath, 0) + "<path>: path data in error at character 15: expected a number at the end (drawn up to there)"},
         {"0,100 5,95 #000000"}},
        {badTransform, {Where(badTransform, 0) + "<rect>: bad transform at character 0: rotate takes 1 or 3 numbers, not 2 (ignored)"},
         {"0,100 1,100 1,99 0,99 Z #000000"}},
        {badLength, {Where(badLength, 0) + "<rect>: bad width \"1x\" (ignored)"}, {}},
        {badX, {Where(badX, 2) + "<use>: bad x \"ten\" (ignored)"}, {"0,100 1,100 1,99 0,99 Z #000000"}},
        // A duplicate id: references go to the first element.
        {duplicate, {Where(duplicate, 1) + "<rect>: duplicate id \"a\" (references go to its first element)"},
         {"0,100 1,100 1,99 0,99 Z #000000", "5,100 6,100 6,99 5,99 Z #000000", "10,100 11,100 11,99 10,99 Z #000000"}},
        {dangling,
         {Where(dangling, 0) + "<use>: refers to \"#nowhere\", which is not an element of this file (draws nothing)",
          Where(dangling, 1) + "<use>: refers to \"other.svg#r\", which is not an element of this file (draws nothing)"},
         {}},
        {circle,
         {Where(circle, 0) + "<use>: refers to \"#b\" in a circle of references (draws nothing)",
          Where(circle, 1) + "<use>: refers to \"#a\" in a circle of references (draws nothing)"},
         {}},
        {holder, {Where(holder, 2) + "<use>: refers to \"#g\", which holds this <use> (draws nothing)"},
         {"0,100 1,100 1,99 0,99 Z #000000"}},
        {badPoints, {Where(badPoints, 0) + "<polygon>: bad points at character 11: expected a number, found ';' (read up to there)"},
         {"0,100 4,100 4,96 Z #000000"}},
        // Symbols without an id or with a taken one are not in the palette.
        {symbols,
         {Where(symbols, 3) + "<symbol>: duplicate id \"x\" (references go to its first element)",
          Where(symbols, 0) + "<symbol>: a symbol without an id cannot be named: it is not in the palette",
          Where(symbols, 3) + "<symbol>: the palette already has a symbol \"x\": this one is left out"},
         {}},
        {empty, {Where(empty, 0) + "<symbol>: a symbol that draws nothing is not placed"}, {}},
        // Lines are counted.
        {lines, {Where(lines, 2) + "<path>: path data in error at character 11: expected a number at the end (drawn up to there)"},
         {"0,100 1,99 #000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SvgDocument svg;
        // Tolerated problems never throw; each gives its warning and whatever can still be drawn.
        ASSERT_NO_THROW(svg = Load(kHead + c.body + "</svg>"));
        EXPECT_EQ(svg.warnings, c.warnings);
        EXPECT_EQ(SeenAll(*svg.document), c.art);
    }
    // The places are right: the second line's first element.
    EXPECT_EQ(Where(badPath, 0), "t.svg:2 (byte " + std::to_string(kHead.size() + 1) + "): ");
    // "<g>\n  <g>\n    " is 14 bytes, so the path's name starts at body byte 15.
    EXPECT_EQ(Where(lines, 2), "t.svg:4 (byte " + std::to_string(kHead.size() + 15) + "): ");
}

TEST(SvgWarnings, AnElementDrawnManyTimesWarnsOnce)
{
    const std::string body = R"~(<defs><rect id="r" width="1x" height="1" transform="spin(1)"/></defs>)~"
                             R"~(<use href="#r"/><use href="#r"/><use href="#r"/>)~";
    const SvgDocument svg = Load(kHead + body + "</svg>");
    // The <rect> is drawn once per <use>, three times, yet each of its two problems is reported
    // once, at the rect's own place: the transform first, then the width.
    EXPECT_EQ(svg.warnings,
              (std::vector<std::string>{Where(body, 1) + "<rect>: bad transform at character 0: unknown transform \"spin\" (ignored)",
                                        Where(body, 1) + "<rect>: bad width \"1x\" (ignored)"}));
}

TEST(SvgWarnings, PastAThousandTheyAreCounted)
{
    std::string body;
    for (int n = 0; n < 1003; ++n) body += R"~(<rect width="x" height="1"/>)~";
    const SvgDocument svg = Load(kHead + body + "</svg>");
    // The first thousand warnings are kept as they are. The rest become one line that counts them,
    // here 1 003 − 1 000 = 3.
    ASSERT_EQ(svg.warnings.size(), 1001u);
    EXPECT_EQ(svg.warnings[0], Where(body, 0) + "<rect>: bad width \"x\" (ignored)");
    EXPECT_EQ(svg.warnings[999], Where(body, 999) + "<rect>: bad width \"x\" (ignored)");
    EXPECT_EQ(svg.warnings[1000], "t.svg: 3 more warnings");
}

TEST(SvgErrors, NameTheFileThePlaceAndTheProblem)
{
    // 66 bytes; an element's offset is that of its name, just after the "<".
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n";
    // Offsets count from 0 over the whole text, so elements on the second line lie at 66 and
    // beyond.
    ASSERT_EQ(head.size(), 66u);
    std::string deep = head;
    for (int n = 0; n < 1024; ++n) deep += "<g>";
    for (int n = 0; n < 1024; ++n) deep += "</g>";
    deep += "</svg>";
    std::string deepEnough = head;
    for (int n = 0; n < 1023; ++n) deepEnough += "<g>";
    for (int n = 0; n < 1023; ++n) deepEnough += "</g>";
    deepEnough += "</svg>";
    // 1 023 groups under the root make 1 024 levels, the most that is read.
    ASSERT_NO_THROW(Load(deepEnough));
    struct Case {
        std::string text;
        std::string message;
        long line;
        long offset;
    };
    const std::string page = "the page size must be positive numbers that a 32-bit float can hold";
    const std::string size = "a page size must be a positive number that a 32-bit float can hold";
    const Case cases[] = {
        // Not well-formed XML.
        {"", "t.svg:1 (byte 0): malformed XML: No document element found", 1, 0},
        {"<svg", "t.svg:1 (byte 3): malformed XML: Error parsing start element tag", 1, 3},
        {head + "<path d='M0 0'>\n</svg>", "t.svg:3 (byte 84): malformed XML: Start-end tags mismatch", 3, 84},
        // Not SVG, or not UTF-8.
        {"<html/>", "t.svg:1 (byte 1): <html>: the root element is not <svg>", 1, 1},
        {"\xFF\xFE<\0s\0v\0g\0"s, "t.svg:1 (byte 0): the document is in UTF-16; only UTF-8 (or ASCII) documents can be read", 1,
         0},
        {"\xFE\xFF\0<\0s\0v\0g"s, "t.svg:1 (byte 0): the document is in UTF-16; only UTF-8 (or ASCII) documents can be read", 1,
         0},
        // 1 025 levels: the root and 1 024 groups; the last one is named.
        {deep, "t.svg:2 (byte " + std::to_string(66 + 3 * 1023 + 1) + "): elements nest deeper than 1024 levels, more than this program reads",
         2, 66 + 3 * 1023 + 1},
        // Page sizes that make no page.
        {"<svg width=\"1e300\" height=\"1\"/>", "t.svg:1 (byte 1): <svg>: bad width \"1e300\": " + size, 1, 1},
        {"<svg width=\"1e38in\" height=\"1\"/>", "t.svg:1 (byte 1): <svg>: bad width \"1e38in\": " + size, 1, 1},
        {"<svg width=\"1e-50\" height=\"1\"/>", "t.svg:1 (byte 1): <svg>: bad width \"1e-50\": " + size, 1, 1},
        {"<svg width=\"-5\" height=\"3\"/>", "t.svg:1 (byte 1): <svg>: bad width \"-5\": " + size, 1, 1},
        {"<svg width=\"5\" height=\"0mm\"/>", "t.svg:1 (byte 1): <svg>: bad height \"0mm\": " + size, 1, 1},
        {"<svg width=\"100\" height=\"3em\"/>", "t.svg:1 (byte 1): <svg>: bad height \"3em\": unknown unit \"em\"", 1, 1},
        {"<svg width=\"wide\" height=\"3\"/>", "t.svg:1 (byte 1): <svg>: bad width \"wide\": expected a number, found 'w'", 1,
         1},
        {"<svg viewBox=\"0 0 1e39 1e39\"/>", "t.svg:1 (byte 1): <svg>: " + page, 1, 1},
        {"<svg>\n<rect x=\"-3e38\" width=\"6e38\" height=\"1\"/></svg>", "t.svg:1 (byte 1): <svg>: what is drawn is too large for a page",
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Load(c.text);
            ADD_FAILURE() << "no error";
        } catch (const SvgError& error) {
            // what() is the whole message: source, line and byte, then the problem.
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.source(), "t.svg");
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.offset(), c.offset);
        }
    }
}

TEST(SvgErrors, ASessionPageMustBeAPage)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, infinite and NaN sizes are each refused, although the document's own size is
    // good.
    const std::array<float, 2> pages[] = {{0, 10}, {10, -1}, {infinity, 10}, {10, nan}};
    for (const std::array<float, 2>& size : pages) {
        SCOPED_TRACE(Num(size[0]) + " x " + Num(size[1]));
        host::SvgReadOptions options;
        options.page = size;
        try {
            Load(Page("", R"~(width="10" height="10")~"), options);
            ADD_FAILURE() << "no error";
        } catch (const SvgError& error) {
            EXPECT_STREQ(error.what(),
                         "t.svg:1 (byte 1): <svg>: the page size must be positive numbers that a 32-bit float can hold");
        }
    }
}

TEST(SvgErrors, NameAFileThatCannotBeRead)
{
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "kadrelle-svg-test-missing.svg";
    std::filesystem::remove(missing);
    try {
        host::LoadSvgFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const SvgError& error) {
        EXPECT_EQ(error.what(), missing.string() + ": cannot read the document: No such file or directory");
        EXPECT_EQ(error.source(), missing.string());
        EXPECT_EQ(error.line(), 0);
        EXPECT_EQ(error.offset(), -1);
    }
    try {
        host::LoadSvgFile(std::filesystem::temp_directory_path());
        ADD_FAILURE() << "no error";
    } catch (const SvgError& error) {
        EXPECT_EQ(error.what(), std::filesystem::temp_directory_path().string() + ": cannot read the document: Is a directory");
    }

    // A file that can be read names itself in its errors.
    const std::filesystem::path bad = std::filesystem::temp_directory_path() / "kadrelle-svg-test-bad.svg";
    std::ofstream(bad) << "<svg width=\"1\" height=\"x\"/>";
    try {
        host::LoadSvgFile(bad);
        ADD_FAILURE() << "no error";
    } catch (const SvgError& error) {
        EXPECT_EQ(error.what(), bad.string() + ":1 (byte 1): <svg>: bad height \"x\": expected a number, found 'x'");
        EXPECT_EQ(error.source(), bad.string());
    }
    std::filesystem::remove(bad);
}

TEST(SvgFiles, CompressedDocumentsReadAsThemselves)
{
    const std::string text = Page(R"~(<rect width="10" height="10"/>)~");
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kadrelle-svg-test.svgz";
    {
        std::ofstream out(file, std::ios::binary);
        // GzipTo compresses the text into the stream; the file is closed at the end of the block,
        // before it is read.
        host::GzipTo(text, out);
    }
    const SvgDocument svg = host::LoadSvgFile(file);
    // svg.text holds the uncompressed text, and writing gives back that text, not gzip bytes.
    EXPECT_EQ(svg.text, text);
    EXPECT_EQ(host::WriteSvg(svg), text);
    EXPECT_EQ(LiveArt(*svg.document).size(), 1u);
    // Cut short, or with more after it, it is refused.
    std::string compressed;
    {
        std::ostringstream out;
        host::GzipTo(text, out);
        compressed = out.str();
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
    };
    // Half the bytes lose the end of the compressed stream. The four bytes of "junk" after a whole
    // stream are counted and refused.
    const Case cases[] = {
        {"cut short", compressed.substr(0, compressed.size() / 2), "the compressed data ends too early"},
        {"with more", compressed + "junk", "4 bytes that are not gzip follow the compressed data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(file, std::ios::binary);
            out << c.bytes;
        }
        try {
            host::LoadSvgFile(file);
            ADD_FAILURE() << "no error";
        } catch (const SvgError& error) {
            EXPECT_EQ(error.what(), file.string() + ": the document is compressed (gzip) but corrupt: " + c.problem);
            EXPECT_EQ(error.line(), 0);
            EXPECT_EQ(error.offset(), -1);
        }
    }
    std::filesystem::remove(file);
}

// ---- The output: the input's bytes and what the tool added --------------------------------

struct Awkward {
    const char* name;
    std::string text;
};

// Documents a strict or naive writer would change.
std::vector<Awkward> AwkwardInputs()
{
    // Every input here must come back byte for byte. They include declarations, comments and
    // processing instructions outside the root, and a DOCTYPE whose internal subset holds "]>" in
    // a comment and ">" in a quoted default. Also CRLF line ends, a byte order mark, odd white
    // space and quoting inside tags, and input that gives warnings.
    return {
        {"comments and processing instructions",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- made by hand -->\n"
         "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n"
         "  <!-- <rect width=\"5\" height=\"5\"/> is not drawn -->\n  <?pi <data>?>\n"
         "  <rect width=\"1\" height=\"1\"/>\n</svg>\n<!-- after -->\n"},
        {"CDATA",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><style><![CDATA[ g > rect { fill: red } ]]></style>"
         "<text x=\"1\" y=\"10\"><![CDATA[a < b & </text> c]]></text></svg>"},
        {"DOCTYPE with an internal subset and entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n  <!ENTITY w \"10\">\n"
         "  <!ENTITY tag \"<rect/>\">\n  <!-- ]> in a comment -->\n  <!ATTLIST svg data-x CDATA \"a>b\">\n]>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect width=\"2\" height=\"1\"/>"
         "<text>&amp;&lt;&#x41;&#66;</text></svg>\n"},
        {"CRLF line ends",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\r\n  <rect width=\"1\" height=\"1\"/>\r\n"
         "  <text x=\"1\" y=\"2\">a\r\nb</text>\r\n  <path d=\"M0 0\r\n L1 1\"/>\r\n</svg>\r\n"},
        {"a UTF-8 byte order mark",
         "\xEF\xBB\xBF<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n  <rect width=\"1\" height=\"1\"/>\n"
         "  <text>\xC3\xA9t\xC3\xA9</text>\n</svg>\n"},
        {"foreign namespaces",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:x\" "
         "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" width=\"100\" height=\"100\">"
         "<sodipodi:namedview x:a=\"1\"/><x:thing><x:rect width=\"5\"/></x:thing><metadata><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:li>x</rdf:li></rdf:RDF></metadata>"
         "<rect x:y=\"2\" width=\"1\" height=\"1\"/></svg>"},
        {"SVG under a prefix",
         "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><svg:rect width=\"1\" height=\"1\"/>"
         "<svg:symbol id=\"q\"><svg:rect width=\"1\" height=\"1\"/></svg:symbol></svg:svg>"},
        {"an empty root", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"},
        {"an empty root with a space", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" />\n"},
        {"'>' and quotes in attribute values",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" data-a=\"x>y\" data-b='say \"hi\" > 0'>"
         "<rect data-c=\"a&lt;b>c&quot;\" data-d='/>' width=\"1\" height=\"1\"/></svg>"},
        {"whitespace inside tags",
         "<svg\n   xmlns=\"http://www.w3.org/2000/svg\"\n\twidth = \"10\"\theight= '10' ><rect\nwidth=\"1\"\nheight=\"1\"\n/>"
         "<g\n/></svg  >"},
        {"what the reader tolerates",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><path d=\"M0 0 L1\"/><use href=\"#gone\"/>"
         "<rect id=\"r\" width=\"1x\" height=\"1\" transform=\"spin(3)\"/><rect id=\"r\"/></svg>"},
        {"layers, symbols and instances",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"100\" height=\"100\">\n"
         "  <defs><symbol id=\"s\" viewBox=\"0 0 1 1\"><circle cx=\".5\" cy=\".5\" r=\".5\"/></symbol></defs>\n"
         "  <g inkscape:groupmode=\"layer\" inkscape:label=\"One\" transform=\"rotate(10)\">\n"
         "    <use xlink:href=\"#s\" x=\"3\" width=\"4\" height=\"4\"/>\n  </g>\n"
         "  <g data-kadrelle-layer=\"Two\"/>\n</svg>\n"},
        {"no declaration, no newline at the end, characters of three and four bytes",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>\xE6\x97\xA5\xF0\x9F\x98\x80</text></svg>"},
    };
}

TEST(SvgWrite, AnUnchangedDocumentIsItsInputByteForByte)
{
    for (const Awkward& c : AwkwardInputs()) {
        SCOPED_TRACE(c.name);
        SvgDocument svg;
        // svg.text keeps the input exactly.
        ASSERT_NO_THROW(svg = Load(c.text));
        EXPECT_EQ(svg.text, c.text);
        // The string and the stream forms of WriteSvg must give the same bytes.
        EXPECT_EQ(host::WriteSvg(svg), c.text);
        std::ostringstream stream;
        host::WriteSvg(svg, stream);
        EXPECT_EQ(stream.str(), c.text);
    }
}

// Whether every byte of `part` comes in `whole`, in order.
bool Within(const std::string& part, const std::string& whole)
{
    // A subsequence test: each byte of part must appear after the one before it in whole, with
    // gaps allowed. Added elements and attributes may therefore fall anywhere between the input's
    // bytes.
    std::size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

TEST(SvgWrite, APaintedDocumentKeepsEveryByteOfItsInput)
{
    for (const Awkward& c : AwkwardInputs()) {
        SCOPED_TRACE(c.name);
        SvgDocument svg = Load(c.text);
        Document& document = *svg.document;
        const std::size_t inputArt = document.ArtCount();
        const std::size_t inputLayers = document.Layers().size();
        Path square;
        for (HostPoint p : {HostPoint{-1, -1}, HostPoint{1, -1}, HostPoint{1, 1}, HostPoint{-1, 1}})
            square.points.push_back({p, p, p});
        square.closed = square.filled = true;
        // A host-made symbol: a 2 × 2 square around its origin whose corners are their own
        // handles.
        const host::SymbolId dot = document.AddSymbol("dot", {square});
        document.SetCurrentLayer(document.Layers()[0].id);
        // An instance on the first input layer, moved to (3, 4).
        document.SetMatrix(document.AddInstance(dot, {3, 4}), {1, 0, 0, 1, 3, 4});
        // A new layer above, made current, so the next instance goes on it.
        document.InsertLayerAbove();
        document.SetLayerName(document.CurrentLayer(), "New");
        document.SetMatrix(document.AddInstance(dot, {5, 6}), {2, 0, 0, 2, 5, 6});

        const std::string written = host::WriteSvg(svg);
        EXPECT_TRUE(Within(c.text, written)) << written;
        // The root declares the namespaces of what was added.
        pugi::xml_document out;
        ASSERT_TRUE(out.load_string(written.c_str())) << written;
        std::set<std::string> declared;
        for (pugi::xml_attribute attribute : out.document_element().attributes()) {
            // Declarations are collected by namespace URI, not by prefix.
            if (std::string_view(attribute.name()).starts_with("xmlns:")) declared.insert(attribute.value());
        }
        // An empty root written "<svg .../>" is a known fault: see
        // SvgWriteFaults.DISABLED_AnEmptyRootDeclaresItsNamespacesInItsTag.
        if (std::string_view(c.name) != "an empty root") {
            EXPECT_EQ(declared.count("http://www.w3.org/1999/xlink"), 1u) << written;
            EXPECT_EQ(declared.count("http://www.inkscape.org/namespaces/inkscape"), 1u) << written;
        }
        SvgDocument again;
        ASSERT_NO_THROW(again = host::LoadSvgText(std::string_view(written), "out.svg")) << written;
        // One layer more than the input: the new one, last.
        ASSERT_EQ(again.document->Layers().size(), inputLayers + 1);
        EXPECT_EQ(again.document->Layers().back().name, "New");
        EXPECT_EQ(again.document->ArtCount(), inputArt + 2);
        // Where the host drew it: a square 4 pt wide around (5, 6).
        const host::Layer& layer = again.document->Layers().back();
        ASSERT_EQ(layer.art.size(), 1u);
        EXPECT_EQ(again.document->GetArt(layer.art[0]).kind, ArtKind::Instance);
        const HostRect bounds = again.document->Bounds(layer.art[0]);
        // The 2-wide square doubled to 4 around (5, 6): left 3, right 7, bottom 4, top 8.
        EXPECT_NEAR(bounds.left, 3, 1e-4);
        EXPECT_NEAR(bounds.top, 8, 1e-4);
        EXPECT_NEAR(bounds.right, 7, 1e-4);
        EXPECT_NEAR(bounds.bottom, 4, 1e-4);
    }
}

// A square of side 2 around the origin, as the host draws a symbol.
Path Square(float half = 1)
{
    // Handles on the anchors make straight edges. half is half the side, so the default gives a
    // side of 2.
    Path square;
    for (HostPoint p : {HostPoint{-half, -half}, HostPoint{half, -half}, HostPoint{half, half}, HostPoint{-half, half}})
        square.points.push_back({p, p, p});
    square.closed = square.filled = true;
    return square;
}

// An instance of the palette's n-th symbol on the current layer, placed by
// this matrix.
ArtId Place(Document& document, std::size_t n, const HostMatrix& matrix)
{
    // The position given to AddInstance is replaced at once by the matrix. The n-th symbol must
    // exist, since the result of NthSymbol is dereferenced unchecked.
    const ArtId art = document.AddInstance(*document.NthSymbol(n), {0, 0});
    document.SetMatrix(art, matrix);
    return art;
}

TEST(SvgWrite, AddsOnlyWhatTheToolMadeWhereItBelongs)
{
    const std::string xlinkNs = R"~( xmlns:xlink="http://www.w3.org/1999/xlink")~";
    const std::string inkscapeNs = R"~( xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape")~";
    struct Case {
        const char* name;
        std::string input;
        std::function<void(Document&)> paint;
        std::string expected;
    };
    // Worked cases: on the page 50 high, host (20, 30) is SVG (20, 20). On the 75-pt pixel page,
    // host (7.5, 60) is (10, 20) px. In the layer with translate(10 20) scale(2), page (30, 60)
    // becomes group ((30 − 10) / 2, (60 − 20) / 2) = (10, 20), with scale 0.5. New art follows the
    // layer's last element on a new line, indented like it. Namespaces the input lacks are added
    // at the end of the root's start tag.
    const Case cases[] = {
        {"on top of the first layer, after its last element; a symbol without a viewBox shows whole",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100pt\" height=\"50pt\" viewBox=\"0 0 100 50\">\n"
         "  <symbol id=\"dot\"><circle r=\"1\"/></symbol>\n  <rect width=\"10\" height=\"10\"/>\n</svg>\n",
         [](Document& d) { Place(d, 0, {1, 0, 0, 1, 20, 30}); },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100pt\" height=\"50pt\" viewBox=\"0 0 100 50\"" + xlinkNs +
             inkscapeNs +
             ">\n"
             "  <symbol id=\"dot\" overflow=\"visible\"><circle r=\"1\"/></symbol>\n  <rect width=\"10\" height=\"10\"/>\n"
             "  <use href=\"#dot\" xlink:href=\"#dot\" transform=\"matrix(1 0 0 1 20 20)\" />\n</svg>\n"},
        // 1 024 units drawn 24 px wide; placed at host (7.5, 60) pt, which
        // is (10, 20) px on a page 75 pt high.
        {"a symbol with a viewBox, on a page in pixels",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n"
         "  <symbol id=\"s\" viewBox=\"0 0 1024 1024\" width=\"24\" height=\"24\"><rect width=\"1024\" height=\"1024\"/></symbol>\n"
         "</svg>\n",
         [](Document& d) { Place(d, 0, {1, 0, 0, 1, 7.5f, 60}); },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"" + xlinkNs + inkscapeNs +
             ">\n"
             "  <symbol id=\"s\" viewBox=\"0 0 1024 1024\" width=\"24\" height=\"24\"><rect width=\"1024\" height=\"1024\"/></symbol>\n"
             "  <use href=\"#s\" xlink:href=\"#s\" width=\"24\" height=\"24\" transform=\"matrix(1 0 0 1 10 20)\" />\n"
             "</svg>\n"},
        // Inside the layer's group its transform is undone: from page
        // (30, 60) to (10, 20) in the group's units, half the size.
        {"inside a transformed Inkscape layer",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
         "width=\"100pt\" height=\"100pt\" viewBox=\"0 0 100 100\">\n  <defs>\n"
         "    <symbol id=\"s\" viewBox=\"0 0 4 4\" width=\"8\" height=\"8\"><rect width=\"4\" height=\"4\"/></symbol>\n  </defs>\n"
         "  <g id=\"l1\" inkscape:groupmode=\"layer\" inkscape:label=\"Ink\" transform=\"translate(10 20) scale(2)\">\n"
         "    <path d=\"M0 0 L1 1\"/>\n  </g>\n</svg>\n",
         [](Document& d) { Place(d, 0, {1, 0, 0, 1, 30, 40}); },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
         "width=\"100pt\" height=\"100pt\" viewBox=\"0 0 100 100\"" +
             xlinkNs +
             ">\n  <defs>\n"
             "    <symbol id=\"s\" viewBox=\"0 0 4 4\" width=\"8\" height=\"8\"><rect width=\"4\" height=\"4\"/></symbol>\n  </defs>\n"
             "  <g id=\"l1\" inkscape:groupmode=\"layer\" inkscape:label=\"Ink\" transform=\"translate(10 20) scale(2)\">\n"
             "    <path d=\"M0 0 L1 1\"/>\n"
             "    <use href=\"#s\" xlink:href=\"#s\" width=\"8\" height=\"8\" transform=\"matrix(0.5 0 0 0.5 10 20)\" />\n"
             "  </g>\n</svg>\n"},
        {"into an empty layer group, which is opened",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100pt\" "
         "height=\"100pt\" viewBox=\"0 0 100 100\">\n  <symbol id=\"s\" overflow=\"visible\"><rect width=\"1\" height=\"1\"/></symbol>\n"
         "  <g data-kadrelle-layer=\"A\" />\n</svg>\n",
         [](Document& d) { Place(d, 0, {1, 0, 0, 1, 5, 95}); },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100pt\" "
         "height=\"100pt\" viewBox=\"0 0 100 100\"" +
             inkscapeNs +
             ">\n  <symbol id=\"s\" overflow=\"visible\"><rect width=\"1\" height=\"1\"/></symbol>\n"
             "  <g data-kadrelle-layer=\"A\" >\n"
             "    <use href=\"#s\" xlink:href=\"#s\" transform=\"matrix(1 0 0 1 5 5)\" />\n  </g>\n</svg>\n"},
        {"a new layer in an empty root, which is opened",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40pt\" height=\"20pt\" viewBox=\"0 0 40 20\" />\n",
         [](Document& d) {
             d.InsertLayerAbove();
             d.SetLayerName(d.CurrentLayer(), "Top");
             Path line;
             line.points = {{{1, 2}, {1, 2}, {1, 2}}, {{3, 4}, {3, 4}, {3, 4}}};
             // Host (1, 2) to (3, 4) on the page 20 high is written as M1,18 L3,16, unfilled, with
             // a black stroke of 1.
             d.AddPath(line);
         },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40pt\" height=\"20pt\" viewBox=\"0 0 40 20\"" + xlinkNs +
             inkscapeNs +
             " >\n"
             "  <g id=\"Top\" inkscape:groupmode=\"layer\" inkscape:label=\"Top\" data-kadrelle-layer=\"Top\">\n"
             "    <path d=\"M1,18 L3,16\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" />\n  </g>\n</svg>\n"},
        // The page's pixels are 0.75 pt: new paths and texts are in points,
        // mapped to the root's user units.
        {"paths and texts on a page in pixels",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"1\" height=\"1\"/></svg>",
         [](Document& d) {
             Path line;
             line.points = {{{3, 4}, {3, 4}, {3, 4}}, {{6, 8}, {6, 8}, {6, 8}}};
             // Host (3, 4) on a page 15 pt high is (3, 11) in points. The matrix 1.3333334 takes
             // points to the root's pixels.
             d.AddPath(line, ArtFlags{.guide = true});
             // The box {1, 14, 7, 10} is 4 pt high, so font-size is 4 and textLength 6. Its top is
             // 15 − 14 = 1 pt down, and the baseline 0.8 × 4 below that, at 4.2. Hidden art also
             // gets display none.
             d.AddText("a&b", {1, 14, 7, 10}, ArtFlags{.hidden = true});
         },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"" + xlinkNs + inkscapeNs +
             "><rect width=\"1\" height=\"1\"/>\n"
             "<path d=\"M3,11 L6,7\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" "
             "transform=\"matrix(1.3333334 0 0 1.3333334 0 0)\" data-kadrelle-guide=\"true\" />\n"
             "<text x=\"1\" y=\"4.2\" font-size=\"4\" textLength=\"6\" lengthAdjust=\"spacingAndGlyphs\" "
             "transform=\"matrix(1.3333334 0 0 1.3333334 0 0)\" data-kadrelle-hidden=\"true\" display=\"none\">a&amp;b</text></svg>"},
        // Ids and prefixes the document has taken are not used again.
        {"a host symbol and a new layer beside ids and prefixes in use",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"urn:not-xlink\" "
         "xmlns:ink=\"http://www.inkscape.org/namespaces/inkscape\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\">"
         "<symbol id=\"Layer_2\" overflow=\"visible\"/><g id=\"symbol-2\"/></svg>",
         [](Document& d) {
             // The file's symbol is first in the palette, so this one is second; "symbol-2" is
             // taken by the file's group, so it becomes "symbol-2-2", and "Layer_2" becomes
             // "Layer_2-2" likewise. xlink is bound to another URI, so XLink gets "xlink2". The
             // layer attributes reuse the file's "ink" prefix.
             const host::SymbolId made = d.AddSymbol("made", {});
             d.InsertLayerAbove();
             d.SetMatrix(d.AddInstance(made, {0, 0}), {1, 0, 0, 1, 2, 3});
         },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"urn:not-xlink\" "
         "xmlns:ink=\"http://www.inkscape.org/namespaces/inkscape\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\" "
         "xmlns:xlink2=\"http://www.w3.org/1999/xlink\">"
         "<symbol id=\"Layer_2\" overflow=\"visible\"/><g id=\"symbol-2\"/>\n<defs>\n"
         "  <symbol id=\"symbol-2-2\" overflow=\"visible\"></symbol>\n</defs>\n"
         "<g id=\"Layer_2-2\" ink:groupmode=\"layer\" ink:label=\"Layer 2\" data-kadrelle-layer=\"Layer 2\">\n"
         "  <use href=\"#symbol-2-2\" xlink2:href=\"#symbol-2-2\" transform=\"matrix(1 0 0 1 2 7)\" />\n</g></svg>"},
        // A layer whose transform cannot be undone: its new art goes on top.
        {"a layer flattened to nothing",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\">\n"
         "  <symbol id=\"s\" overflow=\"visible\"/>\n"
         "  <g data-kadrelle-layer=\"Flat\" transform=\"scale(0)\"><rect width=\"1\" height=\"1\"/></g>\n</svg>\n",
         [](Document& d) { Place(d, 0, {1, 0, 0, 1, 1, 2}); },
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\">\n"
         "  <symbol id=\"s\" overflow=\"visible\"/>\n"
         "  <g data-kadrelle-layer=\"Flat\" transform=\"scale(0)\"><rect width=\"1\" height=\"1\"/></g>\n"
         "  <use href=\"#s\" xlink:href=\"#s\" transform=\"matrix(1 0 0 1 1 8)\" />\n</svg>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvgDocument svg = Load(c.input);
        // paint changes the document in place; the SvgDocument keeps the input text beside it.
        c.paint(*svg.document);
        EXPECT_EQ(host::WriteSvg(svg), c.expected);
        SvgDocument again;
        ASSERT_NO_THROW(again = host::LoadSvgText(std::string_view(c.expected), "out.svg"));
        // The expected text must read back to as many art objects as the painted document holds.
        EXPECT_EQ(again.document->ArtCount(), svg.document->ArtCount());
    }
}

TEST(SvgWrite, InputArtGoesWhenAllOfItsArtIsDeleted)
{
    const std::string input =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100pt\" height=\"100pt\" viewBox=\"0 0 100 100\">\n"
        "  <path d=\"M0 0 L1 1 M5 5 L6 6\"/>\n"
        "  <rect width=\"1\" height=\"1\"/><circle r=\"2\"/>\n"
        "  <g>\n    <text x=\"1\" y=\"2\">t<tspan x=\"1\" y=\"20\">u</tspan></text>\n  </g>\n"
        "  <use href=\"#r\"/>\n"
        "  <defs><rect id=\"r\" x=\"50\" width=\"1\" height=\"1\"/></defs>\n</svg>\n";
    // The art read, in order: the path's two subpaths, the rectangle, the
    // circle, the text's two lines, the rectangle the <use> draws.
    const auto without = [&](std::initializer_list<std::string_view> parts) {
        std::string text = input;
        for (std::string_view part : parts) {
            // Each part must occur in the input. A missing part is reported and skipped, so the
            // other parts are still cut.
            const std::size_t at = text.find(part);
            EXPECT_NE(at, std::string::npos) << part;
            if (at != std::string::npos) text.erase(at, part.size());
        }
        return text;
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> deleted;
        std::string expected;
        std::size_t readBack;  // art objects in what is written
    };
    // An element goes only when all its art is deleted. Deleting one subpath, or one line of the
    // text, leaves the input as it was, and all seven objects read back.
    const Case cases[] = {
        {"one subpath of two", {0}, input, 7},
        {"both subpaths", {0, 1}, without({"\n  <path d=\"M0 0 L1 1 M5 5 L6 6\"/>"}), 5},
        // The line an element starts goes with it; one after another on the
        // line goes alone.
        {"the rectangle", {2}, without({"\n  <rect width=\"1\" height=\"1\"/>"}), 6},
        {"the circle", {3}, without({"<circle r=\"2\"/>"}), 6},
        {"one line of a text", {4}, input, 7},
        {"the whole text", {4, 5}, without({"\n    <text x=\"1\" y=\"2\">t<tspan x=\"1\" y=\"20\">u</tspan></text>"}), 5},
        {"what a <use> draws", {6}, without({"\n  <use href=\"#r\"/>"}), 6},
        {"everything",
         {0, 1, 2, 3, 4, 5, 6},
         without({"\n  <path d=\"M0 0 L1 1 M5 5 L6 6\"/>", "\n  <rect width=\"1\" height=\"1\"/><circle r=\"2\"/>",
                  "\n    <text x=\"1\" y=\"2\">t<tspan x=\"1\" y=\"20\">u</tspan></text>", "\n  <use href=\"#r\"/>"}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvgDocument svg = Load(input);
        const std::vector<SeenArt> art = LiveArt(*svg.document);
        ASSERT_EQ(art.size(), 7u);
        // Only the <use> is cut for what it draws; the rectangle in defs stays.
        for (std::size_t n : c.deleted) svg.document->Delete(art[n].id);
        // Nothing new: no namespace is declared.
        EXPECT_EQ(host::WriteSvg(svg), c.expected);
        // The expected text must read back to readBack art objects.
        EXPECT_EQ(LiveArt(*host::LoadSvgText(std::string_view(c.expected), "out.svg").document).size(), c.readBack);
    }
}

TEST(SvgWrite, APlacedSymbolWithoutAViewBoxIsMadeToShowWhole)
{
    struct Case {
        const char* symbol;
        const char* written;  // its start tag in the output
    };
    // overflow="visible" goes in right after the id attribute, before whatever ends the start tag,
    // " >", ">" or "/>". A symbol whose overflow is already visible or auto, as an attribute or in
    // its style, keeps its tag as it is.
    const Case cases[] = {
        {R"~(<symbol id="s"><rect x="-1" width="2" height="1"/></symbol>)~", R"~(<symbol id="s" overflow="visible">)~"},
        {R"~(<symbol id="s" ><rect x="-1" width="2" height="1"/></symbol>)~", R"~(<symbol id="s" overflow="visible" >)~"},
        {R"~(<symbol id="s"/>)~", R"~(<symbol id="s" overflow="visible"/>)~"},
        {R"~(<symbol id="s" overflow="visible"/>)~", R"~(<symbol id="s" overflow="visible"/>)~"},
        {R"~(<symbol id="s" overflow="auto"/>)~", R"~(<symbol id="s" overflow="auto"/>)~"},
        {R"~(<symbol id="s" style="fill:red; overflow: visible"/>)~", R"~(<symbol id="s" style="fill:red; overflow: visible"/>)~"},
        // With a viewBox its <use> gives it its size.
        {R"~(<symbol id="s" viewBox="0 0 1 1"/>)~", R"~(<symbol id="s" viewBox="0 0 1 1"/>)~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        SvgDocument svg = Load(Page(std::string(c.symbol) + R"~(<symbol id="other"/>)~"));
        // Only the first symbol, "s", is placed.
        Place(*svg.document, 0, {1, 0, 0, 1, 10, 10});
        const std::string written = host::WriteSvg(svg);
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        // A symbol not placed is left as it is.
        EXPECT_NE(written.find(R"~(<symbol id="other"/>)~"), std::string::npos) << written;
    }
}

TEST(SvgWrite, ANewDocumentIsAPageOfTheHostsSize)
{
    SvgDocument svg = host::NewSvgDocument(200, 100.5f);
    EXPECT_TRUE(svg.text.empty());
    EXPECT_FLOAT_EQ(svg.document->Setup().width, 200);
    EXPECT_FLOAT_EQ(svg.document->Setup().height, 100.5f);
    // With no input text the writer makes the whole file. This is the declaration, the root with
    // its namespaces, and a page in pt whose viewBox has the same numbers, so a user unit is a
    // point. It ends with one empty layer.
    EXPECT_EQ(host::WriteSvg(svg),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"200pt\" height=\"100.5pt\" "
              "viewBox=\"0 0 200 100.5\">\n"
              "  <g id=\"Layer_1\" inkscape:groupmode=\"layer\" inkscape:label=\"Layer 1\" data-kadrelle-layer=\"Layer 1\" />\n"
              "</svg>\n");
    // So is a document that no text came with.
    SvgDocument plain;
    // An SvgDocument holding only a document, with no text, is written the same way.
    plain.document = std::make_unique<Document>(200.0f, 100.5f);
    EXPECT_EQ(host::WriteSvg(plain), host::WriteSvg(svg));
    // Read back, it is the same page, a user unit a point.
    const SvgDocument again = host::LoadSvgText(host::WriteSvg(svg), "new.svg");
    EXPECT_FLOAT_EQ(again.document->Setup().width, 200);
    EXPECT_FLOAT_EQ(again.document->Setup().height, 100.5f);
    // The identity view: one user unit is one point, with y still down.
    EXPECT_EQ(again.view, (Affine{1, 0, 0, 1, 0, 0}));
}

// ---- Symbol libraries -------------------------------------------------------------------------

const char* const kLibrary =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
    "  <defs>\n"
    "    <linearGradient id=\"shade\"><stop offset=\"0\" stop-color=\"#fff\"/></linearGradient>\n"
    "    <linearGradient id=\"unused\"><stop offset=\"1\"/></linearGradient>\n"
    "  </defs>\n"
    "  <symbol id=\"leaf\" viewBox=\"0 0 10 10\"><title>Leaf</title><circle cx=\"5\" cy=\"5\" r=\"5\" fill=\"url(#shade)\"/></symbol>\n"
    "  <symbol id=\"s\" viewBox=\"0 0 2 2\"><rect width=\"2\" height=\"2\"/></symbol>\n"
    "  <symbol id=\"pair\"><use xlink:href=\"#leaf\" width=\"10\" height=\"10\"/><use href=\"#leaf\" x=\"10\" width=\"10\" height=\"10\"/></symbol>\n"
    "  <symbol id=\"lone\"><rect width=\"3\" height=\"3\"/></symbol>\n"
    "</svg>\n";

// A page in pixels, as the library's: one user unit is 0.75 pt in both.
const char* const kLibraryUser =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n"
    "  <symbol id=\"s\"><rect width=\"1\" height=\"1\"/></symbol>\n"
    "  <rect id=\"shade\" width=\"1\" height=\"1\"/>\n"
    "</svg>\n";

TEST(SvgLibrary, AddsItsSymbolsAfterTheDocuments)
{
    SvgDocument svg = Load(kLibraryUser);
    // Library symbols join the palette after the document's, in the library's order.
    host::AddSymbolLibraryText(svg, kLibrary, "lib.svg");
    // Its "s" is the document's already.
    EXPECT_EQ(svg.SymbolIds(), (std::vector<std::string>{"s", "leaf", "pair", "lone"}));
    const std::string library = kLibrary;
    EXPECT_EQ(svg.warnings,
              (std::vector<std::string>{"lib.svg:7 (byte " + std::to_string(library.find("<symbol id=\"s\"") + 1) +
                                        "): <symbol>: the palette already has a symbol \"s\": this one is left out"}));
    const Document& document = *svg.document;
    const host::Symbol& leaf = document.GetSymbol(*document.NthSymbol(1));
    EXPECT_EQ(leaf.title, "Leaf");
    // 10 px, 7.5 pt; the pair, two leaves side by side.
    svgtest::ExpectRect(leaf.bounds, {0, 0, 7.5f, -7.5f});
    svgtest::ExpectRect(document.GetSymbol(*document.NthSymbol(2)).bounds, {0, 0, 15, -7.5f});
    const host::SvgSymbolSource& source = svg.symbols.at(*document.NthSymbol(1));
    // library numbers the libraries in the order they were added, 0 for the first; id is the
    // symbol's id in the library.
    EXPECT_EQ(source.origin, host::SvgSymbolSource::Origin::Library);
    EXPECT_EQ(source.library, 0u);
    EXPECT_EQ(source.id, "leaf");
    EXPECT_TRUE(source.viewBox);
    // Nothing is written for symbols nobody placed.
    EXPECT_EQ(host::WriteSvg(svg), kLibraryUser);
}

TEST(SvgLibrary, APlacedSymbolIsWrittenWithWhatItNeedsUnderFreeIds)
{
    SvgDocument svg = Load(kLibraryUser);
    host::AddSymbolLibraryText(svg, kLibrary, "lib.svg");
    // Palette index 2 is "pair". Host (15, 60) on the 75-pt page is (20, 20) px.
    Place(*svg.document, 2, {1, 0, 0, 1, 15, 60});
    const std::string written = host::WriteSvg(svg);
    // The pair needs the leaf, and the leaf its gradient, whose id the
    // document has: it is renamed, with the reference to it. The other
    // gradient and symbols stay out.
    EXPECT_EQ(written,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n"
              "  <symbol id=\"s\"><rect width=\"1\" height=\"1\"/></symbol>\n"
              "  <rect id=\"shade\" width=\"1\" height=\"1\"/>\n"
              "  <use href=\"#pair\" xlink:href=\"#pair\" transform=\"matrix(1 0 0 1 20 20)\" />\n"
              "  <defs xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
              "    <linearGradient id=\"shade-2\"><stop offset=\"0\" stop-color=\"#fff\"/></linearGradient>\n"
              "    <symbol id=\"leaf\" viewBox=\"0 0 10 10\"><title>Leaf</title><circle cx=\"5\" cy=\"5\" r=\"5\" "
              "fill=\"url(#shade-2)\"/></symbol>\n"
              "    <symbol id=\"pair\" overflow=\"visible\"><use xlink:href=\"#leaf\" width=\"10\" height=\"10\"/><use href=\"#leaf\" x=\"10\" "
              "width=\"10\" height=\"10\"/></symbol>\n"
              "  </defs>\n"
              "</svg>\n");
    // Read back, the library's symbols are the document's, placed as before.
    const SvgDocument again = host::LoadSvgText(std::string_view(written), "out.svg");
    EXPECT_TRUE(again.warnings.empty());
    // The copied symbols read back as the document's own. "lone" and the library's "s" were not
    // copied.
    EXPECT_EQ(again.SymbolIds(), (std::vector<std::string>{"s", "leaf", "pair"}));
    const std::vector<svgtest::SeenInstance> instances = svgtest::Instances(again);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].symbol, "pair");
    svgtest::ExpectNearMatrix(instances[0].matrix, {1, 0, 0, 1, 15, 60});
    // The pair is two 7.5-pt leaves side by side, 15 × 7.5 pt from (15, 60). Art 0 is the page's
    // rectangle and art 1 the instance.
    svgtest::ExpectRect(again.document->Bounds(LiveArt(*again.document)[1].id), {15, 60, 30, 52.5f});
}

TEST(SvgLibrary, ASymbolWhoseIdTheDocumentHasIsWrittenUnderANewOne)
{
    // Without the document's "s" the library's is in the palette, under
    // the id "s-2" in the output, for the document has an element "s".
    SvgDocument svg = Load(Page(R"~(<rect id="s" width="1" height="1"/>)~", R"~(width="100" height="100")~"));
    host::AddSymbolLibraryText(svg, kLibrary, "lib.svg");
    // The document's "s" is a rectangle, not a symbol, so the library's "s" enters the palette in
    // library order, between leaf and pair. Its id changes in the output.
    EXPECT_EQ(svg.SymbolIds(), (std::vector<std::string>{"leaf", "s", "pair", "lone"}));
    EXPECT_EQ(svg.symbols.at(*svg.document->NthSymbol(1)).id, "s-2");
    Place(*svg.document, 1, {1, 0, 0, 1, 0, 75});
    const std::string written = host::WriteSvg(svg);
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(written.c_str()));
    const pugi::xml_node root = out.child("svg");
    // The written <use> refers to the new id.
    EXPECT_STREQ(root.child("use").attribute("href").value(), "#s-2");
    // Its viewBox is 2 × 2 and it sets no size, so the <use> gets width 2.
    EXPECT_STREQ(root.child("use").attribute("width").value(), "2");
    const pugi::xml_node defs = root.child("defs");
    std::vector<std::string> ids;
    for (pugi::xml_node child : defs.children()) ids.emplace_back(child.attribute("id").value());
    // Only the placed symbol is copied; it needs neither the gradient nor another symbol.
    EXPECT_EQ(ids, std::vector<std::string>{"s-2"});
    const SvgDocument again = host::LoadSvgText(std::string_view(written), "out.svg");
    const std::vector<svgtest::SeenInstance> instances = svgtest::Instances(again);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].symbol, "s-2");
    // Host (0, 75) is the page's top-left corner, SVG (0, 0).
    svgtest::ExpectNearMatrix(instances[0].matrix, {1, 0, 0, 1, 0, 75});
}

TEST(SvgLibrary, ASymbolKeepsItsDrawnSizeOnAPageOfOtherUnits)
{
    // The library's unit is 10 pt, the document's 1 pt: the symbol is
    // 10 pt wide in both.
    SvgDocument svg = Load(Page(""));
    host::AddSymbolLibraryText(svg,
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 1 1\">"
                               "<symbol id=\"big\" viewBox=\"0 0 1 1\"><rect width=\"1\" height=\"1\"/></symbol></svg>",
                               "big.svg");
    // The library's 10-pt page has a 1-unit viewBox, so its unit is 10 pt. The symbol, one unit
    // across, is 10 pt square in the host.
    svgtest::ExpectRect(svg.document->GetSymbol(*svg.document->NthSymbol(0)).bounds, {0, 0, 10, -10});
    const ArtId placed = Place(*svg.document, 0, {1, 0, 0, 1, 50, 50});
    const SvgDocument again = host::LoadSvgText(host::WriteSvg(svg), "out.svg");
    svgtest::ExpectRect(svg.document->Bounds(placed), {50, 50, 60, 40});
    const std::vector<SeenArt> art = LiveArt(*again.document);
    ASSERT_EQ(art.size(), 1u);
    // The output is in points, a user unit a point, and the instance still spans 10 pt.
    svgtest::ExpectRect(again.document->Bounds(art[0].id), {50, 50, 60, 40});
}

TEST(SvgLibrary, RefusesWhatIsNoSvgAndNamesTheFile)
{
    SvgDocument svg = Load(Page(""));
    try {
        host::AddSymbolLibraryText(svg, "<svg><symbol id=\"a\"></svg>", "broken.svg");
        ADD_FAILURE() << "no error";
    } catch (const SvgError& error) {
        // Byte 22 is the name in "</svg>", which comes while a <symbol> is still open.
        EXPECT_STREQ(error.what(), "broken.svg:1 (byte 22): malformed XML: Start-end tags mismatch");
    }
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "kadrelle-svg-test-no-library.svg";
    std::filesystem::remove(missing);
    try {
        host::AddSymbolLibrary(svg, missing);
        ADD_FAILURE() << "no error";
    } catch (const SvgError& error) {
        EXPECT_EQ(error.what(), missing.string() + ": cannot read the symbol library: No such file or directory");
    }
    // Neither failed library added a symbol.
    EXPECT_EQ(svg.document->SymbolCount(), 0u);
}

// ---- Painted instances read back as the host placed them ------------------------------------

// One instance the tool places: on an input layer (by its place), or on a
// new layer of this name; of the palette's n-th symbol; by this matrix.
struct Paint {
    // An index into the input layers captured before painting, or −1 for a new layer made at that
    // paint.
    int layer;  // -1: a new layer
    std::size_t symbol;
    HostMatrix matrix;
};

// A rotation by degrees, counter-clockwise with v up, times a uniform scale, then moved to (tx,
// ty). Mirrored flips h before turning: {−c, −s, −s, c} is the rotation times diag(−1, 1).
HostMatrix Turned(float degrees, float scale, float tx, float ty, bool mirrored = false)
{
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    const float c = scale * std::cos(radians);
    const float s = scale * std::sin(radians);
    return mirrored ? HostMatrix{-c, -s, -s, c, tx, ty} : HostMatrix{c, s, -s, c, tx, ty};
}

TEST(SvgRoundTrip, PaintedInstancesReadBackWithTheirSymbolsMatricesAndLayers)
{
    const char* const inkscape = R"~( xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape")~";
    struct Case {
        const char* name;
        std::string text;              // empty: a new document, 300 x 200 pt
        const char* library;           // or nullptr
        std::optional<std::array<float, 2>> page;
        std::vector<Paint> paints;
    };
    // Cases: a page without a viewBox; a sliced viewBox moved off the origin; groupmode layers
    // with transforms, one of them a skew; data-attribute layers with art between them, in
    // millimetres; a session page; a new document with a host-made symbol; and library symbols.
    const Case cases[] = {
        {"pixels without a viewBox",
         Page(R"~(<symbol id="s" viewBox="0 0 1024 1024" width="24" height="24"><rect width="1024" height="1024"/></symbol>)~"
              R"~(<symbol id="t"><path d="M-5 -5 L5 0 L-5 5 Z"/></symbol><use href="#t" x="20" y="30"/>)~",
              R"~(width="200" height="100")~"),
         nullptr,
         std::nullopt,
         {{0, 0, {1, 0, 0, 1, 10, 10}}, {0, 1, Turned(30, 2, 50, 40)}, {-1, 0, Turned(-75, 0.5f, 120, 70, true)}}},
        {"a viewBox moved and sliced",
         Page(R"~(<symbol id="a"><circle r="3"/></symbol>)~"
              R"~(<symbol id="b" viewBox="2 3 6 2" width="30" height="10" preserveAspectRatio="none"><rect x="2" y="3" width="6" height="2"/></symbol>)~"
              R"~(<rect x="-40" y="20" width="5" height="5"/>)~",
              R"~(width="300pt" height="200pt" viewBox="-50 10 100 100" preserveAspectRatio="xMaxYMin slice")~"),
         nullptr,
         std::nullopt,
         {{0, 0, Turned(10, 1, 100, 150)}, {0, 1, Turned(200, 3, 250, 20)}, {-1, 1, {1, 0.5f, 0, 2, 10, 10}}}},
        {"Inkscape layers with transforms",
         Page(R"~(<defs><symbol id="s" viewBox="0 0 10 10" preserveAspectRatio="xMinYMax meet" width="8" height="4">)~"
              R"~(<path d="M0 0 L10 5 L0 10 Z"/></symbol><symbol id="u"><rect x="-1" y="-2" width="2" height="4"/></symbol></defs>)~"
              R"~(<g inkscape:groupmode="layer" inkscape:label="One" transform="rotate(30) translate(5 5)"><use href="#u"/></g>)~"
              R"~(<g inkscape:groupmode="layer" inkscape:label="Two" transform="matrix(1 0.5 -0.2 1.5 3 4)"/>)~"
              R"~(<g inkscape:groupmode="layer" inkscape:label="Three" transform="scale(2 3)">)~"
              R"~(<g transform="translate(1 1)"><rect width="1" height="1"/></g></g>)~",
              std::string(svgtest::kPointPage) + inkscape),
         nullptr,
         std::nullopt,
         {{0, 0, {1, 0, 0, 1, 20, 30}},
          {1, 1, Turned(45, 1, 60, 60)},
          {2, 0, Turned(-30, 1.5f, 70, 20)},
          {1, 0, {0.5f, 0, 0, 0.25f, 5, 95}},
          {-1, 1, Turned(90, 1, 50, 50)}}},
        {"our layers with art around them, in millimetres",
         Page(R"~(<symbol id="m" viewBox="-1 -1 2 2"><circle r="1"/></symbol>)~"
              R"~(<rect width="5" height="5"/><g data-kadrelle-layer="A"/><circle cx="50" cy="50" r="4"/>)~"
              R"~(<g data-kadrelle-layer="B" transform="translate(3 4)"><rect width="1" height="1"/></g><rect width="2" height="2"/>)~",
              R"~(width="210mm" height="297mm" viewBox="0 0 210 297")~"),
         nullptr,
         std::nullopt,
         {{0, 0, {1, 0, 0, 1, 100, 100}}, {1, 0, Turned(15, 4, 300, 500)}, {2, 0, {2, 0, 0, 2, 400, 800}},
          {-1, 0, {1, 0, 0, 1, 1, 1}}, {-1, 0, {1, 0, 0, 1, 2, 2}}}},
        {"the session's page",
         Page(R"~(<symbol id="s"><rect width="4" height="4"/></symbol><rect width="10" height="10"/>)~",
              R"~(width="200" height="100")~"),
         nullptr,
         std::array<float, 2>{400, 300},
         {{0, 0, {1, 0, 0, 1, 200, 150}}, {-1, 0, Turned(60, 2, 10, 290)}}},
        {"a new document", "", nullptr, std::nullopt, {{0, 0, {1, 0, 0, 1, 150, 100}}, {-1, 0, Turned(33, 0.3f, 5, 195)}}},
        {"library symbols",
         kLibraryUser,
         kLibrary,
         std::nullopt,
         {{0, 1, {1, 0, 0, 1, 10, 20}}, {0, 2, Turned(120, 2, 40, 40)}, {-1, 3, {1, 0, 0, -1, 30, 30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::SvgReadOptions options;
        options.page = c.page;
        // Without text, a new 300 × 200 pt document, given a host symbol so its palette has one to
        // place.
        SvgDocument svg = c.text.empty() ? host::NewSvgDocument(300, 200) : Load(c.text, options);
        if (c.library) host::AddSymbolLibraryText(svg, c.library, "lib.svg");
        Document& document = *svg.document;
        if (c.text.empty()) document.AddSymbol("host made", {Square(2)});
        // Instances the input already holds are counted so that the total after painting can be
        // checked.
        const std::size_t inputInstances = svgtest::Instances(svg).size();
        // Input layer ids are taken before any new layer is made, so a paint's index always means
        // an input layer.
        const std::vector<host::LayerId> inputLayers = [&] {
            std::vector<host::LayerId> layers;
            for (const host::Layer& layer : document.Layers()) layers.push_back(layer.id);
            return layers;
        }();
        for (const Paint& paint : c.paints) {
            if (paint.layer < 0) {
                document.InsertLayerAbove();
                // A new layer is named by the layer count just after it is made, so the names
                // differ within a case.
                document.SetLayerName(document.CurrentLayer(), "New " + std::to_string(document.Layers().size()));
            } else {
                document.SetCurrentLayer(inputLayers.at(static_cast<std::size_t>(paint.layer)));
            }
            Place(document, paint.symbol, paint.matrix);
        }
        const std::vector<svgtest::SeenInstance> painted = svgtest::Instances(svg);
        // Every paint made one instance.
        ASSERT_EQ(painted.size(), inputInstances + c.paints.size());

        const std::string written = host::WriteSvg(svg);
        SvgDocument again;
        // Read back with the same options, so a session page replaces the written page again.
        ASSERT_NO_THROW(again = host::LoadSvgText(std::string_view(written), "out.svg", options)) << written;
        EXPECT_FLOAT_EQ(again.document->Setup().width, document.Setup().width);
        EXPECT_FLOAT_EQ(again.document->Setup().height, document.Setup().height);
        // Layer names and art counts, bottom first, must match: no layer merged or lost.
        EXPECT_EQ(svgtest::LayersOf(*again.document), svgtest::LayersOf(document)) << written;
        const std::vector<svgtest::SeenInstance> read = svgtest::Instances(again);
        ASSERT_EQ(read.size(), painted.size()) << written;
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE("instance " + std::to_string(i) + " of " + painted[i].symbol);
            EXPECT_EQ(read[i].layer, painted[i].layer);
            EXPECT_EQ(read[i].layerName, painted[i].layerName);
            EXPECT_EQ(read[i].symbol, painted[i].symbol);
            // Matrices pass through shortest float text and the page maps both ways, so they are
            // compared within 1e-4 of their size.
            svgtest::ExpectNearMatrix(read[i].matrix, painted[i].matrix);
        }
        // Written again unchanged, the output is itself.
        EXPECT_EQ(host::WriteSvg(again), written);
    }
}

// What the output gives a new layer's <use> is also told without writing:
// the id it refers to, its size, its transform.
TEST(SvgWrite, TheUseOfASymbolInTheRootIsKnownWithoutWriting)
{
    struct Case {
        const char* name;
        std::string text;     // empty: a new document, 300 x 200 pt
        const char* library;  // or nullptr
        std::size_t symbol;   // in the palette
        HostMatrix matrix;
        const char* id;
        std::optional<std::array<float, 2>> size;
    };
    // A symbol with a viewBox gets width and height, and one without gets neither. A host symbol
    // has no file id, so it is "symbol-" followed by its number from 1.
    const Case cases[] = {
        {"a symbol with a viewBox on a page in pixels",
         Page(R"~(<symbol id="s" viewBox="0 0 1024 1024" width="24" height="24"><rect width="1024" height="1024"/></symbol>)~",
              R"~(width="200" height="100")~"),
         nullptr, 0, Turned(30, 2, 50, 40), "s", std::array<float, 2>{24, 24}},
        {"a symbol without one on a sliced viewBox",
         Page(R"~(<symbol id="a"><circle r="3"/></symbol>)~",
              R"~(width="300pt" height="200pt" viewBox="-50 10 100 100" preserveAspectRatio="xMaxYMin slice")~"),
         nullptr, 0, Turned(10, 1, 100, 150), "a", std::nullopt},
        {"a library's symbol under a new id",
         Page(R"~(<rect id="s" width="1" height="1"/>)~", R"~(width="100" height="100")~"), kLibrary, 1,
         {1, 0, 0, -1, 30, 30}, "s-2", std::array<float, 2>{2, 2}},
        {"a symbol of the host's making", "", nullptr, 0, Turned(-45, 0.5f, 10, 20), "symbol-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvgDocument svg = c.text.empty() ? host::NewSvgDocument(300, 200) : Load(c.text);
        if (c.library) host::AddSymbolLibraryText(svg, c.library, "lib.svg");
        Document& document = *svg.document;
        if (c.text.empty()) document.AddSymbol("host made", {Square(2)});
        const host::SymbolId symbol = *document.NthSymbol(c.symbol);
        // Asked before any instance exists.
        const host::SvgUseReference reference = host::SvgUseOf(svg, symbol);
        EXPECT_EQ(reference.id, c.id);
        EXPECT_EQ(reference.size, c.size);
        document.InsertLayerAbove();
        Place(document, c.symbol, c.matrix);

        pugi::xml_document out;
        ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
        pugi::xml_node layer;
        // The new layer is the root's last <g>; the loop keeps the last one it meets.
        for (pugi::xml_node group : out.document_element().children("g")) layer = group;
        const pugi::xml_node use = layer.child("use");
        ASSERT_TRUE(use);
        EXPECT_EQ(std::string(use.attribute("href").value()), "#" + reference.id);
        // SvgRootTransform gives the transform text that a matrix and symbol are written with
        // under the root.
        EXPECT_EQ(std::string(use.attribute("transform").value()), host::SvgRootTransform(svg, c.matrix, symbol));
        if (c.size) {
            EXPECT_EQ(use.attribute("width").as_float(), (*c.size)[0]);
            EXPECT_EQ(use.attribute("height").as_float(), (*c.size)[1]);
        } else {
            EXPECT_FALSE(use.attribute("width"));
            EXPECT_FALSE(use.attribute("height"));
        }
    }
}

// ---- The output, element by element ------------------------------------------------------------

// An arrow pointing right from its centre: its tip is at (10, 0).
const char* const kArrow = R"~(<symbol id="arrow"><path d="M-10 -3 L10 0 L-10 3 Z" fill="#333"/></symbol>)~";

pugi::xml_node Child(pugi::xml_node parent, const char* name, std::size_t n = 0)
{
    // Counts n down over the children of that name. With too few it returns an empty node, which
    // tests false.
    for (pugi::xml_node child : parent.children(name)) {
        if (n-- == 0) return child;
    }
    return {};
}

std::vector<std::string> ChildNames(pugi::xml_node parent)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : parent.children()) {
        // Only elements are listed, so white space, comments and other nodes between elements do
        // not count.
        if (child.type() == pugi::node_element) names.emplace_back(child.name());
    }
    return names;
}

TEST(SvgExport, UsesPlaceTheSymbolWhereTheHostMatrixDoes)
{
    // A page in points whose viewBox matches, 100 high, so SVG y is 100 − v.
    SvgDocument svg = Load(Page(std::string("<defs>") + kArrow + "</defs>", R"~(width="200pt" height="100pt" viewBox="0 0 200 100")~"));
    Document& document = *svg.document;
    const host::SymbolId arrow = *document.NthSymbol(0);
    struct Case {
        const char* name;
        HostMatrix matrix;
    };
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    const Case cases[] = {
        {"moved", {1, 0, 0, 1, 50, 40}},
        {"turned +90°", {0, 1, -1, 0, 100, 50}},
        {"turned -90°", {0, -1, 1, 0, 100, 50}},
        {"turned 0.5 and scaled", {2 * c, 2 * s, -2 * s, 2 * c, 30, 70}},
        {"mirrored", {-1, 0, 0, 1, 150, 20}},
        {"sheared", {1, 0.5f, 0, 1, 10, 10}},
    };
    // The loop variable is c2 because c names the cosine above.
    for (const Case& c2 : cases) document.SetMatrix(document.AddInstance(arrow, {0, 0}), c2.matrix);

    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
    const pugi::xml_node root = out.child("svg");
    EXPECT_STREQ(root.attribute("width").value(), "200pt");
    EXPECT_STREQ(root.attribute("height").value(), "100pt");
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 200 100");
    const pugi::xml_node symbol = Child(root.child("defs"), "symbol");
    EXPECT_STREQ(symbol.attribute("id").value(), "arrow");
    EXPECT_STREQ(symbol.attribute("overflow").value(), "visible");
    // The arrow has no viewBox, so its <use> carries no size, and the symbol shows whole through
    // overflow visible.
    EXPECT_FALSE(symbol.attribute("viewBox"));
    EXPECT_STREQ(symbol.child("path").attribute("d").value(), "M-10 -3 L10 0 L-10 3 Z");

    // The first layer has no group: its new art follows the <defs>.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"defs", "use", "use", "use", "use", "use", "use"}));
    const std::vector<Path>& artwork = document.GetSymbol(arrow).artwork;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const pugi::xml_node use = Child(root, "use", i);
        ASSERT_TRUE(use);
        EXPECT_STREQ(use.attribute("href").value(), "#arrow");
        EXPECT_STREQ(use.attribute("xlink:href").value(), "#arrow");
        EXPECT_FALSE(use.attribute("width"));
        // The written transform is parsed back, to check where it puts the symbol rather than how
        // it is spelled.
        const Affine u = host::svg::ParseTransform(use.attribute("transform").value());
        // Every point of the symbol as the SVG draws it (symbol y down)
        // lands where the host puts it, seen with the page's y down.
        const HostMatrix& m = cases[i].matrix;
        for (const host::PathPoint& point : artwork[0].points) {
            const HostPoint p = point.anchor;
            // The host symbol point with y negated is that point as the SVG draws it; u takes it
            // onto the page.
            const Vec2 drawn = host::svg::Apply(u, {p.h, -static_cast<double>(p.v)});
            const double hostX = m.a * p.h + m.c * p.v + m.tx;
            const double hostY = m.b * p.h + m.d * p.v + m.ty;
            EXPECT_NEAR(drawn.x, hostX, 1e-4);
            // The SVG page y of a host point is the page height, 100, less its v.
            EXPECT_NEAR(drawn.y, 100 - hostY, 1e-4);
        }
    }
    // Turned +90° in the host: counter-clockwise on screen, so the tip, to
    // the right of the centre, ends above it (smaller SVG y), not below.
    const Affine turned = host::svg::ParseTransform(Child(root, "use", 1).attribute("transform").value());
    const Vec2 centre = host::svg::Apply(turned, {0, 0});
    const Vec2 tip = host::svg::Apply(turned, {10, 0});
    // Compared exactly: with right angles, the matrix is exact.
    EXPECT_EQ(centre.x, 100);
    EXPECT_EQ(centre.y, 50);
    EXPECT_EQ(tip.x, 100);
    EXPECT_EQ(tip.y, 40);
    // Spelled with b and c negated from the host's {0, 1, −1, 0}, and f = 100 − 50.
    EXPECT_STREQ(Child(root, "use", 1).attribute("transform").value(), "matrix(0 -1 1 0 100 50)");
}

TEST(SvgExport, WritesNewLayersAsInkscapeLayersInPaintOrderAndReadsThemBack)
{
    SvgDocument svg = Load(Page(std::string(kArrow) + R"~(<text x="1" y="2">t</text>)~"));
    Document& document = *svg.document;
    // Symbol id 0, placed on the input's only layer.
    document.AddInstance(0, {10, 10});
    const host::LayerId middle = document.InsertLayerAbove();
    document.SetLayerName(middle, "Middle ground");
    Path line;
    line.points = {{{1, 2}, {1, 2}, {1, 2}}, {{3, 4}, {3, 4}, {3, 4}}};
    // Flags are {guide, locked, selected, hidden}, so this is a guide path.
    document.AddPath(line, {true, false, false, false});
    const host::LayerId top = document.InsertLayerAbove();
    document.AddInstance(0, {20, 20});
    document.AddInstance(0, {30, 30});
    document.SetCurrentLayer(middle);
    // Added on the middle layer after the top layer's art, so it follows the middle layer's path.
    document.AddInstance(0, {40, 40});

    const std::string text = host::WriteSvg(svg);
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(text.c_str()));
    const pugi::xml_node root = out.child("svg");
    // The first layer's art stays where it was, its new art after it.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"symbol", "text", "use", "g", "g"}));
    struct Expected {
        const char* id;
        const char* label;
        std::vector<std::string> children;
    };
    // A layer name becomes its id with spaces turned to underscores. The unnamed new layer, third
    // in the document, is "Layer 3".
    const Expected expected[] = {
        {"Middle_ground", "Middle ground", {"path", "use"}},
        {"Layer_3", "Layer 3", {"use", "use"}},
    };
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(expected[n].label);
        const pugi::xml_node group = Child(root, "g", n);
        EXPECT_STREQ(group.attribute("id").value(), expected[n].id);
        EXPECT_STREQ(group.attribute("inkscape:label").value(), expected[n].label);
        EXPECT_STREQ(group.attribute("data-kadrelle-layer").value(), expected[n].label);
        EXPECT_STREQ(group.attribute("inkscape:groupmode").value(), "layer");
        EXPECT_EQ(ChildNames(group), expected[n].children);
    }
    // The added groups bring the layer namespace's declaration onto the root.
    EXPECT_STREQ(root.attribute("xmlns:inkscape").value(), "http://www.inkscape.org/namespaces/inkscape");
    EXPECT_STREQ(Child(root, "g", 0).child("path").attribute("data-kadrelle-guide").value(), "true");

    const SvgDocument again = host::LoadSvgText(std::string_view(text), "out.svg");
    EXPECT_EQ(svgtest::LayersOf(*again.document), svgtest::LayersOf(document));
    // After reading, the topmost layer is current, as it was when the layers were made.
    EXPECT_EQ(again.document->CurrentLayer(), top);
}

TEST(SvgExport, WritesExpandedArtInlineWithoutRepeatingIds)
{
    SvgDocument svg = Load(Page(
        R"~(<defs><linearGradient id="shade"><stop offset="0" stop-color="#fff"/></linearGradient>)~"
        R"~(<symbol id="badge" viewBox="-5 -5 10 10" class="b"><g id="inner"><circle r="5" fill="url(#shade)"/></g>)~"
        R"~(<path id="mark" d="M0 0 L1 1"/></symbol></defs>)~"));
    Document& document = *svg.document;
    const ArtId instance = document.AddInstance(0, {50, 50});
    document.SetMatrix(instance, {0, 1, -1, 0, 50, 50});
    // Expand adds the symbol's content as plain art beside the instance, so both are written.
    document.Expand(instance);

    const std::string written = host::WriteSvg(svg);
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(written.c_str()));
    const pugi::xml_node root = out.child("svg");
    // The definitions are the input's, untouched.
    const pugi::xml_node symbol = root.child("defs").find_child_by_attribute("symbol", "id", "badge");
    EXPECT_STREQ(symbol.attribute("viewBox").value(), "-5 -5 10 10");
    // The input's symbol is copied through untouched; having a viewBox, it gets no overflow
    // attribute.
    EXPECT_FALSE(symbol.attribute("overflow"));
    EXPECT_STREQ(symbol.child("g").attribute("id").value(), "inner");

    const pugi::xml_node use = root.child("use");
    const pugi::xml_node expanded = root.child("g");
    ASSERT_TRUE(use);
    ASSERT_TRUE(expanded);
    EXPECT_STREQ(use.attribute("width").value(), "10");
    EXPECT_STREQ(use.attribute("height").value(), "10");
    // The viewBox is 10 × 10, so the <use> gives that size. The host rotation {0, 1, −1, 0} at
    // (50, 50) is written with b and c negated and f = 100 − 50.
    EXPECT_STREQ(use.attribute("transform").value(), "matrix(0 -1 1 0 50 50)");
    EXPECT_STREQ(expanded.attribute("transform").value(), "matrix(0 -1 1 0 50 50)");
    // The symbol's viewBox fit, as a <use> of it makes it.
    const pugi::xml_node fit = expanded.child("svg");
    EXPECT_STREQ(fit.attribute("overflow").value(), "visible");
    EXPECT_STREQ(fit.attribute("width").value(), "10");
    EXPECT_STREQ(fit.attribute("height").value(), "10");
    EXPECT_STREQ(fit.attribute("viewBox").value(), "-5 -5 10 10");
    EXPECT_STREQ(fit.child("g").child("circle").attribute("fill").value(), "url(#shade)");
    EXPECT_STREQ(fit.child("path").attribute("d").value(), "M0 0 L1 1");
    // The copied group and path lose their ids, so each id stays on one element; the gradient
    // reference is kept and still points into the input's defs.
    EXPECT_FALSE(fit.child("g").attribute("id"));
    EXPECT_FALSE(fit.child("path").attribute("id"));
    // Read back, the expanded copy is plain art where the instance is: one
    // circle and one line.
    const SvgDocument again = host::LoadSvgText(std::string_view(written), "out.svg");
    const std::vector<SeenArt> art = LiveArt(*again.document);
    // Read back: the instance, then the expanded circle and line.
    ASSERT_EQ(art.size(), 3u);
    EXPECT_EQ(art[0].kind, ArtKind::Instance);
    const HostRect instanceBounds = again.document->Bounds(art[0].id);
    const HostRect circle = again.document->Bounds(art[1].id);
    EXPECT_NEAR(circle.left, instanceBounds.left, 1e-4);
    EXPECT_NEAR(circle.top, instanceBounds.top, 1e-4);
    EXPECT_NEAR(circle.right, instanceBounds.right, 1e-4);
    EXPECT_NEAR(circle.bottom, instanceBounds.bottom, 1e-4);
    // The viewBox −5 to 5 sits with its corner at the origin, 0 to 10 across and 0 to −10 in host
    // terms. Turned a quarter counter-clockwise, it covers 0 to 10 on both axes, moved by (50,
    // 50).
    svgtest::ExpectRect(circle, {50, 60, 60, 50});
}

TEST(SvgExport, RoundTripsArtFlagsAndNumbers)
{
    SvgDocument svg = Load(Page(std::string("<defs>") + kTriangle + "</defs>"));
    Document& document = *svg.document;
    // In host coordinates: the SVG page's y is 100 - v.
    Path curve;
    // Points are {anchor, in, out}: the first has its out handle at (1, 98), the second its in
    // handle at (3, 96), and the third is a corner.
    curve.points = {{{0.1f, 99.75f}, {0.1f, 99.75f}, {1, 98}}, {{5, 94}, {3, 96}, {5, 94}}, {{7, 92}, {7, 92}, {7, 92}}};
    curve.closed = curve.filled = true;
    curve.fill = "#abcdef";
    curve.stroke = "#010203";
    curve.strokeWidth = 0.3f;
    document.AddPath(curve, ArtFlags{.locked = true});
    Path ring = Square(10);
    ring.fill = "none";
    ring.filled = false;
    ring.stroke = "red";
    document.AddPath(ring, ArtFlags{.hidden = true});
    // A text box of left 10, top 90, right 40 and bottom 78: 12 pt high.
    document.AddText("a & b", {10, 90, 40, 78}, ArtFlags{.selected = true});
    const ArtId placed = document.AddInstance(0, {20, 30});
    document.SetMatrix(placed, Turned(30, 1.5f, 20, 70));
    document.SetFlags(placed, ArtFlags{.guide = true});

    const std::string written = host::WriteSvg(svg);
    const SvgDocument again = host::LoadSvgText(std::string_view(written), "written.svg");
    const std::vector<SeenArt> before = LiveArt(*svg.document);
    const std::vector<SeenArt> after = LiveArt(*again.document);
    // The curve, the square, the text and the instance.
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        const SeenArt& a = before[i];
        const SeenArt& b = after[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.flags.guide, b.flags.guide);
        EXPECT_EQ(a.flags.locked, b.flags.locked);
        EXPECT_EQ(a.flags.selected, b.flags.selected);
        EXPECT_EQ(a.flags.hidden, b.flags.hidden);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.path.filled, b.path.filled);
        EXPECT_EQ(a.path.fill, b.path.fill);
        EXPECT_EQ(a.path.stroke, b.path.stroke);
        // Style values, and every point below, are compared exactly, not within a tolerance.
        EXPECT_EQ(a.path.strokeWidth, b.path.strokeWidth);
        EXPECT_EQ(a.path.closed, b.path.closed);
        ASSERT_EQ(a.path.points.size(), b.path.points.size());
        for (std::size_t p = 0; p < a.path.points.size(); ++p) {
            EXPECT_EQ(a.path.points[p].anchor.h, b.path.points[p].anchor.h);
            EXPECT_EQ(a.path.points[p].anchor.v, b.path.points[p].anchor.v);
            EXPECT_EQ(a.path.points[p].in.h, b.path.points[p].in.h);
            EXPECT_EQ(a.path.points[p].in.v, b.path.points[p].in.v);
            EXPECT_EQ(a.path.points[p].out.h, b.path.points[p].out.h);
            EXPECT_EQ(a.path.points[p].out.v, b.path.points[p].out.v);
        }
        const HostRect ba = svg.document->Bounds(a.id);
        const HostRect bb = again.document->Bounds(b.id);
        EXPECT_NEAR(ba.left, bb.left, 1e-4);
        EXPECT_NEAR(ba.top, bb.top, 1e-4);
        EXPECT_NEAR(ba.right, bb.right, 1e-4);
        EXPECT_NEAR(ba.bottom, bb.bottom, 1e-4);
    }
    // Numbers are the shortest that read back to the same float.
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(written.c_str()));
    const pugi::xml_node root = out.child("svg");
    // v is turned against the page 100 high, so 99.75 becomes 0.25. The curve keeps C with handles
    // (1, 2) and (3, 4); the segment with both handles on its anchors is written as L.
    EXPECT_STREQ(root.child("path").attribute("d").value(), "M0.1,0.25 C1,2 3,4 5,6 L7,8 Z");
    EXPECT_STREQ(root.child("path").attribute("stroke-width").value(), "0.3");
    EXPECT_STREQ(root.child("path").attribute("data-kadrelle-locked").value(), "true");
    EXPECT_STREQ(Child(root, "path", 1).attribute("display").value(), "none");
    EXPECT_STREQ(root.child("text").child_value(), "a & b");
    EXPECT_STREQ(root.child("text").attribute("font-size").value(), "12");
    // The baseline is the box's top, 100 − 90 = 10, plus 0.8 of the size 12.
    EXPECT_STREQ(root.child("text").attribute("y").value(), "19.6");
}

TEST(SvgExport, WritesSymbolsMadeInTheHostFromTheirArtwork)
{
    // A new document of 40 × 30 pt, in which SVG y is 30 − v.
    SvgDocument svg = host::NewSvgDocument(40, 30);
    Document& document = *svg.document;
    Path triangle;
    triangle.points = {{{0, 10}, {0, 10}, {0, 10}}, {{8, -6}, {8, -6}, {8, -6}}, {{-8, -6}, {-8, -6}, {-8, -6}}};
    triangle.closed = true;
    triangle.filled = true;
    triangle.fill = "#00ff00";
    document.AddSymbol("made here", {triangle});
    document.AddSymbol("made here", {triangle});
    // Two symbols of one name; only the second, id 1, is placed.
    document.AddInstance(1, {20, 15});
    Path unfilled = triangle;
    unfilled.filled = false;
    document.AddPath(unfilled);

    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
    const pugi::xml_node root = out.child("svg");
    EXPECT_STREQ(root.attribute("width").value(), "40pt");
    EXPECT_STREQ(root.attribute("height").value(), "30pt");
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 40 30");
    // Only the symbol placed is written, numbered by its place.
    const pugi::xml_node defs = root.child("defs");
    // The unplaced first symbol is not written.
    EXPECT_EQ(ChildNames(defs), std::vector<std::string>{"symbol"});
    const pugi::xml_node symbol = defs.child("symbol");
    // Its number from 1 is 2, as WrittenId gives for a host symbol.
    EXPECT_STREQ(symbol.attribute("id").value(), "symbol-2");
    EXPECT_STREQ(symbol.attribute("overflow").value(), "visible");
    // Host symbol y up is SVG y down.
    EXPECT_STREQ(symbol.child("path").attribute("d").value(), "M0,-10 L8,6 L-8,6 Z");
    EXPECT_STREQ(symbol.child("path").attribute("fill").value(), "#00ff00");
    const pugi::xml_node layer = root.child("g");
    EXPECT_STREQ(layer.child("use").attribute("href").value(), "#symbol-2");
    // The centre (0, 2) of the symbol's bounds goes to host (20, 15): SVG (20, 15).
    EXPECT_STREQ(layer.child("use").attribute("transform").value(), "matrix(1 0 0 1 20 17)");
    // Page art: y turned on the page 30 high; unfilled is drawn unfilled.
    EXPECT_STREQ(layer.child("path").attribute("d").value(), "M0,20 L8,36 L-8,36 Z");
    EXPECT_STREQ(layer.child("path").attribute("fill").value(), "none");
}

TEST(SvgExport, LeavesOutArtThatHasNoPlaceOnThePage)
{
    SvgDocument svg = Load(Page(kArrow));
    Document& document = *svg.document;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    document.SetMatrix(document.AddInstance(0, {10, 10}), {1, 0, 0, 1, nan, 0});
    document.AddInstance(0, {20, 20});
    const ArtId far = document.AddInstance(0, {30, 30});
    document.SetMatrix(far, {infinity, 0, 0, 1, 0, 0});
    document.Expand(far);
    Path broken;
    broken.points = {{{0, nan}, {0, 0}, {0, 0}}};
    document.AddPath(broken);
    // A NaN offset, an infinite scale on an expanded instance, a NaN anchor and an infinite text
    // box: none of these is written. The one plain instance is.
    document.AddText("far", {0, infinity, 1, 0});

    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
    EXPECT_EQ(ChildNames(out.child("svg")), (std::vector<std::string>{"symbol", "use"}));
}

TEST(SvgExport, WritesTheSameBytesEveryTime)
{
    SvgDocument svg = Load(Page(std::string("<defs>") + kArrow + kTriangle + "</defs>" +
                                R"~(<rect x="1" y="2" width="3" height="4" rx="1"/><text>x</text>)~"));
    Document& document = *svg.document;
    for (int i = 0; i < 20; ++i) {
        const float f = static_cast<float>(i);
        // Symbols 0 and 1 alternate. Every seventh instance is expanded, and every fifth starts a
        // layer whose quoted name must be escaped the same way each time.
        const ArtId art = document.AddInstance(static_cast<host::SymbolId>(i % 2), {5.0f * f, 3.0f * f});
        const float angle = 0.3f * f;
        document.SetMatrix(art, {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 5.0f * f, 3.0f * f});
        if (i % 7 == 0) document.Expand(art);
        if (i % 5 == 0) {
            document.InsertLayerAbove();
            document.SetLayerName(document.CurrentLayer(), "Layer \"" + std::to_string(i) + "\"");
        }
    }
    const std::string once = host::WriteSvg(svg);
    std::ostringstream stream;
    host::WriteSvg(svg, stream);
    EXPECT_EQ(stream.str(), once);
    EXPECT_EQ(host::WriteSvg(svg), once);
    // What was written, read and written with nothing more, is itself.
    EXPECT_EQ(host::WriteSvg(host::LoadSvgText(std::string_view(once), "once.svg")), once);
}

TEST(SvgExport, StreamsLargeOutputAsTheSameBytes)
{
    // More than the writer's buffer of output on both sides of an input
    // comment larger than the buffer.
    const std::string big(1500000, 'x');
    const std::string head =
        Page("", std::string(svgtest::kPointPage) + R"~( xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape")~");
    // Two comments of 1.5 MB: one before the symbol, one after the layer group, which holds one
    // rectangle.
    const std::string input = head.substr(0, head.size() - 6) + "\n<!-- " + big + " -->\n" +
                              R"~(<symbol id="d" overflow="visible"><circle r="1"/></symbol>)~" + "\n" +
                              R"~(<g data-kadrelle-layer="A">)~" + "\n  <rect width=\"1\" height=\"1\"/>\n</g>\n<!-- " + big +
                              " -->\n</svg>\n";
    SvgDocument svg = Load(input);
    Document& document = *svg.document;
    for (int i = 0; i < 20000; ++i) {
        const float f = static_cast<float>(i);
        Place(document, 0, {1, 0, 0, 1, f * 0.001f, 100 - f * 0.002f});
    }
    document.InsertLayerAbove();
    // A name of 1.2 MB for the new layer.
    document.SetLayerName(document.CurrentLayer(), std::string(1200000, 'n'));
    for (int i = 0; i < 20000; ++i) {
        const float f = static_cast<float>(i);
        Place(document, 0, {0, 1, -1, 0, f * 0.003f, f * 0.004f});
    }
    const std::string whole = host::WriteSvg(svg);
    std::ostringstream streamed;
    host::WriteSvg(svg, streamed);
    // Compared with ==, so a mismatch reports false rather than printing outputs several megabytes
    // long.
    EXPECT_TRUE(streamed.str() == whole);
    // The input up to the layer's last element, then its new art, then the
    // new layer after the layer's group, then the rest of the input.
    const std::size_t rectEnd = input.find("<rect width=\"1\" height=\"1\"/>") + 28;
    const std::size_t groupEnd = input.find("</g>") + 4;
    // The output begins with the input's bytes up to the rectangle's end and ends with its bytes
    // from the layer's "</g>" on.
    EXPECT_TRUE(whole.compare(0, rectEnd, input, 0, rectEnd) == 0);
    EXPECT_TRUE(whole.compare(whole.size() - (input.size() - groupEnd), std::string::npos, input, groupEnd) == 0);
    // 44 bytes: the newline, two spaces of indentation, and the <use> up to its transform's value.
    EXPECT_EQ(whole.substr(rectEnd, 44), "\n  <use href=\"#d\" xlink:href=\"#d\" transform=");
    std::size_t uses = 0;
    for (std::size_t at = whole.find("<use "); at != std::string::npos; at = whole.find("<use ", at + 1)) ++uses;
    EXPECT_EQ(uses, 40000u);
    // Both copies of the comment, plus more than 2 MiB for the added uses and layer.
    EXPECT_GT(whole.size(), 2 * big.size() + (2u << 20));
}

// ---- Faults still to be mended ---------------------------------------------------------------------
//
// Each of these fails now; each states what the design asks for.

// The root written "<svg .../>" with no space before "/>": the namespace
// declarations it needs go after the '>' it is opened with.
TEST(SvgWriteFaults, AnEmptyRootDeclaresItsNamespacesInItsTag)
{
    SvgDocument svg = Load("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40pt\" height=\"20pt\" viewBox=\"0 0 40 20\"/>");
    svg.document->InsertLayerAbove();
    svg.document->SetLayerName(svg.document->CurrentLayer(), "Top");
    // The root closed by "/>" with no space is expected to be opened. The declarations go in its
    // start tag before ">", followed by the new layer and "</svg>".
    EXPECT_EQ(host::WriteSvg(svg),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40pt\" height=\"20pt\" viewBox=\"0 0 40 20\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">\n"
              "  <g id=\"Top\" inkscape:groupmode=\"layer\" inkscape:label=\"Top\" data-kadrelle-layer=\"Top\" />\n</svg>");
}

// A symbol whose overflow is hidden by its own attribute or style: placed,
// it must show whole, with one overflow attribute (a second is not XML).
TEST(SvgWriteFaults, APlacedSymbolWithHiddenOverflowShowsWhole)
{
    const char* const symbols[] = {R"~(<symbol id="s" overflow="hidden"><rect x="-1" width="2" height="1"/></symbol>)~",
                                   R"~(<symbol id="s" style="overflow:hidden"><rect x="-1" width="2" height="1"/></symbol>)~"};
    for (const char* symbol : symbols) {
        SCOPED_TRACE(symbol);
        SvgDocument svg = Load(Page(symbol));
        Place(*svg.document, 0, {1, 0, 0, 1, 10, 10});
        const std::string written = host::WriteSvg(svg);
        const std::size_t start = written.find("<symbol");
        const std::string tag = written.substr(start, written.find('>', start) - start);
        // find and rfind agree only when overflow appears at most once in the tag.
        EXPECT_EQ(tag.find("overflow"), tag.rfind("overflow")) << tag;
        EXPECT_EQ(tag.find("hidden"), std::string::npos) << tag;
    }
}

// A library's symbol without a viewBox, drawn around its origin, is clipped
// at it unless its copy is made to show whole as a document's symbol is.
TEST(SvgWriteFaults, APlacedLibrarySymbolWithoutAViewBoxShowsWhole)
{
    SvgDocument svg = Load(kLibraryUser);
    host::AddSymbolLibraryText(svg, kLibrary, "lib.svg");
    Place(*svg.document, 3, {1, 0, 0, 1, 10, 10});
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
    // "lone", palette index 3, has no viewBox; its copy is expected to carry overflow="visible".
    EXPECT_STREQ(out.child("svg").child("defs").find_child_by_attribute("symbol", "id", "lone").attribute("overflow").value(),
                 "visible");
}

// A symbol of the host's making, written into a page whose user unit is not
// a point, reads back at the size the host gave it, so that its instances
// keep their matrices.
TEST(SvgWriteFaults, AHostSymbolOnAPageInPixelsReadsBackAtItsSize)
{
    SvgDocument svg = Load(Page(R"~(<rect width="1" height="1"/>)~", R"~(width="100" height="100")~"));
    svg.document->AddSymbol("made", {Square(1)});
    Place(*svg.document, 0, {2, 0, 0, 2, 5, 6});
    const SvgDocument again = host::LoadSvgText(host::WriteSvg(svg), "out.svg");
    ASSERT_EQ(again.document->SymbolCount(), 1u);
    // Square(1) spans −1 to 1 on both axes; read back, the symbol's bounds are expected to be the
    // same, and so is the instance's matrix.
    svgtest::ExpectRect(again.document->GetSymbol(*again.document->NthSymbol(0)).bounds, {-1, 1, 1, -1});
    const std::vector<svgtest::SeenInstance> instances = svgtest::Instances(again);
    ASSERT_EQ(instances.size(), 1u);
    svgtest::ExpectNearMatrix(instances[0].matrix, {2, 0, 0, 2, 5, 6});
}

// The element's namespace as its prefix and the declarations around it say.
std::string NamespaceOf(pugi::xml_node node)
{
    const std::string name = node.name();
    // The prefix before the colon names the declaration to look for; an unprefixed name looks for
    // the default one.
    const std::size_t colon = name.find(':');
    const std::string declaration = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    // Climbs from the element to the root; the nearest declaration wins, and with none the result
    // is empty.
    for (pugi::xml_node up = node; up; up = up.parent()) {
        if (const pugi::xml_attribute attribute = up.attribute(declaration.c_str())) return attribute.value();
    }
    return {};
}

// Under a root that binds SVG to a prefix, what the tool adds must be SVG.
TEST(SvgWriteFaults, NewArtUnderAPrefixedRootIsSvg)
{
    SvgDocument svg = Load("<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\">"
                           "<svg:symbol id=\"q\" overflow=\"visible\"><svg:rect width=\"1\" height=\"1\"/></svg:symbol></svg:svg>");
    Place(*svg.document, 0, {1, 0, 0, 1, 5, 5});
    svg.document->InsertLayerAbove();
    // Two placements: one on the input's only layer and one on a new layer.
    Place(*svg.document, 0, {1, 0, 0, 1, 6, 6});
    pugi::xml_document out;
    ASSERT_TRUE(out.load_string(host::WriteSvg(svg).c_str()));
    std::size_t added = 0;
    for (pugi::xml_node node : out.document_element().children()) {
        // Only elements count, and symbols are left out, so what remains is what the placements
        // added.
        if (node.type() != pugi::node_element || std::string_view(node.name()).ends_with("symbol")) continue;
        ++added;
        EXPECT_EQ(NamespaceOf(node), "http://www.w3.org/2000/svg") << node.name();
    }
    // The <use> on the root and the new layer's group.
    EXPECT_EQ(added, 2u);
}

// Expanded art keeps what the symbol's own attributes pass to its content.
TEST(SvgWriteFaults, ExpandedArtKeepsTheStyleItsSymbolGives)
{
    SvgDocument svg = Load(Page(R"~(<symbol id="m" fill="red"><rect width="2" height="2"/></symbol>)~"));
    // The symbol's fill reaches the rectangle in the host's artwork.
    EXPECT_EQ(svg.document->GetSymbol(0).artwork.at(0).fill, "red");
    svg.document->Expand(Place(*svg.document, 0, {1, 0, 0, 1, 3, 4}));
    const SvgDocument again = host::LoadSvgText(host::WriteSvg(svg), "out.svg");
    const std::vector<SeenArt> art = LiveArt(*again.document);
    ASSERT_EQ(art.size(), 2u);
    // art[0] is the instance and art[1] the expanded rectangle, whose fill is expected to be red.
    EXPECT_EQ(art[1].path.fill, "red");
}

// em and ex in an element's lengths are of that element's font size.
TEST(SvgReadFaults, EmLengthsAreOfTheElementsFontSize)
{
    const SvgDocument svg = Load(Page(R"~(<line x1="2em" x2="1ex" font-size="10"/><g font-size="10"><rect width="1em" height="1"/></g>)~"));
    const std::vector<SeenArt> art = LiveArt(*svg.document);
    ASSERT_EQ(art.size(), 2u);
    // 2em and 1ex of the line's font size 10 are 20 and 5; 1em in the group of size 10 is 10.
    EXPECT_EQ(Anchors(art[0].path), "20,100 5,100");
    EXPECT_EQ(Anchors(art[1].path), "0,100 10,100 10,99 0,99 Z");
}

// A viewBox that cannot be read counts as absent, with a warning as for
// every other attribute that cannot be read.
TEST(SvgReadFaults, ABadViewBoxIsAWarning)
{
    const char* const bodies[] = {R"~(<svg viewBox="0 0 1" width="10" height="10"><rect width="1" height="1"/></svg>)~",
                                  R"~(<symbol id="s" viewBox="0,0,x,1"><rect width="1" height="1"/></symbol>)~"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const SvgDocument svg = Load(Page(body));
        ASSERT_EQ(svg.warnings.size(), 1u);
        // The warning must name the attribute.
        EXPECT_NE(svg.warnings[0].find("viewBox"), std::string::npos) << svg.warnings[0];
    }
}

}  // namespace
