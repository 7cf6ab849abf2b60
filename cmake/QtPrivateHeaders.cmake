# SPDX-License-Identifier: MIT
# Where a Qt module's private headers lie: <module's include folder>/<version>, in the
# distribution's -private-dev package. Qt 6.8's CMake files name that folder only inside
# generator expressions, which find_file cannot read, so it is made from the public folder.
# Qt's Private targets name it whether the headers are installed or not, so FindQtGuiPrivate
# and FindQtWaylandClientPrivate look for one header in it.
#
#   ardelume_qt_private_header(Gui qpa/qplatformnativeinterface.h OUTPUT_VARIABLE)
#   # the header's path, or OUTPUT_VARIABLE-NOTFOUND
function(ardelume_qt_private_header module header output)
    set(dir)
    if(TARGET Qt6::${module})
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(candidate IN LISTS dirs)
            if(candidate MATCHES "/Qt${module}$" AND IS_DIRECTORY "${candidate}/${Qt6${module}_VERSION}")
                set(dir "${candidate}/${Qt6${module}_VERSION}")
                break()
            endif()
        endforeach()
    endif()
    unset(found)
    if(dir)
        find_file(found ${header} PATHS ${dir} ${dir}/Qt${module} NO_DEFAULT_PATH NO_CACHE)
    endif()
    if(NOT found)
        set(found ${output}-NOTFOUND)
    endif()
    set(${output} ${found} PARENT_SCOPE)
endfunction()
