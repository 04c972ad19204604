# Project-wide compiler settings and the helpers every directory uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# Off by default: a newer compiler's new warning must not stop a user's build.
if(TESSALY_WERROR)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

# Checks the lock annotations of platform/threads/Mutex.h; clang only.
if(TESSALY_THREAD_SAFETY)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESSALY_THREAD_SAFETY needs clang: configure with CXX=clang++")
    endif()
    add_compile_options(-Wthread-safety -Werror)
endif()

if(TESSALY_SANITIZE)
    add_compile_options(-fsanitize=${TESSALY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TESSALY_SANITIZE})
endif()

if(TESSALY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESSALY_FUZZ needs clang: configure with CXX=clang++")
    endif()
    # Every library is instrumented for coverage; only the fuzz targets link
    # libFuzzer's main.
    # Undefined behaviour stops the run like any other finding.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# Sources include project headers by their path from the top, e.g.
# "protocol/streams/BitStream.h".
set(TESSALY_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# tessaly_library(NAME SOURCES... [DEPS libs...])
function(tessaly_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${TESSALY_SOURCE_ROOT})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()
