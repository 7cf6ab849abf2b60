# SPDX-License-Identifier: MIT
# Wayland's client library, through pkg-config, as the GLOBAL imported target
# WaylandClient::WaylandClient.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT TARGET WaylandClient::WaylandClient)
    pkg_check_modules(WaylandClient_PC QUIET IMPORTED_TARGET GLOBAL wayland-client)
    if(TARGET PkgConfig::WaylandClient_PC)
        add_library(WaylandClient::WaylandClient ALIAS PkgConfig::WaylandClient_PC)
    endif()
endif()
set(WaylandClient_VERSION ${WaylandClient_PC_VERSION})
set(WaylandClient_TARGET)
if(TARGET WaylandClient::WaylandClient)
    set(WaylandClient_TARGET WaylandClient::WaylandClient)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(WaylandClient REQUIRED_VARS WaylandClient_TARGET VERSION_VAR WaylandClient_VERSION
    REASON_FAILURE_MESSAGE "pkg-config finds no wayland-client (libwayland-dev)")
