# Runs one built program as a user would and checks what it leaves behind: the bytes on stdout,
# the bytes on stderr and the exit status. Run with `cmake -D<option>=<value>... -P` this file;
# its options are those of options.cmake that run_program takes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
runner_defaults()
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

check_needs()
set_due(${EXPECT_LINES} "${EXPECT_STDERR}")
set(due_status ${EXPECT_STATUS})
set_command("")
run_once()
check_run("")

set(measured "")
if(MEMCHECK)
  check_memcheck()
  if(KEPT_BLOCKS EQUAL 0)
    list(APPEND measured "no memory error, and every block freed")
  else()
    set(kept "the ${KEPT_BLOCKS} kept to the end on purpose")
    list(APPEND measured "no memory error, and every block freed but ${kept}")
  endif()
endif()
if(TRACE_WRITES)
  check_writes()
  list(APPEND measured "writes to stdout: ${writes}, each of one whole line")
endif()

set(first_out "${out}")
set(first_err "${err}")
set(first_status "${status}")
if(RUNS GREATER 1)
  foreach(run RANGE 2 ${RUNS})
    run_once()
    check_repeat(${run})
  endforeach()
endif()

end_case(${measured})
