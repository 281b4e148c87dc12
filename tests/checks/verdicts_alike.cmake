# Holds the checks' verdict (verdict.cmake) to the runner's (runner/verdict.cpp), which are two, as
# the checks read pages in CMake, but must say a failure in the same words, since the report groups
# the failed cases by their FAILED: lines and a learner reads both: each row of one table of
# mismatches, notes, lessons and measures is recorded by both, the runner's through its entry
# point verdict-of and the checks' through verdict_of.cmake beside this file, and must be told in
# the same bytes. Its way is shown first on a row told to each side with one byte changed, whose
# two verdicts must differ: a side that printed the same whatever it was given, or a comparison that
# saw no difference, would pass any table.
# Run with `cmake -DRUNNER=<runner> -DNAME=<case> -P` this file; -DVERDICT=<path> gives the checks'
# side that copy of verdict.cmake instead, as a case that tries the check on a doctored copy does.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

set(verdict_of "${CMAKE_CURRENT_LIST_DIR}/verdict_of.cmake")
set(doctored_verdict "")
if(DEFINED VERDICT)
  set(doctored_verdict "-DVERDICT=${VERDICT}")
endif()

# Sets `out_var` to the bytes of `text` in hex, each \x and the two hex digits after it written as
# the byte they name: a row's bytes that CMake's strings cannot hold, or that a line of this file
# should not.
function(hex_of text out_var)
  set(hex "")
  string(FIND "${text}" "\\x" at)
  while(NOT at EQUAL -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR digits_at "${at} + 2")
    string(SUBSTRING "${text}" ${digits_at} 2 byte)
    math(EXPR after "${at} + 4")
    string(SUBSTRING "${text}" ${after} -1 text)
    string(HEX "${before}" before)
    string(TOLOWER "${byte}" byte)
    string(APPEND hex "${before}${byte}")
    string(FIND "${text}" "\\x" at)
  endwhile()
  string(HEX "${text}" text)
  set(${out_var} "${hex}${text}" PARENT_SCOPE)
endfunction()

# `row(<title> <step>...)`: a row of the table, its steps as verdict-of takes them, each field a
# text as hex_of() reads it. An empty field is "-", which a list passed to a command keeps.
set(rows "")
set(kinds bytes text record note lesson measured)
function(row title)
  set(steps "")
  # ARGV<N>, not ARGN, whose list a bracket in a field would break.
  set(index 1)
  while(index LESS ARGC)
    set(field "${ARGV${index}}")
    math(EXPR index "${index} + 1")
    if(field IN_LIST kinds)
      list(APPEND steps "${field}")
    elseif(field STREQUAL "")
      list(APPEND steps "-")
    else()
      hex_of("${field}" hex)
      list(APPEND steps "${hex}")
    endif()
  endwhile()
  list(LENGTH rows index)
  set(row_${index}_title "${title}" PARENT_SCOPE)
  set(row_${index}_steps "${steps}" PARENT_SCOPE)
  set(rows ${rows} ${index} PARENT_SCOPE)
endfunction()

row("equal-length lines that differ mid-line" bytes "stdout" "willi: 9.9\nanton: 1.5\n"
    "willi: 9.8\nanton: 1.5\n")
row("a line that differs after lines alike" bytes "stdout" "willi: 9.9\notto: 2\nanton: 1.5\n"
    "willi: 9.9\notto: 2\nanton: 1.25\n")
row("a missing line" bytes "stdout" "willi: 9.9\nanton: 1.5\n" "willi: 9.9\n")
row("a line too many" bytes "stdout" "willi: 9.9\n" "willi: 9.9\nanton: 1.5\n")
row("the last line end missing" bytes "stdout" "willi: 9.9\n" "willi: 9.9")
row("nothing expected" bytes "stderr" "" "write error\n")
row("nothing got" bytes "stdout" "willi: 9.9\n" "")
row("CR LF against LF" bytes "stdout" "willi: 9.9\r\nanton: 1.5\r\n" "willi: 9.9\nanton: 1.5\n")
row("LF against CR LF, after a line alike" bytes "stdout" "willi: 9.9\nanton: 1.5\n"
    "willi: 9.9\nanton: 1.5\r\n")
row("CR LF alike on both, a line too many" bytes "stdout" "a\r\n" "a\r\nb\r\n")
row("a lone CR" bytes "stdout" "willi: 9.9\nanton: 1.5\n" "willi: 9.9\ranton: 1.5\n")
row("a lone CR at the end" bytes "stdout" "willi: 9.9" "willi: 9.9\r")
row("control bytes" bytes "stdout" "\\x01\\x02x\tand\\x1b[0m\n" "\\x01\\x02y\tand\\x1b[0m\n")
row("a NUL byte and DEL" bytes "stdout" "a\\x00b\n" "a\\x7fb\n")
row("bytes of 0x80 and over" bytes "stdout" "caf\\xc3\\xa9: 1\n" "caf\\xc3\\xa8: 1\n")
row("the byte 0xff" bytes "stdout" "\\xff\\xfe\n" "\\xff\n")
row("a what with a run's name" bytes "run 2, against run 1: stdout" "willi: 9.9\n" "willi: 9.8\n")
row("a what with two names" bytes "a copy: run 2, against run 1: stdout" "willi: 9.9\n"
    "willi: 9.8\n")
row("a note, added twice" bytes "stdout" "willi: 9.9\n" "willi: 9.8\n" note
    "the listing is tests/expected/ptrmap.txt" note "the listing is tests/expected/ptrmap.txt")
row("two notes" bytes "stdout" "a\n" "b\n" note "first" note "second")
row("a lesson and a note" lesson "ptrmap lists by address, not by name (README, ptrmap)" bytes
    "stdout" "anton: 1.5\n" "willi: 9.9\n" note "the listing is tests/expected/ptrmap.txt")
row("a missing line, then a line that differs" bytes "stderr" "write error\n" "" bytes "stdout"
    "willi: 9.9\n" "willi: 9.8\n")
row("a line that differs, then a missing line" bytes "stdout" "willi: 9.9\n" "willi: 9.8\n" bytes
    "stderr" "write error\n" "")
row("three mismatches of bytes" bytes "run 1: stdout" "a\n" "a\nb\n" bytes "run 1: stderr" "" "x\n"
    bytes "run 1: exit status" "0" "1")
row("a mismatch of texts" text "the exit status" "0" "1")
row("a mismatch of texts of several lines" text "the check's verdict" "a failure that says willi"
    "status 0, saying:\nMEASURED: one\nMEASURED: two")
row("a text, then bytes" text "the exit status" "0" "1" bytes "stdout" "a\n" "b\n")
row("a judge's own words" record "the trace: a call not allowed: open"
    "\n  the trace: a call not allowed: open\n    open(\"x\", O_RDONLY) = 3")
row("a judge's own words, with no finding" record ""
    "\n  memcheck: 1 error\n    Invalid read of size 4")
row("a judge's own words, then bytes" record "the writes: 2 for 1 line" "\n  the writes: 2" bytes
    "stdout" "a\n" "a\n\n")
row("measured, with no failure" measured "writes to stdout: 3, each of one whole line" measured
    "main: 1200 instructions")
row("measured, with a failure" measured "main: 1200 instructions" bytes "stdout" "a\n" "b\n")
row("nothing recorded")

# Sets `out_prefix_<N>` to what the side said of the Nth row, counted from 0, of `said`: the
# verdict before each line "next" that ends one; and `out_prefix_count` to how many it ended.
function(rows_of said out_prefix)
  set(count 0)
  string(LENGTH "${said}" left)
  while(left GREATER 0)
    if(said MATCHES "^next\n")
      set(row "")
      string(SUBSTRING "${said}" 5 -1 said)
    else()
      string(FIND "${said}" "\nnext\n" end)
      if(end EQUAL -1)
        break()
      endif()
      math(EXPR row_length "${end} + 1")
      math(EXPR rest_at "${end} + 6")
      string(SUBSTRING "${said}" 0 ${row_length} row)
      string(SUBSTRING "${said}" ${rest_at} -1 said)
    endif()
    set(${out_prefix}_${count} "${row}" PARENT_SCOPE)
    math(EXPR count "${count} + 1")
    string(LENGTH "${said}" left)
  endwhile()
  set(${out_prefix}_count ${count} PARENT_SCOPE)
endfunction()

# Every row is told in one run of each side, each row ended by a step "next": the first row
# twice, once as the way is shown, with what the checks' side got changed from "9.8" to "9.7".
list(GET rows 0 first)
set(first_steps "${row_${first}_steps}")
string(HEX "9.8" told)
string(HEX "9.7" changed)
string(REPLACE "${told}" "${changed}" doctored_steps "${first_steps}")
set(runner_steps ${first_steps} next)
set(checks_steps ${doctored_steps} next)
foreach(index IN LISTS rows)
  list(APPEND runner_steps ${row_${index}_steps} next)
  list(APPEND checks_steps ${row_${index}_steps} next)
endforeach()
hex_of("checks.verdicts_alike.row" name)
execute_process(COMMAND "${RUNNER}" verdict-of ${name} ${runner_steps} OUTPUT_VARIABLE runner_said
                ERROR_VARIABLE runner_error RESULT_VARIABLE runner_status)
execute_process(COMMAND "${CMAKE_COMMAND}" ${doctored_verdict} -P "${verdict_of}" -- ${name}
                        ${checks_steps} OUTPUT_VARIABLE checks_out ERROR_VARIABLE checks_said
                RESULT_VARIABLE checks_status)
list(LENGTH rows row_count)
math(EXPR told_count "${row_count} + 1")
rows_of("${runner_said}" runner)
rows_of("${checks_said}" checks)
set(runner_ended OFF)
if(runner_status MATCHES "^[01]$" AND runner_error STREQUAL "")
  set(runner_ended ON)
endif()
if(NOT runner_ended OR NOT runner_count EQUAL told_count)
  fail("the runner's verdict-of" "status 0 or 1, with nothing on stderr, and ${told_count} rows"
       "status ${runner_status}, ${runner_count} rows, saying on stderr:\n${runner_error}" as_text)
endif()
if(NOT checks_status EQUAL 0 OR NOT checks_out STREQUAL "" OR NOT checks_count EQUAL told_count)
  fail("verdict_of.cmake" "status 0, with nothing on stdout, and ${told_count} rows"
       "status ${checks_status}, ${checks_count} rows, saying:\n${checks_out}${checks_said}"
       as_text)
endif()

# The way, first: the row told with one byte changed must be told otherwise.
set(verdict_line "^FAILED: checks\\.verdicts_alike\\.row: ")
set(told_apart OFF)
if(runner_0 MATCHES "${verdict_line}" AND checks_0 MATCHES "${verdict_line}")
  if(NOT runner_0 STREQUAL checks_0)
    set(told_apart ON)
  endif()
endif()
get_property(failures GLOBAL PROPERTY case_failures)
if("${failures}" STREQUAL "" AND NOT told_apart)
  fail("the way, shown first: a row told to each side with one byte changed"
       "two verdicts that differ" "the runner's ${runner_0}and verdict.cmake's ${checks_0}" as_text)
endif()

# The first row told otherwise is shown byte by byte; the others, which a changed word may well
# all be, by their titles.
get_property(failures GLOBAL PROPERTY case_failures)
if("${failures}" STREQUAL "")
  set(others "")
  foreach(index IN LISTS rows)
    math(EXPR told_as "${index} + 1")
    if(runner_${told_as} STREQUAL checks_${told_as})
      continue()
    endif()
    get_property(failures GLOBAL PROPERTY case_failures)
    if("${failures}" STREQUAL "")
      string(HEX "${runner_${told_as}}" runner_hex)
      string(HEX "${checks_${told_as}}" checks_hex)
      fail("${row_${index}_title}: verdict.cmake's words, against the runner's" "${runner_hex}"
           "${checks_hex}")
    else()
      string(APPEND others "\n    ${row_${index}_title}")
    endif()
  endforeach()
  if(others)
    record_failure("" "\n  told otherwise too:${others}")
  endif()
endif()
end_case("verdict.cmake and the runner tell every row of the table alike")
