# Proves by its cost that a program reads nothing of its environment: a program that reads nothing
# runs the same `main` whatever the environment holds, while a walk of `environ` or of main's third
# parameter costs a few instructions for each variable, names nothing that the test suite's symbol
# check knows, and makes no system call that its trace could refuse. So it counts `main`'s
# instructions with callgrind, with every symbol bound at start-up, once as it is and once with
# VARIABLES more environment variables, set in its environment alone, and bounds the change either
# way. It lives in the bench because it counts the optimised program. Run with
# `cmake -DPROGRAM=... -DVARIABLES=... -DMAX_GROWTH=... -DEMULATOR=... -DSANITIZE=... -DRUNNER=...
# -DWORK_DIR=... -DNAME=... -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/callgrind.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../tests/verdict.cmake")
callgrind_cannot_count(skipped)
if(skipped)
  message("${skipped}")
  return()
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
# Names and values of an ordinary length, none that a program might know.
set(settings "")
foreach(index RANGE 1 ${VARIABLES})
  list(APPEND settings "BENCH_EXTRA_VARIABLE_${index}=a value of an ordinary length")
endforeach()
count_instructions("${PROGRAM}" main plain_main)
count_instructions("${PROGRAM}" main large_main ${settings})
math(EXPR growth "${large_main} - ${plain_main}")
string(CONCAT measured "main: ${program_name} ${plain_main} instructions, and ${large_main} with "
              "${VARIABLES} more environment variables: it changes by ${growth} (by at most "
              "${MAX_GROWTH} either way)")
# Either way: a read of its environment need not cost more with a larger one (a planted read of
# /proc/self/environ into a buffer of a fixed size ran fewer instructions).
if(growth GREATER MAX_GROWTH OR growth LESS -${MAX_GROWTH})
  fail("main's instructions with ${VARIABLES} more environment variables"
       "as many, give or take ${MAX_GROWTH}" "${growth} more: it reads its environment" as_text)
  add_note("${measured}")
endif()
end_case("${measured}")
