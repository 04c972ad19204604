# The release: its version is project()'s, its notes and date are the latest
# entry of packaging/changelog (Debian's format). Everything that names the
# release takes it from here: the packages, the metainfo, --version and the
# window's build label (through the generated ProgramVersion.h), and the
# time stamp of every file the packages hold.
#
# Sets TESSALY_RELEASE_DATE (YYYY-MM-DD), TESSALY_SOURCE_DATE_EPOCH (seconds)
# and TESSALY_CHANGELOG (the file's path); defines tessaly_program_version,
# the interface target whose users include "ProgramVersion.h".

set(TESSALY_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSALY_CHANGELOG})
file(STRINGS ${TESSALY_CHANGELOG} _tessaly_changelog_lines)

# The first line of an entry: "tessaly-os-update (1.0.245) stable; urgency=medium".
set(_tessaly_entry_heading "^([a-z0-9.+-]+) \\(([^)]+)\\) [^;]+; urgency=[a-z]+$")
# Its last: " -- Korvel <support@korvel.com>  Tue, 09 Apr 2024 12:00:00 +0000".
set(_tessaly_entry_trailer "^ -- (.+ <[^>]+>)  (.+)$")

list(GET _tessaly_changelog_lines 0 _tessaly_heading)
if(NOT _tessaly_heading MATCHES "${_tessaly_entry_heading}")
    message(FATAL_ERROR "${TESSALY_CHANGELOG}: the first line is no changelog entry: ${_tessaly_heading}")
endif()
if(NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${TESSALY_CHANGELOG}: the latest entry is for ${CMAKE_MATCH_2}, the project is "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at the top")
endif()

# date(1) reads the entry's RFC 5322 date; CMake cannot.
function(_tessaly_entry_date date format output)
    execute_process(COMMAND date -u -d "${date}" "+${format}"
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR value STREQUAL "")
        message(FATAL_ERROR "${TESSALY_CHANGELOG}: cannot read the date '${date}'")
    endif()
    set(${output} ${value} PARENT_SCOPE)
endfunction()

foreach(_tessaly_line ${_tessaly_changelog_lines})
    if(_tessaly_line MATCHES "${_tessaly_entry_trailer}")
        _tessaly_entry_date("${CMAKE_MATCH_2}" "%s" TESSALY_SOURCE_DATE_EPOCH)
        _tessaly_entry_date("${CMAKE_MATCH_2}" "%F" TESSALY_RELEASE_DATE)
        break()
    endif()
endforeach()
if(NOT TESSALY_SOURCE_DATE_EPOCH)
    message(FATAL_ERROR "${TESSALY_CHANGELOG}: the latest entry has no trailer line with a date")
endif()

# tessaly_rpm_changelog(OUTPUT RELEASE): the same entries as an RPM
# %changelog, newest first, each version with the package's RELEASE:
# "* Tue Apr 09 2024 Korvel <support@korvel.com> - 1.0.245-1" and one "- "
# line per item.
function(tessaly_rpm_changelog output release)
    set(text "")
    set(items "")
    foreach(line ${_tessaly_changelog_lines})
        if(line MATCHES "${_tessaly_entry_heading}")
            set(version ${CMAKE_MATCH_2})
        elseif(line MATCHES "^  \\* (.*)$")
            string(APPEND items "- ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^    (.*)$")
            string(APPEND items "  ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "${_tessaly_entry_trailer}")
            set(author "${CMAKE_MATCH_1}")
            _tessaly_entry_date("${CMAKE_MATCH_2}" "%a %b %d %Y" day)
            if(NOT text STREQUAL "")
                string(APPEND text "\n")
            endif()
            string(APPEND text "* ${day} ${author} - ${version}-${release}\n${items}")
            set(items "")
        endif()
    endforeach()
    file(WRITE ${output} "${text}")
endfunction()

configure_file(${CMAKE_CURRENT_LIST_DIR}/ProgramVersion.h.in ${CMAKE_BINARY_DIR}/generated/ProgramVersion.h @ONLY)
add_library(tessaly_program_version INTERFACE)
target_include_directories(tessaly_program_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
