#pragma once
// The cascade of the few properties the SVG reader takes from styles: for
// one element, the value that <style> sheets, its style attribute and its
// presentation attributes give each property, as browsers cascade them.
// Inheritance is left to the reader, which passes parents' values down.
//
// Selectors: type (matched against the local name, any prefix ignored), *,
// .class, #id, [attr], [attr=value] and the ~= |= ^= $= *= forms (with the
// i and s flags), :root, :first-child, :last-child and :only-child, in
// compounds joined by descendant (whitespace) and child (>) combinators,
// in comma-separated lists. A list with any other selector (other
// pseudo-classes, pseudo-elements, + and ~, namespaces) is dropped whole.
// At-rules are skipped with their blocks; nested rules are ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace host::css {

// The properties the host reads.
enum class Property : std::uint8_t { Fill, Stroke, StrokeWidth, Display, Visibility, FontSize, TextAnchor, Count };
inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(Property::Count);

// The property's name, as in CSS and as its presentation attribute.
std::string_view Name(Property property);

// Each property's value on one element after the cascade: trimmed, comments
// left out and runs of whitespace made one space. nullopt where nothing sets
// it or the winning value is inherit, unset or revert (the reader then
// inherits); initial gives the property's initial value.
using Specified = std::array<std::optional<std::string>, kPropertyCount>;

namespace detail {

// One simple selector of a compound.
struct Simple {
    enum class Kind : std::uint8_t { Type, Id, Class, Attribute, Root, FirstChild, LastChild, OnlyChild };
    // How an attribute selector compares: [a], [a=v], [a~=v], [a|=v],
    // [a^=v], [a$=v], [a*=v].
    enum class Match : std::uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };
    Kind kind = Kind::Type;
    Match match = Match::Exists;
    bool ignoreCase = false;
    std::string name;  // type, id, class or attribute name
    std::string value;
};

struct Compound {
    std::vector<Simple> simples;  // none for *
    bool child = false;           // joined to the next compound by >, not whitespace
};

// A complex selector of a rule, compounds left to right.
struct Selector {
    std::vector<Compound> compounds;
    std::uint32_t specificity = 0;  // ids, classes, types: 10 bits each
    std::uint32_t block = 0;
};

struct Declaration {
    Property property;
    bool important;
    std::uint32_t order;  // across all the sheets' declarations
    std::string value;
};

}  // namespace detail

class StyleSheet {
public:
    // Adds the rules of a style sheet's text after those added before.
    void Add(std::string_view cssText);
    // No rule sets any of the properties: only style and presentation
    // attributes count.
    bool Empty() const { return selectors_.empty(); }
    // The cascade for one element (nothing for a node that is no element):
    // important declarations of its style attribute, then important sheet
    // declarations, then its style attribute, then the sheets' rules by
    // specificity and order, then its presentation attributes.
    Specified Specify(pugi::xml_node element) const;

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Buckets = std::unordered_map<std::string, std::vector<std::uint32_t>, StringHash, std::equal_to<>>;

    void AddRule(std::string_view prelude, std::string_view block);

    std::vector<detail::Selector> selectors_;
    std::vector<std::vector<detail::Declaration>> blocks_;
    std::uint32_t declarations_ = 0;
    // Selectors by the key of their rightmost compound.
    Buckets byId_;
    Buckets byClass_;
    Buckets byType_;
    std::vector<std::uint32_t> universal_;
};

// The sheets of every <style> element under root (root included) whose type
// is absent, empty or text/css, in document order.
StyleSheet ReadStyleSheets(pugi::xml_node root);

}  // namespace host::css
