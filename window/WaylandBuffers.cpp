// SPDX-License-Identifier: MIT
#include "WaylandBuffers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <filesystem>
#include <system_error>

// Touches Qt's state only after every check has passed, so an early return leaves the library
// paths and the environment as they were.
void ChooseWaylandBuffers()
{
#ifdef ARDELUME_SHM_BUFFERS
    // The plugin is built against one Qt version's private classes (window/wayland/).
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0 || qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return;
    std::error_code error;
    // The link gives the program's real path whatever the working directory; a failed read lands
    // in error instead of throwing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    const std::filesystem::path plugins = program.parent_path() / ARDELUME_PLUGIN_RELATIVE_DIR;
    if (!std::filesystem::is_regular_file(plugins / "wayland-graphics-integration-client" / "libardelume-shm.so", error))
        return;
    // Qt searches a folder per plugin type under each library path, so the parent is added.
    QCoreApplication::addLibraryPath(QString::fromStdString(plugins.lexically_normal().string()));
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "ardelume-shm");
#endif
}
