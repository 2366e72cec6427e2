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

# Gives a test binary its own precompiled headers: the engine's set plus GoogleTest. Test sources
# are also compiled lighter than the product they test, which keeps the build type's flags: line
# tables instead of full debug info (a failing test's backtrace still names files and lines) and
# -O1, which together halve the cost of GoogleTest's expanded test bodies.
function(brindlex_precompile_test_headers target)
    target_precompile_headers(${target} PRIVATE ${BRINDLEX_PRECOMPILED_HEADERS} <gtest/gtest.h>)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
endfunction()
