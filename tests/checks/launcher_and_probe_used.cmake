# Checks that the launcher and the probe handle only what the runner's options still use: every
# flag that the launcher takes is one that a unit of the runner passes it, every flag that it
# names anywhere (its usage, a message, a comment) is one it takes, and every flag that a unit
# passes, or a probe of the machine tries, is one that the launcher takes; every line that the
# probe reports of how it was started is one that a proof reads, and every argument that the probe
# takes is one that a proof passes it. Code that handles an option that the registry no longer has
# fails to compile in the runner, but the launcher and the probe are programs apart, which would go
# on handling it unseen.
# Flags are compared by name, before any "=": --stdout=closed and --stdout=terminal are one flag.
# A report line is read where a proof's pattern holds its "<label>: ".
# Run with `cmake -DLAUNCHER_SOURCE=<launcher.cpp> -DUNITS_SOURCES=<units.cpp;needs.cpp>
# -DPROBE_SOURCE=<probe.cpp> -DPROOFS=<the proofs' CMakeLists.txt> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

# `flag_names(<text> <regex> <out_var>)`: the names of the flags that `regex` finds in `text`,
# its first group each flag with what follows it, sorted, each once.
function(flag_names text regex out_var)
  string(REGEX MATCHALL "${regex}" found "${text}")
  set(names "")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "${regex}" "\\1" flag "${match}")
    string(REGEX REPLACE "=.*$" "" flag "${flag}")
    list(APPEND names "${flag}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

file(READ "${LAUNCHER_SOURCE}" launcher)
flag_names("${launcher}" "\\(arg, \"(--[a-z0-9-]+=?)" taken)

set(units "")
foreach(source IN LISTS UNITS_SOURCES)
  file(READ "${source}" text)
  string(APPEND units "${text}")
endforeach()
flag_names("${units}" "launch\\.[a-z_]+\\(\"(--[a-z0-9-]+=?)" passed)
flag_names("${units}" "launcher_probe\\(s, \"(--[a-z0-9-]+=?)" tried)

flag_names("${launcher}" "(--[a-z][a-z0-9-]*)" named)

set(failures "")
foreach(flag IN LISTS named)
  if(NOT flag IN_LIST taken)
    string(APPEND failures "\n  the launcher names ${flag}, which it does not take: its usage, a "
           "message or a comment still speaks of what it no longer handles")
  endif()
endforeach()
foreach(flag IN LISTS taken)
  if(NOT flag IN_LIST passed)
    string(APPEND failures
           "\n  the launcher takes ${flag}, which no unit of the runner passes it: the launcher "
           "still handles an option that the runner no longer has")
  endif()
endforeach()
foreach(flag IN LISTS passed tried)
  if(NOT flag IN_LIST taken)
    string(APPEND failures "\n  the runner passes the launcher ${flag}, which the launcher does "
           "not take")
  endif()
endforeach()

file(READ "${PROBE_SOURCE}" probe)
string(FIND "${probe}" "\nint main(" main_at)
string(SUBSTRING "${probe}" ${main_at} -1 main)
string(REGEX MATCHALL "report \\+?= \"[^\"]+: \"" reported "${main}")
file(STRINGS "${PROOFS}" proof_lines)
list(FILTER proof_lines EXCLUDE REGEX "^ *#")
string(JOIN "\n" proofs ${proof_lines})
set(labels "")
foreach(line IN LISTS reported)
  string(REGEX REPLACE "^report \\+?= \"([^\"]+): \"$" "\\1" label "${line}")
  list(APPEND labels "${label}")
  string(FIND "${proofs}" "${label}: " at)
  if(at EQUAL -1)
    string(APPEND failures "\n  the probe reports \"${label}: \", which no proof reads: the probe "
           "still reports what no option of the runner sets")
  endif()
endforeach()

# The probe's own arguments, each a way to break a judge's rule, or a way to run it.
flag_names("${probe}" "argument[ ,=]+\"(--[a-z0-9-]+)" arguments)
foreach(argument IN LISTS arguments)
  if(NOT proofs MATCHES "(^|[^a-z0-9-])${argument}([^a-z0-9-]|$)")
    string(APPEND failures "\n  the probe takes ${argument}, which no proof passes it")
  endif()
endforeach()

if(failures)
  fail_with_list("What the launcher or the probe handles that the runner does not use"
                 "${failures}")
endif()
list(LENGTH taken flags)
list(LENGTH labels lines)
list(LENGTH arguments probe_arguments)
string(CONCAT measured "the launcher's ${flags} flags, each passed by a unit of the runner, the "
              "probe's ${lines} lines of how it was started, each read by a proof, and its "
              "${probe_arguments} arguments, each passed by one")
end_case("${measured}")
