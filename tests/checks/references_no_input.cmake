# Checks that a program's own objects name none of the functions and objects through which a
# program reads its surroundings: the environment, files, and stdin. No run can show that a
# program never reads a variable whose name no test can guess; its objects can. Each object's
# symbols are listed with the toolchain's nm, demangled, and matched against the lists below.
# Run with `cmake -DNM=<nm, or empty> -DOBJECTS=<object files> -DNAME=<case> -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

if(NOT NM)
  message("SKIPPED: the toolchain has no nm to list the objects' symbols with")
  message(FATAL_ERROR "${NAME} skipped")
endif()

# C names, matched whole, without the decorations below: the C library's and the Windows API's.
set(environment
    getenv secure_getenv environ wgetenv getenv_s wgetenv_s dupenv_s wdupenv_s wenviron p__environ
    p__wenviron GetEnvironmentVariableA GetEnvironmentVariableW GetEnvironmentStrings
    GetEnvironmentStringsA GetEnvironmentStringsW ExpandEnvironmentStringsA
    ExpandEnvironmentStringsW)
set(files
    fopen fopen64 fopen_s wfopen wfopen_s fsopen wfsopen freopen freopen64 open open64 open_2
    openat openat64 openat_2 wopen sopen wsopen creat creat64 opendir fdopendir CreateFileA
    CreateFileW CreateFile2 OpenFile)
set(stdin
    stdin scanf fscanf vscanf vfscanf wscanf fwscanf vwscanf vfwscanf isoc99_scanf isoc99_fscanf
    isoc99_vscanf isoc99_vfscanf isoc23_scanf isoc23_fscanf isoc23_vscanf isoc23_vfscanf getchar
    getchar_unlocked getc getc_unlocked IO_getc fgetc fgetc_unlocked fgets fgets_unlocked gets
    gets_s getwchar getwc fgetwc fgetws getline getdelim read read_chk readv pread pread64 ReadFile
    ReadConsoleA ReadConsoleW ReadConsoleInputA ReadConsoleInputW getch getche kbhit)
# C++ names, matched anywhere in the demangled name: std::cin and std::wcin (in libc++'s inline
# namespace too), the file streams, and the file system library.
set(cxx "std::(__[a-z0-9_]+::)?w?cin$" "std::(__[a-z0-9_]+::)?basic_(i|o)?fstream<"
        "std::(__[a-z0-9_]+::)?basic_filebuf<" "std::(__[a-z0-9_]+::)?filesystem::")

list(JOIN environment "|" environment)
list(JOIN files "|" files)
list(JOIN stdin "|" stdin)
# Decorations a C name may carry: leading underscores (32-bit Windows adds one to every C name,
# Microsoft's C library starts many with one, glibc's fortified and ISO variants with two), a DLL
# import's __imp_, and the @<bytes> of a 32-bit Windows API function.
set(decorated "^(__imp_)?_*(${environment}|${files}|${stdin})(@[0-9]+)?$")
list(JOIN cxx "|" cxx)

set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" -C "${object}" OUTPUT_VARIABLE symbols ERROR_VARIABLE problem
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NAME}: ${NM} cannot list the symbols of ${object}:\n${problem}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  foreach(line IN LISTS lines)
    # nm's line: an address (blank when undefined), a one-letter kind, the name.
    if(NOT line MATCHES "^[0-9a-fA-F ]* [A-Za-z?-] (.+)$")
      continue()
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    if(symbol MATCHES "${decorated}" OR symbol MATCHES "${cxx}")
      get_filename_component(file "${object}" NAME)
      list(APPEND found "${file}: ${symbol}")
    endif()
  endforeach()
endforeach()

if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " found)
  fail_with_list("the program's own code names what reads its surroundings" "\n  ${found}")
endif()
list(LENGTH OBJECTS count)
string(CONCAT measured "${count} objects of the program's own, none naming a function that "
              "reads the environment, a file or stdin")
end_case("${measured}")
