# What the bench's two counts share, which callgrind makes: why this build's runs cannot be counted,
# if they cannot, and the count of one run. Included by instructions.cmake and
# reads_no_environment.cmake, whose options it reads (EMULATOR, SANITIZE, KNOWN_EMPTY,
# KNOWN_WALKER, RUNNER, WORK_DIR, NAME).

# Sets `out_var` to the SKIPPED: line that a case ends with where callgrind cannot count this
# build's programs, or to nothing where it can. Where it can run, its way is shown first on two
# programs of this build known to pass and to fail the bench's judges: an empty main, which must
# count a few instructions, not the process's thousands, and a main that walks its environment,
# which must count more for a thousand more variables. A valgrind that cannot start callgrind, or
# counts more than main, would otherwise fail or pass the programs for what it did; the case then
# ends as the runner ends one that lacks valgrind (ended_for_lack).
function(callgrind_cannot_count out_var)
  set(skipped "")
  if(EMULATOR)
    list(GET EMULATOR 0 emulator)
    get_filename_component(emulator "${emulator}" NAME)
    set(skipped "SKIPPED: callgrind would count ${emulator}'s instructions, not the program's")
  elseif(SANITIZE)
    set(skipped "SKIPPED: a sanitizer build runs neither under callgrind nor at its real cost")
  endif()
  if(skipped)
    set(${out_var} "${skipped}" PARENT_SCOPE)
    return()
  endif()
  find_program(VALGRIND valgrind)
  if(NOT VALGRIND)
    ended_for_lack(valgrind "valgrind is not installed" "no valgrind on PATH \"$ENV{PATH}\""
                   skipped)
    set(${out_var} "${skipped}" PARENT_SCOPE)
    return()
  endif()
  foreach(known IN ITEMS "${KNOWN_EMPTY}" "${KNOWN_WALKER}")
    if(NOT EXISTS "${known}")
      message(FATAL_ERROR "${NAME}: ${known}, on which the count is shown to work first, was "
                          "not built: build the bench's targets")
    endif()
  endforeach()
  run_count("${KNOWN_EMPTY}" main empty problem)
  if(problem STREQUAL "")
    set(settings "")
    foreach(index RANGE 1 1000)
      list(APPEND settings "BENCH_KNOWN_VARIABLE_${index}=a value")
    endforeach()
    run_count("${KNOWN_WALKER}" main plain problem)
  endif()
  if(problem STREQUAL "")
    run_count("${KNOWN_WALKER}" main large problem ${settings})
  endif()
  if(NOT problem STREQUAL "")
    string(REGEX REPLACE "\n.*" "" first "${problem}")
    ended_for_lack(valgrind "callgrind cannot count main's instructions here: ${first}"
                   "${problem}" skipped)
  elseif(empty GREATER 100 OR NOT large GREATER plain)
    string(CONCAT why "callgrind does not count main's instructions alone here: an empty main "
                  "counted ${empty}, and a main that walks its environment ${plain}, and ${large} "
                  "with a thousand more variables")
    ended_for_lack(valgrind "${why}" "${why}" skipped)
  endif()
  set(${out_var} "${skipped}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the SKIPPED: line of a case that lacks `need`, one of the names that
# TESTS_MUST_FIND takes, for `why`; or, where TESTS_MUST_FIND names it, as CI's does once its
# installs have run, prints the case's verdict, saying what the probe saw, `saw`, and ends the
# case as failed. Both in the runner's words, from the runner (RUNNER) itself, so that a bench case
# ends as a case of the runner's does.
function(ended_for_lack need why saw out_var)
  if(NOT RUNNER)
    message(FATAL_ERROR "${NAME}: the runner, which ends a case that lacks ${need}, was not "
                        "built: no C++ compiler for this machine itself")
  endif()
  execute_process(COMMAND "${RUNNER}" lacks "${NAME}" "${need}" "${why}" "${saw}"
                  OUTPUT_VARIABLE said ERROR_VARIABLE error RESULT_VARIABLE status)
  string(REGEX REPLACE "\n$" "" said "${said}")
  if(status EQUAL 3)
    set(${out_var} "${said}" PARENT_SCOPE)
    return()
  elseif(status EQUAL 1)
    message("${said}")
    message(FATAL_ERROR "${NAME}: ended, failed")
  endif()
  message(FATAL_ERROR "${NAME}: the runner's lacks ended with status ${status}: ${error}")
endfunction()

# Sets `out_var` to the instructions `program` runs: in `main` alone, with every symbol bound at
# start-up, when `scope` is main, or in the whole process when it is process; and `problem_var`
# to what went wrong, in valgrind's words, or to nothing. `ARGN` are VAR=VALUE settings added to
# its environment, and to its alone.
function(run_count program scope out_var problem_var)
  get_filename_component(name "${program}" NAME)
  set(profile "${WORK_DIR}/${NAME}.${name}.${scope}.callgrind")
  file(REMOVE "${profile}")
  set(run "${VALGRIND}" --tool=callgrind "--callgrind-out-file=${profile}")
  if(scope STREQUAL "main")
    set(run "${CMAKE_COMMAND}" -E env LD_BIND_NOW=1 ${ARGN} ${run} --toggle-collect=main)
  endif()
  execute_process(COMMAND ${run} "${program}" OUTPUT_QUIET ERROR_VARIABLE said
                  RESULT_VARIABLE result)
  set(${out_var} 0 PARENT_SCOPE)
  set(${problem_var} "" PARENT_SCOPE)
  if(NOT result EQUAL 0)
    string(STRIP "${said}" said)
    set(${problem_var} "${said} (${name} under callgrind ended with ${result})" PARENT_SCOPE)
    return()
  endif()
  set(summary "")
  if(EXISTS "${profile}")
    file(STRINGS "${profile}" summary REGEX "^summary: [0-9]+$")
  endif()
  string(REGEX REPLACE "^summary: " "" count "${summary}")
  if(NOT count GREATER 0)
    set(${problem_var} "callgrind counted no instruction in ${scope} of ${name}" PARENT_SCOPE)
    return()
  endif()
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()

# As run_count, but a count that cannot be made ends the script with an error.
function(count_instructions program scope out_var)
  run_count("${program}" ${scope} count problem ${ARGN})
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "${problem}")
  endif()
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()
