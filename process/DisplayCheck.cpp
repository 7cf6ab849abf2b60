// SPDX-License-Identifier: MIT
#include "DisplayCheck.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>
// Last: Xlib's macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h>

namespace {
QtMessageHandler Previous = nullptr;
/// Opening: the application object is being made; Showing: the first window; Running: after.
enum class TPhase { Opening, Showing, Running };
TPhase Phase = TPhase::Opening;
QStringList Held;
/// The platforms that Qt was asked for (the -platform argument, or else QT_QPA_PLATFORM).
QString Requested;
/// What the platform plugins said about their failures, in the order they were tried.
QStringList Reasons;
QStringList Failed;

/// Whether the X display, the Wayland display, or both are named, as Qt reads them.
bool AnyDisplayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Libraries write to descriptor 2 past Qt's messages (fontconfig's dozens of lines, short of
// memory, for one): while the program starts, that descriptor is a memory file, whose text
// goes to the real standard error once the window is shown, and nowhere when the start fails
// with a line of the program's own.
int RealError = -1;
int StartText = -1;
/// Where a signal handler writes.
volatile int LineDescriptor = STDERR_FILENO;

extern "C" void __sanitizer_set_report_fd(void*) __attribute__((weak));

void HoldStandardError()
{
    std::fflush(stderr);
    RealError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    StartText = RealError >= 0 ? memfd_create("ardelume-start-messages", MFD_CLOEXEC) : -1;
    if (StartText < 0 || dup2(StartText, STDERR_FILENO) < 0) {
        if (StartText >= 0)
            close(StartText);
        if (RealError >= 0)
            close(RealError);
        RealError = StartText = -1;
        return;
    }
    LineDescriptor = RealError;
    // A sanitizer's report goes where it would have gone.
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(RealError)));
}

/// Puts the real standard error back, with what was written meanwhile if `replay`.
void ReleaseStandardError(bool replay)
{
    if (RealError < 0)
        return;
    std::fflush(stderr);
    dup2(RealError, STDERR_FILENO);
    LineDescriptor = STDERR_FILENO;
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(STDERR_FILENO)));
    if (replay && lseek(StartText, 0, SEEK_SET) == 0) {
        char text[4096];
        for (ssize_t got; (got = read(StartText, text, sizeof text)) > 0;)
            if (write(STDERR_FILENO, text, static_cast<std::size_t>(got)) != got)
                break;
    }
    close(StartText);
    close(RealError);
    RealError = StartText = -1;
}

[[noreturn]] void OneLineAndExit(const QString& reason)
{
    ReleaseStandardError(false);
    std::fprintf(stderr, "ardelume: cannot open a display: %s\n", qPrintable(reason));
    std::fflush(stderr);
    std::_Exit(DisplayFailureExitCode);
}

void PassOnHeld()
{
    ReleaseStandardError(true);
    for (const QString& line : std::as_const(Held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    Held.clear();
}

// A connection of the program's own to the X display that Qt is about to connect to, made
// first and kept while the program runs: it hears the server's refusal, which libxcb would
// print past Qt's messages, it finds the visual that -visual names, and it tells whether the
// server has gone, while Qt, whose connection set-up does not survive that, is connecting,
// and when Qt warns of what follows from that.
xcb_connection_t* Probe = nullptr;
int ProbeDescriptor = -1;
/// "the X display \":N\"", for the lines.
std::string XLabel;
std::string LostXLine;
struct sigaction PreviousFaultAction { };

/// How long a failure that may come from the server's end waits for the probe to see it.
constexpr int WaitForServerEndMs = 200;

/// Whether the X server at the other end of the probe has closed the connection, waiting for
/// that up to `waitMs`. Safe in a signal handler.
bool XServerGone(int waitMs = 0)
{
    if (ProbeDescriptor < 0)
        return false;
    const int saved = errno;
    // The server's end closes as the server exits, which may come a moment after the end of
    // Qt's connection.
    pollfd end { ProbeDescriptor, POLLIN | POLLRDHUP, 0 };
    bool gone = false;
    if (poll(&end, 1, waitMs) > 0) {
        char byte = 0;
        const ssize_t got = recv(ProbeDescriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        gone = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    errno = saved;
    return gone;
}

/// A segmentation fault while Qt connects is Qt's set-up meeting a server that has gone: the
/// program says so and ends, with no core. Any other fault is left to the handler before.
void OnFaultWhileConnecting(int, siginfo_t*, void*)
{
    if (XServerGone(WaitForServerEndMs)) {
        [[maybe_unused]] const ssize_t written = write(LineDescriptor, LostXLine.data(), LostXLine.size());
        _exit(DisplayFailureExitCode);
    }
    // Returning runs the faulting instruction again, under the handler that was there before.
    sigaction(SIGSEGV, &PreviousFaultAction, nullptr);
}

int OnXIOError(Display*) { LoseConnection(XLabel.empty() ? "the X display" : XLabel.c_str()); }

/// Whether Qt will try X first: it tries Wayland first where a Wayland display or session is
/// named, unless a platform is asked for.
bool XTriedFirst(const QString& requested)
{
    if (requested.isEmpty())
        return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland";
    return requested.startsWith("xcb");
}

/// The value of Qt's -visual option, or null.
const char* AskedVisual(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "-visual") == 0 || qstrcmp(argv[i], "--visual") == 0)
            return argv[i + 1];
    return nullptr;
}

bool ScreenHasVisual(const xcb_screen_t* screen, std::uint32_t visual)
{
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == visual)
                return true;
    return false;
}

/// Connects the probe, and fails where the server refuses the connection or lacks the visual.
void ProbeX(int argc, char* argv[])
{
    QByteArray name = qgetenv("DISPLAY");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "-display") == 0 || qstrcmp(argv[i], "--display") == 0)
            name = argv[i + 1];
    if (name.isEmpty())
        return;
    XLabel = "the X display \"" + name.toStdString() + "\"";
    LostXLine = "ardelume: lost the connection to " + XLabel + "\n";
    int screenNumber = 0;
    std::string reason;
    xcb_connection_t* connection = ConnectToX(name.constData(), &screenNumber, reason);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        // Where the server cannot be reached at all, Qt's own attempt says why.
        if (!reason.empty())
            OneLineAndExit(QString("%1 refused the connection: %2")
                               .arg(QString::fromStdString(XLabel), QString::fromStdString(reason)));
        return;
    }
    if (const char* asked = AskedVisual(argc, argv)) {
        // As Qt reads it: hex with 0x, octal with 0, or decimal.
        bool ok = false;
        const uint visual = QByteArray(asked).toUInt(&ok, 0);
        auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screen.rem; ++i)
            xcb_screen_next(&screen);
        if (ok && (!screen.rem || !ScreenHasVisual(screen.data, visual))) {
            xcb_disconnect(connection);
            OneLineAndExit(QString("the X screen has no visual %1 (-visual)").arg(QString::fromLocal8Bit(asked)));
        }
    }
    Probe = connection;
    ProbeDescriptor = xcb_get_file_descriptor(connection);
    struct sigaction guard { };
    guard.sa_sigaction = OnFaultWhileConnecting;
    guard.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&guard.sa_mask);
    sigaction(SIGSEGV, &guard, &PreviousFaultAction);
}

/// Once the window is shown, Qt's connection reports its own loss; the probe stays open to
/// tell the warnings that follow from that loss.
void EndFaultGuard()
{
    if (Probe)
        sigaction(SIGSEGV, &PreviousFaultAction, nullptr);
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
    const QString name
        = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "wayland-0" : qEnvironmentVariable("WAYLAND_DISPLAY");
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
    if (XServerGone(WaitForServerEndMs))
        LoseConnection(XLabel.c_str());
    if (Reasons.isEmpty() && Failed.contains("xcb"))
        // Found, but it could not be loaded (short of memory), or it gave up connecting.
        OneLineAndExit(QString("Qt's \"xcb\" platform could not be loaded or could not connect to %1")
                           .arg(QString::fromStdString(XLabel.empty() ? std::string("the X display") : XLabel)));
    if (Reasons.isEmpty()) {
        // The plugin itself gave up (eglfs, for one, without a device to draw on).
        const QStringList asked = Requested.split(';', Qt::SkipEmptyParts);
        const QString platform = asked.isEmpty() ? QString("default") : asked.first().section(':', 0, 0);
        OneLineAndExit(
            QString("the \"%1\" platform cannot start: %2").arg(platform, fatal.section('\n', 0, 0).trimmed()));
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
    // Qt says so from its event thread and from the main thread, and then Xlib says so too.
    if (message.startsWith("The X11 connection broke"))
        LoseConnection(XLabel.empty() ? "the X display" : XLabel.c_str());
    if (message.startsWith("The Wayland connection broke") || message.startsWith("The Wayland connection experienced"))
        LoseConnection("the Wayland compositor");
    // Qt goes on after a thread that it could not start, and waits for it for ever (taking its
    // X connection down, for one).
    if (message.startsWith("QThread::start: Thread creation error")) {
        ReleaseStandardError(false);
        std::fputs("ardelume: Qt cannot start a thread (too little memory, or too many processes)\n", stderr);
        std::fflush(stderr);
        std::_Exit(DisplayFailureExitCode);
    }
    // What Qt warns of once the X server has gone (shared memory it cannot attach, for one)
    // follows from that. Qt's X warnings may come a moment before the server's end reaches
    // the probe, so those wait for it a little.
    const bool aboutX = context.category && qstrncmp(context.category, "qt.qpa.xcb", 10) == 0;
    if (type != QtDebugMsg && type != QtInfoMsg && XServerGone(aboutX ? WaitForServerEndMs : 0))
        LoseConnection(XLabel.c_str());
    if (Phase == TPhase::Running) {
        if (Previous)
            Previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    // While the application object is being built, a fatal message can only mean that the
    // platform could not be started, and the warnings before it explain why.
    if (type == QtFatalMsg && Phase == TPhase::Opening)
        FailToOpen(message);
    Learn(message);
    Held.append(qFormatLogMessage(type, context, message));
    if (type == QtFatalMsg)
        PassOnHeld(); // Qt aborts next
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
    if (auto* setHandler
        = library ? reinterpret_cast<void (*)(TLogHandler)>(dlsym(library, "wl_log_set_handler_client")) : nullptr)
        setHandler(PassOnWaylandLog);
}
} // namespace

void BeginOpeningDisplay(int argc, char* argv[])
{
    Requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            Requested = QString::fromLocal8Bit(argv[i + 1]);
    // It shows Vulkan surfaces only, and says so, but runs on showing nothing of a window
    // that its widgets paint with Qt's raster painter.
    if (Requested.section(';', 0, 0).section(':', 0, 0) == "vkkhrdisplay")
        OneLineAndExit("the \"vkkhrdisplay\" platform shows only Vulkan surfaces, and the window is painted by Qt's "
                       "raster painter");
    Phase = TPhase::Opening;
    HoldStandardError();
    Previous = qInstallMessageHandler(HoldOrFail);
    RouteWaylandLog(Requested);
    // Qt puts a handler of its own in place once it has opened the display, which prints its
    // line before Xlib's; this one stands while it opens it.
    XSetIOErrorHandler(OnXIOError);
    if (XTriedFirst(Requested))
        ProbeX(argc, argv);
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
    // Qt takes any factor, and at none, or at a thousand, makes a window of no pixels, or of
    // more than memory holds.
    const qreal ratio = screen->devicePixelRatio();
    if (!(ratio >= LowestScaleFactor && ratio <= HighestScaleFactor)) {
        const QString asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
            ? QString(" (QT_SCALE_FACTOR is \"%1\")").arg(qEnvironmentVariable("QT_SCALE_FACTOR"))
            : QString();
        OneLineAndExit(QString("the screen's scale factor would be %1%2; the window is shown at %3 to %4")
                           .arg(ratio)
                           .arg(asked)
                           .arg(LowestScaleFactor)
                           .arg(HighestScaleFactor));
    }
    Phase = TPhase::Showing;
}

void DropHeldMessages()
{
    ReleaseStandardError(false);
    Held.clear();
}

void EndShowingWindow()
{
    EndFaultGuard();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        XSetIOErrorHandler(OnXIOError);
    Phase = TPhase::Running;
    PassOnHeld();
}

xcb_connection_t* ConnectToX(const char* display, int* screen, std::string& refusal)
{
    // libxcb writes the server's reason for a refusal straight to descriptor 2: here, into a
    // pipe (the reason is one short string, far less than a pipe holds).
    int reasonPipe[2];
    const int savedError = dup(STDERR_FILENO);
    const bool capturing = savedError >= 0 && pipe(reasonPipe) == 0;
    if (capturing)
        dup2(reasonPipe[1], STDERR_FILENO);
    xcb_connection_t* connection = xcb_connect(display, screen);
    QByteArray reason;
    if (capturing) {
        dup2(savedError, STDERR_FILENO);
        close(reasonPipe[1]);
        char text[512];
        for (ssize_t got; (got = read(reasonPipe[0], text, sizeof text)) > 0;)
            reason.append(text, got);
        close(reasonPipe[0]);
    }
    if (savedError >= 0)
        close(savedError);
    refusal = reason.simplified().toStdString();
    return connection;
}

void LoseConnection(const char* what)
{
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) {
        ReleaseStandardError(false);
        std::fprintf(stderr, "ardelume: lost the connection to %s\n", what);
        std::fflush(stderr);
        std::_Exit(DisplayFailureExitCode);
    }
    // Another thread is saying it, and ends the program.
    for (;;)
        pause();
}
