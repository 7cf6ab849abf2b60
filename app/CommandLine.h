// SPDX-License-Identifier: MIT
#pragma once

#include "FireModel.h"
#include "StartGuard.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

// The program's command line. Qt's own options (-platform, -display, -style, ...) are known
// to the parser, so that they pass as Qt defines them, but are left out of --help, which
// lists the program's own.

/// The exit code of a command line that cannot be followed.
inline constexpr int UsageExitCode = 2;

/// What the command line asks for.
struct TCommandLine {
    /// Where the fire goes: the program's own window, the root window (or the screensaver's
    /// window that XSCREENSAVER_WINDOW names), or an existing window given by its id, which
    /// wins where --root is given as well.
    enum class TTarget { OwnWindow, Root, WindowId };
    TTarget Target { TTarget::OwnWindow };
    /// The window for TTarget::WindowId.
    std::uint32_t WindowId { 0 };
    /// The balls' paths: MultiPhaseShift or Circular.
    int Model { MultiPhaseShift };
    bool BallsOn { true };
    /// Qt's -display and -platform, which drawing into another window follows too; empty if not given.
    std::string Display;
    std::string Platform;
};

/// Either the options to run with, or an exit code once the parser has printed what it had
/// to: the help or the version on standard output (code 0), or one line naming what is
/// wrong, with a hint to --help, on standard error (UsageExitCode).
struct TParsedCommandLine {
    std::optional<TCommandLine> Options;
    int ExitCode { 0 };
};

/// Parses `arguments` (the program's name first). Needs a QCoreApplication, for --help.
TParsedCommandLine ParseCommandLine(const QStringList& arguments);

/// A window id as X programs write it: hex with 0x, or decimal; none for 0 or anything else.
std::optional<std::uint32_t> ParseWindowId(const QString& text);

/// Prints "ardelume: <message>; try 'ardelume --help'" on standard error and returns UsageExitCode.
int PrintUsageError(const std::string& message);
