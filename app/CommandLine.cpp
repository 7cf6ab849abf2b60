// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Qt's options as QGuiApplication, QApplication and the X platform take them: those with
// a value, then the switches.
constexpr const char* QtValueOptions[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name",
    "style", "stylesheet", "qmljsdebugger", "dialogs", "fontengine", "visual" };
constexpr const char* QtSwitches[] = { "reverse", "widgetcount", "sync", "nograb", "dograb", "testability" };
/// The longest echo of an argument in a message: a line of 80 characters with the rest.
constexpr qsizetype LongestEcho = 40;

/// `text` as the messages quote it: cut after LongestEcho characters.
std::string Shortened(const QString& text)
{
    if (text.size() <= LongestEcho)
        return text.toStdString();
    return text.left(LongestEcho).toStdString() + "... (" + std::to_string(text.size()) + " characters)";
}

/// Writes `text` on standard output: 0 if it was all written, or 1 with one line on standard
/// error saying why not (a full disk, a closed pipe).
int WriteOut(const QByteArray& text, const char* what)
{
    errno = 0;
    const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout)
            == static_cast<std::size_t>(text.size())
        && std::fflush(stdout) == 0;
    if (written)
        return 0;
    const int error = errno;
    PrintError(std::string("cannot write ") + what + " on standard output"
        + (error ? std::string(": ") + std::strerror(error) : std::string()));
    return 1;
}
} // namespace

int PrintUsageError(const std::string& message)
{
    PrintError(message + "; try 'ardelume --help'");
    return UsageExitCode;
}

std::optional<std::uint32_t> ParseWindowId(const QString& text)
{
    const bool hex = text.startsWith("0x", Qt::CaseInsensitive);
    const QString digits = hex ? text.mid(2) : text;
    // toULongLong would also take a sign, spaces and, without 0x, an octal 0 prefix; an id
    // is plain digits.
    const auto isDigit = [hex](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (hex && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
    };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok || value == 0 || value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

TParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Ardelume: an animated fire, in its own window or in one of the X display's.");
    // xscreensaver and its users write -root and -window-id, with one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption: it adds --help-all, which would list Qt's options, and Qt prints
    // that list only when it handles --help itself.
    const QCommandLineOption help({ "h", "help", "?" }, "Show this help and exit.");
    parser.addOption(help);
    const QCommandLineOption version({ "v", "version" }, "Show the version and exit.");
    parser.addOption(version);
    const QCommandLineOption root(
        "root", "Draw on the root window, or on the screensaver's window that XSCREENSAVER_WINDOW names.");
    const QCommandLineOption windowId(
        "window-id", "Draw into the existing X window <id> (hex 0x... or decimal).", "id");
    const QCommandLineOption model("model", "The fire balls' paths: multi-phase (the default) or circular.", "paths");
    const QCommandLineOption noBalls("no-balls", "Start with the fire balls off.");
    parser.addOptions({ root, windowId, model, noBalls });
    for (const char* name : QtValueOptions) {
        QCommandLineOption option(name, "Qt's own option.", "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QtSwitches) {
        QCommandLineOption option(name, "Qt's own option.");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments)) {
        // Qt's text names every unknown option, however many there are: one is enough.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            std::string error = "unknown option '" + Shortened(unknown.constFirst()) + "'";
            if (unknown.size() > 1)
                error += " (and " + std::to_string(unknown.size() - 1) + " more)";
            return { std::nullopt, PrintUsageError(error) };
        }
        // Qt words its errors as sentences of their own ("Missing value after '-x'."); the
        // program's messages follow its name in lower case, with no full stop.
        QString error = parser.errorText();
        if (error.endsWith('.'))
            error.chop(1);
        if (!error.isEmpty())
            error[0] = error[0].toLower();
        return { std::nullopt, PrintUsageError(error.toStdString()) };
    }
    if (parser.isSet(help)) {
        // Qt's usage line names the program as it was typed (./build/app/ardelume); it is
        // "ardelume" wherever it was started from.
        QString text = parser.helpText();
        const qsizetype options = text.indexOf(" [options]");
        if (text.startsWith("Usage: ") && options > 0)
            text.replace(0, options, "Usage: ardelume");
        return { std::nullopt, WriteOut(text.toLocal8Bit(), "the help") };
    }
    if (parser.isSet(version))
        return { std::nullopt, WriteOut("Ardelume " ARDELUME_VERSION "\n", "the version") };
    if (!parser.positionalArguments().isEmpty())
        return { std::nullopt,
            PrintUsageError("unexpected argument '" + Shortened(parser.positionalArguments().constFirst()) + "'") };

    TCommandLine options;
    // xscreensaver's settings start a hack's preview with both, --root and --window-id of the
    // preview's window; the window id wins.
    if (parser.isSet(root))
        options.Target = TCommandLine::TTarget::Root;
    if (parser.isSet(windowId)) {
        const QString text = parser.value(windowId);
        const auto id = ParseWindowId(text);
        if (!id)
            return { std::nullopt,
                PrintUsageError("--window-id: '" + Shortened(text) + "' is not a window id (hex 0x... or decimal)") };
        options.Target = TCommandLine::TTarget::WindowId;
        options.WindowId = *id;
    }
    if (parser.isSet(model)) {
        const QString paths = parser.value(model);
        if (paths == "multi-phase")
            options.Model = MultiPhaseShift;
        else if (paths == "circular")
            options.Model = Circular;
        else
            return { std::nullopt,
                PrintUsageError("--model: '" + Shortened(paths) + "' is neither multi-phase nor circular") };
    }
    options.BallsOn = !parser.isSet(noBalls);
    options.Display = parser.value("display").toStdString();
    options.Platform = parser.value("platform").toStdString();
    return { options, 0 };
}
