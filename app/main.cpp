// SPDX-License-Identifier: MIT
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "ExitWatchdog.h"
#include "FireIcon.h"
#include "HackStart.h"
#include "StartGuard.h"
#include "Unit1.h"
#include "Utf8Locale.h"
#include "WaylandPlugins.h"

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {
/// The program's own window, as the program runs without arguments.
int RunWindow(int argc, char* argv[], const TCommandLine& options)
{
    // Qt would give the first window shown the caption that -qwindowtitle (or -title on X)
    // names; the window's caption is fixed, so Qt does not get to see that option.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (i > 0 && arg[0] == '-') {
            const char* name = arg + (arg[1] == '-' ? 2 : 1);
            if (std::strcmp(name, "qwindowtitle") == 0 || std::strcmp(name, "title") == 0) {
                ++i; // and its value
                continue;
            }
        }
        arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    // Declared before the application, so that its watch goes on until the application is
    // gone.
    TExitWatchdog watchdog;
    ChooseWaylandPlugins();
    BeginOpeningDisplay(count, arguments.data());
    QApplication application(count, arguments.data());
    EndOpeningDisplay();
    QApplication::setWindowIcon(FireIcon());
    // Ties the window to the installed desktop entry, and so to its name and icon, where the
    // desktop goes by the entry's name (Wayland) rather than the window's class.
    QGuiApplication::setDesktopFileName("io.github.ardelume.Ardelume");

    // The window holds the whole fire (its heat field alone is 282 kB), so it lives on the heap.
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->ModelType.SetItemIndex(options.Model);
    if (!options.BallsOn)
        form->CheckBox1.setChecked(false);
    form->show();
    EndShowingWindow();
    // The event loop ends when the last window closes, with code 0.
    const int code = QApplication::exec();
    Form1 = nullptr;
    // Taking down Qt's Wayland connection can hang (docs/design.md, ExitWatchdog); the window
    // is gone by then, and a couple of seconds are far more than a normal teardown takes.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        watchdog.Arm(code, std::chrono::seconds(2));
    form.reset();
    return code;
}

int Run(int argc, char* argv[])
{
    // Before any application object, which would say on standard error that it had to.
    ChooseUtf8CharacterType();
    // Without arguments there is nothing to parse, and the window opens at once.
    if (argc <= 1)
        return RunWindow(argc, argv, {});

    // The command line is read before any display is opened, so that --help and mistakes
    // need none; the parser's application object opens nothing.
    std::optional<TCommandLine> options;
    {
        int parserArgc = argc; // the application object keeps a reference to it
        QCoreApplication parsing(parserArgc, argv);
        const TParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
        if (!parsed.Options)
            return parsed.ExitCode;
        if (parsed.Options->Target != TCommandLine::TTarget::OwnWindow)
            return RunScreenHack(*parsed.Options);
        options = parsed.Options;
    }
    return RunWindow(argc, argv, *options);
}
} // namespace

int main(int argc, char* argv[])
{
    OpenStandardStreams();
    EnsureDescriptors();
    FitMemoryLimit();
    KeepSessionBusFromStarting();
    IgnoreBrokenPipes();
    // What the program's own code throws while it starts (a timer or shared memory that the
    // system refuses, memory that runs out) ends it with one line rather than an abort.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        DropHeldMessages();
        PrintError("out of memory");
    } catch (const std::exception& error) {
        DropHeldMessages();
        PrintError(error.what());
    }
    return 1;
}
