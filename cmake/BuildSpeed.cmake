# What keeps a clean build short as the code grows.
#
# Precompiled headers: JUCE's module headers (and GoogleTest's, for the tests) are parsed once
# per build instead of once per source file. The engine's set is made once and reused by every
# target compiled with the same flags.
#
# Unity builds: a target's own sources are compiled in batches, each batch one translation unit
# that includes the files of one folder. The batch files name their sources relative to the
# source root (CMake's own unity files use absolute paths), so the compiler cache, which sees
# the root relative to each clone, still serves a fresh clone in another folder. Names local to
# a source file (anonymous namespaces, static functions and constants) must differ between the
# files of one folder: a clash shows as a redefinition error, and is mended by renaming.
# -DBRINDLEX_UNITY_BUILD=OFF compiles every source on its own (quicker edits of one file).

option(BRINDLEX_UNITY_BUILD "Compile each target's own sources in batches, one per folder" ON)
set(BRINDLEX_UNITY_BATCH_SIZE 8 CACHE STRING "Largest number of sources in one unity batch")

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

# Gives a test binary its own precompiled headers: the engine's set plus GoogleTest.
function(brindlex_precompile_test_headers target)
    target_precompile_headers(${target} PRIVATE ${BRINDLEX_PRECOMPILED_HEADERS} <gtest/gtest.h>)
endfunction()

# Compiles the target's own .cpp sources (those under the source root) in batches of at most
# BRINDLEX_UNITY_BATCH_SIZE files of one folder. Any other source stays on its own.
function(brindlex_unity_build target)
    if(NOT BRINDLEX_UNITY_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_source_dir ${target} SOURCE_DIR)
    set(kept)
    set(folders)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
            list(APPEND kept ${source})
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${target_source_dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        if(relative MATCHES "^\\.\\./")
            list(APPEND kept ${source})
            continue()
        endif()
        get_filename_component(folder ${relative} DIRECTORY)
        string(MAKE_C_IDENTIFIER "root/${folder}" key)
        list(APPEND folders ${key})
        list(APPEND files_${key} ${relative})
    endforeach()
    list(REMOVE_DUPLICATES folders)

    set(batches)
    set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
    foreach(key IN LISTS folders)
        list(SORT files_${key})
        list(LENGTH files_${key} count)
        # Batches of even size, so that a new file moves few others into another batch.
        math(EXPR batch_count "(${count} + ${BRINDLEX_UNITY_BATCH_SIZE} - 1) / ${BRINDLEX_UNITY_BATCH_SIZE}")
        math(EXPR last "${batch_count} - 1")
        foreach(batch RANGE ${last})
            set(content "// Made by CMake (brindlex_unity_build): one translation unit of ${target}.\n")
            math(EXPR first "${batch} * ${count} / ${batch_count}")
            math(EXPR end "(${batch} + 1) * ${count} / ${batch_count} - 1")
            foreach(index RANGE ${first} ${end})
                list(GET files_${key} ${index} file)
                string(APPEND content "#include \"${file}\"\n")
            endforeach()
            set(batch_file ${unity_dir}/${key}_${batch}.cpp)
            # Written only when it changes, so that a new configure recompiles nothing.
            file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
            list(APPEND batches ${batch_file})
        endforeach()
    endforeach()

    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    # A file's own types in an anonymous namespace, used by a class of its header, are fine in
    # the file itself; GCC warns only because a batched file is not the main file any more.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
