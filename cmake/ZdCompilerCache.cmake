# ccache as the compiler launcher, set up so that a build of a clone in any other folder reuses
# what earlier builds cached (CI's clones, other worktrees):
# - CCACHE_BASEDIR: absolute paths under the source root (sources, include folders, the
#   precompiled header in a build folder inside the tree) are hashed relative to the build folder;
# - CCACHE_NOHASHDIR: with debug information the build folder itself is not hashed either;
# - include_file_mtime,include_file_ctime: headers written just before a compilation (the
#   precompiled header, generated files) do not turn the cache off for it.
# Targets that use a precompiled header take ZD_CCACHE_PCH_LAUNCHER, which adds what ccache needs
# for them: pch_defines,time_macros (it cannot see #defines or __DATE__ through the header).
# The settings are passed in the environment, so they hold whatever the machine's ccache
# configuration says; the cache folder and its size stay the user's (CCACHE_DIR, ccache.conf).
find_program(CCACHE_PROGRAM ccache)
set(ZD_CCACHE_PCH_LAUNCHER "")
if(CCACHE_PROGRAM)
  set(_zd_ccache_env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_zd_ccache_env}
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
  set(ZD_CCACHE_PCH_LAUNCHER ${CMAKE_COMMAND} -E env ${_zd_ccache_env}
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,pch_defines,time_macros ${CCACHE_PROGRAM})
endif()
