// The runner's entry points, one for each kind of case: each runs a program (or the probe) as
// the case's settings say and returns the text the case prints (its verdict, or what it measured).
#ifndef RUNNER_ENTRIES_H
#define RUNNER_ENTRIES_H

#include <string>

#include "settings.h"

namespace runner {

// Each returns what the case prints; throws case_skipped, or case_ended after printing nothing
// (the verdict then is `v.end(...)`, which the caller prints), as needs.h says.
struct outcome {
  std::string printed;  // the verdict or the MEASURED: lines, or the SKIPPED: line
  bool skipped = false;
  bool failed = false;
};

// run_program: runs the program once (RUNS times), and judges each run.
outcome run_program(const settings& s);
// sweep: runs a copy whose allocations fail, the Nth in turn, until a run makes too few.
outcome sweep(const settings& s);
// prove_option: runs ENTRY on the probe and checks the probe's report and the entry's verdict.
outcome prove_option(const settings& s);
// prove_fails_with: prove_option's FAILS_WITH demands a failure, not only a match.
outcome prove_fails_with(const settings& s);

}  // namespace runner

#endif
