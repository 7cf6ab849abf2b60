# SPDX-License-Identifier: MIT
# Qt Gui's private headers (qt6-base-private-dev), linked as Qt6::GuiPrivate: the Wayland
# presenter takes Qt's own Wayland connection through them, and the Wayland plugins ask the
# window's platform side whether the window is active.
include(${CMAKE_CURRENT_LIST_DIR}/QtPrivateHeaders.cmake)
ardelume_qt_private_header(Gui qpa/qplatformnativeinterface.h QtGuiPrivate_HEADER)
set(QtGuiPrivate_VERSION ${Qt6Gui_VERSION})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QtGuiPrivate REQUIRED_VARS QtGuiPrivate_HEADER VERSION_VAR QtGuiPrivate_VERSION
    REASON_FAILURE_MESSAGE "no qpa/qplatformnativeinterface.h among Qt ${Qt6Gui_VERSION}'s private headers (qt6-base-private-dev)")
