# Compiler cache set up so that a fresh clone in another folder hits the cache: paths are taken
# relative to the clone, and JUCE's __DATE__/__TIME__ do not spoil the hash.
find_program(BRINDLEX_CCACHE ccache)
if(BRINDLEX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1
        ${BRINDLEX_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
