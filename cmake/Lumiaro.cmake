# The few functions that every folder's CMakeLists.txt uses. A folder is one target whose sources
# are the files below it, so adding a file needs no edit here.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Qt6 6.8 REQUIRED COMPONENTS Core Gui Widgets Network Test)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Python3 3.13 REQUIRED COMPONENTS Interpreter Development.Embed)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()
# Debug information names the build folder as it lies in the checkout, not where the checkout is:
# objects are then the same in every checkout (the compiler cache shares them), and a debugger
# started in the checkout finds the sources.
file(RELATIVE_PATH build_in_checkout ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
add_compile_options(-fdebug-prefix-map=${PROJECT_BINARY_DIR}=${build_in_checkout})

if(LUMIARO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

add_custom_target(deliverables)

set(LUMIARO_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Sources of the current folder: every C and C++ file below it, less the paths (relative to the
# folder) that match one of the EXCLUDE expressions. Only this system's platform folder counts.
function(lumiaro_collect_sources out)
    cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
    # Headers are sources too, so that a class declared in a header alone still gets its moc.
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        *.cpp *.c *.cc *.h)
    set(kept)
    foreach(file IN LISTS found)
        set(skip OFF)
        if(file MATCHES "(^|/)(win|mac)/")
            set(skip ON)
        endif()
        foreach(pattern IN LISTS arg_EXCLUDE)
            if(file MATCHES "${pattern}")
                set(skip ON)
            endif()
        endforeach()
        if(NOT skip)
            list(APPEND kept ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The explicit SOURCES (relative to the folder) when given, else the folder's own files.
function(lumiaro_pick_sources out)
    cmake_parse_arguments(arg "" "" "SOURCES;EXCLUDE" ${ARGN})
    if(arg_SOURCES)
        list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
        set(${out} ${arg_SOURCES} PARENT_SCOPE)
    else()
        lumiaro_collect_sources(found EXCLUDE ${arg_EXCLUDE})
        set(${out} ${found} PARENT_SCOPE)
    endif()
endfunction()

# lumiaro_target_defaults(TARGET QT ON|OFF): warnings, the include root, and for Qt code moc.
# There are no precompiled headers: the compiler cache makes rebuilds cheap without them, and each
# target's compiled headers took 160 MB of the build folder.
function(lumiaro_target_defaults target)
    cmake_parse_arguments(arg "" "QT" "" ${ARGN})
    target_compile_options(${target} PRIVATE ${LUMIARO_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(arg_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        target_link_libraries(${target} PUBLIC Qt6::Core)
    endif()
endfunction()

# lumiaro_library(NAME [QT] [STATIC|SHARED|MODULE] [SOURCES f…] [EXCLUDE regex…] [LINK t…])
function(lumiaro_library name)
    cmake_parse_arguments(arg "QT;STATIC;SHARED;MODULE" "" "SOURCES;EXCLUDE;LINK" ${ARGN})
    lumiaro_pick_sources(sources SOURCES ${arg_SOURCES} EXCLUDE ${arg_EXCLUDE})
    set(kind STATIC)
    if(arg_SHARED)
        set(kind SHARED)
    elseif(arg_MODULE)
        set(kind MODULE)
    endif()
    if(NOT sources)
        set(kind INTERFACE)
    endif()
    add_library(${name} ${kind} ${sources})
    if(kind STREQUAL INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${arg_LINK})
        return()
    endif()
    lumiaro_target_defaults(${name} QT ${arg_QT})
    target_link_libraries(${name} PUBLIC ${arg_LINK})
    if(kind STREQUAL SHARED OR kind STREQUAL MODULE)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LUMIARO_BIN_DIR}
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        add_dependencies(deliverables ${name})
    endif()
endfunction()

# lumiaro_program(NAME [QT] [SOURCES f…] [EXCLUDE regex…] [LINK t…]): a deliverable in bin/.
function(lumiaro_program name)
    cmake_parse_arguments(arg "QT" "" "SOURCES;EXCLUDE;LINK" ${ARGN})
    lumiaro_pick_sources(sources SOURCES ${arg_SOURCES} EXCLUDE ${arg_EXCLUDE})
    add_executable(${name} ${sources})
    lumiaro_target_defaults(${name} QT ${arg_QT})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMIARO_BIN_DIR})
    add_dependencies(deliverables ${name})
endfunction()

# lumiaro_needed_first(TARGET LIBRARY…): the program's needed libraries start with these, in this
# order (names as for -l; ":FILE" names a library by its file). At start the loader binds every
# symbol of the system's libraries at once (they are linked to bind now), and finds each by walking
# the loaded libraries in the order the program names them, then their own needed libraries: the
# libraries that define the most of them first spare most of the walk. Those that only another
# library needs are named too, so that they come early as well: name only libraries that the start
# loads anyway. One named by its file that this system does not have is left out, since the order
# only saves time. Left out under the sanitizers, whose runtime must come first.
function(lumiaro_needed_first target)
    if(LUMIARO_SANITIZE)
        return()
    endif()
    set(libraries)
    foreach(library IN LISTS ARGN)
        if(library MATCHES "^:(.+)$")
            string(MAKE_C_IDENTIFIER "LUMIARO_NEEDED_${CMAKE_MATCH_1}" found)
            find_library(${found} NAMES ${CMAKE_MATCH_1})
            if(NOT ${found})
                continue()
            endif()
        endif()
        list(APPEND libraries -l${library})
    endforeach()
    target_link_options(${target} PRIVATE LINKER:--push-state,--no-as-needed ${libraries}
        LINKER:--pop-state)
endfunction()

# lumiaro_test_program(NAME SOURCES f… [LINK t…]): a program that tests start, not a test itself.
function(lumiaro_test_program name)
    cmake_parse_arguments(arg "QT" "" "SOURCES;LINK" ${ARGN})
    lumiaro_pick_sources(sources SOURCES ${arg_SOURCES})
    add_executable(${name} ${sources})
    lumiaro_target_defaults(${name} QT ${arg_QT})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
endfunction()

# lumiaro_tests(NAME [QT] [OWN_DESKTOP] [TIMEOUT s] [WHOLE_TIMEOUT s] [EXCLUDE regex…] [LINK t…]
# [NEEDS t…]): the test program of one folder. Each GoogleTest case is a CTest test named
# NAME.Suite.Case, run in a process of its own with private XDG folders; QT gives it a QApplication.
# OWN_DESKTOP runs each case in a private desktop of its own, for tests that move the pointer, need
# the focus, use the clipboard or the default sound devices, so that they can still run side by side.
#
# NAME.whole runs the whole program once, every case in one process and one set of folders, so that
# a case that leaves a singleton or a file behind for the next one fails. It carries the label
# `whole`: `./dev test` leaves these out, `./dev test --whole` runs only these.
function(lumiaro_tests name)
    cmake_parse_arguments(arg "QT;OWN_DESKTOP" "TIMEOUT;WHOLE_TIMEOUT" "EXCLUDE;LINK;NEEDS;SOURCES"
        ${ARGN})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    if(NOT arg_WHOLE_TIMEOUT)
        set(arg_WHOLE_TIMEOUT 900)
    endif()
    lumiaro_pick_sources(sources SOURCES ${arg_SOURCES} EXCLUDE ${arg_EXCLUDE})
    set(target ${name}_tests)
    add_executable(${target} ${sources})
    lumiaro_target_defaults(${target} QT ${arg_QT})
    if(arg_QT)
        target_link_libraries(${target} PRIVATE qt_test_main)
    else()
        target_link_libraries(${target} PRIVATE test_main)
    endif()
    target_link_libraries(${target} PRIVATE ${arg_LINK} GTest::gtest GTest::gmock)
    if(arg_NEEDS)
        add_dependencies(${target} ${arg_NEEDS})
    endif()
    if(arg_OWN_DESKTOP)
        set_target_properties(${target} PROPERTIES
            TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/tools/workshop/desktop.sh)
    endif()
    gtest_discover_tests(${target} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS ${name})
    add_test(NAME ${name}.whole COMMAND ${target})
    set_tests_properties(${name}.whole PROPERTIES TIMEOUT ${arg_WHOLE_TIMEOUT}
        LABELS "whole;${name}")
endfunction()

# lumiaro_benchmark(NAME [QT] [EXCLUDE regex…] [LINK t…] [NEEDS target…]): benchmarks/NAME/.
function(lumiaro_benchmark name)
    cmake_parse_arguments(arg "QT" "" "EXCLUDE;LINK;NEEDS" ${ARGN})
    lumiaro_pick_sources(sources EXCLUDE ${arg_EXCLUDE})
    set(target ${name}_bench)
    add_executable(${target} ${sources})
    lumiaro_target_defaults(${target} QT ${arg_QT})
    target_link_libraries(${target} PRIVATE ${arg_LINK} benchmark::benchmark build_folders)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        ${PROJECT_BINARY_DIR}/benchmarks)
    if(arg_NEEDS)
        add_dependencies(${target} ${arg_NEEDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY LUMIARO_BENCHMARKS ${target})
endfunction()

include(GoogleTest)
