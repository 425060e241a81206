// The settings block after startup, and the options table that drives it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "settings/options.h"
#include "tests/plugin_fixture.h"

namespace kadrelle_test {
namespace {

// Every option's default, written out independently of the options table.
struct Default {
    const char* name;
    float value;
};
// Written by hand rather than taken from the options table, so a changed default in the table
// fails the startup test. Its names are also the full list the table must match.
constexpr Default kDefaults[] = {
    {"initialSize", 100}, {"initialAngle", 0}, {"twistAngle", 0}, {"shrinkFactorOrdered", 100},
    {"alternateAngle", 0}, {"dabShrinkPerDab", 100}, {"dabResizeHMin", 100}, {"dabResizeHMax", 100},
    {"dabResizeVMin", 100}, {"dabResizeVMax", 100}, {"dabAngleMin", 0}, {"dabAngleMax", 0},
    {"dabJitterHMin", 0}, {"dabJitterHMax", 0}, {"dabJitterVMin", 0}, {"dabJitterVMax", 0},
    {"randomCreate", 0}, {"expandSymbolDelete", 0}, {"dabRandomSymbols", 0}, {"dabPaletteOrder", 0},
    {"dabLinkResize", 1}, {"overlapPaint", 0}, {"paintAnywhere", 1}, {"dabAlignToDirection", 1},
    {"mirrorMode", 0}, {"brushShape", 0}, {"dabsApplyRate", 0}, {"dabsPerLayer", 0},
    {"paintOnTarget", 4}, {"hitTestMode", 7}, {"dialogPage", 1}, {"bristlesPerDab", 0},
    {"brushResize", 100}, {"brushWidth", 40}, {"brushHeight", 40}, {"edgeResize", 20},
    {"coreResize", 50}, {"bristleResizeH", 100}, {"bristleResizeV", 100}, {"pressureTwist", 0},
    {"pressureDabSize", 1}, {"pressureBristles", 1}, {"pressureWidth", 1}, {"pressureDabShift", 0},
    {"alignBristlesToDab", 1}, {"alignAngleEndpoint", 0}, {"syncBrushToDab", 1}, {"applyBristlesAndDab", 1},
    {"randomBristleCount", 0}, {"bristlesRandomSymbols", 0}, {"randomBrushHeight", 0}, {"randomBrushWidth", 0},
    {"interpolationAmount", 0}, {"brushSlant", 0}, {"presetIndex", 0}, {"interpolationTarget", 0},
};

TEST_F(PluginTest, AfterStartupEveryOptionHoldsItsDefault)
{
    // Startup must return kNoErr before gGlobals is read. Each default is then read through its
    // table entry and compared as a float.
    ASSERT_EQ(Startup(), kNoErr);
    for (const Default& d : kDefaults) {
        SCOPED_TRACE(d.name);
        const OptionInfo* option = FindOption(d.name);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(OptionValue(*gGlobals, *option), d.value);
    }
    // lastPoint is not an option, yet it starts at -999 in both coordinates rather than 0.
    EXPECT_EQ(gGlobals->lastPoint.h, -999.0f);
    EXPECT_EQ(gGlobals->lastPoint.v, -999.0f);
    // What has no default reads 0, from the zero-filled block.
    EXPECT_EQ(gGlobals->dialogBoundsValid, 0);
    EXPECT_EQ(gGlobals->dialogBoundsLeft, 0);
    EXPECT_EQ(gGlobals->dialogBoundsBottom, 0);
    EXPECT_EQ(gGlobals->currentPoint.h, 0.0f);
    EXPECT_EQ(gGlobals->currentPoint.v, 0.0f);
    EXPECT_EQ(gGlobals->dabCount, 0);
    EXPECT_EQ(gGlobals->hitRequest, 0);
}

// The table must name each option once, with nothing missing and nothing extra against kDefaults.
// Each default must lie within its own minimum and maximum.
TEST(Options, TheTableHoldsExactlyTheOptionsOfTheBlock)
{
    std::set<std::string> expected;
    for (const Default& d : kDefaults) expected.insert(d.name);
    std::set<std::string> listed;
    for (const OptionInfo& option : Options()) {
        // set::insert returns false for a name already present, which flags the duplicate.
        EXPECT_TRUE(listed.insert(option.name).second) << option.name << " listed twice";
        EXPECT_LE(option.minimum, option.defaultValue) << option.name;
        EXPECT_GE(option.maximum, option.defaultValue) << option.name;
    }
    EXPECT_EQ(listed, expected);
}

TEST(Options, OptionValuesReadAndWriteTheirOwnFieldOnly)
{
    // A zero-filled block, so a write that touched any field besides its own would show as
    // non-zero.
    Globals globals{};
    const OptionInfo* width = FindOption("brushWidth");
    const OptionInfo* shape = FindOption("brushShape");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(shape, nullptr);
    SetOptionValue(globals, *width, 12.5f);
    SetOptionValue(globals, *shape, 8.0f);
    EXPECT_EQ(globals.brushWidth, 12.5f);
    // 8.0f written to brushShape lands as the integer 8 and reads back as the float 8.
    EXPECT_EQ(globals.brushShape, 8);
    EXPECT_EQ(OptionValue(globals, *shape), 8.0f);
    // The neighbouring real fields are still 0 after both writes.
    EXPECT_EQ(globals.brushHeight, 0.0f);
    EXPECT_EQ(globals.brushResize, 0.0f);
    // Stroke state and the tool handle are not in the table, so FindOption returns null for them.
    EXPECT_EQ(FindOption("toolHandle"), nullptr) << "the stroke state and the tool are not options";
    EXPECT_EQ(FindOption("lastPoint"), nullptr);
}

// Above 2^24 not every integer is a float, and from 2^31 on no float is an
// int32: integer fields are read and written as integers, exactly.
TEST(Options, IntegerFlagAndIndexFieldsHoldEveryThirtyTwoBitIntegerExactly)
{
    struct Case {
        const char* field;
        std::int32_t value;
        float asFloat;  // what OptionValue reads: the nearest float
    } cases[] = {
        {"bristlesPerDab", 16777216, 16777216.0f},
        {"bristlesPerDab", 16777217, 16777216.0f},
        {"dabsPerLayer", -16777217, -16777216.0f},
        {"dialogPage", 2147483647, 2147483648.0f},
        {"dialogPage", -2147483647 - 1, -2147483648.0f},
        {"randomCreate", 16777217, 16777216.0f},
        {"paintAnywhere", -2147483647 - 1, -2147483648.0f},
        {"mirrorMode", 2147483647, 2147483648.0f},
        {"presetIndex", 16777219, 16777220.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        const OptionInfo* option = FindOption(c.field);
        ASSERT_NE(option, nullptr);
        Globals globals{};
        SetOptionInt(globals, *option, c.value);
        EXPECT_EQ(OptionInt(globals, *option), c.value);
        // Worked: 16777217 has no float, so it reads as 16777216. 16777219 lies halfway between
        // 16777218 and 16777220 and rounds to the even 16777220. 2147483647 reads as 2^31.
        EXPECT_EQ(OptionValue(globals, *option), c.asFloat);
        std::int32_t field = 0;
        // Reads the raw four bytes at the option's offset, showing the field holds the int32
        // exactly as written.
        std::memcpy(&field, reinterpret_cast<const unsigned char*>(&globals) + option->offset, sizeof field);
        EXPECT_EQ(field, c.value);
    }
}

TEST(Options, AFloatWrittenToAnIntegerFieldIsTruncatedAndHeldToTheThirtyTwoBitRange)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t kBefore = 7;  // what the field holds before the write
    struct Case {
        float written;
        std::int32_t stored;
    } cases[] = {
        {12.9f, 12},
        {-12.9f, -12},
        {16777216.0f, 16777216},
        {16777218.0f, 16777218},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, 2147483647},  // 2^31
        {1e30f, 2147483647},
        {kInf, 2147483647},
        {-2147483648.0f, -2147483647 - 1},
        {-2147483904.0f, -2147483647 - 1},  // the float below -2^31
        {-kInf, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), kBefore},  // no integer: the field is kept
    };
    // The same cases are run for bristlesPerDab, for the flag overlapPaint and for the popup
    // hitTestMode.
    for (const char* name : {"bristlesPerDab", "overlapPaint", "hitTestMode"}) {
        const OptionInfo* option = FindOption(name);
        ASSERT_NE(option, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.written));
            Globals globals{};
            SetOptionInt(globals, *option, kBefore);
            // Fractions are cut toward zero, and values past either end of int32, infinities
            // included, are held to that end. NaN has no integer, so the field keeps the 7 set
            // before it.
            SetOptionValue(globals, *option, c.written);
            EXPECT_EQ(OptionInt(globals, *option), c.stored);
        }
    }
}

TEST(Options, AnIntegerReadOfARealFieldTruncatesAndHoldsEveryFloatToTheThirtyTwoBitRange)
{
    const OptionInfo* width = FindOption("brushWidth");
    ASSERT_NE(width, nullptr);
    struct Case {
        float held;
        std::int32_t read;
    } cases[] = {
        {-12.9f, -12},
        {16777217.0f, 16777216},
        {3e9f, 2147483647},
        {-3e9f, -2147483647 - 1},
        {std::numeric_limits<float>::infinity(), 2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        Globals globals{};
        globals.brushWidth = c.held;
        // An integer read of a real field truncates and clamps the same way, but NaN reads as 0
        // rather than keeping any earlier value.
        EXPECT_EQ(OptionInt(globals, *width), c.read);
    }
    Globals globals{};
    // 16777217 has no float, so the real field takes 16777216.
    SetOptionInt(globals, *width, 16777217);
    EXPECT_EQ(globals.brushWidth, 16777216.0f) << "a real field holds the nearest float";
}

TEST(Options, SetDefaultsLeavesTheDialogBoundsAndTheStrokeStateAlone)
{
    Globals globals;
    // Every byte is filled with 0x5A, so each field starts non-zero and unlike any default. A
    // field SetDefaults leaves alone still matches the copy taken before the call.
    std::memset(&globals, 0x5A, sizeof globals);
    const Globals before = globals;
    SetDefaults(globals);
    EXPECT_EQ(globals.dialogBoundsLeft, before.dialogBoundsLeft);
    EXPECT_EQ(globals.dialogBoundsValid, before.dialogBoundsValid);
    // currentPoint is compared byte for byte as a whole HostPoint.
    EXPECT_EQ(std::memcmp(&globals.currentPoint, &before.currentPoint, sizeof(HostPoint)), 0);
    EXPECT_EQ(globals.dabCount, before.dabCount);
    EXPECT_EQ(globals.toolHandle, before.toolHandle);
    // The option fields and lastPoint are still reset to their defaults.
    EXPECT_EQ(globals.presetIndex, 0);
    EXPECT_EQ(globals.dialogPage, 1);
    EXPECT_EQ(globals.lastPoint.h, -999.0f);
}

}  // namespace
}  // namespace kadrelle_test
