// A case's options, as the build gives them to the runner: one argument NAME=VALUE for each, a
// list's elements each an argument of its own, in order (so that an empty element is one), a flag
// as NAME=ON. The options themselves, their kinds and defaults, are options.cmake's, from which
// the build writes runner_options.h: `option` names each, so that code which still handles an
// option that the registry no longer has does not compile.
#ifndef RUNNER_SETTINGS_H
#define RUNNER_SETTINGS_H

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner_options.h"

namespace runner {

// A case given an option it cannot take, or a value the option does not have: the build's
// mistake, not the program's, which ends the runner with status 2 and these words.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class settings {
 public:
  // Reads the arguments; throws usage_error for one that names no option of the registry.
  static settings parse(const std::vector<std::string>& arguments);

  bool given(option o) const;
  // The value given, else the option's default, else "".
  std::string value(option o) const;
  // A list's elements as given (none when not given).
  std::vector<std::string> list(option o) const;
  bool flag(option o) const;

  void set(option o, std::vector<std::string> values);
  void erase(option o);
  // The arguments that give these settings back, for a proof that runs an entry point on them.
  std::vector<std::string> arguments() const;

 private:
  std::map<option, std::vector<std::string>> given_;
};

}  // namespace runner

#endif
