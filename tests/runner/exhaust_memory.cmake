# Runs a copy of a program built with failing_malloc.cpp as on a machine whose memory runs out:
# every allocation fails from the process's 1st on, then from its 2nd on, and so on, until a run
# makes too few allocations for one to fail. The counts include the C++ runtime's and the C
# library's own allocations, which are the standard library's business, so each run is judged by
# where it ends, not by which allocation failed: the later memory runs out, the further the
# program gets. A run ends with an allocation failure's result, EXPECT_STDERR and EXPECT_STATUS
# with as many lines as one of LINES_WHEN_FAILED, or with the normal report, each run at least as
# far on as the one before; the first run, in which nothing at all can be allocated, with
# EXHAUSTED_STDERR and EXHAUSTED_STATUS when they are given, as may the runs right after it.
# Run with `cmake -D<option>=<value>... -P` this file; its options are those of options.cmake that
# exhaust_memory takes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
runner_defaults()
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/sweep.cmake")

# The ends a run may reach, in the order the program reaches them: `ends` holds each one's name,
# end_<name> its lines, its stderr line and its status, and label_<name> how the report says it.
set(ends "")
if(DEFINED EXHAUSTED_STATUS)
  list(APPEND ends exhausted)
  set(end_exhausted 0 "${EXHAUSTED_STDERR}" "${EXHAUSTED_STATUS}")
  set(label_exhausted "${EXHAUSTED_STATUS}, \"${EXHAUSTED_STDERR}\"")
endif()
foreach(lines IN LISTS LINES_WHEN_FAILED)
  list(APPEND ends failed_${lines})
  set(end_failed_${lines} ${lines} "${EXPECT_STDERR}" "${EXPECT_STATUS}")
  set(label_failed_${lines} "status ${EXPECT_STATUS} after ${lines} of the listing's lines")
  if(NOT EXPECT_STDERR STREQUAL "")
    string(PREPEND label_failed_${lines} "\"${EXPECT_STDERR}\", ")
  endif()
endforeach()
list(APPEND ends normal)
set(end_normal all "" 0)
set(label_normal "the normal report")

# Sets `reached` in the caller to the index in `ends` of the end that the last run reached, or to
# -1 when it reached none of them.
function(find_end)
  set(index 0)
  foreach(end IN LISTS ends)
    list(GET end_${end} 0 lines)
    list(GET end_${end} 1 stderr_line)
    list(GET end_${end} 2 due_status)
    set_due(${lines} "${stderr_line}")
    if(out STREQUAL due_stdout_hex AND err STREQUAL due_stderr_hex AND status STREQUAL due_status)
      set(reached ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(reached -1 PARENT_SCOPE)
endfunction()

check_needs()
set(furthest 0)
set(path "")

# Judges the run in which every allocation failed from allocation n on.
macro(judge_exhausted_memory)
  find_end()
  if(reached EQUAL -1)
    visible("${out}" shown_out)
    visible("${err}" shown_err)
    set(names "")
    foreach(known IN LISTS ends)
      list(APPEND names "${label_${known}}")
    endforeach()
    list(JOIN names "; " names)
    fail("memory exhausted from allocation ${n} on" "one of these ends: ${names}"
         "stdout ${shown_out}, stderr ${shown_err}, exit status ${status}" as_text)
  else()
    list(GET ends ${reached} end_name)
    set(end "${label_${end_name}}")
    if(n EQUAL 1 AND DEFINED EXHAUSTED_STATUS AND NOT end_name STREQUAL "exhausted")
      fail("memory exhausted from the start" "${label_exhausted}" "${end}" as_text)
    elseif(reached LESS furthest)
      list(GET ends ${furthest} before)
      fail("memory exhausted from allocation ${n} on" "as far as ${label_${before}}, or further"
           "${end}" as_text)
    endif()
    # The ends, each run of equal ones shown once, as in "1: ..., 2-5: ...".
    if(reached EQUAL furthest AND path)
      list(POP_BACK path)
      list(APPEND path "${first_of_run}-${n}: ${end}")
    else()
      set(first_of_run ${n})
      list(APPEND path "${n}: ${end}")
    endif()
    set(furthest ${reached})
  endif()
endmacro()

# failing_malloc.cpp creates the report when it fails its first allocation. The cap is far more
# than the programs and their runtimes allocate, and few enough to stay quick.
sweep_runs(EXHAUST_MEMORY_FROM EXHAUST_MEMORY_REPORT 200 judge_exhausted_memory)

list(JOIN path ", " path)
end_case("allocations: ${allocations}, and with memory exhausted from allocation n on: ${path}")
