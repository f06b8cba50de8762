# Runs the layer check over a fixture tree and compares what it reports with the expected list.
# Usage: cmake -DCHECK=<check_layers.cmake> -DSOURCE_DIR=<fixture tree> -DEXPECTED=<file> -P expect_check.cmake
# The expected file holds the violation lines the check must print, one per line (an empty file:
# the tree must pass). Fails when the check's result or its lines differ in any way.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
file(STRINGS ${EXPECTED} expected)
list(SORT expected)

string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(reported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^    (.+)$")
    list(APPEND reported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT reported)

if(expected AND rc EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with violations:\n${out}")
endif()
if(NOT expected AND NOT rc EQUAL 0)
  message(FATAL_ERROR "The check failed a clean tree:\n${out}")
endif()
if(NOT reported STREQUAL expected)
  list(JOIN expected "\n" e)
  list(JOIN reported "\n" r)
  message(FATAL_ERROR "Expected violations:\n${e}\nReported:\n${r}")
endif()
list(LENGTH reported n)
message(STATUS "The check reported the ${n} expected violations")
