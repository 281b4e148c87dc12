# How a case starts its program: what it needs of the machine, the wrappers around the program
# (the emulator, strace, valgrind, its environment, the launcher), the file it starts from and the
# stdin, stdout and working directory it gets. Included by the runners' entry points, whose
# options (options.cmake) it reads.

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

include("${CMAKE_CURRENT_LIST_DIR}/call.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")

if(EMULATOR AND TARGET_WINDOWS)
  set(emulator_name wine)
elseif(EMULATOR)
  list(GET EMULATOR 0 emulator_name)
  get_filename_component(emulator_name "${emulator_name}" NAME)
endif()

# Ends the case as skipped, for the reason that its arguments spell, joined. ctest's
# SKIP_REGULAR_EXPRESSION takes the line whatever the exit status, and the status is an error's,
# so that a case which lacks that property fails rather than passes.
function(skip)
  string(JOIN "" reason ${ARGV})
  message("SKIPPED: ${reason}")
  message(FATAL_ERROR "${NAME} skipped")
endfunction()

# What this machine is known to have, as the environment's TESTS_MUST_FIND names it, separated by
# spaces or commas: strace, valgrind, terminal, dev-full, comma-locale. CI names them all once its
# installs have run, so that a probe which fails to find one of them there is caught; a learner's
# machine names none, and a case skips for what it lacks, saying why.
string(REGEX MATCHALL "[^ ,]+" must_find "$ENV{TESTS_MUST_FIND}")
foreach(need IN LISTS must_find)
  if(NOT need MATCHES "^(strace|valgrind|terminal|dev-full|comma-locale)$")
    message(FATAL_ERROR "TESTS_MUST_FIND names ${need}, which is none of strace, valgrind, "
                        "terminal, dev-full and comma-locale")
  endif()
endforeach()

# Ends the case for the lack of `need`, one of the names that TESTS_MUST_FIND takes: as skipped,
# for `reason`; or, where TESTS_MUST_FIND names it, as failed, saying what the probe saw, `saw`.
# There the machine has it, so a probe that does not find it is wrong. The platforms' own reasons
# to skip are decided before, and stay skips.
function(skip_for_lack need reason saw)
  if(need IN_LIST must_find)
    # Indented, as end_case() lays out a failure, so that CMake prints the lines as they are.
    string(REPLACE "\n" "\n    " saw "${saw}")
    message(FATAL_ERROR "${NAME}:\n  ${need} must be found on this machine (TESTS_MUST_FIND names "
                        "it), but the case would skip: ${reason}\n  what the probe saw: ${saw}")
  endif()
  skip("${reason}")
endfunction()

# Finds `tool` and sets `var` to it, or ends the case for its lack: as skip_for_lack() does for
# `need`, when that is given, or else as skipped.
function(require_tool var tool)
  find_program(${var} ${tool})
  if(NOT ${var} AND ARGC GREATER 2)
    skip_for_lack(${ARGV2} "${tool} is not installed" "no ${tool} on PATH \"$ENV{PATH}\"")
  elseif(NOT ${var})
    skip("${tool} is not installed")
  endif()
endfunction()

# Sets `comma_locale` in the caller to a locale of this machine whose decimal point is a comma,
# or ends the case as skipped when it has none. A few common ones are asked first.
function(find_comma_locale)
  if(CMAKE_HOST_WIN32)
    skip("a Windows host has no locale to name in LC_ALL or LANG: a program there takes its "
         "locale from the user's settings")
  endif()
  require_tool(LOCALE_TOOL locale comma-locale)
  execute_process(COMMAND "${LOCALE_TOOL}" -a OUTPUT_VARIABLE locales ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" locales "${locales}")
  set(common "")
  foreach(locale IN LISTS locales)
    if(locale MATCHES "^(de_DE|fr_FR|es_ES|it_IT|nl_NL|pt_BR|ru_RU)\\.(utf8|UTF-8)$")
      list(APPEND common "${locale}")
    endif()
  endforeach()
  set(points "")
  foreach(locale IN LISTS common locales)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LC_ALL=${locale}" "${LOCALE_TOOL}"
                            decimal_point OUTPUT_VARIABLE point ERROR_QUIET)
    if(point STREQUAL ",\n")
      set(comma_locale "${locale}" PARENT_SCOPE)
      return()
    endif()
    string(STRIP "${point}" point)
    list(APPEND points "${locale} \"${point}\"")
  endforeach()
  list(JOIN points ", " points)
  set(why "this machine has no locale whose decimal point is a comma (locale -a lists none)")
  skip_for_lack(comma-locale "${why}" "the decimal point of each that locale -a lists: ${points}")
endfunction()

# Sets `traced_locale` in the caller to a locale of this machine for a traced case to name:
# C.UTF-8 where the machine has it, else the first other one it lists but C and POSIX, which are
# built into the C library and open no file; empty where it has none, or no `locale` to ask.
function(find_traced_locale)
  set(traced_locale "" PARENT_SCOPE)
  find_program(LOCALE_TOOL locale)
  if(NOT LOCALE_TOOL)
    return()
  endif()
  execute_process(COMMAND "${LOCALE_TOOL}" -a OUTPUT_VARIABLE locales ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" locales "${locales}")
  list(FILTER locales EXCLUDE REGEX "^(C|POSIX)$")
  set(utf8 ${locales})
  list(FILTER utf8 INCLUDE REGEX "^C\\.(UTF-8|utf8)$")
  list(APPEND utf8 ${locales})
  if(utf8)
    list(GET utf8 0 first)
    set(traced_locale "${first}" PARENT_SCOPE)
  endif()
endfunction()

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

# Ends the case as skipped when the machine lacks something that it needs: a NEEDS entry, the
# valgrind that MEMCHECK runs, the launcher behind its kind of stdin or stdout, its empty
# environment or its stack limit, a stack limit that can be raised, or a locale with a decimal
# comma; or when its program's platform gives the option no meaning. It fails instead for what
# TESTS_MUST_FIND says the machine has (skip_for_lack).
function(check_needs)
  set(needs ${NEEDS})
  if(MEMCHECK)
    list(APPEND needs valgrind)
  endif()
  foreach(need IN LISTS needs)
    if(need STREQUAL "strace")
      if(CMAKE_HOST_WIN32)
        skip("strace traces Linux system calls, and this host is Windows")
      elseif(TRACE_CALLS AND TARGET_WINDOWS)
        skip("under wine, the trace would hold wine's own calls, its server, its threads and the "
             "Windows DLLs it loads, not the program's alone")
      elseif(TRACE_CALLS AND EMULATOR)
        skip("under ${emulator_name}, the trace would hold the emulator's own calls, which map "
             "the program and start threads of its own, not the program's alone")
      elseif(TRACE_CALLS AND SANITIZED)
        skip("the sanitizers' runtimes read /proc/self/maps, /proc/self/environ and "
             "/proc/self/cmdline as the program starts, and the leak checker clones a task of its "
             "own: the trace would be theirs, not the program's alone")
      elseif(TARGET_WINDOWS)
        skip("under wine, the program's writes reach stdout through a descriptor of wine's own, "
             "among some 11,000 system calls of wine's own in each run, so strace cannot pick out "
             "the writes to stdout that the case counts and fails")
      endif()
      require_tool(STRACE strace ${need})
      # The probe asks for what the cases use, a write traced and failed on purpose, so that a
      # tool of the same name that cannot do it (Cygwin's strace) skips the case.
      set(probe_file "${WORK_DIR}/${NAME}.probe")
      file(REMOVE "${probe_file}")
      execute_process(COMMAND "${STRACE}" -qq -o "${probe_file}" -e trace=write,writev -e
                              inject=write,writev:error=ENOSPC "${CMAKE_COMMAND}" -E echo probe
                      OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE status)
      set(traced "no trace")
      set(injected "")
      if(EXISTS "${probe_file}")
        file(READ "${probe_file}" traced)
        file(STRINGS "${probe_file}" injected REGEX "ENOSPC.*INJECTED")
      endif()
      if(NOT injected)
        string(STRIP "${said} ${traced}" saw)
        skip_for_lack(${need} "strace cannot trace and fail a process's writes here"
                      "${STRACE} ended with ${status}: ${saw}")
      endif()
    elseif(need STREQUAL "valgrind")
      if(CMAKE_HOST_WIN32)
        skip("valgrind runs on Linux and macOS, and this host is Windows")
      elseif(EMULATOR)
        skip("valgrind would check ${emulator_name}, not the program it runs")
      endif()
      require_tool(VALGRIND valgrind ${need})
      has_dynamic_loader("${PROGRAM}" dynamic)
      if(NOT dynamic)
        set(why "valgrind cannot put its allocator in it, so would see none of its blocks")
        skip("a statically linked program: ${why}")
      endif()
    elseif(need STREQUAL "sigpipe" AND TARGET_WINDOWS)
      skip("Windows has no SIGPIPE: there a vanished reader only fails the write")
    elseif(need STREQUAL "dev-full" AND NOT EXISTS /dev/full)
      if(CMAKE_HOST_WIN32)
        skip("Windows has no /dev/full, a device that is always full")
      endif()
      skip_for_lack(${need} "this machine has no /dev/full" "no file /dev/full")
    endif()
  endforeach()
  if(STDOUT STREQUAL "pipe")
    require_tool(CAT cat)
  endif()
  if(STDERR STREQUAL "terminal" AND NOT STDOUT STREQUAL "terminal")
    message(FATAL_ERROR "STDERR terminal is stdout's terminal, and needs STDOUT terminal")
  elseif(NOT STDERR MATCHES "^(file|terminal)$")
    message(FATAL_ERROR "unknown STDERR '${STDERR}'")
  endif()
  if(DEFINED TERMINAL_SIZE AND NOT TERMINAL_SIZE MATCHES "^[1-9][0-9]*x[1-9][0-9]*$")
    message(FATAL_ERROR "TERMINAL_SIZE '${TERMINAL_SIZE}' is not COLUMNSxROWS, such as 80x24")
  elseif(DEFINED TERMINAL_SIZE AND NOT (STDIN STREQUAL "terminal" OR STDOUT STREQUAL "terminal"))
    message(FATAL_ERROR "TERMINAL_SIZE is the size of a terminal, and needs STDIN or STDOUT "
                        "terminal")
  endif()
  if(STDIN STREQUAL "terminal" OR STDOUT STREQUAL "terminal")
    if(CMAKE_HOST_WIN32)
      skip("the launcher opens a terminal with posix_openpt, which Windows lacks")
    elseif(TARGET_WINDOWS)
      skip("under wine, a terminal is the Windows console's, whose output wine writes with "
           "control sequences of its own, not the program's bytes alone")
    elseif(LAUNCHER)
      # A machine without pseudo-terminals (no /dev/pts, say) gives the launcher none.
      execute_process(COMMAND "${LAUNCHER}" --stdout=terminal -- "${CMAKE_COMMAND}" -E true
                      RESULT_VARIABLE opened ERROR_VARIABLE why OUTPUT_QUIET)
      if(NOT opened EQUAL 0)
        string(STRIP "${why}" why)
        skip_for_lack(terminal "the launcher cannot open a terminal on this machine: ${why}"
                      "${LAUNCHER} --stdout=terminal ended with ${opened}, saying \"${why}\"")
      endif()
    endif()
  endif()
  if(DEFINED INVOKED_AS AND TARGET_WINDOWS AND NOT CMAKE_HOST_WIN32)
    skip("wine gives a Windows program the path it starts as its argv[0], whatever the launcher "
         "names")
  endif()
  if(WORKING_DIRECTORY STREQUAL "deleted" AND CMAKE_HOST_WIN32)
    skip("Windows does not remove a folder that is a process's working directory")
  elseif(WORKING_DIRECTORY STREQUAL "deleted" AND TARGET_WINDOWS)
    skip("wine itself says on stderr that it cannot open a deleted working directory, and starts "
         "the program in the Windows folder instead")
  endif()
  string(CONCAT wine_environment "under wine, a Windows program's environment is one that "
                "wine builds itself, from its own variables and its prefix's settings, never an "
                "empty one")
  if(ENVIRONMENT STREQUAL "empty" AND TARGET_WINDOWS AND NOT CMAKE_HOST_WIN32)
    skip("${wine_environment}")
  elseif(ENVIRONMENT STREQUAL "empty" AND SANITIZED AND DEFINED ENV{LSAN_OPTIONS})
    skip("the leak checker takes the suppressions of the blocks that the program keeps to its end "
         "on purpose from LSAN_OPTIONS, which an empty environment does not hold")
  elseif(NOT ENVIRONMENT MATCHES "^(inherited|empty)$")
    message(FATAL_ERROR "unknown ENVIRONMENT '${ENVIRONMENT}'")
  endif()
  if(NOT PROGRAM_FILE MATCHES "^(built|copy)$")
    message(FATAL_ERROR "unknown PROGRAM_FILE '${PROGRAM_FILE}'")
  endif()
  if(DEFINED STACK_LIMIT AND NOT STACK_LIMIT STREQUAL "unlimited")
    message(FATAL_ERROR "unknown STACK_LIMIT '${STACK_LIMIT}'")
  elseif(DEFINED STACK_LIMIT AND TARGET_WINDOWS)
    skip("a Windows program's stack size is written in its own file, not set by what starts it")
  endif()
  if(STDIN MATCHES "^(closed|open-pipe|terminal)$"
     OR STDOUT MATCHES "^(closed|reader-gone|terminal|append)$"
     OR (IGNORE_SIGPIPE AND NOT TARGET_WINDOWS)
     OR (DEFINED INVOKED_AS AND NOT emulator_name MATCHES "^qemu")
     OR WORKING_DIRECTORY STREQUAL "deleted"
     OR ENVIRONMENT STREQUAL "empty"
     OR DEFINED STACK_LIMIT)
    if(NOT LAUNCHER)
      skip("the launcher was not built: no C++ compiler for this machine itself")
    endif()
  endif()
  if(ENVIRONMENT STREQUAL "empty" AND CMAKE_HOST_WIN32)
    # A Windows host that is wine itself (as CI's is), which the launcher tells.
    execute_process(COMMAND "${LAUNCHER}" --empty-environment -- "${CMAKE_COMMAND}" -E true
                    RESULT_VARIABLE emptied OUTPUT_QUIET ERROR_QUIET)
    if(NOT emptied EQUAL 0)
      skip("${wine_environment}")
    endif()
  endif()
  if(DEFINED STACK_LIMIT)
    # A machine whose hard limit is finite, and already the limit, lets no unprivileged process
    # raise it.
    execute_process(COMMAND "${LAUNCHER}" --unlimited-stack -- "${CMAKE_COMMAND}" -E true
                    RESULT_VARIABLE lifted ERROR_VARIABLE why OUTPUT_QUIET)
    if(NOT lifted EQUAL 0)
      string(STRIP "${why}" why)
      skip("the launcher cannot raise the stack limit on this machine: ${why}")
    endif()
  endif()
  if(TRACE_CALLS)
    find_traced_locale()
    set(traced_locale "${traced_locale}" PARENT_SCOPE)
  endif()
  if(LOCALE STREQUAL "comma")
    find_comma_locale()
    set(comma_locale "${comma_locale}" PARENT_SCOPE)
  endif()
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
  if(STDOUT STREQUAL "append")
    # What was there must still be there, and what is due must follow it, nothing between.
    file(READ "${stdout_file}" appended HEX)
    if(NOT appended STREQUAL "${before}${due_stdout_hex}")
      fail("the file that stdout appended to" "${before}${due_stdout_hex}" "${appended}")
    endif()
  endif()
  set(out "" PARENT_SCOPE)
  if(STDOUT MATCHES "^(file|pipe|terminal)$")
    file(READ "${stdout_file}" stdout HEX)
    set(out "${stdout}" PARENT_SCOPE)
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
    file(GLOB left RELATIVE "${working_directory}" LIST_DIRECTORIES true "${working_directory}/*")
    if(left)
      list(JOIN left ", " left)
      fail("the working directory afterwards" "empty" "${left}" as_text)
    endif()
  elseif(WORKING_DIRECTORY STREQUAL "deleted" AND EXISTS "${working_directory}")
    fail("the deleted working directory afterwards" "gone" "made again" as_text)
  endif()
endfunction()
