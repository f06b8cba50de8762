# Fails when a source file reaches outside its layer:
# - the core library (quendle/) includes wxWidgets or anything of the layers built on it;
# - platform/ includes the shared, editor, scripting or corpus layers;
# - Shared/ includes the editor or the corpus program;
# - a window-free file (not named *_ui.*) of any layer includes a wxWidgets window header.
# Usage: cmake -DSOURCE_DIR=<repo> -P check_layers.cmake

set(WX_BASE_HEADERS
  defs version platinfo string strconv chartype unichar crt wxcrt buffer arrstr list dynarray
  hashmap hashset vector object clntdata scopedptr sharedptr weakref tracker any variant
  filename filefn dir file ffile textfile stdpaths fileconf config confbase datetime log
  thread stopwatch timer event utils intl translation language uilocale localedefs xlocale
  tokenzr regex uri url stream wfstream sstream mstream txtstrm datstrm zipstrm zstream
  tarstrm archive base64 cmdline process snglinst dynlib evtloop fswatcher filesys math
  longlong msgout debug socket sckaddr ipc xml/xml protocol/http)
list(JOIN WX_BASE_HEADERS "|" _allowed)

set(violations "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/quendle/*.h ${SOURCE_DIR}/quendle/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/Shared/*.h ${SOURCE_DIR}/Shared/*.cpp
  ${SOURCE_DIR}/editor/*.h ${SOURCE_DIR}/editor/*.cpp
  ${SOURCE_DIR}/scripting/*.h ${SOURCE_DIR}/scripting/*.cpp
  ${SOURCE_DIR}/corpus/*.h ${SOURCE_DIR}/corpus/*.cpp)

foreach(f IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(name ${f} NAME_WE)
  set(is_ui FALSE)
  if(name MATCHES "_ui$" OR f MATCHES "^(editor|reader|corpus)/main\\.cpp$")
    set(is_ui TRUE)
  endif()
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" path "${inc}")
    set(bad "")
    if(f MATCHES "^quendle/")
      if(path MATCHES "^wx/" OR path MATCHES "^(platform|Shared|editor|scripting|corpus|reader)/")
        set(bad "core library reaches ${path}")
      endif()
    elseif(f MATCHES "^platform/" AND path MATCHES "^(Shared|editor|scripting|corpus|reader)/")
      set(bad "platform layer reaches ${path}")
    elseif(f MATCHES "^Shared/" AND path MATCHES "^(editor|corpus|reader)/")
      set(bad "shared layer reaches ${path}")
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
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Layer violations:\n${violations}")
endif()
list(LENGTH files n)
message(STATUS "Layers clean in ${n} files")
