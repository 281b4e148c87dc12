# Proves that one of the runner's options takes effect: runs the entry point ENTRY on the probe
# (probe.cpp, beside this file), as a case would, with the option, and checks what the probe reports
# it was started with, what the entry point's verdict is, or both:
# - REPORT_SAYS: patterns that lines of the probe's report must match, whole and in this order;
#   `<working directory>` stands for the case's own working directory, as launch.cmake names it,
#   `<program copy>` for the copy of the program that PROGRAM_FILE copy starts, `<comma locale>`
#   for the locale that LOCALE comma names and `<traced locale>` for the one a traced case names
#   (each quoted, as the probe reports a variable, or unset where the runner names none), each
#   as the runner chooses it, so that no value that the caller's environment holds can pass;
# - FAILS_WITH: a pattern that the entry point's output must match, as it fails; without it, the
#   entry point must pass.
# WITHOUT_TOOLS runs the entry point with nothing on its PATH.
# When the entry point skips, so does the proof. Run with `cmake -D<option>=<value>... -P` this
# file; its options are those of options.cmake that prove_option takes, and each of the entry
# point's own, passed on to it.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/launch.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/escape.cmake")

# Sets `out_var` to a pattern of the quoted path `path` as the probe reports it. A Windows program
# names a path with a drive, which under wine is Z: for this machine's root, and with backslashes,
# which the report escapes; its lines are matched with those read as slashes (windows_slashes). The
# pattern has no group of its own, so that a path of any depth makes one that compiles: CMake
# allows nine.
function(reported_path path out_var)
  if(TARGET_WINDOWS)
    string(REGEX REPLACE "^[A-Za-z]:/" "/" path "${path}")
  endif()
  regex_literal("${path}" pattern)
  if(TARGET_WINDOWS)
    string(PREPEND pattern "[A-Za-z]:")
  endif()
  set(${out_var} "\"${pattern}\"" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the report's line `line` with each of its escaped backslashes read as a slash,
# for a Windows program; for another, to the line as it is.
function(windows_slashes line out_var)
  if(TARGET_WINDOWS)
    string(REPLACE "\\\\" "/" line "${line}")
  endif()
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# glibc writes its locale archive in the byte order of the machine it runs on, so a program of
# the other byte order, which an emulator runs, finds none of the machine's locales: the probe
# could not tell which locale LC_ALL names. CMake itself is a program of this machine.
if(LOCALE STREQUAL "comma" AND EMULATOR)
  elf_segments("${CMAKE_COMMAND}" host_segments)
  set(host_little ${elf_little})
  elf_segments("${PROGRAM}" segments)
  if(host_segments AND segments AND NOT elf_little STREQUAL host_little)
    skip("a program of another byte order than this machine's, under ${emulator_name}, cannot "
         "read the machine's locale archive, which glibc writes in its own byte order, so it has "
         "no locale to report")
  endif()
endif()

# The entry point's own options and those the build gives every case, passed on as this case was
# given them.
set(arguments COMMAND "${CMAKE_COMMAND}")
runner_pass_on(arguments case ${ENTRY})
list(APPEND arguments -P "${CMAKE_CURRENT_LIST_DIR}/${ENTRY}.cmake" OUTPUT_VARIABLE output
     ERROR_VARIABLE output RESULT_VARIABLE result)

set(report "${WORK_DIR}/${NAME}.report")
file(REMOVE "${report}")
set(ENV{PROBE_REPORT} "${report}")
if(WITHOUT_TOOLS)
  set(ENV{PATH} "")
endif()
call_with(execute_process arguments)

# A C library that does not load the machine's locales (musl reads none of glibc's) still takes
# the name, so the probe reports LC_ALL naming the comma locale, but its decimal point stays the C
# locale's: it has no comma to show. Where LC_ALL does not name that locale at all, the option was
# dropped, and the proof fails below.
if(LOCALE STREQUAL "comma" AND EXISTS "${report}")
  find_comma_locale()
  file(STRINGS "${report}" said REGEX "^(LC_ALL|decimal point): ")
  if("LC_ALL: \"${comma_locale}\"" IN_LIST said AND "decimal point: \".\"" IN_LIST said)
    skip("this C library does not load the machine's locales: it takes LC_ALL's "
         "${comma_locale}, but gives a program the C locale's decimal point, \".\"")
  endif()
endif()

# The entry point's verdict, as ctest reads it: skipped, by a line that begins with SKIPPED:,
# whatever else it says; failed, by its FAILED: line or by an error status of its own; or passed.
# A failure that FAILS_WITH proves may be a skip, as that of a case without what it needs.
set(entry_skipped OFF)
set(entry_failed OFF)
if(output MATCHES "(^|\n)SKIPPED: ([^\n]*)")
  set(entry_skipped ON)
  set(skip_reason "${CMAKE_MATCH_2}")
elseif(output MATCHES "(^|\n)${verdict_marker}" OR NOT result EQUAL 0)
  set(entry_failed ON)
endif()
set(saying ", saying:\n${output}")
if(output STREQUAL "")
  set(saying ", saying nothing")
endif()
if(entry_failed)
  if(result EQUAL 0)
    set(verdict "a failure, by its verdict${saying}")
  else()
    set(verdict "a failure (status ${result})${saying}")
  endif()
else()
  set(verdict "a pass${saying}")
endif()
set(failure_proven OFF)
if(DEFINED FAILS_WITH AND (entry_failed OR entry_skipped) AND output MATCHES "${FAILS_WITH}")
  set(failure_proven ON)
endif()
if(entry_skipped AND NOT failure_proven)
  skip("${skip_reason}")
elseif(DEFINED FAILS_WITH AND NOT failure_proven)
  fail("${ENTRY}'s verdict" "a failure that says ${FAILS_WITH}" "${verdict}" as_text)
elseif(entry_failed AND NOT DEFINED FAILS_WITH)
  fail("${ENTRY}'s verdict" "a pass" "${verdict}" as_text)
endif()

if(DEFINED REPORT_SAYS)
  set(lines "")
  if(EXISTS "${report}")
    file(STRINGS "${report}" lines)
  endif()
  reported_path("${working_directory}" here)
  program_copy(copy)
  reported_path("${copy}" copy)
  # A locale's name in quotes, as the probe reports a variable; "unset" where there is none.
  if(REPORT_SAYS MATCHES "<comma locale>")
    find_comma_locale()
    regex_literal("\"${comma_locale}\"" comma_locale)
  endif()
  set(traced_locale "")
  if(REPORT_SAYS MATCHES "<traced locale>")
    find_traced_locale()
  endif()
  if(traced_locale STREQUAL "")
    set(traced_locale unset)
  else()
    regex_literal("\"${traced_locale}\"" traced_locale)
  endif()
  set(unmatched "")
  foreach(pattern IN LISTS REPORT_SAYS)
    string(REPLACE "<working directory>" "${here}" pattern "${pattern}")
    string(REPLACE "<program copy>" "${copy}" pattern "${pattern}")
    string(REPLACE "<comma locale>" "${comma_locale}" pattern "${pattern}")
    string(REPLACE "<traced locale>" "${traced_locale}" pattern "${pattern}")
    set(found OFF)
    while(lines)
      list(POP_FRONT lines line)
      windows_slashes("${line}" line)
      if(line MATCHES "^${pattern}$")
        set(found ON)
        break()
      endif()
    endwhile()
    if(NOT found)
      list(APPEND unmatched "${pattern}")
    endif()
  endforeach()
  if(unmatched)
    # The first pattern that no line matched names the finding, so that proofs of different options
    # read as different findings.
    set(said "no report at all")
    if(EXISTS "${report}")
      file(READ "${report}" said)
      string(PREPEND said "a report of other lines:\n")
    endif()
    list(GET unmatched 0 first)
    list(JOIN unmatched "\n    " unmatched)
    fail("the probe's report" "a line that matches ${first}, of these, in order:\n    ${unmatched}"
         "${said}" as_text)
  endif()
endif()

end_case("the option took effect")
