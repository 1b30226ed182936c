# Compiler, linker and cache settings that keep a build quick on a small machine.

add_compile_options(-Wall -Wextra)
# Warnings are errors, in every build and in CI: a warning is a fault to mend where it is, or a
# known false positive of the compiler to silence at its narrowest, never a line of noise.
option(MORVANE_WERROR "Treat compiler warnings as errors" ON)
if(MORVANE_WERROR)
    add_compile_options(-Werror)
endif()
# Line tables are enough for backtraces and profiles, and cost far less to build than full
# debug information (configure a Debug build to step through locals).
add_compile_options(-g1)
# Source file names in assertion messages are relative to the source root.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Precompiled headers and ccache get on only with these sloppiness settings.
    # The tests' own code compiles alike in the ordinary and the sanitized build (tests/): the
    # second build finds it in the cache when the cache sees one file by one name in both, so
    # paths inside a build folder are taken relative to it (MORVANE_CCACHE_BASEDIR names a wider
    # folder, for checkouts that share a cache) and the compiler's own folder is not part of what
    # is cached.
    set(MORVANE_CCACHE_BASEDIR "${CMAKE_BINARY_DIR}" CACHE PATH "Paths under this folder are cached as relative ones")
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "CCACHE_BASEDIR=${MORVANE_CCACHE_BASEDIR}" CCACHE_NOHASHDIR=1
        ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
endif()

# The programs themselves start sooner with their relative relocations packed (a table of some
# kilobytes in place of a megabyte the loader reads at each start). The system's linker packs them
# with the version need that tells the loader of the packed table; the quick linker above leaves
# it out, and a loader then refuses the program, so the programs are linked by the system's one.
include(CheckLinkerFlag)
set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=bfd)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" MORVANE_PACKED_RELOCATIONS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
function(morvane_program_link target)
    if(MORVANE_PACKED_RELOCATIONS)
        target_link_options(${target} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
    endif()
endfunction()

# The sanitizer build (scripts/test asan): memory errors, leaks and undefined behaviour in the
# programs' code fail the test that meets them. The code under src/ is compiled with the checks
# (the top CMakeLists.txt takes them off again before tests/); every program links the runtime,
# which also checks what the tests' own code hands to the C library.
option(MORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# -O1 keeps the checks and the stack traces and builds in little more than half the time. Of the
# undefined behaviour checks, those on every pointer (null, alignment, the object's size, pointer
# arithmetic and the dynamic type) nearly double the compile time, and the address checks already
# stop on what they would find on this machine (a null or freed object used, a read past a block);
# the arithmetic, shift, bounds, enumeration and return checks stay.
set(MORVANE_SANITIZE_OPTIONS -O1 -fsanitize=address,undefined
    -fno-sanitize=null,alignment,object-size,pointer-overflow,vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
if(MORVANE_SANITIZE)
    add_compile_options(${MORVANE_SANITIZE_OPTIONS})
    add_link_options(-fsanitize=address,undefined)
endif()
