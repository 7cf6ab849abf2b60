# SPDX-License-Identifier: MIT
# The private headers of Qt's Wayland client (qt6-wayland-private-dev), whose classes the
# Wayland plugins derive from on Qt 6.8 and later; linked as Qt6::WaylandClientPrivate. Qt 6.4's
# are in no Debian package; the plugins declare those classes themselves (QtWaylandClient64.h).
include(${CMAKE_CURRENT_LIST_DIR}/QtPrivateHeaders.cmake)
ardelume_qt_private_header(WaylandClient QtWaylandClient/private/qwaylandabstractdecoration_p.h
    QtWaylandClientPrivate_HEADER)
set(QtWaylandClientPrivate_VERSION ${Qt6WaylandClient_VERSION})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QtWaylandClientPrivate REQUIRED_VARS QtWaylandClientPrivate_HEADER
    VERSION_VAR QtWaylandClientPrivate_VERSION REASON_FAILURE_MESSAGE
    "no private headers for Qt ${Qt6WaylandClient_VERSION}'s Wayland client (qt6-wayland-private-dev)")
