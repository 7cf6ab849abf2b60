// SPDX-License-Identifier: MIT
#include "DisplayCheck.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {
QtMessageHandler Previous = nullptr;
QStringList Held;
/// The platforms that Qt was asked for (the -platform argument, or else QT_QPA_PLATFORM).
QString Requested;
/// What the platform plugins said about their failures, in the order they were tried.
QStringList Reasons;
QStringList Failed;

/// Whether the X display, the Wayland display, or both are named, as Qt reads them.
bool AnyDisplayNamed() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

[[noreturn]] void OneLineAndExit(const QString& reason)
{
    std::fprintf(stderr, "ardelume: cannot open a display: %s\n", qPrintable(reason));
    std::fflush(stderr);
    std::_Exit(DisplayFailureExitCode);
}

QString XReason(const QString& display)
{
    if (display.isEmpty())
        return "no X display is named (DISPLAY is not set)";
    return QString("the X display \"%1\" cannot be reached").arg(display);
}

QString WaylandReason()
{
    // libwayland's own rules: an absolute name is the socket itself, any other name (by
    // default "wayland-0") a socket in the runtime directory.
    const QString name = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "wayland-0" : qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.startsWith('/'))
        return QString("no Wayland compositor at \"%1\"").arg(name);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString("no Wayland compositor can be found for \"%1\": XDG_RUNTIME_DIR is not set").arg(name);
    if (!runtime.startsWith('/'))
        return QString("no Wayland compositor can be found for \"%1\": XDG_RUNTIME_DIR is \"%2\", not an absolute path")
            .arg(name, runtime);
    return QString("no Wayland compositor at \"%1/%2\"").arg(runtime, name);
}

/// The line for a start in which no platform could show the window; `fatal` is the last
/// thing the platform said.
[[noreturn]] void FailToOpen(const QString& fatal)
{
    const bool onlyTheDefault = Requested.isEmpty() && Failed == QStringList { "xcb" };
    if (onlyTheDefault && !AnyDisplayNamed())
        OneLineAndExit("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (Reasons.isEmpty()) {
        // The plugin itself gave up (eglfs, for one, without a device to draw on).
        const QStringList asked = Requested.split(';', Qt::SkipEmptyParts);
        const QString platform = asked.isEmpty() ? QString("default") : asked.first().section(':', 0, 0);
        OneLineAndExit(QString("the \"%1\" platform cannot start: %2").arg(platform, fatal.section('\n', 0, 0).trimmed()));
    }
    OneLineAndExit(Reasons.join("; "));
}

/// Learns from the platform plugins' warnings what was tried and why it failed.
void Learn(const QString& message)
{
    static const QRegularExpression notLoaded(R"re(Could not load the Qt platform plugin "([^"]*)")re");
    static const QRegularExpression notFound(R"re(Could not find the Qt platform plugin "([^"]*)")re");
    static const QRegularExpression noX(R"(^could not connect to display ?(.*)$)");
    if (const auto match = noX.match(message); match.hasMatch()) {
        Reasons.append(XReason(match.captured(1).trimmed()));
    } else if (const auto match = notLoaded.match(message); match.hasMatch()) {
        const QString platform = match.captured(1);
        Failed.append(platform);
        if (platform.startsWith("wayland"))
            Reasons.append(WaylandReason());
        else if (platform != "xcb")
            Reasons.append(QString("the \"%1\" platform cannot start").arg(platform));
    } else if (const auto match = notFound.match(message); match.hasMatch()) {
        Failed.append(match.captured(1));
        Reasons.append(QString("Qt has no \"%1\" platform").arg(match.captured(1)));
    }
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // While the application object is being built, a fatal message can only mean that the
    // platform could not be started, and the warnings before it explain why.
    if (type == QtFatalMsg)
        FailToOpen(message);
    Learn(message);
    Held.append(qFormatLogMessage(type, context, message));
}

void PassOnWaylandLog(const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qWarning("libwayland: %s", QByteArray(text).trimmed().constData());
}

/// Sends libwayland's messages through Qt's, where it would print one while connecting.
void RouteWaylandLog(const QString& requested)
{
    // libwayland prints when it cannot look for the compositor's socket at all; Qt tries
    // Wayland when asked to, or by itself when a Wayland display or session is named.
    const bool waylandTried = requested.contains("wayland")
        || (requested.isEmpty()
            && (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!waylandTried || runtime.startsWith('/') || qgetenv("WAYLAND_DISPLAY").startsWith('/'))
        return;
    // Loaded here only if it is installed, and left loaded: the Wayland plugin, where there
    // is one, uses this same library and so its handler. The program does not link it.
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    using TLogHandler = void (*)(const char*, va_list);
    if (auto* setHandler = library
            ? reinterpret_cast<void (*)(TLogHandler)>(dlsym(library, "wl_log_set_handler_client"))
            : nullptr)
        setHandler(PassOnWaylandLog);
}
} // namespace

void BeginOpeningDisplay(int argc, char* argv[])
{
    Requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            Requested = QString::fromLocal8Bit(argv[i + 1]);
    Previous = qInstallMessageHandler(HoldOrFail);
    RouteWaylandLog(Requested);
}

void EndOpeningDisplay()
{
    // A platform may start without a screen (linuxfb without a frame buffer) or with one that
    // Qt cannot draw on: it has no image format below 15 bits per pixel, and its painter
    // would then warn on every paint instead.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        OneLineAndExit(QString("the \"%1\" platform has no screen").arg(QGuiApplication::platformName()));
    if (screen->depth() < 15)
        OneLineAndExit(QString("the screen has %1 bits per pixel; the window needs 15 or more").arg(screen->depth()));
    qInstallMessageHandler(Previous);
    for (const QString& line : std::as_const(Held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    Held.clear();
}
