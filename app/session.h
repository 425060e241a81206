#pragma once
// A painting session: the document to open, the host's state, the settings
// to apply (a preset, Tumble, fields, actions in the options dialog) and the
// strokes to replay, read from a JSON file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shell/host_types.h"

namespace kadrelle {

// Bad input: the message names the file and the place.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SessionPoint {
    float h = 0.0f;
    float v = 0.0f;
    std::int16_t pressure = 255;
    std::int32_t modifiers = 0;
};

// An action in the options dialog. A session writes it as {"click": ID} or
// {"set": {"ID": value}}; a set on a control that shows a setting, as the
// setting's name with its value ({"set": {"brushWidth": 40}}), a popup's
// entry as its label ({"set": {"mirrorMode": "Triangular"}}). Both read.
struct DialogAction {
    enum class Kind : std::uint8_t { Click, Set };
    Kind kind = Kind::Click;
    std::int32_t id = 0;
    double value = 0.0;  // Set: the typed number, 0/1 for a box, the entry ID (its position) for a popup
};

struct RandomSetting {
    enum class Kind : std::uint8_t { Seed, Sequence, Constant };
    Kind kind = Kind::Seed;
    std::uint64_t seed = 1;
    std::vector<float> sequence;
    bool repeat = false;
    float constant = 0.0f;
};

// Which symbol the palette has selected: written as null (None), the
// symbol's id as a string (Id) or its palette position as a number (Index).
struct SymbolSelection {
    enum class Kind : std::uint8_t { First, None, Id, Index };
    Kind kind = Kind::First;
    std::string id;
    std::int64_t index = 0;
};

// The closest events of a stroke along a path may be, in points.
constexpr float kMinimumSpacing = 0.01f;

// A stroke drawn along a path instead of through listed points: the mouse
// down at the path's start, drags every `spacing` points of arc length, the
// last drag and the mouse up at its end; each subpath is a stroke of its
// own. The path is in the host's coordinates as the document shows it (its
// own transforms and its ancestors' applied).
struct AlongStroke {
    enum class Kind : std::uint8_t {
        Element,   // the path or basic shape whose id is target
        Layer,     // every path of the layers named target
        All,       // every path of the document
        PathData,  // target is SVG path data in the root's user units
    };
    Kind kind = Kind::Element;
    std::string target;
    float spacing = 5.0f;              // points of arc length between events
    std::int16_t pressureStart = 255;  // at the mouse down, 0 to 255 as a point's
    std::int16_t pressureEnd = 255;    // at the end, ramped linearly by arc length
    std::int32_t modifiers = 0;        // on every event, as a point's
    bool reverse = false;              // from the path's end to its start
    std::string what;                  // where it was given, for messages
};

// An entry of the session's strokes: a stroke, or what the user did between
// two strokes (one opening of the options dialog, another symbol chosen in
// the palette, or the view moved: {"view": {"centre": [h, v]}}, the new
// view centre, which the mirror modes about the view centre use). Exactly
// one of the five is given.
struct SessionStroke {
    std::vector<SessionPoint> points;  // the mouse down, then one drag each
    std::optional<AlongStroke> along;  // strokes along a path, made when the document is open
    std::vector<DialogAction> dialog;  // ending with OK or Cancel
    std::optional<SymbolSelection> selectedSymbol;
    std::optional<HostPoint> viewCentre;  // in the host's artwork coordinates
};

struct Session {
    std::string source;                           // the file, for messages
    std::optional<std::filesystem::path> document;  // resolved against the session's folder
    std::vector<std::filesystem::path> symbols;     // symbol libraries, resolved the same way
    std::optional<std::array<float, 2>> page;
    std::optional<HostPoint> viewCentre;
    SymbolSelection selectedSymbol;
    bool pressureDevice = false;
    RandomSetting random;
    std::optional<std::int32_t> preset;  // written as its label where that names it alone
    bool tumble = false;
    std::vector<std::pair<std::string, double>> settings;  // field names and values are checked
    std::vector<DialogAction> dialog;
    std::vector<SessionStroke> strokes;
};

// JSON text read as nlohmann::json::parse reads it, throwing as it does for
// malformed text, except that an object giving a key twice is bad input
// (the parser would keep the last value and drop the first): InputError
// "where: path: the key "k" is given twice", the path left out at the top.
nlohmann::json ParseJson(const std::string& text, const std::string& where);

// Read a session from JSON text; source names it in messages, baseDir is
// where a relative document path starts. Throws InputError.
Session ParseSession(const std::string& text, const std::string& source, const std::filesystem::path& baseDir);

// The session as JSON that ParseSession reads back to the same session; the
// document's path is written absolute.
std::string SessionJson(const Session& session);

// Parts of a session read from JSON, for readers of the same notation; where
// names the place in messages. Each throws InputError.
SessionPoint ParsePoint(const nlohmann::json& j, const std::string& where);
DialogAction ParseDialogAction(const nlohmann::json& j, const std::string& where);
SymbolSelection ParseSymbolSelection(const nlohmann::json& j, const std::string& where);

// A preset by its id ("5") or its label, with or without the leading blank.
// Throws InputError naming what.
std::int32_t FindPreset(const std::string& text, const std::string& what);

// Check a settings value for its field and return it as a number: a number
// for reals and integers (whole for integers and menu positions), true/false
// or 0/1 for flags, within the option's minimum and maximum (a menu's
// entries). Throws InputError naming what; a value outside the range gets
// "field is minimum to maximum, not text".
double SettingValue(const std::string& field, const std::string& text, const std::string& what);

}  // namespace kadrelle
