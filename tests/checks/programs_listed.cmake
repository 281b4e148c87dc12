# Checks that every program folder at the project's root is in the project's list
# (cmake/programs.cmake), and names each one that is not. The build adds the folders that the list
# names, and no other: a folder of C++ sources with a CMakeLists.txt beside them that the list
# lacks is neither built nor tested, and no other case could notice it. The project's own rooms
# are no programs, nor is a hidden folder; a build folder has no CMakeLists.txt of its own.
# Run with `cmake -DPROGRAMS=<names> -DROOMS=<folders> -DSOURCE_DIR=<root> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/escape.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

glob_literal("${SOURCE_DIR}" root)
file(GLOB entries RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES true "${root}/*")
set(unlisted "")
foreach(entry IN LISTS entries)
  set(folder "${SOURCE_DIR}/${entry}")
  if(NOT IS_DIRECTORY "${folder}"
     OR entry MATCHES "^\\."
     OR entry IN_LIST PROGRAMS
     OR entry IN_LIST ROOMS
     OR NOT EXISTS "${folder}/CMakeLists.txt")
    continue()
  endif()
  glob_literal("${folder}" folder)
  file(GLOB_RECURSE sources "${folder}/*.cpp" "${folder}/*.cc" "${folder}/*.cxx")
  if(sources)
    list(APPEND unlisted "${entry}")
  endif()
endforeach()

if(unlisted)
  set(named "")
  foreach(folder IN LISTS unlisted)
    string(APPEND named
           "\n  ${folder}/: C++ sources and a CMakeLists.txt, but no program(${folder} "
           "...) in cmake/programs.cmake, so it is neither built nor tested")
  endforeach()
  fail_with_list("A program folder that the list of programs does not name" "${named}")
endif()
list(LENGTH PROGRAMS count)
end_case("no program folder but the ${count} in the list")
