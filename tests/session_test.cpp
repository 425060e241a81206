// The session's readable notation: dialog actions by the setting a control
// shows, popup entries and presets by their labels, symbols by their ids,
// and the view moved between strokes; each read, written back the same and
// painted as the numeric notation paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/artwork_json.h"
#include "app/paint.h"
#include "app/session.h"
#include "host/svg_document.h"
#include "settings/options.h"

namespace {

using Json = nlohmann::json;
using kadrelle::DialogAction;
using kadrelle::Session;
using Kind = DialogAction::Kind;

// Every session here is read under the name "s.json", which is why each expected refusal below
// begins "s.json: ". EXAMPLES_DIR is passed as the third argument to ParseSession.
Session Parse(const std::string& text) { return kadrelle::ParseSession(text, "s.json", EXAMPLES_DIR); }

// The message of the InputError that reading the text throws, or "accepted".
std::string Refusal(const std::string& text)
{
    // Only an InputError is caught, so any other exception escapes and fails the calling test
    // outright. A text that reads cleanly yields "accepted", so a refusal that never came shows in
    // EXPECT_EQ as that word beside the expected message.
    try {
        Parse(text);
    } catch (const kadrelle::InputError& error) {
        return error.what();
    }
    return "accepted";
}

// A popup entry's label as a session writes it: without its leading blank.
std::string Trimmed(const char* label) { return std::string(label).substr(1); }

// A set names its control either by the numeric control ID or by the setting's name, and both must
// read to the same kind, control ID and value. A click carries its ID with value 0.
TEST(SessionDialogTest, ASetReadsByControlIdOrBySettingName)
{
    // Each case pairs an action's JSON with the exact action expected. Values are compared exactly
    // as doubles, so a real given by name is expected as its float: brushWidth 12.7 reads as
    // static_cast<double>(12.7f), while "22": 12.7 given by ID keeps the double 12.7.
    const struct {
        const char* action;
        DialogAction expected;
    } cases[] = {
        // By the setting's name: a number, within the setting's range.
        {R"({"set": {"brushWidth": 40}})", {Kind::Set, 22, 40.0}},
        {R"({"set": {"brushWidth": 12.7}})", {Kind::Set, 22, static_cast<double>(12.7f)}},
        {R"({"set": {"initialAngle": -360}})", {Kind::Set, 18, -360.0}},
        {R"({"set": {"bristlesPerDab": 4}})", {Kind::Set, 21, 4.0}},
        // A flag: true/false or 0/1.
        {R"({"set": {"pressureTwist": true}})", {Kind::Set, 59, 1.0}},
        {R"({"set": {"overlapPaint": false}})", {Kind::Set, 41, 0.0}},
        {R"({"set": {"paintAnywhere": 1}})", {Kind::Set, 42, 1.0}},
        // A popup: an entry's label, with or without its leading blank, or
        // its number; the value is the entry's ID, its position.
        {R"({"set": {"presetIndex": "Scattered"}})", {Kind::Set, 81, 19.0}},
        {R"({"set": {"presetIndex": " Scattered pressure"}})", {Kind::Set, 81, 20.0}},
        {R"({"set": {"presetIndex": "Default Settings"}})", {Kind::Set, 81, 0.0}},
        {R"({"set": {"mirrorMode": "Reflected about vertical view center"}})", {Kind::Set, 85, 1.0}},
        {R"({"set": {"mirrorMode": "Reversed"}})", {Kind::Set, 85, 22.0}},
        {R"({"set": {"brushShape": "Triple ring brush"}})", {Kind::Set, 80, 9.0}},
        {R"({"set": {"interpolationTarget": 12}})", {Kind::Set, 84, 12.0}},
        // By the control's ID with any number, as sessions always could.
        {R"({"set": {"81": 19}})", {Kind::Set, 81, 19.0}},
        {R"({"set": {"48": true}})", {Kind::Set, 48, 1.0}},
        {R"({"set": {"4": 9999}})", {Kind::Set, 4, 9999.0}},
        {R"({"set": {"22": 12.7}})", {Kind::Set, 22, 12.7}},
        {R"({"click": 104})", {Kind::Click, 104, 0.0}},
    };
    // ParseDialogAction is called directly on one parsed object, with "action" as the place it
    // would name in a refusal, outside any session.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const DialogAction action = kadrelle::ParseDialogAction(Json::parse(c.action), "action");
        EXPECT_EQ(action.kind, c.expected.kind);
        EXPECT_EQ(action.id, c.expected.id);
        // Popup labels read as the entry's position, with or without the leading blank. For
        // presetIndex, "Scattered" is 19, " Scattered pressure" is 20 and "Default Settings" is 0.
        // "Reversed" is 22, the top of mirrorMode's 0 to 22.
        EXPECT_EQ(action.value, c.expected.value);
    }
}

// A refusal names its place down to the setting once the setting's name is known, as in
// dialog[0].set.brushWidth, and stops at dialog[0].set when the key itself is wrong. Labels match
// case for case, so "scattered" is refused. A quoted number such as "19" is tried only as a label,
// never as a position.
TEST(SessionDialogTest, ABadSetBySettingNameIsRefusedNamingThePlace)
{
    const struct {
        const char* action;
        const char* message;
    } cases[] = {
        {R"({"set": {"brushWidht": 40}})",
         "s.json: dialog[0].set: unknown setting \"brushWidht\" (kadrelle settings lists them; a control that shows "
         "none is given by its ID)"},
        {R"({"set": {"dialogPage": 2}})", "s.json: dialog[0].set: dialogPage has no control in the options dialog"},
        {R"({"set": {"mirrorMode": "Upside down"}})",
         "s.json: dialog[0].set.mirrorMode: mirrorMode has no entry \"Upside down\" (kadrelle settings lists its "
         "entries)"},
        {R"({"set": {"presetIndex": "scattered"}})",
         "s.json: dialog[0].set.presetIndex: presetIndex has no entry \"scattered\" (kadrelle settings lists its "
         "entries)"},
        {R"({"set": {"presetIndex": "19"}})",
         "s.json: dialog[0].set.presetIndex: presetIndex has no entry \"19\" (kadrelle settings lists its entries)"},
        {R"({"set": {"mirrorMode": 23}})",
         "s.json: dialog[0].set.mirrorMode: mirrorMode is 0 to 22, not 23 (kadrelle settings lists its entries)"},
        {R"({"set": {"brushWidth": 2000}})", "s.json: dialog[0].set.brushWidth: brushWidth is 1 to 1000, not 2000"},
        {R"({"set": {"brushWidth": 0.5}})", "s.json: dialog[0].set.brushWidth: brushWidth is 1 to 1000, not 0.5"},
        {R"({"set": {"overlapPaint": 2}})", "s.json: dialog[0].set.overlapPaint: overlapPaint is 0 to 1, not 2"},
        {R"({"set": {"bristlesPerDab": 2.5}})",
         "s.json: dialog[0].set.bristlesPerDab: expected a whole number for bristlesPerDab, found 2.5"},
        {R"({"set": {"brushWidth": "wide"}})",
         "s.json: dialog[0].set.brushWidth: expected a number for brushWidth, found a string"},
        {R"({"set": {"overlapPaint": "yes"}})",
         "s.json: dialog[0].set.overlapPaint: expected true or false for overlapPaint, found a string"},
        {R"({"set": {"brushWidth": true}})",
         "s.json: dialog[0].set.brushWidth: expected a number for brushWidth, found a boolean"},
        {R"({"set": {"mirrorMode": null}})",
         "s.json: dialog[0].set.mirrorMode: expected a number, true/false or an entry's label, found null"},
        {R"({"set": {"brushWidth": 40, "brushHeight": 40}})",
         "s.json: dialog[0].set: expected {\"ID\": value} or {\"setting\": value}"},
        {R"({"set": {"-3": 1}})", "s.json: dialog[0].set: \"-3\" is not a control ID"},
        {R"({"set": {"22": "wide"}})", "s.json: dialog[0].set.22: expected a number, found string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Each action is put first in a session's dialog list, followed by a click on control 1,
        // so every expected message names dialog[0]. Refusal then reads the whole session, not the
        // action alone.
        EXPECT_EQ(Refusal(std::string(R"({"dialog": [)") + c.action + R"(, {"click": 1}]})"), c.message);
    }
}

// Every entry of every popup is written as its label and reads back to its
// own ID; so is every preset at the top of the session.
TEST(SessionDialogTest, EveryPopupEntryAndPresetIsWrittenAsItsLabelAndReadsBackTheSame)
{
    // Counts the popups met, so the loop cannot pass by meeting none. Popups here are the Index
    // options whose controlId is not 0; the others are skipped.
    std::size_t popups = 0;
    for (const OptionInfo& option : Options()) {
        if (option.kind != OptionKind::Index || option.controlId == 0) continue;
        ++popups;
        for (std::size_t entry = 0; entry < option.labels.size(); ++entry) {
            SCOPED_TRACE(std::string(option.name) + " " + option.labels[entry]);
            Session session;
            // A set of the popup's control to this entry's position, followed by a click on
            // control 1, as each dialog list in these tests ends.
            session.dialog = {{Kind::Set, option.controlId, static_cast<double>(entry)}, {Kind::Click, 1, 0.0}};
            const std::string written = kadrelle::SessionJson(session);
            // The written action must use the setting's name and the label without its leading
            // blank, not the control ID and not the position.
            const Json expected = {{"set", {{option.name, Trimmed(option.labels[entry])}}}};
            EXPECT_EQ(Json::parse(written)["dialog"][0], expected);
            const Session again = Parse(written);
            ASSERT_EQ(again.dialog.size(), 2u);
            EXPECT_EQ(again.dialog[0].kind, Kind::Set);
            EXPECT_EQ(again.dialog[0].id, option.controlId);
            // Read back, the label gives the same control and position, so writing then reading
            // returns every entry unchanged.
            EXPECT_EQ(again.dialog[0].value, static_cast<double>(entry));
        }
    }
    // Exactly six: a new Index option with a control, or one losing its control, changes this
    // count and fails here.
    EXPECT_EQ(popups, 6u) << "the options dialog's popups: preset, mirror, interpolation, target, hit test, brush";

    // The preset at the top of a session is written with the presetIndex popup's labels, and each
    // is checked the same way as a dialog entry.
    const OptionInfo& presets = *FindOption("presetIndex");
    for (std::size_t preset = 0; preset < presets.labels.size(); ++preset) {
        SCOPED_TRACE(presets.labels[preset]);
        Session session;
        session.preset = static_cast<std::int32_t>(preset);
        const std::string written = kadrelle::SessionJson(session);
        // The top-level preset is written as the trimmed label and must read back to the same
        // number.
        EXPECT_EQ(Json::parse(written)["preset"], Trimmed(presets.labels[preset]));
        EXPECT_EQ(Parse(written).preset, session.preset);
    }
}

// What only the numeric notation says stays numeric: clicks, sets on
// controls that show no setting, and values the setting's name would refuse.
TEST(SessionJsonTest, TheReadableNotationIsWrittenAndReadBackTheSame)
{
    // A session that mixes both notations. Some numeric sets can be written by name and others
    // must stay numeric. The strokes list interleaves strokes with view, symbol and dialog
    // entries.
    const std::string given = R"({
      "selectedSymbol": "7", "preset": 25,
      "dialog": [
        {"click": 104}, {"set": {"40": false}}, {"set": {"dabAlignToDirection": true}},
        {"click": 100}, {"set": {"85": 1}}, {"set": {"17": 12.7}}, {"set": {"initialAngle": -45.5}},
        {"set": {"4": 9999}}, {"set": {"19": 2.5}}, {"set": {"42": 2}}, {"set": {"85": 1.5}}, {"set": {"1": 0}},
        {"set": {"81": 19}}, {"set": {"bristlesPerDab": 7}}, {"click": 2}
      ],
      "strokes": [
        {"points": [[1, 2]]}, {"view": {"centre": [300, 150.5]}}, {"selectedSymbol": "dot"}, {"selectedSymbol": 2},
        {"selectedSymbol": null}, {"dialog": [{"set": {"brushShape": " Ring brush"}}, {"click": 1}]},
        {"view": {"centre": [-0.25, 1e-3]}}, {"points": [[3, 4]]}
      ]})";
    const Session session = Parse(given);
    const std::string written = kadrelle::SessionJson(session);
    // ordered_json keeps the keys in the order they were written, so dump() below compares the
    // exact layout SessionJson produced for each list.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(written);
    EXPECT_EQ(j["selectedSymbol"], "7");
    EXPECT_EQ(j["preset"], "Horizontal reflection");
    // Traced: "40": false becomes dabLinkResize 0, and "85": 1 becomes the mirrorMode label. "85":
    // 1.5 is no entry and "42": 2 lies outside paintAnywhere's 0 to 1, so both keep their ID.
    // Flags given by name are written as 0 and 1, and sets kept by ID are written as reals such as
    // 9999.0.
    EXPECT_EQ(j["dialog"].dump(),
              R"([{"click":104},{"set":{"dabLinkResize":0}},{"set":{"dabAlignToDirection":1}},{"click":100},)"
              R"({"set":{"mirrorMode":"Reflected about vertical view center"}},{"set":{"initialSize":12.7}},)"
              R"({"set":{"initialAngle":-45.5}},{"set":{"4":9999.0}},{"set":{"19":2.5}},{"set":{"42":2.0}},)"
              R"({"set":{"85":1.5}},{"set":{"1":0.0}},{"set":{"presetIndex":"Scattered"}},)"
              R"({"set":{"bristlesPerDab":7}},{"click":2}])");
    // Each written point gains a third number, 255, and 1e-3 comes out as 0.001. The
    // selectedSymbol entries keep their JSON type: a string id, a number or null.
    EXPECT_EQ(j["strokes"].dump(),
              R"([{"points":[[1.0,2.0,255]]},{"view":{"centre":[300.0,150.5]}},{"selectedSymbol":"dot"},)"
              R"({"selectedSymbol":2},{"selectedSymbol":null},)"
              R"({"dialog":[{"set":{"brushShape":"Ring brush"}},{"click":1}]},{"view":{"centre":[-0.25,0.001]}},)"
              R"({"points":[[3.0,4.0,255]]}])");

    const Session again = Parse(written);
    // Writing what was read from the written text reproduces that text exactly, so the readable
    // form is a fixed point of reading and writing.
    EXPECT_EQ(kadrelle::SessionJson(again), written);
    // The actions themselves: the same but for a real typed by its
    // setting's name, which is its nearest float (what the control is typed
    // with either way).
    ASSERT_EQ(again.dialog.size(), session.dialog.size());
    for (std::size_t i = 0; i < session.dialog.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.dialog[i].kind, session.dialog[i].kind);
        EXPECT_EQ(again.dialog[i].id, session.dialog[i].id);
        // All values agree as floats. Exactly, all agree but control 17's, which was written by
        // name as initialSize and so read back as 12.7f rather than the double 12.7.
        EXPECT_EQ(static_cast<float>(again.dialog[i].value), static_cast<float>(session.dialog[i].value));
        if (session.dialog[i].id != 17) {
            EXPECT_EQ(again.dialog[i].value, session.dialog[i].value);
        }
    }
    // The top preset 25 was written as "Horizontal reflection" and reads back as 25. The string
    // "7" stays a symbol id, not an index.
    EXPECT_EQ(again.preset, 25);
    EXPECT_EQ(again.selectedSymbol.kind, kadrelle::SymbolSelection::Kind::Id);
    EXPECT_EQ(again.selectedSymbol.id, "7");
    // All eight entries of strokes are kept, with the view, symbol and dialog entries counted
    // among them.
    ASSERT_EQ(again.strokes.size(), 8u);
    ASSERT_TRUE(again.strokes[1].viewCentre.has_value());
    // A view centre is held as floats h and v, which is why 1e-3 is compared with 1e-3f below.
    EXPECT_EQ(again.strokes[1].viewCentre->h, 300.0f);
    EXPECT_EQ(again.strokes[1].viewCentre->v, 150.5f);
    EXPECT_TRUE(again.strokes[1].points.empty());
    // A string selectedSymbol reads as an id, and a number, as in the next entry, reads as an
    // index.
    EXPECT_EQ(again.strokes[2].selectedSymbol->kind, kadrelle::SymbolSelection::Kind::Id);
    EXPECT_EQ(again.strokes[2].selectedSymbol->id, "dot");
    EXPECT_EQ(again.strokes[3].selectedSymbol->kind, kadrelle::SymbolSelection::Kind::Index);
    EXPECT_EQ(again.strokes[3].selectedSymbol->index, 2);
    // The blank-led label " Ring brush", read inside a dialog between strokes, gives brushShape
    // entry 1.
    EXPECT_EQ(again.strokes[5].dialog[0].value, 1.0);
    EXPECT_EQ(again.strokes[6].viewCentre->v, 1e-3f);
}

// A view entry between strokes is checked like the session's own view. It must be exactly
// {"centre": [h, v]} with two numbers, each within float range, so 1e39 is refused. It may not be
// combined with points or with along.
TEST(SessionJsonTest, AViewEntryIsCheckedAsTheSessionsView)
{
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {R"({"view": {"centre": [1]}})", "s.json: strokes[0].view.centre: expected [h, v]"},
        {R"({"view": {"centre": [1, "a"]}})", "s.json: strokes[0].view.centre[1]: expected a number, found string"},
        {R"({"view": {"centre": [1, 1e39]}})", "s.json: strokes[0].view.centre[1]: number out of range"},
        {R"({"view": {}})", "s.json: strokes[0].view: expected {\"centre\": [h, v]}"},
        {R"({"view": [1, 2]})", "s.json: strokes[0].view: expected an object, found array"},
        {R"({"view": {"center": [1, 2]}})", "s.json: strokes[0].view: unknown key \"center\""},
        {R"({"view": {"centre": [1, 2]}, "points": [[1, 2]]})",
         "s.json: strokes[0]: a stroke is {\"points\": [...]} or {\"along\": \"#id\"}; between strokes, "
         "{\"dialog\": [...]}, {\"selectedSymbol\": ...} or {\"view\": {\"centre\": [h, v]}}"},
        {R"({"along": "#w", "view": {"centre": [1, 2]}})", "s.json: strokes[0]: a stroke along a path has no \"view\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each entry is the only item of strokes, so every message names strokes[0].
        EXPECT_EQ(Refusal(std::string(R"({"strokes": [)") + c.entry + "]}"), c.message);
    }
}

// The instances of the JSON artwork, in paint order.
std::vector<Json> Instances(const std::string& artwork)
{
    // Walks the layers, then each layer's art list, in the order the JSON gives them, keeping only
    // items whose type is "instance".
    std::vector<Json> instances;
    const Json parsed = Json::parse(artwork);
    for (const Json& layer : parsed["layers"]) {
        for (const Json& item : layer["art"]) {
            if (item["type"] == "instance") instances.push_back(item);
        }
    }
    return instances;
}

// The painting as SVG and as the JSON artwork, and the settings after it.
struct Painted {
    std::string svg;
    std::string json;
    Globals settings{};
};

Painted PaintText(const std::string& text)
{
    // Paints the parsed session once and renders the result two ways: WriteSvg of its SVG, and
    // ArtworkJson built from that document with the final settings and the undo calls. The
    // settings are also kept for direct checks.
    const kadrelle::PaintResult result = kadrelle::Paint(Parse(text));
    return {host::WriteSvg(result.svg), kadrelle::ArtworkJson(*result.svg.document, result.settings, result.undoCalls),
            result.settings};
}

// The same session in both notations: a preset chosen at the top, a preset
// chosen in the dialog and settings changed there, the view moved between
// strokes, another preset chosen in a dialog between them.
TEST(SessionReplayTest, TheReadableNotationPaintsTheSameBytesAsTheNumericOne)
{
    // In numbers: preset 19 at the top, then in the dialog preset 21, control 85 set to 1, control
    // 3 to 50 and control 43 off. Later, preset 19 again in a dialog between the two strokes.
    const std::string numeric = R"({
      "document": "small.svg", "random": {"seed": 3}, "preset": 19,
      "dialog": [{"set": {"81": 21}}, {"click": 100}, {"set": {"85": 1}}, {"set": {"3": 50}},
                 {"click": 104}, {"set": {"43": false}}, {"click": 1}],
      "strokes": [
        {"points": [[100, 100], [120, 110], [140, 120]]},
        {"view": {"centre": [250, 150]}},
        {"dialog": [{"set": {"81": 19}}, {"click": 100}, {"set": {"85": 1}}, {"click": 1}]},
        {"points": [[100, 200], [120, 210], [140, 220]]}
      ]})";
    // The same actions by name: "Scattered" for 19, "Double ring" for 21, dabResizeHMin for
    // control 3 and dabAlignToDirection for 43. The second dialog mixes a blank-led label with a
    // bare mirrorMode number.
    const std::string readable = R"({
      "document": "small.svg", "random": {"seed": 3}, "preset": "Scattered",
      "dialog": [{"set": {"presetIndex": "Double ring"}}, {"click": 100},
                 {"set": {"mirrorMode": "Reflected about vertical view center"}}, {"set": {"dabResizeHMin": 50}},
                 {"click": 104}, {"set": {"dabAlignToDirection": false}}, {"click": 1}],
      "strokes": [
        {"points": [[100, 100], [120, 110], [140, 120]]},
        {"view": {"centre": [250, 150]}},
        {"dialog": [{"set": {"presetIndex": " Scattered"}}, {"click": 100},
                    {"set": {"mirrorMode": 1}}, {"click": 1}]},
        {"points": [[100, 200], [120, 210], [140, 220]]}
      ]})";
    // The numeric session is saved in the readable notation.
    EXPECT_EQ(kadrelle::SessionJson(Parse(numeric)), kadrelle::SessionJson(Parse(readable)));

    const Painted byNumber = PaintText(numeric);
    const Painted byName = PaintText(readable);
    // Byte-equal SVG and artwork JSON mean the names reached the same controls with the same
    // values, in the same order.
    EXPECT_EQ(byName.svg, byNumber.svg);
    EXPECT_EQ(byName.json, byNumber.json);
    // The last preset chosen, in the dialog between strokes, is 19, and mirrorMode stays 1 after
    // it.
    EXPECT_EQ(byName.settings.presetIndex, 19);
    EXPECT_EQ(byName.settings.mirrorMode, 1);
    // Pins the instance count, so two notations that both painted nothing would not pass as equal.
    EXPECT_EQ(Instances(byName.json).size(), 408u);
    // Saved and read again, it paints the same once more.
    const Painted resaved = PaintText(kadrelle::SessionJson(Parse(readable)));
    EXPECT_EQ(resaved.svg, byNumber.svg);
}

// Every example session, saved as SessionJson writes it (dialog actions by
// name, presets by label) and read again, paints the same bytes.
TEST(SessionReplayTest, EveryExampleSessionSavedAndReadAgainPaintsTheSameBytes)
{
    // Collects every file in EXAMPLES_DIR whose name ends in "-session.json". Sorting fixes the
    // order of the traces, since directory_iterator promises none.
    std::vector<std::filesystem::path> examples;
    for (const auto& file : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        if (file.path().filename().string().ends_with("-session.json")) examples.push_back(file.path());
    }
    std::sort(examples.begin(), examples.end());
    // At least six, so an empty or wrong directory fails instead of passing with no examples.
    ASSERT_GE(examples.size(), 6u);
    for (const std::filesystem::path& example : examples) {
        SCOPED_TRACE(example.filename().string());
        std::ifstream in(example, std::ios::binary);
        // Reads the whole file as bytes, opened in binary so no newline is translated before
        // parsing.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string saved = kadrelle::SessionJson(Parse(text));
        const Painted given = PaintText(text);
        // The original text and its saved form are each painted from scratch and compared byte for
        // byte.
        const Painted again = PaintText(saved);
        EXPECT_EQ(again.svg, given.svg);
        EXPECT_EQ(again.json, given.json);
    }
}

// Reflected about the vertical through the view centre: the view moved
// between two strokes moves the second stroke's copies, not the first's.
TEST(SessionReplayTest, AViewEntryMovesTheCentreTheNextStrokeIsMirroredAbout)
{
    // Each case is the text put between the two strokes, together with the h of the vertical that
    // the second stroke's copies reflect about.
    const struct {
        const char* between;
        float centre;  // of the second stroke's reflection
    } cases[] = {
        {"", 200.0f},
        {R"({"view": {"centre": [250, 150]}},)", 250.0f},
        {R"({"view": {"centre": [300, 40]}}, {"view": {"centre": [175.5, 90]}},)", 175.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        // The session's own view centre is h = 200, with mirrorMode 1 and dabAlignToDirection off.
        // The first stroke is mirrored about 200 whatever view entries follow it.
        const Painted painted = PaintText(std::string(R"({
          "document": "small.svg", "view": {"centre": [200, 150]},
          "settings": {"mirrorMode": 1, "dabAlignToDirection": false},
          "strokes": [{"points": [[100, 100], [120, 110], [140, 120]]},)") +
                                          c.between + R"({"points": [[100, 200], [120, 210], [140, 220]]}]})");
        const std::vector<Json> instances = Instances(painted.json);
        // Eight instances: each three-point stroke places dabs at its second and third points,
        // each followed by its reflected copy.
        ASSERT_EQ(instances.size(), 8u);
        // Each drag's dab, then its copy reflected about h = centre.
        const float expected[][2] = {{120, 110}, {400 - 120, 110}, {140, 120}, {400 - 140, 120},
                                     {120, 210}, {2 * c.centre - 120, 210}, {140, 220}, {2 * c.centre - 140, 220}};
        // Worked: with the view moved to 250, the second stroke's dab at h 120 is copied to 2 ×
        // 250 − 120 = 380. With two view entries the last one, 175.5, holds, giving 2 × 175.5 −
        // 140 = 211.
        for (std::size_t i = 0; i < instances.size(); ++i) {
            SCOPED_TRACE(instances[i].dump());
            EXPECT_EQ(instances[i]["centre"][0].get<double>(), expected[i][0]);
            EXPECT_EQ(instances[i]["centre"][1].get<double>(), expected[i][1]);
        }
    }
}

}  // namespace
