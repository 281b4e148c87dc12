# Judges a recorded trace, one of traces/, as the traced case judges the trace of its run
# (system_calls.cmake), so that the runner's proofs can show the judge the runs of a C library
# that this machine need not have. Run with `cmake -D<setting>=<value>... -P` this file, whose
# settings are:
# - CALLS: the trace, as `strace -f` writes it;
# - PROGRAM: the path that its first call, the program's execve, names;
# - DYNAMIC: ON when the program names a dynamic loader; NEEDED: the libraries it needs, and
#   those they need in turn, as its ELF files would say, which a recorded run leaves behind;
# - PLANT and PLANT_BEFORE (optional): a line put into the trace before its first line that
#   matches the pattern PLANT_BEFORE, and REFUSES, a pattern that the judge's refusal must then
#   match; without them, the judge must allow every call of the trace;
# - WORK_DIR and NAME: where the case may keep its files, and its name.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/elf.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/system_calls.cmake")

set(trace "${CALLS}")
if(DEFINED PLANT)
  file(READ "${CALLS}" text)
  trace_lines("${text}" lines)
  set(planted "")
  set(before OFF)
  foreach(line IN LISTS lines)
    trace_line("${line}" line)
    if(NOT before AND line MATCHES "${PLANT_BEFORE}")
      string(APPEND planted "${PLANT}\n")
      set(before ON)
    endif()
    string(APPEND planted "${line}\n")
  endforeach()
  if(NOT before)
    message(FATAL_ERROR "${NAME}: no line of ${CALLS} matches ${PLANT_BEFORE}")
  endif()
  set(trace "${WORK_DIR}/${NAME}.calls")
  file(WRITE "${trace}" "${planted}")
endif()

judge_system_calls("${trace}" "${PROGRAM}" ${DYNAMIC} "${NEEDED}")
get_property(failures GLOBAL PROPERTY case_failures)
if(DEFINED PLANT)
  # The judge's refusal is what this case asks for, not a failure of its own.
  set_property(GLOBAL PROPERTY case_failures "")
  if(NOT failures MATCHES "${REFUSES}")
    set(refused "${failures}")
    if(refused STREQUAL "")
      set(refused "no refusal at all")
    endif()
    fail("the judge's verdict on ${trace}" "a refusal of the planted call that says ${REFUSES}"
         "${refused}" as_text)
  endif()
  string(STRIP "${failures}" failures)
  string(REPLACE "\n  " ", and " failures "${failures}")
  # end_case takes each of its arguments for a line, so that a semicolon would split this one.
  string(REPLACE ";" "," plant "${PLANT}")
  end_case("planted: ${plant}, refused: ${failures}")
elseif(failures)
  end_case()
else()
  if(NOT libraries)
    set(libraries "none")
  endif()
  list(JOIN libraries ", " libraries)
  string(CONCAT measured "system calls: ${calls}, of ${call_kinds} kinds, each allowed (libraries "
                "mapped: ${libraries})")
  end_case("${measured}")
endif()
