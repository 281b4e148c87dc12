# How the build adds a case of the runner (the C++ beside this file): what every case is given,
# the runner and its launcher, programs of the machine that runs the tests, the copies of a
# program whose allocations fail, and the shapes of a start that the cases and the proofs share.
# Included by tests/CMakeLists.txt, so that its functions and variables reach every room.
include("${CMAKE_CURRENT_LIST_DIR}/program.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/call.cmake")
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(target_windows ON)
  set(newline CRLF)
else()
  set(target_windows OFF)
  set(newline LF)
endif()

# The runner's parts, which its in-process tests link, are built for the build's own platform.
add_runner_parts()
# The runner and its launcher are programs of the machine that runs the tests. In a cross build
# that machine does not run the build's own programs, so they are built there apart, with that
# machine's compiler; without one, no black-box case can run.
if(NOT CMAKE_CROSSCOMPILING)
  add_runner_program()
  add_subdirectory("${runner_source_dir}/../launcher" launcher)
  set(runner "$<TARGET_FILE:runner>")
  set(launcher "$<TARGET_FILE:launcher>")
else()
  find_program(HOST_CXX NAMES c++ g++ clang++
               DOC "The C++ compiler of the machine that runs the tests")
  if(HOST_CXX)
    include(ExternalProject)
    set(host_dir "${CMAKE_CURRENT_BINARY_DIR}/runner-host")
    set(runner "${host_dir}/runner-program/runner${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    set(launcher "${host_dir}/launcher/launcher${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    # No download: ExternalProject's own test that the source folder is not empty globs it, and
    # so finds nothing in a folder whose path holds brackets.
    ExternalProject_Add(
      runner_host
      SOURCE_DIR "${runner_source_dir}/host"
      DOWNLOAD_COMMAND ""
      BINARY_DIR "${host_dir}"
      CMAKE_ARGS "-DCMAKE_CXX_COMPILER=${HOST_CXX}" -DCMAKE_BUILD_TYPE=Release
                 "-DSTRICT_WARNINGS=${STRICT_WARNINGS}"
                 "-DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}"
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS "${runner}" "${launcher}")
  else()
    set(runner "")
    set(launcher "")
  endif()
endif()

# The allocators that a sweep's copies of a program (or of the probe) link: failing_new.cpp fails
# the Nth operator new, failing_malloc.cpp every allocation from the Nth on. Only glibc lets a
# program replace malloc and still reach its own, and only when the program is linked dynamically;
# the sanitizers bring allocators of their own. Where failing_malloc cannot be built,
# no_failing_malloc says why.
add_library(failing_new OBJECT "${runner_source_dir}/failing_new.cpp")
target_link_libraries(failing_new PRIVATE project_warnings)
# getenv and fopen are the standard's; MSVC would have its own _s functions used instead.
target_compile_definitions(failing_new PRIVATE $<$<CXX_COMPILER_ID:MSVC>:_CRT_SECURE_NO_WARNINGS>)
include(CheckCXXSourceCompiles)
file(READ "${runner_source_dir}/failing_malloc.cpp" failing_malloc_source)
check_cxx_source_compiles("${failing_malloc_source}\nint main() { return 0; }" MALLOC_REPLACEABLE)
if(MALLOC_REPLACEABLE AND NOT SANITIZE)
  add_library(failing_malloc OBJECT "${runner_source_dir}/failing_malloc.cpp")
  target_link_libraries(failing_malloc PRIVATE project_warnings)
elseif(SANITIZE)
  set(no_failing_malloc "the sanitizers replace malloc themselves")
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(no_failing_malloc "a Windows C library keeps its allocator to itself")
elseif(CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static( |$)")
  set(no_failing_malloc "a statically linked program takes in the C library's malloc itself")
else()
  set(no_failing_malloc "this C library lets no program replace malloc and still reach its own")
endif()

# `add_failing_copies(<target> <objects target>)`: the copies <target>_failing_new and, where it
# can be built, <target>_failing_malloc, linked from <objects target> and a failing allocator.
function(add_failing_copies target objects)
  add_executable(${target}_failing_new)
  target_link_libraries(${target}_failing_new PRIVATE ${objects} failing_new)
  if(TARGET failing_malloc)
    add_executable(${target}_failing_malloc)
    target_link_libraries(${target}_failing_malloc PRIVATE ${objects} failing_malloc)
  endif()
endfunction()

# `add_runner_case(<entry point> <name> <program target> <listing> [<option>...])`: a case that
# runs the runner's entry point (run_program, sweep, prove_option or prove_fails_with) on the
# program, with the options written as keywords, each followed by its values, and with what the
# build gives every case. The listing due on stdout is that of the program named <listing>, or
# the file <listing> when that is a path. The runner calls the entry point's function of the same
# name: run_program() in run_program.cpp, sweep() in sweep.cpp, prove_option() and
# prove_fails_with() in prove.cpp.
function(add_runner_case entry name program listing)
  runner_keywords(${entry} flags values lists)
  cmake_parse_arguments(PARSE_ARGV 4 arg "${flags}" "${values}" "${lists}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${name}: not an option of ${entry}: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(expect_stdout "${listing}")
  if(NOT IS_ABSOLUTE "${listing}")
    set(expect_stdout "${expected_dir}/${listing}.txt")
  endif()
  # One argument for each option, and for each element of a list, an empty one included.
  set(options "PROGRAM=$<TARGET_FILE:${program}>")
  foreach(element IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND options "EMULATOR=${element}")
  endforeach()
  list(APPEND options "EXPECT_STDOUT=${expect_stdout}" "NEWLINE=${newline}"
       "TARGET_WINDOWS=${target_windows}" "SANITIZED=${SANITIZE}"
       "WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}" "NAME=${name}" "LAUNCHER=${launcher}")
  set(given "")
  foreach(option IN LISTS flags values lists)
    if(option IN_LIST flags AND arg_${option})
      list(APPEND options "${option}=ON")
    elseif(option IN_LIST lists AND DEFINED arg_${option} AND arg_${option} STREQUAL "")
      # A list of one empty element, as INVOKED_AS "" is: CMake cannot tell it from no element.
      list(APPEND options "${option}=")
    elseif(option IN_LIST lists AND DEFINED arg_${option})
      foreach(element IN LISTS arg_${option})
        list(APPEND options "${option}=${element}")
      endforeach()
    elseif(option IN_LIST values AND DEFINED arg_${option})
      list(APPEND options "${option}=${arg_${option}}")
    else()
      continue()
    endif()
    list(APPEND given ${option})
  endforeach()
  # What each case sets, for options.set, which holds every option of a program's entry point to
  # a case that sets it; recorded whether or not the runner was built, as the case is declared.
  string(JOIN " " record ${entry} ${name} ${given})
  set_property(GLOBAL APPEND PROPERTY runner_cases_given "${record}")
  if(NOT runner)
    add_test(NAME ${name}
             COMMAND "${CMAKE_COMMAND}" -E echo
                     "SKIPPED: the runner was not built: no C++ compiler for this "
                     "machine itself")
    judged_by_verdict(${name})
    return()
  endif()
  add_test(NAME ${name} COMMAND "${runner}" ${entry} ${options})
  judged_by_verdict(${name})
  if(SANITIZE AND "strace" IN_LIST arg_NEEDS)
    # The leak checker cannot run under ptrace; the other sanitizer checks still do.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                                              "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
endfunction()

# `runner_option_unset(<option> <reason>...)`: says that this build sets <option> by no case of a
# program, on purpose, for the reason, its arguments joined, where the cases that would set it are
# left out. options.set reports the reason, and fails when a case sets the option after all.
function(runner_option_unset option)
  string(JOIN "" reason ${ARGN})
  set(record "${option} ${reason}")
  get_property(unset GLOBAL PROPERTY runner_options_unset)
  if(NOT record IN_LIST unset)
    set_property(GLOBAL APPEND PROPERTY runner_options_unset "${record}")
  endif()
endfunction()

# `add_run_test(<name> <program target> [<option>...])`: a case of the entry point run_program.
function(add_run_test name program)
  set(arguments run_program ${name} ${program} ${program})
  if(ARGC GREATER 2)
    string(APPEND arguments ";${ARGN}")
  endif()
  call_with(add_runner_case arguments)
endfunction()

# The shapes of argument that a program might act on, by kind, and all of them at once, with an
# empty one among them.
set(argument_kinds help version h v dash double_dash words)
set(argument_shapes --help --version -h -v - -- "x y")
set(all_arguments ${argument_shapes})
list(INSERT all_arguments 1 "")
# The names a program is invoked as, by kind: another program's, a one-letter one, an empty one
# and a relative path.
set(invoked_as_kinds other_program x empty relative_path)
set(invoked_as_names "<other>" x "" "./<program>")
