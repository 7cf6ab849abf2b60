// SPDX-License-Identifier: MIT
#include "WaylandPlugins.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <dlfcn.h>
#include <link.h>

namespace {
// Says why Qt's own frame shows where the program's plugins would have been chosen, and
// which were; silent unless asked for (QT_LOGGING_RULES="ardelume.wayland.info=true").
Q_LOGGING_CATEGORY(WaylandPluginLog, "ardelume.wayland", QtWarningMsg)

#ifdef ARDELUME_WAYLAND_PLUGINS
/// Whether Qt may take its Wayland platform: named in QT_QPA_PLATFORM, or left to Qt in a
/// Wayland session. Elsewhere the plugins are never loaded, so there is nothing to check.
bool WaylandAhead()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return qgetenv("QT_QPA_PLATFORM").contains("wayland");
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

/// The version of the Qt Wayland client library that the plugins would be loaded with, as its
/// file is named (libQt6WaylandClient.so.6.8.2), or empty where there is none. The library is
/// let go again: the program itself does not use it.
std::string WaylandClientVersion()
{
    void* library = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return {};
    std::string version;
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        std::error_code error;
        const std::string file = std::filesystem::canonical(map->l_name, error).filename().string();
        constexpr std::string_view Prefix = "libQt6WaylandClient.so.";
        if (!error && file.starts_with(Prefix))
            version = file.substr(Prefix.size());
    }
    dlclose(library);
    return version;
}
#endif
} // namespace

void ChooseWaylandPlugins()
{
#ifdef ARDELUME_WAYLAND_PLUGINS
    if (!WaylandAhead())
        return;
    // The plugins derive from Qt's private classes, which hold for the one version of Qt and
    // of its Wayland client that they were built against.
    const std::string client = WaylandClientVersion();
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0 || client != ARDELUME_WAYLAND_QT_VERSION) {
        qCInfo(WaylandPluginLog,
            "Qt's own Wayland frame: the program's plugins are built for Qt %s with its Wayland client %s, "
            "this is Qt %s with %s",
            QT_VERSION_STR, ARDELUME_WAYLAND_QT_VERSION, qVersion(),
            client.empty() ? "no Wayland client library" : ("its Wayland client " + client).c_str());
        return;
    }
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
#ifdef ARDELUME_WAYLAND_SHM_PLUGIN
        { "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "ardelume-shm",
            "wayland-graphics-integration-client/libardelume-shm.so" },
#endif
        { "QT_WAYLAND_DECORATION", "ardelume-dialog", "wayland-decoration-client/libardelume-dialog.so" },
    };
    bool found = false;
    for (const TChoice& choice : Choices) {
        if (qEnvironmentVariableIsSet(choice.Variable)) {
            qCInfo(WaylandPluginLog, "%s is set: not %s", choice.Variable, choice.Key);
        } else if (!std::filesystem::is_regular_file(plugins / choice.File, error)) {
            qCInfo(WaylandPluginLog, "not %s: %s is missing", choice.Key, (plugins / choice.File).c_str());
        } else {
            qCInfo(WaylandPluginLog, "%s=%s, from %s", choice.Variable, choice.Key, plugins.c_str());
            qputenv(choice.Variable, choice.Key);
            found = true;
        }
    }
    if (found)
        QCoreApplication::addLibraryPath(QString::fromStdString(plugins.string()));
#endif
}
