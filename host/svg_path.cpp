// Path data, transform lists, number lists and lengths: a hand-written
// scanner over the attribute text, since no library we keep reads them.
#include "host/svg_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace host::svg {

// Composes two transforms so that the result applies inner first and outer second. With
// translate(10,0) as outer and scale(2) as inner, e becomes 10 and a and d become 2, so (1,0) goes
// to (12,0).
Affine operator*(const Affine& outer, const Affine& inner)
{
    // Each column is the outer linear part applied to the inner's column; the translation column
    // also adds outer's own e and f.
    return {outer.a * inner.a + outer.c * inner.b,
            outer.b * inner.a + outer.d * inner.b,
            outer.a * inner.c + outer.c * inner.d,
            outer.b * inner.c + outer.d * inner.d,
            outer.a * inner.e + outer.c * inner.f + outer.e,
            outer.b * inner.e + outer.d * inner.f + outer.f};
}

// Maps a point as x' = a·x + c·y + e and y' = b·x + d·y + f, the same layout that matrix(a b c d e
// f) in a transform list fills.
Vec2 Apply(const Affine& m, Vec2 p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

// Zero when the transform flattens the plane onto a line or a point; negative when it mirrors.
double Determinant(const Affine& m) { return m.a * m.d - m.b * m.c; }

Affine Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

Affine Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

// Gives exact values at whole quarter turns, where sin and cos of the radian value would leave
// tiny residues such as sin(π) ≈ 1.2e-16 instead of 0.
void SinCosDegrees(double degrees, double& sine, double& cosine)
{
    double turn = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument, so −90 stays −90 here and becomes 270, yielding sine −1
    // and cosine 0.
    if (turn < 0) turn += 360.0;
    if (turn == 0) {
        sine = 0, cosine = 1;
    } else if (turn == 90) {
        sine = 1, cosine = 0;
    } else if (turn == 180) {
        sine = 0, cosine = -1;
    } else if (turn == 270) {
        sine = -1, cosine = 0;
    } else {
        // Any other angle goes through radians as given; only the quarter-turn test uses the
        // reduced value.
        const double radians = degrees * std::numbers::pi / 180.0;
        sine = std::sin(radians);
        cosine = std::cos(radians);
    }
}

Affine RotationDegrees(double degrees)
{
    double sine = 0;
    double cosine = 1;
    SinCosDegrees(degrees, sine, cosine);
    // Maps (1,0) to (cos, sin) and (0,1) to (−sin, cos); the translation part stays zero, so the
    // rotation is about the origin.
    return {cosine, sine, -sine, cosine, 0, 0};
}

namespace {

// The tangent as sine over cosine: both are linked into every build of the
// program, while tan comes from the system's own library on Windows, so the
// same document gives the same bits everywhere.
double Tangent(double angle) { return std::sin(angle) / std::cos(angle); }


// Only these five characters count as separators; a vertical tab or a non-ASCII space stops the
// scan.
bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the attribute text from left to right; every failure names the
// position it stopped at.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t Position() const { return position_; }
    bool AtEnd() const { return position_ >= text_.size(); }
    // Returns '\0' past the end, so every character comparison simply fails there instead of
    // reading beyond the text.
    char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
    void Advance() { ++position_; }

    void SkipWhitespace()
    {
        while (!AtEnd() && IsWhitespace(text_[position_])) ++position_;
    }

    // Whitespace, at most one comma, whitespace; true when there was a comma.
    bool SkipCommaWhitespace()
    {
        SkipWhitespace();
        if (Peek() != ',') return false;
        ++position_;
        SkipWhitespace();
        return true;
    }

    // Looks at one character only, so a lone sign or point also counts; Number then fails if no
    // digits follow.
    bool AtNumber() const
    {
        const char c = Peek();
        return IsDigit(c) || c == '.' || c == '+' || c == '-';
    }

    // A number right here: sign, digits, fraction, exponent. A second point
    // ends the number, so "-.5.5" is two numbers; an "e" not followed by
    // digits is not part of it.
    double Number()
    {
        const std::size_t start = position_;
        std::size_t p = position_;
        const std::size_t n = text_.size();
        if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
        const std::size_t integerStart = p;
        while (p < n && IsDigit(text_[p])) ++p;
        const bool integerDigits = p > integerStart;
        bool fractionDigits = false;
        if (p < n && text_[p] == '.') {
            std::size_t q = p + 1;
            while (q < n && IsDigit(text_[q])) ++q;
            fractionDigits = q > p + 1;
            // "5." takes the point with it once integer digits came first; a bare point with no
            // digits on either side is left for the failure below, which reports the number's
            // start.
            if (integerDigits || fractionDigits) p = q;
        }
        if (!integerDigits && !fractionDigits) Fail(start, Expected("a number"));
        // "1e5" is read whole, but in "1em" the e and m are left unread, so a unit can follow the
        // number directly.
        if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < n && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (q < n && IsDigit(text_[q])) {
                while (q < n && IsDigit(text_[q])) ++q;
                p = q;
            }
        }
        std::size_t first = start;
        if (text_[first] == '+') ++first;  // from_chars takes no plus sign
        double value = 0;
        const auto [end, error] = std::from_chars(text_.data() + first, text_.data() + p, value);
        // A value such as 1e999 does not fit a double and fails here, reported at the start of the
        // number.
        if (error != std::errc() || end != text_.data() + p) Fail(start, "number out of range");
        // The position moves only after a successful read, so a failure leaves it at the number.
        position_ = p;
        return value;
    }

    // An arc flag: one character, 0 or 1, that needs nothing after it.
    bool Flag()
    {
        // A flag takes exactly one character, so in "a 5 5 0 11 10 10" both flags are read from
        // "11".
        const char c = Peek();
        if (c != '0' && c != '1') Fail(position_, Expected("an arc flag (0 or 1)"));
        ++position_;
        return c == '1';
    }

    // Returns an empty view when no letter is at the position; callers treat that as a missing
    // name or unit.
    std::string_view Word()
    {
        const std::size_t start = position_;
        while (!AtEnd() && IsLetter(text_[position_])) ++position_;
        return text_.substr(start, position_ - start);
    }

    // "expected X, found 'c'" or "expected X at the end".
    std::string Expected(const std::string& what) const
    {
        if (AtEnd()) return "expected " + what + " at the end";
        return "expected " + what + ", found '" + std::string(1, Peek()) + "'";
    }

    // Both throw SyntaxError, so a failed check never returns to its caller, and the caller's next
    // step may assume the check held.
    [[noreturn]] void Fail(std::size_t at, const std::string& problem) const { throw SyntaxError(at, problem); }
    [[noreturn]] void Fail(const std::string& problem) const { throw SyntaxError(position_, problem); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// A straight line as a cubic: the first control sits at the start and the second at the end, so
// the curve stays on the segment.
CubicSegment Line(Vec2 from, Vec2 to) { return {from, to, to}; }

// The quadratic from `from` over `control` to `to`, raised to a cubic.
CubicSegment Quadratic(Vec2 from, Vec2 control, Vec2 to)
{
    // Each control lies two thirds of the way from an end point toward the quadratic's control,
    // which reproduces the quadratic exactly; from (0,0) over (3,3) to (6,0) this gives (2,2) and
    // (4,2).
    return {{from.x + 2.0 / 3.0 * (control.x - from.x), from.y + 2.0 / 3.0 * (control.y - from.y)},
            {to.x + 2.0 / 3.0 * (control.x - to.x), to.y + 2.0 / 3.0 * (control.y - to.y)},
            to};
}

// Mirrors point through about: (1,2) about (3,3) gives (5,4).
Vec2 Reflect(Vec2 point, Vec2 about) { return {2 * about.x - point.x, 2 * about.y - point.y}; }

// Builds the subpaths while the path data is read.
class PathBuilder {
public:
    // Each moveto opens a fresh subpath and records its start for a later closepath.
    void MoveTo(Vec2 p)
    {
        subpaths_.push_back(Subpath{p, {}, false});
        current_ = start_ = p;
        open_ = true;
    }
    void Add(const CubicSegment& segment)
    {
        // Drawing on after a closepath starts a new subpath where it closed.
        if (!open_) MoveTo(current_);
        subpaths_.back().segments.push_back(segment);
        current_ = segment.end;
    }
    // Needs a subpath to exist; ReadPathData ensures this, because path data must begin with a
    // moveto.
    void Close()
    {
        subpaths_.back().closed = true;
        // After closing, the current point returns to the subpath's start, so relative coordinates
        // that follow count from there.
        current_ = start_;
        open_ = false;
    }
    Vec2 Current() const { return current_; }
    std::vector<Subpath> Take() { return std::move(subpaths_); }

private:
    std::vector<Subpath> subpaths_;
    Vec2 current_;
    Vec2 start_;
    bool open_ = false;
};

// ASCII only; used to compare commands regardless of their relative or absolute form.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace {

// Reads the whole path data into path, one segment or argument group per loop pass. On a syntax
// error it throws, and the complete segments added before that stay in the builder.
void ReadPathData(std::string_view data, PathBuilder& path)
{
    Scanner in(data);
    // Kept as written so that implicit repeats keep their relative or absolute form.
    char command = 0;    // the command in force, as written
    // Stored upper case so that S after c, or T after q, still reflects the earlier control point.
    char previous = 0;   // the command of the previous segment, upper case
    Vec2 lastCubicControl;
    Vec2 lastQuadraticControl;

    in.SkipWhitespace();
    while (!in.AtEnd()) {
        const std::size_t at = in.Position();
        const char c = in.Peek();
        if (IsLetter(c)) {
            in.Advance();
            in.SkipWhitespace();
            // Only the first command is checked; later letters need no moveto before them.
            if (command == 0 && c != 'M' && c != 'm') in.Fail(at, "path data must begin with a moveto (M or m)");
            command = c;
        } else if (command == 0) {
            in.Fail(at, in.Expected("a moveto (M or m)"));
        } else if (!in.AtNumber() || Upper(command) == 'Z') {
            in.Fail(at, in.Expected("a command"));
        } else if (command == 'M') {
            command = 'L';  // further pairs after a moveto are linetos
        } else if (command == 'm') {
            command = 'l';
        }

        const bool relative = command >= 'a' && command <= 'z';
        // Taken once before the segment, so in "c 1 1 2 2 3 3" all three points are offsets from
        // the same current point.
        const Vec2 base = relative ? path.Current() : Vec2{};
        // Reads one coordinate pair, with an optional comma between x and y.
        const auto point = [&] {
            const double x = in.Number();
            in.SkipCommaWhitespace();
            const double y = in.Number();
            return Vec2{base.x + x, base.y + y};
        };
        const auto next = [&] { in.SkipCommaWhitespace(); };

        const char kind = Upper(command);
        switch (kind) {
        case 'M':
            path.MoveTo(point());
            break;
        case 'L':
            path.Add(Line(path.Current(), point()));
            break;
        case 'H': {
            // For h the base is the current point, so "h 5" from (2,3) goes to (7,3); for H the
            // base is zero.
            const double x = in.Number() + base.x;
            path.Add(Line(path.Current(), {x, path.Current().y}));
            break;
        }
        case 'V': {
            const double y = in.Number() + base.y;
            path.Add(Line(path.Current(), {path.Current().x, y}));
            break;
        }
        case 'C': {
            const Vec2 c1 = point();
            next();
            const Vec2 c2 = point();
            next();
            const Vec2 end = point();
            path.Add({c1, c2, end});
            // Remembered for a following S or s, which reflects it through this segment's end.
            lastCubicControl = c2;
            break;
        }
        case 'S': {
            const Vec2 from = path.Current();
            // Without a preceding C or S, the first control point is the current point itself.
            const Vec2 c1 = previous == 'C' || previous == 'S' ? Reflect(lastCubicControl, from) : from;
            const Vec2 c2 = point();
            next();
            const Vec2 end = point();
            path.Add({c1, c2, end});
            lastCubicControl = c2;
            break;
        }
        case 'Q': {
            const Vec2 control = point();
            next();
            const Vec2 end = point();
            path.Add(Quadratic(path.Current(), control, end));
            lastQuadraticControl = control;
            break;
        }
        case 'T': {
            const Vec2 from = path.Current();
            // The same rule for quadratics: the control is reflected only after Q or T.
            const Vec2 control =
                previous == 'Q' || previous == 'T' ? Reflect(lastQuadraticControl, from) : from;
            const Vec2 end = point();
            path.Add(Quadratic(from, control, end));
            // Stores the derived control so that a chain of T commands keeps reflecting.
            lastQuadraticControl = control;
            break;
        }
        // Arc radii and rotation are never relative; only the end point takes the base.
        case 'A': {
            const double rx = in.Number();
            next();
            const double ry = in.Number();
            next();
            const double rotation = in.Number();
            next();
            const bool largeArc = in.Flag();
            next();
            const bool sweep = in.Flag();
            next();
            const Vec2 end = point();
            const Vec2 from = path.Current();
            const std::vector<CubicSegment> arc = ArcToCubics(from, rx, ry, rotation, largeArc, sweep, end);
            // An arc between equal points adds nothing, but previous still becomes 'A' below,
            // which ends any S or T reflection chain.
            for (const CubicSegment& segment : arc) path.Add(segment);
            break;
        }
        case 'Z':
            path.Close();
            break;
        default:
            in.Fail(at, "unknown command '" + std::string(1, command) + "'");
        }
        previous = kind;

        // Between one command's argument groups there may be a comma; after
        // a comma another group must follow.
        if (in.SkipCommaWhitespace() && !in.AtNumber()) in.Fail(in.Expected("a number"));
    }
}

}  // namespace

// Throws SyntaxError at the first problem, so no partial result is returned.
std::vector<Subpath> ParsePathData(std::string_view data)
{
    PathBuilder path;
    ReadPathData(data, path);
    return path.Take();
}

// Catches SyntaxError and returns the subpaths completed before the problem, with error set. A
// command whose arguments were cut short adds no segment, because segments are added only after
// all their numbers are read.
std::vector<Subpath> ParsePathDataUpToError(std::string_view data, std::optional<SyntaxError>& error)
{
    PathBuilder path;
    // Reset first, so error is empty exactly when the whole text was read.
    error.reset();
    try {
        ReadPathData(data, path);
    } catch (const SyntaxError& problem) {
        error = problem;
    }
    return path.Take();
}

// Converts an SVG elliptical arc into cubics, with the last cubic ending exactly at to.
std::vector<CubicSegment> ArcToCubics(Vec2 from, double rx, double ry, double xAxisRotationDegrees,
                                      bool largeArc, bool sweep, Vec2 to)
{
    // Coincident end points draw nothing.
    if (from == to) return {};
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius, after taking absolute values, makes the arc a straight line.
    if (rx == 0 || ry == 0) return {Line(from, to)};

    // From the end points to the centre (the SVG implementation notes'
    // conversion), in the frame where the ellipse's axes are the x and y axes.
    double sine = 0;
    double cosine = 1;
    SinCosDegrees(xAxisRotationDegrees, sine, cosine);
    const double dx = (from.x - to.x) / 2;
    const double dy = (from.y - to.y) / 2;
    const double x1 = cosine * dx + sine * dy;
    const double y1 = -sine * dx + cosine * dy;
    const double reach = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to reach both ends are scaled up just enough: from (0,0) to (10,0) with rx =
    // ry = 1, reach is 25, so both radii become 5.
    if (reach > 1) {
        rx *= std::sqrt(reach);
        ry *= std::sqrt(reach);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Clamped at zero because rounding after the scaling above can make the numerator slightly
    // negative; in the example the numerator is 0 and the centre is the midpoint (5,0).
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    // The sign chooses between the two centres that fit both ends; equal flags take the negated
    // factor.
    if (largeArc == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const Vec2 centre{cosine * cx1 - sine * cy1 + (from.x + to.x) / 2, sine * cx1 + cosine * cy1 + (from.y + to.y) / 2};

    // These are unit-circle angles once divided by the radii; in the example the start angle is π
    // and the end angle is 0.
    const double startAngle = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    const double endAngle = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    double sweepAngle = endAngle - startAngle;
    // Makes the sign of the sweep match the sweep flag: the example's −π becomes π when sweep is
    // set.
    if (sweep && sweepAngle < 0) sweepAngle += 2 * std::numbers::pi;
    if (!sweep && sweepAngle > 0) sweepAngle -= 2 * std::numbers::pi;
    // Coordinates too large to compute with: keep at least the end point.
    if (!std::isfinite(sweepAngle) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return {Line(from, to)};

    // One cubic per quarter turn or less; a cubic whose control arms are
    // 4/3 tan(θ/4) of the radius long follows an arc of θ closely.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepAngle) / (std::numbers::pi / 2) - 1e-9)));
    // With the example's π sweep, pieces is 2 and each step is π/2. The 1e-9 keeps a sweep of
    // exactly a quarter turn, rounded slightly over, from taking a second piece.
    const double step = sweepAngle / pieces;
    // Multiplies the tangent vectors below, which already carry the radii, so no further scaling
    // by radius is needed.
    const double arm = 4.0 / 3.0 * Tangent(step / 4);
    // The point at a parametric angle on the rotated ellipse.
    const auto at = [&](double angle) {
        const double x = rx * std::cos(angle);
        const double y = ry * std::sin(angle);
        return Vec2{centre.x + cosine * x - sine * y, centre.y + sine * x + cosine * y};
    };
    // The derivative of at with respect to the angle, giving the direction of each control arm.
    const auto tangent = [&](double angle) {
        const double x = -rx * std::sin(angle);
        const double y = ry * std::cos(angle);
        return Vec2{cosine * x - sine * y, sine * x + cosine * y};
    };
    std::vector<CubicSegment> result;
    Vec2 start = from;
    for (int i = 0; i < pieces; ++i) {
        const double a0 = startAngle + step * i;
        // The last piece uses the exact sweep end and the given to point, so rounding in step * i
        // leaves no gap before the next command.
        const double a1 = i + 1 == pieces ? startAngle + sweepAngle : a0 + step;
        const Vec2 end = i + 1 == pieces ? to : at(a1);
        const Vec2 t0 = tangent(a0);
        const Vec2 t1 = tangent(a1);
        result.push_back({{start.x + arm * t0.x, start.y + arm * t0.y}, {end.x - arm * t1.x, end.y - arm * t1.y}, end});
        // Each piece starts where the previous one ended.
        start = end;
    }
    return result;
}

// Reads a transform list into one matrix; the leftmost transform ends up outermost, so
// "translate(10) scale(2)" maps (1,0) to (12,0).
Affine ParseTransform(std::string_view text)
{
    Scanner in(text);
    Affine result;
    in.SkipWhitespace();
    while (!in.AtEnd()) {
        const std::size_t at = in.Position();
        const std::string_view name = in.Word();
        // Only letters form a name, so a stray digit or sign here fails with the list of known
        // transforms.
        if (name.empty()) in.Fail(in.Expected("a transform (matrix, translate, scale, rotate, skewX or skewY)"));
        in.SkipWhitespace();
        if (in.Peek() != '(') in.Fail(in.Expected("'('"));
        in.Advance();
        in.SkipWhitespace();
        // At least one number is required inside the parentheses, so "scale()" fails here.
        std::vector<double> arguments{in.Number()};
        for (;;) {
            const bool comma = in.SkipCommaWhitespace();
            // Without a comma, a closing parenthesis ends the arguments; after a comma another
            // number must follow.
            if (!comma && in.Peek() == ')') break;
            if (!comma && !in.AtNumber()) in.Fail(in.Expected("')'"));
            arguments.push_back(in.Number());
        }
        // Consumes the ')' that the loop stopped at.
        in.Advance();

        const std::size_t n = arguments.size();
        const auto arity = [&](bool ok, const char* counts) {
            // Checked before any v[...] is read, so the indexing below stays within the arguments.
            if (!ok)
                in.Fail(at, std::string(name) + " takes " + counts + ", not " + std::to_string(n));
        };
        const std::vector<double>& v = arguments;
        Affine step;
        if (name == "matrix") {
            arity(n == 6, "6 numbers");
            step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate") {
            arity(n == 1 || n == 2, "1 or 2 numbers");
            step = Translation(v[0], n == 2 ? v[1] : 0.0);
        } else if (name == "scale") {
            arity(n == 1 || n == 2, "1 or 2 numbers");
            // scale with one number scales both axes alike.
            step = Scaling(v[0], n == 2 ? v[1] : v[0]);
        } else if (name == "rotate") {
            arity(n == 1 || n == 3, "1 or 3 numbers");
            step = RotationDegrees(v[0]);
            // Moves the centre to the origin, rotates, and moves it back, so the point (v[1],
            // v[2]) stays fixed.
            if (n == 3) step = Translation(v[1], v[2]) * step * Translation(-v[1], -v[2]);
        } else if (name == "skewX") {
            arity(n == 1, "1 number");
            // Angles are in degrees; skewX(45) gives c of about 1, shifting x by y.
            step = {1, 0, Tangent(v[0] * std::numbers::pi / 180.0), 1, 0, 0};
        } else if (name == "skewY") {
            arity(n == 1, "1 number");
            step = {1, Tangent(v[0] * std::numbers::pi / 180.0), 0, 1, 0, 0};
        } else {
            in.Fail(at, "unknown transform \"" + std::string(name) + "\"");
        }
        // Multiplying on the right makes each later transform act on points before the earlier
        // ones do.
        result = result * step;
        // Transforms may be separated by whitespace, one comma or nothing, but a trailing comma
        // fails.
        if (in.SkipCommaWhitespace() && in.AtEnd()) in.Fail(in.Expected("a transform"));
    }
    return result;
}

// Whitespace and at most one comma separate numbers; blank text gives an empty list, while "1,,2"
// and "1," fail.
std::vector<double> ParseNumberList(std::string_view text)
{
    Scanner in(text);
    std::vector<double> numbers;
    in.SkipWhitespace();
    while (!in.AtEnd()) {
        numbers.push_back(in.Number());
        if (in.SkipCommaWhitespace() && in.AtEnd()) in.Fail(in.Expected("a number"));
    }
    return numbers;
}

// A number with an optional unit directly after it: "%", a run of letters, or an empty unit when
// neither follows.
Length ParseLength(std::string_view text)
{
    Scanner in(text);
    in.SkipWhitespace();
    Length length;
    length.value = in.Number();
    if (in.Peek() == '%') {
        in.Advance();
        length.unit = "%";
    } else {
        // A space between number and unit leaves the unit empty, and "10 px" then fails below at
        // the 'p'.
        length.unit = in.Word();
    }
    in.SkipWhitespace();
    if (!in.AtEnd()) in.Fail(in.Expected("the end"));
    return length;
}

}  // namespace host::svg
