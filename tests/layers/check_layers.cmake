# Fails when a source file reaches outside its layer:
# - the core library (quendle/) includes wxWidgets or anything of the layers built on it;
# - platform/ includes the shared, editor, scripting or corpus layers;
# - Shared/ includes the editor or the corpus program;
# - editor/ or Shared/ includes the script bindings (scripting/ builds on them; only the
#   program's entry point, editor/main.cpp, calls their registration);
# - a window-free file (not named *_ui.*) of any layer includes a wxWidgets window header;
# - two or more libraries include each other's headers in a circle (A includes B, B includes A,
#   or a longer ring). A library is an area folder (quendle/io, Shared/fonts, editor/shell,
#   corpus/shell, scripting/<area>) or a layer without areas (platform, reader, scripting).
# Usage: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake
# Each violation is one line starting with two blanks, so that a caller can compare them.

cmake_policy(VERSION 3.25)

set(WX_BASE_HEADERS
  defs version platinfo string strconv chartype unichar crt wxcrt buffer arrstr list dynarray
  hashmap hashset vector object clntdata scopedptr sharedptr weakref tracker any variant
  filename filefn dir file ffile textfile stdpaths fileconf config confbase datetime log
  thread stopwatch timer event utils intl translation language uilocale localedefs xlocale
  tokenzr regex uri url stream wfstream sstream mstream txtstrm datstrm zipstrm zstream
  tarstrm archive base64 cmdline process snglinst dynlib evtloop fswatcher filesys math
  longlong msgout debug socket sckaddr ipc xml/xml protocol/http)
list(JOIN WX_BASE_HEADERS "|" _allowed)

set(LAYERS "quendle|platform|Shared|editor|scripting|corpus|reader")

# The library a project path (a file or an include) belongs to.
function(library_of path out)
  if(path MATCHES "^(quendle|Shared|editor|corpus|scripting)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(path MATCHES "^(${LAYERS})/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(key_of lib out)
  string(MAKE_C_IDENTIFIER "${lib}" k)
  set(${out} "${k}" PARENT_SCOPE)
endfunction()

set(violations "")
set(libraries "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/quendle/*.h ${SOURCE_DIR}/quendle/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/Shared/*.h ${SOURCE_DIR}/Shared/*.cpp
  ${SOURCE_DIR}/editor/*.h ${SOURCE_DIR}/editor/*.cpp
  ${SOURCE_DIR}/scripting/*.h ${SOURCE_DIR}/scripting/*.cpp
  ${SOURCE_DIR}/corpus/*.h ${SOURCE_DIR}/corpus/*.cpp
  ${SOURCE_DIR}/reader/*.h ${SOURCE_DIR}/reader/*.cpp)

foreach(f IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(name ${f} NAME_WE)
  set(is_ui FALSE)
  if(name MATCHES "_ui$" OR f MATCHES "^(editor|reader|corpus)/main\\.cpp$")
    set(is_ui TRUE)
  endif()
  library_of("${f}" from)
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" path "${inc}")
    set(bad "")
    if(f MATCHES "^quendle/")
      if(path MATCHES "^wx/" OR path MATCHES "^(platform|Shared|editor|scripting|corpus|reader)/")
        set(bad "core library reaches ${path}")
      endif()
    elseif(f MATCHES "^platform/" AND path MATCHES "^(Shared|editor|scripting|corpus|reader)/")
      set(bad "platform layer reaches ${path}")
    elseif(f MATCHES "^Shared/" AND path MATCHES "^(editor|scripting|corpus|reader)/")
      set(bad "shared layer reaches ${path}")
    elseif(f MATCHES "^editor/" AND NOT f STREQUAL "editor/main.cpp" AND path MATCHES "^scripting/")
      set(bad "editor reaches the script bindings ${path}")
    endif()
    if(NOT bad AND NOT is_ui AND path MATCHES "^wx/")
      string(REGEX REPLACE "^wx/(.*)\\.h$" "\\1" wxname "${path}")
      if(NOT wxname MATCHES "^(${_allowed})$")
        set(bad "window-free file includes window header ${path}")
      endif()
    endif()
    if(bad)
      string(APPEND violations "  ${f}: ${bad}\n")
    endif()

    # Collect the include graph between libraries, with the first include that makes each edge.
    library_of("${path}" to)
    if(from AND to AND NOT from STREQUAL to)
      key_of("${from}" kf)
      key_of("${to}" kt)
      if(NOT DEFINED "WHY_${kf}_TO_${kt}")
        set("WHY_${kf}_TO_${kt}" "${f} includes ${path}")
        list(APPEND "EDGES_${kf}" "${to}")
        list(APPEND libraries "${from}")
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES libraries)

# Shortest include path from library `from` to library `to` (both included), as a list; empty
# when `to` cannot be reached.
function(find_path_between from to out)
  set(queue "${from}")
  set(seen "${from}")
  key_of("${from}" k)
  set("PARENT_${k}" "")
  while(queue)
    list(POP_FRONT queue lib)
    key_of("${lib}" k)
    foreach(next IN LISTS "EDGES_${k}")
      if(next IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${next}")
      key_of("${next}" kn)
      set("PARENT_${kn}" "${lib}")
      if(next STREQUAL to)
        set(chain "${to}")
        set(cur "${to}")
        while(NOT cur STREQUAL from)
          key_of("${cur}" kc)
          set(cur "${PARENT_${kc}}")
          list(PREPEND chain "${cur}")
        endwhile()
        set(${out} "${chain}" PARENT_SCOPE)
        return()
      endif()
      list(APPEND queue "${next}")
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# A circle exists when some library reaches itself again through another one. Each ring is
# reported once, with the include that makes each of its steps.
set(reported "")
list(SORT libraries)
foreach(lib IN LISTS libraries)
  key_of("${lib}" k)
  foreach(next IN LISTS "EDGES_${k}")
    find_path_between("${next}" "${lib}" back)
    if(NOT back)
      continue()
    endif()
    set(ring "${lib};${back}")
    list(REMOVE_AT ring -1)
    set(members ${ring})
    list(SORT members)
    list(JOIN members "," ring_key)
    if(ring_key IN_LIST reported)
      continue()
    endif()
    list(APPEND reported "${ring_key}")
    list(APPEND ring "${lib}")
    list(JOIN ring " -> " shown)
    set(steps "")
    list(LENGTH ring n)
    math(EXPR last "${n} - 2")
    foreach(i RANGE 0 ${last})
      math(EXPR j "${i} + 1")
      list(GET ring ${i} a)
      list(GET ring ${j} b)
      key_of("${a}" ka)
      key_of("${b}" kb)
      list(APPEND steps "${WHY_${ka}_TO_${kb}}")
    endforeach()
    list(JOIN steps ", " why)
    string(APPEND violations "  circle between libraries ${shown} (${why})\n")
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layer violations:\n${violations}")
endif()
list(LENGTH files n)
message(STATUS "Layers clean in ${n} files")
