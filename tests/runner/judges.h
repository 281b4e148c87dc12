// The judges of one run of a program: its stdout, stderr and exit status against what is due,
// the trace of its writes to stdout, and memcheck's log. Each is a function of bytes, and records
// what it finds wrong in a verdict.
#ifndef RUNNER_JUDGES_H
#define RUNNER_JUDGES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "verdict.h"

namespace runner {

// What a run leaves behind. `status` is the exit status in the words CMake's execute_process
// uses: a number ("0", "1"), or for a signal "SIGPIPE", "Subprocess aborted",
// "Segmentation fault", ..., or "Process terminated due to timeout".
struct run_result {
  std::string out;  // stdout's bytes, where stdout is a file the case reads back
  std::string err;
  std::string status;
};

// What is due of a run.
struct due {
  std::string out;
  std::size_t lines = 0;  // how many lines of the listing `out` holds
  std::string err;
  std::string status = "0";
};

// The first `lines` lines of `listing` (whose lines end with \n), or all of them when `lines` is
// std::string_view::npos, each ending with `stdout_eol`; `stderr_line` (none when empty) ending
// with `eol`.
due due_of(std::string_view listing, std::size_t lines, std::string_view stdout_eol,
           std::string_view stderr_line, std::string_view eol, std::string status);

// Compares a run with what is due: stderr first (where neither stream has a line that differs,
// what the program said there tells more than the lines of stdout it cut short), then stdout when
// `judge_stdout`, with a note naming `listing_path`, then the exit status. `run` (empty, or
// "run 2, against run 1: ") names the run in each mismatch.
void judge_run(const std::string& run, const run_result& got, const due& due_run, bool judge_stdout,
               const std::string& listing_path, verdict& v);

// Judges `trace`, strace's -xx trace of the writes (lines "write(1, \"\\x..\", n) = n" and
// writev's): every write ends in a line end, there are as many as lines due, and together they
// are the bytes due. A writev counts as one write of all its buffers. Returns how many writes.
std::size_t judge_writes(std::string_view trace, const due& due_run,
                         const std::string& listing_path, verdict& v);

// Judges memcheck's log of a run that ended with `status` (99: valgrind found an error): no
// error, at least one allocation seen, and exactly `kept_blocks` blocks left at the end.
void judge_memcheck(std::string_view log, const std::string& status, long kept_blocks,
                    const std::string& log_path, verdict& v);

}  // namespace runner

#endif
