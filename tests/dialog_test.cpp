// The options dialog as the user sees and works it: its controls, pages,
// popup lists, value exchange with the settings, the saved place and page,
// the enabling rules, what the dialog manager does with typed values, and
// the dialog's picture.
#include <algorithm>
#include <cstring>

#include "tests/dialog_fixture.h"

namespace kadrelle_test {
namespace {

// The opening tag of a control's group in a dialog picture.
std::string GroupTag(const std::string& svg, std::int32_t id)
{
    // Searches for the exact opening text `<g id="itemN"` with its closing quote, so id 1 never
    // matches item10 or item150. It returns the empty string when no such group exists. Otherwise
    // it cuts through the first '>' after that text, inclusive. The result holds only the group's
    // own attributes, so a class found in it belongs to the control and not to something drawn
    // inside it.
    const std::size_t start = svg.find("<g id=\"item" + std::to_string(id) + "\"");
    if (start == std::string::npos) return {};
    return svg.substr(start, svg.find('>', start) - start + 1);
}

// A control's whole group in a dialog picture.
std::string Group(const std::string& svg, std::int32_t id)
{
    // Built on the same search as GroupTag. The cut ends just before the first "</g>" after the
    // tag, which keeps the group's drawn texts and paths and leaves out the closing tag itself.
    // Callers test for an empty result to tell whether the control was drawn at all.
    const std::size_t start = svg.find("<g id=\"item" + std::to_string(id) + "\"");
    if (start == std::string::npos) return {};
    return svg.substr(start, svg.find("</g>", start) - start);
}

// The kind names the dialog manager reports for each item, compared as strings against item.type.
// Only kSpin controls are expected to carry a minimum and a maximum.
constexpr const char* kSpin = "ADM Spin Edit Type";
constexpr const char* kStatic = "ADM Text Static Type";
constexpr const char* kCheck = "ADM Text Check Box Type";
constexpr const char* kPopup = "ADM Popup List Type";
constexpr const char* kButton = "ADM Text Push Button Type";
constexpr const char* kPicture = "ADM Picture Push Button Type";

// Every control in the order of creation, with what the user finds in it:
// its kind, rectangle, text, range and decimal places (-1: none set).
struct ExpectedControl {
    // The control's id as the dialog manager reports it: buttons, page buttons, captions and bound
    // fields all share one numbering.
    std::int32_t id;
    // One of the kind strings above.
    const char* type;
    // The rectangle relative to the dialog. Controls on different pages share rectangles, such as
    // 17, 21 and 22 at (170, 60, 230, 80), because only one page is visible at a time.
    ScreenRect rect;
    const char* text;
    // Only checked for spin edits. Every other kind must report no range at all, so the zeros in
    // those rows are never compared.
    double minimum;
    double maximum;
    // -1 appears on spin edits 19, 20 and 21. Later tests show these as whole-number fields, whose
    // text has no decimal places.
    std::int32_t precision;
};

// The order of this table is the creation order, and the test below compares it index by index. A
// control added to the dialog must therefore be added here at the same position, or every later
// row reports a mismatch.
constexpr ExpectedControl kLayout[] = {
    {17, kSpin, {170, 60, 230, 80}, "", -5000, 5000, 2},
    {18, kSpin, {170, 82, 230, 102}, "", -360, 360, 2},
    {15, kSpin, {170, 104, 230, 124}, "", -500, 500, 2},
    {3, kSpin, {170, 130, 230, 150}, "", -500, 500, 2},
    {4, kSpin, {235, 130, 295, 150}, "", -500, 500, 2},
    {5, kSpin, {170, 152, 230, 172}, "", -500, 500, 2},
    {6, kSpin, {235, 152, 295, 172}, "", -500, 500, 2},
    {7, kSpin, {170, 174, 230, 194}, "", -360, 360, 2},
    {8, kSpin, {235, 174, 295, 195}, "", -360, 360, 2},
    {9, kSpin, {170, 196, 230, 216}, "", -1500, 1500, 2},
    {10, kSpin, {235, 196, 295, 216}, "", -1500, 1500, 2},
    {11, kSpin, {170, 218, 230, 238}, "", -1500, 1500, 2},
    {12, kSpin, {235, 218, 295, 238}, "", -1500, 1500, 2},
    {19, kSpin, {170, 140, 230, 160}, "", 0, 200, -1},
    {20, kSpin, {170, 162, 230, 182}, "", 0, 200, -1},
    {13, kSpin, {170, 190, 230, 210}, "", -360, 360, 2},
    {14, kSpin, {170, 212, 230, 232}, "", -360, 360, 2},
    {16, kSpin, {170, 234, 230, 254}, "", -500, 500, 2},
    {30, kSpin, {170, 256, 230, 276}, "", -1000, 1000, 2},
    {21, kSpin, {170, 60, 230, 80}, "", 0, 500, -1},
    {24, kSpin, {170, 82, 230, 102}, "", -500, 500, 2},
    {25, kSpin, {170, 104, 230, 124}, "", -500, 500, 2},
    {26, kSpin, {170, 126, 230, 146}, "", -500, 500, 2},
    {27, kSpin, {170, 148, 230, 168}, "", -500, 500, 2},
    {22, kSpin, {170, 60, 230, 80}, "", 1, 1000, 2},
    {23, kSpin, {170, 82, 230, 102}, "", 1, 1000, 2},
    {29, kSpin, {170, 104, 230, 124}, "", -360, 360, 2},
    {28, kSpin, {170, 126, 230, 146}, "", 1, 200, 2},
    {125, kStatic, {10, 60, 165, 80}, "Initial size (%)", 0, 0, -1},
    {126, kStatic, {10, 82, 165, 102}, "Initial angle (o)", 0, 0, -1},
    {127, kStatic, {10, 104, 165, 124}, "Dab shrink/per dab", 0, 0, -1},
    {120, kStatic, {10, 140, 165, 160}, "Dab resize[R] (%)", 0, 0, -1},
    {122, kStatic, {10, 174, 165, 194}, "Dab angle (o)", 0, 0, -1},
    {123, kStatic, {10, 206, 165, 226}, "Dab jitter[R] (p)", 0, 0, -1},
    {128, kStatic, {10, 140, 165, 160}, "Dabs per layer", 0, 0, -1},
    {129, kStatic, {10, 162, 165, 182}, "Dabs apply rate", 0, 0, -1},
    {130, kStatic, {10, 190, 165, 210}, "+ Alternate angle (o)", 0, 0, -1},
    {131, kStatic, {10, 212, 165, 232}, "+ Twist angle (o)", 0, 0, -1},
    {132, kStatic, {10, 234, 165, 254}, "Shrink factor / ordered", 0, 0, -1},
    {133, kStatic, {10, 60, 165, 80}, "Bristles per dab", 0, 0, -1},
    {136, kStatic, {10, 82, 165, 102}, "Edge resize (%)", 0, 0, -1},
    {137, kStatic, {10, 104, 165, 124}, "Core resize (%)", 0, 0, -1},
    {138, kStatic, {10, 136, 165, 156}, "Bristle resize (%)", 0, 0, -1},
    {134, kStatic, {10, 60, 165, 80}, "Brush width (p)", 0, 0, -1},
    {135, kStatic, {10, 82, 165, 102}, "Brush height (p)", 0, 0, -1},
    {140, kStatic, {10, 104, 165, 124}, "Brush slant (o)", 0, 0, -1},
    {141, kStatic, {10, 126, 165, 146}, "Brush resize (%)", 0, 0, -1},
    {81, kPopup, {320, 100, 400, 120}, "", 0, 0, -1},
    {85, kPopup, {10, 256, 160, 276}, "", 0, 0, -1},
    {84, kPopup, {10, 256, 160, 276}, "", 0, 0, -1},
    {82, kPopup, {10, 60, 200, 80}, "", 0, 0, -1},
    {83, kPopup, {10, 82, 200, 102}, "", 0, 0, -1},
    {80, kPopup, {10, 200, 200, 220}, "", 0, 0, -1},
    {42, kCheck, {10, 110, 160, 124}, "Paint anywhere", 0, 0, -1},
    {41, kCheck, {160, 110, 300, 124}, "Overlap paint", 0, 0, -1},
    {48, kCheck, {10, 179, 210, 193}, "Number of bristles [R]", 0, 0, -1},
    {49, kCheck, {10, 196, 210, 208}, "Bristles random symbols", 0, 0, -1},
    {50, kCheck, {10, 160, 210, 174}, "Brush width [R]", 0, 0, -1},
    {51, kCheck, {10, 177, 210, 191}, "Brush height [R]", 0, 0, -1},
    {40, kCheck, {10, 60, 210, 74}, "Dab link v/h resize", 0, 0, -1},
    {43, kCheck, {10, 77, 210, 91}, "Dab align to direction", 0, 0, -1},
    {44, kCheck, {10, 94, 210, 108}, "Dab random symbols", 0, 0, -1},
    {45, kCheck, {10, 111, 210, 125}, "Dab in palette order", 0, 0, -1},
    {52, kCheck, {10, 128, 210, 142}, "Align angle / endpoint", 0, 0, -1},
    {47, kCheck, {10, 145, 210, 159}, "Apply bristles AND dab", 0, 0, -1},
    {53, kCheck, {10, 163, 210, 177}, "Align bristles to dab", 0, 0, -1},
    {46, kCheck, {10, 180, 210, 194}, "Sync brush to dab", 0, 0, -1},
    {54, kCheck, {10, 197, 210, 211}, "Expand symbol + delete", 0, 0, -1},
    {55, kCheck, {10, 214, 210, 228}, "Create [R]", 0, 0, -1},
    {56, kCheck, {10, 231, 210, 245}, "Pen pressure-dabsize", 0, 0, -1},
    {60, kCheck, {10, 248, 210, 262}, "Pen pressure-dabshift", 0, 0, -1},
    {57, kCheck, {10, 265, 210, 279}, "Pen pressure-bristles", 0, 0, -1},
    {58, kCheck, {10, 282, 210, 296}, "Pen pressure-width", 0, 0, -1},
    {59, kCheck, {10, 299, 210, 313}, "Pen pressure-twist", 0, 0, -1},
    {1, kButton, {320, 10, 400, 30}, "OK", 0, 0, -1},
    {2, kButton, {320, 40, 400, 60}, "Cancel", 0, 0, -1},
    {150, kButton, {320, 70, 400, 90}, "Tumble", 0, 0, -1},
    {100, kPicture, {10, 5, 60, 35}, "", 0, 0, -1},
    {101, kPicture, {70, 5, 120, 35}, "", 0, 0, -1},
    {102, kPicture, {130, 5, 180, 35}, "", 0, 0, -1},
    {103, kPicture, {190, 5, 240, 35}, "", 0, 0, -1},
    {104, kPicture, {250, 5, 300, 35}, "", 0, 0, -1},
    {105, kStatic, {18, 40, 68, 55}, "Dab", 0, 0, -1},
    {106, kStatic, {76, 40, 126, 55}, "Apply", 0, 0, -1},
    {107, kStatic, {133, 40, 183, 55}, "Edge", 0, 0, -1},
    {108, kStatic, {192, 40, 242, 55}, "Brush", 0, 0, -1},
    {109, kStatic, {250, 40, 300, 55}, "Setting", 0, 0, -1},
};

// Controls with a notify procedure of their own; every other one answers
// with the dialog manager's default handling.
const std::set<std::int32_t> kNotifying = {1, 150, 81, 100, 101, 102, 103, 104, 30, 21, 42, 45};

// Closing the dialog through its close box ends EditOptions with kStopErr. The run's item list is
// then compared with kLayout and kNotifying.
TEST_F(OptionsDialogTest, CreatesEveryControlInOrderWithItsKindRectangleTextRangeAndPrecision)
{
    EXPECT_EQ(EditOptions([](host::DialogSession& user) { user.Close(); }), kStopErr);
    const host::DialogRun& run = LastRun();
    // Asserted first so that the index loop cannot read past either list.
    ASSERT_EQ(run.items.size(), std::size(kLayout));
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        const ExpectedControl& expected = kLayout[i];
        const host::ItemState& item = run.items[i];
        SCOPED_TRACE("control " + std::to_string(expected.id));
        // Reports the creation position, so an order slip shows where it begins.
        EXPECT_EQ(item.id, expected.id) << "created in position " << i;
        EXPECT_EQ(item.type, expected.type);
        EXPECT_EQ(item.rect.left, expected.rect.left);
        EXPECT_EQ(item.rect.top, expected.rect.top);
        EXPECT_EQ(item.rect.right, expected.rect.right);
        EXPECT_EQ(item.rect.bottom, expected.rect.bottom);
        EXPECT_EQ(item.text, expected.text);
        EXPECT_EQ(item.precision, expected.precision);
        // Exactly the ids in kNotifying must have a notify procedure; an extra one or a missing
        // one both fail.
        EXPECT_EQ(item.hasNotify, kNotifying.count(expected.id) == 1);
        // A spin edit must have both bounds set and equal to the table's values. Any other kind
        // must have neither bound.
        if (item.type == std::string(kSpin)) {
            EXPECT_EQ(item.units, 0) << "plain numbers";
            EXPECT_TRUE(item.hasMinimum && item.hasMaximum);
            EXPECT_EQ(item.minimum, expected.minimum);
            EXPECT_EQ(item.maximum, expected.maximum);
        } else {
            EXPECT_FALSE(item.hasMinimum || item.hasMaximum);
        }
    }
}

// Checks each popup list's entries, in order, against the texts below, and checks which entry is
// selected.
TEST_F(OptionsDialogTest, FillsTheSixPopupListsWithTheirTextsAndPositionsAsIds)
{
    // Every entry text begins with a blank, and the tests that pick an entry by text must include
    // it.
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>> lists = {
        {85,
         {" No mirror / reflection", " Reflected about vertical view center",
          " Reflected about horizontal view center", " Close to vertical center",
          " Tile around document view center", " Reflected diagonal about view center", " Triangular",
          " Tile around document center", " Four about vertical view center", " Four about horizontal view center",
          " Horizontal view center variant", " Four diagonal about view center",
          " Eight about horizontal view center", " Reflected about vertical start point",
          " Reflected about horizontal start point", " Vertical start point variant [R]",
          " Horizontal start point variant [R]", " Tile around start point", " Reflected about vertical last point",
          " Reflected about vertical start point +", " Reflected about horizontal start point +",
          " 4 - Reflected about horizontal start point +", " Reversed"}},
        {80,
         {" Square brush", " Ring brush", " Line brush", " X brush", " Cross brush", " Arrowhead brush",
          " Split brush", " Frame brush", " Double ring brush", " Triple ring brush"}},
        {82,
         {" Paint on Anchor Point", " Paint on leading direction line end point",
          " Paint on trailing direction line end point", " Paint on hit segment interior",
          " Paint on generated by infill during preview mode", " Paint on centre point",
          " Paint on intersection of two guides"}},
        {83,
         {" Apply to paths/objects anywhere", " Apply to brush on bezier points",
          " Only first or last bezier point hits on path", " Only guide object hits",
          " Only hits on points on paths or any guides", " Only hits on text objects",
          " Only hits already-selected objects", " Only hits paintable objects (non-guide paths & text)",
          " Same as all but doesn't test against object fills", " Same as paint but doesn't test against object fills",
          " Same as all but doesn't test against direction line endpoints", " Same as paint but no locked objects"}},
        {84,
         {" Interpolation - symbol", " Document view center", " Entire document", " Corner", " Horizontal increase",
          " Vertical increase", " Diagonal increase", " Start point", " Bottom", " Top", " Left", " Right", " Frame"}},
        {81,
         {" Default Settings", " 20 Bristles Brush", " Shrinking Brush Dab", " Shrinking Brush Dab/Bristles",
          " Slanted Bristle Brush", " Slow Rotating Dab", " Narrow Bristles", " Rapid Shrinking Dab",
          " Random Symbols Dab", " Dab + Random Symbols Bristles", " Wide + Many Bristles Brush",
          " Dab/Bristles small at edge", " Bristles small in middle/no dab", " 2 brush dabs per layer",
          " 20 brush dabs per layer", " Slight brush slowdown", " Very slow brush stroke",
          " Subtle random angle dabs", " Random angle dabs", " Scattered", " Scattered pressure", " Double ring",
          " Dab fill document", " Dab fill document shrink", " Random dab fill document (shrink)",
          " Horizontal reflection", " Horizontal 4 reflection"}},
    };
    // Fields at the last entry, so a list one short or one long shows.
    gGlobals->mirrorMode = 22;
    gGlobals->brushShape = 9;
    gGlobals->paintOnTarget = 6;
    gGlobals->hitTestMode = 11;
    gGlobals->interpolationTarget = 12;
    gGlobals->presetIndex = 26;
    // Only the lists are inspected, so closing at once is enough.
    EditOptions([](host::DialogSession& user) { user.Close(); });
    for (const auto& [id, texts] : lists) {
        SCOPED_TRACE("popup " + std::to_string(id));
        const host::ItemState* popup = LastRun().Find(id);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->entries.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // An entry's id is its zero-based position, which is the value the bound field stores.
            EXPECT_EQ(popup->entries[i].id, static_cast<std::int32_t>(i));
            EXPECT_EQ(popup->entries[i].text, texts[i]);
            // Each field was set to its list's last index, so only the last entry is selected. For
            // list 85 that is mirrorMode 22 against 23 texts, so i + 1 == 23.
            EXPECT_EQ(popup->entries[i].selected, i + 1 == texts.size());
        }
    }
}

// First opening with default settings: it checks the page, the place, the size, the focus and the
// fonts.
TEST_F(OptionsDialogTest, OpensFirstOnPageOneAtTheManagersPlace410By340WithTheFocusOnTheFirstResizeField)
{
    EditOptions([](host::DialogSession& user) {
        // Checked while the dialog is still open, inside the user callback.
        EXPECT_EQ(VisibleControls(user.dialog()), PageView(1));
        user.Close();
    });
    const host::DialogRun& run = LastRun();
    EXPECT_EQ(run.name, "Tool Dialog 0");
    EXPECT_EQ(run.resourceId, 16101);
    // With no saved bounds, the dialog manager's default corner is used.
    EXPECT_EQ(run.bounds.left, host::DialogManager::kDefaultLeft);
    EXPECT_EQ(run.bounds.top, host::DialogManager::kDefaultTop);
    // Only the width and height are fixed here: 410 by 340.
    EXPECT_EQ(run.bounds.right - run.bounds.left, 410);
    EXPECT_EQ(run.bounds.bottom - run.bounds.top, 340);
    // Control 3 gets the focus with its text selected, ready to be overtyped.
    EXPECT_TRUE(run.Find(3)->focused);
    EXPECT_TRUE(run.Find(3)->textSelected);
    for (const host::ItemState& item : run.items) {
        if (item.id != 3) {
            EXPECT_FALSE(item.focused) << item.id;
        }
        // Only 105, page 1's caption, is bold on a page-1 opening. Every other item uses the plain
        // dialog font.
        EXPECT_EQ(item.font, item.id == 105 ? kBoldDialogFont : kDialogFont) << item.id;
    }
    // Opening stores the page it shows, even when the dialog ends without OK.
    EXPECT_EQ(gGlobals->dialogPage, 1);
    EXPECT_EQ(gGlobals->dialogBoundsValid, 0) << "closing saves no bounds";
}

// Opens on fields that all differ from their defaults and compares every control with them.
TEST_F(OptionsDialogTest, EveryControlShowsItsFieldWhenTheDialogOpens)
{
    // A distinct value in every field, some outside their control's range:
    // the dialog hands them over unchanged.
    Globals& g = *gGlobals;
    // Counters for distinct values. Real fields get 2.75, 4.25, 5.75 and so on, in steps of 1.5.
    float real = 1.25f;
    // Whole fields and popups share this counter. A Whole adds 2 and a Popup adds 1, so no two
    // such fields are likely to match.
    std::int32_t whole = 3;
    for (const BoundControl& bound : kBoundControls) {
        switch (bound.kind) {
        case BoundControl::Real: g.*bound.real = (real += 1.5f); break;
        case BoundControl::Whole: g.*bound.whole = (whole += 2); break;
        // A check box gets the opposite of its current value, so a default-on box becomes 0 and a
        // default-off box becomes 1.
        case BoundControl::Check: g.*bound.whole = 1 - g.*bound.whole; break;
        // Taken modulo 7, a popup value stays in 0..6, which is a valid entry even for list 82,
        // the shortest at seven entries.
        case BoundControl::Popup: g.*bound.whole = (whole += 1) % 7; break;
        }
    }
    // Set after the loop so these three out-of-range values replace whatever the loop gave.
    g.brushWidth = 0.5f;       // below the minimum of 1
    g.initialSize = 6000.0f;   // above the maximum of 5000
    g.bristlesPerDab = 900;    // above the maximum of 500
    // A full copy, compared byte for byte after the dialog closes.
    const Globals before = g;
    EditOptions([&](host::DialogSession& user) {
        // The final true is passed to the fixture helper along with the expected field values.
        ExpectControlsShow(user.dialog(), before, true);
        user.Close();
    });
    EXPECT_EQ(std::memcmp(&before, gGlobals, sizeof(Globals)), 0) << "opening and closing changes nothing";
}

// What the user does on each page, and what "OK" must then store.
struct Edit {
    // The control to act on.
    std::int32_t id;
    const char* input;    // typed, or the entry chosen; "on"/"off" for a check box
    // Whole fields and popups are compared after a cast to int32, so 22 selects entry 22.
    float expected;       // the field's value after OK
};

// One long session sets every bound control except the preset popup, presses OK, checks every
// field, and then reopens.
TEST_F(OptionsDialogTest, OkStoresWhatTheUserSetInEveryControlAndSavesTheBounds)
{
    // Pages in an order that makes each control reachable: bristles first
    // (rule 3), then palette order (rule 4 for field 16), then "Paint
    // anywhere" off and an interpolation amount (rules 1 and 2) before their
    // popups.
    const std::vector<std::pair<int, std::vector<Edit>>> pages = {
        {3,
         {{21, "7", 7},
          {24, "21.5", 21.5f},
          {25, "-3.25", -3.25f},
          {26, "55", 55},
          {27, "66.75", 66.75f},
          {48, "on", 1},
          {49, "on", 1}}},
        {5,
         {{40, "off", 0}, {43, "off", 0}, {44, "on", 1}, {45, "on", 1}, {52, "on", 1}, {47, "off", 0}, {53, "off", 0},
          {46, "off", 0}, {54, "on", 1}, {55, "on", 1}, {56, "off", 0}, {60, "on", 1}, {57, "off", 0}, {58, "off", 0},
          {59, "on", 1}}},
        {2,
         {{42, "off", 0},
          {82, " Paint on centre point", 5},
          {83, " Same as paint but no locked objects", 11},
          {41, "on", 1},
          {19, "12", 12},
          {20, "34", 34},
          {13, "-45.5", -45.5f},
          {14, "7.25", 7.25f},
          {16, "88.5", 88.5f},
          {30, "12.5", 12.5f},
          {84, " Frame", 12}}},
        {1,
         {{17, "250", 250},
          {18, "-90", -90},
          {15, "97.5", 97.5f},
          {3, "110", 110},
          {4, "120", 120},
          {5, "130", 130},
          {6, "140", 140},
          {7, "-15", -15},
          {8, "15", 15},
          {9, "-1", -1},
          {10, "2", 2},
          {11, "-3", -3},
          {12, "4", 4},
          {85, " Reversed", 22}}},
        {4,
         {{22, "123.25", 123.25f},
          {23, "45.5", 45.5f},
          {29, "30", 30},
          {28, "150", 150},
          {50, "on", 1},
          {51, "on", 1},
          {80, " Triple ring brush", 9}}},
    };
    // Counts the edits across all pages. If a bound control is added, this count fails until it
    // gets an edit here.
    std::size_t edits = 0;
    for (const auto& page : pages) edits += page.second.size();
    ASSERT_EQ(edits, kBoundControls.size() - 1) << "every control but the presets";

    EXPECT_EQ(EditOptions([&](host::DialogSession& user) {
                  // Moving to (220, 130) makes the saved rectangle distinguishable from the
                  // default place.
                  EXPECT_TRUE(user.Move(220, 130));
                  for (const auto& [page, list] : pages) {
                      // Page buttons are ids 100 to 104, so page p is button 99 + p.
                      EXPECT_TRUE(user.Press(99 + page));
                      for (const Edit& edit : list) {
                          SCOPED_TRACE("control " + std::to_string(edit.id));
                          const std::string input = edit.input;
                          const host::Item* item = user.dialog().Find(edit.id);
                          // The control's kind decides how the input is applied: ticked, chosen by
                          // entry text, or typed.
                          if (item->kind == host::ItemKind::CheckBox) {
                              EXPECT_TRUE(user.Tick(edit.id, input == "on"));
                          } else if (item->kind == host::ItemKind::PopupList) {
                              EXPECT_TRUE(user.Choose(edit.id, input));
                          } else {
                              EXPECT_TRUE(user.Type(edit.id, input));
                          }
                      }
                  }
                  // OK is id 1 and ends EditOptions with kNoErr. The run's result then equals 1.
                  EXPECT_TRUE(user.Press(1));
              }),
              kNoErr);
    EXPECT_EQ(LastRun().result, 1);

    const Globals& g = *gGlobals;
    for (const auto& page : pages) {
        for (const Edit& edit : page.second) {
            SCOPED_TRACE("control " + std::to_string(edit.id));
            // Finds the binding for the edited id, to know whether the field is real or whole.
            const auto bound = std::find_if(kBoundControls.begin(), kBoundControls.end(),
                                            [&](const BoundControl& b) { return b.id == edit.id; });
            ASSERT_NE(bound, kBoundControls.end());
            if (bound->kind == BoundControl::Real) {
                // Exact float equality holds because every expected real here is a multiple of
                // 0.25, such as 21.5, -3.25 and 66.75, which a float stores exactly.
                EXPECT_EQ(g.*bound->real, edit.expected);
            } else {
                EXPECT_EQ(g.*bound->whole, static_cast<std::int32_t>(edit.expected));
            }
        }
    }
    // Page 4 was pressed last in the pages list.
    EXPECT_EQ(g.dialogPage, 4) << "the last page shown";
    EXPECT_EQ(g.dialogBoundsValid, 1);
    EXPECT_EQ(g.dialogBoundsLeft, 220);
    EXPECT_EQ(g.dialogBoundsTop, 130);
    // The right and bottom edges follow from the fixed size: 220 + 410 = 630 and 130 + 340 = 470.
    EXPECT_EQ(g.dialogBoundsRight, 630);
    EXPECT_EQ(g.dialogBoundsBottom, 470);

    // The next opening shows the same values, at the saved place, on page 4.
    EditOptions([&](host::DialogSession& user) {
        // Reopening must show every stored value and the saved page, without any further edits.
        ExpectControlsShow(user.dialog(), g, true);
        EXPECT_EQ(VisibleControls(user.dialog()), PageView(4));
        user.Close();
    });
    EXPECT_EQ(LastRun().bounds.left, 220);
    EXPECT_EQ(LastRun().bounds.top, 130);
    EXPECT_EQ(LastRun().bounds.right, 630);
    EXPECT_EQ(LastRun().bounds.bottom, 470);
}

// A saved rectangle supplies only the top-left corner. The size is set again to 410 by 340.
TEST_F(OptionsDialogTest, ASavedPlaceIsRestoredAndTheSizeSetAgain)
{
    Globals& g = *gGlobals;
    g.dialogBoundsValid = 1;
    g.dialogBoundsLeft = 40;
    g.dialogBoundsTop = 30;
    // A width of 50 and a height of 970 would show if the saved size were used.
    g.dialogBoundsRight = 90;     // a saved rectangle of another size
    g.dialogBoundsBottom = 1000;
    EditOptions([](host::DialogSession& user) { user.Close(); });
    EXPECT_EQ(LastRun().bounds.left, 40);
    EXPECT_EQ(LastRun().bounds.top, 30);
    // 40 + 410 = 450 and 30 + 340 = 370, whatever the saved right and bottom edges were.
    EXPECT_EQ(LastRun().bounds.right, 450);
    EXPECT_EQ(LastRun().bounds.bottom, 370);
    // Closing leaves the saved fields as they were, including the ones the dialog did not use.
    EXPECT_EQ(g.dialogBoundsRight, 90) << "only OK saves the bounds";
}

// Runs the same edits twice, ending once with Cancel (id 2) and once with the close box. Both end
// with kStopErr.
TEST_F(OptionsDialogTest, WaysOutOtherThanOkKeepTheUsersEditsOutOfTheSettingsAndTheBoundsUnsaved)
{
    for (bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "Cancel");
        EXPECT_EQ(EditOptions([&](host::DialogSession& user) {
                      // The move would show up in the saved bounds if either way out saved them.
                      user.Move(300, 300);
                      user.Press(100);  // the second opening shows page 5
                      // Field 17 lies on page 1, which the preceding press shows.
                      user.Type(17, "42");
                      user.Choose(85, " Reversed");
                      // Page 5 holds check box 43.
                      user.Press(104);
                      user.Tick(43, false);
                      if (byCloseBox) {
                          user.Close();
                      } else {
                          user.Press(2);
                      }
                  }),
                  kStopErr);
        // Only the OK button gives result 1.
        EXPECT_NE(LastRun().result, 1);
        // The defaults these tests rely on: initialSize 100, dabAlignToDirection on, mirrorMode 0.
        EXPECT_EQ(gGlobals->initialSize, 100.0f);
        EXPECT_EQ(gGlobals->dabAlignToDirection, 1);
        EXPECT_EQ(gGlobals->mirrorMode, 0);
        EXPECT_EQ(gGlobals->dialogBoundsValid, 0);
    }
}

// Controls 21 and 19 differ here because 21 is in kNotifying and stores into its field as it
// changes, while 19 waits for OK.
TEST_F(OptionsDialogTest, CancelKeepsWhatTheLiveControlsStoredButNotTheOthers)
{
    EXPECT_EQ(EditOptions([](host::DialogSession& user) {
                  user.Press(101);
                  user.Type(19, "17");  // dabsPerLayer: only OK stores it
                  user.Press(102);
                  user.Type(21, "9");   // bristlesPerDab: the rules store it at once
                  user.Press(2);
              }),
              kStopErr);
    // The 17 typed into control 19 is lost with Cancel.
    EXPECT_EQ(gGlobals->dabsPerLayer, 0);
    EXPECT_EQ(gGlobals->bristlesPerDab, 9);
    // Page 3 was the last one pressed. The page is stored when its button is pressed, so Cancel
    // keeps it.
    EXPECT_EQ(gGlobals->dialogPage, 3);
}

// Shows that the stored page survives Cancel and decides the next opening's page and bold caption.
TEST_F(OptionsDialogTest, CancellingOnPageFourReopensOnPageFourWithTheFocusStillOnControl3)
{
    EditOptions([](host::DialogSession& user) {
        user.Press(103);
        user.Press(2);
    });
    EXPECT_EQ(gGlobals->dialogPage, 4);
    EditOptions([](host::DialogSession& user) {
        EXPECT_EQ(VisibleControls(user.dialog()), PageView(4));
        // Page 4's caption is 108 ("Brush"), that is 104 + 4.
        EXPECT_EQ(BoldControls(user.dialog()), std::set<std::int32_t>{108});
        user.Close();
    });
    // The focus still goes to control 3, even though page 4 hides it.
    EXPECT_TRUE(LastRun().Find(3)->focused) << "focused though hidden";
    EXPECT_FALSE(LastRun().Find(3)->visible);
}

// Any stored page outside 1..5, including 0, negatives and large values, falls back to page 1. The
// 1 is written back.
TEST_F(OptionsDialogTest, APageOutsideOneToFiveOpensPageOneAndStoresOne)
{
    // Values just below, just above and far outside the range.
    for (std::int32_t page : {0, 6, -1, 1000}) {
        SCOPED_TRACE(page);
        gGlobals->dialogPage = page;
        EditOptions([](host::DialogSession& user) {
            EXPECT_EQ(VisibleControls(user.dialog()), PageView(1));
            EXPECT_EQ(BoldControls(user.dialog()), std::set<std::int32_t>{105});
            user.Close();
        });
        EXPECT_EQ(gGlobals->dialogPage, 1);
    }
}

// Each of the five starting pages is followed by a press of every page button. The repeated 5
// checks that pressing the page already shown changes nothing, and the final 3 checks going back.
TEST_F(OptionsDialogTest, EachPageButtonShowsItsPageOnlyAndMakesItsCaptionBold)
{
    for (int opening = 1; opening <= 5; ++opening) {
        gGlobals->dialogPage = opening;
        EditOptions([&](host::DialogSession& user) {
            EXPECT_EQ(VisibleControls(user.dialog()), PageView(opening));
            for (int page : {1, 2, 3, 4, 5, 5, 3}) {
                SCOPED_TRACE("opened on " + std::to_string(opening) + ", pressed " + std::to_string(page));
                // Button 99 + page selects the page.
                EXPECT_TRUE(user.Press(99 + page));
                EXPECT_EQ(VisibleControls(user.dialog()), PageView(page));
                // The bold caption is 104 + page, for example 105 "Dab" for page 1 and 109
                // "Setting" for page 5.
                EXPECT_EQ(BoldControls(user.dialog()), std::set<std::int32_t>{104 + page});
                // The field follows each press immediately, not only when the dialog ends.
                EXPECT_EQ(gGlobals->dialogPage, page);
            }
            user.Close();
        });
    }
}

// Compares the disabled set with bristles against the set without them, so controls disabled for
// other reasons are left out.
TEST_F(OptionsDialogTest, WithoutBristlesExactlyTheBristleBrushAndSixCheckBoxControlsAreDisabled)
{
    const std::set<std::int32_t> bristleDependents = {24,  25,  26,  27,  22,  23,  80,  29, 28, 48, 49, 50, 51,
                                                      136, 137, 138, 134, 135, 140, 141, 47, 53, 46, 52, 57, 58};
    EditOptions([&](host::DialogSession& user) {
        user.Press(102);
        // Typing 1 gives the with-bristles baseline, since the default bristlesPerDab of 0 would
        // start out with them disabled.
        ASSERT_TRUE(user.Type(21, "1"));
        const std::set<std::int32_t> withBristles = DisabledControls(user.dialog());
        ASSERT_TRUE(user.Type(21, "0"));
        const std::set<std::int32_t> without = DisabledControls(user.dialog());
        std::set<std::int32_t> added;
        // Keeps only the controls that turn off when the count goes to 0.
        std::set_difference(without.begin(), without.end(), withBristles.begin(), withBristles.end(),
                            std::inserter(added, added.end()));
        EXPECT_EQ(added, bristleDependents);
        // No control may become enabled when bristles are removed.
        EXPECT_TRUE(std::includes(without.begin(), without.end(), withBristles.begin(), withBristles.end()));
        // The count field and its caption stay usable, so the user can bring the bristles back.
        EXPECT_TRUE(user.dialog().Find(21)->enabled);
        EXPECT_TRUE(user.dialog().Find(133)->enabled);
        ASSERT_TRUE(user.Type(21, "1"));
        // Typing 1 again restores exactly the baseline set.
        EXPECT_EQ(DisabledControls(user.dialog()), withBristles);
        user.Close();
    });
}

// Control 30 stores its field as it changes, so each typed value shows in the field and in the
// enabled state of popup 84 at once.
TEST_F(OptionsDialogTest, OnlyAnInterpolationAmountOfExactlyZeroDisablesTheTargetPopup)
{
    struct Case {
        const char* typed;
        float stored;
        bool enabled;
    } cases[] = {
        {"-0.01", -0.01f, true},
        {"0", 0.0f, false},
        {"0.01", 0.01f, true},
        {"0.004", 0.0f, false},  // rounded to the two decimal places shown
        {"1000", 1000.0f, true},
    };
    EditOptions([&](host::DialogSession& user) {
        user.Press(101);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            ASSERT_TRUE(user.Type(30, c.typed));
            // "0.004" rounds to 0.00 and so stores 0 and disables the popup. Any value that rounds
            // to something nonzero, even -0.01, keeps the popup enabled.
            EXPECT_EQ(gGlobals->interpolationAmount, c.stored);
            EXPECT_EQ(user.dialog().Find(84)->enabled, c.enabled);
        }
        user.Close();
    });
}

// Check box 42 is a live control: ticking it stores paintAnywhere immediately and switches both
// hit popups on page 2.
TEST_F(OptionsDialogTest, PaintAnywhereDisablesBothHitPopupsAndKeepsTheirChoices)
{
    EditOptions([](host::DialogSession& user) {
        user.Press(101);
        // "Paint anywhere" is on by default, so both popups open disabled.
        EXPECT_FALSE(user.dialog().Find(82)->enabled) << "on by default";
        EXPECT_FALSE(user.dialog().Find(83)->enabled);
        ASSERT_TRUE(user.Tick(42, false));
        EXPECT_EQ(gGlobals->paintAnywhere, 0);
        EXPECT_TRUE(user.dialog().Find(82)->enabled);
        EXPECT_TRUE(user.dialog().Find(83)->enabled);
        // ChooseAt picks by position, and the position is the value stored.
        ASSERT_TRUE(user.ChooseAt(82, 2));
        ASSERT_TRUE(user.ChooseAt(83, 9));
        ASSERT_TRUE(user.Tick(42, true));
        EXPECT_EQ(gGlobals->paintAnywhere, 1);
        EXPECT_FALSE(user.dialog().Find(82)->enabled);
        EXPECT_FALSE(user.dialog().Find(83)->enabled);
        // Disabling a popup keeps its selected entry.
        EXPECT_EQ(SelectedId(*user.dialog().Find(82)), 2);
        EXPECT_EQ(SelectedId(*user.dialog().Find(83)), 9);
        // OK stores the popup choices even though both popups are disabled at that moment.
        user.Press(1);
    });
    EXPECT_EQ(gGlobals->paintOnTarget, 2);
    EXPECT_EQ(gGlobals->hitTestMode, 9);
}

// Check box 45 lives on page 5, while the field and caption it controls lie on page 2.
TEST_F(OptionsDialogTest, PaletteOrderEnablesTheOrderedShrinkFieldAndItsCaption)
{
    EditOptions([](host::DialogSession& user) {
        // The enabled state is checked while page 1 is shown, so it holds for controls on hidden
        // pages too.
        EXPECT_FALSE(user.dialog().Find(16)->enabled);
        EXPECT_FALSE(user.dialog().Find(132)->enabled);
        user.Press(104);
        ASSERT_TRUE(user.Tick(45, true));
        EXPECT_EQ(gGlobals->dabPaletteOrder, 1);
        EXPECT_TRUE(user.dialog().Find(16)->enabled);
        EXPECT_TRUE(user.dialog().Find(132)->enabled);
        ASSERT_TRUE(user.Tick(45, false));
        EXPECT_FALSE(user.dialog().Find(16)->enabled);
        EXPECT_FALSE(user.dialog().Find(132)->enabled);
        user.Close();
    });
    // Unticking stored 0 at once, and closing does not undo a live control's store.
    EXPECT_EQ(gGlobals->dabPaletteOrder, 0);
}

// Each case opens the dialog anew, types one value, presses OK and reads the field. No case
// depends on another.
TEST_F(OptionsDialogTest, TypedNumbersAreRoundedToTheShownPlacesAndHeldToTheControlsRange)
{
    struct Case {
        int page;
        std::int32_t id;
        const char* typed;
        float expected;   // the field after OK
    } cases[] = {
        {3, 21, "9999", 500},          // whole: held to 0..500
        {3, 21, "-5", 0},
        {3, 21, "12.6", 13},           // whole: rounded to the nearest whole number
        {1, 17, "-20000", -5000},      // real: held to -5000..5000
        {1, 17, "5000.004", 5000},     // rounded to 5000.00
        {1, 3, "12.345", 12.35f},      // half away from zero at the second place
        {1, 3, "-12.345", -12.35f},
        {1, 3, "12.344", 12.34f},
        {1, 3, " 1e2 ", 100},          // any number a person may type, blanks around it
        {2, 19, "200.4", 200},
        {4, 22, "0.2", 1},             // below the brush's minimum of 1
        {4, 28, "1e9", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " typed \"" + c.typed + "\"");
        // Brush controls 22 and 28 are disabled without bristles, and typing into a disabled
        // control is refused.
        gGlobals->bristlesPerDab = 1;  // the brush controls enabled
        EditOptions([&](host::DialogSession& user) {
            user.Press(99 + c.page);
            EXPECT_TRUE(user.Type(c.id, c.typed));
            // Typing leaves the focus on the control typed into.
            EXPECT_TRUE(user.dialog().Find(c.id)->focused);
            user.Press(1);
        });
        const auto bound = std::find_if(kBoundControls.begin(), kBoundControls.end(),
                                        [&](const BoundControl& b) { return b.id == c.id; });
        // Expected reals come from the same two-place rounding, so 12.345 must store exactly
        // 12.35f.
        if (bound->kind == BoundControl::Real) {
            EXPECT_EQ(gGlobals->*bound->real, c.expected);
        } else {
            EXPECT_EQ(gGlobals->*bound->whole, static_cast<std::int32_t>(c.expected));
        }
    }
}

// What a whole-number field shows after typing is what its setting holds:
// the typed number rounded half away from zero, as the setting reads it,
// and held to the range; a real field keeps its two decimal places.
TEST_F(OptionsDialogTest, AWholeNumberFieldShowsTheWholeNumberItsSettingHolds)
{
    struct Case {
        int page;
        std::int32_t id;
        const char* typed;
        const char* shown;
        float stored;  // the field after OK
    } cases[] = {
        {3, 21, "12.6", "13", 13},
        {3, 21, "12.5", "13", 13},
        {3, 21, "12.4", "12", 12},
        {3, 21, "0.5", "1", 1},
        {3, 21, "-0.4", "0", 0},
        {3, 21, "499.5", "500", 500},
        {3, 21, "1e9", "500", 500},
        {2, 19, "7.49", "7", 7},
        {2, 20, "2.5", "3", 3},
        {2, 20, "199.51", "200", 200},
        {1, 3, "12.345", "12.35", 12.35f},
        {1, 3, "-7.5", "-7.50", -7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " typed \"" + c.typed + "\"");
        gGlobals->bristlesPerDab = 1;
        const auto bound = std::find_if(kBoundControls.begin(), kBoundControls.end(),
                                        [&](const BoundControl& b) { return b.id == c.id; });
        ASSERT_NE(bound, kBoundControls.end());
        // Reads the bound field as a float whether it is real or whole, so one comparison fits
        // both kinds.
        const auto stored = [&]() {
            return bound->kind == BoundControl::Real ? gGlobals->*bound->real
                                                     : static_cast<float>(gGlobals->*bound->whole);
        };
        std::string picture;
        EditOptions([&](host::DialogSession& user) {
            user.Press(99 + c.page);
            ASSERT_TRUE(user.Type(c.id, c.typed));
            const host::Item& item = *user.dialog().Find(c.id);
            // A whole field shows no decimals and a real field always shows two, as in "-7.50".
            // "-0.4" shows "0": rounding gives zero, which is shown without a sign.
            EXPECT_EQ(item.ValueText(), c.shown);
            // The whole-number flag is set exactly for the fields bound as Whole.
            EXPECT_EQ(item.wholeNumbers, bound->kind == BoundControl::Whole);
            if (bound->kind == BoundControl::Whole) {
                EXPECT_EQ(item.IntValue(), static_cast<std::int32_t>(c.stored));
                // The control's own value is already rounded, so 12.6 leaves 13 and not 12.6.
                EXPECT_EQ(item.value, c.stored) << "the control holds the whole number it shows";
            }
            // Drawn before OK, to show what the user sees in the field.
            picture = user.Picture();
            user.Press(1);
        });
        // The drawn text must equal the shown text, for example ">13</text>" inside control 21's
        // group.
        EXPECT_NE(Group(picture, c.id).find(std::string(">") + c.shown + "</text>"), std::string::npos)
            << Group(picture, c.id);
        EXPECT_EQ(stored(), c.stored);
    }
}

// Refused text includes the empty string, trailing junk, a number beyond double range ("1e999")
// and "nan".
TEST_F(OptionsDialogTest, TextThatIsNotANumberIsRefusedByTheControlWhichKeepsItsValue)
{
    for (const char* typed : {"abc", "", "12x", "1e999", "nan"}) {
        SCOPED_TRACE(typed);
        EditOptions([&](host::DialogSession& user) {
            user.Press(102);
            // Type reports the refusal by returning false.
            EXPECT_FALSE(user.Type(21, typed));
            // The control keeps its value of 0, and OK then stores that 0.
            EXPECT_EQ(user.dialog().Find(21)->IntValue(), 0);
            user.Press(1);
        });
        EXPECT_EQ(gGlobals->bristlesPerDab, 0);
    }
    // These refusals do not count as misuse by the dialog, unlike the refused actions in the next
    // test.
    EXPECT_TRUE(host.Dialogs().Violations().empty()) << "a mistyped number is no misuse";
}

// Each refused action returns false. Only the press of Cancel succeeds, and nothing typed or
// ticked reaches the settings.
TEST_F(OptionsDialogTest, TheUserCannotReachHiddenOrDisabledControls)
{
    EditOptions([](host::DialogSession& user) {
        // The dialog opens on page 1, so page 3's control 21 cannot be reached.
        EXPECT_FALSE(user.Type(21, "5")) << "page 3 is hidden";
        EXPECT_FALSE(user.Tick(44, true)) << "page 5 is hidden";
        EXPECT_FALSE(user.Choose(85, " No such entry"));
        // List 85 has 23 entries at positions 0 to 22, so 23 is past the end.
        EXPECT_FALSE(user.ChooseAt(85, 23));
        EXPECT_FALSE(user.Press(105)) << "a caption is no button";
        EXPECT_FALSE(user.Type(85, "3")) << "a popup is no spin edit";
        // No control has id 999.
        EXPECT_FALSE(user.Press(999));
        user.Press(101);
        // Control 16 is on page 2, which is shown now, but it stays disabled until palette order
        // is ticked.
        EXPECT_FALSE(user.Type(16, "50")) << "disabled without palette order";
        EXPECT_FALSE(user.ChooseAt(82, 1)) << "disabled while painting anywhere";
        EXPECT_TRUE(user.Press(2));
        // Once Cancel has ended the dialog, OK and the close box are both refused.
        EXPECT_FALSE(user.Press(1)) << "the dialog has ended";
        EXPECT_FALSE(user.Close());
    });
    // Eleven is the number of actions above that return false: seven before the page press, two on
    // page 2 and two after Cancel.
    expectedViolations = 11;
    // The result is the id of the button that ended the dialog: 2 for Cancel here, 1 for OK
    // elsewhere.
    EXPECT_EQ(LastRun().result, 2);
    EXPECT_EQ(gGlobals->bristlesPerDab, 0);
    EXPECT_EQ(gGlobals->dabRandomSymbols, 0);
    EXPECT_EQ(gGlobals->shrinkFactorOrdered, 100.0f);
    EXPECT_EQ(gGlobals->mirrorMode, 0);
}

// A field outside its list's range matches no entry, so nothing is selected and OK leaves the
// field as it was.
TEST_F(OptionsDialogTest, APopupWhoseFieldHasNoEntrySelectsNothingAndOkKeepsTheField)
{
    // 40 is beyond list 85's last position, 22, and -1 is below list 80's first.
    gGlobals->mirrorMode = 40;
    // Enables popup 80, which needs bristles.
    gGlobals->bristlesPerDab = 1;
    gGlobals->brushShape = -1;
    EditOptions([](host::DialogSession& user) {
        // SelectedId gives -1 when no entry is selected.
        EXPECT_EQ(SelectedId(*user.dialog().Find(85)), -1);
        EXPECT_EQ(SelectedId(*user.dialog().Find(80)), -1);
        user.Press(103);
        // " Ring brush" is at position 1, which OK stores in brushShape.
        user.Choose(80, " Ring brush");
        user.Press(1);
    });
    EXPECT_EQ(gGlobals->mirrorMode, 40) << "nothing chosen, nothing stored";
    EXPECT_EQ(gGlobals->brushShape, 1);
}

// Draws three pictures: page 1 at opening, page 2 after two edits, and page 4 with the brush
// controls disabled.
TEST_F(OptionsDialogTest, ThePictureShowsTheVisiblePageWithItsBoldCaptionGreyedControlsAndValues)
{
    std::vector<std::string> pictures;
    EditOptions([&](host::DialogSession& user) {
        pictures.push_back(user.Picture());
        user.Press(101);
        // Unticking 42 enables popup 83. Its entry at position 7 contains an '&', which the
        // picture must escape.
        user.Tick(42, false);
        user.ChooseAt(83, 7);
        pictures.push_back(user.Picture());
        // bristlesPerDab is still at its default of 0, so page 4 is drawn disabled.
        user.Press(103);
        pictures.push_back(user.Picture());
        user.Close();
    });
    ASSERT_EQ(pictures.size(), 3u);
    const std::string& dab = pictures[0];
    const std::string& apply = pictures[1];
    const std::string& brush = pictures[2];
    for (const std::string& svg : pictures) {
        // rfind from position 0 tests whether the picture begins with the svg tag.
        EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
        EXPECT_NE(svg.find("Kadrelle Options"), std::string::npos) << "the window caption";
        EXPECT_NE(svg.find(">OK</text>"), std::string::npos);
        EXPECT_NE(svg.find(">Tumble</text>"), std::string::npos);
        // The preset popup lies outside the five pages, so it appears in every picture.
        EXPECT_NE(svg.find("> Default Settings</text>"), std::string::npos) << "the preset popup's entry";
    }
    // Page 1: its captions and values, its caption bold, nothing of the others.
    EXPECT_NE(dab.find("font-weight=\"bold\" xml:space=\"preserve\">Dab</text>"), std::string::npos);
    // Only the shown page's caption is bold.
    EXPECT_EQ(dab.find("font-weight=\"bold\" xml:space=\"preserve\">Apply</text>"), std::string::npos);
    EXPECT_NE(dab.find(">Initial size (%)</text>"), std::string::npos);
    // The default initialSize of 100, drawn with two decimal places.
    EXPECT_NE(dab.find(">100.00</text>"), std::string::npos);
    EXPECT_NE(dab.find("> No mirror / reflection</text>"), std::string::npos);
    EXPECT_EQ(dab.find("Brush width (p)"), std::string::npos);
    EXPECT_EQ(dab.find("Paint anywhere"), std::string::npos);
    EXPECT_NE(dab.find("class=\"focus\""), std::string::npos) << "control 3 has the focus";
    // Page 2: the chosen hit-test entry, escaped; the ordered shrink greyed.
    EXPECT_NE(apply.find("> Only hits paintable objects (non-guide paths &amp; text)</text>"), std::string::npos);
    // GroupTag confines the class search to the control's own tag.
    EXPECT_NE(GroupTag(apply, 16).find("class=\"disabled\""), std::string::npos);
    EXPECT_NE(GroupTag(apply, 132).find("class=\"disabled\""), std::string::npos);
    ASSERT_FALSE(GroupTag(apply, 83).empty());
    // The tag must exist before a missing class can mean the control is enabled.
    EXPECT_EQ(GroupTag(apply, 83).find("class=\"disabled\""), std::string::npos);
    EXPECT_EQ(apply.find("Initial size (%)"), std::string::npos);
    // Page 4 without bristles: every brush control greyed.
    EXPECT_NE(brush.find(">Brush width (p)</text>"), std::string::npos);
    EXPECT_NE(GroupTag(brush, 22).find("class=\"disabled\""), std::string::npos);
    EXPECT_NE(brush.find("> Square brush</text>"), std::string::npos);
    // Counts occurrences, stepping one character past each match.
    const auto count = [](const std::string& svg, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    // Hidden controls must not be drawn at all, so the group count equals the page's visible
    // controls.
    EXPECT_EQ(count(brush, "<g id=\"item"), PageView(4).size()) << "one group per visible control";
    EXPECT_EQ(count(dab, "<g id=\"item"), PageView(1).size());
}

// A ticked box is drawn with a path inside its group, and an unticked box has none.
TEST_F(OptionsDialogTest, ThePictureTicksTheCheckBoxesThatAreOn)
{
    std::string before;
    std::string after;
    EditOptions([&](host::DialogSession& user) {
        user.Press(104);
        before = user.Picture();
        // Control 55 is on page 5, shown by button 104, and is off by default.
        user.Tick(55, true);
        after = user.Picture();
        user.Close();
    });
    ASSERT_FALSE(Group(before, 55).empty());
    EXPECT_EQ(Group(before, 55).find("<path"), std::string::npos);
    EXPECT_NE(Group(after, 55).find("<path"), std::string::npos);
    // Control 40 gives a ticked reference on the same page.
    EXPECT_NE(Group(before, 40).find("<path"), std::string::npos) << "dabLinkResize is on by default";
}

}  // namespace
}  // namespace kadrelle_test
