# Counts the instructions a program runs, with callgrind, and compares them with the count of
# a program that only prints the same lines. Counts, unlike times, repeat exactly for the same
# binary. Run with `cmake -DPROGRAM=... -DBASELINE=... -DLIMIT_PERCENT=... -DWORK_DIR=...
# -DNAME=... -P` this file.
cmake_minimum_required(VERSION 3.25)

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
math(EXPR limit "${baseline_count} * ${LIMIT_PERCENT} / 100")
message("${NAME}: ${program_count} instructions; printing the lines alone: ${baseline_count}; "
        "the table adds ${extra} (at most ${limit}, ${LIMIT_PERCENT}%, allowed)")
if(extra GREATER limit)
  message(FATAL_ERROR "${NAME}: the table costs more than ${LIMIT_PERCENT}% over printing alone")
endif()
