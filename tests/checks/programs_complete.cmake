# Checks that every program in the project's list (cmake/programs.cmake) has what the project
# gives each one, and names each thing a program lacks:
# - its listing, tests/expected/<name>.txt, which the cases hold the program to;
# - its section in the README, "### `<name>`", whose first code block is that listing;
# - its compiler lines under the README's "Without CMake": one g++ line ending in
#   `-o <name>.out` and one MSVC line ending in `/Fe<name>.exe`, each naming exactly the program's
#   sources; and every line there builds a program of the list;
# - where it keeps blocks to the end on purpose, its suppressions, tests/cases/<name>.valgrind.supp
#   and tests/cases/<name>.lsan.supp;
# - its place in the run target.
# Run with `cmake -DPROGRAMS=<names> -D<name>_SOURCES=<paths from the root>...
# -D<name>_KEPT_BLOCKS=<n>... -DRUN_DEPENDENCIES=<targets> -DSOURCE_DIR=<root> -P` this file;
# -DREADME_FILE=<path> reads that README instead of the root's, as a case that tries the check on
# a doctored copy does.
cmake_minimum_required(VERSION 3.25)

include("${SOURCE_DIR}/cmake/markdown.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

if(NOT DEFINED README_FILE)
  set(README_FILE "${SOURCE_DIR}/README.md")
endif()
file(READ "${README_FILE}" readme)
set(failures "")

# Sets `out_var` to the sources (`*.cpp`) that the compiler line `line` names, with forward
# slashes, sorted.
function(line_sources line out_var)
  string(REGEX MATCHALL "[^ ]+\\.cpp" sources "${line}")
  string(REPLACE "\\" "/" sources "${sources}")
  list(SORT sources)
  set(${out_var} "${sources}" PARENT_SCOPE)
endfunction()

markdown_section("${readme}" "## Without CMake" without_cmake)
markdown_code("${without_cmake}" sh gxx_lines)
string(REGEX MATCHALL "[^\n]+" gxx_lines "${gxx_lines}")
markdown_code("${without_cmake}" bat msvc_lines)
string(REGEX MATCHALL "[^\n]+" msvc_lines "${msvc_lines}")
# The compiler lines that end in the output file of a program in the list.
set(built_lines "")

foreach(program IN LISTS PROGRAMS)
  set(sources ${${program}_SOURCES})
  list(SORT sources)
  list(JOIN sources " " shown_sources)

  set(listing_file "${SOURCE_DIR}/tests/expected/${program}.txt")
  markdown_section("${readme}" "### `${program}`" program_section)
  markdown_code_blocks("${program_section}" "" blocks)
  set(shown "")
  if(NOT blocks STREQUAL "")
    list(GET blocks 0 shown)
  endif()
  if(NOT program_section)
    string(APPEND failures "\n  ${program}: the README has no section ### `${program}`")
  elseif(shown STREQUAL "")
    string(APPEND failures "\n  ${program}: the README's section has no code block")
  endif()
  if(EXISTS "${listing_file}")
    file(READ "${listing_file}" listing)
    if(NOT shown STREQUAL "" AND NOT shown STREQUAL listing)
      string(HEX "${listing}" listing_hex)
      string(HEX "${shown}" shown_hex)
      fail("${program}'s listing in the README" "${listing_hex}" "${shown_hex}")
      add_note("the README's section ### `${program}` is to show the listing in "
               "tests/expected/${program}.txt, which the program's cases hold it to")
    endif()
  else()
    string(APPEND failures "\n  ${program}: no listing, tests/expected/${program}.txt")
  endif()

  foreach(compiler IN ITEMS g++ MSVC)
    if(compiler STREQUAL "g++")
      set(lines ${gxx_lines})
      set(ending "-o ${program}.out")
    else()
      set(lines ${msvc_lines})
      set(ending "/Fe${program}.exe")
    endif()
    set(found 0)
    foreach(line IN LISTS lines)
      string(FIND "${line}" " ${ending}" at REVERSE)
      string(LENGTH "${line}" line_length)
      string(LENGTH " ${ending}" ending_length)
      math(EXPR ends_at "${line_length} - ${ending_length}")
      if(NOT at EQUAL -1 AND at EQUAL ends_at)
        math(EXPR found "${found} + 1")
        list(APPEND built_lines "${line}")
        line_sources("${line}" named)
        if(NOT named STREQUAL sources)
          list(JOIN named " " named)
          string(APPEND failures "\n  ${program}: the README's ${compiler} line names ${named}, "
                 "but the program is built from ${shown_sources}")
        endif()
      endif()
    endforeach()
    if(found EQUAL 0)
      string(APPEND failures "\n  ${program}: no ${compiler} line ending in `${ending}` under "
             "the README's \"Without CMake\"")
    elseif(found GREATER 1)
      string(APPEND failures "\n  ${program}: ${found} ${compiler} lines ending in `${ending}` "
             "under the README's \"Without CMake\", where one builds it")
    endif()
  endforeach()

  if(${program}_KEPT_BLOCKS GREATER 0)
    foreach(tool IN ITEMS valgrind lsan)
      if(NOT EXISTS "${SOURCE_DIR}/tests/cases/${program}.${tool}.supp")
        string(APPEND failures
               "\n  ${program}: keeps ${${program}_KEPT_BLOCKS} blocks, but has no "
               "tests/cases/${program}.${tool}.supp to accept them")
      endif()
    endforeach()
  endif()

  if(NOT program IN_LIST RUN_DEPENDENCIES)
    string(APPEND failures "\n  ${program}: not in the run target")
  endif()
endforeach()

# Each compiler line builds a program of the list.
foreach(line IN LISTS gxx_lines msvc_lines)
  if(NOT line IN_LIST built_lines)
    string(APPEND failures "\n  the README's line \"${line}\" under \"Without CMake\" builds no "
           "program in the list")
  endif()
endforeach()

if(failures)
  fail_with_list("Not every program has what the project gives each one" "${failures}")
endif()
list(JOIN PROGRAMS ", " names)
string(CONCAT measured "${names}: each with its listing, shown in the README, its compiler lines "
              "there, and its place in the run target")
end_case("${measured}")
