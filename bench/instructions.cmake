# Counts the instructions a program runs, with callgrind, and bounds how many more it runs than a
# program that only prints the same lines. Counts, unlike times, repeat exactly for the same
# binary. Run with `cmake -DPROGRAM=... -DBASELINE=... -DEMULATOR=... -DSANITIZE=...
# -DMAX_EXTRA=... -DWORK_DIR=... -DNAME=... -P` this file.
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

function(count_instructions program out_var)
  get_filename_component(name "${program}" NAME)
  set(profile "${WORK_DIR}/${NAME}.${name}.callgrind")
  execute_process(COMMAND "${VALGRIND}" --tool=callgrind "--callgrind-out-file=${profile}"
                          "${program}"
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} under callgrind ended with ${result}")
  endif()
  file(STRINGS "${profile}" summary REGEX "^summary: [0-9]+$")
  string(REGEX REPLACE "^summary: " "" count "${summary}")
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()

count_instructions("${PROGRAM}" program_count)
count_instructions("${BASELINE}" baseline_count)
math(EXPR extra "${program_count} - ${baseline_count}")
get_filename_component(program_name "${PROGRAM}" NAME)
get_filename_component(baseline_name "${BASELINE}" NAME)
message("MEASURED: ${program_name} ${program_count} instructions, ${baseline_name} "
        "${baseline_count}: the table adds ${extra} (at most ${MAX_EXTRA})")
if(extra GREATER MAX_EXTRA)
  message(FATAL_ERROR "${NAME}: the table adds ${extra} instructions, over ${MAX_EXTRA}")
endif()
