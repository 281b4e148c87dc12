# What the bench's two counts share, which callgrind makes: why this build's runs cannot be counted,
# if they cannot, and the count of one run. Included by instructions.cmake and
# reads_no_environment.cmake, whose options it reads (EMULATOR, SANITIZE, WORK_DIR, NAME).

# Sets `out_var` to why callgrind cannot count this build's programs, or to nothing when it can.
function(callgrind_cannot_count out_var)
  set(why "")
  if(EMULATOR)
    list(GET EMULATOR 0 emulator)
    get_filename_component(emulator "${emulator}" NAME)
    set(why "callgrind would count ${emulator}'s instructions, not the program's")
  elseif(SANITIZE)
    set(why "a sanitizer build runs neither under callgrind nor at its real cost")
  else()
    find_program(VALGRIND valgrind)
    # Where the environment's TESTS_MUST_FIND names valgrind, as CI's does once its installs have
    # run (tests/runner/launch.cmake reads it too), the machine has it: not finding it is a fault.
    string(REGEX MATCH "(^|[ ,])valgrind([ ,]|$)" must_find "$ENV{TESTS_MUST_FIND}")
    if(NOT VALGRIND AND must_find)
      message(FATAL_ERROR "${NAME}:\n  valgrind must be found on this machine (TESTS_MUST_FIND "
                          "names it), but the case would skip: valgrind is not installed\n"
                          "  what the probe saw: no valgrind on PATH \"$ENV{PATH}\"")
    elseif(NOT VALGRIND)
      set(why "valgrind is not installed")
    endif()
  endif()
  set(${out_var} "${why}" PARENT_SCOPE)
endfunction()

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
