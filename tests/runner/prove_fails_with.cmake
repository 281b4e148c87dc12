# Proves prove_option.cmake's FAILS_WITH: a proof that demands a failure must itself fail when
# the entry point passes, even though its pattern matches what the entry point said. Runs a proof
# on the probe, with nothing due and nothing done wrong, first as it is, which must pass, so that
# the run is known to pass, and then with FAILS_WITH a pattern that any output matches, which
# must fail, saying that it wanted a failure. Run with `cmake -D<option>=<value>... -P` this file;
# its options are those that the build gives every case.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/options.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/call.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/expect.cmake")

# Runs the proof with the setting `ARGN` (none, or one) besides what the build gives every case,
# which is passed on as this case was given it. Sets `result` and `output` in the caller.
macro(run_proof)
  set(arguments COMMAND "${CMAKE_COMMAND}")
  runner_pass_on(arguments case)
  list(APPEND arguments -DENTRY=run_program -DEXPECT_LINES=0 ${ARGN} -P
       "${CMAKE_CURRENT_LIST_DIR}/prove_option.cmake" OUTPUT_VARIABLE output ERROR_VARIABLE output
       RESULT_VARIABLE result)
  call_with(execute_process arguments)
endmacro()

# A proof passes with status 0 and no FAILED: line, and fails with either.
run_proof()
if(NOT result EQUAL 0 OR output MATCHES "(^|\n)${verdict_marker}")
  fail("the proof without FAILS_WITH" "a pass" "status ${result}, saying:\n${output}" as_text)
else()
  run_proof("-DFAILS_WITH=.*")
  if(result EQUAL 0 AND NOT output MATCHES "(^|\n)${verdict_marker}"
     OR NOT output MATCHES "run_program's verdict: expected a failure")
    fail("the proof's verdict" "a failure that says run_program's verdict: expected a failure"
         "status ${result}, saying:\n${output}" as_text)
  endif()
endif()
end_case("a proof that demands a failure fails when the run passes")
