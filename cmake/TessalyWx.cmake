# wxWidgets as INTERFACE targets: CMake's FindwxWidgets gives variables only.
#   tessaly_wxbase - wxBase (events, timers, strings); no GUI code may need it
#   tessaly_wxgui  - the GUI libraries the window and XRC layout need

function(tessaly_wx_target target)
    set(wxWidgets_INCLUDE_DIRS "")
    set(wxWidgets_DEFINITIONS "")
    set(wxWidgets_CXX_FLAGS "")
    set(wxWidgets_LIBRARIES "")
    find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${target} INTERFACE ${wxWidgets_DEFINITIONS})
    separate_arguments(flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
    target_compile_options(${target} INTERFACE ${flags})
    target_link_libraries(${target} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

tessaly_wx_target(tessaly_wxbase base)
target_compile_definitions(tessaly_wxbase INTERFACE wxUSE_GUI=0)
tessaly_wx_target(tessaly_wxgui xrc html xml core base)
