// Style sheets and the cascade: a hand-written scanner over the CSS text in
// one pass (comments, strings and nested blocks kept track of, so that
// garbage costs linear time and ends where CSS says), selectors parsed into
// compounds, rules indexed by their rightmost compound's key.
#include "host/svg/css.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace host::css {

namespace {

using detail::Compound;
using detail::Declaration;
using detail::Selector;
using detail::Simple;

// Shorthand for the not-found position that string_view's find returns; every search in the file
// tests against it.
constexpr std::size_t kNone = std::string_view::npos;

// Property names, indexed by the Property enum's values: Name and PropertyNamed cast between index
// and enum, so this order must follow that enum's.
constexpr const char* kNames[kPropertyCount] = {
    "fill", "stroke", "stroke-width", "display", "visibility", "font-size", "text-anchor",
};
// Each property's initial value, parallel to kNames; Specify substitutes it when the winning value
// is the keyword initial, so an initial fill becomes black.
constexpr const char* kInitial[kPropertyCount] = {
    "black", "none", "1", "inline", "visible", "medium", "start",
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Any byte at or above 0x80 counts as a name start, so every byte of a multi-byte UTF-8 character
// is taken into identifiers without decoding.
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII-only comparison that ignores case; bytes outside A–Z must match exactly, and texts of
// different sizes never match.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

// Only the whitespace characters that IsSpace accepts are removed; an all-space text comes back
// empty.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The element's name without its namespace prefix.
std::string_view LocalName(pugi::xml_node element)
{
    const std::string_view name = element.name();
    const std::size_t colon = name.find(':');
    // "svg:rect" gives "rect"; a name without a colon comes back whole.
    return colon == kNone ? name : name.substr(colon + 1);
}

// ---- Scanning ----------------------------------------------------------

// Past the comment that starts at i; an unterminated one runs to the end.
std::size_t SkipComment(std::string_view text, std::size_t i)
{
    const std::size_t end = text.find("*/", i + 2);
    return end == kNone ? text.size() : end + 2;
}

bool CommentAt(std::string_view text, std::size_t i)
{
    // Needs two characters, so a lone slash at the end of the text is never a comment.
    return i + 1 < text.size() && text[i] == '/' && text[i + 1] == '*';
}

// Past the string that starts at i. It ends at its closing quote, at a
// newline (a bad string: *bad is set) or at the end of the text.
std::size_t SkipString(std::string_view text, std::size_t i, bool* bad = nullptr)
{
    const char quote = text[i++];
    while (i < text.size()) {
        const char c = text[i];
        if (c == quote) return i + 1;
        if (c == '\n' || c == '\r' || c == '\f') {
            if (bad) *bad = true;
            return i;
        }
        // A backslash skips the character after it, newline included, so an escaped quote or
        // newline does not end the string; if that jump passes the end, the loop stops and the
        // text's size is returned.
        i += c == '\\' ? 2 : 1;
    }
    return text.size();
}

// From i to the first of `stops` that is outside comments, strings, escapes
// and (), [] and {} blocks; the text's size if there is none. A closing
// bracket that closes nothing open is an ordinary character.
std::size_t ScanTo(std::string_view text, std::size_t i, std::string_view stops)
{
    // Stack of the closing brackets awaited, innermost last; stops are honoured only while it is
    // empty, that is at nesting depth zero.
    std::string closers;
    while (i < text.size()) {
        const char c = text[i];
        if (closers.empty() && stops.find(c) != kNone) return i;
        if (CommentAt(text, i)) {
            i = SkipComment(text, i);
            continue;
        }
        if (c == '"' || c == '\'') {
            i = SkipString(text, i);
            continue;
        }
        if (c == '\\') {
            // A backslash before a newline is not an escape, so only the backslash is passed;
            // otherwise the escaped character is skipped too, even when it is a stop or a bracket.
            i += i + 1 < text.size() && text[i + 1] != '\n' ? 2 : 1;
            continue;
        }
        if (c == '(') {
            closers.push_back(')');
        } else if (c == '[') {
            closers.push_back(']');
        } else if (c == '{') {
            closers.push_back('}');
        } else if (!closers.empty() && c == closers.back()) {
            closers.pop_back();
        }
        ++i;
    }
    return text.size();
}

// Past whitespace and comments from i; *sawSpace tells whether there was
// whitespace (comments alone separate nothing in a selector).
std::size_t SkipSpace(std::string_view text, std::size_t i, bool* sawSpace = nullptr)
{
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            if (sawSpace) *sawSpace = true;
            ++i;
        } else if (CommentAt(text, i)) {
            i = SkipComment(text, i);
        } else {
            break;
        }
    }
    return i;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    // NUL, surrogate halves and values past the Unicode maximum are written as the replacement
    // character U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    // UTF-8: one byte below 0x80, two below 0x800, three below 0x10000, four above; U+00E9 becomes
    // the bytes C3 A9.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool EscapeAt(std::string_view text, std::size_t i)
{
    // A backslash followed by a newline, carriage return or form feed, or standing last in the
    // text, starts no escape.
    return i + 1 < text.size() && text[i] == '\\' && text[i + 1] != '\n' && text[i + 1] != '\r' &&
           text[i + 1] != '\f';
}

// Decodes the escape whose backslash is at i (EscapeAt holds) into out;
// returns the position after it.
std::size_t ConsumeEscape(std::string_view text, std::size_t i, std::string& out)
{
    ++i;
    // A character that is not a hex digit stands for itself, so "\." gives a literal dot.
    if (!IsHex(text[i])) {
        out.push_back(text[i]);
        return i + 1;
    }
    std::uint32_t code = 0;
    // At most six hex digits are read; "\41 x" decodes to A followed by x, because the one
    // whitespace after the digits belongs to the escape.
    for (int digits = 0; digits < 6 && i < text.size() && IsHex(text[i]); ++digits, ++i) {
        const char c = Lower(text[i]);
        code = code * 16 + static_cast<std::uint32_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
    }
    if (i < text.size() && IsSpace(text[i])) {
        // A CR LF pair counts as one whitespace and is taken whole.
        i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    }
    AppendUtf8(out, code);
    return i;
}

// An identifier starts with a name-start character or an escape, or with a hyphen followed by
// another hyphen, a name start or an escape; a digit or a lone hyphen starts none.
bool IdentAt(std::string_view text, std::size_t i)
{
    if (i >= text.size()) return false;
    if (text[i] == '-') {
        return i + 1 < text.size() && (text[i + 1] == '-' || IsNameStart(text[i + 1]) || EscapeAt(text, i + 1));
    }
    return IsNameStart(text[i]) || EscapeAt(text, i);
}

// The identifier at i (IdentAt holds), escapes decoded.
std::string ConsumeIdent(std::string_view text, std::size_t& i)
{
    std::string out;
    // Name characters are copied as they stand and escapes decoded; the loop stops at the first
    // other character and leaves i there.
    while (i < text.size()) {
        if (IsNameChar(text[i])) {
            out.push_back(text[i++]);
        } else if (EscapeAt(text, i)) {
            i = ConsumeEscape(text, i, out);
        } else {
            break;
        }
    }
    return out;
}

// The string at i, escapes decoded; nullopt for a bad string.
std::optional<std::string> ConsumeString(std::string_view text, std::size_t& i)
{
    // Like SkipString but decoding; a string cut off by the end of the text is still returned with
    // what it holds.
    const char quote = text[i++];
    std::string out;
    while (i < text.size()) {
        const char c = text[i];
        if (c == quote) {
            ++i;
            return out;
        }
        if (c == '\n' || c == '\r' || c == '\f') return std::nullopt;
        if (c == '\\') {
            // A backslash that ends the text is dropped.
            if (i + 1 >= text.size()) {
                ++i;
            } else if (text[i + 1] == '\n' || text[i + 1] == '\f') {
                i += 2;
            } else if (text[i + 1] == '\r') {
                i += i + 2 < text.size() && text[i + 2] == '\n' ? 3 : 2;
            } else {
                i = ConsumeEscape(text, i, out);
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// ---- Declarations ------------------------------------------------------

struct Value {
    // The cleaned value text, and whether it carried !important before CleanValue took it off.
    std::string text;
    bool important = false;
};

// A declaration's value as the cascade keeps it: comments left out, runs of
// whitespace made one space, trimmed, !important taken off. nullopt where
// CSS finds it invalid: empty, a bad string, a closing bracket that closes
// nothing, a stray !.
std::optional<Value> CleanValue(std::string_view raw)
{
    Value value;
    std::string& out = value.text;
    std::string closers;
    // space records pending whitespace; one space is written only before the next visible
    // character and only once out holds something, so leading and trailing runs vanish.
    bool space = false;
    std::size_t bangs = 0;
    // bang is where in out the last top-level ! stands; bangs counts them, and a ! inside brackets
    // is not counted.
    std::size_t bang = 0;
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (IsSpace(c)) {
            space = true;
            ++i;
            continue;
        }
        if (CommentAt(raw, i)) {
            i = SkipComment(raw, i);
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        if (c == '"' || c == '\'') {
            bool bad = false;
            const std::size_t end = SkipString(raw, i, &bad);
            if (bad) return std::nullopt;
            // Strings are kept with their quotes, undecoded.
            out.append(raw.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '\\') {
            // An escape is kept raw together with the one character after it, so an escaped
            // bracket or ! takes no part in the checks below.
            const std::size_t end = std::min(raw.size(), i + 2);
            out.append(raw.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '(') {
            closers.push_back(')');
        } else if (c == '[') {
            closers.push_back(']');
        } else if (c == '{') {
            closers.push_back('}');
        } else if (c == ')' || c == ']' || c == '}') {
            if (closers.empty()) return std::nullopt;
            // A closer that differs from the innermost awaited one is kept as text and closes
            // nothing.
            if (c == closers.back()) closers.pop_back();
        } else if (c == '!' && closers.empty()) {
            ++bangs;
            bang = out.size();
        }
        out.push_back(c);
        ++i;
    }
    if (bangs > 1) return std::nullopt;
    if (bangs == 1) {
        // Example: "  red  !IMPORTANT " builds "red !IMPORTANT" with bang at 4; the rest after the
        // ! matches important ignoring case, so out is cut to "red ", the trailing space dropped,
        // and red is returned as important.
        if (!EqualsNoCase(Trim(std::string_view(out).substr(bang + 1)), "important")) return std::nullopt;
        value.important = true;
        out.resize(bang);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    // Covers an empty declaration and a bare "!important" alike.
    if (out.empty()) return std::nullopt;
    return value;
}

// How a CSS-wide keyword resolves in Specify; None for any ordinary value.
enum class Keyword { None, Inherit, Initial };

// inherit, unset and revert all come to the parent's value for the
// inherited properties; display's only effect here, none, hides the
// subtree whatever its descendants say, so it may be taken the same way.
Keyword WideKeyword(std::string_view value)
{
    if (EqualsNoCase(value, "inherit") || EqualsNoCase(value, "unset") || EqualsNoCase(value, "revert") ||
        EqualsNoCase(value, "revert-layer")) {
        return Keyword::Inherit;
    }
    if (EqualsNoCase(value, "initial")) return Keyword::Initial;
    return Keyword::None;
}

// Expects the name already lower-cased, as ParseDeclarations provides; a linear search over the
// kPropertyCount names.
std::optional<Property> PropertyNamed(std::string_view lowerName)
{
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
        if (lowerName == kNames[p]) return static_cast<Property>(p);
    }
    return std::nullopt;
}

// Whether text starts with a number, setting end just past it: an optional +, digits, and a
// fraction that needs a digit after the dot. "1.5px" gives end 3, ".5" is a number, "5." is not.
bool IsNumber(std::string_view text, std::size_t& end)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    bool digits = i > start;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == fraction) return false;
        digits = true;
    }
    end = i;
    return digits;
}

bool IsFontPreamble(std::string_view token)
{
    static constexpr std::string_view kWords[] = {
        "normal",          "italic",         "oblique",   "small-caps",     "bold",
        "bolder",          "lighter",        "condensed", "semi-condensed", "extra-condensed",
        "ultra-condensed", "semi-expanded",  "expanded",  "extra-expanded", "ultra-expanded",
    };
    for (std::string_view word : kWords) {
        if (EqualsNoCase(token, word)) return true;
    }
    std::size_t end = 0;
    // A number-only token is a font weight from 1 to 1000; "400" passes, "400px" and "0" do not.
    if (!IsNumber(token, end) || end != token.size()) return false;
    const double weight = std::atof(std::string(token).c_str());
    return weight >= 1 && weight <= 1000;
}

bool IsFontSize(std::string_view token)
{
    static constexpr std::string_view kWords[] = {
        "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large", "larger", "smaller",
    };
    for (std::string_view word : kWords) {
        if (EqualsNoCase(token, word)) return true;
    }
    static constexpr std::string_view kFunctions[] = {"calc(", "min(", "max(", "clamp("};
    for (std::string_view function : kFunctions) {
        // A token that begins with calc(, min(, max( or clamp( and has more after it is taken as a
        // size without checking its contents.
        if (token.size() > function.size() && EqualsNoCase(token.substr(0, function.size()), function)) return true;
    }
    std::size_t end = 0;
    if (!IsNumber(token, end)) return false;
    const std::string_view unit = token.substr(end);
    if (unit == "%") return true;
    // A unitless size must be zero: "0" and "+0." pass, "12" does not.
    if (unit.empty()) return token.find_first_not_of("+0.") == kNone;
    // Any run of letters counts as a unit, so "12px" and "2em" pass without the unit's name being
    // checked.
    return std::all_of(unit.begin(), unit.end(), IsLetter);
}

// The font-size that the font shorthand's value sets: [style, variant,
// weight, stretch] size[/line-height] family. nullopt where the value is
// not of that form or is left to custom properties.
std::optional<std::string> FontSizeOfFont(std::string_view value)
{
    // A CSS-wide keyword given to font passes through whole and reaches font-size as that keyword.
    if (WideKeyword(value) != Keyword::None) return std::string(value);
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    // Splits on spaces, which CleanValue has already made single, and makes each slash its own
    // token; ScanTo keeps parentheses and strings whole inside a token.
    while (i < value.size()) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        if (value[i] == '/') {
            tokens.push_back(value.substr(i++, 1));
            continue;
        }
        const std::size_t end = ScanTo(value, i, " /");
        tokens.push_back(value.substr(i, end - i));
        i = end;
    }
    for (std::string_view token : tokens) {
        // A var( anywhere in a token, ignoring case, means the size cannot be known from the text.
        for (std::size_t at = token.find('('); at != kNone; at = token.find('(', at + 1)) {
            if (at >= 3 && EqualsNoCase(token.substr(at - 3, 3), "var")) return std::nullopt;
        }
    }
    std::size_t t = 0;
    while (t < tokens.size() && t < 4 && IsFontPreamble(tokens[t])) ++t;
    if (t >= tokens.size() || !IsFontSize(tokens[t])) return std::nullopt;
    const std::string_view size = tokens[t++];
    // A slash after the size is skipped together with the line height after it.
    if (t < tokens.size() && tokens[t] == "/") t += 2;
    // A family must follow. Example: "italic bold 12px/1.5 serif" gives tokens italic, bold, 12px,
    // /, 1.5, serif; t stops at 2, the size is 12px, t moves past / and 1.5 onto serif, and 12px
    // is returned. "12px" alone gives nullopt.
    if (t >= tokens.size()) return std::nullopt;
    return std::string(size);
}

// Calls add(property, value) for each declaration of the properties read
// here in a declaration list (a rule's block or a style attribute), in
// order. Nested rules and at-rules are skipped.
template <typename Add>
void ParseDeclarations(std::string_view text, Add&& add)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Comments and whitespace before a declaration are passed before its name is looked for.
        i = SkipSpace(text, i);
        if (i >= text.size()) break;
        if (text[i] == ';') {
            ++i;
            continue;
        }
        const std::size_t end = ScanTo(text, i, ";{");
        if (end < text.size() && text[end] == '{') {
            // A block met before any semicolon is a nested rule, and everything through its
            // matching close brace is dropped; an unclosed one runs to the end of the text.
            i = std::min(text.size(), ScanTo(text, end + 1, "}") + 1);
            continue;
        }
        const std::string_view declaration = text.substr(i, end - i);
        i = end + 1;

        std::size_t at = 0;
        // Text without an identifier first, or without a colon after the name, is dropped up to
        // its semicolon.
        if (!IdentAt(declaration, at)) continue;
        const std::string name = LowerCase(ConsumeIdent(declaration, at));
        at = SkipSpace(declaration, at);
        if (at >= declaration.size() || declaration[at] != ':') continue;
        std::optional<Value> value = CleanValue(declaration.substr(at + 1));
        if (!value) continue;
        // Of the font shorthand only the font-size it implies is kept, with the shorthand's
        // importance.
        if (name == "font") {
            if (std::optional<std::string> size = FontSizeOfFont(value->text)) {
                add(Property::FontSize, Value{std::move(*size), value->important});
            }
        } else if (std::optional<Property> property = PropertyNamed(name)) {
            add(*property, std::move(*value));
        }
    }
}

// ---- Selectors ---------------------------------------------------------

class SelectorParser {
public:
    // One position, i_, runs over text_; each method starts where the previous one stopped and
    // moves it forward.
    explicit SelectorParser(std::string_view text) : text_(text) {}

    // The complex selectors of a selector list; nullopt if any part of it
    // is invalid or unsupported.
    std::optional<std::vector<Selector>> List()
    {
        std::vector<Selector> selectors;
        while (true) {
            i_ = SkipSpace(text_, i_);
            std::optional<Selector> selector = Complex();
            if (!selector) return std::nullopt;
            selectors.push_back(std::move(*selector));
            // Complex returns only at the end or at a comma, so here i_ is on a comma. Example:
            // "a, b" yields two selectors, while "a," fails because nothing after the comma forms
            // a compound.
            if (i_ >= text_.size()) return selectors;
            ++i_;  // the comma Complex stopped at
        }
    }

private:
    std::optional<Selector> Complex()
    {
        Selector selector;
        while (true) {
            std::optional<Compound> compound = CompoundSelector();
            if (!compound) return std::nullopt;
            bool space = false;
            i_ = SkipSpace(text_, i_, &space);
            // Whitespace before a comma or at the end is allowed.
            if (i_ >= text_.size() || text_[i_] == ',') {
                selector.compounds.push_back(std::move(*compound));
                return selector;
            }
            // A '>' marks the compound on its left as having to be the parent of the element the
            // next compound matches.
            if (text_[i_] == '>') {
                compound->child = true;
                i_ = SkipSpace(text_, i_ + 1);
            } else if (!space || text_[i_] == '+' || text_[i_] == '~') {
                return std::nullopt;
            }
            selector.compounds.push_back(std::move(*compound));
        }
    }

    std::optional<Compound> CompoundSelector()
    {
        Compound compound;
        bool any = false;
        // A '*' adds no simple selector and only marks the compound as non-empty, so "*" alone has
        // specificity 0 and goes to the universal bucket.
        if (i_ < text_.size() && text_[i_] == '*') {
            ++i_;
            any = true;
        } else if (IdentAt(text_, i_)) {
            compound.simples.push_back({Simple::Kind::Type, Simple::Match::Exists, false, ConsumeIdent(text_, i_), {}});
            any = true;
        }
        // A type or * followed by | is a namespace prefix, which is not supported.
        if (i_ < text_.size() && text_[i_] == '|') return std::nullopt;  // namespaces
        while (true) {
            while (CommentAt(text_, i_)) i_ = SkipComment(text_, i_);
            if (i_ >= text_.size()) break;
            const char c = text_[i_];
            if (c == '#' || c == '.') {
                ++i_;
                if (!IdentAt(text_, i_)) return std::nullopt;
                compound.simples.push_back(
                    {c == '#' ? Simple::Kind::Id : Simple::Kind::Class, Simple::Match::Exists, false, ConsumeIdent(text_, i_), {}});
            } else if (c == '[') {
                std::optional<Simple> attribute = Attribute();
                if (!attribute) return std::nullopt;
                compound.simples.push_back(std::move(*attribute));
            } else if (c == ':') {
                ++i_;
                // "::before" is rejected here because the second colon starts no identifier.
                if (!IdentAt(text_, i_)) return std::nullopt;  // pseudo-elements among others
                const std::string name = LowerCase(ConsumeIdent(text_, i_));
                // Functional pseudo-classes such as :not() are rejected.
                if (i_ < text_.size() && text_[i_] == '(') return std::nullopt;
                Simple::Kind kind;
                if (name == "root") {
                    kind = Simple::Kind::Root;
                } else if (name == "first-child") {
                    kind = Simple::Kind::FirstChild;
                } else if (name == "last-child") {
                    kind = Simple::Kind::LastChild;
                } else if (name == "only-child") {
                    kind = Simple::Kind::OnlyChild;
                } else {
                    return std::nullopt;
                }
                compound.simples.push_back({kind, Simple::Match::Exists, false, {}, {}});
            } else {
                break;
            }
            any = true;
        }
        // A compound must hold something, so an empty one, as after a leading '>', makes the
        // selector invalid.
        if (!any) return std::nullopt;
        return compound;
    }

    std::optional<Simple> Attribute()
    {
        Simple simple{Simple::Kind::Attribute, Simple::Match::Exists, false, {}, {}};
        // Whitespace is allowed just inside the bracket and around the operator and the value.
        i_ = SkipSpace(text_, i_ + 1);
        if (!IdentAt(text_, i_)) return std::nullopt;
        simple.name = ConsumeIdent(text_, i_);
        // "[ns|attr]" is a namespaced attribute and unsupported, while "[lang|=en]" goes on to the
        // operator table.
        if (i_ + 1 < text_.size() && text_[i_] == '|' && text_[i_ + 1] != '=') return std::nullopt;
        i_ = SkipSpace(text_, i_);
        if (i_ >= text_.size()) return std::nullopt;
        if (text_[i_] == ']') {
            ++i_;
            return simple;
        }
        static constexpr std::pair<std::string_view, Simple::Match> kOperators[] = {
            {"=", Simple::Match::Equals},  {"~=", Simple::Match::Includes}, {"|=", Simple::Match::DashMatch},
            {"^=", Simple::Match::Prefix}, {"$=", Simple::Match::Suffix},   {"*=", Simple::Match::Substring},
        };
        bool found = false;
        for (const auto& [text, match] : kOperators) {
            // Two-character operators match only where their first character is present, so "="
            // cannot take the end of "~=".
            if (text_.substr(i_, text.size()) == text) {
                simple.match = match;
                i_ += text.size();
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
        i_ = SkipSpace(text_, i_);
        if (i_ < text_.size() && (text_[i_] == '"' || text_[i_] == '\'')) {
            std::optional<std::string> value = ConsumeString(text_, i_);
            if (!value) return std::nullopt;
            simple.value = std::move(*value);
        } else if (IdentAt(text_, i_)) {
            simple.value = ConsumeIdent(text_, i_);
        } else {
            return std::nullopt;
        }
        i_ = SkipSpace(text_, i_);
        // An optional flag: i makes matching ignore ASCII case, s keeps it exact, and any other
        // flag is invalid.
        if (IdentAt(text_, i_)) {
            const std::string flag = LowerCase(ConsumeIdent(text_, i_));
            if (flag != "i" && flag != "s") return std::nullopt;
            simple.ignoreCase = flag == "i";
            i_ = SkipSpace(text_, i_);
        }
        if (i_ >= text_.size() || text_[i_] != ']') return std::nullopt;
        ++i_;
        return simple;
    }

    std::string_view text_;
    std::size_t i_ = 0;
};

// Packs the counts into one number that orders like the (ids, classes, types) triple: ten bits
// each, capped at 1023 so no field spills into the next. Attribute and pseudo-class selectors
// count as classes. Example: "#a .b c" gives (1 << 20) | (1 << 10) | 1 = 1049601.
std::uint32_t Specificity(const Selector& selector)
{
    std::uint32_t ids = 0, classes = 0, types = 0;
    for (const Compound& compound : selector.compounds) {
        for (const Simple& simple : compound.simples) {
            switch (simple.kind) {
            case Simple::Kind::Id: ++ids; break;
            case Simple::Kind::Type: ++types; break;
            default: ++classes; break;
            }
        }
    }
    return std::min(ids, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
}

// ---- Matching ----------------------------------------------------------

template <typename Each>
void ForEachClass(std::string_view list, Each&& each)
{
    // Splits on whitespace; runs of it, and leading or trailing whitespace, yield no empty items.
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsSpace(list[i])) ++i;
        const std::size_t start = i;
        while (i < list.size() && !IsSpace(list[i])) ++i;
        if (i > start) each(list.substr(start, i - start));
    }
}

bool HasClass(pugi::xml_node element, std::string_view name)
{
    bool found = false;
    // found stays true once set, so the whole list is still walked after a hit.
    ForEachClass(element.attribute("class").value(), [&](std::string_view item) { found = found || item == name; });
    return found;
}

bool Same(std::string_view a, std::string_view b, bool ignoreCase) { return ignoreCase ? EqualsNoCase(a, b) : a == b; }

bool AttributeMatches(const Simple& simple, std::string_view value)
{
    const std::string_view wanted = simple.value;
    const bool nocase = simple.ignoreCase;
    switch (simple.match) {
    case Simple::Match::Exists: return true;
    case Simple::Match::Equals: return Same(value, wanted, nocase);
    case Simple::Match::Includes: {
        // A ~= value that is empty or holds whitespace can never equal one word, so it matches
        // nothing.
        if (wanted.empty() || std::any_of(wanted.begin(), wanted.end(), IsSpace)) return false;
        bool found = false;
        ForEachClass(value, [&](std::string_view item) { found = found || Same(item, wanted, nocase); });
        return found;
    }
    case Simple::Match::DashMatch:
        // |= matches the exact value or the value followed by a hyphen: "en" matches "en" and
        // "en-US" but not "english".
        return Same(value, wanted, nocase) ||
               (value.size() > wanted.size() && value[wanted.size()] == '-' &&
                Same(value.substr(0, wanted.size()), wanted, nocase));
    case Simple::Match::Prefix:
        // An empty wanted matches nothing for ^=, $= and *= alike.
        return !wanted.empty() && value.size() >= wanted.size() && Same(value.substr(0, wanted.size()), wanted, nocase);
    case Simple::Match::Suffix:
        return !wanted.empty() && value.size() >= wanted.size() &&
               Same(value.substr(value.size() - wanted.size()), wanted, nocase);
    case Simple::Match::Substring:
        if (wanted.empty() || value.size() < wanted.size()) return false;
        // Tries every start position, so the cost is the value's length times wanted's.
        for (std::size_t at = 0; at + wanted.size() <= value.size(); ++at) {
            if (Same(value.substr(at, wanted.size()), wanted, nocase)) return true;
        }
        return false;
    }
    return false;
}

// Passes text, comment and other non-element siblings; gives a null node when no element comes
// before.
pugi::xml_node PreviousElement(pugi::xml_node node)
{
    do node = node.previous_sibling();
    while (node && node.type() != pugi::node_element);
    return node;
}

pugi::xml_node NextElement(pugi::xml_node node)
{
    do node = node.next_sibling();
    while (node && node.type() != pugi::node_element);
    return node;
}

// The element's parent element; none at the document element.
pugi::xml_node ParentElement(pugi::xml_node node)
{
    const pugi::xml_node parent = node.parent();
    // Gives a null node above the document element, which stops the ancestor walks in Matches.
    return parent.type() == pugi::node_element ? parent : pugi::xml_node();
}

bool CompoundMatches(const Compound& compound, pugi::xml_node element)
{
    for (const Simple& simple : compound.simples) {
        bool matches = false;
        switch (simple.kind) {
        // Type selectors compare with the local name, case kept, so "rect" matches an svg:rect
        // element.
        case Simple::Kind::Type: matches = LocalName(element) == simple.name; break;
        case Simple::Kind::Id: matches = simple.name == element.attribute("id").value(); break;
        case Simple::Kind::Class: matches = HasClass(element, simple.name); break;
        case Simple::Kind::Attribute: {
            const pugi::xml_attribute attribute = element.attribute(simple.name.c_str());
            matches = attribute && AttributeMatches(simple, attribute.value());
            break;
        }
        // :root means an element whose parent is the document node itself.
        case Simple::Kind::Root: matches = element.parent().type() == pugi::node_document; break;
        // Only element siblings count, so text or comments beside an element do not stop it from
        // being first or last.
        case Simple::Kind::FirstChild: matches = !PreviousElement(element); break;
        case Simple::Kind::LastChild: matches = !NextElement(element); break;
        case Simple::Kind::OnlyChild: matches = !PreviousElement(element) && !NextElement(element); break;
        }
        // Every simple selector must match; a compound with none, from a bare *, matches any
        // element.
        if (!matches) return false;
    }
    return true;
}

// Whether the selector matches the element, right to left. For compound j
// (all but the rightmost) candidates[j] is the ancestor being tried. When a
// chain of child combinators fails, the search goes on from the closest
// descendant combinator to its left, with that compound's next ancestor;
// when a compound runs out of ancestors, nothing further up can match and
// the selector fails. Each compound's candidates only move up between such
// restarts, so the cost is bounded by the depth times the compounds.
bool Matches(const Selector& selector, pugi::xml_node element, std::vector<pugi::xml_node>& candidates)
{
    const std::vector<Compound>& compounds = selector.compounds;
    // Every selector SelectorParser yields holds at least one compound, so last is a valid index.
    const std::size_t last = compounds.size() - 1;
    if (!CompoundMatches(compounds[last], element)) return false;
    if (last == 0) return true;
    // candidates is the caller's scratch vector, reused between calls so matching does not
    // allocate each time.
    candidates.resize(last);
    std::size_t j = last - 1;
    candidates[j] = ParentElement(element);
    while (true) {
        const pugi::xml_node candidate = candidates[j];
        if (!candidate) return false;
        if (CompoundMatches(compounds[j], candidate)) {
            if (j == 0) return true;
            --j;
            candidates[j] = ParentElement(candidate);
            continue;
        }
        // Across a descendant combinator the same compound is tried on the next ancestor up.
        if (!compounds[j].child) {
            candidates[j] = ParentElement(candidate);
            continue;
        }
        // Back to the closest descendant combinator on the right.
        do {
            // Moves right past compounds joined by '>' to the first one followed by a descendant
            // combinator; reaching the rightmost means no restart is left. Example: for "a > b c",
            // when a fails on the parent of b's match, j goes back to b, which is tried one level
            // above where it matched.
            if (++j == last) return false;
        } while (compounds[j].child);
        candidates[j] = ParentElement(candidates[j]);
    }
}

// The rank of a declaration in the cascade, lowest first.
enum Level : std::uint8_t { kPresentation, kSheet, kStyle, kSheetImportant, kStyleImportant };

struct Rank {
    // Compared in field order: level first, then specificity, then source order, which is the
    // cascade's precedence.
    std::uint8_t level = 0;
    std::uint32_t specificity = 0;
    std::uint32_t order = 0;
    bool operator<(const Rank& other) const
    {
        return std::tie(level, specificity, order) < std::tie(other.level, other.specificity, other.order);
    }
};

struct Winner {
    // The best declaration offered so far for one property; value views storage that the caller or
    // the sheet keeps alive until the result is built.
    bool set = false;
    Rank rank;
    std::string_view value;

    void Offer(const Rank& offered, std::string_view offeredValue)
    {
        // An equal rank does not replace the winner; later declarations win only through their
        // larger order.
        if (set && !(rank < offered)) return;
        set = true;
        rank = offered;
        value = offeredValue;
    }
};

}  // namespace

std::string_view Name(Property property)
{
    // An index outside the table gives an empty view.
    const std::size_t index = static_cast<std::size_t>(property);
    return index < kPropertyCount ? kNames[index] : std::string_view();
}

void StyleSheet::Add(std::string_view cssText)
{
    const std::string_view text = cssText;
    std::size_t i = 0;
    while (i < text.size()) {
        i = SkipSpace(text, i);
        if (i >= text.size()) break;
        // The <!-- and --> markers are skipped at the top level, so a sheet wrapped in them still
        // parses.
        if (text.substr(i, 4) == "<!--") {
            i += 4;
            continue;
        }
        if (text.substr(i, 3) == "-->") {
            i += 3;
            continue;
        }
        if (text[i] == '@') {
            // At-rules are skipped whole: up to their semicolon, or through the matching close
            // brace of their block.
            const std::size_t end = ScanTo(text, i, ";{");
            i = end < text.size() && text[end] == '{' ? ScanTo(text, end + 1, "}") : end;
            i = std::min(text.size(), i + 1);
            continue;
        }
        const std::size_t open = ScanTo(text, i, "{");
        // A prelude with no block ends reading; nothing after it is taken.
        if (open >= text.size()) break;  // a prelude without a block
        const std::size_t close = ScanTo(text, open + 1, "}");
        // An unterminated block runs to the end of the text, since ScanTo then returns the text's
        // size.
        AddRule(text.substr(i, open - i), text.substr(open + 1, close - open - 1));
        i = std::min(text.size(), close + 1);
    }
}

void StyleSheet::AddRule(std::string_view prelude, std::string_view block)
{
    std::vector<Declaration> declarations;
    // declarations_ numbers declarations across the whole sheet in source order, so a later rule
    // beats an earlier one of the same specificity and importance.
    ParseDeclarations(block, [&](Property property, Value value) {
        declarations.push_back({property, value.important, declarations_++, std::move(value.text)});
    });
    // A rule with nothing the cascade reads is dropped before its selectors are parsed.
    if (declarations.empty()) return;
    std::optional<std::vector<Selector>> selectors = SelectorParser(prelude).List();
    // One invalid selector in the list drops the whole rule.
    if (!selectors) return;

    const auto blockIndex = static_cast<std::uint32_t>(blocks_.size());
    // All selectors of the list share this one declaration block by index.
    blocks_.push_back(std::move(declarations));
    for (Selector& selector : *selectors) {
        selector.specificity = Specificity(selector);
        selector.block = blockIndex;
        const auto index = static_cast<std::uint32_t>(selectors_.size());
        const Compound& key = selector.compounds.back();
        const Simple* id = nullptr;
        const Simple* cls = nullptr;
        const Simple* type = nullptr;
        for (const Simple& simple : key.simples) {
            if (simple.kind == Simple::Kind::Id && !id) id = &simple;
            if (simple.kind == Simple::Kind::Class && !cls) cls = &simple;
            if (simple.kind == Simple::Kind::Type && !type) type = &simple;
        }
        // Each selector goes into exactly one bucket, keyed by its rightmost compound: id first,
        // then class, then type, else universal. That compound must match the element itself, so
        // Specify only needs the buckets of the element's id, its classes and its local name, plus
        // the universal list.
        if (id) {
            byId_[id->name].push_back(index);
        } else if (cls) {
            byClass_[cls->name].push_back(index);
        } else if (type) {
            byType_[type->name].push_back(index);
        } else {
            universal_.push_back(index);
        }
        selectors_.push_back(std::move(selector));
    }
}

Specified StyleSheet::Specify(pugi::xml_node element) const
{
    Specified specified;
    // A node that is not an element gets an empty result.
    if (element.type() != pugi::node_element) return specified;
    // winners[p] tracks the highest-ranked declaration for property p from all sources.
    Winner winners[kPropertyCount];

    // Presentation attributes: CSS values, without !important or the
    // keywords other than inherit.
    std::string cleaned[kPropertyCount];
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
        const pugi::xml_attribute attribute = element.attribute(kNames[p]);
        if (!attribute) continue;
        std::optional<Value> value = CleanValue(attribute.value());
        if (!value || value->important) continue;
        const Keyword keyword = WideKeyword(value->text);
        // Of the CSS-wide keywords only a literal inherit is kept; initial, unset and revert in an
        // attribute are ignored.
        if (keyword != Keyword::None && !EqualsNoCase(value->text, "inherit")) continue;
        cleaned[p] = std::move(value->text);
        // cleaned[p] owns the text this view points to until the result is built. Presentation
        // attributes rank lowest, so any matching sheet or style declaration beats them.
        winners[p].Offer({kPresentation, 0, 0}, cleaned[p]);
    }

    // The sheets' rules, from the buckets the element's keys pick.
    std::vector<pugi::xml_node> candidates;
    const auto offerRules = [&](const std::vector<std::uint32_t>& indices) {
        for (const std::uint32_t index : indices) {
            const Selector& selector = selectors_[index];
            // candidates is shared by every Matches call for this element.
            if (!Matches(selector, element, candidates)) continue;
            for (const Declaration& declaration : blocks_[selector.block]) {
                // Important sheet declarations rank above the style attribute's normal ones but
                // below its important ones.
                const std::uint8_t level = declaration.important ? kSheetImportant : kSheet;
                winners[static_cast<std::size_t>(declaration.property)].Offer(
                    {level, selector.specificity, declaration.order}, declaration.value);
            }
        }
    };
    const auto offerBucket = [&](const Buckets& buckets, std::string_view key) {
        const auto found = buckets.find(key);
        if (found != buckets.end()) offerRules(found->second);
    };
    if (!selectors_.empty()) {
        if (!byId_.empty()) {
            if (const pugi::xml_attribute id = element.attribute("id")) offerBucket(byId_, id.value());
        }
        if (!byClass_.empty()) {
            std::vector<std::string_view> classes;
            ForEachClass(element.attribute("class").value(), [&](std::string_view name) {
                // Repeated class names are collapsed so a selector in a class bucket is offered
                // only once.
                if (std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(name);
            });
            for (const std::string_view name : classes) offerBucket(byClass_, name);
        }
        if (!byType_.empty()) offerBucket(byType_, LocalName(element));
        // Universal selectors are tried for every element.
        offerRules(universal_);
    }

    // The style attribute.
    std::vector<Declaration> style;
    // The style vector owns the texts the winners' views point to; each declaration's order is its
    // index, so a later one beats an earlier one at the same level.
    if (const pugi::xml_attribute attribute = element.attribute("style")) {
        ParseDeclarations(attribute.value(), [&](Property property, Value value) {
            style.push_back({property, value.important, static_cast<std::uint32_t>(style.size()), std::move(value.text)});
        });
    }
    for (const Declaration& declaration : style) {
        const std::uint8_t level = declaration.important ? kStyleImportant : kStyle;
        // Style declarations carry specificity 0 but outrank every sheet declaration of the same
        // importance by their level.
        winners[static_cast<std::size_t>(declaration.property)].Offer({level, 0, declaration.order}, declaration.value);
    }

    for (std::size_t p = 0; p < kPropertyCount; ++p) {
        if (!winners[p].set) continue;
        // A winning inherit, unset or revert leaves the property untouched in specified; initial
        // gives kInitial's value.
        switch (WideKeyword(winners[p].value)) {
        case Keyword::Inherit: break;
        case Keyword::Initial: specified[p] = kInitial[p]; break;
        case Keyword::None: specified[p] = std::string(winners[p].value); break;
        }
    }
    return specified;
}

// Walks the subtree from root, root included, in document order without recursion, adding each
// style element whose type is empty or text/css to one sheet.
StyleSheet ReadStyleSheets(pugi::xml_node root)
{
    StyleSheet sheet;
    if (!root) return sheet;
    pugi::xml_node node = root;
    while (true) {
        if (node.type() == pugi::node_element && LocalName(node) == "style") {
            const std::string_view type = node.attribute("type").value();
            if (type.empty() || EqualsNoCase(type, "text/css")) {
                std::string text;
                for (const pugi::xml_node child : node.children()) {
                    // Only direct text and CDATA children are joined into the sheet's text.
                    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
                }
                sheet.Add(text);
            }
        }
        if (const pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) break;
        node = node.next_sibling();
    }
    return sheet;
}

}  // namespace host::css
