// The runner: runs one case of the project's, as its entry point and settings say, and prints its
// verdict, what it measured, or why it skipped.
//
// Usage: runner ENTRY NAME=VALUE...
// ENTRY is run_program, sweep, prove_option or prove_fails_with. The exit status is 0 when the
// case passed, 1 when it failed (its FAILED: verdict printed), 2 when it could not be run as
// given (the reason on stderr) and 3 when it skipped.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "entries.h"
#include "needs.h"
#include "start.h"
#include "words.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
  runner::remember_runner(argc > 0 ? argv[0] : nullptr);
  runner::forget_callers_locale();
#ifdef _WIN32
  // The verdict's line ends are \n on every host, as the report reads them.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc < 2) {
    std::cerr << "usage: runner ENTRY NAME=VALUE...\n";
    return 2;
  }
  const std::string entry = argv[1];
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  try {
    if (runner::is_probe_entry(entry)) {
      return runner::run_probe_entry(entry, arguments);
    }
    if (runner::is_words_entry(entry)) {
      return runner::run_words_entry(entry, arguments);
    }
    const runner::settings s = runner::settings::parse(arguments);
    runner::outcome o;
    if (entry == "run_program") {
      o = runner::run_program(s);
    } else if (entry == "sweep") {
      o = runner::sweep(s);
    } else if (entry == "prove_option") {
      o = runner::prove_option(s);
    } else if (entry == "prove_fails_with") {
      o = runner::prove_fails_with(s);
    } else {
      throw runner::usage_error("not an entry point of the runner's: " + entry);
    }
    std::cout << o.printed << std::flush;
    return runner::exit_status(o);
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "runner: " << e.what() << '\n';
    return 2;
  }
}
