# Checks that a program's own objects name none of the functions and objects through which a
# program reads its surroundings: the environment, files, and stdin, and what tells it about the
# machine it runs on and how it was started, which a run may never show because the answer is the
# same on every machine the tests run on (the time, a random number, the processor, its limits),
# and a Windows console, written to past stdout, which no run of the suite has.
# No run can show that a program never reads a variable whose name no test can guess; its objects
# can. Each object's symbols are listed with the toolchain's nm, demangled, and matched against the
# lists below. Where the objects are x86 machine code, they are also disassembled, with the
# toolchain's objdump, for the instructions that ask the processor itself what no call does.
# Before it judges, it shows each of its ways on two objects of the same build, one known to pass
# and one known to fail.
# Run with `cmake -DNM=<nm, or empty> -DOBJDUMP=<objdump, or empty> -DX86=<ON when the target is
# x86> -DOBJECTS=<object files> [-DKNOWN_CLEAN=<object> -DKNOWN_READER=<object>] -DNAME=<case> -P`
# this file.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../verdict.cmake")

if(NOT NM)
  message("SKIPPED: the toolchain has no nm to list the objects' symbols with")
  message(FATAL_ERROR "${NAME} skipped")
endif()

# C names, matched whole, without the decorations below: the C library's and the Windows API's.
# The environment, under each of its names, and the program's own name and arguments, which a
# program reaches without main's parameters there.
set(environment
    getenv secure_getenv environ wgetenv getenv_s wgetenv_s dupenv_s wdupenv_s wenviron p__environ
    p__wenviron GetEnvironmentVariableA GetEnvironmentVariableW GetEnvironmentStrings
    GetEnvironmentStringsA GetEnvironmentStringsW ExpandEnvironmentStringsA
    ExpandEnvironmentStringsW program_invocation_name program_invocation_short_name progname
    progname_full libc_stack_end argc argv wargv p___argc p___argv p___wargv pgmptr wpgmptr
    get_pgmptr get_wpgmptr GetCommandLineA GetCommandLineW CommandLineToArgvW)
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
# The clocks, in their 64-bit time forms too (a 32-bit glibc's __clock_gettime64, MinGW's _time64,
# to which its time() is an inline call), which the vDSO answers on Linux without a system call.
set(clocks
    time time32 time64 clock clock_gettime clock_gettime64 gettimeofday gettimeofday64 timespec_get
    timespec_get64 timespec32_get timespec64_get ftime ftime32 ftime64 ftime_s ftime32_s ftime64_s
    GetSystemTime GetSystemTimeAsFileTime GetSystemTimePreciseAsFileTime GetLocalTime
    QueryPerformanceCounter QueryPerformanceFrequency GetTickCount GetTickCount64 timeGetTime
    QueryUnbiasedInterruptTime NtQuerySystemTime)
# Randomness, and the auxiliary vector, whose entries are the kernel's words to the program: its
# random bytes, its own file's path (AT_EXECFN), the processor's features, the page size.
set(chance getauxval getrandom getentropy arc4random arc4random_buf arc4random_uniform rand_s
           BCryptGenRandom SystemFunction036)
# The processor and the machine: which processor, its features (GCC's and clang's
# __builtin_cpu_supports and __builtin_cpu_is read __cpu_model), the process's and the thread's
# numbers, which a new PID namespace makes 1, the machine's size and name, and the limits.
set(machine
    sched_getcpu getcpu cpu_model cpu_features2 cpu_indicator_init gettid getpid getppid
    pthread_self pthread_getattr_np sysconf getpagesize get_nprocs get_nprocs_conf get_phys_pages
    get_avphys_pages uname gethostname getrlimit getrlimit64 prlimit prlimit64
    GetCurrentProcessorNumber GetCurrentProcessorNumberEx IsProcessorFeaturePresent GetSystemInfo
    GetNativeSystemInfo GetCurrentProcessId GetCurrentThreadId GetComputerNameA GetComputerNameW)
# The dynamic loader, through which a program reaches any function by a name no list can hold, and
# its own file; the kernel, through which syscall() reaches any system call by its number, whatever
# function of the C library would make it, and a program's own file is read by its link in /proc.
set(loader
    syscall readlink readlinkat dlopen dlmopen dlsym dlvsym dladdr dladdr1 dlinfo dl_iterate_phdr
    LoadLibraryA LoadLibraryW LoadLibraryExA LoadLibraryExW GetProcAddress GetModuleHandleA
    GetModuleHandleW GetModuleHandleExA GetModuleHandleExW GetModuleFileNameA GetModuleFileNameW)
# The locale, which the C library takes from LC_ALL, LANG and the LC_ variables, or on Windows
# from the user's settings.
set(locale
    setlocale wsetlocale newlocale uselocale create_locale wcreate_locale GetUserDefaultLCID
    GetUserDefaultLocaleName GetUserDefaultUILanguage GetSystemDefaultLCID GetThreadLocale
    GetLocaleInfoA GetLocaleInfoW GetLocaleInfoEx)
# What stdout or stderr is: a terminal and its size, a file and where it is written from. The C
# library asks some of it to pick a buffering; a program's own code has no need to.
set(descriptors
    isatty ttyname ttyname_r tcgetattr tcgetwinsize ioctl fcntl fcntl64 fstat fstat64 fstatat
    fstatat64 statx fxstat fxstat64 fxstatat fxstatat64 fstat32 fstati64 fstat64i32 ftell ftello
    ftello64 fgetpos fgetpos64 lseek lseek64 lseeki64 tell telli64 GetFileType GetConsoleMode
    GetConsoleScreenBufferInfo GetConsoleScreenBufferInfoEx GetFileSizeEx
    GetFileInformationByHandle GetFileInformationByHandleEx SetFilePointer SetFilePointerEx)
# The Windows console, spoken to past the C library's stdout: a program's own branch that only a
# console takes (WriteConsole, which formats nothing as stdout does) is one that no run of the
# suite sees, since no case's stdout is a console (under wine, a console is wine's own, written with
# control sequences of its own), so its objects must not name one; conio's writes go the same way.
set(console
    GetStdHandle WriteConsoleA WriteConsoleW WriteConsoleOutputA WriteConsoleOutputW
    WriteConsoleOutputCharacterA WriteConsoleOutputCharacterW WriteConsoleOutputAttribute
    WriteConsoleInputA WriteConsoleInputW SetConsoleMode SetConsoleTextAttribute SetConsoleCP
    SetConsoleOutputCP GetConsoleCP GetConsoleOutputCP GetConsoleWindow AllocConsole AttachConsole
    FreeConsole CreateConsoleScreenBuffer SetConsoleActiveScreenBuffer cputs cputws cprintf
    cwprintf putch putwch)
# C++ names, matched anywhere in the demangled name (in libc++'s inline namespace too): std::cin
# and std::wcin, the file streams, the file system library, stdout's position; the clocks' now()
# (libstdc++'s in its _V2 namespace) and the time zones; std::random_device; the processor count;
# a global locale, a locale made from a name (which reads the environment for ""), and a facet
# made from a name.
set(std "std::(__[a-z0-9_]+::)?")
set(cxx
    "${std}w?cin$" "${std}basic_(i|o)?fstream<" "${std}basic_filebuf<" "${std}filesystem::"
    "${std}basic_ostream<.*>::tellp\\(" "${std}chrono::(_V2::)?[a-z_]+::now\\("
    "${std}chrono::(current_zone|get_tzdb|get_tzdb_list|reload_tzdb|locate_zone)\\("
    "${std}random_device::" "${std}thread::hardware_concurrency\\(" "${std}locale::global\\("
    "${std}locale::locale\\((char const\\*|std::[^,]*string)"
    "${std}locale::locale\\(${std}locale const&, (char const\\*|std::[^,]*string)"
    "${std}[a-z_]+_byname<")

set(c_names ${environment} ${files} ${stdin} ${clocks} ${chance} ${machine} ${loader} ${locale}
            ${descriptors} ${console})
list(JOIN c_names "|" c_names)
# Decorations a C name may carry: leading underscores (32-bit Windows adds one to every C name,
# Microsoft's C library starts many with one, glibc's fortified and ISO variants with two), a DLL
# import's __imp_, and the @<bytes> of a 32-bit Windows API function.
set(decorated "^(__imp_)?_*(${c_names})(@[0-9]+)?$")

# The x86 instructions that ask the processor itself: its cycle counter (rdtsc, rdtscp), its
# random numbers (rdrand, rdseed), its identity and features (cpuid, xgetbv), and the number of
# the processor the thread runs on (rdpid); and those that ask the kernel, a system call made by
# the program's own code, past every name of the C library's (syscall, sysenter, int $0x80). In
# objdump's lines, "address: mnemonic operands", with any prefix before the mnemonic and, as
# LLVM's objdump writes some, a suffix of the operand's size after it (rdrandl).
set(instructions rdtsc rdtscp rdrand rdseed cpuid xgetbv rdpid syscall sysenter "int $0x80")
set(mnemonics "")
foreach(instruction IN LISTS instructions)
  string(REPLACE "$" "\\$" instruction "${instruction}")
  string(REPLACE " " "[ \t]+" instruction "${instruction}")
  list(APPEND mnemonics "${instruction}")
endforeach()
list(JOIN mnemonics "|" mnemonics)
set(asks_processor "^ *[0-9a-f]+:[ \t]+(.*[ \t])?(${mnemonics})[wlq]?([ \t]|$)")

# Sets symbols_of_<object> to nm's listing of each object named, where one nm lists them all: nm
# loads every linker plugin of the toolchain's each time it starts (LLVM's takes in the whole of
# LLVM), which costs far more than reading a few objects. An object whose listing it does not give
# is listed alone, as is every one where nm fails, so that nm's words are those of the object it
# cannot read.
function(list_symbols)
  execute_process(COMMAND "${NM}" -C ${ARGN} OUTPUT_VARIABLE rest ERROR_QUIET
                  RESULT_VARIABLE result)
  list(LENGTH ARGN count)
  if(NOT result EQUAL 0)
    return()
  elseif(count EQUAL 1)
    set("symbols_of_${ARGN}" "${rest}" PARENT_SCOPE)
    return()
  endif()
  # Each object's listing follows a blank line and a line of its path and a colon, in their order.
  set(previous "")
  foreach(object IN LISTS ARGN)
    set(heading "\n${object}:\n")
    string(FIND "${rest}" "${heading}" start)
    if(start EQUAL -1)
      return()
    elseif(NOT previous STREQUAL "")
      string(SUBSTRING "${rest}" 0 ${start} symbols)
      set("symbols_of_${previous}" "${symbols}" PARENT_SCOPE)
    endif()
    string(LENGTH "${heading}" length)
    math(EXPR start "${start} + ${length}")
    string(SUBSTRING "${rest}" ${start} -1 rest)
    set(previous "${object}")
  endforeach()
  set("symbols_of_${previous}" "${rest}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to what the symbols of `object` name of the lists above, as "<file>: <symbol>"
# lines, and `problem_var` to nm's words when nm cannot list them, or to nothing.
function(named_symbols object out_var problem_var)
  set(${problem_var} "" PARENT_SCOPE)
  set(found "")
  if(DEFINED "symbols_of_${object}")
    set(symbols "${symbols_of_${object}}")
  else()
    execute_process(COMMAND "${NM}" -C "${object}" OUTPUT_VARIABLE symbols ERROR_VARIABLE problem
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      set(${problem_var} "${NM} ended with ${result}: ${problem}" PARENT_SCOPE)
    endif()
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  get_filename_component(file "${object}" NAME)
  # nm's line: an address (blank when undefined), a one-letter kind, the name.
  set(line_pattern "^[0-9a-fA-F ]* [A-Za-z?-] (.+)$")
  list(FILTER lines INCLUDE REGEX "${line_pattern}")
  list(TRANSFORM lines REPLACE "${line_pattern}" "\\1" OUTPUT_VARIABLE names)
  # One pattern at a time over all the names, as list(FILTER) compiles each once, and a regular
  # expression of CMake's holds at most nine groups.
  set(named "")
  foreach(pattern IN ITEMS "${decorated}" ${cxx})
    set(hits ${names})
    list(FILTER hits INCLUDE REGEX "${pattern}")
    list(APPEND named ${hits})
  endforeach()
  if(named)
    foreach(symbol IN LISTS names)
      if(symbol IN_LIST named)
        list(APPEND found "${file}: ${symbol}")
      endif()
    endforeach()
  endif()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the instructions of `object` that ask the processor or the kernel, as
# "<file>: the instruction <instruction>" lines, and `unread_var` to why no disassembler here
# reads its machine code, or to nothing.
find_program(LLVM_OBJDUMP llvm-objdump)
function(asking_instructions object out_var unread_var)
  set(${out_var} "" PARENT_SCOPE)
  set(${unread_var} "" PARENT_SCOPE)
  get_filename_component(file "${object}" NAME)
  set(code "")
  foreach(disassembler IN ITEMS "${OBJDUMP}" "${LLVM_OBJDUMP}")
    if(disassembler)
      execute_process(COMMAND "${disassembler}" -d --no-show-raw-insn "${object}"
                      OUTPUT_VARIABLE code ERROR_VARIABLE problem RESULT_VARIABLE result)
      if(result EQUAL 0 AND code MATCHES "\nDisassembly of section ")
        break()
      endif()
      # GCC's LTO objects without machine code beside their intermediate code disassemble to
      # nothing.
      set(code "")
      string(REGEX REPLACE "\n.*" "" problem "${problem}")
    endif()
  endforeach()
  if(code STREQUAL "")
    # clang's LTO objects are LLVM bitcode, which no objdump reads: their machine code is made
    # only as the program is linked.
    file(READ "${object}" magic LIMIT 4 HEX)
    if(magic MATCHES "^(4243c0de|dec0170b)$")
      set(problem "it is LLVM bitcode, of clang's link-time optimisation, not machine code")
    elseif(problem STREQUAL "")
      set(problem "no section of machine code in it")
    endif()
    set(${unread_var} "no disassembler here reads ${file}: ${problem}" PARENT_SCOPE)
    return()
  endif()
  set(found "")
  string(REGEX MATCHALL "[^\n]+" lines "${code}")
  list(FILTER lines INCLUDE REGEX "${asks_processor}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ *([0-9a-f]+):[ \t]+" "" instruction "${line}")
    string(STRIP "${instruction}" instruction)
    list(APPEND found "${file}: the instruction ${instruction}")
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# The instructions, where the objects are x86 machine code that a disassembler reads. Where
# none can, that part is left out, saying why, and the symbols are still judged.
set(unread "")
if(NOT X86)
  set(unread "the objects are not x86 machine code")
elseif(NOT OBJDUMP)
  set(unread "the toolchain has no objdump to disassemble the objects with")
endif()

# The check's own ways first, with the same tools, on objects of this build known to pass and
# known to fail: KNOWN_CLEAN, which names nothing of the lists, and KNOWN_READER, which calls
# getenv and, as x86 code, runs rdtsc. An nm that cannot read this build's objects, or a
# disassembler that does not show what they hold, would otherwise pass every program.
list_symbols(${KNOWN_CLEAN} ${KNOWN_READER} ${OBJECTS})
if(KNOWN_CLEAN AND KNOWN_READER)
  get_filename_component(reader_file "${KNOWN_READER}" NAME)
  named_symbols("${KNOWN_CLEAN}" clean_found problem)
  if(problem STREQUAL "")
    named_symbols("${KNOWN_READER}" reader_found problem)
  endif()
  if(NOT problem STREQUAL "")
    method_fails("nm cannot list the symbols of this build's objects" "${problem}")
  elseif(clean_found OR NOT reader_found MATCHES "getenv")
    string(
      CONCAT why "nm does not list the symbols of this build's objects as this check reads "
             "them: of an object that calls getenv it found '${reader_found}', and of one that "
             "calls nothing, '${clean_found}'")
    method_fails("${why}" "")
  endif()
  if(unread STREQUAL "")
    asking_instructions("${KNOWN_CLEAN}" clean_found clean_unread)
    asking_instructions("${KNOWN_READER}" reader_found reader_unread)
    set(known_unread "${clean_unread}")
    if(known_unread STREQUAL "")
      set(known_unread "${reader_unread}")
    endif()
    if(known_unread MATCHES "LLVM bitcode")
      # As the program's own objects are, which the same reason keeps unread.
      set(unread "${known_unread}")
    elseif(NOT known_unread STREQUAL "")
      method_fails("the disassembler cannot read this build's objects" "${known_unread}")
    elseif(clean_found OR NOT reader_found MATCHES "rdtsc")
      string(
        CONCAT why "the disassembler does not show this build's machine code as this check "
               "reads it: in an object that runs rdtsc it found '${reader_found}', and in one that "
               "runs none, '${clean_found}'")
      execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${KNOWN_READER}"
                      OUTPUT_VARIABLE code ERROR_VARIABLE code)
      method_fails("${why}" "${code}")
    endif()
  endif()
endif()

set(found "")
foreach(object IN LISTS OBJECTS)
  named_symbols("${object}" object_found problem)
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "${NAME}: ${NM} cannot list the symbols of ${object}:\n${problem}")
  endif()
  list(APPEND found ${object_found})
endforeach()
foreach(object IN LISTS OBJECTS)
  if(unread)
    break()
  endif()
  asking_instructions("${object}" object_found unread)
  list(APPEND found ${object_found})
endforeach()

if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " found)
  fail_with_list("the program's own code names what reads its surroundings" "\n  ${found}")
endif()
list(LENGTH OBJECTS count)
string(CONCAT measured "${count} objects of the program's own, none naming a function that "
              "reads the environment, a file, stdin or the machine")
if(unread)
  set(instructions_measured "their instructions not checked: ${unread}")
else()
  list(JOIN instructions ", " instructions)
  set(instructions_measured
      "their machine code, disassembled: none of the instructions ${instructions}")
endif()
end_case("${measured}" "${instructions_measured}")
