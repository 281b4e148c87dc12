# Tries a check on input made to break its rule: runs the command that follows `--`, a check
# script on that input, and passes when it fails saying what REFUSED_WITH, a pattern, matches. A
# check that passed there, or failed for another reason, would pass whatever it was given. When
# the check skips, so does this case.
# Run with `cmake -DNAME=<case> -DREFUSED_WITH=<pattern> -P` this file `-- <command>...`.
cmake_minimum_required(VERSION 3.25)

set(command "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()
execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output
                RESULT_VARIABLE result)

if(NOT result EQUAL 0 AND output MATCHES "${REFUSED_WITH}")
  message("MEASURED: refused, saying what it must")
elseif(output MATCHES "(^|\n)SKIPPED: ([^\n]*)")
  message("SKIPPED: ${CMAKE_MATCH_2}")
  message(FATAL_ERROR "${NAME} skipped")
else()
  message(FATAL_ERROR "${NAME}: expected a failure that says ${REFUSED_WITH}\n"
                      "${NAME}: got status ${result}, saying:\n${output}")
endif()
