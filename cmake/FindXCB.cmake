# SPDX-License-Identifier: MIT
# The X protocol's C bindings, through pkg-config, as one GLOBAL imported target per library, so
# that each program records only the libraries it calls (readelf -d): XCB::XCB (xcb),
# XCB::SHM (xcb-shm), XCB::RENDER (xcb-render), XCB::Xlib (x11), which only names the display
# that the presenter's own connection opens, and XCB::Res (xcb-res), the X-Resource extension,
# which only a test asks.
#
#   find_package(XCB REQUIRED COMPONENTS XCB SHM RENDER Xlib)
find_package(PkgConfig QUIET)
set(xcb_module_XCB xcb)
set(xcb_module_SHM xcb-shm)
set(xcb_module_RENDER xcb-render)
set(xcb_module_Xlib x11)
set(xcb_module_Res xcb-res)
if(NOT XCB_FIND_COMPONENTS)
    set(XCB_FIND_COMPONENTS XCB)
    set(XCB_FIND_REQUIRED_XCB TRUE)
endif()
foreach(component IN LISTS XCB_FIND_COMPONENTS)
    if(NOT DEFINED xcb_module_${component})
        message(FATAL_ERROR "FindXCB: no component ${component}; there are XCB, SHM, RENDER, Xlib and Res")
    endif()
    set(XCB_${component}_FOUND FALSE)
    if(PKG_CONFIG_FOUND AND NOT TARGET XCB::${component})
        pkg_check_modules(XCB_${component} QUIET IMPORTED_TARGET GLOBAL ${xcb_module_${component}})
        if(TARGET PkgConfig::XCB_${component})
            add_library(XCB::${component} ALIAS PkgConfig::XCB_${component})
        endif()
    endif()
    if(TARGET XCB::${component})
        set(XCB_${component}_FOUND TRUE)
    endif()
endforeach()
set(XCB_VERSION ${XCB_XCB_VERSION})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(XCB HANDLE_COMPONENTS REASON_FAILURE_MESSAGE
    "pkg-config finds not every one of the components asked for: xcb xcb-shm xcb-render x11 xcb-res (libxcb1-dev libxcb-shm0-dev libxcb-render0-dev libx11-dev libxcb-res0-dev)")
