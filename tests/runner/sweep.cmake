# The loop that an allocation sweep runs (sweep_allocations.cmake, exhaust_memory.cmake): the
# program again and again, with a later allocation failing each time. Included by those entry
# points after launch.cmake and expect.cmake, whose functions it calls.

# `sweep_runs(<count> <report> <cap> <judge>)`: runs the program for n = 1, 2, ..., with the
# environment variable <count> set to n and <report> naming a file, which the program's failing
# allocator creates when it fails an allocation, until a run creates none: that run, which made
# fewer than n allocations, must give the normal report. After each run in which an allocation
# failed, it calls <judge>, with `n` set. Sets `allocations` to how many the last run made; no
# sweep may reach <cap> runs. It and the judge are macros, so that what the judge keeps from run to
# run stays in the entry point's own scope.
macro(sweep_runs count report cap judge)
  set(report_file "${WORK_DIR}/${NAME}.failed_allocation")
  set(n 1)
  while(TRUE)
    set_command("${count}=${n};${report}=${report_file}")
    file(REMOVE "${report_file}")
    run_once()
    if(NOT EXISTS "${report_file}")
      break()
    endif()
    cmake_language(CALL ${judge})
    if(n EQUAL ${cap})
      fail("allocations" "fewer than ${cap}" "${cap} or more" as_text)
      break()
    endif()
    math(EXPR n "${n} + 1")
  endwhile()
  math(EXPR allocations "${n} - 1")
  if(allocations EQUAL 0)
    fail("allocations" "at least one" "none" as_text)
  endif()
  set_due(all "")
  set(due_status 0)
  check_run("no allocation failed (run ${n}): ")
endmacro()
