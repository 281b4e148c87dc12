# Text that becomes part of a pattern, as a path does wherever the project is cloned: a folder may
# be named "my c++ (work) [1]", and each of those characters means something to a pattern.

# Sets `out_var` to `text` with each character that a regular expression gives a meaning escaped,
# so that the pattern matches `text` itself.
function(regex_literal text out_var)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to `text` with each character that file(GLOB) gives a meaning put in brackets of
# its own, so that the pattern matches `text` itself.
function(glob_literal text out_var)
  string(REGEX REPLACE "([[*?])" "[\\1]" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
