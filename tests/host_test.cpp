// The stand-in host's own behaviour: suites by exact name and version, its
// accounting, its checks of misuse, fault injection, and the operations the
// shell relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "shell/suites.h"

namespace {

// Entry point handed to the host as its plug-in. It ignores its three arguments and returns kNoErr
// for every call, so these tests exercise the host's suites directly.
HostError NoPlugin(const char*, const char*, void*) { return kNoErr; }

class HostTest : public ::testing::Test {
protected:
    // Asks the basic suite for a suite by exact name and version and casts the result to the
    // caller's suite type. A refusal is recorded as a non-fatal failure naming the suite, and the
    // pointer the host left is returned, which starts as null. Each successful call is an
    // acquisition the test may need to release.
    template <class S> const S* Acquire(const char* name, std::int32_t version)
    {
        const void* suite = nullptr;
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void, and this one returns a pointer.
        EXPECT_EQ(host.Basic()->AcquireSuite(name, version, &suite), kNoErr) << name;
        return static_cast<const S*>(suite);
    }
    // gtest builds a new fixture for every test, so each test starts with a fresh host whose
    // acquisition, release and call counts begin at zero.
    host::StandInHost host{NoPlugin};
};

TEST_F(HostTest, HandsOutSuitesByExactNameAndVersionOnly)
{
    // For each row, a version one above the table's is refused and leaves the pointer null, and
    // only then is the exact version granted. Every suite therefore ends up held exactly once.
    for (const SuiteRow& row : SuiteTable()) {
        SCOPED_TRACE(row.name);
        const void* suite = nullptr;
        EXPECT_EQ(host.Basic()->AcquireSuite(row.name, row.version + 1, &suite), kSuiteNotFoundErr);
        EXPECT_EQ(suite, nullptr);
        EXPECT_EQ(host.Basic()->AcquireSuite(row.name, row.version, &suite), kNoErr);
        EXPECT_NE(suite, nullptr);
    }
    const void* suite = nullptr;
    // A trailing space or lower case is refused, so names are matched byte for byte.
    EXPECT_EQ(host.Basic()->AcquireSuite("AI Symbol Suite ", 1, &suite), kSuiteNotFoundErr);
    EXPECT_EQ(host.Basic()->AcquireSuite("ai symbol suite", 1, &suite), kSuiteNotFoundErr);
    // Releases reaches 24 after one release per row, so the table has 24 rows. The 24 acquisitions
    // therefore count only the granted requests, not the refused versions and names.
    EXPECT_EQ(host.Acquisitions(), 24u);
    // Every suite is still held once here, so the counts are unbalanced until each row is
    // released.
    EXPECT_FALSE(host.SuitesBalanced());
    for (const SuiteRow& row : SuiteTable()) EXPECT_EQ(host.Basic()->ReleaseSuite(row.name, row.version), kNoErr);
    EXPECT_TRUE(host.SuitesBalanced());
    EXPECT_EQ(host.Releases(), 24u);
}

TEST_F(HostTest, FindsASuiteByTheTextNotByWhereTheTextLies)
{
    // One buffer asks for several suites in turn: what it says now counts,
    // not what it said the last time it asked.
    char name[64];
    // Each request copies its text into the same buffer. The host must look the name up from the
    // text at the time of the call, not from a pointer it kept.
    const auto acquire = [&](const char* text, std::int32_t version) {
        std::snprintf(name, sizeof name, "%s", text);
        const void* suite = nullptr;
        EXPECT_EQ(host.Basic()->AcquireSuite(name, version, &suite), kNoErr) << text;
        return suite;
    };
    const void* art = acquire("AI Art Suite", 9);
    const void* blocks = acquire("SP Blocks Suite", 2);
    EXPECT_NE(art, blocks);
    // Asking again for a suite already held returns the same pointer as the first time.
    EXPECT_EQ(acquire("AI Art Suite", 9), art);
    std::snprintf(name, sizeof name, "AI Nothing Suite");
    const void* suite = nullptr;
    EXPECT_EQ(host.Basic()->AcquireSuite(name, 9, &suite), kSuiteNotFoundErr);
    std::snprintf(name, sizeof name, "SP Blocks Suite");
    EXPECT_EQ(host.Basic()->ReleaseSuite(name, 2), kNoErr);
    // The art suite was acquired twice and never released. The blocks suite was acquired once and
    // released once. The refused name adds nothing. So only the art suite remains, with a count of
    // 2.
    const std::map<std::string, int> held = host.HeldSuites();
    EXPECT_EQ(held, (std::map<std::string, int>{{"AI Art Suite", 2}}));
}

TEST_F(HostTest, ComparesStrings)
{
    // IsEqual returns nonzero for equal strings. It returns 0 when they differ only by a trailing
    // space, and 0 when one side is null.
    EXPECT_NE(host.Basic()->IsEqual("AI Tool", "AI Tool"), 0);
    EXPECT_EQ(host.Basic()->IsEqual("AI Tool", "AI Tool "), 0);
    EXPECT_EQ(host.Basic()->IsEqual("AI Tool", nullptr), 0);
}

TEST_F(HostTest, CatchesMisuse)
{
    // A suite used while not held.
    const BlocksSuite* blocks = Acquire<BlocksSuite>("SP Blocks Suite", 2);
    void* block = nullptr;
    // An allocation while the suite is held records no violation.
    ASSERT_EQ(blocks->AllocateBlock(16, "test", &block), kNoErr);
    EXPECT_TRUE(host.Violations().empty());
    ASSERT_EQ(host.Basic()->ReleaseSuite("SP Blocks Suite", 2), kNoErr);
    // The call still goes through and returns kNoErr after the suite is released. The host only
    // records a violation naming the suite.
    ASSERT_EQ(blocks->FreeBlock(block), kNoErr);
    ASSERT_EQ(host.Violations().size(), 1u);
    EXPECT_NE(host.Violations()[0].find("SP Blocks Suite used while not held"), std::string::npos);

    // A block freed twice.
    blocks = Acquire<BlocksSuite>("SP Blocks Suite", 2);
    // The block was already freed at the earlier call. A second free returns kBadParameterErr and
    // adds a second violation.
    EXPECT_EQ(blocks->FreeBlock(block), kBadParameterErr);
    ASSERT_EQ(host.Violations().size(), 2u);
    EXPECT_NE(host.Violations()[1].find("freed twice"), std::string::npos);

    // A suite released that was not acquired.
    EXPECT_EQ(host.Basic()->ReleaseSuite("AI Tool Suite", 9), kBadParameterErr);
    // Releasing a suite that was never acquired returns kBadParameterErr and adds a third
    // violation. The blocks suite acquired again before this stays held to the end of the test.
    EXPECT_EQ(host.Violations().size(), 3u);
}

TEST_F(HostTest, KeepsBlocksWithTheirDebugNamesUntilFreed)
{
    const BlocksSuite* blocks = Acquire<BlocksSuite>("SP Blocks Suite", 2);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(blocks->AllocateBlock(10, "first", &a), kNoErr);
    ASSERT_EQ(blocks->AllocateBlock(20, "second", &b), kNoErr);
    // LiveBlocks is keyed by the block pointer and keeps each block's debug name and size until it
    // is freed.
    ASSERT_EQ(host.LiveBlocks().size(), 2u);
    EXPECT_EQ(host.LiveBlocks().at(a).debugName, "first");
    EXPECT_EQ(host.LiveBlocks().at(b).size, 20u);
    EXPECT_EQ(static_cast<unsigned char*>(a)[0], 0xCD) << "a new block is not zeroed for the plug-in";
    ASSERT_EQ(blocks->FreeBlock(a), kNoErr);
    ASSERT_EQ(host.LiveBlocks().size(), 1u) << "the leak is visible";
    ASSERT_EQ(blocks->FreeBlock(b), kNoErr);
    EXPECT_TRUE(host.LiveBlocks().empty());
}

TEST_F(HostTest, FailsTheCallsItIsToldToFail)
{
    const BlocksSuite* blocks = Acquire<BlocksSuite>("SP Blocks Suite", 2);
    // The rule names the operation as suite/operation and picks its second call from now. Of the
    // allocations "one", "two" and "three", only "two" fails, and with exactly the code given.
    host.Inject({"SP Blocks Suite/AllocateBlock", 2, -108});
    // The pointer is set to a non-null value first, so the test can see that the failing call
    // writes null into it.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(blocks->AllocateBlock(8, "one", &block), kNoErr);
    EXPECT_EQ(blocks->FreeBlock(block), kNoErr);
    EXPECT_EQ(blocks->AllocateBlock(8, "two", &block), -108);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(blocks->AllocateBlock(8, "three", &block), kNoErr);
    EXPECT_EQ(blocks->FreeBlock(block), kNoErr);

    // The n-th call from now, whatever it is.
    host.FailNthCall(2, FourCharCode('N', 'T', 'H', ' '));
    EXPECT_EQ(blocks->AllocateBlock(8, "four", &block), kNoErr);
    const void* suite = nullptr;
    EXPECT_EQ(host.Basic()->AcquireSuite("AI Tool Suite", 9, &suite), FourCharCode('N', 'T', 'H', ' '));
    // Every block that was allocated successfully is freed, so none is left live.
    EXPECT_EQ(blocks->FreeBlock(block), kNoErr);
    EXPECT_TRUE(host.LiveBlocks().empty());
}

TEST_F(HostTest, TracesItsCallsByTheNamesFaultsUse)
{
    // Calls is a running total, so the test measures only the difference from here.
    const std::uint64_t before = host.Calls();
    host.TraceCalls(true);
    const BlocksSuite* blocks = Acquire<BlocksSuite>("SP Blocks Suite", 2);
    void* block = nullptr;
    ASSERT_EQ(blocks->AllocateBlock(8, "traced", &block), kNoErr);
    ASSERT_EQ(blocks->FreeBlock(block), kNoErr);
    ASSERT_EQ(host.Basic()->ReleaseSuite("SP Blocks Suite", 2), kNoErr);
    host.TraceCalls(false);
    const void* suite = nullptr;
    ASSERT_EQ(host.Basic()->AcquireSuite("AI Tool Suite", 9, &suite), kNoErr);
    // The trace uses "acquire/" and "release/" with the suite name, and "suite/operation" for
    // suite calls, which is the same form Inject takes. The AcquireSuite made after tracing
    // stopped is missing from the trace.
    EXPECT_EQ(host.CallTrace(), (std::vector<std::string>{"acquire/SP Blocks Suite", "SP Blocks Suite/AllocateBlock",
                                                          "SP Blocks Suite/FreeBlock", "release/SP Blocks Suite"}));
    // Acquire, allocate, free and release were traced. The later acquire was not, and it is the
    // fifth counted call.
    EXPECT_EQ(host.Calls() - before, 5u) << "calls are counted whether traced or not";
}

TEST_F(HostTest, RandomNumbersAreReproducibleScriptableAndBelowOne)
{
    host::RandomSource a;
    host::RandomSource b;
    // Two sources with the same seed give the same sequence, and every draw lies in [0, 1).
    a.Seed(42);
    b.Seed(42);
    std::set<float> seen;
    for (int i = 0; i < 100000; ++i) {
        const float u = a.Next();
        ASSERT_EQ(u, b.Next());
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        seen.insert(u);
    }
    // At least 90 000 distinct floats among 100 000 draws.
    EXPECT_GT(seen.size(), 90000u) << "the numbers spread";
    EXPECT_EQ(a.Draws(), 100000u);
    b.Seed(43);
    a.Seed(42);
    // Reseeding with a different value changes the very first draw.
    EXPECT_NE(a.Next(), b.Next());

    // With repeat set, the script wraps around: 0.25, 0.5, then 0.25 again.
    a.Script({0.25f, 0.5f}, true);
    EXPECT_EQ(a.Next(), 0.25f);
    EXPECT_EQ(a.Next(), 0.5f);
    EXPECT_EQ(a.Next(), 0.25f);
    a.Script({0.75f}, false);
    EXPECT_EQ(a.Next(), 0.75f);
    // Without repeat, Next gives 0.0 once the single scripted value has been used.
    EXPECT_EQ(a.Next(), 0.0f);
    // kJustBelowOne yields the largest float below 1, the top of the range Next must stay under.
    a.Constant(host::RandomSource::kJustBelowOne);
    EXPECT_EQ(a.Next(), std::nextafter(1.0f, 0.0f));
    // Draws reads 1 after the single draw since Constant, so switching to a constant starts the
    // count again.
    EXPECT_EQ(a.Draws(), 1u);
}

TEST_F(HostTest, RealMathAppendsOperationsAfterWhatTheMatrixDoes)
{
    const RealMathSuite* math = Acquire<RealMathSuite>("AI Real Math Suite", 1);
    HostMatrix m{1, 0, 0, 1, 0, 0};
    // Each operation is appended after what the matrix already does: translate by (10, 0), then
    // scale by (2, 3). The scale also multiplies the translation, giving tx = 10 × 2 = 20.
    math->MatrixConcatTranslate(&m, 10, 0);
    math->MatrixConcatScale(&m, 2, 3);
    // (0, 0) goes to (10, 0), then is scaled about the origin to (20, 0).
    EXPECT_EQ(m.tx, 20.0f);
    EXPECT_EQ(m.ty, 0.0f);
    EXPECT_EQ(m.a, 2.0f);
    EXPECT_EQ(m.d, 3.0f);
    math->MatrixConcatRotate(&m, static_cast<float>(std::numbers::pi / 2));
    // A quarter turn counter-clockwise: (20, 0) goes to (0, 20).
    EXPECT_NEAR(m.tx, 0.0f, 1e-5f);
    EXPECT_NEAR(m.ty, 20.0f, 1e-5f);

    const HostPoint origin{0, 0};
    // PointAngle measures counter-clockwise from the positive x axis within [0, 2π). For example,
    // (0, -1) gives 3π/2 rather than -π/2, and a point equal to the origin gives 0.
    struct Case {
        HostPoint to;
        double angle;
    } cases[] = {{{1, 0}, 0}, {{0, 1}, std::numbers::pi / 2}, {{-1, 0}, std::numbers::pi},
                 {{0, -1}, 3 * std::numbers::pi / 2}, {{0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Compared exactly against the double angle rounded to float, so the result must be that
        // same float.
        EXPECT_EQ(math->PointAngle(&origin, &c.to), static_cast<float>(c.angle));
    }
    // A weight of 1 returns the first value and a weight of 0 the second.
    EXPECT_EQ(math->Interpolate(3.0f, 7.0f, 1.0f), 3.0f);
    EXPECT_EQ(math->Interpolate(3.0f, 7.0f, 0.0f), 7.0f);
    EXPECT_EQ(math->DegreeToRadian(180.0f), static_cast<float>(std::numbers::pi));
}

TEST_F(HostTest, WritesAndReadsNumbersAsLengthPrefixedText)
{
    const UserSuite* user = Acquire<UserSuite>("AI User Suite", 5);
    unsigned char text[256];
    // The text is length-prefixed: the first byte holds the number of characters that follow, here
    // 4 for "-108".
    ASSERT_EQ(user->RealToText(-108.0f, 0, text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "-108");
    float value = 0;
    ASSERT_EQ(user->TextToReal(text, &value), kNoErr);
    EXPECT_EQ(value, -108.0f);
    // Four letters with a correct length byte still do not form a number, so TextToReal returns an
    // error.
    const unsigned char word[] = {4, 'S', 'E', 'G', 'M'};
    EXPECT_NE(user->TextToReal(word, &value), kNoErr);
}

TEST_F(HostTest, ReadsThePluginsStringListsIntoBuffersOfAGivenSize)
{
    const AdmBasicSuite* basic = Acquire<AdmBasicSuite>("ADM Basic Suite", 2);
    char buffer[9];
    // Strings are looked up by list id and index into a 9-byte buffer. Eight characters plus the
    // terminator fill it exactly.
    ASSERT_EQ(basic->GetIndexString(host.Plugin(), 16100, 1, buffer, sizeof buffer), kNoErr);
    EXPECT_STREQ(buffer, "Kadrelle");
    // The second entry of list 16050 is longer than the buffer. It is cut to its first eight
    // characters.
    ASSERT_EQ(basic->GetIndexString(host.Plugin(), 16050, 2, buffer, sizeof buffer), kNoErr);
    EXPECT_STREQ(buffer, "Kadrelle") << "cut to the buffer";
    // A missing index returns kResourceNotFoundErr and leaves the buffer empty rather than holding
    // the previous string.
    EXPECT_EQ(basic->GetIndexString(host.Plugin(), 16050, 13, buffer, sizeof buffer), kResourceNotFoundErr);
    EXPECT_STREQ(buffer, "");
}

// A plug-in may set any bounds (they come from its settings block): sizing,
// moving and drawing the dialog hold them to the range of screen coordinates.
const DialogSuite* gDialogSuite = nullptr;
// Init callback passed to Modal. It places the dialog's left edge 10 short of INT32_MAX and its
// top at INT32_MIN, then asks for 400 × 300. The width cannot grow past INT32_MAX, so it stays 10.
// The height fits, giving bottom INT32_MIN + 300.
HostError PlaceAtTheEdges(DialogRef dialog)
{
    const ScreenRect edges{INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MAX};
    gDialogSuite->SetBoundsRect(dialog, &edges);
    gDialogSuite->Size(dialog, 400, 300);
    return kNoErr;
}

TEST_F(HostTest, DialogBoundsAreHeldToScreenCoordinates)
{
    // Stored in a global because the init callback receives only the dialog and must reach the
    // suite itself.
    gDialogSuite = Acquire<DialogSuite>("ADM Dialog Suite", 3);
    std::vector<ScreenRect> seen;
    std::string picture;
    // The script plays the user once the dialog is up. It records the bounds before and after each
    // move, then closes the dialog, and that close is what ends the Modal call.
    host.Dialogs().Script([&](host::DialogSession& user) {
        seen.push_back(user.dialog().bounds);
        picture = user.Picture();
        // Moving to (INT32_MIN, INT32_MAX - 100) keeps the width of 10. The height of 300 is cut
        // to the 100 left before the bottom edge.
        EXPECT_TRUE(user.Move(INT32_MIN, INT32_MAX - 100));
        seen.push_back(user.dialog().bounds);
        // Moving to (INT32_MAX - 4, 0) cuts the width of 10 to the 4 left before the right edge.
        // It keeps the height of 100 from the previous move, so the bottom is 100.
        EXPECT_TRUE(user.Move(INT32_MAX - 4, 0));
        seen.push_back(user.dialog().bounds);
        user.Close();
    });
    // Modal returns 2 after the scripted close.
    EXPECT_EQ(gDialogSuite->Modal(host.Plugin(), "About Dialog", 16050, 0, PlaceAtTheEdges, nullptr), 2);
    struct Expected {
        std::int32_t left, top, right, bottom;
    };
    const Expected expected[] = {
        {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 300},   // the width held at the right edge
        {INT32_MIN, INT32_MAX - 100, INT32_MIN + 10, INT32_MAX},   // the height held at the bottom
        {INT32_MAX - 4, 0, INT32_MAX, 100},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].left, expected[i].left);
        EXPECT_EQ(seen[i].top, expected[i].top);
        EXPECT_EQ(seen[i].right, expected[i].right);
        EXPECT_EQ(seen[i].bottom, expected[i].bottom);
    }
    // The picture was taken before any move, while the dialog was 10 wide.
    EXPECT_NE(picture.find("width=\"10\" height=\"322\""), std::string::npos) << picture.substr(0, 200);
}

// Number fields added to a dialog: 901 a whole-number field over the whole
// 32-bit range, 902 one with only a maximum, 903 one with no range, 904 one
// whose integer range was then set through a float operation.
const ItemSuite* gItemSuite = nullptr;
// Init callback that creates four spin-edit items with the same rectangle and gives each a
// different range, as described above.
HostError AddNumberFields(DialogRef dialog)
{
    const ScreenRect rect{10, 10, 60, 30};
    const auto spin = [&](std::int32_t id) {
        return gDialogSuite->CreateItem(dialog, id, kSpinEditType, &rect, nullptr, nullptr);
    };
    ItemRef whole = spin(901);
    gItemSuite->SetMinIntValue(whole, INT32_MIN);
    gItemSuite->SetMaxIntValue(whole, INT32_MAX);
    gItemSuite->SetMaxIntValue(spin(902), 1000000);
    gItemSuite->SetIntValue(spin(903), 5);
    ItemRef changed = spin(904);
    gItemSuite->SetMinIntValue(changed, 0);
    gItemSuite->SetMaxFloatValue(changed, 100.0f);
    return kNoErr;
}

// A whole-number field takes what is typed as the integer that reading it
// gives, rounded half away from zero and held to its range and to the
// 32-bit range, and shows that integer; any other field keeps the fraction.
TEST_F(HostTest, AWholeNumberFieldShowsTheIntegerItReadsBack)
{
    // Cases worth tracing. "-2.5" becomes -3 because halves round away from zero. "16777216.5"
    // becomes 16777217, which a float cannot hold (2^24 + 1), so reading keeps double precision.
    // "3e9" and "-1e300" stop at the 32-bit limits. Field 902 has only a maximum, so "-1e12" stops
    // at INT32_MIN.
    gDialogSuite = Acquire<DialogSuite>("ADM Dialog Suite", 3);
    gItemSuite = Acquire<ItemSuite>("ADM Item Suite", 4);
    struct Case {
        std::int32_t id;
        const char* typed;
        const char* shown;
        std::int32_t read;
        double value;
    } cases[] = {
        {901, "12.6", "13", 13, 13},
        {901, "-2.5", "-3", -3, -3},
        {901, "2.4999", "2", 2, 2},
        {901, "16777216.5", "16777217", 16777217, 16777217},
        {901, "2147483646.5", "2147483647", 2147483647, 2147483647},
        {901, "3e9", "2147483647", 2147483647, 2147483647},
        {901, "-2147483648.4", "-2147483648", INT32_MIN, -2147483648.0},
        {901, "-1e300", "-2147483648", INT32_MIN, -2147483648.0},
        {902, "1e12", "1000000", 1000000, 1000000},
        {902, "-1e12", "-2147483648", INT32_MIN, -2147483648.0},
        {903, "12.6", "12.6", 13, 12.6},
        {904, "12.6", "12.6", 13, 12.6},
        {904, "1e9", "100", 100, 100},
    };
    // Each case types into a field and then reads the item's shown text, its integer value, its
    // stored value and its whole-number flag.
    host.Dialogs().Script([&](host::DialogSession& user) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " typed " + c.typed);
            EXPECT_TRUE(user.Type(c.id, c.typed));
            const host::Item& item = *user.dialog().Find(c.id);
            EXPECT_EQ(item.ValueText(), c.shown);
            EXPECT_EQ(item.IntValue(), c.read);
            EXPECT_EQ(item.value, c.value);
            // Only 901 and 902 count as whole-number fields. For 904, setting the maximum through
            // the float operation turns the flag off, so "12.6" keeps its fraction while the float
            // maximum of 100 still caps "1e9".
            EXPECT_EQ(item.wholeNumbers, c.id == 901 || c.id == 902);
        }
        user.Close();
    });
    EXPECT_EQ(gDialogSuite->Modal(host.Plugin(), "About Dialog", 16050, 0, AddNumberFields, nullptr), 2);
    // None of the typing or range setting broke a dialog rule.
    EXPECT_TRUE(host.Dialogs().Violations().empty());
}

TEST_F(HostTest, ADialogWithoutATemplateCannotBeRun)
{
    const DialogSuite* dialogs = Acquire<DialogSuite>("ADM Dialog Suite", 3);
    // The plug-in has no template for id 4242, so Modal returns -1 without running a dialog or
    // calling an init function.
    EXPECT_EQ(dialogs->Modal(host.Plugin(), "Nothing", 4242, 0, nullptr, nullptr), -1);
    EXPECT_TRUE(host.Dialogs().Runs().empty());
}

}  // namespace
