# What a case needs of the machine, and how it ends when the machine lacks it: as skipped, saying
# why, or, for what TESTS_MUST_FIND says the machine has, as failed. check_needs() looks at every
# option of the case before its program starts. Included by launch.cmake, whose settings it reads
# (emulator_name, the case's files).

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
    # The verdict, which ctest fails the case by, and then the end of the case, which no function
    # can bring about without an error of CMake's own.
    string(REPLACE "\n" "\n    " saw "${saw}")
    string(CONCAT details "\n  ${need} must be found on this machine (TESTS_MUST_FIND names it), "
                  "but the case would skip: ${reason}\n  what the probe saw: ${saw}")
    record_failure("${need} must be found on this machine, but the case would skip" "${details}")
    end_case()
    message(FATAL_ERROR "${NAME}: ended, failed")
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

# Ends the case as failed when the launcher that the build was to make is not there, as when its
# build failed (a lint build that went on past it): said plainly, in the same words for every case
# that needs it, and not as the program's own fault, which a run without it would look like.
function(require_launcher)
  if(NOT EXISTS "${LAUNCHER}")
    string(CONCAT details
                  "\n  the launcher, ${LAUNCHER}, which this case starts its program with, "
                  "is not there: its build failed, or has not run (see the build's errors)")
    record_failure("the launcher was not built, and this case needs it" "${details}")
    end_case()
    message(FATAL_ERROR "${NAME}: ended, failed")
  endif()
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
      if(TRACE_CALLS)
        # The traced case's own way, strace -f into a file, shown on a process tree known to fail
        # its judge: a child that opens a file. A strace that records no such open by a process
        # other than the first, as one that does not follow children, would pass a program
        # whatever its children did.
        set(known_file "${WORK_DIR}/${NAME}.known")
        set(known_trace "${WORK_DIR}/${NAME}.known.trace")
        file(WRITE "${known_file}" "known\n")
        file(REMOVE "${known_trace}")
        execute_process(COMMAND "${STRACE}" -f -qq -o "${known_trace}" "${CMAKE_COMMAND}" -E env
                                "${CMAKE_COMMAND}" -E cat "${known_file}" OUTPUT_QUIET
                        ERROR_VARIABLE said RESULT_VARIABLE status)
        set(followed OFF)
        set(opens "")
        if(EXISTS "${known_trace}")
          file(STRINGS "${known_trace}" first LIMIT_COUNT 1)
          string(REGEX MATCH "^[0-9]+" parent "${first}")
          file(STRINGS "${known_trace}" opens REGEX "^[0-9]+ +open(at)?\\(")
          list(FILTER opens INCLUDE REGEX "\"[^\"]*\\.known\"")
          foreach(open IN LISTS opens)
            string(REGEX MATCH "^[0-9]+" pid "${open}")
            string(FIND "${open}" "\"${known_file}\"" at)
            if(NOT pid STREQUAL parent AND NOT at EQUAL -1)
              set(followed ON)
            endif()
          endforeach()
        endif()
        if(NOT followed)
          string(STRIP "${said}" said)
          string(CONCAT saw "${STRACE} -f ended with ${status}, saying \"${said}\", and traced "
                        "these opens of the file: ${opens}")
          skip_for_lack(${need}
                        "strace -f records no child's open of a file here, as the traced case needs"
                        "${saw}")
        endif()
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
  set(uses_launcher OFF)
  if(STDIN MATCHES "^(closed|open-pipe|terminal)$"
     OR STDOUT MATCHES "^(closed|reader-gone|terminal|append)$"
     OR (IGNORE_SIGPIPE AND NOT TARGET_WINDOWS)
     OR (DEFINED INVOKED_AS AND NOT emulator_name MATCHES "^qemu")
     OR WORKING_DIRECTORY STREQUAL "deleted"
     OR ENVIRONMENT STREQUAL "empty"
     OR DEFINED STACK_LIMIT)
    set(uses_launcher ON)
  endif()
  if(STDIN STREQUAL "terminal" OR STDOUT STREQUAL "terminal")
    if(CMAKE_HOST_WIN32)
      skip("the launcher opens a terminal with posix_openpt, which Windows lacks")
    elseif(TARGET_WINDOWS)
      skip("under wine, a terminal is the Windows console's, whose output wine writes with "
           "control sequences of its own, not the program's bytes alone")
    elseif(LAUNCHER)
      require_launcher()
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
  if(ENVIRONMENT STREQUAL "empty" AND TARGET_WINDOWS AND NOT CMAKE_HOST_WIN32)
    skip("under wine, a Windows program's environment is one that wine builds itself, from its "
         "own variables and its prefix's settings, never an empty one")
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
  if(uses_launcher AND NOT LAUNCHER)
    skip("the launcher was not built: no C++ compiler for this machine itself")
  elseif(uses_launcher)
    require_launcher()
  endif()
  if(ENVIRONMENT STREQUAL "empty" AND CMAKE_HOST_WIN32)
    # Windows starts a program with an empty environment block, and the case runs; a Windows host
    # that is wine itself (as CI's is) does not, which the launcher tells, in its own words.
    execute_process(COMMAND "${LAUNCHER}" --empty-environment -- "${CMAKE_COMMAND}" -E true
                    RESULT_VARIABLE emptied ERROR_VARIABLE why OUTPUT_QUIET)
    if(NOT emptied EQUAL 0)
      # Its own line, apart from any that wine writes.
      if(why MATCHES "(^|\n)launcher: ([^\n]*)")
        set(why "${CMAKE_MATCH_2}")
      else()
        set(why "it ended with ${emptied}")
      endif()
      skip("on this Windows host, the launcher cannot start a program with an empty environment: "
           "${why}")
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
