# Checks that every program in the project's list (cmake/programs.cmake) has what the project
# gives each one, and names each thing a program lacks:
# - its listing, tests/expected/<name>.txt, which the cases hold the program to;
# - its section in the README, "### `<name>`", whose first code block is that listing;
# - its compiler lines under the README's "Without CMake": a g++ line ending in `-o <name>.out`
#   and an MSVC line ending in `/Fe<name>.exe`, each naming exactly the program's sources;
# - where it keeps blocks to the end on purpose, its suppressions, tests/cases/<name>.valgrind.supp
#   and tests/cases/<name>.lsan.supp;
# - its place in the run target.
# Run with `cmake -DPROGRAMS=<names> -D<name>_SOURCES=<paths from the root>...
# -D<name>_KEPT_BLOCKS=<n>... -DRUN_DEPENDENCIES=<targets> -DSOURCE_DIR=<root> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

set(readme_file "${SOURCE_DIR}/README.md")
file(READ "${readme_file}" readme)
set(failures "")

# Sets `out_var` to the text of the README's section under the heading `heading` (with its
# hashes), up to the next heading of any level, or to nothing when there is no such heading.
function(section heading out_var)
  set(${out_var} "" PARENT_SCOPE)
  string(FIND "${readme}" "\n${heading}\n" at)
  if(at EQUAL -1)
    return()
  endif()
  string(LENGTH "\n${heading}\n" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${readme}" ${at} -1 text)
  string(REGEX REPLACE "\n#.*$" "\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the lines of the code blocks fenced as ```<language> in `text`, as a list.
function(code_lines text language out_var)
  string(REGEX MATCHALL "```${language}\n[^`]*```" blocks "${text}")
  set(lines "")
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE "^```${language}\n" "" block "${block}")
    string(REGEX REPLACE "```$" "" block "${block}")
    string(REGEX MATCHALL "[^\n]+" block_lines "${block}")
    list(APPEND lines ${block_lines})
  endforeach()
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the sources (`*.cpp`) that the compiler line `line` names, with forward
# slashes, sorted.
function(line_sources line out_var)
  string(REGEX MATCHALL "[^ ]+\\.cpp" sources "${line}")
  string(REPLACE "\\" "/" sources "${sources}")
  list(SORT sources)
  set(${out_var} "${sources}" PARENT_SCOPE)
endfunction()

section("## Without CMake" without_cmake)
code_lines("${without_cmake}" sh gxx_lines)
code_lines("${without_cmake}" bat msvc_lines)

foreach(program IN LISTS PROGRAMS)
  set(sources ${${program}_SOURCES})
  list(SORT sources)
  list(JOIN sources " " shown_sources)

  set(listing_file "${SOURCE_DIR}/tests/expected/${program}.txt")
  section("### `${program}`" program_section)
  set(shown "")
  if(program_section MATCHES "```[^\n]*\n([^`]*)```")
    set(shown "${CMAKE_MATCH_1}")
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
    set(found OFF)
    foreach(line IN LISTS lines)
      string(FIND "${line}" " ${ending}" at REVERSE)
      string(LENGTH "${line}" line_length)
      string(LENGTH " ${ending}" ending_length)
      math(EXPR ends_at "${line_length} - ${ending_length}")
      if(NOT at EQUAL -1 AND at EQUAL ends_at)
        set(found ON)
        line_sources("${line}" named)
        if(NOT named STREQUAL sources)
          list(JOIN named " " named)
          string(APPEND failures "\n  ${program}: the README's ${compiler} line names ${named}, "
                 "but the program is built from ${shown_sources}")
        endif()
      endif()
    endforeach()
    if(NOT found)
      string(APPEND failures "\n  ${program}: no ${compiler} line ending in `${ending}` under "
             "the README's \"Without CMake\"")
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

if(failures)
  fail_with_list("Not every program has what the project gives each one" "${failures}")
endif()
list(JOIN PROGRAMS ", " names)
string(CONCAT measured "${names}: each with its listing, shown in the README, its compiler lines "
              "there, and its place in the run target")
end_case("${measured}")
