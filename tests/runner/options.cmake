# The runner's options, each written once: its name, its kind, the entry points that take it, its
# default and what it means. add_case.cmake reads them to give each kind of case its keywords, and
# the build writes them as the header through which the runner's C++ names them and takes their
# defaults (write_options_header, below).
#
# `runner_option(<name> <kind> <takers> [<default>])`:
#   kind    FLAG (ON, or not given), VALUE or LIST (whose empty elements count: "" is an argument)
#   takers  a list of the entry points that take it, by their names (run_program, sweep,
#           prove_option, as entries.h names them); or case, for what the build gives every case
#           itself
#   default what an entry point takes when the option is not given; none when left out

function(runner_option name kind takers)
  set_property(GLOBAL APPEND PROPERTY runner_options ${name})
  set_property(GLOBAL PROPERTY runner_option_${name}_kind ${kind})
  set_property(GLOBAL PROPERTY runner_option_${name}_takers ${takers})
  if(ARGC GREATER 3)
    set_property(GLOBAL PROPERTY runner_option_${name}_default "${ARGV3}")
  endif()
endfunction()

# What every case is given by the build:
# the program under test;
runner_option(PROGRAM VALUE case)
# what runs it when it was built for another platform (may be empty);
runner_option(EMULATOR LIST case)
# the launcher (tests/launcher), a program of the machine that runs the tests, for the stdin,
# stdout and signals that execute_process cannot set up; not given where it could not be built;
runner_option(LAUNCHER VALUE case)
# the file that holds the program's whole listing, with \n line ends;
runner_option(EXPECT_STDOUT VALUE case)
# LF or CRLF: the line end of a text stream on the program's platform;
runner_option(NEWLINE VALUE case LF)
# ON when the program is a Windows executable;
runner_option(TARGET_WINDOWS FLAG case)
# ON when it is built with the sanitizers, whose runtimes read /proc/self/maps and more;
runner_option(SANITIZED FLAG case)
# where the case may keep its files, and its name, for those files.
runner_option(WORK_DIR VALUE case)
runner_option(NAME VALUE case)

# What the case needs of the machine: strace, valgrind, dev-full, sigpipe (a platform that has
# it). A case whose needs are not met reports SKIPPED, with the reason.
runner_option(NEEDS LIST run_program)
# The program's arguments (in a sweep, those of every run).
runner_option(ARGUMENTS LIST "run_program;sweep")
# The name the program is invoked as, its argv[0], when that is not the program's path: another
# name, an empty one, or a relative path. A list of that one name, so that an empty name is one.
runner_option(INVOKED_AS LIST run_program)
# The program's stdin: inherited from ctest; closed; open-pipe, a pipe that delivers nothing and
# whose writer stays open until the program has ended; text, a file of a few lines; or terminal,
# a terminal on which no key is ever pressed (stdout's, when that is one too).
runner_option(STDIN VALUE run_program inherited)
# The program's stdout: file; pipe; dev-full; dev-null, the device that discards what it is
# given, so that stdout is not judged, only stderr and the exit status; append, a file that
# already holds a line of text, opened to append, which must then hold that text followed by
# what is due; closed; reader-gone, a pipe whose reader has gone before the program starts; or
# terminal, a new terminal, whose output is then judged with the terminal's own line ends (CR LF).
runner_option(STDOUT VALUE run_program file)
# The program's stderr: file; or terminal, stdout's terminal, where what it writes is judged
# with stdout's bytes, so that nothing must be written there.
runner_option(STDERR VALUE run_program file)
# COLUMNSxROWS: the size of the terminal that STDIN or STDOUT terminal opens, which is 0x0, as a
# new terminal's, when not given.
runner_option(TERMINAL_SIZE VALUE run_program)
# ON: start the program with SIGPIPE ignored (Windows has no SIGPIPE).
runner_option(IGNORE_SIGPIPE FLAG run_program)
# The program's environment: inherited from ctest, less the caller's locale, as every case's is;
# or empty, none at all (under qemu, but for the settings the emulator itself gives the program).
runner_option(ENVIRONMENT VALUE run_program inherited)
# The program's file: built, the one the build made; or copy, a copy of it under another file
# name, in a folder of its own in the machine's temporary folder, outside the build tree, started
# by that path.
runner_option(PROGRAM_FILE VALUE run_program built)
# unlimited: the program starts with no limit on the size of its stack, or, where the machine lets
# no unprivileged process lift it, with the limit raised to the hard one.
runner_option(STACK_LIMIT VALUE run_program)
# The locale that LC_ALL and LANG name for the program: comma, one of the machine's whose decimal
# point is a comma; or missing, one that the machine does not have. Without it, the program's
# environment holds neither, nor any LC_ variable, whatever the caller's holds (a traced case
# names a locale of its own, below).
runner_option(LOCALE VALUE run_program)
# The program's working directory: inherited from ctest; empty, a new, empty one, which must
# still be empty afterwards; or deleted, one removed just before the program starts in it.
runner_option(WORKING_DIRECTORY VALUE run_program inherited)
# ON: run it under valgrind memcheck, which must find no error, see the program's allocations,
# and no block left allocated at the end but those that SUPPRESSIONS accepts; stdout is not
# judged then. SUPPRESSIONS is a valgrind suppressions file for the blocks the program leaves to
# the end of the process on purpose, KEPT_BLOCKS exactly how many there are.
runner_option(MEMCHECK FLAG run_program)
runner_option(SUPPRESSIONS VALUE run_program)
runner_option(KEPT_BLOCKS VALUE run_program 0)
# ON: also demand that each write to stdout carries exactly one whole line.
runner_option(TRACE_WRITES FLAG run_program)
# ON: also run it under strace -f and demand that its whole process tree makes only the system
# calls of a program that reads nothing of the world (system_calls.cpp holds the list). LC_ALL
# and LANG name a locale that the machine has (C.UTF-8 where it is there), so that a program
# that takes its locale from the environment opens that locale's files, which the list refuses.
runner_option(TRACE_CALLS FLAG run_program)
# n: the nth write to stdout fails with ENOSPC (stdout is then a file).
runner_option(FAIL_WRITE VALUE run_program)
# How many runs must give the very same result.
runner_option(RUNS VALUE run_program 1)
# How many of the listing's first lines are due on stdout, or all of them.
runner_option(EXPECT_LINES VALUE run_program all)
# The one line due on stderr, without its line end (empty: nothing at all), and the exit status
# due, or the signal that must end the program, named as CMake names it (SIGPIPE); in a sweep,
# those due when an allocation fails.
runner_option(EXPECT_STDERR VALUE "run_program;sweep" "")
runner_option(EXPECT_STATUS VALUE "run_program;sweep" 0)
# Which copy of the program the sweep runs, by what fails in it: new, the Nth operator new, once;
# or malloc, every allocation from the Nth on, malloc's included, as when memory runs out.
runner_option(ALLOCATOR VALUE sweep)
# How many allocations the sweep of ALLOCATOR new must find (not given: any number).
runner_option(ALLOCATIONS VALUE sweep)
# How many of the listing's first lines are due when an allocation fails: with ALLOCATOR new, when
# the 1st, the 2nd, ... fails (the last entry holds for every later one); with ALLOCATOR malloc,
# the counts a run may end with, in the order the program reaches them.
runner_option(LINES_WHEN_FAILED LIST sweep)
# With ALLOCATOR malloc, when memory is exhausted from the start, so that not even the runtime's
# own first allocation succeeds: the stderr line and the status due then, where they differ from
# EXPECT_STDERR and EXPECT_STATUS.
runner_option(EXHAUSTED_STDERR VALUE sweep)
runner_option(EXHAUSTED_STATUS VALUE sweep)

# What a proof of an option (prove.cpp) takes besides the options of the entry point it
# runs, which it takes too: the entry point; the patterns that the probe's report must match, in
# order; a pattern that the entry point's output must match as it fails (not given: it must pass);
# and ON to run the entry point with nothing on its PATH.
runner_option(ENTRY VALUE prove_option)
runner_option(REPORT_SAYS LIST prove_option)
runner_option(FAILS_WITH VALUE prove_option)
runner_option(WITHOUT_TOOLS FLAG prove_option)

# `runner_keywords(<taker> <flags> <values> <lists>)`: sets those three variables in the caller to
# the names of the options of each kind that `taker` takes; prove_option takes every entry point's
# options too.
function(runner_keywords taker flags_var values_var lists_var)
  set(FLAG "")
  set(VALUE "")
  set(LIST "")
  get_property(names GLOBAL PROPERTY runner_options)
  foreach(name IN LISTS names)
    get_property(takers GLOBAL PROPERTY runner_option_${name}_takers)
    if(taker IN_LIST takers OR (taker STREQUAL "prove_option" AND NOT takers STREQUAL "case"))
      get_property(kind GLOBAL PROPERTY runner_option_${name}_kind)
      list(APPEND ${kind} ${name})
    endif()
  endforeach()
  set(${flags_var} "${FLAG}" PARENT_SCOPE)
  set(${values_var} "${VALUE}" PARENT_SCOPE)
  set(${lists_var} "${LIST}" PARENT_SCOPE)
endfunction()

# `write_options_header(<file>)`: writes the registry as the runner's C++ reads it: `option`, an
# enumerator for each option by its name, and `options`, each one's name, kind and default, in
# the registry's order. Code that names an option the registry no longer has does not compile.
function(write_options_header file)
  get_property(names GLOBAL PROPERTY runner_options)
  set(enumerators "")
  set(rows "")
  foreach(name IN LISTS names)
    get_property(kind GLOBAL PROPERTY runner_option_${name}_kind)
    string(TOLOWER "${kind}" kind)
    get_property(has_default GLOBAL PROPERTY runner_option_${name}_default SET)
    get_property(default GLOBAL PROPERTY runner_option_${name}_default)
    if(has_default)
      set(has_default true)
    else()
      set(has_default false)
    endif()
    string(APPEND enumerators "  ${name},\n")
    string(APPEND rows "    {option::${name}, \"${name}\", option_kind::${kind}, ${has_default}, "
           "\"${default}\"},\n")
  endforeach()
  string(CONCAT text
                "// Written by the build from tests/runner/options.cmake, the registry of the "
                "runner's options.\n#ifndef RUNNER_OPTIONS_H\n#define RUNNER_OPTIONS_H\n\n"
                "namespace runner {\n\nenum class option_kind { flag, value, list };\n\n"
                "enum class option {\n${enumerators}};\n\nstruct option_info {\n"
                "  option id;\n  const char* name;\n  option_kind kind;\n  bool has_default;\n"
                "  const char* default_value;\n};\n\ninline constexpr option_info options[] = {\n"
                "${rows}};\n\n}  // namespace runner\n\n#endif\n")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
endfunction()
