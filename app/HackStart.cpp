// SPDX-License-Identifier: MIT
#include "HackStart.h"

#include "DisplayCheck.h"
#include "ScreenHack.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {
/// Why drawing into another window cannot work here, or nothing if it can: it needs an X
/// display, and Wayland lets no program draw into another's window.
std::optional<std::string> WhyNoX(const TCommandLine& options)
{
    const std::string platform
        = !options.Platform.empty() ? options.Platform : qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    const char* what = options.Target == TCommandLine::TTarget::Root ? "--root" : "--window-id";
    if (platform.starts_with("wayland")
        || (options.Display.empty() && qEnvironmentVariableIsEmpty("DISPLAY")
            && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        return std::string(what) + " needs X11: on Wayland no program can draw into another program's window";
    if (options.Display.empty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::string(what) + " needs an X11 display, and DISPLAY is not set";
    return std::nullopt;
}
} // namespace

int RunScreenHack(const TCommandLine& options)
{
    if (const auto why = WhyNoX(options)) {
        PrintError(*why);
        return DisplayFailureExitCode;
    }
    std::uint32_t window = options.WindowId;
    if (options.Target == TCommandLine::TTarget::Root) {
        // A screensaver starts its hacks with --root and names its own window here.
        const QString named = qEnvironmentVariable("XSCREENSAVER_WINDOW");
        if (!named.isEmpty()) {
            const auto id = ParseWindowId(named.trimmed());
            if (!id) {
                PrintError(
                    "XSCREENSAVER_WINDOW='" + named.toStdString() + "' is not a window id (hex 0x... or decimal)");
                return UsageExitCode;
            }
            window = *id;
        }
    }
    std::string error;
    bool noSuchWindow = false;
    auto target = TForeignWindow::Open(
        options.Display.empty() ? nullptr : options.Display.c_str(), window, error, noSuchWindow);
    if (!target) {
        // A window id that names no window is a bad value on the command line.
        if (noSuchWindow && options.Target == TCommandLine::TTarget::WindowId)
            return PrintUsageError("--window-id: " + error);
        PrintError(error);
        return DisplayFailureExitCode;
    }
    // The hack holds the heat field and the canvas, over a megabyte, so it lives on the heap.
    const auto hack = std::make_unique<TScreenHack>(std::move(target), options.Model, options.BallsOn);
    // The window may have gone while the picture was first drawn.
    return hack->ExitCode() ? *hack->ExitCode() : QCoreApplication::exec();
}
