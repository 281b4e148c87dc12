// How a case starts its program: the wrappers around it (the emulator, strace, valgrind, the
// launcher), its environment, the file it starts from, and the stdin, stdout, stderr and working
// directory it gets; and the start itself, on a POSIX machine and on Windows.
#ifndef RUNNER_START_H
#define RUNNER_START_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "judges.h"
#include "needs.h"
#include "settings.h"
#include "verdict.h"

namespace runner {

// One start of a process.
struct start {
  enum class input { inherited, file };
  enum class output { file, pipe, null_device, full_device, none };
  std::vector<std::string> command;  // argv; command[0] is a path, or a name looked up on PATH
  // Set over the runner's own environment; an empty value unsets, as set(ENV{...} "") does.
  std::vector<std::pair<std::string, std::string>> environment;
  input in = input::inherited;
  std::string stdin_path;
  output out = output::file;  // pipe: a pipe the runner reads into stdout_path; none: left to
  std::string stdout_path;    //   the launcher, which the command then starts with
  std::string stderr_path;
  std::string working_directory;  // "" for the runner's own
  // Long enough for any platform's start-up, wine's included.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// Starts the process, waits for it (stopping it and what it started at its timeout) and returns
// its exit status in the words of run_result::status; where a file it is given cannot be opened,
// its working directory entered or its command started, the system's words for why ("No such
// file or directory"), as execute_process gives them. Throws std::runtime_error where the runner
// cannot start processes at all (no pipe, no fork) or is asked for what its platform lacks.
std::string run_process(const start& s);

// The words for a process that signal `number` ended, as execute_process gives them.
std::string signal_status(int number);

// The words for a Windows process's exit code, as execute_process gives them on a Windows host:
// an exception's name (or "Exit code 0x...\n" for one it does not name), else a signed number.
std::string windows_exit_status(std::uint32_t code);

// The command line from which a Windows program's C runtime splits `command` as its argv, each
// argument quoted where it must be, an empty one included.
std::string windows_command_line(const std::vector<std::string>& command);

// The MD5 digest of `bytes`, as 32 lower-case hex digits.
std::string md5_hex(std::string_view bytes);

// The case's own files, in WORK_DIR, named by NAME.
struct case_files {
  std::string stdout_file, stderr_file, writes_trace, calls_trace, stdin_file, valgrind_log,
      working_directory;
};
case_files files_of(const settings& s);

// Where PROGRAM_FILE copy puts the copy of the program, in a folder of its own.
std::string program_copy(const settings& s);

// How a case's settings start its program, with `environment` added to what they set: the
// command, its wrappers in front, and its streams. Throws usage_error for a value an option does
// not have, or settings that ENVIRONMENT empty leaves no room for.
start start_of(const settings& s, const machine& m,
               const std::vector<std::pair<std::string, std::string>>& environment);

// Runs the case's program once as its options say, with `environment` added to what they set
// (the sweeps' allocator settings), and returns what it left behind; what the start itself must
// leave (a working directory still empty, the text stdout appended to, which must then hold
// `due_stdout` after it) is judged into `v`.
run_result run_once(const settings& s, const machine& m,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    std::string_view due_stdout, verdict& v);

// Removes the locale variables from the runner's own environment, so that no program, and no
// tool whose words the runner reads, takes the locale of whoever runs the tests.
void forget_callers_locale();

}  // namespace runner

#endif
