# Runs a copy of a program built with failing_new.cpp with its 1st allocation failing, then its
# 2nd, and so on, until a run makes too few allocations for one to fail. Every run in which an
# allocation failed must give the result due for it; the last run, the program's normal one.
# Run with `cmake -D<option>=<value>... -P` this file; its options are those of options.cmake
# that `sweep` takes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
runner_defaults()
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

# failing_new.cpp writes this file just before it fails an allocation, so that a run which made
# fewer than N allocations tells itself apart from one in which the Nth failed.
set(report_file "${WORK_DIR}/${NAME}.failed_allocation")
# Far more than any standard library needs for the tables' entries, and few enough to stay quick.
set(cap 100)

check_needs()
list(LENGTH LINES_WHEN_FAILED entries)
set(n 1)
while(TRUE)
  set_command("FAIL_ALLOCATION=${n};FAIL_ALLOCATION_REPORT=${report_file}")
  file(REMOVE "${report_file}")
  run_once()
  if(NOT EXISTS "${report_file}")
    break()
  endif()
  if(n LESS_EQUAL entries)
    math(EXPR index "${n} - 1")
  else()
    math(EXPR index "${entries} - 1")
  endif()
  list(GET LINES_WHEN_FAILED ${index} lines)
  set_due(${lines} "${EXPECT_STDERR}")
  set(due_status ${EXPECT_STATUS})
  check_run("allocation ${n} failed: ")
  if(n EQUAL cap)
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
if(DEFINED ALLOCATIONS AND NOT allocations EQUAL ALLOCATIONS)
  fail("allocations" "${ALLOCATIONS}" "${allocations}" as_text)
endif()

end_case("allocations: ${allocations}, each one's failure handled")
