// The tool: registration at startup, its cursor, and the options request.
#include <cstring>

#include "host/resources.h"
#include "tests/plugin_fixture.h"

namespace kadrelle_test {
namespace {

TEST_F(PluginTest, StartupRegistersExactlyOneToolWithItsOwnGroupAndToolSet)
{
    // Startup must succeed before anything else here is checked, because the later lines read the
    // host's tool list.
    ASSERT_EQ(Startup(), kNoErr);
    // The count is asserted, not just expected, so a wrong count stops the test before Tools()[0]
    // is read from an empty list.
    ASSERT_EQ(host.Tools().size(), 1u);
    const host::ToolRecord& tool = host.Tools()[0];
    EXPECT_EQ(tool.name, "Kadrelle");
    EXPECT_EQ(tool.title, "Kadrelle");
    EXPECT_EQ(tool.tooltip, host::FindResourceString(16102));
    // The tooltip must equal resource string 16102 and must also be non-empty, so a missing
    // resource still fails even when both sides would be empty.
    EXPECT_FALSE(tool.tooltip.empty());
    EXPECT_EQ(tool.iconResourceId, 16051) << "list 16050, index 1";
    // -2 for both links is what the test's name takes to mean that the tool opens its own group
    // and its own tool set.
    EXPECT_EQ(tool.sameGroupAs, -2);
    EXPECT_EQ(tool.sameToolsetAs, -2);
    EXPECT_EQ(tool.options, 1);
    EXPECT_EQ(tool.helpId, 0);
}

TEST_F(PluginTest, EveryTrackCursorMessageSetsTheToolCursor)
{
    ASSERT_EQ(Startup(), kNoErr);
    // Three messages in a row raise the count of cursor sets by one each time. This shows the
    // cursor is set on every message, not once, and always to 16001.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(host.SendTool("AI Track Cursor", {10.0f, 20.0f}), kNoErr);
        EXPECT_EQ(host.CursorSets(), i);
        EXPECT_EQ(host.CurrentCursor(), 16001);
    }
}

TEST_F(PluginTest, ACursorThatCannotBeLoadedLeavesTheCursorAloneAndStillReturnsZero)
{
    ASSERT_EQ(Startup(), kNoErr);
    // Each case makes the cursor unloadable in one way: either the cursor resource is hidden, or a
    // named host operation fails once with the given error.
    struct Case {
        const char* name;
        host::Fault fault;
        bool hideCursor;
    } cases[] = {
        {"missing cursor resource", {}, true},
        {"no plug-in access", {"SP Access Suite/GetPluginAccess", 1, kBadParameterErr}, false},
        {"no platform information", {"SP Access Suite/GetAccessInfo", 1, kBadParameterErr}, false},
        {"no access suite", {"acquire/SP Access Suite", 1, kSuiteNotFoundErr}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults left from the previous case are cleared, so each case sees only its own fault.
        host.ClearFaults();
        // The first case has an empty operation and injects nothing; it relies on the hidden
        // resource alone. The later cases pass false, so the resource is back for them.
        if (!c.fault.operation.empty()) host.Inject(c.fault);
        host.HideCursorResource(c.hideCursor);
        // The host keeps counting across cases, so each case compares the count with its own value
        // taken before the message.
        const int before = host.CursorSets();
        EXPECT_EQ(host.SendTool("AI Track Cursor"), kNoErr);
        EXPECT_EQ(host.CursorSets(), before);
        // The failure is silent: the message still returns kNoErr and no error dialog is shown.
        EXPECT_TRUE(ErrorDialogs().empty());
    }
    // This is checked once after all cases: every suite acquired on the failing paths was
    // released.
    EXPECT_TRUE(host.SuitesBalanced());
}

TEST_F(PluginTest, TheOptionsDialogReturnsZeroOnOkAndStopOtherwise)
{
    ASSERT_EQ(Startup(), kNoErr);

    // Closed by its close box.
    EXPECT_EQ(host.SendTool("AI Edit Options"), kStopErr);
    ASSERT_EQ(host.Dialogs().Runs().size(), 1u);
    EXPECT_EQ(host.Dialogs().Runs()[0].name, "Tool Dialog 0");
    EXPECT_EQ(host.Dialogs().Runs()[0].resourceId, 16101);
    EXPECT_EQ(host.Dialogs().Runs()[0].result, 2);

    // Ended by its OK button, control 1.
    host.Dialogs().Script([](host::DialogSession& user) { EXPECT_TRUE(user.Press(1)); });
    EXPECT_EQ(host.SendTool("AI Edit Options"), kNoErr);
    EXPECT_EQ(host.Dialogs().Runs().back().result, 1);

    // Ended by Cancel, control 2.
    host.Dialogs().Script([](host::DialogSession& user) { EXPECT_TRUE(user.Press(2)); });
    EXPECT_EQ(host.SendTool("AI Edit Options"), kStopErr);
    EXPECT_EQ(host.Dialogs().Runs().back().result, 2);

    // A dialog that cannot be run counts as cancelled.
    host.Inject({"ADM Dialog Suite/Modal", 1, kBadParameterErr});
    EXPECT_EQ(host.SendTool("AI Edit Options"), kStopErr);

    EXPECT_TRUE(ErrorDialogs().empty()) << "\"STOP\" is never reported";
    EXPECT_TRUE(host.SuitesBalanced());
    // The dialog manager recorded no rule violations across all of these messages.
    EXPECT_TRUE(host.Dialogs().Violations().empty());
}

TEST_F(PluginTest, AManagerThatKeepsNoRunsKeepsNoneOfTheOpenings)
{
    ASSERT_EQ(Startup(), kNoErr);
    EXPECT_EQ(host.SendTool("AI Edit Options"), kStopErr);
    ASSERT_EQ(host.Dialogs().Runs().size(), 1u);
    // Turning keeping off also drops the run that was already kept.
    host.Dialogs().KeepRuns(false);
    EXPECT_TRUE(host.Dialogs().Runs().empty()) << "what it kept is let go";
    for (int i = 0; i < 3; ++i) {
        // Even i presses OK and odd i presses Cancel, so the three messages return kNoErr,
        // kStopErr and kNoErr, although no runs are kept.
        host.Dialogs().Script([i](host::DialogSession& user) { EXPECT_TRUE(user.Press(i % 2 == 0 ? 1 : 2)); });
        EXPECT_EQ(host.SendTool("AI Edit Options"), i % 2 == 0 ? kNoErr : kStopErr) << "the dialog runs as before";
    }
    EXPECT_TRUE(host.Dialogs().Runs().empty());
    // Keeping starts again from an empty list. The next unscripted run closes with result 2, which
    // shows the loop's last script was used up by its own run.
    host.Dialogs().KeepRuns(true);
    EXPECT_EQ(host.SendTool("AI Edit Options"), kStopErr);
    ASSERT_EQ(host.Dialogs().Runs().size(), 1u);
    EXPECT_EQ(host.Dialogs().Runs()[0].result, 2);
}

TEST_F(PluginTest, SelectAndDeselectDoNothing)
{
    ASSERT_EQ(Startup(), kNoErr);
    // A copy of the whole globals block is compared with memcmp after both messages, so any
    // changed byte fails the test.
    const Globals before = *gGlobals;
    EXPECT_EQ(host.SendTool("AI Select"), kNoErr);
    EXPECT_EQ(host.SendTool("AI Deselect"), kNoErr);
    EXPECT_EQ(std::memcmp(&before, gGlobals, sizeof(Globals)), 0);
    EXPECT_TRUE(host.Dialogs().Runs().empty());
    EXPECT_EQ(host.CursorSets(), 0);
}

TEST_F(PluginTest, TheOptionsDialogStopsWithoutTheSuitesItsControlsNeed)
{
    ASSERT_EQ(Startup(), kNoErr);
    // The cursor message stops acquiring at the list suite and reports it; a
    // message sent while its Error Dialog is open finds the suites it holds.
    host.Inject({"acquire/ADM List Suite", 1, -108});
    // The script writes this value, so it is read only after the cursor message that opened the
    // Error Dialog has returned.
    HostError inner = kNoErr;
    // This script drives the Error Dialog, the only dialog the cursor message opens here. The
    // nested options message runs inside it, and then the dialog is closed.
    host.Dialogs().Script([&](host::DialogSession& user) {
        inner = host.SendTool("AI Edit Options");
        user.Close();
    });
    EXPECT_EQ(host.SendTool("AI Track Cursor"), -108);
    EXPECT_EQ(inner, kStopErr);
    ASSERT_EQ(host.Dialogs().Runs().size(), 1u);
    EXPECT_EQ(host.Dialogs().Runs()[0].name, "Error Dialog") << "the options dialog did not open";
    // Suites stay balanced and the host records no violations after both the error path and the
    // nested message.
    EXPECT_TRUE(host.SuitesBalanced());
    EXPECT_TRUE(host.Violations().empty());
}

}  // namespace
}  // namespace kadrelle_test
