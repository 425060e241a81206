// The kadrelle program end to end on the sessions of examples/, and the
// session reader's messages for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.h"
#include "settings/options.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The outcome of one program run. `status` is the exit code, or -1 when the pipe could not be
// opened or the process did not end by calling exit. `out` is what came through the pipe, and
// `err` is read back from a file after the run.
struct Result {
    int status = -1;
    std::string out;   // standard output
    std::string err;   // standard error
};

// Reads the whole file as bytes, with no newline translation in binary mode. A file that cannot be
// opened gives an empty string, so a missing output shows up as a failed comparison rather than an
// exception.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Run kadrelle with these arguments in a scratch folder.
class ProgramTest : public ::testing::Test {
public:
    // The folder is named after the running test, so each test gets its own folder. It is emptied
    // first so that files left from an earlier run cannot satisfy checks such as
    // `fs::exists(scratch / "out.svg")`.
    ProgramTest()
    {
        scratch = fs::temp_directory_path() /
                  ("kadrelle-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    // Everything a test wrote is removed with the folder, including out.svg, session.json and the
    // documents written by the tests.
    ~ProgramTest() override { fs::remove_all(scratch); }

    // Runs the program through the shell with the scratch folder as the working folder, so
    // relative names such as out.svg and session.json land there. Only standard output comes back
    // through popen, so standard error is redirected into a file in the same folder. The arguments
    // are pasted in as they are, so callers wrap paths in single quotes themselves.
    Result Run(const std::string& arguments)
    {
        const fs::path err = scratch / "stderr.txt";
        // `KADRELLE_PATH` sits between adjacent string literals, so it must expand to a string
        // literal; the compiler joins them into one.
        const std::string command = "cd '" + scratch.string() + "' && '" KADRELLE_PATH "' " + arguments + " 2>'" +
                                    err.string() + "'";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        // With no pipe, the result keeps status -1 and empty output, and the caller's status check
        // fails.
        if (pipe == nullptr) return result;
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        // A run killed by a signal gives -1, which never equals the 0 or 2 that the tests expect.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Standard error is read only after pclose has waited for the process, so the file holds
        // everything the run wrote.
        result.err = Slurp(err);
        return result;
    }

    // Paints one session from examples/ as JSON on standard output (`-o -`). A non-zero exit is
    // recorded as a failure, but parsing is still tried. Output that does not parse adds a failure
    // showing its first 400 bytes, and an empty object is returned so the test carries on.
    Json Paint(const std::string& session)
    {
        const Result result = Run("paint --session '" EXAMPLES_DIR "/" + session + "' --format json -o -");
        EXPECT_EQ(result.status, 0) << result.err;
        try {
            return Json::parse(result.out);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what() << "\n" << result.out.substr(0, 400);
            return Json::object();
        }
    }

    // The per-test working folder. It is set in the constructor and removed in the destructor.
    fs::path scratch;
};

// Flattens the art items of every layer, in layer order and then item order. Indices used by the
// tests therefore count across layers; for example, the mirror session's path is item 0 and its
// four instances follow.
std::vector<Json> ArtOf(const Json& artwork)
{
    std::vector<Json> art;
    for (const Json& layer : artwork["layers"]) {
        for (const Json& item : layer["art"]) art.push_back(item);
    }
    return art;
}

// Keeps only the art items whose type is "instance", in their order. The mirror session's five
// items give four instances.
std::vector<Json> Instances(const Json& artwork)
{
    std::vector<Json> instances;
    for (const Json& item : ArtOf(artwork)) {
        if (item["type"] == "instance") instances.push_back(item);
    }
    return instances;
}

// Both coordinates of the item's centre must lie within 1e-3 of (h, v). The whole item is dumped
// on failure so the wrong placement can be seen.
void ExpectCentre(const Json& item, float h, float v)
{
    EXPECT_NEAR(item["centre"][0].get<double>(), h, 1e-3) << item.dump();
    EXPECT_NEAR(item["centre"][1].get<double>(), v, 1e-3) << item.dump();
}

TEST_F(ProgramTest, AMirrorSessionPaintsEachDabWithItsReflection)
{
    // The mirror session is painted with its dabs reflected about the view centre's vertical line
    // h = 200.
    const Json artwork = Paint("mirror-session.json");
    EXPECT_EQ(artwork["page"], Json::array({400.0, 300.0}));
    const auto art = ArtOf(artwork);
    // Five items: one path followed by four instances, each dab immediately followed by its
    // reflection.
    ASSERT_EQ(art.size(), 5u);
    EXPECT_EQ(art[0]["type"], "path");
    const auto instances = Instances(artwork);
    ASSERT_EQ(instances.size(), 4u);
    ExpectCentre(instances[0], 120, 110);
    // The reflection of h = 120 about h = 200 is 2 × 200 − 120 = 280; the row v = 110 is
    // unchanged.
    ExpectCentre(instances[1], 280, 110);  // about the view centre's vertical, h = 200
    ExpectCentre(instances[2], 140, 120);
    // Likewise 2 × 200 − 140 = 260 for the second dab.
    ExpectCentre(instances[3], 260, 120);
    EXPECT_EQ(instances[0]["symbol"], "dot");
    // An unscaled, unturned matrix whose last two entries are the dab's centre (120, 110).
    EXPECT_EQ(instances[0]["matrix"], Json::array({1.0, 0.0, 0.0, 1.0, 120.0, 110.0}));
    EXPECT_EQ(artwork["settings"]["mirrorMode"], 1);
    // `lastPoint` is the second dab at (140, 120), not its reflection at (260, 120).
    EXPECT_EQ(artwork["lastPoint"], Json::array({140.0, 120.0}));
    EXPECT_EQ(artwork["undoCalls"], 1);
}

// Settings chosen in the dialog by name and label, then the view moved
// between two strokes: the second stroke is reflected about the new centre.
TEST_F(ProgramTest, AViewSessionReflectsEachStrokeAboutTheViewCentreOfItsTime)
{
    const Json artwork = Paint("view-session.json");
    EXPECT_EQ(artwork["settings"]["mirrorMode"], 1);
    EXPECT_EQ(artwork["settings"]["dabAlignToDirection"], 0);
    const auto instances = Instances(artwork);
    ASSERT_EQ(instances.size(), 8u);
    // The second stroke's reflections are about h = 250: 2 × 250 − 120 = 380 and 2 × 250 − 140 =
    // 360. The rows stay as painted.
    const float centres[][2] = {{120, 110}, {280, 110}, {140, 120}, {260, 120},   // about h = 200
                                {120, 210}, {380, 210}, {140, 220}, {360, 220}};  // about h = 250
    for (std::size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(i);
        // Exact equality of JSON arrays, so the written centres must hold these values exactly,
        // with no rounding error.
        EXPECT_EQ(instances[i]["centre"], Json::array({centres[i][0], centres[i][1]}));
    }
}

TEST_F(ProgramTest, ADabTargetSessionPullsEachDabHalfwayToTheViewCentre)
{
    const Json artwork = Paint("target-session.json");
    const auto instances = Instances(artwork);
    ASSERT_EQ(instances.size(), 2u);
    // The midpoint of (100, 50) and (200, 150) is ((100 + 200) / 2, (50 + 150) / 2) = (150, 100).
    // This matches the 50 of `interpolationAmount`.
    ExpectCentre(instances[0], 150, 100);  // halfway from (100, 50) to (200, 150)
    // From (0, 150) halfway to (200, 150) gives (100, 150).
    ExpectCentre(instances[1], 100, 150);  // from (0, 150)
    EXPECT_EQ(instances[0]["symbol"], "square");
    EXPECT_EQ(artwork["settings"]["interpolationAmount"], 50.0);
}

TEST_F(ProgramTest, AGatedSessionPaintsOnlyOnThePathsAnchorPoints)
{
    const Json artwork = Paint("gated-session.json");
    const auto instances = Instances(artwork);
    // Only two of the session's events reach an anchor point and become instances.
    ASSERT_EQ(instances.size(), 2u) << "the segment's middle, empty canvas and the paused event paint nothing";
    ExpectCentre(instances[0], 100, 101);
    ExpectCentre(instances[1], 300, 99);
    // `lastPoint` keeps the last event's point (300, 100), while that instance's centre is checked
    // at (300, 99).
    EXPECT_EQ(artwork["lastPoint"], Json::array({300.0, 100.0}));
}

TEST_F(ProgramTest, ADialogSessionSetsTheOptionsAsAPersonWould)
{
    const Json artwork = Paint("dialog-session.json");
    const Json& settings = artwork["settings"];
    EXPECT_EQ(settings["bristlesPerDab"], 5);
    EXPECT_EQ(settings["randomBristleCount"], 1);
    EXPECT_EQ(settings["dabsPerLayer"], 2);
    // `paintAnywhere` ends as 1 because the dialog's last action on it ticked it on again. The
    // chosen target 3 is kept anyway.
    EXPECT_EQ(settings["paintAnywhere"], 1) << "ticked off, the target chosen, ticked on again";
    EXPECT_EQ(settings["paintOnTarget"], 3);
    EXPECT_EQ(settings["mirrorMode"], 4);
    EXPECT_EQ(settings["dabResizeHMin"], 50.0);
    // 9999 was typed into the field, and the setting holds 500, the dialog's maximum.
    EXPECT_EQ(settings["dabResizeHMax"], 500.0) << "the dialog held the typed 9999 to its maximum";
    // Five drags: steps 3 and 5 insert layers.
    EXPECT_EQ(artwork["layers"].size(), 3u);
    // The session also places instances, so the chosen settings take part in a paint run rather
    // than only being stored.
    EXPECT_FALSE(Instances(artwork).empty());
}

TEST_F(ProgramTest, TheSameSessionAndSeedGiveTheSameBytes)
{
    // Determinism is checked for both output formats, with the same session and `--seed 11` run
    // twice for each.
    for (const char* format : {"svg", "json"}) {
        SCOPED_TRACE(format);
        const std::string arguments = std::string("paint --session '" EXAMPLES_DIR "/dialog-session.json' --seed 11 --format ") +
                                      format + " -o -";
        const Result first = Run(arguments);
        const Result second = Run(arguments);
        EXPECT_EQ(first.status, 0) << first.err;
        // Guards against two empty outputs passing the equality below.
        EXPECT_FALSE(first.out.empty());
        // The comparison is byte for byte over the whole standard output of the two runs.
        EXPECT_EQ(first.out, second.out);
    }
}

TEST_F(ProgramTest, WithoutArgumentsItPaintsTheDemo)
{
    // No arguments at all: the demo is painted into kadrelle.svg in the working folder, which is
    // the scratch folder.
    const Result result = Run("");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string svg = Slurp(scratch / "kadrelle.svg");
    // A `<use` element shows that instances were placed, and the blossom symbol shows that the
    // demo's symbols were written.
    EXPECT_NE(svg.find("<use"), std::string::npos);
    EXPECT_NE(svg.find("<symbol id=\"blossom\""), std::string::npos);
    // The "wrote" line goes to standard error, not standard output.
    EXPECT_NE(result.err.find("wrote kadrelle.svg"), std::string::npos);
}

TEST_F(ProgramTest, BadInputGetsOneClearMessageAndNoOutput)
{
    // An absolute path to a readable document, so that the symbol cases reach the symbol lookup
    // instead of failing on the document.
    const fs::path good = fs::path(EXAMPLES_DIR) / "small.svg";
    struct Case {
        const char* name;
        // The first case is the only one without a session. It names nothing.json, which is never
        // written, so the error is about opening the session.
        std::string session;     // written to the scratch folder; empty: none
        std::string arguments;   // after "paint"
        std::string message;     // a part of the message
    } cases[] = {
        {"missing session", "", "--session nothing.json", "nothing.json"},
        {"malformed JSON", "{\"strokes\": [", "", "malformed JSON at byte"},
        {"a number too large", "{\"page\": [1e999, 5]}", "", "number overflow parsing '1e999'"},
        {"unknown key", "{\"strokez\": []}", "", "unknown key \"strokez\""},
        {"unknown field", "{\"settings\": {\"brushWide\": 3}}", "", "unknown field \"brushWide\""},
        {"wrong type", "{\"settings\": {\"brushWidth\": \"wide\"}}", "", "settings.brushWidth: expected a number"},
        {"a flag that is not 0 or 1", "{\"settings\": {\"paintAnywhere\": 2}}", "", "settings.paintAnywhere"},
        {"unknown preset", "{\"preset\": \"Loud Brush\"}", "", "unknown preset \"Loud Brush\""},
        {"preset out of range", "{\"preset\": 27}", "", "no preset 27"},
        {"missing document", "{\"document\": \"gone.svg\"}", "", "gone.svg"},
        {"unreadable SVG", "{\"document\": \"broken.svg\"}", "", "broken.svg"},
        {"unknown symbol", "{\"document\": \"" + good.string() + "\", \"selectedSymbol\": \"moon\"}", "",
         "no symbol \"moon\""},
        {"symbol index", "{\"document\": \"" + good.string() + "\", \"selectedSymbol\": 5}", "", "no symbol at index 5"},
        {"pressure", "{\"strokes\": [{\"points\": [[1, 2, 300]]}]}", "", "strokes[0].points[0][2]"},
        {"modifier", "{\"strokes\": [{\"points\": [{\"h\": 1, \"v\": 2, \"modifiers\": [\"ctrl\"]}]}]}", "",
         "unknown modifier \"ctrl\""},
        {"random", "{\"random\": {\"constant\": 1.0}}", "", "random.constant"},
        {"dialog without OK or Cancel", "{\"dialog\": [{\"click\": 102}]}", "", "must end with"},
        {"hidden control", "{\"dialog\": [{\"set\": {\"21\": 5}}, {\"click\": 1}]}", "", "control 21 cannot be set"},
        {"no such popup entry", "{\"dialog\": [{\"set\": {\"85\": 1e10}}, {\"click\": 1}]}", "",
         "dialog: action 0: control 85 has no entry 10000000000 (its entries are 0 to 22)"},
        {"a key given twice", "{\"strokes\": [{\"points\": [[1, 2]]}], \"strokes\": []}", "",
         "session.json: the key \"strokes\" is given twice"},
        {"a setting out of range", "{\"settings\": {\"bristlesPerDab\": 501}}", "",
         "session.json: settings.bristlesPerDab: bristlesPerDab is 0 to 500, not 501"},
        {"a --set out of range", "{}", "--set bristlesPerDab=1000000000",
         "--set bristlesPerDab=1000000000: bristlesPerDab is 0 to 500, not 1000000000"},
        {"unknown --set field", "{}", "--set brushWide=3", "unknown field \"brushWide\""},
        {"bad --set value", "{}", "--set brushWidth=wide", "\"wide\" is not a number"},
        {"bad --preset", "{}", "--preset nope", "unknown preset \"nope\""},
    };
    // An unterminated path in an unterminated svg element. The session names it relatively, and
    // both the session and the working folder are the scratch folder.
    std::ofstream(scratch / "broken.svg") << "<svg width=\"10\" height=\"10\"><path d=\"M 0 0 L\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `-o out.svg` is always given, so every case can check that no output file appears.
        std::string arguments = "paint -o out.svg " + c.arguments;
        if (!c.session.empty()) {
            // Each case overwrites the previous case's session.json. `--session` is added only
            // when this case wrote one.
            std::ofstream(scratch / "session.json") << c.session;
            arguments += " --session session.json";
        }
        const Result result = Run(arguments);
        // Exit status 2 marks bad input in every case, from a missing file to a `--set` outside
        // its range.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Exactly one newline means a single line: no second message, no "wrote" line and no
        // summary. If one case wrote out.svg, every later case would fail this check too, since
        // the file would stay.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
}

// A setting outside its option's range is bad input, whichever way it
// comes and whatever its kind: one line naming the field, the range and the
// value, exit status 2, nothing written.
TEST_F(ProgramTest, ASettingOutsideItsRangeIsBadInputForEveryKind)
{
    struct Case {
        // Only cases that go through a session write one; the others pass no `--session`, so a
        // stale session.json is never read.
        std::string session;    // written to the scratch folder; empty: none
        std::string arguments;
        // The whole of standard error is compared, so the "kadrelle: " prefix, the source (`--set`
        // with its text, or session.json with the field's path) and the closing newline are all
        // fixed.
        std::string message;    // the whole of the standard error
    } cases[] = {
        {"", "paint --set bristlesPerDab=1000000000 -o out.svg",
         "kadrelle: --set bristlesPerDab=1000000000: bristlesPerDab is 0 to 500, not 1000000000\n"},
        {"", "paint --set dabsPerLayer=2147483648 -o out.svg",
         "kadrelle: --set dabsPerLayer=2147483648: dabsPerLayer is 0 to 200, not 2147483648\n"},
        {"", "paint --set brushHeight=1000.5 -o out.svg",
         "kadrelle: --set brushHeight=1000.5: brushHeight is 1 to 1000, not 1000.5\n"},
        {"", "paint --set overlapPaint=2 -o out.svg", "kadrelle: --set overlapPaint=2: overlapPaint is 0 to 1, not 2\n"},
        {"", "paint --set brushShape=10 -o out.svg",
         "kadrelle: --set brushShape=10: brushShape is 0 to 9, not 10 (kadrelle settings lists its entries)\n"},
        {"", "dialog --page 2 --set dabsApplyRate=-1 -o out.svg",
         "kadrelle: --set dabsApplyRate=-1: dabsApplyRate is 0 to 200, not -1\n"},
        {"{\"settings\": {\"bristlesPerDab\": 16777217}}", "paint --session session.json -o out.svg",
         "kadrelle: session.json: settings.bristlesPerDab: bristlesPerDab is 0 to 500, not 16777217\n"},
        {"{\"settings\": {\"edgeResize\": -500.25}}", "paint --session session.json -o out.svg",
         "kadrelle: session.json: settings.edgeResize: edgeResize is -500 to 500, not -500.25\n"},
        {"{\"settings\": {\"syncBrushToDab\": -1}}", "paint --session session.json -o out.svg",
         "kadrelle: session.json: settings.syncBrushToDab: syncBrushToDab is 0 to 1, not -1\n"},
        {"{\"settings\": {\"interpolationTarget\": 2147483647}}", "paint --session session.json -o out.svg",
         "kadrelle: session.json: settings.interpolationTarget: interpolationTarget is 0 to 12, not 2147483647 "
         "(kadrelle settings lists its entries)\n"},
        {"{\"settings\": {\"dialogPage\": 0}}", "dialog --session session.json -o out.svg",
         "kadrelle: session.json: settings.dialogPage: dialogPage is 1 to 5, not 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.session);
        // The session is written only for the cases that name it in their arguments.
        if (!c.session.empty()) std::ofstream(scratch / "session.json") << c.session;
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        // No output file is created for any refused setting.
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
}

// The ends of every range go through as given, integers as integers.
TEST_F(ProgramTest, SettingsAtTheEndsOfTheirRangesArePaintedAndWrittenAsGiven)
{
    // The session sets the two settings that the command line does not, so both ways of giving a
    // setting reach the ends of their ranges in one run.
    std::ofstream(scratch / "session.json") << "{\"settings\": {\"dialogPage\": 5, \"presetIndex\": 26}}";
    const Result result = Run("paint --session session.json --set bristlesPerDab=500 --set dabsPerLayer=200 "
                              "--set mirrorMode=22 --set randomCreate=true --set initialSize=-5000 "
                              "--set brushWidth=1000 --format json -o -");
    ASSERT_EQ(result.status, 0) << result.err;
    // Only the settings object of the JSON output is checked.
    const Json settings = Json::parse(result.out)["settings"];
    const struct {
        const char* field;
        Json value;
    } expected[] = {
        {"dialogPage", 5}, {"presetIndex", 26}, {"bristlesPerDab", 500}, {"dabsPerLayer", 200},
        {"mirrorMode", 22}, {"randomCreate", 1}, {"initialSize", -5000.0}, {"brushWidth", 1000.0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.field);
        // nlohmann's equality compares numbers by value across integer and real kinds. A value of
        // 5 would therefore equal 5.0 here, and the kind is checked separately below.
        EXPECT_EQ(settings[e.field], e.value);
        // Integer, flag and menu settings must be written as JSON integers. For example,
        // `randomCreate=true` becomes the integer 1, while reals such as `initialSize` stay
        // floating, as −5000.0.
        EXPECT_EQ(settings[e.field].is_number_integer(), e.value.is_number_integer());
    }
}

TEST_F(ProgramTest, SettingsListsEveryMenuSettingsEntriesByNumberUnderIt)
{
    // The `settings` listing is tab-separated. A line for each setting is followed, for menus
    // only, by entry lines that begin with a tab, the entry's number and another tab.
    const Result result = Run("settings");
    ASSERT_EQ(result.status, 0) << result.err;
    // The listing shows brushShape's header, its ten entries numbered 0 to 9, and the next
    // setting's line straight after the last entry.
    EXPECT_NE(result.out.find("brushShape\tindex\t0\t0\t9\n"
                              "\t0\tSquare brush\n\t1\tRing brush\n\t2\tLine brush\n\t3\tX brush\n"
                              "\t4\tCross brush\n\t5\tArrowhead brush\n\t6\tSplit brush\n\t7\tFrame brush\n"
                              "\t8\tDouble ring brush\n\t9\tTriple ring brush\n"
                              "dabsApplyRate\tinteger\t0\t0\t200\n"),
              std::string::npos)
        << result.out;
    // Each menu setting with its entries under it, numbered from 0; no other
    // setting has any.
    const struct {
        const char* field;
        std::size_t entries;
        const char* first;
        const char* last;
    } menus[] = {
        {"mirrorMode", 23, "No mirror / reflection", "Reversed"},
        {"brushShape", 10, "Square brush", "Triple ring brush"},
        {"paintOnTarget", 7, "Paint on Anchor Point", "Paint on intersection of two guides"},
        {"hitTestMode", 12, "Apply to paths/objects anywhere", "Same as paint but no locked objects"},
        {"presetIndex", 27, "Default Settings", "Horizontal 4 reflection"},
        {"interpolationTarget", 13, "Interpolation - symbol", "Frame"},
    };
    // Entries per setting, keyed by the setting named on the closest non-indented line above them.
    std::map<std::string, std::vector<std::string>> listed;
    std::string setting;
    std::istringstream lines(result.out);
    std::string line;
    // The first line is the column header, so it is read before the loop and never taken as a
    // setting.
    std::getline(lines, line);
    EXPECT_EQ(line, "field\tkind\tdefault\tminimum\tmaximum");
    while (std::getline(lines, line)) {
        if (!line.starts_with('\t')) {
            // A setting's line starts its name, which runs up to the first tab. Its kind, default
            // and range are ignored here.
            setting = line.substr(0, line.find('\t'));
            continue;
        }
        // Entries must number 0, 1, 2 and so on with no gap. The third entry under brushShape must
        // start with "\t2\t". Using `listed[setting]` here adds a setting to the map only when an
        // entry line follows it.
        const std::string expectedNumber = "\t" + std::to_string(listed[setting].size()) + "\t";
        EXPECT_TRUE(line.starts_with(expectedNumber)) << setting << ": " << line;
        listed[setting].push_back(line.substr(expectedNumber.size()));
    }
    // Because only entry lines add keys, six keys mean exactly the six menu settings have entries
    // and no other setting does.
    ASSERT_EQ(listed.size(), std::size(menus));
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.field);
        const std::vector<std::string>& entries = listed[menu.field];
        ASSERT_EQ(entries.size(), menu.entries);
        EXPECT_EQ(entries.front(), menu.first);
        EXPECT_EQ(entries.back(), menu.last);
        // The label comes straight after the number's tab, with no padding before it.
        for (const std::string& entry : entries) EXPECT_FALSE(entry.starts_with(' ')) << entry;
    }
}

// A checked settings value: a number within the option's range, whole for
// integers, flags and menu positions.
TEST(SettingValueTest, AcceptsTheRangeOfEachOptionAndNamesTheRangeOtherwise)
{
    // `SettingValue(field, text, context)` returns the checked value as a double, or throws
    // `InputError`. The thrown message is the context ("w" here), a colon, and the reason.
    struct Case {
        const char* field;
        const char* text;
        double value;         // when accepted
        const char* message;  // when refused: the whole message
    } cases[] = {
        {"bristlesPerDab", "0", 0, nullptr},
        {"bristlesPerDab", "500", 500, nullptr},
        {"dialogPage", "5", 5, nullptr},
        {"paintAnywhere", "true", 1, nullptr},
        {"paintAnywhere", "0", 0, nullptr},
        {"mirrorMode", "22", 22, nullptr},
        {"presetIndex", "26", 26, nullptr},
        {"initialSize", "-5000", -5000, nullptr},
        {"brushWidth", "12.7", 12.699999809265137, nullptr},
        {"bristlesPerDab", "1000000000", 0, "w: bristlesPerDab is 0 to 500, not 1000000000"},
        {"bristlesPerDab", "16777217", 0, "w: bristlesPerDab is 0 to 500, not 16777217"},
        {"bristlesPerDab", "-1", 0, "w: bristlesPerDab is 0 to 500, not -1"},
        {"dabsPerLayer", "2147483647", 0, "w: dabsPerLayer is 0 to 200, not 2147483647"},
        {"dabsApplyRate", "2147483648", 0, "w: dabsApplyRate is 0 to 200, not 2147483648"},
        {"dialogPage", "-2147483648", 0, "w: dialogPage is 1 to 5, not -2147483648"},
        {"dialogPage", "-2147483649", 0, "w: dialogPage is 1 to 5, not -2147483649"},
        {"dialogPage", "0", 0, "w: dialogPage is 1 to 5, not 0"},
        {"randomCreate", "2", 0, "w: randomCreate is 0 to 1, not 2"},
        {"randomCreate", "16777217", 0, "w: randomCreate is 0 to 1, not 16777217"},
        {"pressureTwist", "-1", 0, "w: pressureTwist is 0 to 1, not -1"},
        {"mirrorMode", "23", 0, "w: mirrorMode is 0 to 22, not 23 (kadrelle settings lists its entries)"},
        {"brushShape", "-1", 0, "w: brushShape is 0 to 9, not -1 (kadrelle settings lists its entries)"},
        {"paintOnTarget", "7", 0, "w: paintOnTarget is 0 to 6, not 7 (kadrelle settings lists its entries)"},
        {"hitTestMode", "2147483647", 0,
         "w: hitTestMode is 0 to 11, not 2147483647 (kadrelle settings lists its entries)"},
        {"interpolationTarget", "13", 0,
         "w: interpolationTarget is 0 to 12, not 13 (kadrelle settings lists its entries)"},
        {"presetIndex", "27", 0, "w: presetIndex is 0 to 26, not 27 (kadrelle settings lists its entries)"},
        {"initialSize", "5000.5", 0, "w: initialSize is -5000 to 5000, not 5000.5"},
        {"brushWidth", "0.5", 0, "w: brushWidth is 1 to 1000, not 0.5"},
        {"interpolationAmount", "-1e9", 0, "w: interpolationAmount is -1000 to 1000, not -1e9"},
        {"brushResize", "2147483648", 0, "w: brushResize is 1 to 200, not 2147483648"},
        {"bristlesPerDab", "2.5", 0, "w: expected a whole number for bristlesPerDab, found 2.5"},
        {"bristlesPerDab", "true", 0, "w: expected a number for bristlesPerDab, found a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.text);
        // Each case must either return its value or throw its exact message. A case expected to be
        // refused that returns fails on the nullptr check.
        try {
            const double value = kadrelle::SettingValue(c.field, c.text, "w");
            EXPECT_EQ(c.message, nullptr) << "accepted";
            // Exact comparison of doubles, so the accepted value must be the one listed, with no
            // rounding of its own.
            EXPECT_EQ(value, c.value);
        } catch (const kadrelle::InputError& error) {
            // An unexpected refusal stops the case before comparing messages, and its own message
            // is printed instead.
            ASSERT_NE(c.message, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// A key given twice in one object, at any depth, names the key and the place
// of its object; the same key in different objects is no duplicate.
TEST(ParseSessionTest, AKeyGivenTwiceInOneObjectIsBadInput)
{
    // `ParseSession(text, name, folder)` reads session text. Its messages start with the given
    // name, then the dotted and indexed path of the object holding the key.
    struct Case {
        const char* text;
        const char* message;  // the whole message; nullptr: accepted
    } cases[] = {
        {"{\"strokes\": [{\"points\": [[1, 2]]}], \"strokes\": []}", "s.json: the key \"strokes\" is given twice"},
        {"{\"tumble\": true, \"tumbl\\u0065\": false}", "s.json: the key \"tumble\" is given twice"},
        {"{\"settings\": {\"bristlesPerDab\": 3, \"brushWidth\": 9, \"bristlesPerDab\": 4}}",
         "s.json: settings: the key \"bristlesPerDab\" is given twice"},
        {"{\"random\": {\"seed\": 1, \"seed\": 2}}", "s.json: random: the key \"seed\" is given twice"},
        {"{\"view\": {\"centre\": [1, 2], \"centre\": [3, 4]}}", "s.json: view: the key \"centre\" is given twice"},
        {"{\"dialog\": [{\"click\": 102}, {\"set\": {\"21\": 1, \"21\": 2}}, {\"click\": 1}]}",
         "s.json: dialog[1].set: the key \"21\" is given twice"},
        {"{\"strokes\": [{\"points\": [[1, 2]]}, {\"points\": [[1, 2], {\"h\": 1, \"v\": 2}, [3, [4]], "
         "{\"h\": 1, \"v\": 2, \"h\": 3}]}]}",
         "s.json: strokes[1].points[3]: the key \"h\" is given twice"},
        {"{\"strokes\": [{\"dialog\": [{\"click\": 1, \"click\": 1}]}]}",
         "s.json: strokes[0].dialog[0]: the key \"click\" is given twice"},
        {"{\"strokes\": [{\"points\": [{\"h\": 1, \"v\": 2}, {\"h\": 3, \"v\": 4}]}], "
         "\"view\": {\"centre\": [1, 2]}, \"settings\": {\"brushWidth\": 9}}",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            kadrelle::ParseSession(c.text, "s.json", ".");
            // Accepted text must be the case marked nullptr. A missed duplicate therefore fails
            // here.
            EXPECT_EQ(c.message, nullptr) << "accepted";
        } catch (const kadrelle::InputError& error) {
            ASSERT_NE(c.message, nullptr) << error.what();
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // An object of many keys: a key repeated after the first few dozen is
    // still found, and so are all the different ones.
    std::string many = "{\"settings\": {";
    // Builds a settings object with every option's name once, each set to 0. The trailing comma
    // and space leave room for the repeated key appended below.
    for (const OptionInfo& option : Options()) many += std::string("\"") + option.name + "\": 0, ";
    for (const char* repeated : {"initialSize", "brushSlant", "interpolationTarget"}) {
        SCOPED_TRACE(repeated);
        try {
            // The repeated key, set to 1, comes after every option, so it is found however far
            // into a long object it lies.
            kadrelle::ParseSession(many + "\"" + repeated + "\": 1}}", "s.json", ".");
            ADD_FAILURE() << "accepted";
        } catch (const kadrelle::InputError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("s.json: settings: the key \"") + repeated + "\" is given twice");
        }
    }
    // Malformed text is reported as such, whatever keys it repeats first.
    try {
        // The text is cut off after repeating "page". The malformed-JSON message wins, so the
        // syntax of the whole text is checked before repeated keys are reported.
        kadrelle::ParseSession("{\"page\": [1, 2], \"page\": ", "s.json", ".");
        ADD_FAILURE() << "accepted";
    } catch (const kadrelle::InputError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("s.json: malformed JSON at byte")) << error.what();
    }
}

// The JSON goes to the file as it is made; a symbol name it cannot write,
// met after megabytes of art, still leaves no output behind.
TEST_F(ProgramTest, JsonThatFailsPartWayLeavesNoOutput)
{
    // A document with two symbols. The second one's id holds the byte 0xFF, which is not UTF-8.
    std::ofstream(scratch / "names.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                                            "<symbol id=\"good\"><path d=\"M0 0L5 5\"/></symbol>"
                                            "<symbol id=\"b\xff\"><path d=\"M0 0L5 5\"/></symbol></svg>";
    std::string points;
    // 400 points along the row v = 150, with h running 50 to 349 and then 50 to 149 again.
    for (int i = 0; i < 400; ++i) points += (i > 0 ? ", [" : "[") + std::to_string(50 + i % 300) + ", 150]";
    // With 20 bristles per dab, the long stroke writes over a mebibyte of art before anything else
    // happens.
    const std::string start = "{\"document\": \"names.svg\", \"settings\": {\"bristlesPerDab\": 20}, "
                              "\"strokes\": [{\"points\": [" + points + "]}";
    // good.json holds only the long stroke, and shows how large the output gets before the
    // failure.
    std::ofstream(scratch / "good.json") << start << "]}";
    // session.json then switches to symbol 1, the bad id, and paints a short stroke with it, so
    // the failure comes after the large art.
    std::ofstream(scratch / "session.json") << start << ", {\"selectedSymbol\": 1}, {\"points\": [[10, 10], [30, 30], [50, 50]]}]}";
    EXPECT_EQ(Run("paint --session good.json --format json -o good-out.json").status, 0);
    // 1u << 20 is one mebibyte (1 048 576 bytes). The good run's output must exceed it.
    ASSERT_GT(fs::file_size(scratch / "good-out.json"), 1u << 20);
    const Result result = Run("paint --session session.json --format json -o out.json");
    EXPECT_EQ(result.status, 2);
    // The message names the output file and the reason. The next check gives the byte and its
    // index in the name.
    EXPECT_NE(result.err.find("out.json: a symbol or layer name is not UTF-8"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("invalid UTF-8 byte at index 1: 0xFF"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // No file starting with "out.json" may remain in the folder, whether the output itself or a
    // file beside it with that prefix.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch))
        EXPECT_FALSE(entry.path().filename().string().starts_with("out.json")) << entry.path();
}

TEST_F(ProgramTest, ListsPresetsAndSettingsAndDrawsTheDialog)
{
    // `presets` lists each preset as its index, a tab and its name, from 0 to 26.
    const Result presets = Run("presets");
    ASSERT_EQ(presets.status, 0);
    EXPECT_NE(presets.out.find("0\tDefault Settings\n"), std::string::npos);
    EXPECT_NE(presets.out.find("26\tHorizontal 4 reflection\n"), std::string::npos);

    const Result settings = Run("settings");
    ASSERT_EQ(settings.status, 0);
    // brushWidth is a real, defaulting to 40, ranged 1 to 1000.
    EXPECT_NE(settings.out.find("brushWidth\treal\t40\t1\t1000\n"), std::string::npos);

    const Result dialog = Run("dialog --page 3 --set bristlesPerDab=7 -o page3.svg");
    ASSERT_EQ(dialog.status, 0) << dialog.err;
    const std::string picture = Slurp(scratch / "page3.svg");
    // Page 3 of the drawn dialog carries the label for bristles per dab.
    EXPECT_NE(picture.find("Bristles per dab"), std::string::npos);
    // Page 6 is past the last page (`dialogPage` is 1 to 5), so it is bad input.
    EXPECT_EQ(Run("dialog --page 6 -o x.svg").status, 2);

    const Result help = Run("paint --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--session"), std::string::npos);
    // The version check looks only for the text in standard output, not at the exit status.
    EXPECT_NE(Run("--version").out.find("kadrelle 1.0"), std::string::npos);
}


// ---- Strokes along paths, and what a run says --------------------------------------

// examples/along.svg: a page of 400 x 300 points whose user unit is one
// point, a user point (x, y) being the host point (x, 300 - y).
const std::string kAlongDocument = EXAMPLES_DIR "/along.svg";

// A point in the host's coordinates, which the JSON output uses for centres and `lastPoint`.
struct Point {
    double h = 0;
    double v = 0;
};

// The straight-line distance between two points.
double Between(Point a, Point b) { return std::hypot(b.h - a.h, b.v - a.v); }

// Distance from p to the segment ab. The projection parameter t is clamped to [0, 1], so points
// beyond either end measure to that end. For example, p = (4, 3), a = (0, 0) and b = (10, 0) give
// t = 0.4, a foot at (4, 0) and a distance of 3.
double FromSegment(Point p, Point a, Point b)
{
    const double dh = b.h - a.h;
    const double dv = b.v - a.v;
    const double t = std::clamp(((p.h - a.h) * dh + (p.v - a.v) * dv) / (dh * dh + dv * dv), 0.0, 1.0);
    return Between(p, {a.h + t * dh, a.v + t * dv});
}

// Each drag places one instance with the tool's defaults, centred where the
// pointer is (the example's symbols are symmetric about their centres), so
// the instances trace the events: on the path, 5 points apart.
TEST_F(ProgramTest, StrokesAlongAPathPutADabOnItAtEveryDrag)
{
    // The frame: a 300 x 200 rectangle centred at (200, 150), turned 10°
    // clockwise on the screen; in the host's coordinates, from its corner
    // (-150, -100) in its own, clockwise on the screen.
    const double angle = 10 * std::numbers::pi / 180;
    // Turns (x, y) by the angle about the rectangle's centre, moves it to (200, 150), and converts
    // the user v to the host's 300 − v.
    const auto frame = [angle](double x, double y) {
        return Point{200 + x * std::cos(angle) - y * std::sin(angle), 300 - (150 + x * std::sin(angle) + y * std::cos(angle))};
    };
    // The four corners, with the first repeated at the end, so the segments close the polygon.
    const std::vector<Point> corners = {frame(-150, -100), frame(150, -100), frame(150, 100), frame(-150, 100),
                                        frame(-150, -100)};
    const struct Case {
        std::string arguments;
        std::vector<Point> path;  // a polygon
        std::size_t instances;    // one per drag: the spacings in the length, and the end
    } cases[] = {
        {"--stroke 'M 50 250 L 350 50'", {{50, 50}, {350, 250}}, 73},  // 360.6 points
        {"--along frame", corners, 200},                              // 1 000 points
        {"--along '#frame'", corners, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Run("paint --document '" + kAlongDocument + "' " + c.arguments + " --format json -o -");
        ASSERT_EQ(result.status, 0) << result.err;
        const Json artwork = Json::parse(result.out);
        const auto instances = Instances(artwork);
        ASSERT_EQ(instances.size(), c.instances);
        std::vector<Point> centres;
        for (const Json& instance : instances)
            centres.push_back({instance["centre"][0].get<double>(), instance["centre"][1].get<double>()});
        for (std::size_t i = 0; i < centres.size(); ++i) {
            double distance = INFINITY;
            // The nearest distance to any segment of the path must be within 0.01, so every
            // instance lies on the path.
            for (std::size_t k = 0; k + 1 < c.path.size(); ++k)
                distance = std::min(distance, FromSegment(centres[i], c.path[k], c.path[k + 1]));
            EXPECT_LE(distance, 0.01) << "instance " << i;
            // The first drag is 5 points from the mouse down.
            const Point before = i == 0 ? c.path.front() : centres[i - 1];
            // The last gap runs to the path's end, which is nearer than 5, so it is not checked.
            // The frame's sides, 300 and 200, are multiples of 5, so drags fall on its corners and
            // no straight gap cuts across one.
            if (i + 1 < centres.size()) {
                EXPECT_NEAR(Between(before, centres[i]), 5.0, 0.05) << "instance " << i;
            }
        }
        // The last instance sits at the path's end, and `lastPoint` is that end.
        EXPECT_LE(Between(centres.back(), c.path.back()), 1e-3);
        EXPECT_NEAR(artwork["lastPoint"][0].get<double>(), c.path.back().h, 1e-3);
        EXPECT_NEAR(artwork["lastPoint"][1].get<double>(), c.path.back().v, 1e-3);
    }
}

// The example session: the wave with the leaf, its pressure rising from 40
// to 255 with a pressure device, so the leaves grow; then the ring (12
// points apart, backwards) and the frame (8 apart) with the dot.
TEST_F(ProgramTest, AnAlongSessionPaintsEachPathWithItsOwnSpacingAndPressure)
{
    const Json artwork = Paint("along-session.json");
    const auto instances = Instances(artwork);
    // 87 drags and the end on the wave, 52 and the end round the ring, 124
    // and the end round the frame.
    ASSERT_EQ(instances.size(), 88u + 53u + 125u);
    double previous = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        // Dots start at index 88, so the check below of the leaves' growth stops there.
        EXPECT_EQ(instances[i]["symbol"], i < 88 ? "leaf" : "dot") << i;
        if (i >= 88) continue;
        const Json& m = instances[i]["matrix"];
        // The length of the matrix's first column is the scale along the instance's own axis,
        // whatever its turn.
        const double scale = std::hypot(m[0].get<double>(), m[1].get<double>());
        // Rising pressure must never shrink a leaf: each scale is at least the one before. The
        // first check, against 0, always holds.
        EXPECT_GE(scale, previous) << i;
        previous = scale;
    }
    const double angle = 10 * std::numbers::pi / 180;
    // `lastPoint` is the frame's start corner, (−150, −100) turned and moved as in the frame
    // lambda above.
    EXPECT_NEAR(artwork["lastPoint"][0].get<double>(), 200 - 150 * std::cos(angle) + 100 * std::sin(angle), 1e-3);
    EXPECT_NEAR(artwork["lastPoint"][1].get<double>(), 300 - (150 - 150 * std::sin(angle) - 100 * std::cos(angle)), 1e-3);
    // The ring backwards: from (300, 150) up over the top first. A circle is
    // drawn as four cubics, which stray up to 0.03 points from it at this
    // radius.
    const Json& first = instances[88]["centre"];
    // 12 points of arc on a radius of 100 is 0.12 radians from (300, 150), the ring's start.
    EXPECT_NEAR(first[0].get<double>(), 200 + 100 * std::cos(0.12), 0.03) << first;
    EXPECT_NEAR(first[1].get<double>(), 150 + 100 * std::sin(0.12), 0.03) << first;
}

// A case's input: its session written to the scratch folder as
// session.json (the case's arguments name it), or without one the
// document of paths, as an argument to add.
std::string AlongInput(const fs::path& scratch, const std::string& session)
{
    // Without a session, the document is given on the command line. A session instead names the
    // document itself, and the case's arguments already name session.json, so nothing is added.
    if (session.empty()) return " --document '" + kAlongDocument + "'";
    std::ofstream(scratch / "session.json") << session;
    return "";
}

TEST_F(ProgramTest, TheCommandLinesStrokesFollowTheSessionsInTheOrderGiven)
{
    // The start of a session on the along document. Each case closes the strokes list and the
    // object itself.
    const std::string session = "{\"document\": \"" + kAlongDocument + "\", \"strokes\": [";
    // The frame, painted last, starts and ends at its turned corner (-150, -100).
    const double angle = 10 * std::numbers::pi / 180;
    // The frame's corner (−150, −100), turned and moved as in the frame lambda above.
    const Point frameStart{200 - 150 * std::cos(angle) + 100 * std::sin(angle),
                           300 - (150 - 150 * std::sin(angle) - 100 * std::cos(angle))};
    const struct Case {
        const char* name;
        std::string session;    // written to the scratch folder; empty: none
        std::string arguments;  // after "paint"
        std::size_t strokes;
        Point last;             // where the last stroke ended
    } cases[] = {
        {"a stroke, then a path", "", "--stroke 'M 10 10 L 20 10' --along wave", 2, {360, 150}},
        {"a path, then a stroke", "", "--along wave --stroke 'M 10 10 L 20 10'", 2, {20, 290}},
        {"the document", "", "--along-all", 3, frameStart},
        {"a layer", "", "--along-layer 'Layer 1' --along wave", 4, {360, 150}},
        {"the session's first", session + "{\"points\": [[5, 5]]}]}", "--session session.json --along ring", 2,
         {300, 150}},
        {"a session's stroke along a path, reversed", session + "{\"along\": \"#wave\", \"reverse\": true}]}",
         "--session session.json", 1, {40, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Run("paint --format json -o out.json " + c.arguments + AlongInput(scratch, c.session));
        ASSERT_EQ(result.status, 0) << result.err;
        // "1 stroke, " is singular and every other count is plural, as in the run's summary line.
        const std::string counts = std::to_string(c.strokes) + (c.strokes == 1 ? " stroke, " : " strokes, ");
        EXPECT_NE(result.err.find("kadrelle: " + counts), std::string::npos) << result.err;
        // The output was written to out.json in the scratch folder, not to standard output.
        const Json artwork = Json::parse(Slurp(scratch / "out.json"));
        EXPECT_NEAR(artwork["lastPoint"][0].get<double>(), c.last.h, 1e-3);
        EXPECT_NEAR(artwork["lastPoint"][1].get<double>(), c.last.v, 1e-3);
    }
}


TEST_F(ProgramTest, AStrokeAlongWhatIsNoPathIsBadInputNamingIt)
{
    // Each session case adds its strokes and closes the list and object.
    const std::string document = "{\"document\": \"" + kAlongDocument + "\", \"strokes\": [";
    const struct Case {
        std::string session;    // written to the scratch folder; empty: none
        std::string arguments;  // after "paint -o out.svg"
        std::string message;    // the whole of the standard error
    } cases[] = {
        {"", "--along nowhere", "kadrelle: --along nowhere: the document has no element with id \"nowhere\"\n"},
        {"", "--along wave --along '#gone'", "kadrelle: --along #gone: the document has no element with id \"gone\"\n"},
        {"", "--along leaf",
         "kadrelle: --along leaf: \"leaf\" is a <symbol>, not a path or a basic shape (rect, circle, ellipse, line, "
         "polyline, polygon)\n"},
        {"", "--along-layer Paths", "kadrelle: --along-layer Paths: the document has no layer \"Paths\"\n"},
        {"", "--stroke 'M 10 10 L 20'",
         "kadrelle: --stroke \"M 10 10 L 20\": path data in error at character 12: expected a number at the end\n"},
        {"", "--stroke 'M 10 10'", "kadrelle: --stroke \"M 10 10\": the path data draws nothing\n"},
        {document + "{\"along\": \"#nowhere\"}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].along \"#nowhere\": the document has no element with id \"nowhere\"\n"},
        {document + "{\"along\": \"wave\"}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].along: expected \"#id\", the id of a path or basic shape of the "
         "document\n"},
        {document + "{\"along\": \"#wave\", \"spacing\": 0}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].spacing: the spacing must be at least 0.01 points, not 0\n"},
        {document + "{\"along\": \"#wave\", \"pressure\": [0, 256]}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].pressure[1]: expected a whole number from 0 to 255, found 256\n"},
        {document + "{\"along\": \"#wave\", \"pressure\": [0, 1, 2]}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].pressure: expected a pressure or [start, end]\n"},
        {document + "{\"along\": \"#wave\", \"reverse\": 1}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].reverse: expected true or false\n"},
        {document + "{\"along\": \"#wave\", \"modifiers\": [\"alt\"]}]}", "--session session.json",
         "kadrelle: session.json: strokes[0].modifiers[0]: unknown modifier \"alt\" (use shrink, pause or "
         "targetOnly)\n"},
        {document + "{\"along\": \"#wave\", \"points\": [[1, 2]]}]}", "--session session.json",
         "kadrelle: session.json: strokes[0]: a stroke along a path has no \"points\"\n"},
        {document + "{\"points\": [[1, 2]], \"spacing\": 2}]}", "--session session.json",
         "kadrelle: session.json: strokes[0]: \"spacing\" belongs to a stroke along a path ({\"along\": \"#id\"})\n"},
        // Entries keep their places in messages, however many strokes a path
        // before them makes.
        {"{\"document\": \"two.svg\", \"strokes\": [{\"along\": \"#two\"}, {\"selectedSymbol\": \"moon\"}]}",
         "--session session.json", "kadrelle: session.json: strokes[1].selectedSymbol: the document has no symbol \"moon\"\n"},
    };
    // A path of two subpaths, so the along entry before the bad symbol makes more than one stroke,
    // yet the message still says `strokes[1]`.
    std::ofstream(scratch / "two.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                                         "<path id=\"two\" d=\"M 10 10 H 90 M 10 20 H 90\"/></svg>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.session);
        // A case with no session gets the along document as an argument.
        const Result result = Run("paint -o out.svg " + c.arguments + AlongInput(scratch, c.session));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
}

// No strokes, no symbols, or strokes that place nothing: a warning naming
// why, or with --strict bad input and nothing written.
TEST_F(ProgramTest, ARunThatPaintsNothingSaysWhyAndStrictRefusesIt)
{
    // A document with one path and no symbols, so the palette is empty.
    std::ofstream(scratch / "bare.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100pt\" height=\"100pt\" "
                                           "viewBox=\"0 0 100 100\"><path id=\"p\" d=\"M 10 10 H 90\"/></svg>";
    const std::string along = "--document '" + kAlongDocument + "'";
    const struct Case {
        std::string arguments;  // after "paint -o out.svg"
        std::string why;
        std::string summary;    // what the run did
    } cases[] = {
        {along,
         "nothing was painted: there are no strokes (give --session, --along, --along-all, --along-layer or --stroke)",
         "0 strokes, 0 events, 0 instances placed, 0 layers added"},
        {"--document bare.svg --along p",
         "nothing was painted: the palette has no symbols (add a library with --symbols)",
         "1 stroke, 18 events, 0 instances placed, 0 layers added"},
        // Painting only on the anchor points of paths, away from every path.
        {along + " --set paintAnywhere=false --set hitTestMode=0 --stroke 'M 10 10 H 100'",
         "nothing was painted: 1 stroke placed no instance (the tool's gates let no event through)",
         "1 stroke, 20 events, 0 instances placed, 0 layers added"},
        {along + " --set paintAnywhere=false --set hitTestMode=0 --stroke 'M 10 10 H 100' --stroke 'M 10 20 H 50'",
         "nothing was painted: 2 strokes placed no instance (the tool's gates let no event through)",
         "2 strokes, 30 events, 0 instances placed, 0 layers added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result warned = Run("paint -o out.svg " + c.arguments);
        EXPECT_EQ(warned.status, 0);
        // The expected text is escaped for regular expressions by putting a backslash before each
        // special character. The summary's timing, which changes from run to run, is matched by a
        // pattern instead. The warning comes first, then the "wrote" line, then the summary.
        EXPECT_TRUE(std::regex_match(warned.err.begin(), warned.err.end(),
                                     std::regex(std::regex_replace("kadrelle: warning: " + c.why + "\nwrote out.svg\n",
                                                                   std::regex(R"([()\[\].+*?^$|{}\\])"), R"(\$&)") +
                                                "kadrelle: " + c.summary + ", [0-9]+\\.[0-9]{2} s\n")))
            << warned.err;
        // A warned run still writes its output. It is removed so the next runs start without it.
        EXPECT_TRUE(fs::exists(scratch / "out.svg"));
        fs::remove(scratch / "out.svg");

        const Result quiet = Run("paint --quiet -o out.svg " + c.arguments);
        EXPECT_EQ(quiet.status, 0);
        // `--quiet` drops only the summary; the warning and the "wrote" line remain.
        EXPECT_EQ(quiet.err, "kadrelle: warning: " + c.why + "\nwrote out.svg\n");
        fs::remove(scratch / "out.svg");

        const Result strict = Run("paint --strict -o out.svg " + c.arguments);
        EXPECT_EQ(strict.status, 2);
        // Under `--strict`, the same reason becomes the single error line, with no "warning: " and
        // with " (--strict)" added.
        EXPECT_EQ(strict.err, "kadrelle: " + c.why + " (--strict)\n");
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
    // A run that paints passes --strict.
    const Result painted = Run("paint --strict --quiet -o out.svg " + along + " --along wave");
    // A run that places instances has nothing to warn about, so `--strict` lets it through and
    // `--quiet` leaves only the "wrote" line.
    EXPECT_EQ(painted.status, 0);
    EXPECT_EQ(painted.err, "wrote out.svg\n");
}

// The summary's counts against the output: the instances in the JSON, the
// layers beyond the document's one; the events are the points of the
// stroke and its mouse up.
TEST_F(ProgramTest, TheSummarySaysWhatTheRunDid)
{
    // 15 rows of 380 points joined by 14 steps of 2: 5 728 points, 1 145
    // drags at the spacing, the last one at the end, and the mouse down and up.
    std::string rows = "M 10 10";
    // Row 0 is " h 380". Each later row is " v 2 h " with −380 or 380 alternating, giving 15 × 380
    // + 14 × 2 = 5 728 points: 1 145 drags at 5 reach 5 725, the end at 5 728 makes 1 146, and the
    // mouse down and up bring the events to 1 148.
    for (int row = 0; row < 15; ++row) rows += (row > 0 ? " v 2 h " : " h ") + std::string(row % 2 == 0 ? "380" : "-380");
    const struct Case {
        std::string arguments;
        std::string strokesAndEvents;
    } cases[] = {
        {"--stroke '" + rows + "'", "1 stroke, 1 148 events"},
        {"--stroke '" + rows + "' --set dabsPerLayer=100", "1 stroke, 1 148 events"},
        {"--stroke 'M 10 10 h 5' --stroke 'M 10 10 h 10'", "2 strokes, 7 events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Run("paint --document '" + kAlongDocument + "' " + c.arguments + " -o out.json");
        ASSERT_EQ(result.status, 0) << result.err;
        const Json artwork = Json::parse(Slurp(scratch / "out.json"));
        // The instance count is taken from the output itself, so the check is independent of how
        // many bristles a dab places.
        std::string instances = std::to_string(Instances(artwork).size());
        // Groups the digits in threes from the right with spaces, as the summary does: "2416"
        // becomes "2 416".
        for (std::size_t at = instances.size(); at > 3; at -= 3) instances.insert(at - 3, " ");
        // The document brings one layer, and every further layer was added by the run.
        const std::size_t layers = artwork["layers"].size() - 1;
        const std::string counts = c.strokesAndEvents + ", " + instances + " instances placed, " +
                                   std::to_string(layers) + (layers == 1 ? " layer added" : " layers added");
        EXPECT_TRUE(std::regex_match(result.err.begin(), result.err.end(),
                                     std::regex("wrote out\\.json\nkadrelle: " + counts + ", [0-9]+\\.[0-9]{2} s\n")))
            << result.err << "\nexpected " << counts;
    }
    // Written to the standard output, the summary still goes to stderr;
    // --quiet leaves it out.
    const Result piped = Run("paint --document '" + kAlongDocument + "' --stroke 'M 10 10 h 10' --format json -o -");
    EXPECT_TRUE(std::regex_match(piped.err.begin(), piped.err.end(),
                                 std::regex("kadrelle: 1 stroke, 4 events, 2 instances placed, 0 layers added, "
                                            "[0-9]+\\.[0-9]{2} s\n")))
        << piped.err;
    EXPECT_EQ(Instances(Json::parse(piped.out)).size(), 2u);
    // `--quiet` with the output on standard output leaves standard error empty.
    const Result quiet = Run("paint --document '" + kAlongDocument + "' --stroke 'M 10 10 h 10' --quiet -o -");
    EXPECT_EQ(quiet.err, "");
}

// A number that does not fit its option is bad input, never clamped,
// wrapped or read in another base.
TEST_F(ProgramTest, WholeNumbersOnTheCommandLineAreTakenAsWrittenOrRefused)
{
    const struct Case {
        std::string arguments;
        std::string message;  // the whole of the standard error
    } cases[] = {
        {"paint --seed 99999999999999999999999 -o out.svg",
         "kadrelle: --seed: 99999999999999999999999 does not fit: expected a whole number from 0 to "
         "18446744073709551615 (kadrelle --help tells more)\n"},
        {"paint --seed 18446744073709551616 -o out.svg",
         "kadrelle: --seed: 18446744073709551616 does not fit: expected a whole number from 0 to "
         "18446744073709551615 (kadrelle --help tells more)\n"},
        {"paint --seed -1 -o out.svg",
         "kadrelle: --seed: \"-1\" is not a whole number from 0 to 18446744073709551615 (in decimal) (kadrelle "
         "--help tells more)\n"},
        {"paint --seed 0x10 -o out.svg",
         "kadrelle: --seed: \"0x10\" is not a whole number from 0 to 18446744073709551615 (in decimal) (kadrelle "
         "--help tells more)\n"},
        {"paint --seed 1e3 -o out.svg",
         "kadrelle: --seed: \"1e3\" is not a whole number from 0 to 18446744073709551615 (in decimal) (kadrelle "
         "--help tells more)\n"},
        {"dialog --page 4294967297 -o out.svg",
         "kadrelle: --page: 4294967297 does not fit: expected a whole number from -2147483648 to 2147483647 "
         "(kadrelle --help tells more)\n"},
        {"serve --port 4294967376",
         "kadrelle: --port: 4294967376 does not fit: expected a whole number from -2147483648 to 2147483647 "
         "(kadrelle --help tells more)\n"},
        {"serve --seed 99999999999999999999999",
         "kadrelle: --seed: 99999999999999999999999 does not fit: expected a whole number from 0 to "
         "18446744073709551615 (kadrelle --help tells more)\n"},
        {"serve --stroke-timeout 0",
         "kadrelle: --stroke-timeout: Value 0 not in range 1 to 86400 (kadrelle --help tells more)\n"},
        {"serve --stroke-timeout 1.5",
         "kadrelle: --stroke-timeout: \"1.5\" is not a whole number from -2147483648 to 2147483647 (in decimal) "
         "(kadrelle --help tells more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
    // Leading zeros are decimal, and the largest seed is a seed.
    const std::string session = "paint --session '" EXAMPLES_DIR "/dialog-session.json' --quiet --format json -o - ";
    // With the same session, seeds 10 and 010 must give the same output, while seed 8 must differ.
    // A leading zero therefore does not switch to octal, which would read 010 as 8.
    const Result ten = Run(session + "--seed 10");
    const Result zeroTen = Run(session + "--seed 010");
    ASSERT_EQ(ten.status, 0) << ten.err;
    EXPECT_EQ(zeroTen.status, 0) << zeroTen.err;
    // `EXPECT_TRUE` of the equality reports only true or false, not both full outputs.
    EXPECT_TRUE(zeroTen.out == ten.out);
    EXPECT_FALSE(Run(session + "--seed 8").out == ten.out);
    // The largest seed is accepted and paints.
    EXPECT_EQ(Run(session + "--seed 18446744073709551615").status, 0);
}

// What paint --help says of a run without a session is what happens.
TEST_F(ProgramTest, PaintsHelpTellsWhatARunWithoutASessionPaints)
{
    const Result help = Run("paint --help");
    ASSERT_EQ(help.status, 0);
    // Runs of whitespace, including line breaks, become single spaces, so the help's line wrapping
    // does not matter to the search.
    std::string text = std::regex_replace(help.out, std::regex("\\s+"), " ");
    EXPECT_NE(text.find("without it, the built-in demo session, unless --document or a stroke option (--along, "
                        "--along-all, --along-layer, --stroke) is given: then no session, only the document "
                        "(default: the built-in demo document) painted with the default settings, its first "
                        "symbol and seed 1, with the command line's strokes (none without a stroke option)"),
              std::string::npos)
        << help.out;
    // The help text also states where the seed comes from by default.
    EXPECT_NE(text.find("(default: the session's, else 1)"), std::string::npos);
    // The demo session paints three strokes; the demo document alone none;
    // the demo document with a stroke of the command line just that one.
    const struct {
        const char* arguments;
        const char* counts;
    } runs[] = {
        {"", "3 strokes, 157 events, 2 416 instances placed"},
        {"--document '" EXAMPLES_DIR "/demo.svg'", "0 strokes, 0 events, 0 instances placed"},
        {"--stroke 'M 100 100 h 10'", "1 stroke, 4 events, 2 instances placed"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments);
        const Result result = Run(std::string("paint --format json -o - ") + run.arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        // Only the counts are checked; the timing that follows them is ignored.
        EXPECT_NE(result.err.find(std::string("kadrelle: ") + run.counts + ", 0 layers added"), std::string::npos)
            << result.err;
    }
}

}  // namespace
