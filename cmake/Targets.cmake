# One library per src/ folder and one GoogleTest program per tests/ folder.

# The heavy standard headers that nearly every translation unit pulls in.
set(MORVANE_PCH_HEADERS <string> <vector> <map> <memory> <functional> <algorithm> <stdexcept> <cstdint>)
# The toolkit's headers, for the layer's gui library and its tests, which include them nearly everywhere.
set(MORVANE_PCH_QT_HEADERS <QApplication> <QWidget> <QPainter> <QImage> <QTimer>)

# The precompiled header of a target: the standard headers, and the toolkit's where the target is
# the layer's gui library or its tests (above the layer no file includes the toolkit). It pays only
# where each file is compiled on its own: a unity build parses the headers once per unit anyway, and
# building and loading the precompiled headers (some 150 MB each) then costs more than it saves.
function(morvane_precompile target)
    if(MORVANE_UNITY)
        return()
    endif()
    set(headers ${MORVANE_PCH_HEADERS})
    if(target MATCHES "^(test_)?platform_gui$")
        list(APPEND headers ${MORVANE_PCH_QT_HEADERS})
    endif()
    if(target MATCHES "^test_")
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity builds: the files of a target are compiled a few at a time as one unit, so that the headers
# they share are parsed and their templates instantiated once per unit, not once per file: a clean
# build (CI's, on a small machine) takes a fraction of the time. Configure with -DMORVANE_UNITY=OFF
# for the quickest rebuild of one edited file.
option(MORVANE_UNITY "Compile each target's files a few at a time as one unit" ON)

# morvane_unity(<target> [<file>...]): the target is built in units of eight files; the files named
# (of the calling folder) are compiled on their own, since names of theirs clash with a neighbour's.
function(morvane_unity target)
    # The name is put in now: a deferred call reads its variables when it runs.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL morvane_source_alone_check [[${target}]])")
    if(NOT MORVANE_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A source file's own types may hold its file-local ones: the warning meant for headers does
    # not apply to a source file that a unit includes.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    foreach(file ${ARGN})
        set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# The target "sources_alone" (not part of the default build) checks that each file of every target
# built in units compiles on its own, as the developer configuration compiles it: a unit hides a
# file's missing include when a neighbour in it includes the header. It parses each file for syntax
# only, without precompiled headers (which would hide a missing standard include), and makes no
# object. It leaves out what the build in units has already compiled with nothing before it: the
# files kept out of the units, and the first file of each unit.
add_custom_target(sources_alone)

# The check of one target, made at the end of its folder's list (morvane_unity defers it there), so
# that it sees the target's final options and libraries and the folder's imported targets.
function(morvane_source_alone_check target)
    get_target_property(sources ${target} SOURCES)
    if(MORVANE_UNITY)
        # The units take the target's files in their order, eight at a time (morvane_unity), each
        # unit's first file first.
        get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
        set(checked "")
        set(index 0)
        foreach(file ${sources})
            get_source_file_property(alone ${file} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
            if(NOT file MATCHES "\\.cpp$" OR alone)
                continue()
            endif()
            math(EXPR place "${index} % ${batch}")
            if(NOT place EQUAL 0)
                list(APPEND checked ${file})
            endif()
            math(EXPR index "${index} + 1")
        endforeach()
        set(sources ${checked})
        if(NOT sources)
            return()
        endif()
    endif()
    add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${sources})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${target}_alone PROPERTY ${property} ${value})
        endif()
    endforeach()
    # A parse needs no optimisation nor debug information, which still cost some of its time.
    target_compile_options(${target}_alone PRIVATE -fsyntax-only -O0 -g0)
    add_dependencies(sources_alone ${target}_alone)
endfunction()

# morvane_library(<target> DEPS <libs...> [PUBLIC_DEPS <libs...>] [ALONE <files...>])
# Sources are the .cpp files of the calling folder; ALONE files stay out of the unity units.
function(morvane_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;ALONE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${sources})
    morvane_unity(${target} ${ARG_ALONE})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
    morvane_precompile(${target})
endfunction()

# How many processes share a test program's tests out. A process with windows takes a fifth of a
# second to start, and a sanitized one as long again to check its leaks at exit, which one process
# per test would pay some two and a half thousand times. The tests of one program then also run
# after one another, so that what one leaves behind for the next is found. 0 runs every test in a
# process of its own in the whole run too.
set(MORVANE_TEST_SHARDS 4 CACHE STRING "Processes per test program (0: one per test)")

# morvane_test(<target> LIBS <libs...> [ALONE <files...>])
# Sources are the .cpp files of the calling folder; the folder provides its own main()
# when it holds main.cpp, else GoogleTest's is used. ALONE files stay out of the unity units.
function(morvane_test target)
    cmake_parse_arguments(ARG "" "" "LIBS;ALONE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${target} ${sources})
    morvane_unity(${target} ${ARG_ALONE})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    morvane_precompile(${target})
    # The tests' own code needs no optimisation: unoptimised it compiles in half the time of
    # light optimisation, and the time of a test goes to the code under test, which keeps the
    # build's own level.
    target_compile_options(${target} PRIVATE -O0)
    # A picture test that fails saves its pictures beside CTest's log (tests/support/PictureCompare.h).
    set(pictures "MORVANE_FAILED_PICTURES=${CMAKE_BINARY_DIR}/Testing/Pictures")
    # DISABLED_ tests are helpers that other tests start in a process of their own.
    # Every test also has an entry of its own, named as GoogleTest names it (labelled "one"). With
    # shards, those entries are listed only when CTest is asked for tests by name or label (ctest
    # -R <name>): the whole run (ctest alone) runs the shards and nothing twice.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-*.DISABLED_*"
        PROPERTIES ENVIRONMENT "${pictures}" LABELS one TIMEOUT 600)
    if(MORVANE_TEST_SHARDS GREATER 0)
        foreach(shard RANGE 1 ${MORVANE_TEST_SHARDS})
            math(EXPR index "${shard} - 1")
            add_test(NAME ${target}/${shard} COMMAND ${target} --gtest_filter=-*.DISABLED_*)
            # A shard that hangs fails with its output (the last test it began) instead of
            # holding the run until CI's own limit ends it without a word. The slowest shard
            # takes some four minutes sanitized on two busy cores.
            set_tests_properties(${target}/${shard} PROPERTIES TIMEOUT 1200 ENVIRONMENT
                "GTEST_TOTAL_SHARDS=${MORVANE_TEST_SHARDS};GTEST_SHARD_INDEX=${index};${pictures}")
        endforeach()
        # The discovery's list file is read by CTest when it starts; it is read here only when
        # CTest's own command line (Linux keeps it in /proc) picks tests by name or label.
        get_property(lists DIRECTORY PROPERTY TEST_INCLUDE_FILES)
        list(POP_BACK lists list)
        set(picked ${CMAKE_CURRENT_BINARY_DIR}/${target}_picked.cmake)
        file(WRITE ${picked} "file(STRINGS /proc/self/cmdline arguments)\n"
            "foreach(argument IN LISTS arguments)\n"
            "    if(argument MATCHES \"^(-R|-I|-L|--tests-regex|--tests-information|--label-regex)\")\n"
            "        include(\"${list}\")\n"
            "        break()\n"
            "    endif()\n"
            "endforeach()\n")
        list(APPEND lists ${picked})
        set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${lists})
    endif()
endfunction()
