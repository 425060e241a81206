// kadrelle serve without a browser: the session's requests and replies, the
// recording it saves, and the HTTP server in front of it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "app/artwork_json.h"
#include "app/paint.h"
#include "app/serve.h"
#include "app/serve_session.h"
#include "app/session.h"

namespace {

using Json = nlohmann::json;
using kadrelle::ApiReply;
using kadrelle::ApiRequest;
using kadrelle::ServeSession;

// Builds the session most tests start from: the examples' small.svg and random seed 5. Two
// sessions built this way begin alike, so their saved svg, json and session bytes can be compared
// directly.
kadrelle::Session SmallDocument()
{
    kadrelle::Session session;
    session.source = "the test";
    session.document = std::filesystem::path(EXAMPLES_DIR) / "small.svg";
    session.random.seed = 5;
    return session;
}

// A point in its object form. The "modifiers" key is added only when some are given, so a plain
// point carries three keys. The default pressure of 255 is also what a mouse point is recorded
// with.
Json Point(float h, float v, int pressure = 255, std::vector<std::string> modifiers = {})
{
    Json point = {{"h", h}, {"v", v}, {"pressure", pressure}};
    if (!modifiers.empty()) point["modifiers"] = modifiers;
    return point;
}

// A press with its "pen" flag, sent as a JSON boolean; the request with "pen": 1 shows a number is
// refused. Drag carries only its point, and Up's value is null.
Json Down(const Json& point, bool pen = false) { return {{"down", point}, {"pen", pen}}; }
Json Drag(const Json& point) { return {{"drag", point}}; }
Json Up() { return {{"up", nullptr}}; }

// A stroke along v = v0: the press at h0, n drags dh apart, the release.
std::vector<Json> Stroke(float h0, float v0, int n, int pressure = 255, bool pen = false)
{
    std::vector<Json> events = {Down(Point(h0, v0, pressure), pen)};
    // The drags start one step past the press. For example, Stroke(100, 150, 4) presses at 100,
    // drags at 110, 120, 130 and 140, then releases: n + 2 events. The first dab's transform
    // "matrix(1 0 0 1 110 150)" comes from the first of these drags.
    for (int i = 1; i <= n; ++i) events.push_back(Drag(Point(h0 + 10.0f * static_cast<float>(i), v0, pressure)));
    events.push_back(Up());
    return events;
}

// Drives one ServeSession directly through Handle, with no HTTP in between. Each test gets a fresh
// fixture, so each starts from SmallDocument with nothing painted.
class ServeTest : public ::testing::Test {
public:
    // A reply as the tests read it. The raw text is always kept; body is parsed only for JSON
    // replies and stays null otherwise.
    struct Answer {
        int status = 0;
        Json body;
        std::string text;
    };

    Answer Call(const std::string& method, const std::string& path, const std::string& body = "",
                std::map<std::string, std::string> query = {})
    {
        // Builds the request the web server would pass on: method, path, query parameters, then
        // the body.
        const ApiReply reply = live.Handle(ApiRequest{method, path, std::move(query), body});
        Answer answer{reply.status, Json(), reply.body};
        // Only JSON replies are parsed. Saved svg, symbol pictures and the document come back as
        // markup, which the tests read through text.
        if (reply.contentType == "application/json") answer.body = Json::parse(reply.body);
        return answer;
    }

    Answer Post(const std::string& path, const Json& body) { return Call("POST", path, body.dump()); }

    // The painting's current mark, taken from /api/state. Paint sends it as "since", so the
    // reply's changes hold only what that request added; that is why four drags come back as
    // exactly four art entries.
    Json Mark() { return Call("GET", "/api/state").body["mark"]; }

    // The client name identifies which page owns the stroke under way. A press from another name
    // ends that stroke, and late events from the first page are then refused with 409.
    Answer Paint(const std::vector<Json>& events, const std::string& client = "page")
    {
        return Post("/api/pointer", {{"client", client}, {"since", Mark()}, {"events", events}});
    }

    // The text is returned whatever the content type. While a stroke or the dialog is open, this
    // returns the error's JSON text instead of a document.
    std::string Saved(const std::string& format) { return Call("GET", "/api/save", "", {{"format", format}}).text; }

    // Opening must succeed. A second open while the dialog is already showing is refused with 409,
    // as the busy cases show.
    Json Open()
    {
        const Answer opened = Call("POST", "/api/options/open");
        EXPECT_EQ(opened.status, 200) << opened.text;
        return opened.body["dialog"];
    }

    Answer Act(const Json& action) { return Post("/api/options/action", action); }

    // One live session per test. Tests that replay a saved session call live.Stop() first, because
    // only one host may exist at a time.
    ServeSession live{SmallDocument()};
};

// A linear search by id through the dialog's items. On a miss it records a failure and returns a
// static empty object, so the caller never dereferences a null pointer.
const Json* Control(const Json& dialog, int id)
{
    for (const Json& item : dialog["items"]) {
        if (item["id"] == id) return &item;
    }
    ADD_FAILURE() << "no control " << id;
    static const Json none = Json::object();
    return &none;
}

// Collects each <use>'s transform in document order. The pattern expects href before xlink:href,
// the order the output writes them; a <use> written differently would not be counted.
std::vector<std::string> UseTransforms(const std::string& svg)
{
    std::vector<std::string> transforms;
    const std::regex use(R"re(<use href="[^"]+" xlink:href="[^"]+" transform="([^"]+)")re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), use), end; it != end; ++it) transforms.push_back((*it)[1]);
    return transforms;
}

// The session's picture and artwork, replayed as kadrelle paint does.
std::pair<std::string, std::string> Replayed(const std::string& sessionJson)
{
    // Parses the text as kadrelle paint would, with "." as the base directory for relative paths.
    // The label names the source in any error message.
    const kadrelle::Session session = kadrelle::ParseSession(sessionJson, "the saved session", ".");
    const kadrelle::PaintResult result = kadrelle::Paint(session);
    // Returns the replayed picture and the artwork JSON, including the undo-call count. Tests
    // compare both byte for byte with what the live session saved.
    return {host::WriteSvg(result.svg), kadrelle::ArtworkJson(*result.svg.document, result.settings, result.undoCalls)};
}

TEST_F(ServeTest, MalformedRequestsGetAMessageAndChangeNothing)
{
    // One stroke is painted first, so the refusals below are checked against a document that holds
    // something.
    ASSERT_EQ(Paint(Stroke(100, 100, 3)).status, 200);
    const std::string svg = Saved("svg");
    const std::string session = Saved("session");
    const Json mark = Mark();
    const std::string since = mark.dump();
    // One byte over the body limit. The expected message names 1048576, which ties kMaxRequestBody
    // to that value.
    const std::string big(kadrelle::kMaxRequestBody + 1, ' ');

    // message is a fragment searched for inside the reply's "error", not the whole text. status is
    // the exact code expected.
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        std::map<std::string, std::string> query;
        int status;
        const char* message;
    } cases[] = {
        {"POST", "/api/pointer", "{\"client\": ", {}, 400, "malformed JSON"},
        {"POST", "/api/pointer", "[1, 2]", {}, 400, "expected a JSON object"},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + ", \"client\": \"q\", \"events\": []}", {},
         400, "the request: the key \"client\" is given twice"},
        {"POST", "/api/pointer",
         "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"down\": [1, 2], \"down\": [5, 6]}]}", {}, 400,
         "the request: events[0]: the key \"down\" is given twice"},
        {"POST", "/api/options/action", "{\"set\": {\"21\": 1, \"21\": 2}}", {}, 400,
         "the request: set: the key \"21\" is given twice"},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + "}", {}, 400, "\"events\" is missing"},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + ", \"events\": [], \"x\": 1}", {}, 400,
         "unknown key \"x\""},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + ", \"events\": []}", {}, 400,
         "a list of 1 to 10000 events"},
        {"POST", "/api/pointer", "{\"client\": \"\", \"since\": " + since + ", \"events\": [{\"up\": null}]}", {}, 400,
         "client: expected the page's name"},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": {\"epoch\": -1, \"art\": 0, \"layers\": 0}, "
                                 "\"events\": [{\"up\": null}]}", {}, 400, "since.epoch"},
        {"POST", "/api/pointer",
         "{\"client\": \"p\", \"since\": " + since +
             ", \"events\": [{\"down\": [1, 2]}, {\"drag\": [3, 4, 256]}, {\"up\": null}]}",
         {}, 400, "events[1].drag[2]: expected a whole number from 0 to 255"},
        {"POST", "/api/pointer",
         "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"down\": {\"h\": 1, \"v\": 2, \"modifiers\": "
                                                     "[\"alt\"]}}]}",
         {}, 400, "unknown modifier \"alt\""},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"hover\": [1, 2]}]}", {},
         400, "one of {\"down\": point}"},
        {"POST", "/api/pointer", "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"drag\": [1, 2]}]}", {},
         409, "no stroke of this page is under way"},
        {"POST", "/api/pointer",
         "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"down\": [1, 2]}, {\"down\": [1, 2]}]}", {}, 400,
         "a stroke is already under way"},
        {"POST", "/api/pointer",
         "{\"client\": \"p\", \"since\": " + since + ", \"events\": [{\"down\": [1, 2], \"pen\": 1}]}", {}, 400,
         "events[0].pen: expected true or false"},
        {"POST", "/api/pointer", big, {}, 413, "larger than 1048576 bytes"},
        {"POST", "/api/symbol", "{\"symbol\": 2}", {}, 400, "the palette has 2 symbols, none at 2"},
        {"POST", "/api/symbol", "{\"symbol\": \"dot\"}", {}, 400, "symbol: expected a whole number"},
        {"POST", "/api/options/action", "{\"click\": 1}", {}, 409, "the options dialog is not open"},
        {"POST", "/api/undo", "", {}, 200, nullptr},  // the stroke itself; undone below
        {"GET", "/api/save", "", {{"format", "png"}}, 400, "format: expected svg, json or session"},
        {"GET", "/api/changes", "", {{"epoch", "1"}, {"art", "x"}, {"layers", "1"}}, 400,
         "\"art\" must be a whole number"},
        {"GET", "/api/changes", "", {{"epoch", "1"}, {"art", "1"}}, 400, "\"layers\" is missing"},
        {"GET", "/api/pointer", "", {}, 405, "not allowed"},
        {"POST", "/api/nothing", "{}", {}, 404, "no such request: POST /api/nothing"},
    };
    for (const Case& c : cases) {
        if (c.message == nullptr) continue;
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 120));
        // Each request goes through the same entry point a real request would, including its query
        // parameters.
        const Answer answer = Call(c.method, c.path, c.body, c.query);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        // Every refusal, whether 400, 404, 405, 409 or 413, must come back as a JSON object with
        // an "error" string.
        ASSERT_TRUE(answer.body.contains("error")) << answer.text;
        EXPECT_NE(answer.body["error"].get<std::string>().find(c.message), std::string::npos) << answer.text;
    }
    // After all the refusals, nothing has changed: not the svg, not the recording, not the mark.
    // This includes the request whose first press was valid and whose second press was refused, so
    // a refused request paints none of its events.
    EXPECT_EQ(Saved("svg"), svg);
    EXPECT_EQ(Saved("session"), session);
    EXPECT_EQ(Mark(), mark);
}

TEST_F(ServeTest, PointerEventsPaintAndComeBackAsTheSvgDrawsThem)
{
    // The mark from before the stroke. The "from before the stroke" case below reuses it to ask
    // for the same four dabs again.
    const Json mark = Mark();
    const Answer painted = Paint(Stroke(100, 150, 4));
    ASSERT_EQ(painted.status, 200) << painted.text;
    const Json& changes = painted.body["changes"];
    // The reply is an increment on top of the page's mark, not a full reload.
    EXPECT_FALSE(changes.contains("full"));
    EXPECT_EQ(changes["layers"], Json::array());
    // Four drags give four dabs. The press itself paints nothing here.
    ASSERT_EQ(changes["art"].size(), 4u) << "one dab for each drag";
    const std::vector<std::string> transforms = UseTransforms(Saved("svg"));
    ASSERT_EQ(transforms.size(), 4u);
    // Changes come in paint order, and so do the <use> elements in the saved svg. Entry i must
    // therefore carry the i-th transform written.
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& art = changes["art"][i];
        EXPECT_EQ(art[0], 0) << "the first layer";
        EXPECT_EQ(art[1], 0) << "the palette's first symbol, selected";
        EXPECT_EQ(art[2], transforms[i]);
        EXPECT_EQ(art[3], 0) << "an instance";
    }
    EXPECT_EQ(transforms[0], "matrix(1 0 0 1 110 150)");
    // A pointer event's reply leaves the settings out: no event changes them.
    EXPECT_EQ(painted.body["status"], Json({{"strokes", 1}, {"redo", 0}, {"strokeOpen", false}, {"dialogOpen", false},
                                            {"selectedSymbol", 0}, {"view", {200.0, 150.0}}}));
    // /api/state, unlike a pointer reply, includes the settings, keyed by setting name.
    const Json settings = Call("GET", "/api/state").body["status"]["settings"];
    EXPECT_EQ(settings["brushWidth"], 40.0) << "every setting by name, for the brush outline";
    EXPECT_EQ(settings["mirrorMode"], 0);
    const Json now = changes["mark"];
    EXPECT_EQ(now["epoch"], mark["epoch"]);
    // Painting within an epoch only raises the art count. The epoch changes when the painting is
    // reloaded, as it is after an undo.
    EXPECT_GT(now["art"], mark["art"]);

    // since is the mark a page might hold; art is how many entries the reply should carry when it
    // is not full.
    struct Case {
        const char* name;
        Json since;
        std::size_t art;
        bool full;
    } cases[] = {
        {"up to date", now, 0, false},
        {"from before the stroke", mark, 4, false},
        {"from another epoch", {{"epoch", 99}, {"art", 0}, {"layers", 1}}, 0, true},
        {"more art than there is", {{"epoch", now["epoch"]}, {"art", 999}, {"layers", 1}}, 0, true},
    };
    // A mark from another epoch, or one claiming more art than exists, cannot be continued. The
    // page is told to reload with "full" and no count is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Call("GET", "/api/changes", "",
                                   {{"epoch", c.since["epoch"].dump()}, {"art", c.since["art"].dump()},
                                    {"layers", c.since["layers"].dump()}});
        ASSERT_EQ(answer.status, 200) << answer.text;
        EXPECT_EQ(answer.body["changes"].value("full", false), c.full);
        if (!c.full) {
            EXPECT_EQ(answer.body["changes"]["art"].size(), c.art);
        }
    }
}

TEST_F(ServeTest, ANewLayerComesBackAsAChange)
{
    // With the dialog open, the clicks and the set below change the dabs-per-layer setting, and
    // clicking 1 closes the dialog with OK.
    Open();
    ASSERT_EQ(Act({{"click", 101}}).status, 200);
    ASSERT_EQ(Act({{"set", {{"19", 2}}}}).status, 200);  // dabs per layer
    ASSERT_EQ(Act({{"click", 1}}).status, 200);
    // Five drags give five dabs. The reply must report the two new layers and say which layer each
    // dab landed on.
    const Answer painted = Paint(Stroke(50, 50, 5));
    ASSERT_EQ(painted.status, 200) << painted.text;
    const Json& changes = painted.body["changes"];
    EXPECT_EQ(changes["layers"], Json::array({"Layer 2", "Layer 3"}));
    std::vector<std::size_t> layers;
    for (const Json& art : changes["art"]) layers.push_back(art[0].get<std::size_t>());
    // The first three dabs land on the existing layer, the next two on the first new layer. The
    // mark's layer count then becomes 3.
    EXPECT_EQ(layers, std::vector<std::size_t>({0, 0, 0, 1, 1}));
    EXPECT_EQ(changes["mark"]["layers"], 3);
    // As the document has them.
    const Json artwork = Json::parse(Saved("json"));
    ASSERT_EQ(artwork["layers"].size(), 3u);
    // The saved artwork must agree with the changes: layer l holds as many instances as there were
    // change entries naming l. So the layer indexes in changes follow the document's layer order.
    for (std::size_t l = 0; l < 3; ++l) {
        const Json& art = artwork["layers"][l]["art"];
        const auto instances = std::count_if(art.begin(), art.end(), [](const Json& a) { return a["type"] == "instance"; });
        EXPECT_EQ(static_cast<std::size_t>(instances), static_cast<std::size_t>(std::count(layers.begin(), layers.end(), l)));
    }
}

TEST_F(ServeTest, TheOptionsDialogIsDrivenByRequests)
{
    // The dialog comes back as data: caption, size, and per control its rectangle, visibility,
    // focus, bold state and list entries.
    Json dialog = Open();
    EXPECT_EQ(dialog["caption"], "Kadrelle Options");
    EXPECT_EQ(dialog["width"], 410);
    EXPECT_EQ(dialog["height"], 340);
    EXPECT_EQ((*Control(dialog, 105))["bold"], true);
    EXPECT_EQ((*Control(dialog, 17))["visible"], true);
    EXPECT_EQ((*Control(dialog, 17))["rect"], Json::array({170, 60, 230, 80}));
    EXPECT_EQ((*Control(dialog, 3))["focused"], true);
    EXPECT_EQ((*Control(dialog, 85))["entries"].size(), 23u);

    // While it is open the tool, the palette, undo and saving wait.
    struct Busy {
        const char* method;
        const char* path;
        std::string body;
    } busy[] = {
        {"POST", "/api/options/open", ""},
        {"POST", "/api/pointer", Json({{"client", "p"}, {"since", Mark()}, {"events", Stroke(1, 1, 1)}}).dump()},
        {"POST", "/api/symbol", "{\"symbol\": 1}"},
        {"POST", "/api/undo", ""},
        {"GET", "/api/save", ""},
    };
    for (const Busy& b : busy) {
        SCOPED_TRACE(b.path);
        const Answer answer = Call(b.method, b.path, b.body, {{"format", "svg"}});
        EXPECT_EQ(answer.status, 409) << answer.text;
    }

    // Control 105 had been bold; after this click 108 is, and control 17 hides while 22 shows.
    Answer answer = Act({{"click", 103}});
    ASSERT_EQ(answer.status, 200) << answer.text;
    dialog = answer.body["dialog"];
    EXPECT_EQ((*Control(dialog, 108))["bold"], true);
    EXPECT_EQ((*Control(dialog, 105))["bold"], false);
    EXPECT_EQ((*Control(dialog, 17))["visible"], false);
    EXPECT_EQ((*Control(dialog, 22))["visible"], true);
    EXPECT_EQ((*Control(dialog, 22))["enabled"], false) << "no bristles: no brush";

    // A disabled control cannot be set. The refused action is not recorded, which the session
    // check at the end shows.
    answer = Act({{"set", {{"22", 120}}}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body["error"].get<std::string>().find("control 22 cannot be set now"), std::string::npos);
    // A hidden control is refused the same way as a disabled one.
    answer = Act({{"set", {{"17", 50}}}});
    EXPECT_EQ(answer.status, 400) << "page 1 is hidden";

    // Choosing this list entry enables control 22 and loads the value it shows, written with two
    // decimals.
    answer = Act({{"set", {{"81", 4}}}});  // " Slanted Bristle Brush"
    ASSERT_EQ(answer.status, 200) << answer.text;
    dialog = answer.body["dialog"];
    EXPECT_EQ((*Control(dialog, 81))["selected"], 4);
    EXPECT_EQ((*Control(dialog, 22))["enabled"], true);
    EXPECT_EQ((*Control(dialog, 22))["valueText"], "160.00");
    // The given value is 120.456; the control shows "120.46", and the settings store 120.46. The
    // recording keeps 120.456 as sent.
    answer = Act({{"set", {{"22", 120.456}}}});
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ((*Control(answer.body["dialog"], 22))["valueText"], "120.46");
    EXPECT_EQ((*Control(answer.body["dialog"], 22))["focused"], true);

    // Clicking 1 closes the dialog with result 1. From then on /api/options also reports no
    // dialog.
    answer = Act({{"click", 1}});
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["dialog"], nullptr);
    EXPECT_EQ(answer.body["result"], 1);
    EXPECT_EQ(Call("GET", "/api/options").body["dialog"], nullptr);

    const Json settings = Json::parse(Saved("json"))["settings"];
    EXPECT_EQ(settings["brushWidth"], 120.46);
    EXPECT_EQ(settings["bristlesPerDab"], 20);
    EXPECT_EQ(settings["presetIndex"], 4);
    // The recording names the list choice by setting name and entry text rather than by control id
    // and index; clicks stay as ids. Refused actions leave no entry.
    const Json session = Json::parse(Saved("session"));
    EXPECT_EQ(session["dialog"], Json::parse(R"([{"click": 103}, {"set": {"presetIndex": "Slanted Bristle Brush"}},
                                                 {"set": {"brushWidth": 120.456}}, {"click": 1}])"))
        << "before the first stroke the session's own dialog holds it; the refused actions are not in it";
}

TEST_F(ServeTest, CancelKeepsWhatTheDialogWroteAtOnce)
{
    Open();
    // Choose a list entry, move between pages, set two controls, then click 2 to close without OK.
    for (const Json& action : {Json{{"set", {{"81", 5}}}}, Json{{"click", 101}}, Json{{"set", {{"19", 5}}}},
                               Json{{"click", 102}}, Json{{"set", {{"21", 7}}}}, Json{{"click", 2}}}) {
        const Answer answer = Act(action);
        ASSERT_EQ(answer.status, 200) << action.dump() << ": " << answer.text;
    }
    // Cancel undoes nothing already written. The preset's values, and the control whose rule
    // stores it at once, stay as set; only dabsPerLayer, read on OK alone, keeps its old value of
    // 0.
    const Json settings = Json::parse(Saved("json"))["settings"];
    EXPECT_EQ(settings["twistAngle"], 2.0) << "the preset's values stay";
    EXPECT_EQ(settings["presetIndex"], 5);
    EXPECT_EQ(settings["bristlesPerDab"], 7) << "its rule stored it";
    EXPECT_EQ(settings["dabsPerLayer"], 0) << "only OK reads it";
    // Reopening starts on the page last shown, not on the first page.
    const Json dialog = Open();
    EXPECT_EQ((*Control(dialog, 107))["bold"], true) << "it opens on the page it was left on";
    // Closed again with 2, so the test ends with no dialog open.
    EXPECT_EQ(Act({{"click", 2}}).status, 200);
}

TEST_F(ServeTest, ASavedSessionReplaysToTheSameBytes)
{
    // A mouse stroke; the palette's other symbol; a pen stroke with the
    // shrink key; the dialog between strokes; a stroke undone; none selected.
    ASSERT_EQ(Paint(Stroke(40, 40, 5)).status, 200);
    // From here on, strokes paint with the palette's second symbol. The choice is recorded between
    // strokes by the symbol's id.
    ASSERT_EQ(Post("/api/symbol", {{"symbol", 1}}).status, 200);
    // A pen stroke at pressure 90 with six drags. Index 0 is the press, so pen[3] is the third
    // drag at h 70, and pen[4] is at h 80.
    std::vector<Json> pen = Stroke(40, 120, 6, 90, true);
    pen[3]["drag"]["modifiers"] = {"shrink"};
    pen[4]["drag"]["pressure"] = 200;
    ASSERT_EQ(Paint(pen).status, 200);
    Open();
    // With the dialog open: a list choice, a click, then OK. The whole exchange is recorded as one
    // dialog entry between strokes.
    for (const Json& action : {Json{{"set", {{"81", 9}}}}, Json{{"click", 150}}, Json{{"click", 1}}})
        ASSERT_EQ(Act(action).status, 200) << action.dump();
    ASSERT_EQ(Paint(Stroke(40, 200, 6)).status, 200);
    ASSERT_EQ(Paint(Stroke(40, 260, 6)).status, 200);
    // The last of four strokes is taken out, which leaves three.
    const Answer undone = Call("POST", "/api/undo");
    ASSERT_EQ(undone.status, 200) << undone.text;
    EXPECT_EQ(undone.body["status"]["strokes"], 3);
    ASSERT_EQ(Post("/api/symbol", {{"symbol", nullptr}}).status, 200);

    const std::string svg = Saved("svg");
    const std::string json = Saved("json");
    const std::string session = Saved("session");
    // The recording interleaves strokes with what happened between them: the stroke, the symbol
    // choice, the pen stroke, the dialog, and so on.
    const Json recorded = Json::parse(session);
    EXPECT_EQ(recorded["pressureDevice"], true);
    // Without modifiers a point is written in its short array form [h, v, pressure]. Index 1 is
    // the first drag, at 50, 40.
    EXPECT_EQ(recorded["strokes"][0]["points"][1], Json::array({50.0, 40.0, 255})) << "a mouse has no pressure";
    EXPECT_EQ(recorded["strokes"][1], Json({{"selectedSymbol", "square"}})) << "by its id";
    // With modifiers, the object form is used, and modifiers are written by name.
    EXPECT_EQ(recorded["strokes"][2]["points"][3],
              Json({{"h", 70.0}, {"v", 120.0}, {"pressure", 90}, {"modifiers", {"shrink"}}}));
    EXPECT_EQ(recorded["strokes"][2]["points"][4], Json::array({80.0, 120.0, 200}));
    EXPECT_TRUE(recorded["strokes"][3].contains("dialog"));
    EXPECT_EQ(recorded["strokes"].back(), Json({{"selectedSymbol", nullptr}}));
    // The artwork JSON carries an undoCalls count, which the replay must reproduce along with the
    // svg.
    EXPECT_EQ(Json::parse(json)["undoCalls"], 3);

    live.Stop();  // one host at a time
    // The recording alone must reproduce both outputs byte for byte, including the undone stroke
    // and the final deselection.
    const auto [replayedSvg, replayedJson] = Replayed(session);
    EXPECT_EQ(replayedSvg, svg);
    EXPECT_EQ(replayedJson, json);
}

TEST_F(ServeTest, UndoAndClearReplayWhatIsLeft)
{
    // The svg of the untouched document, which a clear must return to.
    const std::string empty = Saved("svg");
    // An empty history refuses undo with 409.
    EXPECT_EQ(Call("POST", "/api/undo").status, 409) << "nothing to undo";
    ASSERT_EQ(Paint(Stroke(40, 40, 5)).status, 200);
    const std::string first = Saved("svg");
    // The whole art list after the first stroke, to compare with what undo sends back.
    const Json firstArt = Call("GET", "/api/state").body["art"];
    const Json mark = Mark();
    ASSERT_EQ(Paint(Stroke(40, 80, 5)).status, 200);
    ASSERT_NE(Saved("svg"), first);

    // Undo replays the strokes that are left. Its reply carries the whole art list, with a new
    // epoch so that pages reload.
    const Answer undone = Call("POST", "/api/undo");
    ASSERT_EQ(undone.status, 200);
    EXPECT_EQ(undone.body["art"], firstArt) << "the whole painting comes back";
    EXPECT_EQ(Saved("svg"), first);
    EXPECT_NE(undone.body["mark"]["epoch"], mark["epoch"]) << "the pages load it again";
    ASSERT_EQ(Paint(Stroke(40, 80, 5)).status, 200);
    // Clear empties both the painting and the recording, and brings back exactly the original svg.
    ASSERT_EQ(Call("POST", "/api/clear").status, 200);
    EXPECT_EQ(Saved("svg"), empty);
    EXPECT_EQ(Json::parse(Saved("session"))["strokes"], Json::array());
}

TEST_F(ServeTest, RedoPaintsAgainWhatUndoAndClearTookOut)
{
    // With nothing undone yet, redo is refused.
    EXPECT_EQ(Call("POST", "/api/redo").status, 409) << "nothing to redo";
    ASSERT_EQ(Paint(Stroke(40, 40, 5)).status, 200);
    ASSERT_EQ(Paint(Stroke(40, 80, 5)).status, 200);
    const std::string both = Saved("svg");
    const std::string session = Saved("session");

    // After each request: the expected status, the strokes that remain, and how many steps can be
    // redone.
    struct Step {
        const char* path;
        int status;
        std::size_t strokes;
        std::size_t redo;
    } steps[] = {
        {"/api/undo", 200, 1, 1},  {"/api/undo", 200, 0, 2}, {"/api/undo", 409, 0, 2}, {"/api/redo", 200, 1, 1},
        {"/api/redo", 200, 2, 0},  {"/api/redo", 409, 2, 0}, {"/api/clear", 200, 0, 1}, {"/api/redo", 200, 2, 0},
    };
    // Trace: two strokes; undo gives 1 and 1, then 0 and 2; a third undo is refused. Redo gives 1
    // and 1, then 2 and 0; a third redo is refused. Clear gives 0 strokes but only 1 redo, and one
    // redo brings both strokes back at once. So a clear counts as a single step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        const Answer answer = Call("POST", step.path);
        ASSERT_EQ(answer.status, step.status) << answer.text;
        // A request for changes from mark 0 is used only for its status, which any mark returns.
        const Json status = Call("GET", "/api/changes", "", {{"epoch", "0"}, {"art", "0"}, {"layers", "0"}}).body["status"];
        EXPECT_EQ(status["strokes"], step.strokes);
        EXPECT_EQ(status["redo"], step.redo);
    }
    EXPECT_EQ(Saved("svg"), both) << "redone, the painting is what it was";
    // The recording after the redos matches the one before the undos, so undone and redone strokes
    // are not kept twice.
    EXPECT_EQ(Saved("session"), session);

    // A new stroke after an undo: what was undone is gone for good.
    ASSERT_EQ(Call("POST", "/api/undo").status, 200);
    ASSERT_EQ(Paint(Stroke(40, 120, 5)).status, 200);
    // A new stroke after an undo empties what could be redone, so redo is refused.
    EXPECT_EQ(Call("POST", "/api/redo").status, 409);
}

// What is chosen while strokes wait to be redone does not change how they
// paint when they come back.
TEST_F(ServeTest, ASymbolChosenBeforeRedoLeavesTheRedoneStrokesAsTheyWere)
{
    // Every <use> the tool wrote: what it refers to, and where.
    const auto uses = [](const std::string& svg) {
        std::vector<std::string> found;
        const std::regex use(R"re(<use href="([^"]+)" xlink:href="[^"]+" transform="([^"]+)")re");
        for (std::sregex_iterator it(svg.begin(), svg.end(), use), end; it != end; ++it)
            found.push_back((*it)[1].str() + " " + (*it)[2].str());
        return found;
    };
    struct Case {
        const char* name;
        bool symbolBetween;  // the second symbol chosen between two strokes
        int chosenAfterUndo;
    } cases[] = {{"the only stroke", false, 1}, {"after a choice", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps the cases independent. The new stroke that follows then drops
        // whatever the clear left to redo.
        ASSERT_EQ(Call("POST", "/api/clear").status, 200);
        ASSERT_EQ(Paint(Stroke(40, 40, 4)).status, 200);
        if (c.symbolBetween) {
            ASSERT_EQ(Post("/api/symbol", {{"symbol", 1}}).status, 200);
            ASSERT_EQ(Paint(Stroke(40, 90, 4)).status, 200);
        }
        const std::vector<std::string> painted = uses(Saved("svg"));
        ASSERT_FALSE(painted.empty());
        ASSERT_EQ(Call("POST", "/api/undo").status, 200);
        ASSERT_EQ(Post("/api/symbol", {{"symbol", c.chosenAfterUndo}}).status, 200);
        ASSERT_EQ(Call("POST", "/api/redo").status, 200);
        // Each redone stroke paints with the symbol it first had, not the one selected at the time
        // of the redo.
        EXPECT_EQ(uses(Saved("svg")), painted) << "the strokes paint with the symbols they had";
    }
}

TEST_F(ServeTest, TheViewCentreMovesWithThePageAndIsRecorded)
{
    std::vector<Json> first = Stroke(40, 40, 3);
    // The view rides on a stroke's press. The second stroke repeats the same centre, and the third
    // moves it.
    first[0]["view"] = {120.5, 60};
    ASSERT_EQ(Paint(first).status, 200);
    std::vector<Json> same = Stroke(40, 80, 3);
    same[0]["view"] = {120.5, 60};
    ASSERT_EQ(Paint(same).status, 200);
    std::vector<Json> moved = Stroke(40, 120, 3);
    moved[0]["view"] = {30, 90.25};
    ASSERT_EQ(Paint(moved).status, 200);
    // The status reports the latest centre given.
    EXPECT_EQ(Call("GET", "/api/state").body["status"]["view"], Json({30, 90.25}));

    const std::string sessionText = Saved("session");
    const std::string served = Saved("svg");
    const Json session = Json::parse(sessionText);
    // The first stroke's view becomes the session's own starting view, not a separate entry.
    EXPECT_EQ(session["view"]["centre"], Json({120.5, 60})) << "before the first stroke: the session's own";
    // Three strokes, plus one view entry before the third stroke only. The repeated centre adds no
    // entry.
    ASSERT_EQ(session["strokes"].size(), 4u) << "a view entry only where the view moved";
    EXPECT_EQ(session["strokes"][2], Json({{"view", {{"centre", {30, 90.25}}}}}));
    live.Stop();  // one host at a time
    EXPECT_EQ(Replayed(sessionText).first, served) << "the session replays with the view where it was";
}

TEST_F(ServeTest, ABadViewCentreIsRefused)
{
    // Each value is refused: too short, not a number, out of range (1e9), not a list, or null.
    for (const Json& view : {Json({1}), Json({1, "x"}), Json({1e9, 0}), Json("centre"), Json({nullptr, 1})}) {
        SCOPED_TRACE(view.dump());
        std::vector<Json> events = Stroke(40, 40, 2);
        events[0]["view"] = view;
        const Answer answer = Paint(events);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(answer.text.find("events[0].view: expected [h, v]"), std::string::npos) << answer.text;
    }
    // The whole request is refused, press included, so the recording stays empty.
    EXPECT_EQ(Json::parse(Saved("session"))["strokes"], Json::array()) << "nothing was painted";
}

TEST_F(ServeTest, APaletteChoiceIsRecordedByTheSymbolsId)
{
    const Json palette = Call("GET", "/api/state").body["palette"];
    ASSERT_GE(palette.size(), 2u);
    ASSERT_EQ(Post("/api/symbol", {{"symbol", 1}}).status, 200);
    // The recording names the choice by id, so a palette whose order changes still resolves to the
    // same symbol.
    EXPECT_EQ(Json::parse(Saved("session"))["selectedSymbol"], palette[1]["id"]);
}

TEST_F(ServeTest, EverySymbolHasAPictureDrawnAsTheOutputDrawsIt)
{
    const Json palette = Call("GET", "/api/state").body["palette"];
    ASSERT_FALSE(palette.empty());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::string id = palette[i]["id"].get<std::string>();
        SCOPED_TRACE(id);
        // The picture is chosen by palette index, passed as a query parameter.
        const Answer picture = Call("GET", "/api/symbol-image", "", {{"index", std::to_string(i)}});
        ASSERT_EQ(picture.status, 200);
        // The symbol itself, and a <use> of it as the output writes one.
        EXPECT_NE(picture.text.find("<symbol id=\"" + id + "\""), std::string::npos) << picture.text;
        EXPECT_NE(picture.text.find("<use href=\"#" + id + "\" xlink:href=\"#" + id + "\""), std::string::npos) << picture.text;
        // Its box, as the viewBox, holds the artwork's extent.
        const Json& box = palette[i]["box"];
        const Json& extent = palette[i]["extent"];
        // The box's width and height, items 2 and 3, must hold the extent's width and height, with
        // a 1 % margin.
        EXPECT_GE(box[2].get<double>(), extent[0].get<double>() * 0.99);
        EXPECT_GE(box[3].get<double>(), extent[1].get<double>() * 0.99);
        // The reply must be well-formed XML with an <svg> root.
        const pugi::xml_document parsed = [&] {
            pugi::xml_document d;
            EXPECT_TRUE(d.load_string(picture.text.c_str()));
            return d;
        }();
        EXPECT_STREQ(parsed.document_element().name(), "svg");
    }
    // One past the end is 404, while a non-number or a missing index is a 400.
    EXPECT_EQ(Call("GET", "/api/symbol-image", "", {{"index", std::to_string(palette.size())}}).status, 404);
    EXPECT_EQ(Call("GET", "/api/symbol-image", "", {{"index", "x"}}).status, 400);
    EXPECT_EQ(Call("GET", "/api/symbol-image").status, 400);
}

// A heavy brush paints more in one go than one reply carries: the rest
// comes in further replies from where the last ended, never as a reload.
TEST(ServeChangesTest, ALargeChangeComesInPartsInPaintOrder)
{
    kadrelle::Session session = SmallDocument();
    // 500 bristles per dab, together with mirrorMode 12, make one stroke produce tens of thousands
    // of art entries.
    session.settings = {{"bristlesPerDab", 500}, {"mirrorMode", 12}};
    ServeSession live(session);
    // Every call here must answer 200, and each reply is parsed as JSON.
    const auto call = [&live](const std::string& method, const std::string& path, const std::string& body,
                              std::map<std::string, std::string> query = {}) {
        const ApiReply reply = live.Handle(ApiRequest{method, path, std::move(query), body});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json::parse(reply.body);
    };
    const Json start = call("GET", "/api/state", "")["mark"];
    std::vector<Json> events = {Down(Point(60, 150))};
    // Fourteen drags, 8 points apart, from h 68 to h 172.
    for (int i = 1; i <= 14; ++i) events.push_back(Drag(Point(60.0f + 8.0f * static_cast<float>(i), 150)));
    events.push_back(Up());
    call("POST", "/api/pointer", Json({{"client", "p"}, {"since", start}, {"events", events}}).dump());
    const Json everything = call("GET", "/api/state", "")["art"];
    ASSERT_GT(everything.size(), 50000u) << "the brush paints more than one reply carries";

    Json mark = start;
    Json pieces = Json::array();
    std::vector<std::size_t> sizes;
    // Follows "more" from mark to mark, as a page would, up to ten replies. The loop stops on the
    // first reply without "more".
    for (int reply = 0; reply < 10; ++reply) {
        const Json changes = call("GET", "/api/changes", "",
                                  {{"epoch", mark["epoch"].dump()}, {"art", mark["art"].dump()}, {"layers", mark["layers"].dump()}})["changes"];
        ASSERT_FALSE(changes.contains("full"));
        sizes.push_back(changes["art"].size());
        for (const Json& art : changes["art"]) pieces.push_back(art);
        mark = changes["mark"];
        if (!changes.value("more", false)) break;
    }
    // Exactly two parts: one reply carries at most 50000 entries, and the second carries the rest.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50000, everything.size() - 50000}));
    EXPECT_EQ(pieces, everything) << "the parts together are the painting, in paint order";
}

TEST_F(ServeTest, AnotherPagesPressEndsTheStrokeUnderWay)
{
    // The page "first" presses and drags but never releases, so its stroke stays open.
    ASSERT_EQ(Paint({Down(Point(10, 10)), Drag(Point(20, 10))}, "first").status, 200);
    // Saving waits for strokes: with one under way, the request is refused.
    EXPECT_EQ(Call("GET", "/api/save", "", {{"format", "svg"}}).status, 409) << "a stroke is under way";
    // The second page's press closes the first page's stroke where it was, and then paints its own
    // stroke whole.
    ASSERT_EQ(Paint({Down(Point(10, 50)), Drag(Point(20, 50)), Up()}, "second").status, 200);
    const Answer late = Paint({Drag(Point(30, 10)), Up()}, "first");
    // The first page's stroke is already over, so its later events are refused.
    EXPECT_EQ(late.status, 409) << late.text;
    const Json strokes = Json::parse(Saved("session"))["strokes"];
    ASSERT_EQ(strokes.size(), 2u);
    // Two points each: the press plus one drag. A release adds no point.
    EXPECT_EQ(strokes[0]["points"].size(), 2u) << "the first stroke ended where it was";
    EXPECT_EQ(strokes[1]["points"].size(), 2u);
}

// Wait (a while at most) until the session's stroke has ended.
bool StrokeEnds(ServeSession& live)
{
    // Polls up to 400 times, 50 ms apart, so it gives up after about 20 s. It returns as soon as
    // the status says no stroke is open.
    for (int i = 0; i < 400; ++i) {
        const ApiReply reply = live.Handle(ApiRequest{"GET", "/api/state", {}, ""});
        if (!Json::parse(reply.body)["status"]["strokeOpen"].get<bool>()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ServeStrokeTest, AStrokeWithoutEventsEndsAtItsLastPointAsAMouseUpWould)
{
    const std::vector<Json> events = {Down(Point(40, 40)), Drag(Point(50, 40)), Drag(Point(60, 45))};
    // A fixed mark of epoch 0 is enough for this test, since it never reads the changes.
    const auto paint = [](ServeSession& live, std::vector<Json> list) {
        return live.Handle(ApiRequest{"POST", "/api/pointer", {},
                                      Json({{"client", "page"},
                                            {"since", {{"epoch", 0}, {"art", 0}, {"layers", 0}}},
                                            {"events", std::move(list)}})
                                          .dump()});
    };
    const auto saved = [](ServeSession& live, const char* format) {
        return live.Handle(ApiRequest{"GET", "/api/save", {{"format", format}}, ""});
    };

    // The same stroke released by the page. (One session at a time: the
    // plug-in is one per process, as under the real server.)
    std::map<std::string, std::string> expected;
    {
        // A stroke timeout of 100 ms. This session is destroyed at the end of the block, before
        // the second is made.
        ServeSession released(SmallDocument(), std::chrono::milliseconds(100));
        std::vector<Json> whole = events;
        whole.push_back(Up());
        ASSERT_EQ(paint(released, whole).status, 200);
        for (const char* format : {"svg", "json", "session"}) expected[format] = saved(released, format).body;
    }
    // The page that drew it went away: no mouse up comes.
    ServeSession left(SmallDocument(), std::chrono::milliseconds(100));
    // The press and two drags with no release leave the stroke open until the timeout ends it.
    ASSERT_EQ(paint(left, events).status, 200);
    ASSERT_TRUE(StrokeEnds(left)) << "the stroke is still under way";
    for (const char* format : {"svg", "json", "session"}) {
        SCOPED_TRACE(format);
        // Once the timeout has ended the stroke, save is no longer refused. All three outputs must
        // equal those of the stroke the page released, which shows that a timeout ends the stroke
        // at its last point.
        const ApiReply a = saved(left, format);
        EXPECT_EQ(a.status, 200) << "save waits no more";
        EXPECT_EQ(a.body, expected[format]);
    }
    // The page's late events belong to no stroke; the rest is free again.
    const ApiReply late = paint(left, {Drag(Point(70, 45)), Up()});
    EXPECT_EQ(late.status, 409) << late.body;
    // Undo, the dialog and its cancel click all work again once the stroke has ended.
    EXPECT_EQ(left.Handle(ApiRequest{"POST", "/api/undo", {}, ""}).status, 200);
    EXPECT_EQ(left.Handle(ApiRequest{"POST", "/api/options/open", {}, ""}).status, 200);
    EXPECT_EQ(left.Handle(ApiRequest{"POST", "/api/options/action", {}, "{\"click\": 2}"}).status, 200);
    // The default timeout, used when a session is built without one.
    EXPECT_EQ(kadrelle::kStrokeTimeout, std::chrono::milliseconds(5000));
}

// A document whose markup holds script, in a symbol and outside.
constexpr const char* kScriptedSymbol =
    "<symbol id=\"spark\" overflow=\"visible\"><circle r=\"4\" fill=\"#123456\">"
    "<animate onbegin=\"alert(1)\" attributeName=\"r\" from=\"4\" to=\"6\" dur=\"1s\"/></circle>"
    "<foreignObject width=\"10\" height=\"10\"><img xmlns=\"http://www.w3.org/1999/xhtml\" src=\"x\" "
    "onerror=\"alert(2)\"/></foreignObject></symbol>";

// Writes a scripted test document to the temp directory. The symbol's id is swapped in by
// replacing the first "spark", which is the id attribute, so a library can hold a symbol that does
// not clash with the document's.
std::filesystem::path ScriptedDocument(const std::string& name, const std::string& symbolId)
{
    std::string symbol = kScriptedSymbol;
    // Five is the length of "spark", the text being replaced.
    symbol.replace(symbol.find("spark"), 5, symbolId);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"200\" height=\"100\" onload=\"alert(3)\"><defs>"
                        << symbol
                        << "</defs><script>alert(4)</script>"
                           "<a xlink:href=\" java&#x09;script&colon;alert(5)\"><rect width=\"5\" height=\"5\"/></a>"
                           "<text x=\"1\" y=\"9\">a &amp; b</text></svg>\n";
    return path;
}

TEST(ServePageMarkupTest, ScriptReachesThePageNeitherInTheDocumentNorInALibrary)
{
    kadrelle::Session session;
    session.source = "the test";
    // The document holds a symbol called "spark", and the library loaded beside it holds one
    // called "ember". That gives two palette entries.
    session.document = ScriptedDocument("kadrelle-scripted.svg", "spark");
    session.symbols = {ScriptedDocument("kadrelle-scripted-library.svg", "ember")};
    ServeSession live(session);
    const Json state = Json::parse(live.Handle(ApiRequest{"GET", "/api/state", {}, ""}).body);
    // Saved before the checks, so the comparison at the end sees the document as it was loaded.
    const std::string saved = live.Handle(ApiRequest{"GET", "/api/save", {{"format", "svg"}}, ""}).body;
    ASSERT_EQ(state["palette"].size(), 2u);
    const ApiReply document = live.Handle(ApiRequest{"GET", "/api/document", {}, ""});
    EXPECT_EQ(document.contentType, "image/svg+xml");
    // Both the document as served and each symbol picture are checked. None may hold event
    // attributes, foreignObject, img, script or a script link.
    for (std::size_t i = 0; i < 2; ++i) {
        const ApiReply picture = live.Handle(ApiRequest{"GET", "/api/symbol-image", {{"index", std::to_string(i)}}, ""});
        EXPECT_EQ(picture.contentType, "image/svg+xml");
        for (const std::string& markup : {document.body, picture.body}) {
            SCOPED_TRACE(markup);
            for (const char* absent : {"onbegin", "onerror", "onload", "foreignObject", "<img", "<script", "alert", "script&colon;"})
                EXPECT_EQ(markup.find(absent), std::string::npos) << absent;
        }
        // The animate element stays with only its onbegin attribute removed, and the circle is
        // untouched.
        EXPECT_NE(picture.body.find("<animate attributeName=\"r\" from=\"4\" to=\"6\" dur=\"1s\""), std::string::npos)
            << picture.body;
        EXPECT_NE(picture.body.find("<circle r=\"4\" fill=\"#123456\">"), std::string::npos) << picture.body;
    }
    // The link element stays without its href, and text with an entity stays as written.
    EXPECT_NE(document.body.find("<a><rect width=\"5\" height=\"5\"/></a>"), std::string::npos) << document.body;
    EXPECT_NE(document.body.find("<text x=\"1\" y=\"9\">a &amp; b</text>"), std::string::npos) << document.body;
    // The saved document keeps what it held.
    EXPECT_NE(saved.find(kScriptedSymbol), std::string::npos) << saved;
    EXPECT_NE(saved.find("<script>alert(4)</script>"), std::string::npos);
    EXPECT_NE(saved.find("onload=\"alert(3)\""), std::string::npos);
}

TEST(ServePageMarkupTest, TakesOutWhatRunsScriptAndKeepsTheRest)
{
    // markup is the input, and page is what PageMarkup must return for it.
    struct Case {
        const char* markup;
        const char* page;
    } cases[] = {
        {"<g onclick=\"x()\" ONMOUSEOVER='y'><rect/></g>", "<g><rect/></g>"},
        {"<a href=\"javascript:alert(1)\">t</a>", "<a>t</a>"},
        {"<a xlink:href=\" JaVa&#x09;Script&#58;x\" id=\"k\">t</a>", "<a id=\"k\">t</a>"},
        {"<a><set attributeName=\"href\" to=\"#x\"/><animate attributeName=\"onclick\" to=\"x\"/></a>", "<a/>"},
        {"<g><script xlink:href=\"s.js\"/><html:script xmlns:html=\"http://www.w3.org/1999/xhtml\">x</html:script></g>",
         "<g/>"},
        {"<g><iframe src=\"x\"/><embed src=\"x\"/><object data=\"x\"/><b>&lt;kept&gt;</b></g>", "<g><b>&lt;kept&gt;</b></g>"},
        {"<g a='say \"hi\"' onclick=\"x\"/>", "<g a=\"say &quot;hi&quot;\"/>"},
        // Nothing to take out: byte for byte.
        {"<g  a='1'/><!-- note --><text>&amp;&#60;</text>", "<g  a='1'/><!-- note --><text>&amp;&#60;</text>"},
        {"<g open=\"1\" fill=\"url(#javascript)\"/>", "<g open=\"1\" fill=\"url(#javascript)\"/>"},
        {"<g><unclosed></g>", ""},
        // Entities that bring markup: the page gets none of them.
        {"<!DOCTYPE svg [<!ENTITY x \"<script>alert(1)</script>\">]><svg>&x;</svg>", "<svg>&x;</svg>"},
        {"<!DOCTYPE svg [<!ENTITY x '&#60;script>'>]><svg>&x;</svg>", "<svg>&x;</svg>"},
        {"<!DOCTYPE svg [<!ENTITY % p \"x\">]><svg/>", "<svg/>"},
        // Entities of plain text stay, as drawing programs write them.
        {"<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns_svg;\"/>",
         "<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns_svg;\"/>"},
    };
    // The cases show what is taken out: event attributes in any case; script hrefs hidden by
    // leading space, a tab reference, mixed case or &#58;; set and animate elements that target
    // href or an event; script, iframe, embed and object elements. When something is removed, the
    // element is rewritten with double quotes and escaped values. When nothing is removed, the
    // input comes back byte for byte. Unbalanced markup yields "", and a DOCTYPE whose entities
    // hold markup, or a parameter entity, is dropped with &x; left unexpanded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(kadrelle::PageMarkup(c.markup), c.page);
    }
}

TEST_F(ServeTest, RequestsFromManyThreadsAreHandledOneAtATime)
{
    // Four threads of six strokes each. Each thread uses its own client name, so no thread's press
    // ends another's stroke.
    constexpr int kThreads = 4;
    constexpr int kStrokes = 6;
    std::vector<std::thread> pages;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Each thread counts only its own failures in its own slot of the vector, so no counter is
        // shared between threads.
        pages.emplace_back([this, t, &failures] {
            for (int s = 0; s < kStrokes; ++s) {
                // Every stroke gets its own v. Stroke(t, v, 3 + t) starts at h = t and makes 3 + t
                // drags.
                const float v = 20.0f + 10.0f * static_cast<float>(t * kStrokes + s);
                const ApiReply reply = live.Handle(ApiRequest{
                    "POST", "/api/pointer", {},
                    Json({{"client", "page" + std::to_string(t)},
                          {"since", {{"epoch", 0}, {"art", 0}, {"layers", 0}}},
                          {"events", Stroke(static_cast<float>(t), v, 3 + t)}})
                        .dump()});
                if (reply.status != 200) ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& page : pages) page.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    const Json strokes = Json::parse(Saved("session"))["strokes"];
    // All 24 requests must be painted, none refused.
    ASSERT_EQ(strokes.size(), static_cast<std::size_t>(kThreads * kStrokes));
    for (const Json& stroke : strokes) {
        // Each request's stroke whole, its points in order.
        const Json& points = stroke["points"];
        // The press's h gives back the thread index t. The stroke is then expected to have its
        // press plus 3 + t drags, that is 4 + t points, all on one v. A stroke mixed with another
        // request's points would fail this.
        const int t = static_cast<int>(points[0][0].get<float>());
        EXPECT_EQ(points.size(), static_cast<std::size_t>(4 + t));
        for (std::size_t i = 1; i < points.size(); ++i) EXPECT_EQ(points[i][1], points[0][1]);
    }
    const std::string svg = Saved("svg");
    const std::string session = Saved("session");
    live.Stop();
    // The order in which the threads happened to be served is recorded, and it replays to the same
    // picture.
    EXPECT_EQ(Replayed(session).first, svg);
}

TEST_F(ServeTest, StoppingClosesAnOpenDialogAndAnswersTheRest)
{
    // Stop is called while the dialog is open. After that, any request is answered 503.
    Open();
    live.Stop();
    EXPECT_EQ(Call("GET", "/api/state").status, 503);
    // A second Stop must return without failing.
    live.Stop();
}

TEST_F(ServeTest, TheToolSetsItsCursorWhichTheServerDraws)
{
    // The cursor stays null until /api/cursor is posted, and the reply then gives its id, its
    // picture's URL and its hot spot.
    EXPECT_EQ(Call("GET", "/api/state").body["cursor"], nullptr) << "no cursor before the tool tracks";
    const Answer tracked = Call("POST", "/api/cursor");
    ASSERT_EQ(tracked.status, 200);
    EXPECT_EQ(tracked.body["cursor"], Json({{"id", 16001}, {"url", "/cursor/16001.svg"}, {"hot", {14, 16}}}));

    // The cursor picture is a 32 by 32 svg drawn from one-pixel-high rects, one run of pixels per
    // rect.
    const std::string svg = kadrelle::CursorSvg(16001);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"", 0), 0u);
    // The cross hair's centre, at the hot spot, is a black dot; its arms are
    // black lines edged in white; the corner is clear.
    struct Pixel {
        int x, y;
        const char* fill;
    } pixels[] = {{14, 16, "#000000"}, {14, 9, "#000000"}, {13, 9, "#ffffff"}, {15, 9, "#ffffff"}, {0, 0, nullptr}};
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        bool found = false;
        const std::regex rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="(#[0-9a-f]{6})"/>)re");
        for (std::sregex_iterator it(svg.begin(), svg.end(), rect), end; it != end; ++it) {
            const int x = std::stoi((*it)[1]);
            // A rect covers the pixel when it lies on the pixel's row and x falls in [rect x, rect
            // x + width). Every covering rect must have the expected fill.
            if (std::stoi((*it)[2]) != p.y || p.x < x || p.x >= x + std::stoi((*it)[3])) continue;
            found = true;
            EXPECT_EQ((*it)[4], p.fill == nullptr ? "" : p.fill);
        }
        EXPECT_EQ(found, p.fill != nullptr);
    }
    // An unknown cursor id gives an empty picture. The web server answers such a URL with 404.
    EXPECT_EQ(kadrelle::CursorSvg(16002), "") << "no such cursor";
}

TEST(SessionJsonTest, ReadsBackToTheSameSession)
{
    // Covers the short and object point forms, pressure given or not, modifiers by name or by
    // number, symbols by id, index or null, dialogs at the top and between strokes, and a random
    // sequence.
    const std::string text = R"({
      "document": "/somewhere/drawing.svg", "page": [400.5, 300], "view": {"centre": [10.25, 20]},
      "selectedSymbol": "dot", "pressureDevice": true,
      "random": {"sequence": [0.25, 0.1], "repeat": true}, "preset": 3, "tumble": true,
      "settings": {"brushWidth": 12.7, "bristlesPerDab": 4, "paintAnywhere": false},
      "dialog": [{"click": 102}, {"set": {"21": 3}}, {"set": {"48": true}}, {"click": 1}],
      "strokes": [
        {"points": [[1, 2], [3.3, 4, 90], {"h": 5, "v": 6, "pressure": 7, "modifiers": ["pause", "targetOnly"]},
                    {"h": 8, "v": 9, "modifiers": 4096}]},
        {"selectedSymbol": null}, {"selectedSymbol": 1},
        {"dialog": [{"set": {"81": 2}}, {"click": 2}]},
        {"points": [[0.1, 0.2]]}
      ]})";
    // The second parse uses another base directory. The document path, already absolute, must not
    // change.
    const kadrelle::Session session = kadrelle::ParseSession(text, "s.json", "/");
    const std::string written = kadrelle::SessionJson(session);
    const kadrelle::Session again = kadrelle::ParseSession(written, "written", "/elsewhere");
    // Writing, reading and writing again gives the same text, so the written form is stable.
    EXPECT_EQ(kadrelle::SessionJson(again), written);
    EXPECT_EQ(again.document, std::filesystem::path("/somewhere/drawing.svg"));
    EXPECT_EQ(again.page, (std::array<float, 2>{400.5f, 300.0f}));
    EXPECT_EQ(again.selectedSymbol.id, "dot");
    EXPECT_EQ(again.random.sequence, (std::vector<float>{0.25f, 0.1f}));
    // Settings come back ordered by name, with the number narrowed to float (12.7 becomes
    // 12.699999809265137) and false read as 0.
    EXPECT_EQ(again.settings, (std::vector<std::pair<std::string, double>>{
                                  {"bristlesPerDab", 4}, {"brushWidth", 12.699999809265137}, {"paintAnywhere", 0}}));
    ASSERT_EQ(again.strokes.size(), 5u);
    EXPECT_EQ(again.strokes[0].points[1].pressure, 90);
    EXPECT_EQ(again.strokes[0].points[2].modifiers, kPauseModifier | kTargetOnlyModifier);
    EXPECT_EQ(again.strokes[0].points[3].modifiers, 4096);
    // A point given without pressure is read as 255.
    EXPECT_EQ(again.strokes[0].points[3].pressure, 255);
    EXPECT_EQ(again.strokes[1].selectedSymbol->kind, kadrelle::SymbolSelection::Kind::None);
    EXPECT_EQ(again.strokes[2].selectedSymbol->index, 1);
    ASSERT_EQ(again.strokes[3].dialog.size(), 2u);
    // Between strokes, a dialog set keeps the control id as written, and its value is read as a
    // number.
    EXPECT_EQ(again.strokes[3].dialog[0].value, 2.0);
    EXPECT_EQ(again.strokes[4].points[0].h, 0.1f);
}

// A stroke along a path is written with every key it has that is not the
// default, and reads back the same.
TEST(SessionJsonTest, StrokesAlongPathsReadBackTheSame)
{
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {R"({"along": "#wave"})", R"({"along":"#wave","spacing":5.0,"pressure":255})"},
        {R"({"along": "#a b", "spacing": 2.5, "pressure": 7, "reverse": false})",
         R"({"along":"#a b","spacing":2.5,"pressure":7})"},
        {R"({"along": "#w", "pressure": [0, 255], "modifiers": ["shrink", "targetOnly"], "reverse": true})",
         R"({"along":"#w","spacing":5.0,"pressure":[0,255],"modifiers":["shrink","targetOnly"],"reverse":true})"},
        {R"({"along": "#w", "spacing": 0.01, "pressure": [9, 9], "modifiers": 4096})",
         R"({"along":"#w","spacing":0.01,"pressure":9,"modifiers":4096})"},
    };
    // The written form drops reverse when it is false and writes [9, 9] as the single pressure 9.
    // It is compared with key order kept, hence ordered_json.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const kadrelle::Session session =
            kadrelle::ParseSession(std::string(R"({"strokes": [)") + c.given + "]}", "s.json", "/");
        const std::string written = kadrelle::SessionJson(session);
        EXPECT_EQ(nlohmann::ordered_json::parse(written)["strokes"][0].dump(), c.written);
        // The written form must itself read back to the same text.
        EXPECT_EQ(kadrelle::SessionJson(kadrelle::ParseSession(written, "written", "/")), written);
    }
}

// A session's stroke along a path is recorded as the points it made, which
// replay to the same painting.
TEST(ServeAlongTest, AStrokeAlongAPathIsRecordedAsItsPoints)
{
    kadrelle::Session session;
    session.source = "the test";
    session.document = std::filesystem::path(EXAMPLES_DIR) / "along.svg";
    // One stroke along the path "wave", with pressure starting at 0. It is painted when the
    // session is built.
    session.strokes.resize(1);
    session.strokes[0].along = kadrelle::AlongStroke{};
    session.strokes[0].along->target = "wave";
    session.strokes[0].along->pressureStart = 0;
    ServeSession live{session};
    // The recording holds the stroke as the points it made, not as the along entry.
    const std::string saved = live.Handle(ApiRequest{"GET", "/api/save", {{"format", "session"}}, ""}).body;
    const std::string svg = live.Handle(ApiRequest{"GET", "/api/save", {{"format", "svg"}}, ""}).body;
    live.Stop();
    const Json strokes = Json::parse(saved)["strokes"];
    ASSERT_EQ(strokes.size(), 1u);
    const Json& points = strokes[0]["points"];
    ASSERT_EQ(points.size(), 89u);  // the wave is 436.4 points long: 87 spacings, the end and the start
    // Pressure runs from 0 at the start to 255 at the end, from 40, 150 to 360, 150.
    EXPECT_EQ(points.front(), Json::array({40.0, 150.0, 0}));
    EXPECT_EQ(points.back(), Json::array({360.0, 150.0, 255}));
    // Those recorded points replay to the svg the along stroke painted.
    EXPECT_EQ(Replayed(saved).first, svg);
}

TEST(SessionJsonTest, EntriesBetweenStrokesAreCheckedAsTheSessionsOwn)
{
    // strokes is the text put under "strokes", and message is a fragment expected in the
    // InputError.
    struct Case {
        const char* strokes;
        const char* message;
    } cases[] = {
        {"[{}]", "strokes[0]: a stroke is {\"points\": [...]}"},
        {"[{\"points\": [[1, 2]], \"selectedSymbol\": 0}]", "strokes[0]: a stroke is"},
        {"[{\"dialog\": [{\"click\": 103}]}]", "strokes[0].dialog: the actions must end with"},
        {"[{\"dialog\": []}]", "strokes[0].dialog: the actions must end with"},
        {"[{\"dialog\": [{\"tick\": 3}, {\"click\": 1}]}]", "strokes[0].dialog[0]: unknown key \"tick\""},
        {"[{\"selectedSymbol\": -1}]", "strokes[0].selectedSymbol: expected a whole number from 0"},
        {"[{\"points\": []}]", "strokes[0]: a stroke needs a non-empty list \"points\""},
    };
    // An entry mixing points with a symbol, a dialog that does not end with the expected action or
    // is empty, an unknown action key, a negative symbol and an empty points list are each
    // refused. Each is refused with its place in the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strokes);
        try {
            // ParseSession must throw InputError. Returning normally records a failure.
            kadrelle::ParseSession(std::string("{\"strokes\": ") + c.strokes + "}", "s.json", ".");
            ADD_FAILURE() << "accepted";
        } catch (const kadrelle::InputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(WebServerTest, ServesThePageAndTheSessionAndStopsOnRequest)
{
    ServeSession live(SmallDocument());
    kadrelle::WebServer server(live);
    // Port 0 asks the system for a free port, and Bind returns the one it got.
    const int port = server.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // Listen blocks, so it runs on its own thread until Stop.
    std::thread listening([&server] { server.Listen(); });
    httplib::Client browser("127.0.0.1", port);

    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* contains;
    } cases[] = {
        {"/", 200, "text/html; charset=utf-8", "<title>Kadrelle</title>"},
        {"/kadrelle.js", 200, "text/javascript; charset=utf-8", "/api/pointer"},
        {"/kadrelle.css", 200, "text/css; charset=utf-8", "#dialog-client"},
        {"/cursor/16001.svg", 200, "image/svg+xml", "<rect"},
        {"/cursor/7.svg", 404, "text/plain; charset=utf-8", "no such page"},
        {"/embed.cmake", 404, "text/plain; charset=utf-8", "no such page: /embed.cmake"},
        {"/api/state", 200, "application/json", "\"symbols\":[\"dot\",\"square\"]"},
        {"/api/save?format=session", 200, "application/json", "\"strokes\": []"},
    };
    // Each known path gets its content type. Any other path gets a plain-text 404 naming the path,
    // and so does a cursor number with no picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const httplib::Result result = browser.Get(c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type);
        EXPECT_NE(result->body.find(c.contains), std::string::npos) << result->body.substr(0, 200);
    }
    const httplib::Result saved = browser.Get("/api/save?format=svg");
    ASSERT_TRUE(saved);
    // The svg save is sent as a download named kadrelle.svg.
    EXPECT_EQ(saved->get_header_value("Content-Disposition"), "attachment; filename=\"kadrelle.svg\"");

    // Over HTTP, too, a body one byte past the limit gets 413 and the API's JSON message.
    const httplib::Result large =
        browser.Post("/api/pointer", std::string(kadrelle::kMaxRequestBody + 1, ' '), "application/json");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    EXPECT_EQ(Json::parse(large->body)["error"], "the request is larger than 1048576 bytes");
    const httplib::Result malformed = browser.Post("/api/symbol", "{", "application/json");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
    EXPECT_NE(Json::parse(malformed->body)["error"].get<std::string>().find("malformed JSON"), std::string::npos);

    // Requests with an Origin must match the server's own address and port. Another site's origin,
    // or the literal "null", gets 403.
    struct Origin {
        std::string origin;
        int status;
    } origins[] = {
        {"http://127.0.0.1:" + std::to_string(port), 200},
        {"http://evil.example", 403},
        {"null", 403},
    };
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.origin);
        const httplib::Result answer = browser.Post("/api/symbol", {{"Origin", o.origin}}, "{\"symbol\": 1}",
                                                    "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, o.status) << answer->body;
    }

    // Stop makes Listen return, so the join ends.
    server.Stop();
    listening.join();
}

// A connection to the server, written and read byte for byte.
class Raw {
public:
    // A plain TCP socket to the loopback address on the port. connected_ records whether connect
    // succeeded and is read through Connected().
    explicit Raw(int port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Copying is deleted, so the socket is closed exactly once, by the destructor.
    ~Raw() { ::close(socket_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL: once the server has closed the connection, send returns an error
            // instead of raising SIGPIPE in the test process.
            const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // Zero or an error ends the loop. Send returns false, which the slow-client test uses
            // to know the server closed the connection.
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Whatever the server sent until it closed the connection.
    std::string ReadToEnd()
    {
        std::string got;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
            // Returns only when the server closes the connection or an error occurs. A server that
            // keeps the connection open would block this.
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Send what `next` makes, while the server takes it, until it answers
    // or `most` bytes went: the answer and how many bytes went.
    std::pair<std::string, std::size_t> Flood(const std::string& start, const std::function<std::string()>& next,
                                              std::size_t most)
    {
        std::size_t sent = 0;
        std::string pending = start;
        while (sent < most) {
            // Waits both for room to send and for anything from the server, 20 s at most.
            pollfd watched{socket_, POLLIN | POLLOUT, 0};
            if (::poll(&watched, 1, 20000) <= 0) break;
            // Any reply, hang-up or error means the server has answered or given up, so no more is
            // sent.
            if (watched.revents & (POLLIN | POLLHUP | POLLERR)) break;
            // Refills from next() only when the last piece has all gone, so bytes are sent in
            // order.
            if (pending.empty()) pending = next();
            // A non-blocking send. EAGAIN just means the buffers are full and the loop polls
            // again.
            const ssize_t n = ::send(socket_, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) {
                pending.erase(0, static_cast<std::size_t>(n));
                sent += static_cast<std::size_t>(n);
            }
        }
        // sent counts what the socket accepted, which the limits test compares with what a server
        // that stopped reading could hold.
        return {ReadToEnd(), sent};
    }

private:
    int socket_ = -1;
    bool connected_ = false;
};

// The first line of the reply, such as "HTTP/1.1 200 OK".
std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// Looks only in the head, before the blank line. The name must match exactly and be followed by
// one space. For example, in "...\r\nConnection: close\r\n", at points to the CRLF, so from = at +
// 2 + 10 + 2 = at + 4 + 10, which gives "close". A missing header gives "".
std::string HeaderOf(const std::string& reply, const std::string& name)
{
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t from = at + 4 + name.size();
    return head.substr(from, head.find("\r\n", from) - from);
}

// The second field of /proc/self/statm is the resident page count, multiplied here by the page
// size. The first field is read only to skip it.
std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A real server on a free port, spoken to over raw sockets so that malformed and oversized
// requests can be sent. One server is created per test.
class WebServerLimitsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // deadline is read here, in SetUp. A derived fixture's constructor runs before SetUp, so
        // it can change the deadline first.
        server = std::make_unique<kadrelle::WebServer>(live, kadrelle::ServerLimits{deadline});
        port = server->Bind("127.0.0.1", 0);
        listening = std::thread([this] { server->Listen(); });
        host = "127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override
    {
        server->Stop();
        listening.join();
    }

    // A fresh connection per request, read until the server closes it. Requests therefore ask for
    // Connection: close, or are ones the server answers by closing.
    std::string Ask(const std::string& request)
    {
        Raw connection(port);
        EXPECT_TRUE(connection.Connected());
        connection.Send(request);
        return connection.ReadToEnd();
    }

    ServeSession live{SmallDocument()};
    std::chrono::milliseconds deadline = kadrelle::kRequestDeadline;
    std::unique_ptr<kadrelle::WebServer> server;
    int port = 0;
    std::thread listening;
    std::string host;
};

TEST_F(WebServerLimitsTest, OnlyThisMachinesNamesWithThePortAreAnswered)
{
    const std::string p = std::to_string(port);
    struct Case {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + p, 200},   {"localhost:" + p, 200},          {"LocalHost:" + p, 200},
        {"[::1]:" + p, 200},       {"evil.example:" + p, 403},       {"127.0.0.1", 403},
        {"localhost", 403},        {"127.0.0.1:" + std::to_string(port + 1), 403},
        {"localhost.evil.example:" + p, 403}, {"127.0.0.2:" + p, 403}, {"", 403},
    };
    for (const Case& c : cases) {
        for (const char* path : {"/", "/api/state", "/kadrelle.js"}) {
            SCOPED_TRACE(c.host + " " + path);
            const std::string reply = Ask(std::string("GET ") + path + " HTTP/1.1\r\n" +
                                          (c.host.empty() ? "" : "Host: " + c.host + "\r\n") + "Connection: close\r\n\r\n");
            EXPECT_EQ(StatusLine(reply), "HTTP/1.1 " + std::to_string(c.status) + (c.status == 200 ? " OK" : " Forbidden"));
            EXPECT_EQ(HeaderOf(reply, "Content-Security-Policy"), kadrelle::kContentSecurityPolicy);
        }
    }
    // A page of another site whose name leads here, with its own origin:
    // it paints nothing, sets nothing.
    const Json selected = Json::parse(live.Handle(ApiRequest{"GET", "/api/state", {}, ""}).body)["status"]["selectedSymbol"];
    // Symbol 1 must not already be selected, or the check below could not tell a refusal from
    // success.
    ASSERT_NE(selected, 1);
    const std::string evil = "evil.example:" + p;
    const std::string body = "{\"symbol\": 1}";
    // A request whose Host and Origin both give another site's name with this port is refused. The
    // server then closes the connection, and the selection stays as it was.
    const std::string reply = Ask("POST /api/symbol HTTP/1.1\r\nHost: " + evil + "\r\nOrigin: http://" + evil +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\n\r\n" + body);
    EXPECT_EQ(StatusLine(reply), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(HeaderOf(reply, "Connection"), "close");
    EXPECT_EQ(Json::parse(live.Handle(ApiRequest{"GET", "/api/state", {}, ""}).body)["status"]["selectedSymbol"], selected);
}

TEST_F(WebServerLimitsTest, EveryReplyForbidsScriptButThePagesOwn)
{
    // The policy allows only the page's own scripts and no script attributes, plugins or framing.
    const std::string csp = kadrelle::kContentSecurityPolicy;
    EXPECT_NE(csp.find("script-src 'self';"), std::string::npos);
    EXPECT_NE(csp.find("script-src-attr 'none'"), std::string::npos);
    EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
    // Success, 404, the cursor, both saves, a POST, a bad query, an unknown method and a bad path:
    // every reply carries both headers.
    for (const char* request : {"GET / HTTP/1.1", "GET /nothing HTTP/1.1", "GET /cursor/16001.svg HTTP/1.1",
                                "GET /api/save?format=svg HTTP/1.1", "GET /api/save?format=png HTTP/1.1",
                                "POST /api/undo HTTP/1.1\r\nContent-Length: 0", "GET /api/changes HTTP/1.1", "BREW / HTTP/1.1",
                                "GET /%%%% HTTP/1.1"}) {
        SCOPED_TRACE(request);
        const std::string reply = Ask(std::string(request) + "\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(HeaderOf(reply, "Content-Security-Policy"), csp) << StatusLine(reply);
        EXPECT_EQ(HeaderOf(reply, "X-Content-Type-Options"), "nosniff");
    }
}

TEST_F(WebServerLimitsTest, ARequestIsReadOnlyUpToItsLimits)
{
    // Resident memory before the floods. If the server buffered what it was sent, the growth would
    // show at the end.
    const std::size_t before = ResidentBytes();
    const std::string chunk(64 * 1024, ' ');
    struct Case {
        const char* what;
        std::string start;
        std::string repeated;
        const char* status;
    } cases[] = {
        {"a chunked body without end",
         "POST /api/pointer HTTP/1.1\r\nHost: " + host +
             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + chunk + "\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"a body of 512 MB", "POST /api/pointer HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 536870912\r\n\r\n",
         chunk, "HTTP/1.1 413 Payload Too Large"},
        {"a request line without end", "GET /", std::string(chunk.size(), 'a'), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"headers without end", "GET / HTTP/1.1\r\nHost: " + host + "\r\n", "X-More: " + std::string(100, 'b') + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"a header line without end", "GET / HTTP/1.1\r\nHost: " + host + "\r\nX-Long: ", chunk,
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    // 256 MiB: if the server never answered, the flood would stop here. The later checks would
    // then fail on the count sent.
    constexpr std::size_t kMost = 256u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raw connection(port);
        ASSERT_TRUE(connection.Connected());
        const auto [reply, sent] = connection.Flood(c.start, [&c] { return c.repeated; }, kMost);
        EXPECT_EQ(StatusLine(reply), c.status);
        EXPECT_EQ(HeaderOf(reply, "Content-Security-Policy"), kadrelle::kContentSecurityPolicy);
        EXPECT_EQ(HeaderOf(reply, "Connection"), "close");
        const std::string message = reply.substr(reply.find("\r\n\r\n") + 4);
        // Over-long bodies sent to the API are answered in JSON. Over-long heads get a plain-text
        // message naming the 65536-byte limit.
        if (c.start.starts_with("POST /api/")) {
            // The API's refusals are JSON, as the page reads them.
            EXPECT_EQ(HeaderOf(reply, "Content-Type"), "application/json");
            EXPECT_EQ(Json::parse(message)["error"], "the request is larger than 1048576 bytes");
        } else {
            EXPECT_EQ(message, "the request line and headers are larger than 65536 bytes\n");
        }
        // Past the limit the server read no further: what went is what the
        // connection's buffers hold beside it.
        EXPECT_LT(sent, std::size_t{64} << 20);
    }
    // The server's memory grew by less than 64 MiB in all, so what it was sent was dropped, not
    // kept.
    EXPECT_LT(ResidentBytes(), before + (std::size_t{64} << 20));

    // A body in an encoding is not unpacked.
    const std::string packed = "\x1f\x8b\x08\x00\x00\x00\x00\x00";
    // A body with a Content-Encoding is refused with 415 rather than unpacked.
    const std::string reply = Ask("POST /api/pointer HTTP/1.1\r\nHost: " + host +
                                  "\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) +
                                  "\r\n\r\n" + packed);
    EXPECT_EQ(StatusLine(reply), "HTTP/1.1 415 Unsupported Media Type");
    // A chunked body within the limits is taken.
    const std::string body = "{\"symbol\": 1}";
    // Two chunks of 4 and 9 bytes make up the 13-byte body: the first carries the opening brace,
    // quote and "sy", and the second carries the rest. The zero chunk ends the body.
    const std::string taken = Ask("POST /api/symbol HTTP/1.1\r\nHost: " + host +
                                  "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n" + body.substr(0, 4) +
                                  "\r\n" + "9\r\n" + body.substr(4) + "\r\n0\r\n\r\n");
    EXPECT_EQ(StatusLine(taken), "HTTP/1.1 200 OK") << taken;
}

// A request must arrive within a second.
class WebServerDeadlineTest : public WebServerLimitsTest {
public:
    // A one-second deadline, set before SetUp builds the server with it.
    WebServerDeadlineTest() { deadline = std::chrono::milliseconds(1000); }
};

TEST_F(WebServerDeadlineTest, SlowClientsAreCutOffAndHoldNoWorkerFromTheOthers)
{
    constexpr int kSlow = 20;
    std::vector<std::unique_ptr<Raw>> slow;
    // Twenty connections, each stopping partway through a header line.
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nX-Slow: "));
    }
    // Meanwhile another client is answered.
    const std::string answered = Ask("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusLine(answered), "HTTP/1.1 200 OK");
    // Each slow one trickles a byte of its header now and then, never
    // ending it: the server gives up on it.
    std::vector<bool> open(kSlow, true);
    // Each slow connection sends a byte every 50 ms, for at most 600 rounds, until a send fails.
    // Each byte arrives well inside any idle timeout, so the expected 408 relies on the deadline
    // counting from the start of the request.
    for (int round = 0; round < 600 && std::count(open.begin(), open.end(), true) > 0; ++round) {
        for (int i = 0; i < kSlow; ++i) {
            if (open[static_cast<std::size_t>(i)]) open[static_cast<std::size_t>(i)] = slow[static_cast<std::size_t>(i)]->Send("a");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < kSlow; ++i) {
        SCOPED_TRACE(i);
        // Each slow connection gets 408 before it is closed.
        EXPECT_EQ(StatusLine(slow[static_cast<std::size_t>(i)]->ReadToEnd()), "HTTP/1.1 408 Request Timeout");
    }
    // After all the cut-offs, the server still serves normally.
    EXPECT_EQ(StatusLine(Ask("GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")), "HTTP/1.1 200 OK");
}

// From this machine (as here) the page's files come gzipped and the API's
// replies as they are, the painting's state too: over loopback, packing
// megabytes costs more than sending them.
TEST_F(WebServerLimitsTest, OnlyThePagesFilesAreCompressedHereAndNeverWithBrotli)
{
    // The client accepts gzip, deflate and br on every case below.
    const std::string accept = "\r\nAccept-Encoding: gzip, deflate, br\r\nConnection: close\r\n";
    const std::string pointer =
        "{\"client\": \"p\", \"since\": {\"epoch\": 1, \"art\": 0, \"layers\": 1}, \"events\": [{\"down\": [10, 10]}, "
        "{\"up\": null}]}";
    struct Case {
        std::string request;
        const char* encoding;
    } cases[] = {
        {"GET /api/state HTTP/1.1\r\nHost: " + host + accept + "\r\n", ""},
        {"GET / HTTP/1.1\r\nHost: " + host + accept + "\r\n", "gzip"},
        {"GET /kadrelle.js HTTP/1.1\r\nHost: " + host + accept + "\r\n", "gzip"},
        {"GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nAccept-Encoding: br\r\nConnection: close\r\n\r\n", ""},
        {"GET /api/changes?epoch=1&art=0&layers=1 HTTP/1.1\r\nHost: " + host + accept + "\r\n", ""},
        {"POST /api/pointer HTTP/1.1\r\nHost: " + host + accept + "Content-Length: " + std::to_string(pointer.size()) +
             "\r\n\r\n" + pointer,
         ""},
        {"POST /api/cursor HTTP/1.1\r\nHost: " + host + accept + "Content-Length: 0\r\n\r\n", ""},
        {"GET /api/options HTTP/1.1\r\nHost: " + host + accept + "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, c.request.find('\r')));
        const std::string reply = Ask(c.request);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK");
        EXPECT_EQ(HeaderOf(reply, "Content-Encoding"), c.encoding);
    }
}

TEST(ServeWarningTest, AnAddressBeyondThisMachineIsWarnedOf)
{
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.4.5.6", true},  {"localhost", true},   {"LOCALHOST", true},
        {"::1", true},       {"::ffff:127.0.0.1", true}, {"0.0.0.0", false}, {"::", false},
        {"192.168.1.5", false}, {"128.0.0.1", false}, {"example.com", false}, {"fe80::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(kadrelle::IsLoopbackAddress(c.address), c.loopback);
        EXPECT_EQ(kadrelle::ExposureWarning(c.address, 8080).empty(), c.loopback);
    }
    EXPECT_EQ(kadrelle::ExposureWarning("0.0.0.0", 8080),
              "kadrelle serve: warning: 0.0.0.0 is not a loopback address: anyone who can reach port 8080 can paint "
              "and read the document");
    // An IPv6 address is written in brackets in the warning, followed by the port it applies to.
    EXPECT_EQ(kadrelle::ExposureWarning("::", 9), "kadrelle serve: warning: [::] is not a loopback address: anyone who "
                                                  "can reach port 9 can paint and read the document");
}

TEST(WebServerTest, AStopBeforeListeningIsKept)
{
    ServeSession live(SmallDocument());
    kadrelle::WebServer server(live);
    server.Bind("127.0.0.1", 0);
    // A Stop before Listen must be remembered. If it were not, the Listen below would block and
    // the test would never end.
    server.Stop();
    server.Listen();  // returns at once
}

TEST(WebServerTest, APortInUseIsRefusedWithAMessage)
{
    ServeSession live(SmallDocument());
    kadrelle::WebServer first(live);
    // The first server stays bound throughout, so the second Bind finds the port taken.
    const int port = first.Bind("127.0.0.1", 0);
    kadrelle::WebServer second(live);
    try {
        // Binding the same address and port again must throw runtime_error with this message.
        // Returning normally records a failure.
        second.Bind("127.0.0.1", port);
        ADD_FAILURE() << "bound twice";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot listen on 127.0.0.1:" + std::to_string(port) +
                      " (is the port in use, or the address not this machine's?)");
    }
}

}  // namespace
