# The programs, each named once, with what sets one apart from the others written as data beside
# its name. The build, the run target, the tests, the bench and CI's scripts all take them from
# here, so a program added here is built from the folder of its name, shown by `run` and given
# every case that applies to it. That folder must build two targets: the OBJECT library
# <name>_objects, the program's own code, from which the tests link their copies of the program
# and whose objects and sources the checks read, and the executable <name>, linked from it.
# Included by the build, it sets PROGRAMS to the names and <name>_<SETTING> to each setting; run
# with `cmake -P` this file, it prints the names, one to a line, for CI's scripts.
#
# `program(<name> <setting>...)`, whose settings are:
#   LINES_WHEN_ALLOCATION_FAILS <n>...  how many of the listing's first lines a run prints when
#                                       its 1st, its 2nd, ... allocation fails (the last count
#                                       holds for every later one); required
#   REPORTS_OUT_OF_MEMORY               a failed allocation ends the run with "out of memory" on
#                                       stderr and status 1; without it, the run goes on and ends
#                                       with nothing on stderr and status 0
#   NOTHROW_NEW                         it allocates with new (std::nothrow): with libstdc++, when
#                                       not even the runtime's first allocation succeeds, the
#                                       nothrow new cannot make the exception it would catch, and
#                                       the run ends by std::terminate
#   ALLOCATIONS <n>|per-line            how many allocations a run makes, where the standard
#                                       library's own are known: n, or one per line of the listing
#   KEPT_BLOCKS <n>                     how many blocks it leaves to the end of the process on
#                                       purpose, which tests/cases/<name>.valgrind.supp
#                                       and tests/cases/<name>.lsan.supp accept (none when
#                                       not given)
#   BENCH_MAX_EXTRA_PER_ENTRY <n>       the bench counts it: at most n more instructions in main,
#                                       for each entry line of its listing, than a program that
#                                       prints the same lines with nothing behind them
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(PROGRAMS "")

macro(program name)
  cmake_parse_arguments(${name} "REPORTS_OUT_OF_MEMORY;NOTHROW_NEW"
                        "ALLOCATIONS;KEPT_BLOCKS;BENCH_MAX_EXTRA_PER_ENTRY"
                        "LINES_WHEN_ALLOCATION_FAILS" ${ARGN})
  if(${name}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "program ${name}: not a setting: ${${name}_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED ${name}_LINES_WHEN_ALLOCATION_FAILS)
    message(FATAL_ERROR "program ${name}: LINES_WHEN_ALLOCATION_FAILS is required")
  endif()
  if(NOT DEFINED ${name}_KEPT_BLOCKS)
    set(${name}_KEPT_BLOCKS 0)
  endif()
  list(APPEND PROGRAMS ${name})
endmacro()

# The tables' new-handler reports and stops before anything is listed; the bounds are about 30%
# over what g++ 12 with libstdc++ added in the optimised build on x86-64 Linux when they were set,
# 463 (ptrmap) and 726 to 735 (strmap, by the folder it was built in) an entry. A ptrmap that
# copies its table once before it lists it adds over 800 an entry.
program(ptrmap LINES_WHEN_ALLOCATION_FAILS 0 REPORTS_OUT_OF_MEMORY ALLOCATIONS per-line
        BENCH_MAX_EXTRA_PER_ENTRY 600)
program(strmap LINES_WHEN_ALLOCATION_FAILS 0 REPORTS_OUT_OF_MEMORY ALLOCATIONS per-line
        BENCH_MAX_EXTRA_PER_ENTRY 950)
# Its first allocation is the C, whose step writes the line; the second is the B, whose step
# writes nothing anyway. It never deletes either.
program(downcast LINES_WHEN_ALLOCATION_FAILS 0 1 NOTHROW_NEW ALLOCATIONS 2 KEPT_BLOCKS 2)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  list(JOIN PROGRAMS "\n" names)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${names}")
endif()
