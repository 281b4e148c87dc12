# How the build adds a case of the runner (the scripts beside this file): what every case is
# given, the launcher it starts programs with when execute_process cannot set them up, the copies
# of a program whose allocations fail, and the shapes of a start that the cases and the proofs
# share. Included by tests/CMakeLists.txt, so that its functions and variables reach every room.
set(runner_dir "${CMAKE_CURRENT_LIST_DIR}")
include("${runner_dir}/options.cmake")
include("${runner_dir}/call.cmake")
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(target_windows ON)
  set(newline CRLF)
else()
  set(target_windows OFF)
  set(newline LF)
endif()

# The launcher, for the stdin, stdout and signals that the runner cannot set up itself, is a
# program of the machine that runs the tests. In a cross build that machine does not run the
# build's own programs, so the launcher is built there apart, with that machine's compiler.
if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory("${runner_dir}/../launcher" launcher)
  set(launcher "$<TARGET_FILE:launcher>")
else()
  find_program(HOST_CXX NAMES c++ g++ clang++
               DOC "The C++ compiler of the machine that runs the tests")
  if(HOST_CXX)
    include(ExternalProject)
    set(launcher_dir "${CMAKE_CURRENT_BINARY_DIR}/launcher-host")
    set(launcher "${launcher_dir}/launcher${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    # No download: ExternalProject's own test that the source folder is not empty globs it, and
    # so finds nothing in a folder whose path holds brackets.
    ExternalProject_Add(
      launcher
      SOURCE_DIR "${runner_dir}/../launcher"
      DOWNLOAD_COMMAND ""
      BINARY_DIR "${launcher_dir}"
      CMAKE_ARGS "-DCMAKE_CXX_COMPILER=${HOST_CXX}" -DCMAKE_BUILD_TYPE=Release
                 "-DSTRICT_WARNINGS=${STRICT_WARNINGS}"
                 "-DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}"
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS "${launcher}")
  else()
    set(launcher "")
  endif()
endif()

# The allocators that a sweep's copies of a program (or of the probe) link: failing_new.cpp fails
# the Nth operator new, failing_malloc.cpp every allocation from the Nth on. Only glibc lets a
# program replace malloc and still reach its own, and only when the program is linked dynamically;
# the sanitizers bring allocators of their own. Where failing_malloc cannot be built,
# no_failing_malloc says why.
add_library(failing_new OBJECT "${runner_dir}/failing_new.cpp")
target_link_libraries(failing_new PRIVATE project_warnings)
# getenv and fopen are the standard's; MSVC would have its own _s functions used instead.
target_compile_definitions(failing_new PRIVATE $<$<CXX_COMPILER_ID:MSVC>:_CRT_SECURE_NO_WARNINGS>)
include(CheckCXXSourceCompiles)
file(READ "${runner_dir}/failing_malloc.cpp" failing_malloc_source)
check_cxx_source_compiles("${failing_malloc_source}\nint main() { return 0; }" MALLOC_REPLACEABLE)
if(MALLOC_REPLACEABLE AND NOT SANITIZE)
  add_library(failing_malloc OBJECT "${runner_dir}/failing_malloc.cpp")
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
# runs the runner's entry point (run_program, sweep or prove_option)
# on the program, with the options written as keywords, each followed by its values, and with what
# the build gives every case. The listing due on stdout is that of the program named <listing>, or
# the file <listing> when that is a path.
function(add_runner_case entry name program listing)
  runner_keywords(${entry} flags values lists)
  cmake_parse_arguments(PARSE_ARGV 4 arg "${flags}" "${values}" "${lists}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${name}: not an option of ${entry}: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(options "")
  foreach(option IN LISTS flags values lists)
    if(option IN_LIST flags AND NOT arg_${option})
      continue()
    endif()
    if(DEFINED arg_${option})
      # A list stays one option: its semicolons come back only when the test is generated.
      string(REPLACE ";" "$<SEMICOLON>" value "${arg_${option}}")
      list(APPEND options "-D${option}=${value}")
    endif()
  endforeach()
  if(launcher)
    list(APPEND options "-DLAUNCHER=${launcher}")
  endif()
  set(expect_stdout "${listing}")
  if(NOT IS_ABSOLUTE "${listing}")
    set(expect_stdout "${expected_dir}/${listing}.txt")
  endif()
  add_test(NAME ${name}
           COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${program}>"
                   "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" "-DEXPECT_STDOUT=${expect_stdout}"
                   "-DNEWLINE=${newline}" "-DTARGET_WINDOWS=${target_windows}"
                   "-DSANITIZED=${SANITIZE}" "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                   "-DNAME=${name}" ${options} -P "${runner_dir}/${entry}.cmake")
  judged_by_verdict(${name})
  if(SANITIZE AND "strace" IN_LIST arg_NEEDS)
    # The leak checker cannot run under ptrace; the other sanitizer checks still do.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                                              "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
endfunction()

# `add_run_test(<name> <program target> [<option>...])`: a case of run_program.cmake.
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
