# ccache as the compiler launcher, set up so that a build of a clone in any other folder reuses
# what earlier builds cached (CI's clones, other worktrees):
# - CCACHE_BASEDIR: absolute paths under the source root (sources, include folders, the
#   precompiled header in a build folder inside the tree) are hashed relative to the build folder;
# - CCACHE_NOHASHDIR: with debug information the build folder itself is not hashed either;
# - include_file_mtime,include_file_ctime: headers written just before a compilation (the
#   precompiled header, generated files) do not turn the cache off for it;
# - CCACHE_INODECACHE: a file's hash is remembered by its inode and times, so the 185 MB
#   precompiled toolkit header is hashed once per build rather than once per window source (a
#   cache hit of a window source took 1.7 s of one core, 0.2 s with the inode cache).
# Targets that use a precompiled header take ZD_CCACHE_PCH_LAUNCHER, which adds what ccache needs
# for them: pch_defines,time_macros (it cannot see #defines or __DATE__ through the header).
# The settings are passed in the environment, so they hold whatever the machine's ccache
# configuration says; the cache folder and its size stay the user's (CCACHE_DIR, ccache.conf).
# They are set by the system's env where there is one: starting cmake -E env costs about 0.1 s of
# CPU per compilation, more than a cache hit of most sources.
find_program(CCACHE_PROGRAM ccache)
find_program(ZD_ENV_PROGRAM env)
mark_as_advanced(ZD_ENV_PROGRAM)
set(ZD_CCACHE_PCH_LAUNCHER "")
if(CCACHE_PROGRAM)
  if(ZD_ENV_PROGRAM)
    set(_zd_env ${ZD_ENV_PROGRAM})
  else()
    set(_zd_env ${CMAKE_COMMAND} -E env)
  endif()
  set(_zd_ccache_env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1)
  set(CMAKE_C_COMPILER_LAUNCHER ${_zd_env} ${_zd_ccache_env}
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
  set(ZD_CCACHE_PCH_LAUNCHER ${_zd_env} ${_zd_ccache_env}
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,pch_defines,time_macros ${CCACHE_PROGRAM})
endif()
