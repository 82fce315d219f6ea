# Shared compile settings and helpers for the project's targets.

add_library(mervanta_options INTERFACE)
target_compile_options(mervanta_options INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<CONFIG:Debug>:-Werror>)
target_compile_definitions(mervanta_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)
if(MERVANTA_SANITIZE)
    target_compile_options(mervanta_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(mervanta_options INTERFACE -fsanitize=address,undefined)
endif()

# The code generators' step of a target only knows the files it scanned on its last run; a source
# or dialog template that arrives later (a pull, a rebase) would not make it run again. CMake runs
# again whenever a glob changes, so a changed file list removes the step's stamp here.
function(mervanta_refresh_autogen name)
    file(GLOB templates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/res/ui/*.ui)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_inputs.txt)
    set(inputs "${ARGN};${templates}")
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
        if(NOT previous STREQUAL inputs)
            file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
        endif()
    endif()
    file(WRITE ${list_file} "${inputs}")
endfunction()

# mervanta_library(<name> [DEPS <targets>...])
# One static library per source folder: every .cpp/.h/.ui/.qrc in the calling folder (not below).
function(mervanta_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT sources)
        # Folders whose subsystem is not built yet still get a target, so links never change shape.
        set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    mervanta_refresh_autogen(${name} ${sources})
    target_link_libraries(${name} PUBLIC mervanta_options ${ARG_DEPS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/src/res/ui)
endfunction()

# mervanta_test(<name> [LIBS <targets>...] [LABELS <labels>...])
# One GoogleTest executable per test folder: every *.cpp in the calling folder.
function(mervanta_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    mervanta_refresh_autogen(${name} ${sources})
    target_link_libraries(${name} PRIVATE mervanta_options mervanta_testsupport ${ARG_LIBS}
        GTest::gtest Qt6::Test)
    # Test discovery splits list values of PROPERTIES into separate names, so each property gets
    # one value only: the label is the first one given, and the platform plugin is chosen by the
    # test main when QT_QPA_PLATFORM is unset.
    set(properties ENVIRONMENT "MERVANTA_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures")
    if(ARG_LABELS)
        list(GET ARG_LABELS 0 label)
        list(APPEND properties LABELS ${label})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()
