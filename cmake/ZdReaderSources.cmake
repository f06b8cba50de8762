# The reader is the editor's sources built with ZD_READER. Only a source that macro can reach is
# compiled once per program: one that names it, or includes (at any depth) a project header that
# names it. Every other source of an editor area is compiled once and linked into both programs.
#
# zd_reader_split(<per_program_var> <both_var> <sources...>): sorts an area's sources.
#
# Which sources the macro reaches is read at configure time (project includes are written from the
# source tree's root, "editor/shell/commandids.h"). An edit can change it later: the build's check
# (target zd_reader_sources_check) reads the tree again whenever a header or an editor source
# changed, and when the result differs it fails, naming the sources, and marks CMake to run again,
# so the next build compiles them as they now need.
#
# Run as a script (cmake -DZD_SOURCE_DIR=... -DZD_LIST=... -P ZdReaderSources.cmake) it is that
# check.

set(_ZD_READER_ROOTS quendle platform Shared editor scripting corpus reader)

# _zd_reader_read(<file> <prefix>): the include lines and macro mentions of a file. Sets
# <prefix>_inc (the project files it includes) and <prefix>_names (TRUE when it names ZD_READER) in
# the caller's scope.
macro(_zd_reader_read file prefix)
  file(STRINGS ${file} _zdr_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"|ZD_READER")
  set(${prefix}_inc "")
  set(${prefix}_names FALSE)
  foreach(_zdr_line IN LISTS _zdr_lines)
    if(_zdr_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND ${prefix}_inc ${CMAKE_MATCH_1})
    endif()
    if(_zdr_line MATCHES "ZD_READER")
      set(${prefix}_names TRUE)
    endif()
  endforeach()
endmacro()

# _zd_reader_reached(<out> <includes...>): TRUE when one of the included headers is marked reached
# (_r_<header>) in the caller's scope.
macro(_zd_reader_reached out)
  set(${out} FALSE)
  foreach(_zdr_i ${ARGN})
    if(_r_${_zdr_i})
      set(${out} TRUE)
      break()
    endif()
  endforeach()
endmacro()

# _zd_reader_sources(<root> <out>): the editor areas' sources (editor/<area>/*.cpp, relative to the
# root) that ZD_READER reaches, sorted.
function(_zd_reader_sources root out)
  set(_headers "")
  foreach(_dir IN LISTS _ZD_READER_ROOTS)
    file(GLOB_RECURSE _found RELATIVE ${root} ${root}/${_dir}/*.h)
    list(APPEND _headers ${_found})
  endforeach()
  # Headers that name the macro, then every header that includes one of them, until none is added.
  set(_reached "")
  set(_open "")
  foreach(_h IN LISTS _headers)
    _zd_reader_read(${root}/${_h} _zdh)
    set(_inc_${_h} ${_zdh_inc})
    if(_zdh_names)
      list(APPEND _reached ${_h})
      set(_r_${_h} TRUE)
    else()
      list(APPEND _open ${_h})
    endif()
  endforeach()
  set(_grew TRUE)
  while(_grew)
    set(_grew FALSE)
    set(_still "")
    foreach(_h IN LISTS _open)
      _zd_reader_reached(_hit ${_inc_${_h}})
      if(_hit)
        set(_r_${_h} TRUE)
        set(_grew TRUE)
      else()
        list(APPEND _still ${_h})
      endif()
    endforeach()
    set(_open ${_still})
  endwhile()
  file(GLOB _sources RELATIVE ${root} ${root}/editor/*/*.cpp)
  set(_result "")
  foreach(_s IN LISTS _sources)
    _zd_reader_read(${root}/${_s} _zds)
    _zd_reader_reached(_hit ${_zds_inc})
    if(_hit OR _zds_names)
      list(APPEND _result ${_s})
    endif()
  endforeach()
  list(SORT _result)
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # The build's check: the list CMake sorted the sources by, against the tree as it is now.
  _zd_reader_sources(${ZD_SOURCE_DIR} _now)
  file(STRINGS ${ZD_LIST} _then)
  set(_added ${_now})
  list(REMOVE_ITEM _added ${_then})
  set(_removed ${_then})
  list(REMOVE_ITEM _removed ${_now})
  if(_added OR _removed)
    # Rewriting the list (a file CMake depends on) makes the next build run CMake first.
    string(JOIN "\n" _now_text ${_now})
    file(WRITE ${ZD_LIST} "${_now_text}\n")
    string(JOIN " " _added ${_added})
    string(JOIN " " _removed ${_removed})
    message(FATAL_ERROR "Which sources see ZD_READER (and are compiled once per program) changed "
      "since CMake sorted them; build again and CMake sorts them anew. Now seen: [${_added}]; "
      "no longer: [${_removed}]")
  endif()
  file(TOUCH ${ZD_STAMP})
  return()
endif()

# Configure time: sort once, keep the list in the build folder for the check.
_zd_reader_sources(${CMAKE_SOURCE_DIR} ZD_READER_SOURCES)
set(_zd_reader_list ${CMAKE_BINARY_DIR}/zd_reader_sources.txt)
string(JOIN "\n" _zd_reader_text ${ZD_READER_SOURCES})
file(WRITE ${_zd_reader_list} "${_zd_reader_text}\n")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zd_reader_list})

function(zd_reader_split per_program both)
  set(_own "")
  set(_both "")
  foreach(_s IN LISTS ARGN)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_s})
    if(_rel IN_LIST ZD_READER_SOURCES)
      list(APPEND _own ${_s})
    else()
      list(APPEND _both ${_s})
    endif()
  endforeach()
  set(${per_program} ${_own} PARENT_SCOPE)
  set(${both} ${_both} PARENT_SCOPE)
endfunction()

# The check runs whenever a header or an editor source changed (a new header makes CMake run again
# through the glob).
function(zd_reader_sources_check)
  set(_inputs "")
  foreach(_dir IN LISTS _ZD_READER_ROOTS)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/*.h)
    list(APPEND _inputs ${_found})
  endforeach()
  file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editor/*/*.cpp)
  list(APPEND _inputs ${_found})
  set(_stamp ${CMAKE_BINARY_DIR}/zd_reader_sources.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DZD_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DZD_LIST=${_zd_reader_list}
            -DZD_STAMP=${_stamp} -P ${CMAKE_SOURCE_DIR}/cmake/ZdReaderSources.cmake
    DEPENDS ${_inputs} ${CMAKE_SOURCE_DIR}/cmake/ZdReaderSources.cmake
    COMMENT "Checking which sources see ZD_READER")
  add_custom_target(zd_reader_sources_check ALL DEPENDS ${_stamp})
endfunction()
