# SPDX-License-Identifier: MIT
# Uninstalling takes away the folders that installing made, and no other. Before anything is
# installed, `cmake --install` notes which of the folders it is about to fill do not exist yet
# (install_folders.txt in the build folder, added to on every install); afterwards
# `cmake -P <build folder>/uninstall.cmake` removes the files that install_manifest.txt
# lists, then those of the noted folders that lead to them and are empty.
include(GNUInstallDirs)

# Every folder that the install rules put files in, below the prefix.
set(ARDELUME_INSTALL_FOLDERS
    ${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_LIBDIR}/ardelume/plugins/wayland-graphics-integration-client
    ${CMAKE_INSTALL_LIBDIR}/ardelume/plugins/wayland-decoration-client
    ${CMAKE_INSTALL_DATADIR}/applications/screensavers
    ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DATADIR}/doc/ardelume
    ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
foreach(size 16 32 48 64 128 256)
    list(APPEND ARDELUME_INSTALL_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(record ${CMAKE_BINARY_DIR}/install_folders.txt)
install(CODE "
    get_filename_component(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    set(missing)
    foreach(folder ${ARDELUME_INSTALL_FOLDERS})
        set(path \"\${root}/\${folder}\")
        while(NOT IS_DIRECTORY \"\${path}\" AND NOT path STREQUAL \"\${root}\")
            list(APPEND missing \"\${path}\")
            get_filename_component(path \"\${path}\" DIRECTORY)
        endwhile()
    endforeach()
    if(EXISTS \"${record}\")
        file(STRINGS \"${record}\" noted)
        list(APPEND missing \${noted})
    endif()
    list(REMOVE_DUPLICATES missing)
    list(SORT missing)
    list(JOIN missing \"\\n\" text)
    file(WRITE \"${record}\" \"\${text}\\n\")
")
configure_file(${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
