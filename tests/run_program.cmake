# Runs one built program as a user would and checks what it leaves behind: the bytes on stdout,
# the bytes on stderr and the exit status. Run with `cmake -D<option>=<value>... -P` this file:
#
#   PROGRAM        the program
#   EMULATOR       what runs it when it was built for another platform (a list; may be empty)
#   ENV            VAR=VALUE settings for its environment (a list)
#   NEEDS          what the case needs of the machine: strace, valgrind, dev-full, closed-stdout,
#                  sigpipe (a platform that has it); a case whose needs are not met reports
#                  SKIPPED
#   STDOUT         file (the default), pipe, dev-full, closed, or reader-gone: a pipe whose
#                  reader has gone before the program starts
#   IGNORE_SIGPIPE ON: start the program with SIGPIPE ignored (Windows has no SIGPIPE)
#   MEMCHECK       ON: run it under valgrind memcheck, which must find no error and no block
#                  left allocated at the end, but those that SUPPRESSIONS accepts
#   SUPPRESSIONS   with MEMCHECK: a valgrind suppressions file for the blocks the program leaves
#                  to the end of the process on purpose
#   KEPT_BLOCKS    with MEMCHECK: exactly how many blocks are left at the end (default 0)
#   TRACE_WRITES   ON: also demand that each write to stdout carries exactly one whole line
#   FAIL_WRITE     n: the nth write to stdout fails with ENOSPC (stdout is then a file)
#   FAIL_ALLOCATION ON: run the program (built with failing_new.cpp) with its 1st allocation
#                  failing, then its 2nd, and so on, until a run makes too few allocations for
#                  one to fail. Every run with a failed allocation must give the EXPECT_ result;
#                  the last run, the program's normal one
#   ALLOCATIONS    with FAIL_ALLOCATION: how many allocations that must find (default: any)
#   RUNS           how many runs must give the very same result (default 1)
#   EXPECT_STDOUT  file holding the whole listing, with \n line ends
#   EXPECT_LINES   how many of its first lines are due (default: all of them); with
#                  FAIL_ALLOCATION a list, for allocation 1, 2, ..., whose last entry holds for
#                  every later one
#   EXPECT_STDERR  the one line due on stderr, without its line end (default: nothing at all)
#   EXPECT_STATUS  the exit status (default 0), or the signal that must end the program, named
#                  as CMake names it (SIGPIPE)
#   NEWLINE        LF or CRLF: the line end of a text stream on the program's platform
#   TARGET_WINDOWS ON when the program is a Windows executable
#   WORK_DIR       where the case may keep its files
#   NAME           the case's name, for those files
#
# All bytes are compared as hex: CMake's text reads drop the CR of a CR LF.

cmake_minimum_required(VERSION 3.25)

set(stdout_file "${WORK_DIR}/${NAME}.stdout")
set(stderr_file "${WORK_DIR}/${NAME}.stderr")
set(trace_file "${WORK_DIR}/${NAME}.writes")
set(scratch_file "${WORK_DIR}/${NAME}.due")
set(report_file "${WORK_DIR}/${NAME}.failed_allocation")
set(fifo_file "${WORK_DIR}/${NAME}.fifo")
set(valgrind_log "${WORK_DIR}/${NAME}.valgrind")

if(EMULATOR AND TARGET_WINDOWS)
  set(emulator_name wine)
elseif(EMULATOR)
  list(GET EMULATOR 0 emulator_name)
  get_filename_component(emulator_name "${emulator_name}" NAME)
endif()

# Finds `tool` and sets `var` to it, or ends the case as skipped. A macro, so that its return()
# ends the script.
macro(require_tool var tool)
  find_program(${var} ${tool})
  if(NOT ${var})
    message("SKIPPED: ${tool} is not installed")
    return()
  endif()
endmacro()

if(MEMCHECK)
  list(APPEND NEEDS valgrind)
endif()
foreach(need IN LISTS NEEDS)
  if(need STREQUAL "strace")
    if(TARGET_WINDOWS)
      message("SKIPPED: strace cannot look inside a Windows program run under wine")
      return()
    endif()
    require_tool(STRACE strace)
    # The probe asks for what the cases use, a write traced and failed on purpose, so that a
    # tool of the same name that cannot do it (Cygwin's strace) skips the case.
    set(probe_file "${WORK_DIR}/${NAME}.probe")
    execute_process(COMMAND "${STRACE}" -qq -o "${probe_file}" -e trace=write,writev
                            -e inject=write,writev:error=ENOSPC "${CMAKE_COMMAND}" -E echo probe
                    OUTPUT_QUIET ERROR_QUIET)
    file(STRINGS "${probe_file}" injected REGEX "ENOSPC.*INJECTED")
    if(NOT injected)
      message("SKIPPED: strace cannot trace and fail a process's writes here")
      return()
    endif()
  elseif(need STREQUAL "valgrind")
    if(EMULATOR)
      message("SKIPPED: valgrind would check ${emulator_name}, not the program it runs")
      return()
    endif()
    require_tool(VALGRIND valgrind)
  elseif(need STREQUAL "closed-stdout")
    require_tool(SH sh)
  elseif(need STREQUAL "sigpipe" AND TARGET_WINDOWS)
    message("SKIPPED: Windows has no SIGPIPE: there a vanished reader only fails the write")
    return()
  elseif(need STREQUAL "dev-full" AND NOT EXISTS /dev/full)
    message("SKIPPED: this machine has no /dev/full")
    return()
  endif()
endforeach()

if(NOT DEFINED STDOUT)
  set(STDOUT file)
endif()
if(STDOUT STREQUAL "pipe")
  require_tool(CAT cat)
elseif(STDOUT STREQUAL "reader-gone")
  require_tool(SH sh)
  require_tool(MKFIFO mkfifo)
endif()
if(NOT DEFINED KEPT_BLOCKS)
  set(KEPT_BLOCKS 0)
endif()
if(NOT DEFINED RUNS)
  set(RUNS 1)
endif()
if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 0)
endif()
if(NEWLINE STREQUAL "CRLF")
  set(eol "\r\n")
else()
  set(eol "\n")
endif()

# Sets `out_var` to the hex of `text`, as it would be read back from a file.
function(hex_of text out_var)
  file(WRITE "${scratch_file}" "${text}")
  file(READ "${scratch_file}" hex HEX)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the bytes of `hex` in quotes, with CR, LF and other controls escaped.
function(visible hex out_var)
  set(text "")
  string(LENGTH "${hex}" length)
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR code "0x${byte}")
    if(code EQUAL 13)
      string(APPEND text "\\r")
    elseif(code EQUAL 10)
      string(APPEND text "\\n")
    elseif(code LESS 32 OR code GREATER 126)
      string(APPEND text "\\x${byte}")
    else()
      string(ASCII ${code} char)
      string(APPEND text "${char}")
    endif()
    math(EXPR at "${at} + 2")
  endwhile()
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(READ "${EXPECT_STDOUT}" listing)
string(REGEX MATCHALL "[^\n]*\n" listing_lines "${listing}")
list(LENGTH listing_lines line_count)

# Sets `due_stdout_hex` and `due_lines` in the caller to the first `lines` lines of the listing,
# in the platform's line ends, and `due_stderr_hex` to the line `stderr_line` (none when empty).
function(set_due lines stderr_line)
  set(text "")
  set(count 0)
  foreach(line IN LISTS listing_lines)
    if(count EQUAL lines)
      break()
    endif()
    string(REPLACE "\n" "${eol}" line "${line}")
    string(APPEND text "${line}")
    math(EXPR count "${count} + 1")
  endforeach()
  hex_of("${text}" hex)
  set(due_stdout_hex "${hex}" PARENT_SCOPE)
  set(due_lines ${count} PARENT_SCOPE)
  if(stderr_line STREQUAL "")
    set(due_stderr_hex "" PARENT_SCOPE)
  else()
    hex_of("${stderr_line}${eol}" hex)
    set(due_stderr_hex "${hex}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `command` in the caller: the program, as the case runs it, with `env` added to ENV.
function(set_command env)
  set(run ${EMULATOR} "${PROGRAM}")
  if(FAIL_WRITE)
    # -P counts only the writes to that file, whatever else the process or its runtime writes.
    # Invocations are counted per system call: a C library flushes stdout with one of the two.
    set(run "${STRACE}" -qq -o /dev/null -P "${stdout_file}" -e trace=write,writev
            -e inject=write,writev:error=ENOSPC:when=${FAIL_WRITE} ${run})
  endif()
  if(TRACE_WRITES)
    # -xx prints every byte as \xNN, so the payloads compare exactly.
    set(run "${STRACE}" -qq -xx -s 65536 -e trace=write,writev -e signal=none
            -o "${trace_file}" ${run})
  endif()
  if(MEMCHECK)
    # Its report goes to a file of its own, so stderr stays the program's.
    set(memcheck "${VALGRIND}" "--log-file=${valgrind_log}" --error-exitcode=99
                 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all)
    if(SUPPRESSIONS)
      list(APPEND memcheck "--suppressions=${SUPPRESSIONS}")
    endif()
    set(run ${memcheck} ${run})
  endif()
  set(env ${ENV} ${env})
  if(env)
    set(run "${CMAKE_COMMAND}" -E env ${env} ${run})
  endif()
  if(STDOUT STREQUAL "closed")
    set(run "${SH}" -c "exec \"$@\" >&-" sh ${run})
  elseif(STDOUT STREQUAL "reader-gone")
    # A reader opens the pipe and ends at once; only when it has gone does the program start,
    # with its stdout on the pipe's write end. (No semicolons: this is a CMake list.)
    set(run "${SH}" -c [[
      fifo=$1
      shift
      : <"$fifo" &
      exec 4>"$fifo"
      wait
      exec "$@" >&4 4>&-
    ]] sh "${fifo_file}" ${run})
  endif()
  if(IGNORE_SIGPIPE AND NOT TARGET_WINDOWS)
    # A signal ignored when a program starts stays ignored in it.
    set(run "${SH}" -c [[
      trap '' PIPE
      exec "$@"
    ]] sh ${run})
  endif()
  set(command ${run} PARENT_SCOPE)
endfunction()

# Runs `command` once and sets `out` and `err` (as hex) and `status` in the caller.
function(run_once)
  set(out "" PARENT_SCOPE)
  if(STDOUT STREQUAL "reader-gone")
    file(REMOVE "${fifo_file}")
    execute_process(COMMAND "${MKFIFO}" "${fifo_file}" RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "${NAME}: mkfifo ${fifo_file} failed: ${made}")
    endif()
  endif()
  if(STDOUT STREQUAL "file")
    execute_process(COMMAND ${command} OUTPUT_FILE "${stdout_file}" ERROR_FILE "${stderr_file}"
                    RESULT_VARIABLE result)
  elseif(STDOUT STREQUAL "pipe")
    execute_process(COMMAND ${command} COMMAND "${CAT}" OUTPUT_FILE "${stdout_file}"
                    ERROR_FILE "${stderr_file}" RESULTS_VARIABLE results)
    list(GET results 0 result)
  elseif(STDOUT STREQUAL "dev-full")
    execute_process(COMMAND ${command} OUTPUT_FILE /dev/full ERROR_FILE "${stderr_file}"
                    RESULT_VARIABLE result)
  elseif(STDOUT MATCHES "^(closed|reader-gone)$")
    execute_process(COMMAND ${command} ERROR_FILE "${stderr_file}" RESULT_VARIABLE result)
  else()
    message(FATAL_ERROR "unknown STDOUT '${STDOUT}'")
  endif()
  if(STDOUT MATCHES "^(file|pipe)$")
    file(READ "${stdout_file}" stdout HEX)
    set(out "${stdout}" PARENT_SCOPE)
  endif()
  file(READ "${stderr_file}" stderr HEX)
  set(err "${stderr}" PARENT_SCOPE)
  set(status "${result}" PARENT_SCOPE)
endfunction()

set(failures "")
# Records a mismatch; `due` and `got` are hex unless `as_text` is given.
function(fail what due got)
  if(NOT ARGV3 STREQUAL "as_text")
    visible("${due}" due)
    visible("${got}" got)
  endif()
  set(failures "${failures}\n  ${what}: expected ${due}\n  ${what}: got      ${got}" PARENT_SCOPE)
endfunction()

# Compares the last run with what is due; `run` names it in any mismatch.
macro(check_run run)
  if(STDOUT MATCHES "^(file|pipe)$" AND NOT out STREQUAL due_stdout_hex)
    fail("${run}stdout" "${due_stdout_hex}" "${out}")
  endif()
  if(NOT err STREQUAL due_stderr_hex)
    fail("${run}stderr" "${due_stderr_hex}" "${err}")
  endif()
  if(NOT status STREQUAL due_status)
    fail("${run}exit status" "${due_status}" "${status}" as_text)
  endif()
endmacro()

if(FAIL_ALLOCATION)
  # Far more than any standard library needs for four map entries, and few enough to stay quick.
  set(cap 100)
  set(n 1)
  while(TRUE)
    set_command("FAIL_ALLOCATION=${n};FAIL_ALLOCATION_REPORT=${report_file}")
    file(REMOVE "${report_file}")
    run_once()
    if(NOT EXISTS "${report_file}")
      break()
    endif()
    list(LENGTH EXPECT_LINES entries)
    if(n LESS_EQUAL entries)
      math(EXPR index "${n} - 1")
    else()
      math(EXPR index "${entries} - 1")
    endif()
    list(GET EXPECT_LINES ${index} lines)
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
  set_due(${line_count} "")
  set(due_status 0)
  check_run("no allocation failed (run ${n}): ")
  if(DEFINED ALLOCATIONS AND NOT allocations EQUAL ALLOCATIONS)
    fail("allocations" "${ALLOCATIONS}" "${allocations}" as_text)
  endif()
  if(failures)
    message(FATAL_ERROR "${NAME}:${failures}")
  endif()
  message("MEASURED: allocations: ${allocations}, each one's failure handled")
  return()
endif()

if(NOT DEFINED EXPECT_LINES)
  set(EXPECT_LINES ${line_count})
endif()
if(NOT DEFINED EXPECT_STDERR)
  set(EXPECT_STDERR "")
endif()
set_due(${EXPECT_LINES} "${EXPECT_STDERR}")
set(due_status ${EXPECT_STATUS})
set_command("")
run_once()
check_run("")

if(MEMCHECK)
  file(READ "${valgrind_log}" log)
  if(status STREQUAL "99")
    # What valgrind found, without the banner it starts with.
    string(REGEX REPLACE "^.*\n==[0-9]+== (Command|Parent PID): [^\n]*\n" "" findings "${log}")
    string(STRIP "${findings}" findings)
    string(REPLACE "\n" "\n    " findings "${findings}")
    string(APPEND failures "\n  valgrind found:\n    ${findings}")
  elseif(log MATCHES "in use at exit: [0-9,]+ bytes in ([0-9,]+) blocks")
    # A suppression accepts any number of blocks: it is this count that holds them to the ones
    # left on purpose.
    string(REPLACE "," "" kept "${CMAKE_MATCH_1}")
    if(NOT kept EQUAL KEPT_BLOCKS)
      fail("blocks left at the end" "${KEPT_BLOCKS}" "${kept}" as_text)
    endif()
  else()
    fail("valgrind's heap summary" "in its log, ${valgrind_log}" "none" as_text)
  endif()
endif()

if(TRACE_WRITES)
  # Every write to stdout must end in a line end. With as many writes as lines, and the writes
  # adding up to the listing, each write then carries exactly one whole line. A writev counts as
  # one write of all its buffers.
  file(STRINGS "${trace_file}" trace REGEX "^writev?\\(1, ")
  set(written "")
  set(writes 0)
  foreach(call IN LISTS trace)
    string(REGEX REPLACE "^writev?\\(1, " "" arguments "${call}")
    string(REGEX MATCHALL "\"[^\"]*\"" buffers "${arguments}")
    string(REPLACE "\"" "" payload "${buffers}")
    string(REPLACE ";" "" payload "${payload}")
    string(REPLACE "\\x" "" payload "${payload}")
    if(NOT payload MATCHES "0a$")
      visible("${payload}" shown)
      fail("write ${writes}" "one whole line" "${shown}" as_text)
    endif()
    string(APPEND written "${payload}")
    math(EXPR writes "${writes} + 1")
  endforeach()
  if(NOT writes EQUAL due_lines)
    fail("writes to stdout" "${due_lines}" "${writes}" as_text)
  endif()
  if(NOT written STREQUAL due_stdout_hex)
    fail("bytes written" "${due_stdout_hex}" "${written}")
  endif()
endif()

if(RUNS GREATER 1)
  set(first_out "${out}")
  set(first_err "${err}")
  set(first_status "${status}")
  foreach(run RANGE 2 ${RUNS})
    run_once()
    if(NOT out STREQUAL first_out OR NOT err STREQUAL first_err OR NOT status STREQUAL first_status)
      fail("run ${run}" "${first_out}" "${out}")
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${NAME}:${failures}")
endif()
if(TRACE_WRITES)
  message("MEASURED: writes to stdout: ${writes}, each of one whole line")
endif()
if(MEMCHECK AND KEPT_BLOCKS EQUAL 0)
  message("MEASURED: no memory error, and every block freed")
elseif(MEMCHECK)
  message("MEASURED: no memory error; every block freed but the ${KEPT_BLOCKS} kept to the end on "
          "purpose")
endif()
