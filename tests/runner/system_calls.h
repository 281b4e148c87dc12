// What a program that reads nothing of the world may ask of the kernel, and the judge of a trace
// (`strace -f`, so its whole process tree) against that list.
#ifndef RUNNER_SYSTEM_CALLS_H
#define RUNNER_SYSTEM_CALLS_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "verdict.h"

namespace runner {

struct calls_measured {
  std::size_t calls = 0;
  std::size_t kinds = 0;
  std::vector<std::string> libraries;  // the libraries mapped, by file name, in order
};

// Judges `trace`, the text strace -f -qq wrote for a run of `program`, which names a dynamic
// loader when `dynamic` and needs the libraries `needed` (file names). What a library that the
// trace shows the loader opening needs in turn is `needed_of(path)` (empty where this machine
// has no such file). Each call refused is recorded in `v` as a line "system call not allowed
// (<why>): <line>".
calls_measured judge_system_calls(
    std::string_view trace, std::string_view program, bool dynamic, std::vector<std::string> needed,
    const std::function<std::vector<std::string>(const std::string& path)>& needed_of, verdict& v);

// Judges the trace in the file `calls_file` of a run of the program at `program`, as
// judge_system_calls does, with what the program and its libraries need read from their ELF
// files. A missing trace is refused as "no trace".
calls_measured judge_system_calls_file(const std::string& calls_file, const std::string& program,
                                       verdict& v);

// What a trace that was allowed measured: "system calls: <n>, of <k> kinds, each allowed
// (libraries mapped: <names, or none>)".
std::string calls_measured_line(const calls_measured& measured);

}  // namespace runner

#endif
