# Proves the build's flags on doctored sources, each an object library of the build's own that
# links project_warnings, as the programs' own code does: builds each in the build tree and demands
# what its flag does. The clean one, `none`, must build without a word, or the case skips (fails
# where TESTS_MUST_FIND is set): this compiler cannot build here at all. Each other must build with
# a warning that names its flag, and fail with it as an error where the environment's CI holds one
# of CMake's true constants, as it does in CI, whose presets turn warnings into errors then; the
# one of `extensions` must fail whatever the warnings, since a keyword of the compiler's own is no
# keyword of standard C++.
# Run with `cmake -DBUILD_DIR=<build tree> -DGENERATOR=<its generator> -DSTRICT_WARNINGS=<ON|OFF>
# -DFRONTEND=<GNU|MSVC> -DKINDS=<kinds> -D<kind>_TARGET=<target> -D<kind>_SOURCE=<its source>
# -D<kind>_FLAG=<the flag proven> -D<kind>_NAMED=<the flag that the compiler's message names>
# -DNAME=<case> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

# The compiler's words in English and its quotes plain, whoever runs the check.
set(ENV{LC_ALL} C)
string(TOUPPER "$ENV{CI}" ci)
set(errors_due OFF)
if(ci MATCHES "^(1|ON|YES|TRUE|Y)$")
  set(errors_due ON)
endif()
if(FRONTEND STREQUAL "MSVC")
  message("SKIPPED: the doctored sources prove the GNU-style warning list; MSVC's is /W4")
  message(FATAL_ERROR "${NAME} skipped")
elseif(NOT STRICT_WARNINGS AND NOT errors_due)
  message("SKIPPED: this build has no strict warning list to prove: it was configured without "
          "STRICT_WARNINGS, which the test presets turn on")
  message(FATAL_ERROR "${NAME} skipped")
endif()

# Touched, so that each is compiled again and says its warnings again.
set(targets "")
foreach(kind IN LISTS KINDS)
  file(TOUCH "${${kind}_SOURCE}")
  list(APPEND targets ${${kind}_TARGET})
endforeach()
# With Ninja, one build compiles them all, going on past each that fails (-k 0), one at a time
# (-j1), so that each compile's words follow ninja's line for it: a build for each would start
# cmake, and ninja, which reads the rules of the whole build tree, a dozen times more. A kind that
# this build does not show, and every kind with another generator, is built alone.
set(batch "")
if(GENERATOR MATCHES "^Ninja")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${targets} -- -k 0 -j1
                  OUTPUT_VARIABLE batch ERROR_VARIABLE batch)
endif()

set(failures "")
set(proven "")
foreach(kind IN LISTS KINDS)
  # ninja's line for the compile names the target's folder of objects; its words run on to ninja's
  # next line, which starts with the count of steps, as no line of a compiler's does.
  string(CONCAT compile_line "\\[[0-9]+/[0-9]+\\] Building CXX object [^\n]*"
                "(/|\\\\)${${kind}_TARGET}\\.dir(/|\\\\)")
  if(batch MATCHES "(^|\n)${compile_line}[^\n]*((\n[^[\n][^\n]*|\n)*)")
    set(said "${CMAKE_MATCH_4}")
    set(result 0)
    if(said MATCHES "(^|\n)FAILED: ")
      set(result 1)
    endif()
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${${kind}_TARGET}
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE result)
    # The compiler's words alone: what follows the build's line for the compile, without what
    # CMake said before it, when the build ran it again to bring the build tree up to date.
    if(said MATCHES "Building CXX object [^\n]*\n(.*)$")
      set(said "${CMAKE_MATCH_1}")
    endif()
  endif()
  # Less ninja's lines about its steps and the command it ran, which starts with a path in quotes
  # where the path holds a space.
  string(REGEX REPLACE "(^|\n)(\\[[0-9]+/[0-9]+\\]|FAILED:|ninja:|\"?/[^\n]* -o )[^\n]*" "" said
                       "${said}")
  string(STRIP "${said}" said)
  set(quoted "${said}")
  string(REPLACE "\n" "\n      " quoted "${quoted}")
  if(kind STREQUAL "none")
    if(NOT result EQUAL 0 OR said MATCHES "warning")
      method_fails("this build cannot compile a clean source through project_warnings here"
                   "${said}")
    endif()
    continue()
  endif()
  set(flag "${${kind}_FLAG}")
  if(kind STREQUAL "extensions")
    # GCC: 'typeof' was not declared; clang: use of undeclared identifier 'typeof'. Any other
    # failure, such as clang's warning of an extension used, as an error, is not this one.
    set(unknown "'typeof' was not declared|undeclared identifier 'typeof'")
    if(result EQUAL 0)
      string(APPEND failures "\n  ${flag}: the doctored source built, though it uses the GNU "
             "keyword typeof, which C++ without the compiler's extensions does not have "
             "(CMAKE_CXX_EXTENSIONS must be OFF)")
    elseif(NOT said MATCHES "${unknown}")
      string(APPEND failures
             "\n  ${flag}: the doctored source, which uses the GNU keyword typeof, "
             "failed, but not for want of the keyword (CMAKE_CXX_EXTENSIONS must be OFF); the "
             "build said:\n      ${quoted}")
    endif()
    list(APPEND proven "${flag}")
    continue()
  endif()
  # GCC names the flag as [-Wshadow], or [-Werror=shadow] as an error; clang as [-Wshadow], or
  # [-Werror,-Wshadow]. GCC 13 and later name a flag that has levels with an "=" after it, as in
  # [-Woverloaded-virtual=], and may name the level.
  set(named "(${${kind}_NAMED})(=[0-9]*)?")
  set(as_error "\\[-W(error=|error,-W)${named}\\]")
  set(as_warning "\\[-W${named}\\]")
  if(NOT said MATCHES "${as_error}" AND NOT said MATCHES "${as_warning}")
    string(APPEND failures "\n  ${flag}: the doctored source built without a warning that names "
           "${${kind}_NAMED}; the build said:\n      ${quoted}")
  elseif(errors_due AND (result EQUAL 0 OR NOT said MATCHES "${as_error}"))
    string(APPEND failures "\n  ${flag}: the doctored source built with a warning, not an error, "
           "though CI is $ENV{CI} (CMAKE_COMPILE_WARNING_AS_ERROR must be ON); the build "
           "said:\n      ${quoted}")
  else()
    list(APPEND proven "${flag}")
  endif()
endforeach()

if(failures)
  fail_with_list("the flags, on doctored sources built through project_warnings" "${failures}")
endif()
list(JOIN proven ", " proven)
set(as "warnings")
if(errors_due)
  set(as "errors, as CI asks")
endif()
end_case("each flag acting on its doctored source, as ${as}: ${proven}")
