#include "DisplayCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {
QtMessageHandler Previous = nullptr;
QStringList Held;

void OneLineAndExit()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty())
        std::fputs("ardelume: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
    else
        std::fprintf(stderr,
            "ardelume: cannot open a display: none could be reached (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\")\n",
            display.constData(), wayland.constData());
    std::fflush(stderr);
    std::_Exit(DisplayFailureExitCode);
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // While the application object is being built, the only fatal message is the platform
    // plugin's, and the warnings before it only explain it.
    if (type == QtFatalMsg && message.contains("platform plugin"))
        OneLineAndExit();
    if (type == QtFatalMsg) {
        EndOpeningDisplay();
        if (Previous)
            Previous(type, context, message);
        std::abort();
    }
    Held.append(qFormatLogMessage(type, context, message));
}
} // namespace

void BeginOpeningDisplay() { Previous = qInstallMessageHandler(HoldOrFail); }

void EndOpeningDisplay()
{
    qInstallMessageHandler(Previous);
    for (const QString& line : std::as_const(Held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    Held.clear();
}
