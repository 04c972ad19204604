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

# The distribution's hardening (dpkg-buildflags with hardening=+all, and the
# stack clash and CET items newer dpkg adds). Written out rather than read
# from dpkg-buildflags: Debian 12's leaves out those two items, mixes in -O2,
# -g and a path map of the current directory that fight the build type, and
# exists only on Debian. Every build takes it, so the sanitizer, fuzz and
# thread-safety builds test the code as it ships, except for FORTIFY: glibc
# checks nothing without optimisation (and warns, an error with -Werror), and
# its checked __*_chk functions replace calls the sanitizers intercept, which
# hides the accesses they check. The assembler gets the flags too, for
# -fcf-protection's __CET__ (platform/resources/Resource.S.in).
if(TESSALY_HARDENING)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        add_compile_options(-fcf-protection)
    endif()
    if(NOT TESSALY_SANITIZE AND NOT TESSALY_FUZZ)
        # A compiler or CPPFLAGS may define it already; another value would warn.
        add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    # With CMAKE_POSITION_INDEPENDENT_CODE, executables then link with -pie
    # whatever the compiler's default.
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
endif()

# The build directory's place leaves no trace in what is built: file names in
# the debug information, over which the linker computes the build ID that a
# stripped program keeps, and in __FILE__. Two builds of the same tree, in two
# directories, then make the same packages.
add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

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
