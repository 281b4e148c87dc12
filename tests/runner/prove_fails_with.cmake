# Proves prove_option.cmake's FAILS_WITH: a proof that demands a failure must itself fail when
# the entry point passes, even though its pattern matches what the entry point said. Runs the
# proof on the probe, with nothing due and nothing done wrong, and FAILS_WITH a pattern that any
# output matches, and passes when the proof fails, saying that it wanted a failure. Run with
# `cmake -D<option>=<value>... -P` this file; its options are those that the build gives every
# case.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/call.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

set(arguments COMMAND "${CMAKE_COMMAND}")
runner_keywords(case flags values lists)
foreach(option IN LISTS flags values lists)
  if(DEFINED ${option})
    list(APPEND arguments "-D${option}=${${option}}")
  endif()
endforeach()
list(APPEND arguments -DENTRY=run_program -DEXPECT_LINES=0 "-DFAILS_WITH=.*" -P
     "${CMAKE_CURRENT_LIST_DIR}/prove_option.cmake" OUTPUT_VARIABLE output ERROR_VARIABLE output
     RESULT_VARIABLE result)
call_with(execute_process arguments)

if(result EQUAL 0 OR NOT output MATCHES "run_program's verdict: expected a failure")
  fail("the proof's verdict" "a failure that says run_program's verdict: expected a failure"
       "status ${result}, saying:\n${output}" as_text)
endif()
end_case("a proof that demands a failure fails when the run passes")
