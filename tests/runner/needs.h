// What a case needs of the machine, and how it ends when the machine lacks it: as skipped, saying
// why, or, for what the environment's TESTS_MUST_FIND says the machine has, as failed.
#ifndef RUNNER_NEEDS_H
#define RUNNER_NEEDS_H

#include <string>

#include "settings.h"
#include "verdict.h"

namespace runner {

// Thrown to end a case as skipped: it prints "SKIPPED: <reason>".
struct case_skipped {
  std::string reason;
};
// Thrown to end a case whose verdict is already recorded, as failed.
struct case_ended {};

// What the case found on the machine for its options.
struct machine {
  std::string strace;         // the tools it runs, found on PATH
  std::string valgrind;
  std::string comma_locale;   // LOCALE comma: a locale whose decimal point is a comma
  std::string traced_locale;  // TRACE_CALLS: the locale a traced case names ("" for none)
  std::string emulator_name;  // wine, qemu-aarch64, ...; "" for none
};

// The emulator's name, as the verdicts and the options that depend on it name it.
std::string emulator_name(const settings& s);

// Looks at every option of the case before its program starts; throws case_skipped when the
// machine lacks what it needs, or records the failure and throws case_ended where
// TESTS_MUST_FIND names it. Throws usage_error for options that contradict each other.
machine check_needs(const settings& s, verdict& v);

// Ends a case whose own way of judging does not work on this machine: skipped, for `why` and the
// first line of what the tool said; failed where TESTS_MUST_FIND is set.
[[noreturn]] void method_fails(const std::string& why, const std::string& said, verdict& v);

}  // namespace runner

#endif
