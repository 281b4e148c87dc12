# What a case expects of its program and how it judges what it got: the bytes due on stdout and
# stderr, and the judges of one run, of memcheck's log and of the trace of the writes. Each
# mismatch is recorded with fail() and the case ends with end_case(), as tests/verdict.cmake has
# every case of the project's say what went wrong. Included by the runners' entry points, whose
# options (options.cmake) it reads. Bytes are compared as hex: CMake's text reads drop the CR of a
# CR LF.

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/lessons.cmake")

if(NEWLINE STREQUAL "CRLF")
  set(eol "\r\n")
else()
  set(eol "\n")
endif()
# A terminal ends each line as CR LF itself, where its output settings are the default ones.
if(STDOUT STREQUAL "terminal")
  set(stdout_eol "\r\n")
else()
  set(stdout_eol "${eol}")
endif()

file(READ "${EXPECT_STDOUT}" listing)
string(REGEX MATCHALL "[^\n]*\n" listing_lines "${listing}")
list(LENGTH listing_lines line_count)
# The listing as a learner finds it: by its path from the project's root, where it is there.
get_filename_component(project_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(RELATIVE_PATH listing_path "${project_root}" "${EXPECT_STDOUT}")
if(listing_path MATCHES "^\\.\\./" OR IS_ABSOLUTE "${listing_path}")
  set(listing_path "${EXPECT_STDOUT}")
endif()

# Sets `due_stdout_hex` and `due_lines` in the caller to the first `lines` lines of the listing
# (`all`: the whole of it), in the platform's line ends, and `due_stderr_hex` to the line
# `stderr_line` (none when empty).
function(set_due lines stderr_line)
  if(lines STREQUAL "all")
    set(lines ${line_count})
  endif()
  set(text "")
  set(count 0)
  foreach(line IN LISTS listing_lines)
    if(count EQUAL lines)
      break()
    endif()
    string(REPLACE "\n" "${stdout_eol}" line "${line}")
    string(APPEND text "${line}")
    math(EXPR count "${count} + 1")
  endforeach()
  string(HEX "${text}" hex)
  set(due_stdout_hex "${hex}" PARENT_SCOPE)
  set(due_lines ${count} PARENT_SCOPE)
  set(hex "")
  if(NOT stderr_line STREQUAL "")
    string(HEX "${stderr_line}${eol}" hex)
  endif()
  set(due_stderr_hex "${hex}" PARENT_SCOPE)
endfunction()

# Compares the last run (`out`, `err`, `status`) with `due_out`, `due_err` (as hex) and
# `due_exit`; `run` names the run in any mismatch. A run under memcheck is judged on everything
# but its stdout, which is the output cases' job: valgrind's own arithmetic may format a number
# otherwise (its long double has 64 bits, not 80, and some C libraries print a double through
# one).
function(compare_run run due_out due_err due_exit)
  # stderr first: where neither stream has a line that differs, what the program said there (or
  # did not say) tells more than the lines of stdout it cut short or ran on with.
  if(NOT err STREQUAL due_err)
    fail("${run}stderr" "${due_err}" "${err}")
  endif()
  if(STDOUT MATCHES "^(file|pipe|terminal|append)$" AND NOT MEMCHECK AND NOT out STREQUAL due_out)
    fail("${run}stdout" "${due_out}" "${out}")
    add_note("the listing due on stdout is ${listing_path}")
  endif()
  if(NOT status STREQUAL due_exit)
    fail("${run}exit status" "${due_exit}" "${status}" as_text)
  endif()
endfunction()

# Compares the last run with what is due (`due_stdout_hex`, `due_stderr_hex`, `due_status`).
function(check_run run)
  compare_run("${run}" "${due_stdout_hex}" "${due_stderr_hex}" "${due_status}")
endfunction()

# Compares run `run` with the first one (`first_out`, `first_err`, `first_status`): each of
# stdout, stderr and the exit status that differs is named, with both values.
function(check_repeat run)
  compare_run("run ${run}, against run 1: " "${first_out}" "${first_err}" "${first_status}")
endfunction()

# Judges memcheck's log of the last run: no error, an allocation seen at all, and exactly
# KEPT_BLOCKS blocks left at the end.
function(check_memcheck)
  file(READ "${valgrind_log}" log)
  if(status STREQUAL "99")
    # What valgrind found, without the banner it starts with.
    string(REGEX REPLACE "^.*\n==[0-9]+== (Command|Parent PID): [^\n]*\n" "" findings "${log}")
    string(STRIP "${findings}" findings)
    # Its first finding, without the process's id that starts each line of valgrind's.
    string(REGEX REPLACE "^==[0-9]+== ([^\n]*).*$" "\\1" first "${findings}")
    string(REPLACE "\n" "\n    " findings "${findings}")
    record_failure("valgrind found: ${first}" "\n  valgrind found:\n    ${findings}")
  endif()
  if(log MATCHES "total heap usage: 0 allocs")
    # Every program here allocates, if only its C++ runtime does: a heap valgrind saw nothing of
    # is one it did not watch, and "every block freed" would be a claim about nothing.
    fail("allocations valgrind saw" "at least one" "none: it did not watch this program's heap"
         as_text)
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
endfunction()

# Judges the trace of the last run's writes to stdout: every write ends in a line end, there are
# as many as lines due, and together they are the bytes due, so each carries exactly one whole
# line. A writev counts as one write of all its buffers. Sets `writes` in the caller.
function(check_writes)
  file(STRINGS "${trace_file}" trace REGEX "^writev?\\(1, ")
  set(written "")
  set(count 0)
  foreach(call IN LISTS trace)
    string(REGEX REPLACE "^writev?\\(1, " "" arguments "${call}")
    string(REGEX MATCHALL "\"[^\"]*\"" buffers "${arguments}")
    string(REPLACE "\"" "" payload "${buffers}")
    string(REPLACE ";" "" payload "${payload}")
    string(REPLACE "\\x" "" payload "${payload}")
    if(NOT payload MATCHES "0a$")
      visible("${payload}" shown)
      fail("write ${count}" "one whole line" "${shown}" as_text)
    endif()
    string(APPEND written "${payload}")
    math(EXPR count "${count} + 1")
  endforeach()
  if(NOT count EQUAL due_lines)
    fail("writes to stdout" "${due_lines}" "${count}" as_text)
    # Where the lines are right, only how they were flushed can be wrong.
    if(written STREQUAL due_stdout_hex)
      add_note("each line is due in a write of its own, as a flush after each line (std::endl) "
               "makes it")
    endif()
  endif()
  if(NOT written STREQUAL due_stdout_hex)
    fail("bytes written" "${due_stdout_hex}" "${written}")
    add_note("the listing due on stdout is ${listing_path}")
  endif()
  set(writes ${count} PARENT_SCOPE)
endfunction()
