# wxWidgets as INTERFACE targets (CMake's FindwxWidgets has no imported ones):
#   tessaly_wxbase  wxBase only, for code below the window: timers, events,
#                   strings, the event loop of the terminal front end and tests.
#                   No wxUSE_GUI=0 here: it would reach the window's code too
#                   through libraries that both use.
#   tessaly_wxgui   the window: xrc html xml core base
function(tessaly_wx_target target)
    set(wxWidgets_CONFIG_OPTIONS "")
    find_package(wxWidgets 3.2 REQUIRED ${ARGN})
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(${target} INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
    # Each find_package call above fills the same variables: clear them so the
    # next component set starts fresh.
    unset(wxWidgets_LIBRARIES CACHE)
    unset(wxWidgets_LIBRARIES)
endfunction()

if(NOT TARGET tessaly_wxbase)
    tessaly_wx_target(tessaly_wxbase base)
    tessaly_wx_target(tessaly_wxgui xrc html xml core base)
endif()
