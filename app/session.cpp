/*
 * Reads a painting session from JSON into a Session and writes a Session back as JSON that reads
 * in to the same session. Every key and value is checked, and every problem raises an InputError
 * that names its exact place. Reading goes through ParseJson, which also refuses a key given
 * twice. ParseSession then walks the top-level keys and the list of strokes, handing points,
 * dialog actions, symbol selections, random settings and named settings to the small parsers above
 * it. Writing mirrors each parser with a *Json function and uses a name instead of a number only
 * where the matching parser reads that name back to the same value.
 */
#include "app/session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/artwork_json.h"
#include "settings/options.h"
#include "shell/adm_suites.h"

namespace kadrelle {
namespace {

using Json = nlohmann::json;

// Every reading error goes through here, so messages take the form "place: problem", where the
// place is the source name followed by a path such as strokes[2].points[0].
[[noreturn]] void Fail(const std::string& where, const std::string& problem)
{
    throw InputError(where + ": " + problem);
}

// Names a JSON value's type for error messages, with null spelled out by its own branch.
std::string TypeName(const Json& j)
{
    return j.is_null() ? "null" : std::string(j.type_name());
}

// Accepts any JSON number, integer or float, as a double. NaN and infinity are refused, so the
// later range checks, which compare with < and >, cannot be passed by a non-finite value.
double Number(const Json& j, const std::string& where)
{
    if (!j.is_number()) Fail(where, "expected a number, found " + TypeName(j));
    const double value = j.get<double>();
    if (!std::isfinite(value)) Fail(where, "expected a finite number");
    return value;
}

float Real(const Json& j, const std::string& where)
{
    const double value = Number(j, where);
    // The bound sits just under the largest float (about 3.4e38), so the cast below always yields
    // a finite float; 1e39 is refused rather than becoming infinity.
    if (std::fabs(value) > 3.0e38) Fail(where, "number out of range");
    return static_cast<float>(value);
}

// Whole numbers are checked as doubles: 2.0 passes and 2.5 fails the floor test. The range test
// comes before the cast, so an out-of-range value never reaches the int64 conversion.
std::int64_t Whole(const Json& j, const std::string& where, std::int64_t low, std::int64_t high)
{
    const double value = Number(j, where);
    if (value != std::floor(value)) Fail(where, "expected a whole number, found " + j.dump());
    if (value < static_cast<double>(low) || value > static_cast<double>(high))
        Fail(where, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                        ", found " + j.dump());
    return static_cast<std::int64_t>(value);
}

// Only refuses keys outside the list; each caller checks that its required keys are present.
// Callers also rely on it as their check that the value is an object.
void OnlyKeys(const Json& object, const std::string& where, std::initializer_list<const char*> keys)
{
    if (!object.is_object()) Fail(where, "expected an object, found " + TypeName(object));
    const std::set<std::string> known(keys.begin(), keys.end());
    for (const auto& [key, value] : object.items()) {
        if (known.count(key) == 0) Fail(where, "unknown key \"" + key + "\"");
    }
}

HostPoint Pair(const Json& j, const std::string& where)
{
    // Exactly two finite numbers in float range; a third element fails rather than being ignored.
    if (!j.is_array() || j.size() != 2) Fail(where, "expected [h, v]");
    return HostPoint{Real(j[0], where + "[0]"), Real(j[1], where + "[1]")};
}

// {"centre": [h, v]}, the session's view and an entry of its strokes.
HostPoint ViewCentre(const Json& j, const std::string& where)
{
    OnlyKeys(j, where, {"centre"});
    // An empty object passes OnlyKeys, so the centre's presence is checked separately.
    if (!j.contains("centre")) Fail(where, "expected {\"centre\": [h, v]}");
    return Pair(j["centre"], where + ".centre");
}

// A mask is either a number from 0 to 0x7FFFFFFF, taken as it is with unnamed bits allowed, or a
// list of names ORed together. A name repeated in the list sets the same bit again, and an empty
// list gives 0.
std::int32_t Modifiers(const Json& j, const std::string& where)
{
    if (j.is_number()) return static_cast<std::int32_t>(Whole(j, where, 0, 0x7FFFFFFF));
    if (!j.is_array()) Fail(where, "expected a bit mask or a list of \"shrink\", \"pause\", \"targetOnly\"");
    std::int32_t mask = 0;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!j[i].is_string()) Fail(at, "expected a modifier name");
        const std::string name = j[i].get<std::string>();
        if (name == "shrink") {
            mask |= kShrinkModifier;
        } else if (name == "pause") {
            mask |= kPauseModifier;
        } else if (name == "targetOnly") {
            mask |= kTargetOnlyModifier;
        } else {
            Fail(at, "unknown modifier \"" + name + "\" (use shrink, pause or targetOnly)");
        }
    }
    return mask;
}

// Reads well-formed JSON without keeping it, for the keys given twice in one
// object: the first such key throws, naming the path to its object.
class DuplicateKeyCheck final : public nlohmann::json_sax<Json> {
public:
    // where_ is the source name that begins every message this check raises.
    explicit DuplicateKeyCheck(std::string where) : where_(std::move(where)) {}

    // Each scalar counts as one element of an enclosing array. Every handler returns true so that
    // the SAX pass runs to the end of the text.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Enter(true); }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(false); }
    bool end_array() override { return Leave(); }
    // Called with a key before its value. The innermost level is the object the key belongs to,
    // because start_object pushed it. Recording the key lets Path name this object's place when a
    // deeper object repeats a key.
    bool key(string_t& key) override
    {
        Level& object = levels_.back();
        if (!object.Takes(key)) {
            const std::string path = Path();
            Fail(path.empty() ? where_ : where_ + ": " + path, "the key \"" + key + "\" is given twice");
        }
        object.key = key;
        return true;
    }
    // Returning false stops the SAX pass. ParseJson has already parsed the same text, so malformed
    // input is reported by that first parse.
    bool parse_error(std::size_t, const std::string&, const Json::exception&) override { return false; }

private:
    // An open object with its keys so far and the last, or an open array
    // with the position of its next element.
    struct Level {
        // True for an open object, false for an open array.
        bool object = false;
        // A session's objects have a few keys each, which a list holds best;
        // an object of many keys has them counted in a set as well.
        std::vector<std::string> keys;
        std::set<std::string> many;
        // The object's latest key, which is the member whose value is being read.
        std::string key;
        // How many elements of the array are complete, which is also the position of the one being
        // read.
        std::size_t index = 0;

        // Whether the key is new in this object; it is then kept.
        bool Takes(const std::string& name)
        {
            // Worked through: the first 31 keys are found by linear search. The 32nd is pushed,
            // and then all 32 are copied into many. From then on keys stays at 32, and every later
            // key goes straight to the set, whose insert reports a repeat by returning false.
            constexpr std::size_t kFew = 32;
            if (keys.size() < kFew) {
                if (std::find(keys.begin(), keys.end(), name) != keys.end()) return false;
                keys.push_back(name);
                if (keys.size() == kFew) many.insert(keys.begin(), keys.end());
                return true;
            }
            return many.insert(name).second;
        }
    };

    // A finished value advances its array's position. Inside an object nothing changes, because
    // the next key call names the next member.
    bool Value()
    {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
        return true;
    }
    bool Enter(bool object)
    {
        Level level;
        level.object = object;
        levels_.push_back(std::move(level));
        return true;
    }
    // A closed object or array is itself one element of its parent, so it is counted as a value
    // after it is popped.
    bool Leave()
    {
        levels_.pop_back();
        return Value();
    }
    // The innermost open object's place, as the session's messages name
    // places: settings, strokes[2].points[0].
    std::string Path() const
    {
        std::string path;
        // Walks every level except the innermost, which is the object holding the repeated key.
        // For {"strokes":[{"points":[{"h":1,"h":2}]}]}, the outer levels are the root (key
        // strokes), an array at 0, an object (key points) and an array at 0, which gives
        // strokes[0].points[0]. A repeated top-level key gives an empty path, and the message then
        // uses where_ alone.
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
            const Level& level = levels_[i];
            if (level.object) {
                path += (path.empty() ? "" : ".") + level.key;
            } else {
                path += "[" + std::to_string(level.index) + "]";
            }
        }
        return path;
    }

    std::string where_;
    // The open containers from the root inward, pushed by Enter and popped by Leave.
    std::vector<Level> levels_;
};

}  // namespace

// Parses the text twice. The first parse builds the value and throws nlohmann's parse_error on
// malformed text. The second runs DuplicateKeyCheck, because a parsed object keeps one value per
// key and can no longer show that a key was repeated. The check therefore runs only on text
// already known to be well formed.
Json ParseJson(const std::string& text, const std::string& where)
{
    Json parsed = Json::parse(text);
    DuplicateKeyCheck check(where);
    Json::sax_parse(text, &check);
    return parsed;
}

// Takes two forms. A compact [h, v] or [h, v, pressure] list cannot carry modifiers. An object
// requires h and v, with pressure and modifiers optional. Pressure is a whole number from 0 to
// 255, and anything not given keeps SessionPoint's defaults.
SessionPoint ParsePoint(const Json& j, const std::string& where)
{
    SessionPoint p;
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 3) Fail(where, "expected [h, v] or [h, v, pressure]");
        p.h = Real(j[0], where + "[0]");
        p.v = Real(j[1], where + "[1]");
        if (j.size() == 3) p.pressure = static_cast<std::int16_t>(Whole(j[2], where + "[2]", 0, 255));
        return p;
    }
    OnlyKeys(j, where, {"h", "v", "pressure", "modifiers"});
    if (!j.contains("h") || !j.contains("v")) Fail(where, "a point needs \"h\" and \"v\"");
    p.h = Real(j["h"], where + ".h");
    p.v = Real(j["v"], where + ".v");
    if (j.contains("pressure")) p.pressure = static_cast<std::int16_t>(Whole(j["pressure"], where + ".pressure", 0, 255));
    if (j.contains("modifiers")) p.modifiers = Modifiers(j["modifiers"], where + ".modifiers");
    return p;
}

namespace {

RandomSetting Random(const Json& j, const std::string& where)
{
    OnlyKeys(j, where, {"seed", "sequence", "repeat", "constant"});
    RandomSetting random;
    // Counting the keys catches both none and more than one, so {"seed": 1, "constant": 0.5} fails
    // here.
    const int kinds = (j.contains("seed") ? 1 : 0) + (j.contains("sequence") ? 1 : 0) + (j.contains("constant") ? 1 : 0);
    if (kinds != 1) Fail(where, "give exactly one of \"seed\", \"sequence\" or \"constant\"");
    auto unit = [&](const Json& value, const std::string& at) {
        const float u = Real(value, at);
        // The negated test fails anything that is not a number from 0 inclusive up to 1 exclusive;
        // 1.0 itself is refused.
        if (!(u >= 0.0f && u < 1.0f)) Fail(at, "a random number must lie in [0, 1)");
        return u;
    };
    if (j.contains("seed")) {
        random.kind = RandomSetting::Kind::Seed;
        // The upper bound is 2^53 − 1, the largest whole number a double holds exactly, so a seed
        // read through Number arrives unchanged.
        random.seed = static_cast<std::uint64_t>(Whole(j["seed"], where + ".seed", 0, 9007199254740991LL));
    } else if (j.contains("sequence")) {
        random.kind = RandomSetting::Kind::Sequence;
        const Json& sequence = j["sequence"];
        if (!sequence.is_array() || sequence.empty()) Fail(where + ".sequence", "expected a list of numbers");
        for (std::size_t i = 0; i < sequence.size(); ++i)
            random.sequence.push_back(unit(sequence[i], where + ".sequence[" + std::to_string(i) + "]"));
        if (j.contains("repeat")) {
            if (!j["repeat"].is_boolean()) Fail(where + ".repeat", "expected true or false");
            random.repeat = j["repeat"].get<bool>();
        }
    } else {
        random.kind = RandomSetting::Kind::Constant;
        random.constant = unit(j["constant"], where + ".constant");
    }
    // Checked after the branches so that "repeat" next to a seed or a constant is refused instead
    // of ignored.
    if (j.contains("repeat") && random.kind != RandomSetting::Kind::Sequence)
        Fail(where + ".repeat", "\"repeat\" belongs to a \"sequence\"");
    return random;
}

// A popup entry's label without the blank it begins with.
std::string EntryText(const char* label)
{
    std::string_view text(label);
    while (text.starts_with(' ')) text.remove_prefix(1);
    return std::string(text);
}

// The position of the first entry of an Index option whose label is text,
// with or without the label's leading blank.
std::optional<std::size_t> EntryPosition(const OptionInfo& option, const std::string& text)
{
    // Returns the first match, so when two entries share a label the earlier position wins;
    // NamedValue relies on this to tell when a label does not read back to its own entry. Only one
    // leading blank on the stored label is allowed for.
    for (std::size_t i = 0; i < option.labels.size(); ++i) {
        const std::string label = option.labels[i];
        if (label == text || label == " " + text) return i;
    }
    return std::nullopt;
}

// A set on the control that shows a setting, given by the setting's name:
// a number within its range (whole but for reals), true/false for a flag,
// an entry's label for a popup. The value is what the control's ID with a
// number gives: a real as its nearest float, a popup's entry as its ID.
DialogAction NamedSet(const std::string& name, const Json& value, const std::string& where)
{
    const OptionInfo* option = FindOption(name.c_str());
    if (option == nullptr)
        Fail(where, "unknown setting \"" + name +
                        "\" (kadrelle settings lists them; a control that shows none is given by its ID)");
    // A setting that the dialog does not show (controlId 0) cannot be set through the dialog, even
    // though its name is known.
    if (option->controlId == 0) Fail(where, name + " has no control in the options dialog");
    const std::string at = where + "." + name;
    DialogAction action;
    action.kind = DialogAction::Kind::Set;
    action.id = option->controlId;
    // A string is read only as a popup entry's label, and the action's value is the entry's
    // position: the third entry gives 2.0.
    if (value.is_string()) {
        if (option->kind != OptionKind::Index)
            Fail(at, std::string("expected ") + (option->kind == OptionKind::Flag ? "true or false" : "a number") +
                         " for " + name + ", found a string");
        const std::string text = value.get<std::string>();
        const std::optional<std::size_t> position = EntryPosition(*option, text);
        if (!position) Fail(at, name + " has no entry \"" + text + "\" (kadrelle settings lists its entries)");
        action.value = static_cast<double>(*position);
        return action;
    }
    if (!value.is_boolean() && !value.is_number())
        Fail(at, "expected a number, true/false or an entry's label, found " + TypeName(value));
    // Numbers and booleans pass through SettingValue as their JSON text. A named set therefore
    // gets the same kind, whole-number and range checks as the top-level settings, and the same
    // float rounding for reals.
    action.value = SettingValue(name, value.dump(), at);
    return action;
}

}  // namespace

// An action is either a click on a control ID from 1 to 999, or a set of one control given by its
// numeric ID or by the setting it shows.
DialogAction ParseDialogAction(const Json& j, const std::string& where)
{
    OnlyKeys(j, where, {"click", "set"});
    DialogAction action;
    // Equal results mean both keys or neither, and both cases are refused.
    if (j.contains("click") == j.contains("set"))
        Fail(where, "an action is {\"click\": ID}, {\"set\": {\"ID\": value}} or {\"set\": {\"setting\": value}}");
    if (j.contains("click")) {
        action.kind = DialogAction::Kind::Click;
        action.id = static_cast<std::int32_t>(Whole(j["click"], where + ".click", 1, 999));
        return action;
    }
    const Json& set = j["set"];
    if (!set.is_object() || set.size() != 1) Fail(where + ".set", "expected {\"ID\": value} or {\"setting\": value}");
    const auto entry = set.begin();
    const std::string key = entry.key();
    const Json& value = entry.value();
    std::int32_t id = 0;
    // The key decides how the set is read. "12" is a control ID. A key with no leading number
    // (invalid_argument) is taken as a setting's name. "12x", "-3", "0" or a number too large for
    // int32 are refused as IDs.
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (error == std::errc::invalid_argument) return NamedSet(key, value, where + ".set");
    if (error != std::errc{} || end != key.data() + key.size() || id <= 0)
        Fail(where + ".set", "\"" + key + "\" is not a control ID");
    action.kind = DialogAction::Kind::Set;
    action.id = id;
    // A set by ID has no range check: a boolean becomes 1 or 0, and any finite number passes
    // through as given.
    if (value.is_boolean()) {
        action.value = value.get<bool>() ? 1.0 : 0.0;
    } else {
        action.value = Number(value, where + ".set." + key);
    }
    return action;
}

// null clears the selection, a string picks a symbol by its id, and anything else must be a whole
// index from 0 to 2^30. Parsing never produces Kind::First.
SymbolSelection ParseSymbolSelection(const Json& j, const std::string& where)
{
    SymbolSelection selection;
    if (j.is_null()) {
        selection.kind = SymbolSelection::Kind::None;
    } else if (j.is_string()) {
        selection.kind = SymbolSelection::Kind::Id;
        selection.id = j.get<std::string>();
    } else {
        selection.kind = SymbolSelection::Kind::Index;
        selection.index = Whole(j, where, 0, 1 << 30);
    }
    return selection;
}

namespace {

// A stroke along a path: {"along": "#id", "spacing": points, "pressure":
// p or [start, end], "modifiers": as a point's, "reverse": bool}.
AlongStroke ParseAlong(const Json& entry, const std::string& where)
{
    AlongStroke along;
    const Json& target = entry["along"];
    // The target must be "#" followed by at least one character, so "#" alone or "id" without the
    // mark are refused. The stored target has the "#" removed.
    if (!target.is_string() || !target.get<std::string>().starts_with('#') || target.get<std::string>().size() < 2)
        Fail(where + ".along", "expected \"#id\", the id of a path or basic shape of the document");
    along.kind = AlongStroke::Kind::Element;
    along.target = target.get<std::string>().substr(1);
    // Keeps the source place and the "#id" text as written, for messages raised later about this
    // stroke.
    along.what = where + ".along \"" + target.get<std::string>() + "\"";
    if (entry.contains("spacing")) {
        along.spacing = Real(entry["spacing"], where + ".spacing");
        // The negated comparison fails any spacing that is not at least the minimum. When spacing
        // is absent, the AlongStroke default stays.
        if (!(along.spacing >= kMinimumSpacing))
            Fail(where + ".spacing", "the spacing must be at least " + FloatText(kMinimumSpacing) + " points, not " +
                                         entry["spacing"].dump());
    }
    if (entry.contains("pressure")) {
        const Json& pressure = entry["pressure"];
        // A single pressure sets both ends. A pair lets the pressure change from the start of the
        // path to its end, as in [0, 255].
        if (pressure.is_array()) {
            if (pressure.size() != 2) Fail(where + ".pressure", "expected a pressure or [start, end]");
            along.pressureStart = static_cast<std::int16_t>(Whole(pressure[0], where + ".pressure[0]", 0, 255));
            along.pressureEnd = static_cast<std::int16_t>(Whole(pressure[1], where + ".pressure[1]", 0, 255));
        } else {
            along.pressureStart = static_cast<std::int16_t>(Whole(pressure, where + ".pressure", 0, 255));
            along.pressureEnd = along.pressureStart;
        }
    }
    if (entry.contains("modifiers")) along.modifiers = Modifiers(entry["modifiers"], where + ".modifiers");
    if (entry.contains("reverse")) {
        if (!entry["reverse"].is_boolean()) Fail(where + ".reverse", "expected true or false");
        along.reverse = entry["reverse"].get<bool>();
    }
    return along;
}

// One opening of the options dialog: actions ending with OK or Cancel.
std::vector<DialogAction> DialogActions(const Json& j, const std::string& where)
{
    if (!j.is_array()) Fail(where, "expected a list of actions");
    std::vector<DialogAction> actions;
    for (std::size_t i = 0; i < j.size(); ++i)
        actions.push_back(ParseDialogAction(j[i], where + "[" + std::to_string(i) + "]"));
    // The last action must close the dialog with click 1 (OK) or 2 (Cancel). An empty list fails
    // too, so a caller that allows "no dialog" checks for emptiness first.
    if (actions.empty() || actions.back().kind != DialogAction::Kind::Click ||
        (actions.back().id != 1 && actions.back().id != 2))
        Fail(where, "the actions must end with {\"click\": 1} (OK) or {\"click\": 2} (Cancel)");
    return actions;
}

}  // namespace

// Accepts a preset as its number or its label. Text that is entirely a number is taken as a
// position and checked against the preset list. Anything else, including "3a", is looked up as a
// label, with or without its leading blank.
std::int32_t FindPreset(const std::string& text, const std::string& what)
{
    const OptionInfo* presets = FindOption("presetIndex");
    std::int32_t id = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error == std::errc{} && end == text.data() + text.size()) {
        if (id < 0 || static_cast<std::size_t>(id) >= presets->labels.size())
            Fail(what, "no preset " + text + " (the presets are 0 to " + std::to_string(presets->labels.size() - 1) + ")");
        return id;
    }
    if (const std::optional<std::size_t> position = EntryPosition(*presets, text))
        return static_cast<std::int32_t>(*position);
    Fail(what, "unknown preset \"" + text + "\" (kadrelle presets lists them)");
}

// Checks one setting's value given as text, as both session settings and named dialog sets pass
// it. "true" and "false" are allowed only for a Flag. Otherwise the text must be a number, whole
// unless the setting is Real, and within the setting's minimum and maximum.
double SettingValue(const std::string& field, const std::string& text, const std::string& what)
{
    Json value;
    if (text == "true" || text == "false") {
        value = text == "true";
    } else {
        double number = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc{} || end != text.data() + text.size()) Fail(what, "\"" + text + "\" is not a number");
        // Wrapping the number in Json lets Number refuse a text that from_chars reads as infinity
        // or NaN.
        value = number;
    }
    const OptionInfo* option = FindOption(field.c_str());
    if (option == nullptr) Fail(what, "unknown field \"" + field + "\" (kadrelle settings lists them)");
    if (value.is_boolean()) {
        if (option->kind != OptionKind::Flag) Fail(what, "expected a number for " + field + ", found a boolean");
        return value.get<bool>() ? 1.0 : 0.0;
    }
    const double number = Number(value, what);
    if (option->kind != OptionKind::Real && number != std::floor(number))
        Fail(what, "expected a whole number for " + field + ", found " + text);
    if (!(number >= option->minimum && number <= option->maximum)) {
        Fail(what, field + " is " + FloatText(option->minimum) + " to " + FloatText(option->maximum) + ", not " + text +
                       (option->kind == OptionKind::Index ? " (kadrelle settings lists its entries)" : ""));
    }
    // A real is rounded to float and returned widened to double, so 0.1 becomes 0.100000001490116.
    // That is the value the setting takes and the one SessionJson writes back.
    if (option->kind == OptionKind::Real) return static_cast<float>(number);
    return number;
}

// source begins every message, and relative document and library paths are resolved against
// baseDir; an absolute path stays absolute under operator/. Every key is optional, and anything
// not given keeps Session's defaults.
Session ParseSession(const std::string& text, const std::string& source, const std::filesystem::path& baseDir)
{
    Json root;
    try {
        root = ParseJson(text, source);
    } catch (const Json::parse_error& error) {
        // error.byte is the offset where parsing failed, so the message can name the spot.
        throw InputError(source + ": malformed JSON at byte " + std::to_string(error.byte) + ": " + error.what());
    } catch (const Json::out_of_range& error) {
        // A number too large for any type, such as 1e999.
        throw InputError(source + ": malformed JSON: " + error.what());
    }
    // Unknown top-level keys are refused rather than ignored, so a misspelled key cannot drop a
    // setting without notice.
    OnlyKeys(root, source, {"document", "symbols", "page", "view", "selectedSymbol", "pressureDevice", "random",
                            "preset", "tumble", "settings", "dialog", "strokes"});

    Session session;
    session.source = source;
    if (root.contains("document")) {
        if (!root["document"].is_string()) Fail(source + ": document", "expected the path of an SVG file");
        session.document = baseDir / root["document"].get<std::string>();
    }
    if (root.contains("symbols")) {
        const Json& libraries = root["symbols"];
        if (!libraries.is_array()) Fail(source + ": symbols", "expected a list of paths of SVG symbol libraries");
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            if (!libraries[i].is_string())
                Fail(source + ": symbols[" + std::to_string(i) + "]", "expected the path of an SVG file");
            session.symbols.push_back(baseDir / libraries[i].get<std::string>());
        }
    }
    if (root.contains("page")) {
        const HostPoint page = Pair(root["page"], source + ": page");
        // The negated test fails a zero or negative width or height; Real has already refused
        // non-finite ones.
        if (!(page.h > 0.0f && page.v > 0.0f)) Fail(source + ": page", "the page's width and height must be positive");
        session.page = std::array<float, 2>{page.h, page.v};
    }
    if (root.contains("view")) session.viewCentre = ViewCentre(root["view"], source + ": view");
    if (root.contains("selectedSymbol"))
        session.selectedSymbol = ParseSymbolSelection(root["selectedSymbol"], source + ": selectedSymbol");
    if (root.contains("pressureDevice")) {
        if (!root["pressureDevice"].is_boolean()) Fail(source + ": pressureDevice", "expected true or false");
        session.pressureDevice = root["pressureDevice"].get<bool>();
    }
    if (root.contains("random")) session.random = Random(root["random"], source + ": random");
    if (root.contains("preset")) {
        const Json& preset = root["preset"];
        if (preset.is_string()) {
            session.preset = FindPreset(preset.get<std::string>(), source + ": preset");
        } else {
            // A numeric preset is limited to 0–1000 here and then turned into text, so FindPreset
            // checks it against the real preset list.
            session.preset = FindPreset(std::to_string(Whole(preset, source + ": preset", 0, 1000)), source + ": preset");
        }
    }
    if (root.contains("tumble")) {
        if (!root["tumble"].is_boolean()) Fail(source + ": tumble", "expected true or false");
        session.tumble = root["tumble"].get<bool>();
    }
    if (root.contains("settings")) {
        const Json& settings = root["settings"];
        if (!settings.is_object()) Fail(source + ": settings", "expected {fieldName: value, ...}");
        // Json keeps object keys sorted, so settings are stored in the order of their names, not
        // the order written. Each name is checked before its value, so an unknown name is reported
        // against settings itself.
        for (const auto& [field, value] : settings.items()) {
            const std::string where = source + ": settings." + field;
            if (FindOption(field.c_str()) == nullptr)
                Fail(source + ": settings", "unknown field \"" + field + "\" (kadrelle settings lists them)");
            if (!value.is_boolean() && !value.is_number())
                Fail(where, "expected a number or true/false, found " + TypeName(value));
            session.settings.emplace_back(field, SettingValue(field, value.dump(), where));
        }
    }
    if (root.contains("dialog")) {
        const Json& dialog = root["dialog"];
        // An empty list: no dialog is opened.
        if (!dialog.is_array() || !dialog.empty()) session.dialog = DialogActions(dialog, source + ": dialog");
    }
    if (root.contains("strokes")) {
        const Json& strokes = root["strokes"];
        if (!strokes.is_array()) Fail(source + ": strokes", "expected a list of strokes");
        for (std::size_t s = 0; s < strokes.size(); ++s) {
            const std::string where = source + ": strokes[" + std::to_string(s) + "]";
            // Every entry must be an object with known keys; which of those keys it may hold
            // depends on whether it has "along".
            OnlyKeys(strokes[s], where,
                     {"points", "dialog", "selectedSymbol", "view", "along", "spacing", "pressure", "modifiers",
                      "reverse"});
            const Json& entry = strokes[s];
            SessionStroke stroke;
            // A stroke along a path takes only along-stroke keys and is stored without points.
            if (entry.contains("along")) {
                for (const char* other : {"points", "dialog", "selectedSymbol", "view"}) {
                    if (entry.contains(other))
                        Fail(where, std::string("a stroke along a path has no \"") + other + "\"");
                }
                stroke.along = ParseAlong(entry, where);
                session.strokes.push_back(std::move(stroke));
                continue;
            }
            for (const char* along : {"spacing", "pressure", "modifiers", "reverse"}) {
                if (entry.contains(along))
                    Fail(where, std::string("\"") + along + "\" belongs to a stroke along a path ({\"along\": \"#id\"})");
            }
            // Any other entry holds exactly one key, so an empty object, or points together with a
            // dialog, fails. The single key decides which field of the SessionStroke is filled.
            if (entry.size() != 1)
                Fail(where, "a stroke is {\"points\": [...]} or {\"along\": \"#id\"}; between strokes, "
                            "{\"dialog\": [...]}, {\"selectedSymbol\": ...} or {\"view\": {\"centre\": [h, v]}}");
            if (entry.contains("dialog")) {
                stroke.dialog = DialogActions(entry["dialog"], where + ".dialog");
            } else if (entry.contains("view")) {
                stroke.viewCentre = ViewCentre(entry["view"], where + ".view");
            } else if (entry.contains("selectedSymbol")) {
                stroke.selectedSymbol = ParseSymbolSelection(entry["selectedSymbol"], where + ".selectedSymbol");
            } else {
                const Json& points = entry["points"];
                // A stroke of points needs at least one point.
                if (!points.is_array() || points.empty()) Fail(where, "a stroke needs a non-empty list \"points\"");
                for (std::size_t p = 0; p < points.size(); ++p)
                    stroke.points.push_back(ParsePoint(points[p], where + ".points[" + std::to_string(p) + "]"));
            }
            session.strokes.push_back(std::move(stroke));
        }
    }
    return session;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

using OrderedJson = nlohmann::ordered_json;

// A float as its shortest text, which reads back to the same float.
OrderedJson FloatJson(float value) { return std::strtod(FloatText(value).c_str(), nullptr); }

OrderedJson PairJson(float h, float v) { return OrderedJson::array({FloatJson(h), FloatJson(v)}); }

// The inverse of ParseSymbolSelection. Kind::First, which no JSON form reads back to, is written
// as index 0; SessionJson leaves the key out instead when the selection is First.
OrderedJson SelectionJson(const SymbolSelection& selection)
{
    switch (selection.kind) {
    case SymbolSelection::Kind::None:
        return nullptr;
    case SymbolSelection::Kind::Id:
        return selection.id;
    case SymbolSelection::Kind::Index:
        return selection.index;
    case SymbolSelection::Kind::First:
        break;
    }
    return 0;
}

// Writes exactly one kind. repeat is written with every sequence, even when false, since Random
// accepts it only there.
OrderedJson RandomJson(const RandomSetting& random)
{
    OrderedJson j = OrderedJson::object();
    switch (random.kind) {
    case RandomSetting::Kind::Seed:
        j["seed"] = random.seed;
        break;
    case RandomSetting::Kind::Sequence: {
        OrderedJson sequence = OrderedJson::array();
        for (float u : random.sequence) sequence.push_back(FloatJson(u));
        j["sequence"] = std::move(sequence);
        j["repeat"] = random.repeat;
        break;
    }
    case RandomSetting::Kind::Constant:
        j["constant"] = FloatJson(random.constant);
        break;
    }
    return j;
}

OrderedJson ViewJson(HostPoint centre) { return {{"centre", PairJson(centre.h, centre.v)}}; }

// A set's value under its setting's name, as NamedSet reads it back to the
// same action: a real as its shortest float text (what the control is typed
// with either way), an integer or flag as the integer, a popup's entry as its
// label without the leading blank, or its number where an earlier entry has
// the same label. Nothing when only the number reads back the same: a value
// outside the setting's range, a fraction for a whole-number setting.
std::optional<OrderedJson> NamedValue(const OptionInfo& option, double value)
{
    // A value outside the range is written under the control ID as its raw number, because
    // NamedSet would refuse it by name.
    if (!(value >= option.minimum && value <= option.maximum)) return std::nullopt;
    if (option.kind == OptionKind::Real) {
        const float real = static_cast<float>(value);
        // A double inside the range can round to a float outside it; NamedSet would compare that
        // float with the range, so the value stays a number.
        if (!(real >= option.minimum && real <= option.maximum)) return std::nullopt;
        return FloatJson(real);
    }
    if (value != std::floor(value)) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(value);
    if (option.kind != OptionKind::Index) return whole;
    const std::string label = EntryText(option.labels[static_cast<std::size_t>(whole)]);
    // Worked through: if entries 1 and 3 both read "Soft", position 3 gives the label "Soft", but
    // EntryPosition finds 1 first, so 3 is written as a number.
    if (EntryPosition(option, label) != static_cast<std::size_t>(whole)) return whole;
    return label;
}

// Clicks by the control's ID; a set by the setting the control shows, where
// it shows one and the value reads back the same, else by the ID.
OrderedJson DialogJson(const std::vector<DialogAction>& actions)
{
    OrderedJson list = OrderedJson::array();
    for (const DialogAction& action : actions) {
        if (action.kind == DialogAction::Kind::Click) {
            list.push_back({{"click", action.id}});
            continue;
        }
        // FindOptionOfControl gives the setting a control shows, or null for a control that shows
        // none. In that case the set is written under the ID as a string key, which
        // ParseDialogAction reads back as an ID.
        const OptionInfo* option = FindOptionOfControl(action.id);
        std::optional<OrderedJson> named;
        if (option != nullptr) named = NamedValue(*option, action.value);
        if (named) {
            list.push_back({{"set", {{option->name, std::move(*named)}}}});
        } else {
            list.push_back({{"set", {{std::to_string(action.id), action.value}}}});
        }
    }
    return list;
}

// A preset as its label without the leading blank where FindPreset reads
// that label back to it, else as its number.
OrderedJson PresetJson(std::int32_t preset)
{
    // The label is used only when FindPreset reads it back to this same preset. A position outside
    // the list is written as its number.
    const OptionInfo& presets = *FindOption("presetIndex");
    if (preset < 0 || static_cast<std::size_t>(preset) >= presets.labels.size()) return preset;
    const std::string label = EntryText(presets.labels[static_cast<std::size_t>(preset)]);
    try {
        if (FindPreset(label, "the preset") == preset) return label;
    } catch (const InputError&) {
        // A label that reads as another preset's number, say.
    }
    return preset;
}

// A modifier mask as the names of its keys, or as the number when it has
// bits without a name.
OrderedJson ModifiersJson(std::int32_t modifiers)
{
    // kShrinkModifier | kPauseModifier becomes ["shrink", "pause"]. A mask with any other bit is
    // written as its number, which Modifiers also accepts.
    constexpr std::int32_t kNamed = kShrinkModifier | kPauseModifier | kTargetOnlyModifier;
    if ((modifiers & ~kNamed) != 0) return modifiers;
    OrderedJson names = OrderedJson::array();
    if ((modifiers & kShrinkModifier) != 0) names.push_back("shrink");
    if ((modifiers & kPauseModifier) != 0) names.push_back("pause");
    if ((modifiers & kTargetOnlyModifier) != 0) names.push_back("targetOnly");
    return names;
}

OrderedJson PointJson(const SessionPoint& p)
{
    // Without modifiers a point is written as the compact list, with pressure always present. With
    // modifiers the object form is needed, because the list cannot carry them.
    if (p.modifiers == 0) return OrderedJson::array({FloatJson(p.h), FloatJson(p.v), p.pressure});
    OrderedJson point = {{"h", FloatJson(p.h)}, {"v", FloatJson(p.v)}, {"pressure", p.pressure}};
    point["modifiers"] = ModifiersJson(p.modifiers);
    return point;
}

// A stroke along an element; the strokes along layers, the whole document
// or path data come from the command line, which writes no session.
OrderedJson AlongJson(const AlongStroke& along)
{
    // Only strokes along an element can be written. Any other kind throws logic_error rather than
    // writing something ParseAlong could not read.
    if (along.kind != AlongStroke::Kind::Element)
        throw std::logic_error("only a stroke along an element of the document is written to a session");
    // Spacing and pressure are always written, so the file records the values used even when they
    // were defaults. A single pressure is written when both ends agree.
    OrderedJson j = {{"along", "#" + along.target}, {"spacing", FloatJson(along.spacing)}};
    if (along.pressureStart == along.pressureEnd) {
        j["pressure"] = along.pressureStart;
    } else {
        j["pressure"] = OrderedJson::array({along.pressureStart, along.pressureEnd});
    }
    if (along.modifiers != 0) j["modifiers"] = ModifiersJson(along.modifiers);
    if (along.reverse) j["reverse"] = true;
    return j;
}

OrderedJson StrokeJson(const SessionStroke& stroke)
{
    // The order of these checks decides which single key an entry gets, matching the parser's rule
    // that an entry not along a path has exactly one key. An entry with none of these fields is
    // written as a stroke of points.
    if (stroke.along) return AlongJson(*stroke.along);
    if (!stroke.dialog.empty()) return {{"dialog", DialogJson(stroke.dialog)}};
    if (stroke.selectedSymbol) return {{"selectedSymbol", SelectionJson(*stroke.selectedSymbol)}};
    if (stroke.viewCentre) return {{"view", ViewJson(*stroke.viewCentre)}};
    OrderedJson points = OrderedJson::array();
    for (const SessionPoint& point : stroke.points) points.push_back(PointJson(point));
    return {{"points", std::move(points)}};
}

}  // namespace

// Writes the session as JSON indented by two, with keys in a fixed order. Paths are made absolute
// and normalized, so the saved file finds the same documents wherever it is loaded from later.
// pressureDevice, random and strokes are always written.
std::string SessionJson(const Session& session)
{
    OrderedJson root = OrderedJson::object();
    if (session.document) root["document"] = std::filesystem::absolute(*session.document).lexically_normal().string();
    if (!session.symbols.empty()) {
        root["symbols"] = OrderedJson::array();
        for (const std::filesystem::path& library : session.symbols)
            root["symbols"].push_back(std::filesystem::absolute(library).lexically_normal().string());
    }
    if (session.page) root["page"] = PairJson((*session.page)[0], (*session.page)[1]);
    if (session.viewCentre) root["view"] = ViewJson(*session.viewCentre);
    // Kind::First is left out so that reading the file falls back to the default selection.
    if (session.selectedSymbol.kind != SymbolSelection::Kind::First)
        root["selectedSymbol"] = SelectionJson(session.selectedSymbol);
    root["pressureDevice"] = session.pressureDevice;
    root["random"] = RandomJson(session.random);
    if (session.preset) root["preset"] = PresetJson(*session.preset);
    if (session.tumble) root["tumble"] = true;
    if (!session.settings.empty()) {
        OrderedJson settings = OrderedJson::object();
        for (const auto& [field, value] : session.settings) {
            const OptionInfo* option = FindOption(field.c_str());
            // Reals are written as their float text, which ParseSession reads back to the same
            // float; every other setting is written as a whole number.
            if (option != nullptr && option->kind == OptionKind::Real) {
                settings[field] = FloatJson(static_cast<float>(value));
            } else {
                settings[field] = static_cast<std::int64_t>(value);
            }
        }
        root["settings"] = std::move(settings);
    }
    if (!session.dialog.empty()) root["dialog"] = DialogJson(session.dialog);
    OrderedJson strokes = OrderedJson::array();
    for (const SessionStroke& stroke : session.strokes) strokes.push_back(StrokeJson(stroke));
    root["strokes"] = std::move(strokes);
    return root.dump(2) + "\n";
}

}  // namespace kadrelle
