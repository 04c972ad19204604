# tessaly_embed_resource(TARGET TYPE ID FILE [DEPENDS targets...])
# Links FILE into the executable TARGET as resource TYPE/ID, found at run time
# with Platform::FindResource. The bytes go in through an assembler
# .incbin: fast for megabytes, no copy, and a non-executable stack. FILE may
# be generated; name the targets that make it in DEPENDS.
function(tessaly_embed_resource target type id file)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    get_target_property(kind ${target} TYPE)
    if(NOT kind STREQUAL "EXECUTABLE")
        # A static library would let the linker drop the registration.
        message(FATAL_ERROR "tessaly_embed_resource: ${target} is not an executable")
    endif()
    if(NOT type MATCHES "^[A-Za-z0-9_]+$" OR NOT id MATCHES "^[0-9]+$")
        message(FATAL_ERROR "tessaly_embed_resource: type must be [A-Za-z0-9_]+ and id a number")
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE RESOURCE_FILE)
    if(RESOURCE_FILE MATCHES "[\"\\\\]")
        message(FATAL_ERROR "tessaly_embed_resource: ${RESOURCE_FILE} cannot be named in an .incbin")
    endif()
    set(RESOURCE_TYPE ${type})
    set(RESOURCE_ID ${id})
    set(RESOURCE_SYMBOL tessaly_resource_${type}_${id})

    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Resource.S.in ${dir}/${type}_${id}.S @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ResourceRegistration.cpp.in ${dir}/${type}_${id}.cpp @ONLY)
    # The assembler's dependency scan does not see .incbin.
    set_source_files_properties(${dir}/${type}_${id}.S PROPERTIES OBJECT_DEPENDS ${RESOURCE_FILE})
    target_sources(${target} PRIVATE ${dir}/${type}_${id}.S ${dir}/${type}_${id}.cpp)
    target_link_libraries(${target} PRIVATE tessaly_platform_resources)
    if(ARG_DEPENDS)
        add_dependencies(${target} ${ARG_DEPENDS})
    endif()
endfunction()
