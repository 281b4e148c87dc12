# Checks that a Windows program is the console executable it should be and runs on its own:
# of the DLLs it imports, none is MinGW's (the C++ runtime, libgcc, winpthread). Run with
# `cmake -DOBJDUMP=... -DPROGRAM=... -DFORMAT=<PE32|PE32+> -P` this file, FORMAT being the kind
# that the platform asks for, not the one that the compiler makes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

string(REGEX MATCH "Magic[\t ]+[0-9a-f]+[\t ]+\\(([A-Z0-9+]+)\\)" magic "${headers}")
if(NOT CMAKE_MATCH_1 STREQUAL FORMAT)
  fail("format" "${FORMAT}" "'${CMAKE_MATCH_1}'" as_text)
endif()
if(NOT headers MATCHES "Subsystem[\t ]+[0-9a-f]+[\t ]+\\(Windows CUI\\)")
  string(REGEX MATCH "Subsystem[\t ]+[0-9a-f]+[\t ]+\\(([^)]*)\\)" subsystem "${headers}")
  fail("subsystem" "a console program (Windows CUI)" "'${CMAKE_MATCH_1}'" as_text)
endif()

# Windows' own DLLs; everything else would have to be shipped beside the program.
set(system_dlls kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll ucrtbase.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  fail("DLL imports" "at least one" "none" as_text)
endif()
set(dlls "")
set(foreign "")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  list(APPEND dlls "${dll}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}")
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  fail("DLLs imported" "Windows' own alone" "${foreign} too, which are not Windows' own" as_text)
endif()

list(JOIN dlls ", " dlls)
get_filename_component(name "${PROGRAM}" NAME)
end_case("${name} is a ${FORMAT} console program, importing ${dlls}")
