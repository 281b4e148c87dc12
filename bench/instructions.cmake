# Counts the instructions a program runs, with callgrind, and bounds how many more it runs in
# `main` than a program that only prints the same lines. Counts, unlike times, repeat exactly for
# the same binary. The bound is on `main` alone, with every symbol bound at start-up
# (LD_BIND_NOW): that is the table's own work. The rest of a process's count, its start-up and
# the dynamic linker binding each function on its first call, varies with the C library and the
# distribution's linker defaults; it is measured for the report, not bounded. Run with
# `cmake -DPROGRAM=... -DBASELINE=... -DMAX_EXTRA=... -DENTRIES=... -DEMULATOR=... -DSANITIZE=...
# -DRUNNER=... -DWORK_DIR=... -DNAME=... -P` this file, MAX_EXTRA being the bound for all ENTRIES
# entries.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/callgrind.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../tests/verdict.cmake")
callgrind_cannot_count(skipped)
if(skipped)
  message("${skipped}")
  return()
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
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
string(CONCAT measured "main: ${program_name} ${program_main} instructions, "
              "${baseline_name} ${baseline_main}: the table adds ${extra}, ${extra_per_entry} "
              "for each of ${ENTRIES} entries (at most ${MAX_EXTRA}). Whole process: "
              "${program_process} and ${baseline_process}, ${ratio_units}.${ratio_thousandths} "
              "times the floor")
if(extra GREATER MAX_EXTRA)
  fail("instructions that the table adds to main" "at most ${MAX_EXTRA}" "${extra}" as_text)
  add_note("${measured}")
endif()
end_case("${measured}")
