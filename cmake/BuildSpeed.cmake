# What keeps a clean build short as the code grows: JUCE's module headers (and GoogleTest's,
# for the tests) are parsed once per target instead of once per source file. The libraries'
# set is made once and reused by every library compiled with the same flags.

set(BRINDLEX_PRECOMPILED_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <algorithm>
    <array>
    <atomic>
    <cmath>
    <functional>
    <memory>
    <optional>
    <string>
    <thread>
    <vector>)

# LLVM's linker (Debian's lld) links the test binary in about a third of the CPU time of the
# system's default linker, and a rebuild after a small change mostly waits for the links.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" BRINDLEX_HAVE_LLD)
if(BRINDLEX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Gives `target` the engine's precompiled headers (made by the first library that asks).
# Programs are compiled as position-independent executables, which a library's headers don't
# fit, so a program makes a set of its own.
function(brindlex_precompile_headers target)
    get_property(owner GLOBAL PROPERTY BRINDLEX_PCH_OWNER)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} PRIVATE ${BRINDLEX_PRECOMPILED_HEADERS})
    elseif(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${BRINDLEX_PRECOMPILED_HEADERS})
        set_property(GLOBAL PROPERTY BRINDLEX_PCH_OWNER ${target})
    endif()
endfunction()

# Gives a test program the test headers: the engine's set plus GoogleTest, made once by the first
# test program that asks (the test binary) and reused by the others (the snapshot tool, the host
# tests), which therefore compile with the same flags. Test sources are also compiled lighter
# than the product they test, which keeps the build type's flags: line tables instead of full
# debug info (a failing test's backtrace still names files and lines) and -O1, which together
# halve the cost of GoogleTest's expanded test bodies.
#
# GCC takes a header set only in a compile with the macros it was made with, and otherwise
# quietly parses the headers again in every file: every test program therefore takes GoogleTest's
# flags, the test programs' shared definitions are set for their whole folder (tests/), and a
# program whose definitions still differ from the set's stops the build.
function(brindlex_precompile_test_headers target)
    target_link_libraries(${target} PRIVATE GTest::gtest)
    get_property(owner GLOBAL PROPERTY BRINDLEX_TEST_PCH_OWNER)
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        target_compile_options(${target} PRIVATE -Werror=invalid-pch)
    else()
        target_precompile_headers(${target} PRIVATE ${BRINDLEX_PRECOMPILED_HEADERS} <gtest/gtest.h>)
        set_property(GLOBAL PROPERTY BRINDLEX_TEST_PCH_OWNER ${target})
    endif()
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
endfunction()

# Compiles a target's listed C++ sources in batches: each batch is one translation unit that
# includes a few source files of one folder, so that the precompiled headers are loaded, and the
# templates their inline functions use are instantiated, once per batch instead of once per file
# (several seconds of CPU per file, whatever the file holds). Only the sources listed in
# cmake/BatchedSources.cmake are batched, each known to build in its batch; any other source,
# such as a file another branch has just added, is compiled on its own, so a new file never
# meets a file-local name of another file. A listed file's batch follows from its folder and a
# hash of its own name alone, one of BRINDLEX_BATCHES_PER_FOLDER: listing or removing a file
# never moves another file into another batch. Every program batches by this one rule, so each
# of its batches is part of a batch of the list, and the one check of the list
# (scripts/batched_sources.py --check, run as a test) covers them all.
# The product's folders have more batches than the tests' folders, so that a batch stays a few
# files and an edit to one of them recompiles little more than itself.
include(${CMAKE_CURRENT_LIST_DIR}/BatchedSources.cmake)
set(BRINDLEX_BATCHES_PER_FOLDER 4)
set(BRINDLEX_PRODUCT_BATCHES_PER_FOLDER 6)

function(brindlex_batch_sources target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        if(NOT relative IN_LIST BRINDLEX_BATCHED_SOURCES)
            continue()
        endif()
        get_filename_component(folder ${relative} DIRECTORY)
        get_filename_component(name ${relative} NAME)
        string(MD5 hash ${name})
        string(SUBSTRING ${hash} 0 6 hash)
        if(relative MATCHES "^tests/")
            set(batches ${BRINDLEX_BATCHES_PER_FOLDER})
        else()
            set(batches ${BRINDLEX_PRODUCT_BATCHES_PER_FOLDER})
        endif()
        math(EXPR batch "0x${hash} % ${batches}")
        string(MAKE_C_IDENTIFIER "${folder}_${batch}" group)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${group})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # In a batch each source is an included file, so GCC takes a test class built on a fixture
    # of the file's anonymous namespace for a header's class; in its own file it is not.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
