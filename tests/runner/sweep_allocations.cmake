# Runs a copy of a program built with failing_new.cpp with its 1st allocation failing, then its
# 2nd, and so on, until a run makes too few allocations for one to fail. Every run in which an
# allocation failed must give the result due for it; the last run, the program's normal one.
# Run with `cmake -D<option>=<value>... -P` this file; its options are those of options.cmake
# that sweep_allocations takes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
runner_defaults()
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/sweep.cmake")

check_needs()
list(LENGTH LINES_WHEN_FAILED entries)

# Judges the run in which allocation n failed.
macro(judge_failed_allocation)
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

# failing_new.cpp creates the report just before it fails allocation FAIL_ALLOCATION. The cap is
# far more than any standard library needs for the tables' entries, and few enough to stay quick.
sweep_runs(FAIL_ALLOCATION FAIL_ALLOCATION_REPORT 100 judge_failed_allocation)
if(DEFINED ALLOCATIONS AND NOT allocations EQUAL ALLOCATIONS)
  fail("allocations" "${ALLOCATIONS}" "${allocations}" as_text)
endif()

end_case("allocations: ${allocations}, each one's failure handled")
