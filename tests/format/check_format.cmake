# Checks the project's CMake files against .cmake-format.yaml (TOOL cmake-format) or its Markdown
# pages against .markdownlint-cli2.jsonc (TOOL markdownlint-cli2), and names each file that fails
# with what to run. Run with
# `cmake -DTOOL=<cmake-format|markdownlint-cli2> -DPROGRAM=... -DSOURCE_DIR=... -DBINARY_DIR=...
# [-DGIT=...] -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/escape.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

# The project's files, as paths from SOURCE_DIR: in a git work tree, those a fresh clone would
# have (tracked or new, not ignored); elsewhere, every file under SOURCE_DIR but the build folder,
# build/ and npm's packages.
set(files "")
if(GIT)
  execute_process(
    COMMAND "${GIT}" ls-files --cached --others --exclude-standard
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE listed
    RESULT_VARIABLE result
    ERROR_QUIET)
  if(result EQUAL 0)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  glob_literal("${SOURCE_DIR}" root)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${root}/*")
  file(RELATIVE_PATH binary_dir "${SOURCE_DIR}" "${BINARY_DIR}")
  foreach(file IN LISTS found)
    string(FIND "${file}" "${binary_dir}/" in_binary_dir)
    if(NOT in_binary_dir EQUAL 0 AND NOT file MATCHES "^(build|\\.git)/|(^|/)node_modules/")
      list(APPEND files "${file}")
    endif()
  endforeach()
endif()

if(TOOL STREQUAL "cmake-format")
  list(FILTER files INCLUDE REGEX "(^|/)CMakeLists\\.txt$|\\.cmake$")
elseif(TOOL STREQUAL "markdownlint-cli2")
  list(FILTER files INCLUDE REGEX "\\.md$")
else()
  message(FATAL_ERROR "TOOL is cmake-format or markdownlint-cli2, not '${TOOL}'")
endif()
# A tracked file deleted in the work tree is not checked.
set(checked "")
foreach(file IN LISTS files)
  if(EXISTS "${SOURCE_DIR}/${file}")
    list(APPEND checked "${file}")
  endif()
endforeach()
if(NOT checked)
  message(FATAL_ERROR "no file for ${TOOL} to check in ${SOURCE_DIR}")
endif()

if(TOOL STREQUAL "markdownlint-cli2")
  # It names each line that breaks a rule, and the rule, on a line "<file>:<line> <rule> ...".
  execute_process(
    COMMAND "${PROGRAM}" ${checked}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE said
    ERROR_VARIABLE said
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]+" said "${said}")
    set(failures "")
    foreach(line IN LISTS said)
      if(line MATCHES "^[^ ]+:[0-9]+")
        string(APPEND failures "\n  ${line}")
      endif()
    endforeach()
    if(failures STREQUAL "")
      list(JOIN said "\n  " said)
      set(failures "\n  markdownlint-cli2 ended with ${result}, saying:\n  ${said}")
    endif()
    fail_with_list("not as .markdownlint-cli2.jsonc has them" "${failures}")
  endif()
  end_case()
  return()
endif()

# cmake-format --check says no more than that a file differs, so each such file is named with its
# first line that differs from the layout cmake-format gives it.
set(failures "")
foreach(file IN LISTS checked)
  execute_process(
    COMMAND "${PROGRAM}" "${file}"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE formatted
    ERROR_VARIABLE problem
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND failures "\n  ${file}: cmake-format cannot read it:\n${problem}")
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${file}" written)
  if(formatted STREQUAL written)
    continue()
  endif()
  set(number 1)
  while(TRUE)
    string(FIND "${written}" "\n" written_end)
    string(FIND "${formatted}" "\n" formatted_end)
    string(SUBSTRING "${written}" 0 ${written_end} written_line)
    string(SUBSTRING "${formatted}" 0 ${formatted_end} formatted_line)
    if(NOT written_line STREQUAL formatted_line OR written_end EQUAL -1 OR formatted_end EQUAL -1)
      break()
    endif()
    math(EXPR written_end "${written_end} + 1")
    math(EXPR formatted_end "${formatted_end} + 1")
    string(SUBSTRING "${written}" ${written_end} -1 written)
    string(SUBSTRING "${formatted}" ${formatted_end} -1 formatted)
    math(EXPR number "${number} + 1")
  endwhile()
  # Each line behind a bar, so that its indentation shows and message() leaves it as it is.
  string(APPEND failures "\n  ${file}:${number}: not as cmake-format lays it out, the line\n"
         "    |${written_line}\n  which it lays out as\n    |${formatted_line}")
endforeach()
if(failures)
  fail_with_list("not as .cmake-format.yaml lays them out, as `cmake-format -i <file>` would"
                 "${failures}")
endif()
end_case()
