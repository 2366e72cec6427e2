# JUCE's module sources compiled once, into one static library that the engine, the editor,
# the plug-in, the standalone program and the tests all share. The library re-exports the
# modules' include folders and definitions, so its users see the same configuration.
add_library(brindlex_juce STATIC)

target_link_libraries(brindlex_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::BRINDLEX_CODECS)

target_compile_definitions(brindlex_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The host tests load the built plug-in through this same build of the modules (one copy of
    # JUCE to compile); nothing in the instrument scans for or loads plug-ins, and the race tests'
    # build has no host tests.
    JUCE_PLUGINHOST_VST3=$<NOT:$<BOOL:${BRINDLEX_THREAD_SANITIZER}>>
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="Brindlex"
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(brindlex_juce INTERFACE
    $<TARGET_PROPERTY:brindlex_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(brindlex_juce INTERFACE
    $<TARGET_PROPERTY:brindlex_juce,COMPILE_DEFINITIONS>)
set_target_properties(brindlex_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Line tables are enough for JUCE's own code (backtraces through it still name files and lines)
# and compile about a fifth faster than full debug information.
target_compile_options(brindlex_juce PRIVATE "$<$<CONFIG:RelWithDebInfo>:-g1>")
