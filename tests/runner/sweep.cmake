# Runs a copy of a program whose allocations fail, again and again, with a later allocation failing
# each time, until a run makes too few allocations for one to fail; that last run must give the
# program's normal report. ALLOCATOR says which copy it is:
# - new: built with failing_new.cpp, whose Nth operator new fails, once. Every run in which an
#   allocation failed must give the result due for it;
# - malloc: built with failing_malloc.cpp, as on a machine whose memory runs out: every allocation,
#   malloc's included, fails from the process's Nth on. The counts include the C++ runtime's and
#   the C library's own allocations, which are the standard library's business, so each run is
#   judged by where it ends, not by which allocation failed: the later memory runs out, the
#   further the program gets. A run ends with an allocation failure's result, EXPECT_STDERR and
#   EXPECT_STATUS with as many lines as one of LINES_WHEN_FAILED, or with the normal report, each
#   run at least as far on as the one before; the first run, in which nothing at all can be
#   allocated, with EXHAUSTED_STDERR and EXHAUSTED_STATUS when they are given, as may the runs
#   right after it.
# Run with `cmake -D<option>=<value>... -P` this file; its options are those of options.cmake
# that sweep takes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
runner_defaults()
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

# `sweep_runs(<count> <report> <cap> <judge>)`: runs the program for n = 1, 2, ..., with the
# environment variable <count> set to n and <report> naming a file, which the program's failing
# allocator creates when it fails an allocation, until a run creates none: that run, which made
# fewer than n allocations, must give the normal report. After each run in which an allocation
# failed, it calls <judge>, with `n` set. Sets `allocations` to how many the last run made; no
# sweep may reach <cap> runs. It and the judge are macros, so that what the judge keeps from run to
# run stays in the entry point's own scope.
macro(sweep_runs count report cap judge)
  set(report_file "${WORK_DIR}/${NAME}.failed_allocation")
  set(n 1)
  while(TRUE)
    set_command("${count}=${n};${report}=${report_file}")
    file(REMOVE "${report_file}")
    run_once()
    if(NOT EXISTS "${report_file}")
      break()
    endif()
    cmake_language(CALL ${judge})
    if(n EQUAL ${cap})
      fail("allocations" "fewer than ${cap}" "${cap} or more" as_text)
      break()
    endif()
    math(EXPR n "${n} + 1")
  endwhile()
  math(EXPR allocations "${n} - 1")
  if(allocations EQUAL 0)
    fail("allocations" "at least one" "none" as_text)
  endif()
  set_due(all "")
  set(due_status 0)
  check_run("no allocation failed (run ${n}): ")
endmacro()

# ALLOCATOR new: judges the run in which allocation n failed, by LINES_WHEN_FAILED's entry for n
# (the last entry holds for every later one).
macro(judge_failed_allocation)
  list(LENGTH LINES_WHEN_FAILED entries)
  if(n LESS_EQUAL entries)
    math(EXPR index "${n} - 1")
  else()
    math(EXPR index "${entries} - 1")
  endif()
  list(GET LINES_WHEN_FAILED ${index} lines)
  set_due(${lines} "${EXPECT_STDERR}")
  set(due_status ${EXPECT_STATUS})
  check_run("allocation ${n} failed: ")
endmacro()

# ALLOCATOR malloc: the ends a run may reach, in the order the program reaches them. `ends` holds
# each one's name, end_<name> its lines, its stderr line and its status, and label_<name> how the
# report says it.
macro(set_ends)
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
endmacro()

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

# ALLOCATOR malloc: judges the run in which every allocation failed from allocation n on: it must
# reach one of the ends, and no nearer one than the run before it. `furthest` is how far the runs
# so far got, and `path` the ends they reached, each run of equal ones shown once, as in "1: ...,
# 2-5: ...".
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

check_needs()
if(ALLOCATOR STREQUAL "new")
  # failing_new.cpp creates the report just before it fails allocation FAIL_ALLOCATION. The cap is
  # far more than any standard library needs for the tables' entries, and few enough to stay quick.
  sweep_runs(FAIL_ALLOCATION FAIL_ALLOCATION_REPORT 100 judge_failed_allocation)
  if(DEFINED ALLOCATIONS AND NOT allocations EQUAL ALLOCATIONS)
    fail("allocations" "${ALLOCATIONS}" "${allocations}" as_text)
  endif()
  name_lesson()
  end_case("allocations: ${allocations}, each one's failure handled")
elseif(ALLOCATOR STREQUAL "malloc")
  set_ends()
  set(furthest 0)
  set(path "")
  # failing_malloc.cpp creates the report when it fails its first allocation. The cap is far more
  # than the programs and their runtimes allocate, and few enough to stay quick.
  sweep_runs(EXHAUST_MEMORY_FROM EXHAUST_MEMORY_REPORT 200 judge_exhausted_memory)
  list(JOIN path ", " path)
  name_lesson()
  end_case("allocations: ${allocations}, and with memory exhausted from allocation n on: ${path}")
else()
  message(FATAL_ERROR "unknown ALLOCATOR '${ALLOCATOR}'")
endif()
