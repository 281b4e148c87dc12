# Checks that PLATFORMS.md tells the platforms as the one list of them has them (the configure
# presets of cmake/presets/ci.json that name a toolchain file, read by cmake/platforms.cmake): it
# names each such preset, and the install lines of its sections "Windows" and "Linux on other
# processors" name exactly the Debian packages that those presets' toolchain files name, no more
# and no fewer. Run with `cmake -DSOURCE_DIR=<root> [-DPAGE=<a copy of PLATFORMS.md>] -P` this
# file.
cmake_minimum_required(VERSION 3.25)

include("${SOURCE_DIR}/cmake/markdown.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

# Sets `out_var` to what cmake/platforms.cmake prints for `what`, as a list.
function(platforms what out_var)
  set(script "${SOURCE_DIR}/cmake/platforms.cmake")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DPRINT=${what} -P "${script}" OUTPUT_VARIABLE printed
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake/platforms.cmake -DPRINT=${what} failed")
  endif()
  string(REGEX MATCHALL "[^\n]+" printed "${printed}")
  set(${out_var} "${printed}" PARENT_SCOPE)
endfunction()

platforms(presets presets)
platforms(packages packages)
if(NOT DEFINED PAGE)
  set(PAGE "${SOURCE_DIR}/PLATFORMS.md")
endif()
file(READ "${PAGE}" page)
markdown_code_spans("${page}" spans)

set(failures "")
foreach(preset IN LISTS presets)
  if(NOT preset IN_LIST spans)
    string(APPEND failures "\n  the preset `${preset}` is not named")
  endif()
endforeach()

set(named "")
foreach(heading IN ITEMS "Windows" "Linux on other processors")
  markdown_section("${page}" "## ${heading}" section)
  if(section STREQUAL "")
    string(APPEND failures "\n  no section \"## ${heading}\"")
    continue()
  endif()
  # A code block's line, or an inline code span, which prose may wrap.
  markdown_code("${section}" "" code)
  string(REGEX MATCHALL "[^\n]+" lines "${code}")
  markdown_code_spans("${section}" section_spans)
  list(APPEND lines ${section_spans})
  list(FILTER lines INCLUDE REGEX "^apt-get install")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^apt-get install" "" line "${line}")
    string(REGEX MATCHALL "[^ ]+" words "${line}")
    foreach(word IN LISTS words)
      if(NOT word MATCHES "^-")
        list(APPEND named "${word}")
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(package IN LISTS packages)
  if(NOT package IN_LIST named)
    string(APPEND failures "\n  the package ${package} is on no install line")
  endif()
endforeach()
foreach(package IN LISTS named)
  if(NOT package IN_LIST packages)
    string(APPEND failures "\n  the install lines name ${package}, which no toolchain file does")
  endif()
endforeach()

if(failures)
  fail_with_list("PLATFORMS.md does not tell the platforms as the list has them" "${failures}")
endif()
list(JOIN presets ", " presets)
end_case("PLATFORMS.md names ${presets}, and on its install lines their packages")
