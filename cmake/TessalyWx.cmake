# wxWidgets as INTERFACE targets (CMake's FindwxWidgets has no imported ones):
#   tessaly_wxbase  wxBase only, for code below the window: timers, events,
#                   strings, the event loop of the terminal front end and tests.
#                   No wxUSE_GUI=0 here: it would reach the window's code too
#                   through libraries that both use.
#   tessaly_wxgui   the window: xrc html xml core base
function(tessaly_wx_target target)
    # Every find_package call fills the same variables: start each set fresh.
    set(wxWidgets_INCLUDE_DIRS "")
    set(wxWidgets_DEFINITIONS "")
    set(wxWidgets_CXX_FLAGS "")
    set(wxWidgets_LIBRARIES "")
    unset(wxWidgets_LIBRARIES CACHE)
    find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
    list(REMOVE_ITEM wxWidgets_DEFINITIONS wxUSE_GUI=0)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
    separate_arguments(flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
    list(REMOVE_ITEM flags -DwxUSE_GUI=0)
    target_compile_options(${target} INTERFACE ${flags})
    target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

if(NOT TARGET tessaly_wxbase)
    tessaly_wx_target(tessaly_wxbase base)
    tessaly_wx_target(tessaly_wxgui xrc html xml core base)
endif()
