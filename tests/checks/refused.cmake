# Tries a check on input made to break its rule: runs the command that follows `--`, a check
# script on that input, and passes when it fails saying what REFUSED_WITH, a pattern, matches. A
# check that passed there, or failed for another reason, would pass whatever it was given. When
# the check skips, so does this case. Given SKIPS_WITH instead, it tries a check on a machine where
# the check's own way cannot work, and passes when the check skips saying what that pattern
# matches: a check that judged there would judge with a way that it never saw work.
# Run with `cmake -DNAME=<case> -DREFUSED_WITH=<pattern> -P` this file `-- <command>...`, or with
# -DSKIPS_WITH=<pattern>.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

set(command "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
  if(after_dashes)
    # An argument may hold a list, as -DFLAGS=-O3;-DNDEBUG does: it stays one argument.
    string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${index}}")
    list(APPEND command "${argument}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()
execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output
                RESULT_VARIABLE result)

# The check's own verdict: skipped, by a line that begins with SKIPPED:; failed, by its FAILED:
# line or by an error status; or passed.
if(DEFINED SKIPS_WITH)
  if(NOT output MATCHES "(^|\n)SKIPPED: ([^\n]*${SKIPS_WITH}[^\n]*)")
    fail("the check's verdict" "a skip that says ${SKIPS_WITH}"
         "status ${result}, saying:\n${output}" as_text)
  endif()
  end_case("skipped, saying: ${CMAKE_MATCH_2}")
  return()
endif()
if(output MATCHES "(^|\n)SKIPPED: ([^\n]*)")
  message("SKIPPED: ${CMAKE_MATCH_2}")
  message(FATAL_ERROR "${NAME} skipped")
endif()
set(refused OFF)
if(output MATCHES "(^|\n)${verdict_marker}" OR NOT result EQUAL 0)
  set(refused ON)
endif()
if(NOT refused OR NOT output MATCHES "${REFUSED_WITH}")
  fail("the check's verdict" "a failure that says ${REFUSED_WITH}"
       "status ${result}, saying:\n${output}" as_text)
endif()
end_case("refused, saying what it must")
