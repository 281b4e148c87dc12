# How a case starts its program: the wrappers around the program (the emulator, strace, valgrind,
# its environment, the launcher), the file it starts from and the stdin, stdout and working
# directory it gets; what it needs of the machine for that is needs.cmake's. Included by the
# runners' entry points, whose options (options.cmake) it reads.

set(stdout_file "${WORK_DIR}/${NAME}.stdout")
set(stderr_file "${WORK_DIR}/${NAME}.stderr")
set(trace_file "${WORK_DIR}/${NAME}.writes")
set(calls_file "${WORK_DIR}/${NAME}.calls")
set(stdin_file "${WORK_DIR}/${NAME}.stdin")
set(valgrind_log "${WORK_DIR}/${NAME}.valgrind")
set(working_directory "${WORK_DIR}/${NAME}.directory")
# What a case that gives the program text on stdin gives it: lines a program that read its input
# might act on, an entry, a command, a blank and an option.
set(stdin_text "willi: 0\nq\n\n--help\n")
# What the file that STDOUT append appends to holds before the program starts.
set(appended_text "a line that was there before\n")
# A locale that no machine has, for LOCALE missing.
set(missing_locale "xx_XX.UTF-8")
# The variables through which a C library takes its locale from the environment. No case inherits
# them from its caller: not the program, whose verdict would then depend on who runs the tests,
# nor the tools that the runner starts, whose words it reads (strace names an error in the
# locale's language).
set(locale_variables
    LC_ALL LANG LANGUAGE LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES LC_PAPER
    LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION)
foreach(variable IN LISTS locale_variables)
  unset(ENV{${variable}})
endforeach()
# Long enough for any platform's start-up, wine's included; a program that waits for input
# instead of ending is stopped here.
set(run_timeout 60)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/escape.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/call.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/needs.cmake")

if(EMULATOR AND TARGET_WINDOWS)
  set(emulator_name wine)
elseif(EMULATOR)
  list(GET EMULATOR 0 emulator_name)
  get_filename_component(emulator_name "${emulator_name}" NAME)
endif()

# Sets `out_var` to the path of the copy that PROGRAM_FILE copy starts: a file of another name, in
# a folder of the case's own in the machine's temporary folder, named from the case's build
# folder and name, so that the same case of two builds never shares one.
function(program_copy out_var)
  if(CMAKE_HOST_WIN32)
    set(temporary "$ENV{TEMP}")
  elseif(DEFINED ENV{TMPDIR})
    set(temporary "$ENV{TMPDIR}")
  else()
    set(temporary /tmp)
  endif()
  file(TO_CMAKE_PATH "${temporary}" temporary)
  string(MD5 key "${WORK_DIR}/${NAME}")
  string(SUBSTRING "${key}" 0 12 key)
  get_filename_component(suffix "${PROGRAM}" LAST_EXT)
  set(${out_var} "${temporary}/runner-${key}/renamed${suffix}" PARENT_SCOPE)
endfunction()

# Sets `command` in the caller to the program (or its copy), as the case runs it, with its
# arguments, and `command_env` to the VAR=VALUE settings (a list) to add to its environment: `env`,
# and those of the case's locale, or of a traced case's own. The wrappers go in front with
# list(PREPEND), and the arguments one by one, so that an empty argument stays one: an unquoted
# ${...} would drop it.
function(set_command env)
  set(program "${PROGRAM}")
  if(PROGRAM_FILE STREQUAL "copy")
    program_copy(program)
  endif()
  set(run ${EMULATOR} "${program}")
  # qemu sets the argv[0] of the program it runs itself; the launcher sets its command's.
  if(DEFINED INVOKED_AS AND emulator_name MATCHES "^qemu")
    list(INSERT run 1 -0 "${INVOKED_AS}")
  endif()
  foreach(argument IN LISTS ARGUMENTS)
    list(APPEND run "${argument}")
  endforeach()
  if(TRACE_CALLS)
    # The innermost wrapper, so that only the program and what it starts are traced; -qq leaves
    # out the notes on processes attached and ended, which are no calls.
    list(PREPEND run "${STRACE}" -f -qq -o "${calls_file}")
  endif()
  if(FAIL_WRITE)
    # -P counts only the writes to that file, whatever else the process or its runtime writes.
    # Invocations are counted per system call: a C library flushes stdout with one of the two.
    list(PREPEND run "${STRACE}" -qq -o /dev/null -P "${stdout_file}" -e trace=write,writev -e
         inject=write,writev:error=ENOSPC:when=${FAIL_WRITE})
  endif()
  if(TRACE_WRITES)
    # -xx prints every byte as \xNN, so the payloads compare exactly.
    list(PREPEND run "${STRACE}" -qq -xx -s 65536 -e trace=write,writev -e signal=none -o
         "${trace_file}")
  endif()
  if(MEMCHECK)
    # Its report goes to a file of its own, so stderr stays the program's.
    if(SUPPRESSIONS)
      list(PREPEND run "--suppressions=${SUPPRESSIONS}")
    endif()
    list(PREPEND run "${VALGRIND}" "--log-file=${valgrind_log}" --error-exitcode=99
         --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all)
  endif()
  if(LOCALE STREQUAL "comma")
    list(APPEND env "LC_ALL=${comma_locale}" "LANG=${comma_locale}")
  elseif(LOCALE STREQUAL "missing")
    list(APPEND env "LC_ALL=${missing_locale}" "LANG=${missing_locale}")
  elseif(DEFINED LOCALE)
    message(FATAL_ERROR "unknown LOCALE '${LOCALE}'")
  elseif(TRACE_CALLS AND traced_locale)
    list(APPEND env "LC_ALL=${traced_locale}" "LANG=${traced_locale}")
  endif()
  set(launch "")
  if(ENVIRONMENT STREQUAL "empty")
    if(env)
      message(FATAL_ERROR "ENVIRONMENT empty leaves no room for the case's own settings: ${env}")
    endif()
    list(APPEND launch --empty-environment)
  endif()
  if(STDOUT STREQUAL "append")
    list(APPEND launch "--stdout-append=${stdout_file}")
  endif()
  if(DEFINED TERMINAL_SIZE)
    list(APPEND launch --terminal-size=${TERMINAL_SIZE})
  endif()
  if(DEFINED STACK_LIMIT)
    list(APPEND launch --unlimited-stack)
  endif()
  if(STDIN MATCHES "^(closed|open-pipe|terminal)$")
    list(APPEND launch --stdin=${STDIN})
  endif()
  if(STDOUT MATCHES "^(closed|reader-gone|terminal)$")
    list(APPEND launch --stdout=${STDOUT})
  endif()
  if(STDERR STREQUAL "terminal")
    list(APPEND launch --stderr=terminal)
  endif()
  if(IGNORE_SIGPIPE AND NOT TARGET_WINDOWS)
    list(APPEND launch --ignore-sigpipe)
  endif()
  if(WORKING_DIRECTORY STREQUAL "deleted")
    list(APPEND launch "--deleted-directory=${working_directory}")
  endif()
  if(DEFINED INVOKED_AS AND NOT emulator_name MATCHES "^qemu")
    list(APPEND launch "--argv0=${INVOKED_AS}")
  endif()
  if(launch)
    list(PREPEND run "${LAUNCHER}" ${launch} --)
  endif()
  set(command "${run}" PARENT_SCOPE)
  set(command_env "${env}" PARENT_SCOPE)
endfunction()

# Runs the program as `command` says, in the environment that `command_env` adds to, with the
# execute_process options `ARGN`, and sets `result` in the caller to its exit status. Every element
# is passed as it is, an empty argument of the program's included. The environment is this
# script's own, as the program inherits it: a wrapper such as `cmake -E env` would report a signal
# that ends the program as an exit status of its own. It holds none of the caller's locale
# variables (above), so that no verdict depends on the locale of whoever runs the tests.
function(execute)
  foreach(setting IN LISTS command_env)
    string(REGEX MATCH "^([^=]+)=(.*)$" setting "${setting}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  set(arguments COMMAND)
  foreach(element IN LISTS command ARGN)
    list(APPEND arguments "${element}")
  endforeach()
  list(APPEND arguments RESULTS_VARIABLE results TIMEOUT ${run_timeout})
  call_with(execute_process arguments)
  list(GET results 0 first)
  set(result "${first}" PARENT_SCOPE)
endfunction()

# Runs `command` once and sets `out` and `err` (as hex) and `status` in the caller. `out` is
# empty where stdout is not a file that the case can read back.
function(run_once)
  set(options ERROR_FILE "${stderr_file}")
  if(STDIN STREQUAL "text")
    file(WRITE "${stdin_file}" "${stdin_text}")
    list(APPEND options INPUT_FILE "${stdin_file}")
  endif()
  file(REMOVE_RECURSE "${working_directory}")
  if(WORKING_DIRECTORY STREQUAL "empty")
    file(MAKE_DIRECTORY "${working_directory}")
    list(APPEND options WORKING_DIRECTORY "${working_directory}")
  elseif(NOT WORKING_DIRECTORY MATCHES "^(inherited|deleted)$")
    message(FATAL_ERROR "unknown WORKING_DIRECTORY '${WORKING_DIRECTORY}'")
  endif()
  if(STDOUT MATCHES "^(file|terminal)$")
    list(APPEND options OUTPUT_FILE "${stdout_file}")
  elseif(STDOUT STREQUAL "pipe")
    list(PREPEND options COMMAND "${CAT}" OUTPUT_FILE "${stdout_file}")
  elseif(STDOUT STREQUAL "dev-full")
    list(APPEND options OUTPUT_FILE /dev/full)
  elseif(STDOUT STREQUAL "dev-null" AND CMAKE_HOST_WIN32)
    list(APPEND options OUTPUT_FILE NUL)
  elseif(STDOUT STREQUAL "dev-null")
    list(APPEND options OUTPUT_FILE /dev/null)
  elseif(STDOUT STREQUAL "append")
    # Read back as it was written, CR LF on a Windows host.
    file(WRITE "${stdout_file}" "${appended_text}")
    file(READ "${stdout_file}" before HEX)
  elseif(NOT STDOUT MATCHES "^(closed|reader-gone)$")
    message(FATAL_ERROR "unknown STDOUT '${STDOUT}'")
  endif()
  if(NOT STDIN MATCHES "^(inherited|closed|open-pipe|text|terminal)$")
    message(FATAL_ERROR "unknown STDIN '${STDIN}'")
  endif()
  if(PROGRAM_FILE STREQUAL "copy")
    program_copy(copy)
    get_filename_component(copy_dir "${copy}" DIRECTORY)
    file(REMOVE_RECURSE "${copy_dir}")
    file(MAKE_DIRECTORY "${copy_dir}")
    file(COPY_FILE "${PROGRAM}" "${copy}")
  endif()
  execute(${options})
  if(PROGRAM_FILE STREQUAL "copy")
    file(REMOVE_RECURSE "${copy_dir}")
  endif()
  set(out "" PARENT_SCOPE)
  if(STDOUT MATCHES "^(file|pipe|terminal)$")
    file(READ "${stdout_file}" stdout HEX)
    set(out "${stdout}" PARENT_SCOPE)
  elseif(STDOUT STREQUAL "append")
    # What was there must still be there; what follows it is what the program wrote, which is
    # judged as its stdout.
    file(READ "${stdout_file}" appended HEX)
    string(LENGTH "${before}" kept_length)
    string(SUBSTRING "${appended}" 0 ${kept_length} kept)
    if(NOT kept STREQUAL before)
      fail("the file that stdout appended to" "${before}${due_stdout_hex}" "${appended}")
    else()
      string(SUBSTRING "${appended}" ${kept_length} -1 written)
      set(out "${written}" PARENT_SCOPE)
    endif()
  endif()
  file(READ "${stderr_file}" stderr HEX)
  if(emulator_name MATCHES "^qemu")
    # qemu says in a line of its own when a signal that dumps core ends the program; those are
    # its words, not the program's.
    file(READ "${stderr_file}" text)
    if(text MATCHES "(^|\n)qemu: uncaught target signal [^\n]*\n$")
      string(REGEX REPLACE "qemu: uncaught target signal [^\n]*\n$" "" text "${text}")
      string(HEX "${text}" stderr)
    endif()
  endif()
  set(err "${stderr}" PARENT_SCOPE)
  set(status "${result}" PARENT_SCOPE)
  if(WORKING_DIRECTORY STREQUAL "empty")
    glob_literal("${working_directory}" folder)
    file(GLOB left RELATIVE "${working_directory}" LIST_DIRECTORIES true "${folder}/*")
    if(left)
      list(JOIN left ", " left)
      fail("the working directory afterwards" "empty" "${left}" as_text)
    endif()
  elseif(WORKING_DIRECTORY STREQUAL "deleted" AND EXISTS "${working_directory}")
    fail("the deleted working directory afterwards" "gone" "made again" as_text)
  endif()
endfunction()
