// What a case needs of the machine, and how it ends when the machine lacks it: as skipped, saying
// why, or, for what the environment's TESTS_MUST_FIND says the machine has, as failed.
#ifndef RUNNER_NEEDS_H
#define RUNNER_NEEDS_H

#include <string>
#include <string_view>
#include <vector>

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
  std::string strace;  // the tools it runs, found on PATH
  std::string valgrind;
  std::string comma_locale;   // LOCALE comma: a locale whose decimal point is a comma
  std::string traced_locale;  // TRACE_CALLS: the locale a traced case names ("" for none)
  std::string emulator_name;  // wine, qemu-aarch64, ...; "" for none
};

// Whether the case's program runs under an emulator (EMULATOR names one).
bool has_emulator(const settings& s);
// The emulator's name, as the verdicts and the options that depend on it name it.
std::string emulator_name(const settings& s);

// Looks at every option of the case before its program starts; throws case_skipped when the
// machine lacks what it needs, or records the failure and throws case_ended where
// TESTS_MUST_FIND names it. Throws usage_error for options that contradict each other.
machine check_needs(const settings& s, verdict& v);

// What this machine is known to have, as `listed` (TESTS_MUST_FIND's value) names it, separated
// by spaces or commas; throws usage_error for a name that is none of those a case can lack.
std::vector<std::string> must_find_of(std::string_view listed);
// The environment's TESTS_MUST_FIND, read as must_find_of() reads it.
std::vector<std::string> must_find();

// Ends the case for the lack of `need`, one of the names that TESTS_MUST_FIND takes: as skipped,
// for `reason`; or, where TESTS_MUST_FIND names it, as failed, saying what the probe saw.
[[noreturn]] void skip_for_lack(const std::string& need, const std::string& reason,
                                const std::string& saw, verdict& v);

// Whether the case starts its program through the launcher, for the stdin, stdout, signals,
// argv[0], working directory, environment or stack limit that nothing else sets up: whether any
// of its options' units does (units.cpp).
bool uses_launcher(const settings& s);

// The probes of the machine that the options' units ask for.

#ifdef _WIN32
inline constexpr bool host_windows = true;
#else
inline constexpr bool host_windows = false;
#endif

// Ends the case as skipped, for `reason`.
[[noreturn]] void skip(const std::string& reason);
// `text` without the white space at either end.
std::string stripped(std::string_view text);
// Finds `tool`, or ends the case for its lack, as skip_for_lack() does for `need`.
std::string require_tool(const std::string& tool, const std::string& need, verdict& v);
// Ends the case as failed when the launcher that the build was to make is not there.
void require_launcher(const settings& s, verdict& v);
// A process that a probe starts: its exit status, as run_process words it (or the words it
// could not be started in), and what it wrote, kept in the case's own files.
struct captured {
  std::string status;
  std::string out;
  std::string err;
};
// A start of the launcher with `how`, around a process of the runner's own that ends at once.
captured launcher_probe(const settings& s, const std::string& how);
// Ends the case where `strace` cannot trace and fail a process's writes here, or, for
// probe_strace_follows(), cannot follow a child that opens a file.
void probe_strace(const settings& s, const std::string& strace, verdict& v);
void probe_strace_follows(const settings& s, const std::string& strace, verdict& v);
// Finds valgrind, where it can check the program, or ends the case.
void need_valgrind(const settings& s, machine& m, verdict& v);
// Ends the case where the launcher cannot open a terminal here.
void need_terminal(const settings& s, verdict& v);

// The locales to ask for a decimal comma, of those that `locale -a` lists: a few common ones
// first, then every one, in its order.
std::vector<std::string> comma_candidates(const std::vector<std::string>& listed);
// The locale a traced case names, of those listed: C.UTF-8 where it is there, else the first
// other but C and POSIX, which are built into the C library and open no file; "" for none.
std::string traced_locale_of(const std::vector<std::string>& listed);
// A locale of this machine whose decimal point is a comma; ends the case where it has none.
std::string find_comma_locale(const settings& s, verdict& v);
// The locale a traced case names, of this machine's ("" where it has none, or no `locale`).
std::string find_traced_locale(const settings& s);

// Whether strace's trace of the probe's writes shows one failed on purpose.
bool writes_injected(std::string_view trace);
// What `trace` (strace -f) shows of the opens of a file named *.known: each such line, and
// whether a process other than the first opened `known_file` itself.
struct known_opens {
  std::vector<std::string> opens;
  bool by_a_child = false;
};
known_opens opens_of_known(std::string_view trace, const std::string& known_file);

// The probes' own processes: the runner started with one of these as its entry point.
bool is_probe_entry(const std::string& entry);
// Runs that entry: "echo WORD..." writes its words on a line; "cat FILE" writes the file's bytes;
// "cat-in-child FILE" starts the runner's "cat FILE", a child, and ends as it ends.
int run_probe_entry(const std::string& entry, const std::vector<std::string>& arguments);

// Remembers how the runner was started, for where nothing better tells its own file.
void remember_runner(const char* argv0);
// The runner's own program file.
std::string runner_program();

// The lines of `text`, without their CRs (a Windows program ends its lines with CR LF) and
// without the empty ones.
std::vector<std::string> lines_of(std::string_view text);
// The file's bytes ("" when it cannot be read).
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The program that a command named `name` starts, by the PATH of the runner's environment; ""
// where none is there.
std::string find_on_path(const std::string& name);
// Sets a variable of the runner's own environment, which every process it starts inherits.
void set_environment(const std::string& name, const std::string& value);

}  // namespace runner

#endif
