# How a case starts its program: what it needs of the machine, the wrappers around the program
# (the emulator, strace, valgrind, its environment) and the kinds of stdout it gets. Included by
# the runners' entry points, whose options (PROGRAM, EMULATOR, NEEDS, STDOUT, IGNORE_SIGPIPE,
# MEMCHECK, SUPPRESSIONS, TRACE_WRITES, FAIL_WRITE, TARGET_WINDOWS, WORK_DIR, NAME) it reads.

set(stdout_file "${WORK_DIR}/${NAME}.stdout")
set(stderr_file "${WORK_DIR}/${NAME}.stderr")
set(trace_file "${WORK_DIR}/${NAME}.writes")
set(fifo_file "${WORK_DIR}/${NAME}.fifo")
set(valgrind_log "${WORK_DIR}/${NAME}.valgrind")
set(launcher "${CMAKE_CURRENT_LIST_DIR}/launch.sh")

if(NOT DEFINED STDOUT)
  set(STDOUT file)
endif()

if(EMULATOR AND TARGET_WINDOWS)
  set(emulator_name wine)
elseif(EMULATOR)
  list(GET EMULATOR 0 emulator_name)
  get_filename_component(emulator_name "${emulator_name}" NAME)
endif()

# Ends the case as skipped, for `reason`. ctest's SKIP_REGULAR_EXPRESSION takes the line whatever
# the exit status, and the status is an error's, so that a case which lacks that property fails
# rather than passes.
function(skip reason)
  message("SKIPPED: ${reason}")
  message(FATAL_ERROR "${NAME} skipped")
endfunction()

# Finds `tool` and sets `var` to it, or ends the case as skipped.
function(require_tool var tool)
  find_program(${var} ${tool})
  if(NOT ${var})
    skip("${tool} is not installed")
  endif()
endfunction()

# Sets `out` to the unsigned number of `size` bytes at byte `at` of `hex`, little-endian when
# `little`, else big-endian.
function(elf_number hex at size little out)
  set(value "")
  foreach(i RANGE 1 ${size})
    math(EXPR from "(${at} + ${i} - 1) * 2")
    string(SUBSTRING "${hex}" ${from} 2 byte)
    if(little)
      string(PREPEND value "${byte}")
    else()
      string(APPEND value "${byte}")
    endif()
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Sets `out_var` to whether the ELF executable `program` names a dynamic loader (a PT_INTERP
# program header). A program without one is linked statically: valgrind's replacement
# allocator, which the loader brings in, never reaches it. A file that is not ELF counts as
# dynamic, since nothing here can tell.
function(has_dynamic_loader program out_var)
  set(${out_var} ON PARENT_SCOPE)
  file(READ "${program}" header LIMIT 64 HEX)
  if(NOT header MATCHES "^7f454c46(0[12])(0[12])")
    return()
  endif()
  set(wide ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2 STREQUAL "01")
    set(little ON)
  else()
    set(little OFF)
  endif()
  if(wide STREQUAL "02")
    elf_number("${header}" 32 8 ${little} table)
    elf_number("${header}" 54 2 ${little} entry_size)
    elf_number("${header}" 56 2 ${little} entries)
  else()
    elf_number("${header}" 28 4 ${little} table)
    elf_number("${header}" 42 2 ${little} entry_size)
    elf_number("${header}" 44 2 ${little} entries)
  endif()
  math(EXPR table_size "${entry_size} * ${entries}")
  file(READ "${program}" headers OFFSET ${table} LIMIT ${table_size} HEX)
  set(dynamic OFF)
  math(EXPR last "${entries} - 1")
  foreach(index RANGE ${last})
    math(EXPR at "${index} * ${entry_size}")
    elf_number("${headers}" ${at} 4 ${little} type)
    if(type EQUAL 3)
      set(dynamic ON)
    endif()
  endforeach()
  set(${out_var} ${dynamic} PARENT_SCOPE)
endfunction()

# Ends the case as skipped when the machine lacks something that it needs: a NEEDS entry, the
# valgrind that MEMCHECK runs, or the tools behind its kind of stdout.
function(check_needs)
  set(needs ${NEEDS})
  if(MEMCHECK)
    list(APPEND needs valgrind)
  endif()
  foreach(need IN LISTS needs)
    if(need STREQUAL "strace")
      if(TARGET_WINDOWS)
        skip("strace cannot look inside a Windows program run under wine")
      endif()
      require_tool(STRACE strace)
      # The probe asks for what the cases use, a write traced and failed on purpose, so that a
      # tool of the same name that cannot do it (Cygwin's strace) skips the case.
      set(probe_file "${WORK_DIR}/${NAME}.probe")
      execute_process(COMMAND "${STRACE}" -qq -o "${probe_file}" -e trace=write,writev
                              -e inject=write,writev:error=ENOSPC "${CMAKE_COMMAND}" -E echo probe
                      OUTPUT_QUIET ERROR_QUIET)
      file(STRINGS "${probe_file}" injected REGEX "ENOSPC.*INJECTED")
      if(NOT injected)
        skip("strace cannot trace and fail a process's writes here")
      endif()
    elseif(need STREQUAL "valgrind")
      if(EMULATOR)
        skip("valgrind would check ${emulator_name}, not the program it runs")
      endif()
      require_tool(VALGRIND valgrind)
      has_dynamic_loader("${PROGRAM}" dynamic)
      if(NOT dynamic)
        set(why "valgrind cannot put its allocator in it, so would see none of its blocks")
        skip("a statically linked program: ${why}")
      endif()
    elseif(need STREQUAL "sigpipe" AND TARGET_WINDOWS)
      skip("Windows has no SIGPIPE: there a vanished reader only fails the write")
    elseif(need STREQUAL "dev-full" AND NOT EXISTS /dev/full)
      skip("this machine has no /dev/full")
    endif()
  endforeach()
  if(STDOUT STREQUAL "pipe")
    require_tool(CAT cat)
  endif()
  if(STDOUT MATCHES "^(closed|reader-gone)$" OR (IGNORE_SIGPIPE AND NOT TARGET_WINDOWS))
    require_tool(SH sh)
  endif()
  if(STDOUT STREQUAL "reader-gone")
    require_tool(MKFIFO mkfifo)
  endif()
endfunction()

# Sets `command` in the caller: the program, as the case runs it, with the VAR=VALUE settings
# `env` (a list) added to its environment.
function(set_command env)
  set(run ${EMULATOR} "${PROGRAM}")
  if(FAIL_WRITE)
    # -P counts only the writes to that file, whatever else the process or its runtime writes.
    # Invocations are counted per system call: a C library flushes stdout with one of the two.
    set(run "${STRACE}" -qq -o /dev/null -P "${stdout_file}" -e trace=write,writev
            -e inject=write,writev:error=ENOSPC:when=${FAIL_WRITE} ${run})
  endif()
  if(TRACE_WRITES)
    # -xx prints every byte as \xNN, so the payloads compare exactly.
    set(run "${STRACE}" -qq -xx -s 65536 -e trace=write,writev -e signal=none
            -o "${trace_file}" ${run})
  endif()
  if(MEMCHECK)
    # Its report goes to a file of its own, so stderr stays the program's.
    set(memcheck "${VALGRIND}" "--log-file=${valgrind_log}" --error-exitcode=99
                 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all)
    if(SUPPRESSIONS)
      list(APPEND memcheck "--suppressions=${SUPPRESSIONS}")
    endif()
    set(run ${memcheck} ${run})
  endif()
  if(env)
    set(run "${CMAKE_COMMAND}" -E env ${env} ${run})
  endif()
  set(launch "")
  if(STDOUT STREQUAL "closed")
    list(APPEND launch --closed-stdout)
  elseif(STDOUT STREQUAL "reader-gone")
    list(APPEND launch --reader-gone "${fifo_file}")
  endif()
  if(IGNORE_SIGPIPE AND NOT TARGET_WINDOWS)
    list(APPEND launch --ignore-sigpipe)
  endif()
  if(launch)
    set(run "${SH}" "${launcher}" ${launch} -- ${run})
  endif()
  set(command ${run} PARENT_SCOPE)
endfunction()

# Runs `command` once and sets `out` and `err` (as hex) and `status` in the caller. `out` is
# empty where stdout is not a file that the case can read back.
function(run_once)
  set(out "" PARENT_SCOPE)
  if(STDOUT STREQUAL "file")
    execute_process(COMMAND ${command} OUTPUT_FILE "${stdout_file}" ERROR_FILE "${stderr_file}"
                    RESULT_VARIABLE result)
  elseif(STDOUT STREQUAL "pipe")
    execute_process(COMMAND ${command} COMMAND "${CAT}" OUTPUT_FILE "${stdout_file}"
                    ERROR_FILE "${stderr_file}" RESULTS_VARIABLE results)
    list(GET results 0 result)
  elseif(STDOUT STREQUAL "dev-full")
    execute_process(COMMAND ${command} OUTPUT_FILE /dev/full ERROR_FILE "${stderr_file}"
                    RESULT_VARIABLE result)
  elseif(STDOUT MATCHES "^(closed|reader-gone)$")
    execute_process(COMMAND ${command} ERROR_FILE "${stderr_file}" RESULT_VARIABLE result)
  else()
    message(FATAL_ERROR "unknown STDOUT '${STDOUT}'")
  endif()
  if(STDOUT MATCHES "^(file|pipe)$")
    file(READ "${stdout_file}" stdout HEX)
    set(out "${stdout}" PARENT_SCOPE)
  endif()
  file(READ "${stderr_file}" stderr HEX)
  set(err "${stderr}" PARENT_SCOPE)
  set(status "${result}" PARENT_SCOPE)
endfunction()
