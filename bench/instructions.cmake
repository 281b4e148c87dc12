# Counts the instructions a program runs, with callgrind, and bounds how many more it runs in
# `main` than a program that only prints the same lines. Counts, unlike times, repeat exactly for
# the same binary. The bound is on `main` alone, with every symbol bound at start-up
# (LD_BIND_NOW): that is the table's own work. The rest of a process's count, its start-up and
# the dynamic linker binding each function on its first call, varies with the C library and the
# distribution's linker defaults; it is measured for the report, not bounded. Also, or instead,
# bounds how much `main` changes when the program is started with VARIABLES more environment
# variables: a program that reads nothing runs the same `main` whatever its environment holds,
# while a walk of `environ` or of main's third parameter costs a few instructions for each one,
# and names nothing that the test suite's symbol check knows. Run with `cmake -DPROGRAM=...
# -DEMULATOR=... -DSANITIZE=... -DWORK_DIR=... -DNAME=...` and the options of either comparison
# (`-DBASELINE=... -DMAX_EXTRA=... -DENTRIES=...`, MAX_EXTRA being the bound for all ENTRIES
# entries; `-DVARIABLES=... -DMAX_GROWTH=...`) `-P` this file.
cmake_minimum_required(VERSION 3.25)

if(EMULATOR)
  list(GET EMULATOR 0 emulator)
  get_filename_component(emulator "${emulator}" NAME)
  message("SKIPPED: callgrind would count ${emulator}'s instructions, not the program's")
  return()
endif()
if(SANITIZE)
  message("SKIPPED: a sanitizer build runs neither under callgrind nor at its real cost")
  return()
endif()
find_program(VALGRIND valgrind)
if(NOT VALGRIND)
  message("SKIPPED: valgrind is not installed")
  return()
endif()

# Sets `out_var` to the instructions `program` runs: in `main` alone, with every symbol bound at
# start-up, when `scope` is main, or in the whole process when it is process. `ARGN` are
# VAR=VALUE settings added to its environment, and to its alone.
function(count_instructions program scope out_var)
  get_filename_component(name "${program}" NAME)
  set(profile "${WORK_DIR}/${NAME}.${name}.${scope}.callgrind")
  set(run "${VALGRIND}" --tool=callgrind "--callgrind-out-file=${profile}")
  if(scope STREQUAL "main")
    set(run "${CMAKE_COMMAND}" -E env LD_BIND_NOW=1 ${ARGN} ${run} --toggle-collect=main)
  endif()
  execute_process(COMMAND ${run} "${program}" OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} under callgrind ended with ${result}")
  endif()
  file(STRINGS "${profile}" summary REGEX "^summary: [0-9]+$")
  string(REGEX REPLACE "^summary: " "" count "${summary}")
  if(NOT count GREATER 0)
    message(FATAL_ERROR "callgrind counted no instruction in ${scope} of ${program}")
  endif()
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()

get_filename_component(program_name "${PROGRAM}" NAME)
if(BASELINE)
  get_filename_component(baseline_name "${BASELINE}" NAME)
  foreach(scope IN ITEMS main process)
    count_instructions("${PROGRAM}" ${scope} program_${scope})
    count_instructions("${BASELINE}" ${scope} baseline_${scope})
  endforeach()
  math(EXPR extra "${program_main} - ${baseline_main}")
  math(EXPR extra_per_entry "${extra} / ${ENTRIES}")
  # The whole-process ratio, to three decimals, in integers.
  math(EXPR ratio "(${program_process} * 1000 + ${baseline_process} / 2) / ${baseline_process}")
  math(EXPR ratio_units "${ratio} / 1000")
  math(EXPR ratio_thousandths "${ratio} % 1000 + 1000")
  string(SUBSTRING "${ratio_thousandths}" 1 3 ratio_thousandths)
  message("MEASURED: main: ${program_name} ${program_main} instructions, ${baseline_name} "
          "${baseline_main}: the table adds ${extra}, ${extra_per_entry} for each of ${ENTRIES} "
          "entries (at most ${MAX_EXTRA}). Whole process: ${program_process} and "
          "${baseline_process}, ${ratio_units}.${ratio_thousandths} times the floor")
  if(extra GREATER MAX_EXTRA)
    message(FATAL_ERROR "${NAME}: the table adds ${extra} instructions to main, over ${MAX_EXTRA}")
  endif()
endif()

if(VARIABLES)
  # Names and values of an ordinary length, none that a program might know.
  set(settings "")
  foreach(index RANGE 1 ${VARIABLES})
    list(APPEND settings "BENCH_EXTRA_VARIABLE_${index}=a value of an ordinary length")
  endforeach()
  count_instructions("${PROGRAM}" main plain_main)
  count_instructions("${PROGRAM}" main large_main ${settings})
  math(EXPR growth "${large_main} - ${plain_main}")
  message("MEASURED: main: ${program_name} ${plain_main} instructions, and ${large_main} with "
          "${VARIABLES} more environment variables: it changes by ${growth} (by at most "
          "${MAX_GROWTH} either way)")
  # Either way: a read of its environment need not cost more with a larger one (a planted read of
  # /proc/self/environ into a buffer of a fixed size ran fewer instructions).
  if(growth GREATER MAX_GROWTH OR growth LESS -${MAX_GROWTH})
    message(FATAL_ERROR "${NAME}: main runs ${growth} instructions more with ${VARIABLES} more "
                        "environment variables, beyond ${MAX_GROWTH} either way: it reads its "
                        "environment")
  endif()
endif()
