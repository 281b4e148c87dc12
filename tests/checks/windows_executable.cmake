# Checks that a Windows program is the console executable it should be and runs on its own:
# of the DLLs it imports, none is MinGW's (the C++ runtime, libgcc, winpthread). Run with
# `cmake -DOBJDUMP=... -DPROGRAM=... -DFORMAT=<PE32|PE32+> -P` this file.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

set(failures "")
string(REGEX MATCH "Magic[\t ]+[0-9a-f]+[\t ]+\\(([A-Z0-9+]+)\\)" magic "${headers}")
if(NOT CMAKE_MATCH_1 STREQUAL FORMAT)
  string(APPEND failures "\n  format: expected ${FORMAT}, got '${CMAKE_MATCH_1}'")
endif()
if(NOT headers MATCHES "Subsystem[\t ]+[0-9a-f]+[\t ]+\\(Windows CUI\\)")
  string(APPEND failures "\n  subsystem: expected a console (Windows CUI) program")
endif()

# Windows' own DLLs; everything else would have to be shipped beside the program.
set(system_dlls kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll ucrtbase.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  string(APPEND failures "\n  imports: found no DLL imports at all")
endif()
set(dlls "")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  list(APPEND dlls "${dll}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-")
    string(APPEND failures "\n  imports: ${dll} is not a system DLL")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${PROGRAM}:${failures}")
endif()
list(JOIN dlls ", " dlls)
get_filename_component(name "${PROGRAM}" NAME)
message("MEASURED: ${name} is a ${FORMAT} console program, importing ${dlls}")
