# The platforms CI builds for, read from the one list of them: the configure presets of
# cmake/presets/ci.json that name a toolchain file, and those files; CI's run and installs and the
# case platforms.documented all take them from here. Prints, one to a line:
# - with -DPRINT=presets, each such preset's name, in the file's order;
# - with -DPRINT=packages, the Debian packages that each toolchain file names in DEBIAN_PACKAGES,
#   its compilers and what runs its programs.
# Run with `cmake -DPRINT=presets|packages -P` this file.
cmake_minimum_required(VERSION 3.25)

set(source_dir "${CMAKE_CURRENT_LIST_DIR}/..")
file(READ "${source_dir}/cmake/presets/ci.json" presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(lines "")
foreach(index RANGE ${last})
  string(JSON preset GET "${presets}" configurePresets ${index})
  string(JSON toolchain ERROR_VARIABLE none GET "${preset}" toolchainFile)
  if(none)
    continue()
  endif()
  string(JSON name GET "${preset}" name)
  if(PRINT STREQUAL "presets")
    list(APPEND lines "${name}")
  elseif(PRINT STREQUAL "packages")
    string(REPLACE "\${sourceDir}" "${source_dir}" toolchain "${toolchain}")
    unset(DEBIAN_PACKAGES)
    include("${toolchain}")
    if(NOT DEBIAN_PACKAGES)
      message(FATAL_ERROR "${toolchain} names no DEBIAN_PACKAGES")
    endif()
    list(APPEND lines ${DEBIAN_PACKAGES})
  else()
    message(FATAL_ERROR "usage: cmake -DPRINT=presets|packages -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
list(REMOVE_DUPLICATES lines)
list(JOIN lines "\n" lines)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${lines}")
