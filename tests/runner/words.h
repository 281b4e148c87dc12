// The runner's words lent to the project's CMake scripts: the bench ends a case for a tool it
// lacks, and a check holds the scripts' verdict to the runner's, through these entry points, so
// that neither writes the runner's words again.
#ifndef RUNNER_WORDS_H
#define RUNNER_WORDS_H

#include <string>
#include <vector>

namespace runner {

// Whether the runner started with `entry` runs one of these.
bool is_words_entry(const std::string& entry);
// Runs that entry, printing what a case prints, and returns the runner's exit status:
// - "lacks NAME NEED REASON SAW" ends the case NAME for the lack of NEED, one of the names that
//   TESTS_MUST_FIND takes, as skip_for_lack() does;
// - "verdict-of NAME STEP..." prints the verdict of the case NAME that records each STEP in
//   turn: "bytes WHAT DUE GOT", "text WHAT DUE GOT", "record FINDING DETAILS", "note TEXT",
//   "lesson TEXT" or "measured TEXT", each field in hex as CMake's string(HEX) writes it, or "-"
//   for no bytes; or "next", which prints the verdict so far and a line "next", and begins the
//   next case afresh, so that one run tells a whole table. Its status is the last case's.
// Throws usage_error for arguments that are none of these.
int run_words_entry(const std::string& entry, const std::vector<std::string>& arguments);

}  // namespace runner

#endif
