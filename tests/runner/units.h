// The options that shape a run of a program, each one unit: the values it takes, what it needs
// of the machine, its part of the start (the launcher's flags, a wrapper, the environment, the
// streams), what it does before and after the run, and what it judges. check_needs(), start_of()
// and run_once() ask every unit in turn at each of their steps, in the table's order: the order
// in which the wrappers nest (the outermost first), the launcher's flags are given and what is
// measured is said. Where two options would end a case at the same step, the first unit's way
// wins; check_needs() takes, in turn, what the options need of the machine's tools, their values,
// their platform, the launcher, and what they find on the machine.
#ifndef RUNNER_UNITS_H
#define RUNNER_UNITS_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries.h"
#include "judges.h"
#include "needs.h"
#include "settings.h"
#include "start.h"
#include "verdict.h"

namespace runner {

using settings_list = std::vector<std::pair<std::string, std::string>>;

// What the units make of a start, before start_of() puts the command together: the launcher
// and its flags, the wrappers, the emulator, the program and its arguments.
struct start_parts {
  start st;
  bool qemu = false;                          // the emulator is qemu, which sets argv[0] itself
  std::vector<std::string> launch;            // the launcher's flags; none: no launcher
  std::vector<std::string> wrappers;          // the tools around the program, the outermost first
  std::vector<std::string> emulator_options;  // what follows the emulator's own program
  std::string program;
  std::vector<std::string> arguments;
};

// What a unit keeps from before a run to after it.
struct run_state {
  std::string appended_before;  // what the file that stdout appends to held
};

// One option, or a few that are one thing. Each does nothing where it is not overridden.
class unit {
 public:
  unit() = default;
  unit(const unit&) = delete;
  unit& operator=(const unit&) = delete;
  unit(unit&&) = delete;
  unit& operator=(unit&&) = delete;
  virtual ~unit() = default;

  // Throws usage_error for a value the option does not have, or one that another's contradicts.
  virtual void refuse(const settings& s) const;
  // Ends the case where the machine lacks a tool or device that the option needs.
  virtual void need(const settings& s, machine& m, verdict& v) const;
  // Why strace cannot serve the option here ("" where it can), and what strace must show first.
  [[nodiscard]] virtual std::string unfit_for_strace(const settings& s, const machine& m) const;
  virtual void prove_strace(const settings& s, const machine& m, verdict& v) const;
  // Skips the case where the platform gives the option no meaning, or lacks what it needs.
  virtual void skip_on_platform(const settings& s, verdict& v) const;
  // Whether the option needs the launcher, and what it must show the launcher can do here.
  [[nodiscard]] virtual bool uses_launcher(const settings& s) const;
  virtual void probe_launcher(const settings& s, verdict& v) const;
  // What the option finds on the machine for the start.
  virtual void find(const settings& s, machine& m, verdict& v) const;
  // What it sets in the program's environment, after what is set before it.
  virtual void add_environment(const settings& s, const machine& m, settings_list& set) const;
  // Its part of the start; `p.st.environment` is the whole environment by then.
  virtual void shape(const settings& s, const machine& m, const case_files& files,
                     start_parts& p) const;
  // What it makes ready before a run, and what it reads and judges after it.
  virtual void prepare(const settings& s, const case_files& files, run_state& state) const;
  virtual void collect(const settings& s, const case_files& files, const run_state& state,
                       std::string_view due_stdout, run_result& r, verdict& v) const;
  // Whether it leaves stdout unjudged.
  [[nodiscard]] virtual bool leaves_stdout_unjudged(const settings& s) const;
  // What it judges of the first run, in a MEASURED: line ("" for none).
  [[nodiscard]] virtual std::string measure(const settings& s, const run_result& first,
                                            const due& d, const listing& l, verdict& v) const;
};

// Every unit, in their order.
const std::vector<const unit*>& units();

}  // namespace runner

#endif
