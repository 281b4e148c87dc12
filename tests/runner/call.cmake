# `call_with(<command> <list variable>)`: calls the command with each element of the list that
# <list variable> holds as one argument, as it is: an empty element stays an argument, where an
# unquoted expansion, as in ${ARGN}, would drop it, and an element that holds a semicolon, escaped
# in the list as \;, is one argument with that semicolon. A macro, so that what the command sets
# (the output variables of execute_process, say) lands in the caller's scope. Used by the build,
# to add cases, and by the runner's scripts, to start programs.
macro(call_with _call_command _call_list)
  set(_call_code "${_call_command}(")
  foreach(_call_argument IN LISTS ${_call_list})
    string(APPEND _call_code " [==[${_call_argument}]==]")
  endforeach()
  cmake_language(EVAL CODE "${_call_code})")
endmacro()
