# Runs one built program as a user would and checks what it leaves behind: the bytes on stdout,
# the bytes on stderr and the exit status. Run with `cmake -D<option>=<value>... -P` this file:
#
#   PROGRAM        the program
#   EMULATOR       what runs it when it was built for another platform (a list; may be empty)
#   NEEDS          what the case needs of the machine: strace, valgrind, dev-full, sigpipe (a
#                  platform that has it); a case whose needs are not met reports SKIPPED
#   STDOUT         file (the default), pipe, dev-full, closed, or reader-gone: a pipe whose
#                  reader has gone before the program starts
#   IGNORE_SIGPIPE ON: start the program with SIGPIPE ignored (Windows has no SIGPIPE)
#   MEMCHECK       ON: run it under valgrind memcheck, which must find no error, see the
#                  program's allocations and no block left allocated at the end but those that
#                  SUPPRESSIONS accepts; stdout is not judged then
#   SUPPRESSIONS   with MEMCHECK: a valgrind suppressions file for the blocks the program leaves
#                  to the end of the process on purpose
#   KEPT_BLOCKS    with MEMCHECK: exactly how many blocks are left at the end (default 0)
#   TRACE_WRITES   ON: also demand that each write to stdout carries exactly one whole line
#   FAIL_WRITE     n: the nth write to stdout fails with ENOSPC (stdout is then a file)
#   RUNS           how many runs must give the very same result (default 1)
#   EXPECT_STDOUT  file holding the whole listing, with \n line ends
#   EXPECT_LINES   how many of its first lines are due (default: all of them)
#   EXPECT_STDERR  the one line due on stderr, without its line end (default: nothing at all)
#   EXPECT_STATUS  the exit status (default 0), or the signal that must end the program, named
#                  as CMake names it (SIGPIPE)
#   NEWLINE        LF or CRLF: the line end of a text stream on the program's platform
#   TARGET_WINDOWS ON when the program is a Windows executable
#   WORK_DIR       where the case may keep its files
#   NAME           the case's name, for those files
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

if(NOT DEFINED KEPT_BLOCKS)
  set(KEPT_BLOCKS 0)
endif()
if(NOT DEFINED RUNS)
  set(RUNS 1)
endif()
if(NOT DEFINED EXPECT_LINES)
  set(EXPECT_LINES ${line_count})
endif()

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
