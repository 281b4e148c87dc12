// The runner's entry points, one for each kind of case: each runs a program (or the probe) as
// the case's settings say and returns the text the case prints (its verdict, or what it measured).
#ifndef RUNNER_ENTRIES_H
#define RUNNER_ENTRIES_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "judges.h"
#include "settings.h"
#include "verdict.h"

namespace runner {

// What a case prints as it ends, and how: a skip (case_skipped) and an end after a recorded
// failure (case_ended) are outcomes too, so that a proof can run an entry point in-process.
// usage_error, the build's mistake, is thrown on.
struct outcome {
  std::string printed;  // the verdict or the MEASURED: lines, or the SKIPPED: line
  bool skipped = false;
  bool failed = false;
};
// The runner's exit status for it: 0 passed, 1 failed, 3 skipped. A skip ends with an error
// status, so that a case that lacks ctest's SKIP_REGULAR_EXPRESSION fails rather than passes.
int exit_status(const outcome& o);

// run_program: runs the program once (RUNS times), and judges each run.
outcome run_program(const settings& s);
// sweep: runs a copy whose allocations fail, the Nth in turn, until a run makes too few.
outcome sweep(const settings& s);
// prove_option: runs ENTRY on the probe and checks the probe's report and the entry's verdict.
outcome prove_option(const settings& s);
// prove_fails_with: prove_option's FAILS_WITH demands a failure, not only a match.
outcome prove_fails_with(const settings& s);

// What the entry points share.

// Runs `body`, which judges into the verdict and returns what it measured, as the case `s`:
// its verdict or MEASURED: lines, or its SKIPPED: line.
outcome case_outcome(const settings& s,
                     const std::function<std::vector<std::string>(verdict&)>& body);

// The listing due on stdout (EXPECT_STDOUT), and its path as a learner finds it: from the
// project's root, where it is there.
struct listing {
  std::string text;
  std::string path;
};
listing listing_of(const settings& s);
// `file`'s path from `root`, where it is under it; else `file` as it is.
std::string path_from(const std::string& file, const std::string& root);
// The count that `value`, of the option `what`, gives; throws usage_error for another.
long number_of(const std::string& what, const std::string& value);
// How many of the listing's lines a value of EXPECT_LINES or LINES_WHEN_FAILED says: a count,
// or "all" (std::string::npos); throws usage_error for another.
std::size_t lines_due(const std::string& value);
// The line end of a text stream on the program's platform, and on its stdout: a terminal ends
// each line as CR LF itself, where its output settings are the default ones.
std::string eol_of(const settings& s);
std::string stdout_eol_of(const settings& s);
// Whether a run's stdout is judged: where it is a file the case reads back, and not under
// memcheck, whose own arithmetic may format a number otherwise (its long double has 64 bits, not
// 80, and some C libraries print a double through one).
bool judges_stdout(const settings& s);
// What is due of a run whose stdout holds `lines` lines of the listing.
due due_for(const settings& s, const listing& l, std::size_t lines, const std::string& stderr_line,
            const std::string& status);
// Names the lesson of a failed case: the first of the lessons file whose conditions `last`, the
// last run, meets.
void name_lesson(const settings& s, const run_result& last, verdict& v);

// The sweeps' judges.

// ALLOCATOR new: how many of the listing's lines are due when allocation n fails, by
// LINES_WHEN_FAILED's entry for n (the last entry holds for every later one; with none, the
// whole listing is due).
std::size_t lines_when_failed(const std::vector<std::string>& entries, std::size_t n);

// ALLOCATOR malloc: an end that a run may reach, and how the report says it.
struct sweep_end {
  bool exhausted = false;  // the end of a run with memory exhausted from the start
  std::size_t lines = 0;
  std::string stderr_line;
  std::string status;
  std::string label;
};
// The ends a run may reach, in the order the program reaches them.
std::vector<sweep_end> ends_of(const settings& s);
// The index in `ends` of the end that `run` reached, or -1 for none.
int find_end(const std::vector<sweep_end>& ends, const run_result& run,
             const std::function<due(const sweep_end&)>& due_of_end);

// ALLOCATOR malloc: judges the run in which every allocation failed from allocation n on: it must
// reach one of the ends, and no nearer one than the run before it.
class exhausted_memory_judge {
 public:
  exhausted_memory_judge(std::vector<sweep_end> ends, std::function<due(const sweep_end&)> due_of);
  void judge(std::size_t n, const run_result& run, verdict& v);
  // The ends the runs reached, each run of equal ones shown once, as in "1: ..., 2-5: ...".
  std::string path() const;

 private:
  std::vector<sweep_end> ends_;
  std::function<due(const sweep_end&)> due_of_;
  std::size_t furthest_ = 0;
  std::size_t first_of_run_ = 0;
  std::vector<std::string> path_;
};

// The proofs' judges.

// The proofs' patterns are written where the build declares the cases, in the syntax of CMake's
// regular expressions; this is one as std::regex (ECMAScript) reads it with the same meaning: "."
// matches a line end too, a backslash before a letter or digit is that character, braces are
// themselves, and "]" first in a bracket is one of its characters.
std::string ecmascript_of(std::string_view cmake_pattern);
// Whether `text` holds a match of the CMake pattern.
bool cmake_matches(const std::string& text, const std::string& cmake_pattern);
// `text` with each character that a CMake pattern gives a meaning escaped.
std::string regex_literal(std::string_view text);
// A pattern of the quoted path as the probe reports it. A Windows program names a path with a
// drive, which under wine is Z: for this machine's root, and with backslashes, which the report
// escapes; its lines are matched with those read as slashes (windows_slashes).
std::string reported_path(std::string path, bool target_windows);
std::string windows_slashes(std::string line, bool target_windows);
// The patterns that no line of the report matches whole, each after the line that the one
// before it matched.
std::vector<std::string> unmatched_patterns(const std::vector<std::string>& patterns,
                                            const std::vector<std::string>& report_lines,
                                            bool target_windows);

// The entry point's verdict, as ctest reads it: skipped, by a line that begins with SKIPPED:,
// whatever else it says; failed, by its FAILED: line; or passed.
struct entry_reading {
  bool skipped = false;
  bool failed = false;
  std::string skip_reason;
  std::string described;  // "a pass, saying nothing", "a failure, by its verdict, saying:\n..."
};
entry_reading read_entry(const outcome& o);
// Judges the verdict of the entry point `entry`, against `fails_with` (a pattern that its output
// must match as it fails) where `demands_failure`, else against a pass. Throws case_skipped
// where the entry skipped and no failure was proven.
void judge_entry(const std::string& entry, const outcome& o, bool demands_failure,
                 const std::string& fails_with, verdict& v);
// prove_fails_with's rule: the proof as it is must pass, and then the proof that demands a
// failure (`demanding`, run only after a pass) must fail, saying that it wanted one.
void judge_fails_with(const outcome& plain, const std::function<outcome()>& demanding, verdict& v);

}  // namespace runner

#endif
