# Run by cpack once it has staged what the packages hold, before it packs
# them: every directory gets mode 0755. cpack makes them with the umask of
# whoever packages, and a package built under umask 077 would make
# /usr/share/doc/PACKAGE readable by root alone; the files themselves get
# their modes from install().
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(CHMOD "${path}" PERMISSIONS
            OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
