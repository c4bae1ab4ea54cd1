# Stamps the project version into an executable as the ELF note ".note.trelwick.version" (four 16-bit numbers).
function(trelwick_version_note target)
    set(out ${CMAKE_BINARY_DIR}/generated/version_note_${target}.c)
    set(V1 ${PROJECT_VERSION_MAJOR})
    set(V2 ${PROJECT_VERSION_MINOR})
    set(V3 ${PROJECT_VERSION_PATCH})
    set(V4 ${PROJECT_VERSION_TWEAK})
    foreach(v V1 V2 V3 V4)
        if("${${v}}" STREQUAL "")
            set(${v} 0)
        endif()
    endforeach()
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version_note.c.in ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
endfunction()

# One QtTest program per source file group; runs offscreen with a label per room.
# trelwick_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...> [WRAPPER <command...>])
# WRAPPER runs the test program through another command (given the program as its last argument).
function(trelwick_test name)
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;WRAPPER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE TRELWICK_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
                                               TRELWICK_APP_DIR="${APP_DIR}")
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}"
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;DBUS_SESSION_BUS_ADDRESS=")
endfunction()
