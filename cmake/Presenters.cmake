# SPDX-License-Identifier: MIT
# The packages that the presenters and the Wayland plugins are built from, found once for every
# folder, and the options that choose what is built. The X presenter is always built: the window
# and the screen hack draw through it. The Wayland presenter and plugins are options, on by
# default where their packages are found; switched on where one is missing, they stop the
# configure here, naming it, and the feature summary lists it as a required package not found.

# Each package's line in the feature summary, and in the message of an option that lacks it.
function(ardelume_package package description)
    set_package_properties(${package} PROPERTIES DESCRIPTION "${description}")
    set(description_${package} "${description}" PARENT_SCOPE)
endfunction()

# The option's packages, REQUIRED in the summary where it is on and RECOMMENDED where it is off;
# on, it stops the configure if one is missing, before any folder links what is not there.
function(ardelume_option_packages option purpose)
    set(type RECOMMENDED)
    if(${option})
        set(type REQUIRED)
    endif()
    set(missing)
    foreach(package IN LISTS ARGN)
        set_package_properties(${package} PROPERTIES TYPE ${type} PURPOSE "${purpose} (${option})")
        if(NOT ${package}_FOUND)
            list(APPEND missing "  ${package}: ${description_${package}}\n")
        endif()
    endforeach()
    if(${option} AND missing)
        string(REPLACE ";" "" missing "${missing}")
        message(FATAL_ERROR "${option} is on, but these packages that it needs are missing:\n${missing}"
            "Install them (tools/deps.sh does), or configure with -D${option}=OFF.")
    endif()
endfunction()

# The X presenter's libraries, for every target that talks to an X server, the tests' included.
find_package(XCB REQUIRED COMPONENTS XCB SHM RENDER Xlib)
set_package_properties(XCB PROPERTIES TYPE REQUIRED
    DESCRIPTION "the X protocol's C bindings with MIT-SHM and RENDER, and Xlib (libxcb1-dev libxcb-shm0-dev libxcb-render0-dev libx11-dev)"
    PURPOSE "The X presenter, which the window and the screen hack draw through")

# The Wayland presenter talks to the compositor itself, on the connection that Qt's platform
# interface hands out.
find_package(WaylandClient)
find_package(QtGuiPrivate)
ardelume_package(WaylandClient "Wayland's client library (libwayland-dev)")
ardelume_package(QtGuiPrivate "Qt Gui's private headers (qt6-base-private-dev)")
set(presenter_found OFF)
if(WaylandClient_FOUND AND QtGuiPrivate_FOUND)
    set(presenter_found ON)
endif()
option(ARDELUME_WAYLAND_PRESENTER "Show the ticks on Wayland on a subsurface of the window's, not through Qt's paint"
    ${presenter_found})
ardelume_option_packages(ARDELUME_WAYLAND_PRESENTER "The Wayland presenter" WaylandClient QtGuiPrivate)
add_feature_info(ARDELUME_WAYLAND_PRESENTER ARDELUME_WAYLAND_PRESENTER
    "ticks on Wayland go to a subsurface of the window's; off, they go through Qt's paint")

# The Wayland plugins derive from private classes of Qt's Wayland client, which hold for one Qt
# version only: they are made for Qt 6.4, whose classes QtWaylandClient64.h declares, and for
# Qt 6.8 and later, whose own private headers they are built against. Qt 6.5 to 6.7 get none,
# for nothing here has been tried with them.
find_package(Qt6 ${ARDELUME_QT_MIN} OPTIONAL_COMPONENTS WaylandClient)
ardelume_package(Qt6WaylandClient "Qt's Wayland client (qt6-wayland-dev)")
set(plugin_packages Qt6WaylandClient QtGuiPrivate)
set(plugins_found OFF)
# The exact version the plugins are built against, which the program checks at run time
# (app/WaylandPlugins.cpp) and the package pins (packaging/CMakeLists.txt).
set(ARDELUME_WAYLAND_QT ${Qt6WaylandClient_VERSION})
if(NOT Qt6WaylandClient_FOUND)
    set(plugins_qt_fits OFF)
elseif(ARDELUME_WAYLAND_QT VERSION_GREATER_EQUAL 6.4 AND ARDELUME_WAYLAND_QT VERSION_LESS 6.5)
    set(plugins_qt_fits ON)
    set(plugins_found ${QtGuiPrivate_FOUND})
elseif(ARDELUME_WAYLAND_QT VERSION_GREATER_EQUAL 6.8)
    set(plugins_qt_fits ON)
    find_package(QtWaylandClientPrivate)
    ardelume_package(QtWaylandClientPrivate "the private headers of Qt's Wayland client (qt6-wayland-private-dev)")
    list(APPEND plugin_packages QtWaylandClientPrivate)
    if(QtGuiPrivate_FOUND AND QtWaylandClientPrivate_FOUND)
        set(plugins_found ON)
    endif()
else()
    set(plugins_qt_fits OFF)
endif()
option(ARDELUME_WAYLAND_PLUGINS
    "Build the program's plugins for Qt's Wayland client: the window's dialog frame, and on Qt 6.4 shared-memory buffers"
    ${plugins_found})
if(ARDELUME_WAYLAND_PLUGINS AND Qt6WaylandClient_FOUND AND NOT plugins_qt_fits)
    message(FATAL_ERROR "ARDELUME_WAYLAND_PLUGINS is on, but the plugins are made for Qt 6.4 and for Qt 6.8 and later, "
        "not for Qt ${ARDELUME_WAYLAND_QT}'s Wayland client: configure with -DARDELUME_WAYLAND_PLUGINS=OFF")
endif()
ardelume_option_packages(ARDELUME_WAYLAND_PLUGINS "The Wayland plugins" ${plugin_packages})
add_feature_info(ARDELUME_WAYLAND_PLUGINS ARDELUME_WAYLAND_PLUGINS
    "the window's dialog frame on Wayland, for one Qt version exactly (${ARDELUME_WAYLAND_QT}); off, Qt's own frame shows")

# The program's own Qt plugins, installed under the library folder and, in the build tree,
# at the same place relative to the program, which finds them from where it lies.
include(GNUInstallDirs)
set(ARDELUME_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/ardelume/plugins)
cmake_path(RELATIVE_PATH ARDELUME_PLUGIN_DIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
    OUTPUT_VARIABLE ARDELUME_PLUGIN_RELATIVE_DIR)
cmake_path(ABSOLUTE_PATH ARDELUME_PLUGIN_RELATIVE_DIR BASE_DIRECTORY ${PROJECT_BINARY_DIR}/app NORMALIZE
    OUTPUT_VARIABLE ARDELUME_BUILD_PLUGIN_DIR)
