# How a case says that it failed, in the same words wherever it runs: the checks, the format checks
# and the bench, as the runner's cases say it (runner/verdict.cpp). A failed case prints
# its verdict, a line "FAILED: <case>: <what went wrong>" and under it, indented, each mismatch,
# expected against got, and then ends as a passing script does. A `cmake -P` script of CMake 3.25
# cannot end with an error status without "CMake Error at <file>:<line>" and a call stack around
# its words, which read as a broken build, not as a test's verdict. So ctest fails the case by its
# FAILED: line, which every test of the project's is told to look for (judged_by_verdict), and
# configuring stops when a test lacks that (require_verdicts), since such a test would pass a
# failure. A script that breaks still ends with CMake's error and its status, and fails. The report
# (report.cmake) groups the failed cases by their FAILED: lines. checks/verdicts_alike.cmake holds
# these words to the runner's.
#
# Included by the root CMakeLists.txt, for the build's part, and by the scripts that judge a case,
# for theirs.

set(verdict_marker "FAILED:")

# The build's part.

# `judged_by_verdict(<test>...)`: ctest fails each test whose output holds a FAILED: line, as it
# fails one that ends with an error status, and skips it when one of its lines begins with
# SKIPPED:. A skip that ctest finds overrides a failure, so the line must begin the skip: a
# verdict, which indents what it quotes, never skips.
function(judged_by_verdict)
  set_tests_properties(${ARGV} PROPERTIES FAIL_REGULAR_EXPRESSION "${verdict_marker}"
                                          SKIP_REGULAR_EXPRESSION "(^|\n)SKIPPED: ")
  set_property(GLOBAL APPEND PROPERTY judged_tests ${ARGV})
endfunction()

# `require_verdicts(<directory>)`: stops configuring when a test of the project's, one added in
# <directory> or a directory under it, is not judged by its verdict. CMake 3.25 reads a test's
# properties only in the directory that added it, so it is judged_by_verdict that tells which
# tests are. GoogleTest's cases are added later, when ctest runs, and fail by their status.
function(require_verdicts directory)
  get_property(judged GLOBAL PROPERTY judged_tests)
  get_directory_property(tests DIRECTORY "${directory}" TESTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST judged)
      message(FATAL_ERROR "The test ${test} would pass a case that fails with its verdict: call "
                          "judged_by_verdict(${test}) after its add_test (tests/verdict.cmake)")
    endif()
  endforeach()
  get_directory_property(directories DIRECTORY "${directory}" SUBDIRECTORIES)
  foreach(subdirectory IN LISTS directories)
    string(FIND "${subdirectory}/" "${PROJECT_SOURCE_DIR}/" in_project)
    string(FIND "${subdirectory}/" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_project EQUAL 0 AND NOT in_build EQUAL 0)
      require_verdicts("${subdirectory}")
    endif()
  endforeach()
endfunction()

# The scripts' part. A script records each mismatch with fail(), and ends with end_case(), which
# prints the verdict when there was one and what the case measured when there was none.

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

# Sets `out_var` to the line of `hex` that starts at the hex digit `at`, with its line end.
function(line_at hex at out_var)
  string(SUBSTRING "${hex}" ${at} -1 rest)
  string(LENGTH "${rest}" length)
  set(end 0)
  while(end LESS length)
    string(SUBSTRING "${rest}" ${end} 2 byte)
    math(EXPR end "${end} + 2")
    if(byte STREQUAL "0a")
      break()
    endif()
  endwhile()
  string(SUBSTRING "${rest}" 0 ${end} line)
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the line `line` (hex) as visible() shows it, without the line end `eol`
# (hex), or to `missing` when there is no line.
function(shown_line line eol missing out_var)
  if(line STREQUAL "")
    set(${out_var} "${missing}" PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${line}" length)
  string(LENGTH "${eol}" eol_length)
  math(EXPR kept "${length} - ${eol_length}")
  string(SUBSTRING "${line}" 0 ${kept} line)
  visible("${line}" shown)
  set(${out_var} "${shown}" PARENT_SCOPE)
endfunction()

# Compares `due` with `got` (hex) and sets in the caller the line where they first differ:
# `difference_line`, its number; `difference_due` and `difference_got`, that line of each as
# visible() shows it, without its line end where the two end alike (so that a line reads the
# same in a file and on a terminal, which ends it with CR LF), "nothing" where a side has no
# bytes at all and "nothing more" where it ends before that line; and `difference_column`, how
# many characters visible() shows of what the two share before they differ, its opening quote
# included.
function(first_difference due got)
  string(LENGTH "${due}" due_length)
  string(LENGTH "${got}" got_length)
  set(at 0)
  set(line 1)
  set(line_start 0)
  while(at LESS due_length AND at LESS got_length)
    string(SUBSTRING "${due}" ${at} 2 due_byte)
    string(SUBSTRING "${got}" ${at} 2 got_byte)
    if(NOT due_byte STREQUAL got_byte)
      break()
    endif()
    math(EXPR at "${at} + 2")
    if(due_byte STREQUAL "0a")
      math(EXPR line "${line} + 1")
      set(line_start ${at})
    endif()
  endwhile()
  string(SUBSTRING "${due}" 0 ${at} shared)
  visible("${shared}" shown_shared)
  string(LENGTH "${shown_shared}" column)
  math(EXPR column "${column} - 1")

  line_at("${due}" ${line_start} due_line)
  line_at("${got}" ${line_start} got_line)
  set(due_eol "")
  set(got_eol "")
  foreach(side IN ITEMS due got)
    foreach(eol IN ITEMS 0d0a 0a)
      if(${side}_line MATCHES "${eol}$")
        set(${side}_eol ${eol})
        break()
      endif()
    endforeach()
  endforeach()
  # A line shown alone loses its line end only where the other line ends alike or is missing.
  if(NOT due_eol STREQUAL got_eol AND NOT due_line STREQUAL "" AND NOT got_line STREQUAL "")
    set(due_eol "")
    set(got_eol "")
  endif()
  foreach(side IN ITEMS due got)
    set(missing "nothing more")
    if(${side} STREQUAL "")
      set(missing "nothing")
    endif()
    shown_line("${${side}_line}" "${${side}_eol}" "${missing}" shown)
    set(difference_${side} "${shown}" PARENT_SCOPE)
  endforeach()
  set(difference_line ${line} PARENT_SCOPE)
  set(difference_column ${column} PARENT_SCOPE)
endfunction()

# Sets `out_var` to `value` with each line after its first indented under `indent`, so that no
# line it quotes can begin a line of the verdict, and `first_var` to its first line, with "..."
# after it when more follow.
function(quoted value indent out_var first_var)
  string(FIND "${value}" "\n" end)
  if(end EQUAL -1)
    set(first "${value}")
  else()
    string(SUBSTRING "${value}" 0 ${end} first)
    string(APPEND first " ...")
  endif()
  string(REPLACE "\n" "\n${indent}" value "${value}")
  set(${out_var} "${value}" PARENT_SCOPE)
  set(${first_var} "${first}" PARENT_SCOPE)
endfunction()

# `fail(<what> <due> <got> [as_text])`: records a mismatch of `what`; `due` and `got` are hex
# unless `as_text` is given. Bytes are shown whole, expected over got, with a mark under the first
# that differs; the verdict's own line says the line of each where they first differ, without the
# part of `what` before its last ": " (a run's name, say), so that one mistake reads alike in every
# case that it fails. A line that differs says more of the mistake than lines that are missing or
# too many, which may only follow from it (a failure that came too early, or not at all), so the
# verdict names the first of those where there is one.
function(fail what due got)
  string(REGEX REPLACE "^.*: " "" subject "${what}")
  if(NOT ARGV3 STREQUAL "as_text")
    first_difference("${due}" "${got}")
    visible("${due}" shown_due)
    visible("${got}" shown_got)
    string(LENGTH "  ${what}: got      " mark_at)
    math(EXPR mark_at "${mark_at} + ${difference_column}")
    string(REPEAT " " ${mark_at} mark)
    set(details "\n  ${what}: expected ${shown_due}\n  ${what}: got      ${shown_got}")
    string(APPEND details "\n${mark}^ the first difference, in line ${difference_line}")
    set(finding "${subject}: expected ${difference_due}, got ${difference_got}")
    set(kinds bytes)
    if(difference_due MATCHES "^\"" AND difference_got MATCHES "^\"")
      list(APPEND kinds line)
    endif()
    foreach(kind IN LISTS kinds)
      get_property(found GLOBAL PROPERTY case_${kind}_finding SET)
      if(NOT found)
        set_property(GLOBAL PROPERTY case_${kind}_finding "${finding}")
      endif()
    endforeach()
  else()
    quoted("${due}" "    " shown_due first_due)
    quoted("${got}" "    " shown_got first_got)
    set(details "\n  ${what}: expected ${shown_due}\n  ${what}: got      ${shown_got}")
    set(finding "${what}: expected ${first_due}, got ${first_got}")
  endif()
  record_failure("${finding}" "${details}")
endfunction()

# `record_failure(<finding> <details>)`: records a failure of the case: `finding`, one line, says
# what went wrong, and `details`, lines that each begin with a line end and two spaces, show it.
function(record_failure finding details)
  get_property(found GLOBAL PROPERTY case_any_finding SET)
  if(NOT found)
    set_property(GLOBAL PROPERTY case_any_finding "${finding}")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY case_failures "${details}")
endfunction()

# `fail_with_list(<heading> <failures>)`: records the failures of a check that names each thing it
# finds wrong on a line of its own, each of which begins with a line end and two spaces: the first
# says what went wrong, and all of them are shown under the heading.
function(fail_with_list heading failures)
  string(REGEX REPLACE "^\n  ([^\n]*).*$" "\\1" first "${failures}")
  string(REPLACE "\n" "\n  " failures "${failures}")
  record_failure("${first}" "\n  ${heading}:${failures}")
endfunction()

# `add_note(<text>...)`: a line that the verdict ends with, its arguments joined, once however
# often it is added: where what was due comes from, say.
function(add_note)
  string(JOIN "" text ${ARGV})
  get_property(notes GLOBAL PROPERTY case_notes)
  if(NOT text IN_LIST notes)
    set_property(GLOBAL APPEND PROPERTY case_notes "${text}")
  endif()
endfunction()

# `end_case(<measured>...)`: ends the case. With a failure recorded, it prints the verdict: the
# FAILED: line, which names the case (NAME, where it is given) and the first line that differs,
# or else the first mismatch of bytes, or else the first failure; then the lesson, where one was
# named, then every mismatch, then the notes. Without one, it prints each of its arguments on a
# MEASURED: line for the report.
function(end_case)
  get_property(failures GLOBAL PROPERTY case_failures)
  if("${failures}" STREQUAL "")
    foreach(measured IN LISTS ARGN)
      message("MEASURED: ${measured}")
    endforeach()
    return()
  endif()
  foreach(kind IN ITEMS line bytes any)
    get_property(finding GLOBAL PROPERTY case_${kind}_finding)
    if(NOT "${finding}" STREQUAL "")
      break()
    endif()
  endforeach()
  if("${finding}" STREQUAL "")
    # Recorded by a judge of its own, as its first line.
    string(REGEX REPLACE "^\n *([^\n]*).*$" "\\1" finding "${failures}")
  endif()
  set(name "")
  if(DEFINED NAME)
    set(name "${NAME}: ")
  endif()
  get_property(notes GLOBAL PROPERTY case_notes)
  foreach(note IN LISTS notes)
    string(APPEND failures "\n  Note: ${note}")
  endforeach()
  # What the mistake means comes first, where the runner knows it (runner/lessons.cmake).
  get_property(lesson GLOBAL PROPERTY case_lesson)
  if(NOT "${lesson}" STREQUAL "")
    string(PREPEND failures "\n  Lesson: ${lesson}")
  endif()
  message("${verdict_marker} ${name}${finding}${failures}")
endfunction()

# `forget_case()`: forgets every failure, note and lesson recorded, so that a script that tells
# one case after another begins each afresh.
function(forget_case)
  foreach(property IN ITEMS failures line_finding bytes_finding any_finding notes lesson)
    set_property(GLOBAL PROPERTY case_${property})
  endforeach()
endfunction()

# `method_fails(<why> <said>)`: ends a case whose own way of judging, tried first on input known to
# pass and on input known to fail, does not work on this machine: as skipped, for `why` and the
# first line of what the tool said, `said`; or, where the environment's TESTS_MUST_FIND is set, as
# CI sets it once it has installed the tools, as failed, since there the tools are CI's own and
# their way must work.
function(method_fails why said)
  string(STRIP "${said}" said)
  string(REGEX REPLACE "\n.*" "" first "${said}")
  if(said STREQUAL "")
    set(said "nothing")
  else()
    set(first ": ${first}")
  endif()
  if(NOT "$ENV{TESTS_MUST_FIND}" STREQUAL "")
    string(REPLACE "\n" "\n    " said "${said}")
    string(CONCAT details "\n  ${why}, on a machine whose tools CI installed (TESTS_MUST_FIND is "
                  "set), where the case must not skip\n  the tool said: ${said}")
    record_failure("${why}, where TESTS_MUST_FIND is set" "${details}")
    end_case()
    message(FATAL_ERROR "${NAME}: ended, failed")
  endif()
  message("SKIPPED: ${why}${first}")
  message(FATAL_ERROR "${NAME} skipped")
endfunction()
