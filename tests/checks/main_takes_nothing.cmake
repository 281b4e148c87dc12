# Checks that a program's main takes no parameters, so that no argument, no environment and no
# auxiliary vector can reach it, as the compiler itself sees main: each of the program's own
# sources is compiled for its syntax alone, as the build compiles it, with main_takes_nothing.h
# forced in before it, which declares main without parameters. main is never overloaded, so a
# main with any parameter conflicts with that declaration, and the compiler's own message, which
# the verdict gives, shows the header's line that names the rule. A regular expression over the
# sources would miss a main whose parameters a macro spells, or take a comment for one.
#
# Run with `cmake -DCOMPILER=<c++> -DFRONTEND=<GNU|MSVC> -DFLAGS=<the build's own flags>
# -DHEADER=<main_takes_nothing.h> -DLIBRARIES=<targets> -D<target>_SOURCES=...
# -D<target>_STANDARD=<flag> -D<target>_INCLUDES=... -D<target>_DEFINITIONS=...
# -D<target>_OPTIONS=... -DWORK_DIR=<folder> -DNAME=<case> -P` this file, one set of the
# -D<target>_ settings for each target in LIBRARIES.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/escape.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

# The compiler's words in English and its quotes plain, whoever runs the check.
set(ENV{LC_ALL} C)
get_filename_component(header_name "${HEADER}" NAME)
regex_literal("${header_name}" header_pattern)
# Where the compiler's message shows a line of the header: header.h:5:5 (GNU), header.h(5) (MSVC).
set(header_line "${header_pattern}(:|\\()[0-9]+")

# The command that compiles a source of `library` for its syntax alone, as the build compiles it,
# with the header forced in, less the source itself.
function(syntax_command library out_var)
  set(command "${COMPILER}" ${FLAGS} ${${library}_STANDARD} ${${library}_OPTIONS})
  if(FRONTEND STREQUAL "MSVC")
    list(APPEND command /Zs /w "/FI${HEADER}")
    list(TRANSFORM ${library}_INCLUDES PREPEND /I OUTPUT_VARIABLE includes)
    list(TRANSFORM ${library}_DEFINITIONS PREPEND /D OUTPUT_VARIABLE definitions)
  else()
    # -w: a warning is no verdict of this check's, and would only hide the error among others.
    list(APPEND command -fsyntax-only -w -include "${HEADER}")
    list(TRANSFORM ${library}_INCLUDES PREPEND -I OUTPUT_VARIABLE includes)
    list(TRANSFORM ${library}_DEFINITIONS PREPEND -D OUTPUT_VARIABLE definitions)
  endif()
  set(${out_var} ${command} ${includes} ${definitions} PARENT_SCOPE)
endfunction()

# The check's own way first, with this compiler and the first target's flags: a main without
# parameters must compile, and one with them must be refused at the header's line. A compiler that
# cannot compile for the syntax alone would otherwise fail every program, and one that leaves the
# header out would pass every one.
list(GET LIBRARIES 0 first_library)
syntax_command(${first_library} command)
set(known "${WORK_DIR}/${NAME}.known")
file(WRITE "${known}/takes_nothing.cpp" "int main() { return 0; }\n")
file(WRITE "${known}/takes_parameters.cpp"
     "int main(int count, char** values) { return values == nullptr ? count : 0; }\n")
execute_process(COMMAND ${command} "${known}/takes_nothing.cpp" OUTPUT_VARIABLE said
                ERROR_VARIABLE said RESULT_VARIABLE result)
get_filename_component(compiler_name "${COMPILER}" NAME)
if(NOT result EQUAL 0)
  string(CONCAT why "${compiler_name} cannot compile a source for its syntax alone here, as this "
                "check does, not even a main without parameters")
  method_fails("${why}" "${said}")
endif()
execute_process(COMMAND ${command} "${known}/takes_parameters.cpp" OUTPUT_VARIABLE said
                ERROR_VARIABLE said RESULT_VARIABLE result)
if(result EQUAL 0 OR NOT said MATCHES "${header_line}")
  string(CONCAT why "${compiler_name}, with ${header_name} forced in, does not refuse a main that "
                "takes parameters at the header's line here (status ${result})")
  method_fails("${why}" "${said}")
endif()

set(count 0)
set(failures "")
foreach(library IN LISTS LIBRARIES)
  syntax_command(${library} command)
  foreach(source IN LISTS ${library}_SOURCES)
    execute_process(COMMAND ${command} "${source}" OUTPUT_VARIABLE said ERROR_VARIABLE said
                    RESULT_VARIABLE result)
    math(EXPR count "${count} + 1")
    if(result EQUAL 0)
      continue()
    endif()
    string(STRIP "${said}" said)
    string(REPLACE "\n" "\n    " said "${said}")
    if(said MATCHES "${header_pattern}")
      string(APPEND failures "\n  ${source}: main must take no parameters, and its main takes "
             "some; the compiler says:\n    ${said}")
    else()
      string(APPEND failures "\n  ${source} does not compile with main declared without "
             "parameters; the compiler says:\n    ${said}")
    endif()
  endforeach()
endforeach()

if(failures)
  fail_with_list("main, as the compiler sees it" "${failures}")
endif()
string(CONCAT measured "${count} sources of the program's own, compiled as the build compiles "
              "them: none defines or declares a main that takes parameters")
end_case("${measured}")
