# What a program that reads nothing of the world may ask of the kernel, and the judge of a trace
# (`strace -f`, so its whole process tree) against that list. The list is by kind of call and by
# path, not a transcript, so that it holds whatever C library, C++ library and linker built the
# program: glibc 2.36 and 2.41, libstdc++ and libc++, dynamic and static, LTO or not; and musl,
# whose recorded runs the runner's proofs judge (traces/), as no machine here has it. What it
# allows:
# - the dynamic loader: glibc's probe of /etc/ld.so.preload and its cache, musl's file of the
#   folders it searches (/etc/ld-musl-<arch>.path), and the program's own libraries (those the
#   program needs, and those they need in turn, by file name), opened read-only or missing, as a
#   loader that tries each folder in turn finds them, then read, mapped and closed;
# - memory: the heap, anonymous mappings and the protection of what is mapped;
# - the C runtime's start-up, each call of which is the process asking about or setting up
#   itself (below, call by call);
# - on stdout and stderr alone: writes, and on stdout the questions a C library asks to pick a
#   buffering (glibc: what kind of file it is, whether it is a terminal; musl: the terminal's
#   size, once, right before its first write);
# - the program's own execve, first, and its end.
# Anything else fails the case, named by its line: another path opened, stat-ed, tested or read
# as a link; a process or a thread; a sleep or a wait; uname; a socket; getcwd; descriptor 0 in
# any call. Included by run_program.cmake, after launch.cmake, whose ELF reader it uses.

# Calls that read nothing outside the process and touch no descriptor, allowed whatever their
# arguments: the heap and anonymous memory (mmap is judged apart, by its descriptor);
# arch_prctl, which sets or reads the thread's own CPU state (the TLS register); set_tid_address
# and set_robust_list, where the kernel is to clear and find the thread's own locks; rseq, the
# per-thread area of the scheduler's restartable sequences (glibc 2.35 on); gettid, the
# calling thread's own id (libc++'s start-up asks for it); getrandom, the kernel's entropy,
# which glibc's malloc takes to randomise its heap and nothing prints; exit_group, the end.
set(calls_allowed_as_they_are brk munmap mprotect madvise mremap arch_prctl set_tid_address
                              set_robust_list rseq gettid getrandom exit_group)
# The files of the dynamic loaders' own that they read, by path: glibc's cache of the libraries'
# places, and the file that names the folders in which musl's loader looks for them, one for each
# processor (x86_64, aarch64, armhf, ...), which is often not there.
set(loader_files "^/etc/(ld\\.so\\.cache|ld-musl-[a-z0-9_-]+\\.path)$")
# Calls whose first argument is a descriptor, judged by it: stdout and stderr, or a file the
# loader holds open.
set(descriptor_calls
    read pread64 readv preadv preadv2 write writev pwrite64 pwritev pwritev2 fstat fstat64
    newfstatat fstatat64 statx ioctl close lseek _llseek fcntl fcntl64 dup dup2 dup3)

# Sets `out_var` to what kind of thing the call `call` does, of those a program that reads nothing
# never does, for the failure's message.
function(forbidden_kind call out_var)
  if(call MATCHES "^(clone|clone3|fork|vfork|execve|execveat)$")
    set(kind "a process or a thread created")
  elseif(call MATCHES "sleep|^(pause|alarm|poll|ppoll|select|pselect6|epoll_.*|wait4|waitid)$")
    set(kind "a sleep or a wait")
  elseif(call MATCHES "stat|^(access|faccessat|faccessat2|readlink|readlinkat|getdents64)$")
    set(kind "a path stat-ed, tested or read")
  elseif(call MATCHES "^(socket|socketpair|connect|bind|sendto|sendmsg|recvfrom|recvmsg)$")
    set(kind "a socket")
  else()
    set(kind "not a call of a program that reads nothing")
  endif()
  set(${out_var} "${kind}" PARENT_SCOPE)
endfunction()

# Records the trace's `line` as a call that a program reading nothing does not make, and why.
function(refuse_call line why)
  set_property(GLOBAL APPEND_STRING PROPERTY case_failures
                                             "\n  system call not allowed (${why}): ${line}")
endfunction()

# Sets `out_var` to the lines of the trace `text`, a list. A semicolon would split a line there: it
# is shown as strace -x shows a byte. And a list does not split between brackets that an element
# opened: strace cuts a string at 32 bytes, which may cut a path between its brackets, as the
# program's own name in the execve's arguments, "/tmp/my [1]"..., into "/tmp/my ["..., and that
# would join the lines after it into one. Each bracket is held as a control character, which strace
# never writes, until trace_line() gives the line back its brackets.
function(trace_lines text out_var)
  string(REPLACE ";" "\\x3b" text "${text}")
  string(ASCII 1 open_bracket)
  string(ASCII 2 close_bracket)
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REGEX MATCHALL "[^\n]+" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the line `line` of trace_lines() with its brackets.
function(trace_line line out_var)
  string(ASCII 1 open_bracket)
  string(ASCII 2 close_bracket)
  string(REPLACE "${open_bracket}" "[" line "${line}")
  string(REPLACE "${close_bracket}" "]" line "${line}")
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# Judges the trace `calls_file` of the last run, as the list at the top of this file says, with
# the program's libraries worked out from its ELF file. Sets `calls`, `call_kinds` and
# `libraries` in the caller: how many calls the trace holds, how many kinds of call, and the
# libraries mapped.
function(check_system_calls)
  has_dynamic_loader("${PROGRAM}" dynamic)
  elf_needed("${PROGRAM}" needed)
  judge_system_calls("${calls_file}" "${PROGRAM}" ${dynamic} "${needed}")
  set(calls ${calls} PARENT_SCOPE)
  set(call_kinds ${call_kinds} PARENT_SCOPE)
  set(libraries "${libraries}" PARENT_SCOPE)
endfunction()

# Judges the trace in the file `calls_file` of a run of `program`, which names a dynamic loader
# when `dynamic` is ON and needs the libraries `needed`; what a library that the trace shows the
# loader opening needs in turn is read from its file, where this machine has it. Sets `calls`,
# `call_kinds` and `libraries` in the caller, as check_system_calls() does.
function(judge_system_calls calls_file program dynamic needed)
  if(NOT EXISTS "${calls_file}")
    refuse_call("no trace" "strace wrote none to ${calls_file}")
    return()
  endif()
  file(READ "${calls_file}" trace)
  trace_lines("${trace}" lines)
  # The descriptors the loader holds open on its cache or a library, which it may read and map.
  set(loader_fds "")
  set(kinds "")
  set(mapped "")
  set(count 0)
  set(first ON)
  # Whether stdout has been written to, whether its size was asked, and the line of that question
  # while the call right after it is still to come.
  set(written OFF)
  set(size_asked OFF)
  set(size_question "")
  foreach(line IN LISTS lines)
    trace_line("${line}" line)
    # With -f, each line starts with the process's id. A line that is no finished call (a
    # signal, a call another process interrupted) has no place in a run of one process either.
    if(NOT line MATCHES "^([0-9]+ +)?([a-z0-9_]+)\\((.*)\\) += (.*)$")
      refuse_call("${line}" "not a call that ended")
      continue()
    endif()
    set(call "${CMAKE_MATCH_2}")
    set(arguments "${CMAKE_MATCH_3}")
    set(result "${CMAKE_MATCH_4}")
    math(EXPR count "${count} + 1")
    list(APPEND kinds ${call})
    set(fd "")
    if(call IN_LIST descriptor_calls AND arguments MATCHES "^([0-9]+)(,|$)")
      set(fd "${CMAKE_MATCH_1}")
    endif()
    if(NOT size_question STREQUAL "")
      if(NOT (fd STREQUAL "1" AND call MATCHES "^writev?$"))
        refuse_call("${size_question}" "stdout's size asked, and no write to stdout right after")
      endif()
      set(size_question "")
    endif()
    if(first)
      # The program itself, started by strace, as the case named it.
      set(first OFF)
      if(NOT call STREQUAL "execve" OR NOT arguments MATCHES "^\"([^\"]*)\"" OR NOT CMAKE_MATCH_1
                                                                                STREQUAL program
         OR NOT result STREQUAL "0")
        refuse_call("${line}" "the first call must be the program's own execve")
      endif()
    elseif(call IN_LIST calls_allowed_as_they_are)

    elseif(call MATCHES "^mmap2?$")
      # Anonymous memory, or a private copy of a file the loader holds open.
      string(REGEX MATCH "^[^,]*, [^,]*, [^,]*, ([^,]*), (-?[0-9]+), " fields "${arguments}")
      set(map_flags "${CMAKE_MATCH_1}")
      set(map_fd "${CMAKE_MATCH_2}")
      if(fields STREQUAL "" OR NOT (map_fd EQUAL -1 AND map_flags MATCHES "MAP_ANONYMOUS")
         AND NOT (map_fd IN_LIST loader_fds AND map_flags MATCHES "^MAP_PRIVATE"))
        refuse_call("${line}" "a mapping of no library of the program's")
      endif()
    elseif(call STREQUAL "access")
      # The loader's probe for libraries to be loaded into every program.
      if(NOT arguments STREQUAL "\"/etc/ld.so.preload\", R_OK" OR NOT dynamic)
        refuse_call("${line}" "a path tested")
      endif()
    elseif(call MATCHES "^(open|openat)$")
      if(NOT arguments MATCHES "^(AT_FDCWD, )?\"([^\"]*)\", ([A-Z_|]+)$")
        refuse_call("${line}" "a path opened")
        continue()
      endif()
      set(path "${CMAKE_MATCH_2}")
      set(open_flags "${CMAKE_MATCH_3}")
      get_filename_component(file_name "${path}" NAME)
      if(NOT dynamic OR NOT open_flags MATCHES "^O_RDONLY(\\|O_CLOEXEC|\\|O_LARGEFILE)*$")
        refuse_call("${line}" "a path opened")
      elseif(path MATCHES "${loader_files}" OR file_name IN_LIST needed)
        if(result MATCHES "^([0-9]+)$")
          list(APPEND loader_fds ${CMAKE_MATCH_1})
          if(file_name IN_LIST needed)
            # What this library needs in turn is the loader's to open next.
            list(APPEND mapped "${file_name}")
            if(EXISTS "${path}")
              elf_needed("${path}" more)
              list(APPEND needed ${more})
              list(REMOVE_DUPLICATES needed)
            endif()
          endif()
        elseif(NOT result MATCHES "^-1 ENOENT ")
          refuse_call("${line}" "a library opened, that fails otherwise than by being missing")
        endif()
      else()
        refuse_call("${line}" "a path that names no library of the program's")
      endif()
    elseif(call STREQUAL "futex")
      # Its first argument is an address. A wake with no waiter is the C++ runtime's once-only
      # start-up; any wait, timed or not, is refused.
      if(NOT arguments MATCHES "^0x[0-9a-f]+, FUTEX_WAKE(_PRIVATE)?, ")
        refuse_call("${line}" "a wait")
      endif()
    elseif(call STREQUAL "prlimit64")
      # glibc's start-up reads, and never sets, the process's own stack limit.
      if(NOT arguments MATCHES "^0, RLIMIT_STACK, NULL, ")
        refuse_call("${line}" "a limit set, or another process's")
      endif()
    elseif(call STREQUAL "getrlimit" AND arguments MATCHES "^RLIMIT_STACK, ")

    elseif(call MATCHES "^readlink(at)?$" AND NOT dynamic AND arguments MATCHES
                                                              "^(AT_FDCWD, )?\"/proc/self/exe\", ")
      # A statically linked glibc program asks for its own path as it starts
      # (_dl_non_dynamic_init), for the $ORIGIN of what it might load later.
    elseif(fd STREQUAL "")
      # A path, a process, a clock, a signal, a socket, or a call on no descriptor of the ones
      # below.
      forbidden_kind(${call} kind)
      refuse_call("${line}" "${kind}")
    elseif(fd STREQUAL "1")
      # stdout: the writes, and what a C library asks to choose its buffering. glibc asks what kind
      # of file it is and, of a device, whether it is a terminal. musl's stdio asks the terminal's
      # size instead, once, as it makes its first write, which follows at once; so a question of
      # the program's own, which comes before the C library's or after a write, is refused.
      if(call MATCHES "^writev?$")
        set(written ON)
      elseif(call STREQUAL "ioctl" AND arguments MATCHES "^1, TIOCGWINSZ, ")
        if(written OR size_asked)
          refuse_call("${line}" "stdout's size asked again, or after a write to it")
        else()
          set(size_question "${line}")
        endif()
        set(size_asked ON)
      elseif(NOT call MATCHES "^(fstat|fstat64)$"
             AND NOT (call MATCHES "^(newfstatat|fstatat64|statx)$" AND arguments MATCHES
                                                                        "^1, \"\", .*AT_EMPTY_PATH")
             AND NOT (call STREQUAL "ioctl" AND arguments MATCHES "^1, TCGETS2?, "))
        refuse_call("${line}" "not a write to stdout, or a question about it")
      endif()
    elseif(fd STREQUAL "2")
      # stderr: the writes alone. Unbuffered, it needs no question to choose a buffering, so a
      # question about it would be the program's own: whether it is a terminal, say.
      if(NOT call MATCHES "^(write|writev)$")
        refuse_call("${line}" "not a write to stderr")
      endif()
    elseif(fd IN_LIST loader_fds)
      # The loader reads its cache and each library's headers, and then lets go of it.
      if(call STREQUAL "close")
        list(REMOVE_ITEM loader_fds ${fd})
      elseif(NOT call MATCHES "^(read|pread64|fstat|fstat64)$"
             AND NOT (call MATCHES "^(newfstatat|fstatat64|statx)$"
                      AND arguments MATCHES "^[0-9]+, \"\", .*AT_EMPTY_PATH"))
        refuse_call("${line}" "not a read of a library")
      endif()
    else()
      refuse_call("${line}" "descriptor ${fd}, which is neither stdout, stderr nor a library's")
    endif()
  endforeach()
  if(first)
    refuse_call("an empty trace" "not even the program's execve")
  endif()
  if(NOT size_question STREQUAL "")
    refuse_call("${size_question}" "stdout's size asked, and no write to stdout right after")
  endif()
  list(REMOVE_DUPLICATES kinds)
  list(LENGTH kinds kind_count)
  set(calls ${count} PARENT_SCOPE)
  set(call_kinds ${kind_count} PARENT_SCOPE)
  set(libraries "${mapped}" PARENT_SCOPE)
endfunction()
