// SPDX-License-Identifier: MIT
// The window tests need an application object, made once for the whole run.

#include "ExitWatchdog.h"
#include "StartGuard.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does so while building) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so that its watch goes on until the application is gone.
    TExitWatchdog watchdog;
    // As the program does: on an X display with no session bus, Qt's accessibility would
    // have libdbus start one, a client of the display that outlives the test.
    KeepSessionBusFromStarting();
    QApplication application(argc, argv);
    const int code = RUN_ALL_TESTS();
    // Taking down Qt's Wayland connection can hang here as it can in the program
    // (docs/design.md, ExitWatchdog): the results are in by then.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        watchdog.Arm(code, std::chrono::seconds(2));
    return code;
}
