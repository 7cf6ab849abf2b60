// SPDX-License-Identifier: MIT
#include "WaylandPlugins.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <filesystem>
#include <system_error>

// Weighs each plugin by itself: a variable already set or a missing file skips that one alone,
// while a different Qt version or an unreadable program path drops both. Choices go into the
// environment, which Qt reads as its Wayland client starts, so this must run before the
// application object is made.
void ChooseWaylandPlugins()
{
#ifdef ARDELUME_WAYLAND_PLUGINS
    // The plugins are built against one Qt version's private classes (window/wayland/).
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0)
        return;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    const std::filesystem::path plugins = (program.parent_path() / ARDELUME_PLUGIN_RELATIVE_DIR).lexically_normal();
    struct TChoice {
        const char* Variable;
        const char* Key;
        const char* File;
    };
    static constexpr TChoice Choices[] {
        { "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "ardelume-shm",
            "wayland-graphics-integration-client/libardelume-shm.so" },
        { "QT_WAYLAND_DECORATION", "ardelume-dialog", "wayland-decoration-client/libardelume-dialog.so" },
    };
    bool found = false;
    for (const TChoice& choice : Choices) {
        // A variable set to an empty value still counts as set and is kept.
        if (qEnvironmentVariableIsSet(choice.Variable) || !std::filesystem::is_regular_file(plugins / choice.File, error))
            continue;
        qputenv(choice.Variable, choice.Key);
        found = true;
    }
    // One path serves both plugins, so a single chosen one is enough to add it.
    if (found)
        QCoreApplication::addLibraryPath(QString::fromStdString(plugins.string()));
#endif
}
