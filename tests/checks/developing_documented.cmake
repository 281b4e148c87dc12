# Checks that DEVELOPING.md's two lists are the code's, no more and no fewer:
# - the table under "The runner's options": each row names, in its first cell, an option of the
#   runner's registry (tests/runner/options.cmake), and every option there has its row, once, in
#   the registry's order; a row's values name the option's default as "`<default>` (default)",
#   where the registry gives it one that is not empty, and are `ON` alone for a flag;
# - the table under "The cases": each row names, in its first cell, patterns of case names, in
#   which `<program>` stands for a program of the list, `<N>` for a number, and any other `<word>`
#   for a part of a name without a dot. Every test of this build, a disabled one too, as ctest
#   lists it after the build (GoogleTest's cases are known only then), must match a pattern, and
#   each pattern of a row whose second cell says "every build" must match a test of this build.
#   The other rows name cases that only some builds have (the lint preset's, a Windows build's),
#   which are held to the page in those builds.
# Run with `cmake -DSOURCE_DIR=<root> -DPROGRAMS=<names> -DCTEST=<ctest> -DBUILD_DIR=<the build
# folder> -DWORK_DIR=<a folder of the case's own> -DNAME=<case> -P` this file; -DPAGE=<path> reads
# that page instead of the root's DEVELOPING.md, as a case that tries the check on a doctored copy
# does.
cmake_minimum_required(VERSION 3.25)

include("${SOURCE_DIR}/cmake/escape.cmake")
include("${SOURCE_DIR}/cmake/markdown.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../runner/options.cmake")

if(NOT DEFINED PAGE)
  set(PAGE "${SOURCE_DIR}/DEVELOPING.md")
endif()
file(READ "${PAGE}" page)
get_filename_component(page_name "${PAGE}" NAME)
set(failures "")

# Sets `first_var` to the code spans of the first cell of the table row `row`, and `second_var` to
# its second cell as written, stripped.
function(row_cells row first_var second_var)
  string(REGEX REPLACE "^[ \t]*\\|" "" row "${row}")
  string(REPLACE "\\|" "<bar>" row "${row}")
  string(REPLACE "|" ";" cells "${row}")
  list(GET cells 0 first)
  markdown_code_spans("${first}" spans)
  set(second "")
  list(LENGTH cells count)
  if(count GREATER 1)
    list(GET cells 1 second)
    string(STRIP "${second}" second)
  endif()
  set(${first_var} "${spans}" PARENT_SCOPE)
  set(${second_var} "${second}" PARENT_SCOPE)
endfunction()

# The runner's options. A row whose first cell holds no code span is the table's header.
markdown_section("${page}" "The runner's options" section)
markdown_table_rows("${section}" rows)
get_property(declared GLOBAL PROPERTY runner_options)
set(documented "")
foreach(row IN LISTS rows)
  row_cells("${row}" options values)
  foreach(option IN LISTS options)
    if(option IN_LIST documented)
      string(APPEND failures "\n  the table of the runner's options has ${option} twice")
      continue()
    endif()
    list(APPEND documented "${option}")
    if(NOT option IN_LIST declared)
      string(APPEND failures "\n  the table of the runner's options names ${option}, which "
             "tests/runner/options.cmake does not declare")
      continue()
    endif()
    get_property(kind GLOBAL PROPERTY runner_option_${option}_kind)
    get_property(default GLOBAL PROPERTY runner_option_${option}_default)
    if(kind STREQUAL "FLAG" AND NOT values STREQUAL "`ON`")
      string(APPEND failures "\n  the runner's option ${option} is a flag, whose values are "
             "`ON` alone, not ${values}")
    elseif(NOT "${default}" STREQUAL "")
      string(FIND "${values}" "`${default}` (default)" at)
      if(at EQUAL -1)
        string(APPEND failures "\n  the runner's option ${option}: its values do not name its "
               "default, as \"`${default}` (default)\": ${values}")
      endif()
    endif()
  endforeach()
endforeach()
foreach(option IN LISTS declared)
  if(NOT option IN_LIST documented)
    string(APPEND failures "\n  the runner's option ${option}, of tests/runner/options.cmake, has "
           "no row in the table of the runner's options")
  endif()
endforeach()
# The rows keep the registry's order, which puts what the build gives every case first and what
# only a proof takes last: the first option out of its place is named.
set(in_table "")
foreach(option IN LISTS documented)
  if(option IN_LIST declared)
    list(APPEND in_table "${option}")
  endif()
endforeach()
set(in_registry "")
foreach(option IN LISTS declared)
  if(option IN_LIST documented)
    list(APPEND in_registry "${option}")
  endif()
endforeach()
foreach(row option IN ZIP_LISTS in_table in_registry)
  if(NOT row STREQUAL option)
    string(APPEND failures "\n  the table of the runner's options has ${row} where the order of "
           "tests/runner/options.cmake has ${option}")
    break()
  endif()
endforeach()
list(LENGTH declared options_count)

# This build's tests, as ctest lists them. The listing goes through a folder of the case's own (of
# the page's, as the tries on doctored pages run at the same time), whose test file names the build
# folder, so that ctest does not run the build folder's own commands before and after it
# (CTestCustom.cmake), which keep the last run's report.
set(listing_dir "${WORK_DIR}/${NAME}.${page_name}.listing")
file(MAKE_DIRECTORY "${listing_dir}")
file(WRITE "${listing_dir}/CTestTestfile.cmake" "subdirs(\"${BUILD_DIR}\")\n")
execute_process(
  COMMAND "${CTEST}" -N
  WORKING_DIRECTORY "${listing_dir}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CTEST} -N, for the tests of ${BUILD_DIR}, failed:\n${listing}")
endif()
# The listing adds " (Disabled)" to the name of a disabled case, which is a case of the build too.
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${listing}")
list(TRANSFORM tests REPLACE "^Test +#[0-9]+: " "")
list(TRANSFORM tests REPLACE " \\(Disabled\\)$" "")
if(NOT NAME IN_LIST tests)
  message(FATAL_ERROR "${CTEST} -N, for the tests of ${BUILD_DIR}, lists not even ${NAME}:\n"
                      "${listing}")
endif()

# The cases' patterns, each as a regular expression.
list(JOIN PROGRAMS "|" programs)
markdown_section("${page}" "The cases" section)
markdown_table_rows("${section}" rows)
set(patterns "")
set(expressions "")
set(everywhere "")
foreach(row IN LISTS rows)
  row_cells("${row}" row_patterns where)
  foreach(pattern IN LISTS row_patterns)
    regex_literal("${pattern}" expression)
    string(REPLACE "<program>" "(${programs})" expression "${expression}")
    string(REPLACE "<N>" "[0-9]+" expression "${expression}")
    string(REGEX REPLACE "<[a-z_ ]+>" "[A-Za-z0-9_]+" expression "${expression}")
    list(APPEND patterns "${pattern}")
    list(APPEND expressions "^${expression}$")
    if(where STREQUAL "every build")
      list(APPEND everywhere "${pattern}")
    endif()
  endforeach()
endforeach()
# A pattern at a time over the whole listing, as list(FILTER) compiles each expression once, where
# if(MATCHES) would compile each again for every case.
set(matched "")
set(unmatched ${tests})
foreach(pattern expression IN ZIP_LISTS patterns expressions)
  set(hits ${tests})
  list(FILTER hits INCLUDE REGEX "${expression}")
  if(hits)
    list(APPEND matched "${pattern}")
  endif()
  list(FILTER unmatched EXCLUDE REGEX "${expression}")
endforeach()
foreach(test IN LISTS unmatched)
  string(APPEND failures "\n  the case ${test} matches no pattern of the table of the cases")
endforeach()
foreach(pattern IN LISTS everywhere)
  if(NOT pattern IN_LIST matched)
    string(APPEND failures "\n  the pattern ${pattern}, of every build, matches no case of this "
           "build")
  endif()
endforeach()
list(LENGTH patterns patterns_count)
list(LENGTH tests tests_count)

if(failures)
  string(CONCAT heading "${page_name} does not tell the runner's options and the cases as the "
                "code has them")
  fail_with_list("${heading}" "${failures}")
  add_note("the options are declared in tests/runner/options.cmake, and the cases listed by "
           "ctest -N in ${BUILD_DIR}")
endif()
string(CONCAT cases_measured "${page_name}: ${patterns_count} patterns of cases, and each of the "
              "${tests_count} cases of this build matching one")
end_case(
  "${page_name}: a row for each of the ${options_count} options of tests/runner/options.cmake"
  "${cases_measured}")
