# Helpers that give every library of the project the same shape.
#
# zd_logic_library(<name> [DIR <folder>] [SOURCES ...] [DEPS ...]): a window-free library from
#   every .cpp in the folder (files ending in _ui.cpp excluded), or from SOURCES when given.
#   Sanitizer flags apply to these.
# zd_ui_library(<name> [DIR <folder>] [SOURCES ...] [DEPS ...]): a window library from the
#   folder's _ui.cpp files (or SOURCES), linked to wxWidgets core, with the toolkit's precompiled
#   header.
# zd_gtest(<name> [DIR <folder>] [DEPS ...]): a GoogleTest executable from every .cpp in the
#   folder, its cases registered with CTest and labelled "logic". Its sources see ZD_SOURCE_DIR,
#   the source tree's root folder (see zd_test_path below).
#
# With ZD_LOGIC_ONLY the window-free libraries are left out of the default build: the sanitizer
# build makes the tests and only the libraries they link.
#
# The libraries are shared (ZD_LIBRARY_TYPE) unless ZD_SHARED_LIBS is off: every program and test
# then holds only its own code, not a copy of the editor with its debug information. Programs
# find the libraries in the build folder's lib/ through their run path. The ThreadSanitizer
# and fuzz builds keep static libraries; the sanitizer step of test.sh asks for shared ones.

if(ZD_SHARED_LIBS)
  set(ZD_LIBRARY_TYPE SHARED)
else()
  set(ZD_LIBRARY_TYPE STATIC)
endif()

set(ZD_SANITIZE_FLAGS "")
if(ZD_SANITIZE)
  set(ZD_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ZD_TSAN)
  set(ZD_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# Clang reads the list of code left unchecked (tests/ubsan-ignore.txt) by a path relative to the
# build folder, so that the compile commands of clones in other folders are the same.
set(ZD_SANITIZE_COMPILE_FLAGS "")
if(ZD_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(RELATIVE_PATH _zd_ignore ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/ubsan-ignore.txt)
  set(ZD_SANITIZE_COMPILE_FLAGS -fsanitize-ignorelist=${_zd_ignore})
endif()

function(zd_apply_sanitizers target)
  if(ZD_SANITIZE_FLAGS)
    target_compile_options(${target} PRIVATE ${ZD_SANITIZE_FLAGS} ${ZD_SANITIZE_COMPILE_FLAGS})
    target_link_options(${target} PUBLIC ${ZD_SANITIZE_FLAGS})
  endif()
endfunction()

# A target that makes or uses a precompiled header goes through ccache with the settings it needs
# for one (see ZdCompilerCache.cmake).
function(zd_pch_launcher target)
  if(ZD_CCACHE_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${ZD_CCACHE_PCH_LAUNCHER}")
  endif()
endfunction()

# A shared library compiles exactly as its static form would (no <target>_EXPORTS definition), so
# that both builds share the compiler cache.
function(zd_no_export_define target)
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

function(zd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

function(zd_logic_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(DEFINED ARG_SOURCES OR "SOURCES" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(_src ${ARG_SOURCES})
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    list(FILTER _src EXCLUDE REGEX "_ui\\.cpp$")
  endif()
  set_property(GLOBAL APPEND PROPERTY ZD_LOGIC_DIRS ${ARG_DIR})
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} ${ZD_LIBRARY_TYPE} ${_src})
  zd_no_export_define(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zd_warnings(${name})
  zd_apply_sanitizers(${name})
  if(ZD_LOGIC_ONLY)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

function(zd_ui_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(DEFINED ARG_SOURCES OR "SOURCES" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(_src ${ARG_SOURCES})
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*_ui.cpp)
  endif()
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zd_wx_gui ${ARG_DEPS})
    return()
  endif()
  add_library(${name} ${ZD_LIBRARY_TYPE} ${_src})
  zd_no_export_define(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC zd_wx_gui ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_precompile_headers(${name} REUSE_FROM zd_wx_pch)
  zd_pch_launcher(${name})
  zd_warnings(${name})
endfunction()

# zd_test_path(<target> <NAME> <path>): the target's sources see NAME as a C string holding <path>
#   (generator expressions allowed), for tests and benchmarks that read shipped files or run built
#   programs and modules.
#   Only one small generated file holds the absolute path, so that the target's own objects (and
#   those of targets linking it, which see NAME too) are the same in a build of a clone elsewhere
#   and come from the compiler cache.
function(zd_test_path target name path)
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${target}_path_${name})
  file(GENERATE OUTPUT ${_base}.h CONTENT
"// Generated by zd_test_path: the path ${name} of ${target}.
#pragma once
const char* zdTestPath_${name}();
#define ${name} zdTestPath_${name}()
")
  file(GENERATE OUTPUT ${_base}.cpp CONTENT
    "const char* zdTestPath_${name}() { return R\"zd(${path})zd\"; }\n")
  target_sources(${target} PRIVATE ${_base}.cpp)
  target_compile_options(${target} PUBLIC "SHELL:-include ${_base}.h")
endfunction()

# ZD_SOURCE_DIR for every test executable, from one object; and each test program's own
# temporary folder (an object library, so that its set-up is linked in though nothing names it).
if(ZD_BUILD_TESTS)
  add_library(zd_test_sourcedir STATIC)
  zd_test_path(zd_test_sourcedir ZD_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  add_library(zd_test_privatetmp OBJECT ${CMAKE_SOURCE_DIR}/tests/privatetmp.cpp)
  zd_apply_sanitizers(zd_test_privatetmp)
endif()

# zd_gtest_shards(<program> <needs the PostgreSQL server>): the program as ZD_TEST_SHARDS CTest
#   tests "<program>.shard<i>", each running its share of the program's tests in one process
#   (GoogleTest's own sharding), labelled "logic". Each prints only its failures and its summary, so
#   a failure is not lost in the output of the shard's passing tests.
function(zd_gtest_shards name pgserver)
  math(EXPR _last "${ZD_TEST_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    set(_test ${name}.shard${_i})
    add_test(NAME ${_test} COMMAND ${name})
    set(_env GTEST_TOTAL_SHARDS=${ZD_TEST_SHARDS} GTEST_SHARD_INDEX=${_i} GTEST_BRIEF=1)
    set_tests_properties(${_test} PROPERTIES LABELS logic TIMEOUT 3000)
    if(pgserver)
      list(APPEND _env ODBCINI=${ZD_PGTEST_STATE}/odbc.ini)
      set_tests_properties(${_test} PROPERTIES FIXTURES_REQUIRED zd_pgserver)
    endif()
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_env}")
  endforeach()
endfunction()

# zd_gtest(<program> [PGSERVER] [ISOLATED] [DIR <folder>] DEPS <libraries>): a GoogleTest program of
#   the folder's sources, one CTest test per test. PGSERVER: its tests use the run's PostgreSQL
#   server. ISOLATED: its tests need a process each (they share process-wide state: the side-document
#   list, ODBC settings and hooks), also where ZD_TESTS_BY_PROGRAM shards the other programs.
function(zd_gtest name)
  cmake_parse_arguments(ARG "PGSERVER;ISOLATED" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_executable(${name} ${_src})
  zd_runtime_libraries_first(${name} NO_TOOLKIT)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zd_test_sourcedir zd_test_privatetmp GTest::gtest GTest::gmock
                        GTest::gtest_main)
  zd_warnings(${name})
  zd_apply_sanitizers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ZD_TESTS_BY_PROGRAM AND NOT ARG_ISOLATED)
    zd_gtest_shards(${name} ${ARG_PGSERVER})
  elseif(ARG_PGSERVER)
    # Every test waits for the run's PostgreSQL server and sees its odbc.ini (see below).
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS logic FIXTURES_REQUIRED zd_pgserver ENVIRONMENT ODBCINI=${ZD_PGTEST_STATE}/odbc.ini)
  else()
    gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS logic DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The throwaway PostgreSQL server of a test run (tests/Shared/database/pgserver.sh, fixture
# zd_pgserver, registered in tests/Shared/database): one cluster in a temporary folder on a free
# loopback port, with a private odbc.ini ("zdpg" and "zdsqlite") in this folder.
set(ZD_PGTEST_STATE ${CMAKE_BINARY_DIR}/pgtest)
# The throwaway MariaDB server of a test run (tests/Shared/database/mariadbserver.sh, fixture
# zd_mariadbserver): its socket, port and folder in this folder's env file.
set(ZD_MARIADBTEST_STATE ${CMAKE_BINARY_DIR}/mariadbtest)

# wxWidgets as two interface targets: zd_wx_base (strings, files, configuration, threads; allowed
# in window-free libraries outside the core) and zd_wx_gui (everything that draws).
macro(zd_find_wx)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
  add_library(zd_wx_base INTERFACE)
  target_include_directories(zd_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(zd_wx_base INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(zd_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(zd_wx_base INTERFACE ${wxWidgets_LIBRARIES})
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS html adv core base)
  add_library(zd_wx_gui INTERFACE)
  target_include_directories(zd_wx_gui SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(zd_wx_gui INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(zd_wx_gui INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(zd_wx_gui INTERFACE ${wxWidgets_LIBRARIES})
  set(ZD_WX_GUI_LIBRARIES ${wxWidgets_LIBRARIES})
  # The styled text control (Scintilla) for the windows that edit or show source text.
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS stc html adv core base)
  add_library(zd_wx_stc INTERFACE)
  target_link_libraries(zd_wx_stc INTERFACE zd_wx_gui ${wxWidgets_LIBRARIES})
  # One precompiled toolkit header shared by every window library (none in a window-free build).
  if(NOT ZD_LOGIC_ONLY)
    file(WRITE ${CMAKE_BINARY_DIR}/zd_wx_pch.cpp "// precompiled toolkit header\n")
    add_library(zd_wx_pch OBJECT ${CMAKE_BINARY_DIR}/zd_wx_pch.cpp)
    target_link_libraries(zd_wx_pch PUBLIC zd_wx_gui)
    target_precompile_headers(zd_wx_pch PRIVATE <wx/wx.h>)
    zd_pch_launcher(zd_wx_pch)
  endif()
endmacro()

# zd_runtime_libraries_first(<program> [NO_TOOLKIT]): the program's list of shared objects begins
#   with the toolkit (unless NO_TOOLKIT: a window-free test) and the C++ and C runtimes, ahead of
#   the project's own libraries. The dynamic loader looks each symbol up along that list, object by
#   object, and these few define most of what is looked up (by the toolkit's own libraries, the
#   desktop's and ours alike); behind the project's hundred-odd libraries every lookup first passed
#   through all of those (at the editor's start about a seventh of the loader's work). The
#   project's libraries define no symbol of theirs other than inline and template code, which is
#   the same wherever it is taken from. Sanitizer builds keep their runtime first, as it must be.
#   With WEB_VIEW (a program that loads the toolkit's web view, the editor's) the list goes on,
#   after the runtimes, with the system's libraries that the toolkit's libraries and ours load in
#   turn (zd_toolkit_closure): the desktop's, the web engine's and its speech voices' would
#   otherwise come behind ours, and their own lookups (a voice alone makes some 30,000) each
#   passed every library of ours first. Only for such a program: to any other the list would add
#   libraries it does not load (the web engine to the corpus tool).
function(zd_runtime_libraries_first target)
  cmake_parse_arguments(ARG "NO_TOOLKIT;WEB_VIEW" "" "" ${ARGN})
  if(NOT ZD_SHARED_LIBS OR ZD_SANITIZE OR ZD_TSAN)
    return()
  endif()
  if(NOT ARG_NO_TOOLKIT)
    target_link_options(${target} PRIVATE ${ZD_WX_GUI_LIBRARIES})
  endif()
  # The files themselves: "-lm" and "-lc" name linker scripts, which the linker places last.
  target_link_options(${target} PRIVATE -lstdc++ -l:libm.so.6 -l:libc.so.6)
  if(ARG_WEB_VIEW AND NOT ARG_NO_TOOLKIT)
    zd_toolkit_closure(_closure)
    target_link_options(${target} PRIVATE ${_closure})
  endif()
endfunction()

# zd_system_libraries(<file or library target>...): the files of system libraries that a folder
#   below the top one finds for our libraries join the roots of zd_toolkit_closure, which does not
#   see that folder's variables and targets.
function(zd_system_libraries)
  foreach(_item ${ARGN})
    set(_files ${_item})
    if(TARGET ${_item})
      get_target_property(_type ${_item} TYPE)
      if(_type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_files ${_item} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(_files ${_item} LOCATION)
      endif()
    endif()
    foreach(_file ${_files})
      if(IS_ABSOLUTE "${_file}" AND EXISTS "${_file}")
        set_property(GLOBAL APPEND PROPERTY ZD_SYSTEM_LIBRARY_FILES ${_file})
      endif()
    endforeach()
  endforeach()
endfunction()

# zd_toolkit_closure(<out>): the files of the shared objects that the toolkit's libraries (with the
#   web view and the styled text control) and the system libraries the project links load, found
#   once per configuration, in the order of the symbol lookups each serves (most first:
#   tools/loadorder, which keeps every symbol bound to the object it was bound to in the order
#   the loader meets them, as ldd lists them). That order is kept in the build folder
#   (zd_load_order.txt) until the set of files changes. In ldd's order when Python is missing;
#   empty when ldd is: the link order is then as before.
function(zd_toolkit_closure out)
  get_property(_known GLOBAL PROPERTY ZD_TOOLKIT_CLOSURE SET)
  if(_known)
    get_property(_list GLOBAL PROPERTY ZD_TOOLKIT_CLOSURE)
    set(${out} ${_list} PARENT_SCOPE)
    return()
  endif()
  # The XML parser, which defines most of what it looks up itself, first; the toolkit's in the
  # order its own libraries load them, so that a symbol two of them define (the display
  # protocols' tables) is still taken from the same one.
  set(_roots)
  foreach(_file ${ZD_XERCES_LINK_LIBRARIES} ${ZD_ICU_LINK_LIBRARIES} ${ZD_LUA_LINK_LIBRARIES} ${SQLite3_LIBRARIES}
                ${OPENSSL_CRYPTO_LIBRARY} ${CURL_LIBRARIES})
    if(IS_ABSOLUTE "${_file}" AND EXISTS "${_file}")
      list(APPEND _roots ${_file})
    endif()
  endforeach()
  set(_toolkit)
  foreach(_name wx_gtk3u_html-3.2 wx_gtk3u_core-3.2 wx_baseu-3.2 wx_gtk3u_webview-3.2 wx_gtk3u_stc-3.2)
    find_library(_zd_file_${_name} ${_name})
    if(_zd_file_${_name})
      list(APPEND _roots ${_zd_file_${_name}})
      if(_name MATCHES "html|core|base")
        get_filename_component(_real ${_zd_file_${_name}} REALPATH)
        list(APPEND _toolkit ${_real})
      endif()
    endif()
  endforeach()
  # The other system libraries our libraries link after those, where the loader met them behind
  # ours: a symbol they define as well keeps the object it was taken from.
  get_property(_found GLOBAL PROPERTY ZD_SYSTEM_LIBRARY_FILES)
  foreach(_file ${ZD_ZIP_LINK_LIBRARIES} ${ZD_FREEXL_LINK_LIBRARIES} ${ZD_PCRE2_LINK_LIBRARIES}
                ${Boost_REGEX_LIBRARY_RELEASE} ${_found})
    if(IS_ABSOLUTE "${_file}" AND EXISTS "${_file}")
      list(APPEND _roots ${_file})
    endif()
  endforeach()
  set(_list)
  set(_runtimes)
  find_program(ZD_LDD ldd)
  if(ZD_LDD AND _roots)
    foreach(_root ${_roots})
      execute_process(COMMAND ${ZD_LDD} ${_root} OUTPUT_VARIABLE _text ERROR_QUIET RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        continue()
      endif()
      # The root itself first, then what it loads ("name => /path (address)").
      get_filename_component(_real ${_root} REALPATH)
      list(APPEND _list ${_real})
      string(REGEX MATCHALL "=> (/[^ \n]+)" _found "${_text}")
      foreach(_item ${_found})
        string(REGEX REPLACE "^=> " "" _path "${_item}")
        get_filename_component(_path ${_path} REALPATH)
        list(APPEND _list ${_path})
      endforeach()
    endforeach()
    # The runtimes are listed before, and the loader's own file is no library to link.
    set(_runtime_regex "/(libstdc\\+\\+|libm|libc)\\.so[^/]*$")
    foreach(_file ${_list})
      if(_file MATCHES "${_runtime_regex}")
        list(APPEND _runtimes ${_file})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _runtimes)
    list(FILTER _list EXCLUDE REGEX "${_runtime_regex}")
    list(FILTER _list EXCLUDE REGEX "/ld-linux[^/]*\\.so[^/]*$")
    list(REMOVE_DUPLICATES _list)
  endif()
  find_program(ZD_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(_list AND ZD_PYTHON3 AND CMAKE_OBJDUMP AND CMAKE_NM)
    # The objects ahead of these on the link line (zd_runtime_libraries_first) stay first.
    set(_fixed ${_toolkit} ${_runtimes})
    list(LENGTH _fixed _nfixed)
    if(_toolkit)
      list(REMOVE_ITEM _list ${_toolkit})
    endif()
    # The order depends on the files' contents only through their versions, which their real
    # names carry, and on the tool.
    set(_tool ${CMAKE_SOURCE_DIR}/tools/loadorder/loadorder.py)
    file(SHA1 ${_tool} _tool_sum)
    string(SHA1 _key "${_tool_sum};${_fixed};${_list}")
    set(_cache ${CMAKE_BINARY_DIR}/zd_load_order.txt)
    set(_ordered)
    if(EXISTS ${_cache})
      file(STRINGS ${_cache} _lines)
      list(POP_FRONT _lines _stamp)
      if(_stamp STREQUAL _key)
        set(_ordered ${_lines})
      endif()
    endif()
    if(NOT _ordered)
      execute_process(COMMAND ${ZD_PYTHON3} ${_tool}
                              --objdump ${CMAKE_OBJDUMP} --nm ${CMAKE_NM} --fixed ${_nfixed} ${_fixed} ${_list}
                      OUTPUT_VARIABLE _text RESULT_VARIABLE _rc)
      if(_rc EQUAL 0)
        string(REGEX REPLACE "\n$" "" _text "${_text}")
        string(REPLACE "\n" ";" _ordered "${_text}")
        if(_nfixed GREATER 0)
          foreach(_i RANGE 1 ${_nfixed})
            list(POP_FRONT _ordered)
          endforeach()
        endif()
      endif()
    endif()
    list(LENGTH _list _n)
    list(LENGTH _ordered _m)
    if(_m EQUAL _n)
      set(_list ${_ordered})
      list(JOIN _ordered "\n" _text)
      file(WRITE ${_cache} "${_key}\n${_text}\n")
    else()
      message(WARNING "The shared objects could not be ordered by their lookups (tools/loadorder): ldd's order is kept")
    endif()
  endif()
  set_property(GLOBAL PROPERTY ZD_TOOLKIT_CLOSURE ${_list})
  set(${out} ${_list} PARENT_SCOPE)
endfunction()
