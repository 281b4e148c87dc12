// The lessons (tests/lessons.txt): what a learner's edit most often makes a program do, in plain
// words, with the README section that explains it. A failed case names the first lesson whose
// every condition its run meets.
#ifndef RUNNER_LESSONS_H
#define RUNNER_LESSONS_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct lesson {
  std::string name;
  std::vector<std::string> listings;  // the programs whose listing the case expects
  std::optional<std::string> stdout_is;
  std::optional<std::string> output_has;
  std::optional<std::string> verdict_has;
  std::string says;
  std::string see;
};

// The lessons of the file's text, in its order; a continued value is joined with single spaces.
// Throws std::runtime_error naming the line for a line that is neither a field, a continuation, a
// comment nor blank, and for a field before the first "lesson:".
std::vector<lesson> read_lessons(std::string_view text);

// What a run showed, for the lessons' conditions.
struct shown_run {
  std::string listing_program;  // the program whose listing was due (its file's stem)
  std::string_view out;         // the bytes on stdout, and on stderr
  std::string_view err;
  std::string verdict_text;  // verdict::text()
};

// The first lesson that holds for the run, or null. `listing_of(program)` gives the bytes of a
// program's listing, for stdout-is. stdout and stderr are compared as visible() shows them, with
// a CR before a line end left out, so that a lesson reads alike on a terminal and on Windows.
const lesson* lesson_for(const std::vector<lesson>& lessons, const shown_run& run,
                         const std::function<std::string(const std::string&)>& listing_of);

// "<says> (<see>)", as the verdict prints it.
std::string lesson_line(const lesson& l);

}  // namespace runner

#endif
