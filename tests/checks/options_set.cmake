# Checks that every option of a program's entry point, each entry point that the registry
# (tests/runner/options.cmake) names as a taker but `case`, which the build gives every case, and
# `prove_option`, the runner's proofs, is set by a case of a program in this build. An option whose
# proof passes but that no program's case sets would let a program go untested in the way it
# stands for. A build that leaves such cases out on purpose says so beside the condition, with
# runner_option_unset (tests/runner/add_case.cmake): the check reports that reason, and fails when
# a case sets the option after all, or when it names no option of a program's entry point.
# CASES is the build's record: a line `case <entry point> <case> <option>...` for each case, with
# the options it sets, and a line `unset <option> <reason>` for each option left unset on purpose.
# Run with `cmake -DCASES=<file> -DNAME=<case> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../runner/options.cmake")

# The entry points of a program's cases, and the options they take, in the registry's order.
get_property(declared GLOBAL PROPERTY runner_options)
set(entries "")
set(options "")
foreach(option IN LISTS declared)
  get_property(takers GLOBAL PROPERTY runner_option_${option}_takers)
  list(REMOVE_ITEM takers case prove_option)
  if(takers)
    list(APPEND entries ${takers})
    list(APPEND options ${option})
  endif()
endforeach()
list(REMOVE_DUPLICATES entries)

file(STRINGS "${CASES}" lines)
set(unset "")
foreach(line IN LISTS lines)
  if(line MATCHES "^case ([^ ]+) ([^ ]+)(( [^ ]+)*)$")
    set(entry "${CMAKE_MATCH_1}")
    set(case "${CMAKE_MATCH_2}")
    string(STRIP "${CMAKE_MATCH_3}" given)
    if(NOT entry IN_LIST entries)
      continue()
    endif()
    string(REPLACE " " ";" given "${given}")
    foreach(option IN LISTS given)
      if(NOT DEFINED set_by_${option})
        set(set_by_${option} "${case}")
      endif()
    endforeach()
  elseif(line MATCHES "^unset ([^ ]+) (.+)$")
    list(APPEND unset "${CMAKE_MATCH_1}")
    list(APPEND unset_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  else()
    message(FATAL_ERROR "${CASES}: a line that is neither a case nor an option left unset: "
                        "${line}")
  endif()
endforeach()
list(REMOVE_DUPLICATES unset)

string(JOIN " and " entry_names ${entries})
set(failures "")
set(measured "")
foreach(option IN LISTS unset)
  string(JOIN "; " reasons ${unset_${option}})
  if(NOT option IN_LIST options)
    string(APPEND failures "\n  ${option} is left unset on purpose (${reasons}), but is no option "
           "of ${entry_names} in tests/runner/options.cmake")
  elseif(DEFINED set_by_${option})
    string(APPEND failures "\n  ${option} is left unset on purpose (${reasons}), but the case "
           "${set_by_${option}} sets it: the reason no longer holds")
  else()
    foreach(reason IN LISTS unset_${option})
      list(APPEND measured "${option} set by no case here, on purpose: ${reason}")
    endforeach()
  endif()
endforeach()
set(count 0)
foreach(option IN LISTS options)
  if(DEFINED set_by_${option})
    math(EXPR count "${count} + 1")
  elseif(NOT option IN_LIST unset)
    string(APPEND failures "\n  ${option}, an option of ${entry_names}, is set by no case of a "
           "program: add a case that sets it (tests/cases/), or say why this build leaves such "
           "cases out, beside the condition, with runner_option_unset")
  endif()
endforeach()

if(failures)
  fail_with_list("The options of ${entry_names}, against the cases of the programs" "${failures}")
endif()
list(LENGTH options declared_count)
string(CONCAT summary "${count} of the ${declared_count} options of ${entry_names} each set by a "
              "case of a program")
end_case("${summary}" ${measured})
