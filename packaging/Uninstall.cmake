# cmake -D MANIFEST=FILE -P Uninstall.cmake (the target `uninstall`): takes
# away what the last `cmake --install` of this build put in place, as its
# install_manifest.txt lists it (below $DESTDIR when that is set): the files
# under the prefix and the udev rule and polkit action outside it; then the
# directories of ours it left empty. Directories other software shares
# (bin, share/man/man1, ...) stay.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
set(ours "/(include|share)/korvel(/drivers)?$|/doc/(tessaly-os-update(-cli)?|libkorveldrivertools(1|-dev))$")
set(directories)
foreach(file ${installed})
    set(path "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
    endif()
    get_filename_component(parent "${path}" DIRECTORY)
    get_filename_component(grandparent "${parent}" DIRECTORY)
    list(APPEND directories "${parent}" "${grandparent}")
endforeach()
# The deepest first: share/korvel/drivers before share/korvel.
list(REMOVE_DUPLICATES directories)
list(SORT directories ORDER DESCENDING)
foreach(directory ${directories})
    file(GLOB left "${directory}/*")
    if(directory MATCHES "${ours}" AND IS_DIRECTORY "${directory}" AND NOT left)
        message(STATUS "Removing ${directory}")
        file(REMOVE_RECURSE "${directory}")
    endif()
endforeach()
message(STATUS "udev forgets the rule when it next reloads its rules (sudo udevadm control --reload-rules)")
