# SPDX-License-Identifier: MIT
# Where a Qt module's private headers lie: <module's include folder>/<version>, in the
# distribution's -private-dev package. Qt 6.8's CMake files name that folder only inside
# generator expressions, which find_file cannot read, so it is made from the public folder.
#
#   ardelume_qt_private_include_dir(Gui OUTPUT_VARIABLE)   # the folder, or OUTPUT_VARIABLE-NOTFOUND
function(ardelume_qt_private_include_dir module output)
    set(found ${output}-NOTFOUND)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs)
        if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY "${dir}/${Qt6${module}_VERSION}")
            set(found "${dir}/${Qt6${module}_VERSION}")
            break()
        endif()
    endforeach()
    set(${output} ${found} PARENT_SCOPE)
endfunction()
