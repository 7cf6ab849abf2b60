// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {
// Checks how the screen saver's command line is read: the options in both spellings, mixed with
// Qt's own, and the window ids that are accepted or refused. The tests of whole command lines go
// through Parsed, which adds the program name and reports a refusal, and then compare the
// resulting fields. Window ids are also given straight to ParseWindowId, where a refusal is an
// empty optional.
struct TCase {
    const char* Name;
    QStringList Arguments;
    TCommandLine::TTarget Target;
    std::uint32_t WindowId;
    int Model;
    bool BallsOn;
};

TCommandLine Parsed(const QStringList& arguments)
{
    // The parser gets a full argument list, so a program name has to stand first, as in argv.
    const TParsedCommandLine parsed = ParseCommandLine(QStringList { "ardelume" } + arguments);
    EXPECT_TRUE(parsed.Options) << "refused: " << arguments.join(' ').toStdString();
    // The expectation above does not stop the test, so a refused line goes on with default options
    // instead of reading an empty optional.
    return parsed.Options.value_or(TCommandLine {});
}

// Each option must reach the options it stands for, in both spellings, and Qt's own options
// must pass without changing ours (a Qt option taken for one of ours, or one of ours
// swallowed as a Qt option's value, shows here).
TEST(CommandLine, EveryOptionReachesWhatItStandsFor)
{
    using enum TCommandLine::TTarget;
    // The hexadecimal and decimal rows name the same window, 0x1a00003 being 27262979. Rows
    // without a window id expect 0, so an id set by mistake shows too.
    const TCase cases[] = {
        { "nothing but Qt's options", { "-platform", "xcb", "-style=fusion", "-reverse" }, OwnWindow, 0,
            MultiPhaseShift, true },
        { "--root", { "--root" }, Root, 0, MultiPhaseShift, true },
        { "-root", { "-root" }, Root, 0, MultiPhaseShift, true },
        { "--window-id in hex", { "--window-id", "0x1a00003" }, WindowId, 0x1a00003, MultiPhaseShift, true },
        { "-window-id in decimal", { "-window-id", "27262979" }, WindowId, 27262979, MultiPhaseShift, true },
        { "--window-id=", { "--window-id=0X2A" }, WindowId, 0x2a, MultiPhaseShift, true },
        { "decimal with a leading zero is not octal", { "-window-id", "010" }, WindowId, 10, MultiPhaseShift, true },
        { "--model circular", { "--model", "circular" }, OwnWindow, 0, Circular, true },
        { "-model multi-phase", { "-model", "multi-phase" }, OwnWindow, 0, MultiPhaseShift, true },
        { "--no-balls", { "--no-balls" }, OwnWindow, 0, MultiPhaseShift, false },
        { "all of them as xscreensaver writes them", { "-root", "-model", "circular", "-no-balls" }, Root, 0, Circular,
            false },
        { "xscreensaver's preview: the window id wins over -root", { "-root", "-window-id", "0x60000b" }, WindowId,
            0x60000b, MultiPhaseShift, true },
        { "the window id wins, given first", { "--window-id=7", "--root" }, WindowId, 7, MultiPhaseShift, true },
        { "Qt's options between ours", { "-display", ":3", "-window-id", "0x5", "-qwindowtitle", "x", "--no-balls" },
            WindowId, 5, MultiPhaseShift, false },
    };
    for (const TCase& c : cases) {
        // Adds the row's name to a failure message, since the checks below are the same for each
        // row.
        SCOPED_TRACE(c.Name);
        const TCommandLine options = Parsed(c.Arguments);
        EXPECT_EQ(options.Target, c.Target);
        EXPECT_EQ(options.WindowId, c.WindowId);
        EXPECT_EQ(options.Model, c.Model);
        EXPECT_EQ(options.BallsOn, c.BallsOn);
    }
}

// Drawing into another window follows Qt's -display and -platform as Qt would.
TEST(CommandLine, KeepsQtsDisplayAndPlatform)
{
    const TCommandLine options = Parsed({ "-platform", "wayland", "--display", "remote:1", "--root" });
    EXPECT_EQ(options.Platform, "wayland");
    EXPECT_EQ(options.Display, "remote:1");
}

// The whole text must be a number from 1 to 0xFFFFFFFF, in decimal or after 0x or 0X; signs,
// spaces and trailing characters are refused.
TEST(CommandLine, ReadsWindowIdsAsXProgramsWriteThem)
{
    // 0xFFFFFFFF is the last value that fits 32 bits and 0x100000000 the first that does not. The
    // last text is a digit outside ASCII, which a test for Unicode digits would let through.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = { { "0x400001", 0x400001 },
        { "0XFFFFFFFF", 0xFFFFFFFFu }, { "4194305", 4194305 }, { "0", std::nullopt }, { "0x", std::nullopt },
        { "0x100000000", std::nullopt }, { "-5", std::nullopt }, { "+5", std::nullopt }, { " 5", std::nullopt },
        { "5x", std::nullopt }, { "0x12g", std::nullopt }, { "", std::nullopt }, { "٣", std::nullopt } };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseWindowId(QString::fromUtf8(text)), expected) << "'" << text << "'";
}
} // namespace
