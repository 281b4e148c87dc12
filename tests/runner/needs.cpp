/*
 * Decides, before a case runs, whether this machine can run it, and finds the tools, emulator name
 * and locales it needs. check_needs takes the units through its passes in order, and the probes
 * try a tool on the runner itself, started again as echo, cat or cat-in-child. What is missing
 * ends in an exception: case_skipped for a plain lack, or case_ended after a failure is recorded
 * in the verdict. TESTS_MUST_FIND turns the first into the second for the needs it names. The
 * probes keep their files under WORK_DIR, with names that begin with the case's NAME.
 * remember_runner has to come first, since runner_program may fall back on what it stored.
 */
#include "needs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>

#include "elf.h"
#include "start.h"
#include "units.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace runner {

namespace {

// How the runner was started, where nothing better tells its own file.
std::string& runner_argv0() {
  // Set by remember_runner and read by runner_program; empty until then.
  static std::string argv0;
  return argv0;
}

// Puts `indent` after each line end, so the first line stays as it is: "a\nb" with four spaces
// becomes "a\n    b". The search goes on through the inserted text, so `indent` must hold no line
// end itself or the loop would not finish.
std::string indented(std::string text, const std::string& indent) {
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    text.insert(at + 1, indent);
  }
  return text;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : separator) + parts[i];
  }
  return text;
}

// Runs a probe to its end and returns its status and both outputs. The files have the same names
// for each probe of a case, so a later probe replaces them, while the returned strings stay valid.
captured run_captured(const settings& s, std::vector<std::string> command,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
  const std::string base = s.value(option::WORK_DIR) + "/" + s.value(option::NAME) + ".probe";
  start probe;
  probe.command = std::move(command);
  probe.environment = std::move(environment);
  probe.stdout_path = base + ".out";
  probe.stderr_path = base + ".err";
  // Old files go first: if the command cannot start, the reads below must not pick up what an
  // earlier probe wrote.
  std::remove(probe.stdout_path.c_str());
  std::remove(probe.stderr_path.c_str());
  captured c;
  try {
    c.status = run_process(probe);
  } catch (const std::runtime_error& e) {
    // A probe that cannot be run is an answer too. The error text takes the place of the status,
    // so callers that compare with "0" see a failure and can print the reason.
    c.status = e.what();
  }
  c.out = read_file(probe.stdout_path);
  c.err = read_file(probe.stderr_path);
  return c;
}

std::vector<std::string> listed_locales(const settings& s, const std::string& locale_tool) {
  return lines_of(run_captured(s, {locale_tool, "-a"}).out);
}

}  // namespace

// Text of nothing but white space gives the empty string. Otherwise a last character to keep
// surely exists: for " a b \n" the first is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters,
// "a b", are kept.
std::string stripped(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) {
    return "";
  }
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

[[noreturn]] void skip(const std::string& reason) { throw case_skipped{reason}; }

// `tool` is the program to look for and `need` the name that TESTS_MUST_FIND knows it by, which
// can differ, as with locale and comma-locale. skip_for_lack leaves by an exception on both of its
// paths, so the path returned is not empty.
std::string require_tool(const std::string& tool, const std::string& need, verdict& v) {
  std::string found = find_on_path(tool);
  if (found.empty()) {
    const char* path = std::getenv("PATH");
    skip_for_lack(need, tool + " is not installed",
                  "no " + tool + " on PATH \"" + (path != nullptr ? path : "") + "\"", v);
  }
  return found;
}

// Ends the case as failed when the launcher that the build was to make is not there, as when its
// build failed (a lint build that went on past it): said plainly, in the same words for every case
// that needs it, and not as the program's own fault, which a run without it would look like.
void require_launcher(const settings& s, verdict& v) {
  const std::string launcher = s.value(option::LAUNCHER);
  if (!file_exists(launcher)) {
    v.record("the launcher was not built, and this case needs it",
             "\n  the launcher, " + launcher +
                 ", which this case starts its program with, is not there: its build failed, or "
                 "has not run (see the build's errors)");
    // The failure is already in `v`; the exception only stops the case from going on to start its
    // program.
    throw case_ended{};
  }
}

// Starts the runner's own echo through the launcher, with `how` as the launcher's option. With no
// words to print, echo writes a bare line end and gives 0 only if that write worked.
captured launcher_probe(const settings& s, const std::string& how) {
  return run_captured(s, {s.value(option::LAUNCHER), how, "--", runner_program(), "echo"});
}

// The probe asks for what the cases use, a write traced and failed on purpose, so that a tool of
// the same name that cannot do it (Cygwin's strace) skips the case.
void probe_strace(const settings& s, const std::string& strace, verdict& v) {
  const std::string base = s.value(option::WORK_DIR) + "/" + s.value(option::NAME);
  const std::string probe_file = base + ".probe";
  // A trace left by an earlier run would make file_exists below answer for the wrong run.
  std::remove(probe_file.c_str());
  const captured c =
      run_captured(s, {strace, "-qq", "-o", probe_file, "-e", "trace=write,writev", "-e",
                       "inject=write,writev:error=ENOSPC", runner_program(), "echo", "probe"});
  const bool traced = file_exists(probe_file);
  const std::string trace = traced ? read_file(probe_file) : "no trace";
  // The probe is judged by its trace alone. Its status goes only into the message, because echo is
  // meant to fail here: its write gets ENOSPC.
  if (!traced || !writes_injected(trace)) {
    skip_for_lack("strace", "strace cannot trace and fail a process's writes here",
                  strace + " ended with " + c.status + ": " + stripped(c.err + " " + trace), v);
  }
}

// The traced case's own way, strace -f into a file, shown on a process tree known to fail its
// judge: a child that opens a file. A strace that records no such open by a process other than
// the first, as one that does not follow children, would pass a program whatever its children
// did.
void probe_strace_follows(const settings& s, const std::string& strace, verdict& v) {
  // The file's name must end in .known, since opens_of_known looks for a quoted path with that
  // ending.
  const std::string base = s.value(option::WORK_DIR) + "/" + s.value(option::NAME);
  const std::string known_file = base + ".known";
  const std::string known_trace = base + ".known.trace";
  std::ofstream(known_file, std::ios::binary) << "known\n";
  std::remove(known_trace.c_str());
  // cat-in-child does not open the file itself but starts a second runner that does, so the open
  // appears under another process id only if strace followed the child.
  const captured c = run_captured(
      s, {strace, "-f", "-qq", "-o", known_trace, runner_program(), "cat-in-child", known_file});
  const known_opens seen = opens_of_known(read_file(known_trace), known_file);
  if (!seen.by_a_child) {
    skip_for_lack("strace",
                  "strace -f records no child's open of a file here, as the traced case needs",
                  strace + " -f ended with " + c.status + ", saying \"" + stripped(c.err) +
                      "\", and traced these opens of the file: " + joined(seen.opens, ";"),
                  v);
  }
}

// The reasons that lie in the platform or the emulator are checked first and call skip directly,
// so TESTS_MUST_FIND cannot make failures of them. Only the missing tool goes through
// skip_for_lack.
void need_valgrind(const settings& s, machine& m, verdict& v) {
  if (host_windows) {
    skip("valgrind runs on Linux and macOS, and this host is Windows");
  } else if (has_emulator(s)) {
    skip("valgrind would check " + m.emulator_name + ", not the program it runs");
  }
  m.valgrind = require_tool("valgrind", "valgrind", v);
  if (!has_dynamic_loader(s.value(option::PROGRAM))) {
    skip(
        "a statically linked program: valgrind cannot put its allocator in it, so would see "
        "none of its blocks");
  }
}

// An empty LAUNCHER passes without a word here; check_needs has its own skip for a case that uses
// a launcher when none was built.
void need_terminal(const settings& s, verdict& v) {
  if (host_windows) {
    skip("the launcher opens a terminal with posix_openpt, which Windows lacks");
  } else if (s.flag(option::TARGET_WINDOWS)) {
    skip(
        "under wine, a terminal is the Windows console's, whose output wine writes with "
        "control sequences of its own, not the program's bytes alone");
  } else if (!s.value(option::LAUNCHER).empty()) {
    require_launcher(s, v);
    // A machine without pseudo-terminals (no /dev/pts, say) gives the launcher none.
    const captured c = launcher_probe(s, "--stdout=terminal");
    if (c.status != "0") {
      const std::string why = stripped(c.err);
      skip_for_lack("terminal", "the launcher cannot open a terminal on this machine: " + why,
                    s.value(option::LAUNCHER) + " --stdout=terminal ended with " + c.status +
                        ", saying \"" + why + "\"",
                    v);
    }
  }
}

// The option's list can hold empty entries, so its length alone does not tell whether an emulator
// is set.
bool has_emulator(const settings& s) {
  const std::vector<std::string> emulator = s.list(option::EMULATOR);
  return std::any_of(emulator.begin(), emulator.end(),
                     [](const std::string& e) { return !e.empty(); });
}

std::string emulator_name(const settings& s) {
  if (!has_emulator(s)) {
    return "";
  }
  if (s.flag(option::TARGET_WINDOWS)) {
    return "wine";
  }
  const std::string first = s.list(option::EMULATOR).front();
  // Keeps what follows the last slash: "/usr/bin/qemu" gives "qemu". Without a slash, find_last_of
  // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  return first.substr(first.find_last_of('/') + 1);
}

// Splits at spaces and commas alike and refuses a name it does not know, so that a misspelt need
// is reported instead of silently demanding nothing.
std::vector<std::string> must_find_of(std::string_view listed) {
  static const std::vector<std::string> known = {"strace", "valgrind", "terminal", "dev-full",
                                                 "comma-locale"};
  std::vector<std::string> names;
  std::string name;
  // The loop runs one step past the end so that the last name is closed like the others. In
  // "strace, valgrind" the comma ends "strace", the space then finds an empty name and is passed
  // over, and the extra step ends "valgrind".
  for (std::size_t at = 0; at <= listed.size(); ++at) {
    if (at < listed.size() && listed[at] != ' ' && listed[at] != ',') {
      name += listed[at];
      continue;
    }
    if (name.empty()) {
      continue;
    }
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw usage_error("TESTS_MUST_FIND names " + name +
                        ", which is none of strace, valgrind, terminal, dev-full and comma-locale");
    }
    names.push_back(name);
    name.clear();
  }
  return names;
}

std::vector<std::string> must_find() {
  const char* listed = std::getenv("TESTS_MUST_FIND");
  return must_find_of(listed != nullptr ? listed : "");
}

// There the machine has what is named, so a probe that does not find it is wrong. The platforms'
// own reasons to skip are decided before, and stay skips.
void skip_for_lack(const std::string& need, const std::string& reason, const std::string& saw,
                   verdict& v) {
  const std::vector<std::string> named = must_find();
  if (std::find(named.begin(), named.end(), need) == named.end()) {
    // skip throws, so what follows runs only for a need that TESTS_MUST_FIND names.
    skip(reason);
  }
  v.record(need + " must be found on this machine, but the case would skip",
           "\n  " + need + " must be found on this machine (TESTS_MUST_FIND names it), but the " +
               "case would skip: " + reason + "\n  what the probe saw: " + indented(saw, "    "));
  throw case_ended{};
}

// Each pass goes over all the units before the next begins, so a refusal by one unit comes before
// a platform skip by another, and both come before any unit's find.
machine check_needs(const settings& s, verdict& v) {
  // Called for its check alone: a wrong name in TESTS_MUST_FIND throws even when this case lacks
  // nothing.
  must_find();
  machine m;
  // Filled in before the units get `m`, because need_valgrind names the emulator in its reason to
  // skip.
  m.emulator_name = emulator_name(s);
  const std::vector<const unit*>& all = units();
  for (const unit* u : all) {
    u->need(s, m, v);
  }
  for (const unit* u : all) {
    u->refuse(s);
  }
  for (const unit* u : all) {
    u->skip_on_platform(s, v);
  }
  // Two different lacks: an empty setting means there was no launcher to build, which skips, while
  // a path with no file behind it fails the case in require_launcher. Both are settled before the
  // units probe the launcher.
  if (uses_launcher(s) && s.value(option::LAUNCHER).empty()) {
    skip("the launcher was not built: no C++ compiler for this machine itself");
  } else if (uses_launcher(s)) {
    require_launcher(s, v);
  }
  for (const unit* u : all) {
    u->probe_launcher(s, v);
  }
  for (const unit* u : all) {
    u->find(s, m, v);
  }
  return m;
}

// Puts the locales likely to use a comma first, so the search in find_comma_locale, which starts a
// process for each, tends to end early. They stay in the full list as well: {"C", "de_DE.utf8"}
// gives {"de_DE.utf8", "C", "de_DE.utf8"}. A repeat is merely tried again.
std::vector<std::string> comma_candidates(const std::vector<std::string>& listed) {
  static const std::regex common("(de_DE|fr_FR|es_ES|it_IT|nl_NL|pt_BR|ru_RU)\\.(utf8|UTF-8)");
  std::vector<std::string> candidates;
  std::copy_if(listed.begin(), listed.end(), std::back_inserter(candidates),
               [](const std::string& l) { return std::regex_match(l, common); });
  candidates.insert(candidates.end(), listed.begin(), listed.end());
  return candidates;
}

// Prefers the C locale with UTF-8, then takes the first that is neither C nor POSIX: {"C",
// "POSIX", "fr_FR.utf8"} gives "fr_FR.utf8". With nothing but those two, the result is empty.
std::string traced_locale_of(const std::vector<std::string>& listed) {
  const auto utf8 = std::find_if(listed.begin(), listed.end(), [](const std::string& l) {
    return l == "C.UTF-8" || l == "C.utf8";
  });
  if (utf8 != listed.end()) {
    return *utf8;
  }
  const auto other = std::find_if(listed.begin(), listed.end(),
                                  [](const std::string& l) { return l != "C" && l != "POSIX"; });
  return other != listed.end() ? *other : "";
}

std::string find_comma_locale(const settings& s, verdict& v) {
  if (host_windows) {
    skip(
        "a Windows host has no locale to name in LC_ALL or LANG: a program there takes its "
        "locale from the user's settings");
  }
  const std::string tool = require_tool("locale", "comma-locale", v);
  std::vector<std::string> points;
  for (const std::string& locale : comma_candidates(listed_locales(s, tool))) {
    // LC_ALL overrides LANG and the other LC_ variables, so the answer is the candidate's and not
    // that of the caller's settings.
    const std::string point = run_captured(s, {tool, "decimal_point"}, {{"LC_ALL", locale}}).out;
    if (point == ",\n") {
      return locale;
    }
    // Kept for the message: if no candidate fits, it shows what each one answered.
    points.push_back(locale + " \"" + stripped(point) + "\"");
  }
  skip_for_lack("comma-locale",
                "this machine has no locale whose decimal point is a comma (locale -a lists none)",
                "the decimal point of each that locale -a lists: " + joined(points, ", "), v);
}

// Unlike find_comma_locale, this neither skips nor fails: without the locale tool, or a fitting
// locale, it returns the empty string.
std::string find_traced_locale(const settings& s) {
  const std::string tool = find_on_path("locale");
  return tool.empty() ? "" : traced_locale_of(listed_locales(s, tool));
}

// Both words must stand on one line, INJECTED after ENOSPC, as strace marks a failure it made
// itself. A disk that is really full gives ENOSPC without the mark and does not count.
bool writes_injected(std::string_view trace) {
  const std::vector<std::string> lines = lines_of(trace);
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    const auto error = line.find("ENOSPC");
    return error != std::string::npos && line.find("INJECTED", error) != std::string::npos;
  });
}

// With -f and -o, strace begins each line with a process id, and the first line is the parent's.
// If that is 100, then a line "101 openat(...)" that names the known file sets by_a_child, while
// the same open by 100 is only listed.
known_opens opens_of_known(std::string_view trace, const std::string& known_file) {
  static const std::regex open("^[0-9]+ +open(at)?\\(");
  static const std::regex of_known(R"("[^"]*\.known")");
  const std::vector<std::string> lines = lines_of(trace);
  known_opens seen;
  if (lines.empty()) {
    return seen;
  }
  const auto pid_of = [](const std::string& line) {
    return line.substr(0, line.find_first_not_of("0123456789"));
  };
  const std::string parent = pid_of(lines.front());
  for (const std::string& line : lines) {
    if (!std::regex_search(line, open) || !std::regex_search(line, of_known)) {
      continue;
    }
    seen.opens.push_back(line);
    // `opens` takes any quoted path that ends in .known, for the message, but by_a_child needs the
    // exact path that was passed in.
    if (pid_of(line) != parent && line.find("\"" + known_file + "\"") != std::string::npos) {
      seen.by_a_child = true;
    }
  }
  return seen;
}

// main asks this before it parses settings, since these entries take plain words or a file and not
// NAME=VALUE.
bool is_probe_entry(const std::string& entry) {
  return entry == "echo" || entry == "cat" || entry == "cat-in-child";
}

// The runner's side of the probes: small programs with known behaviour, whose exit status tells
// whether their output was written.
int run_probe_entry(const std::string& entry, const std::vector<std::string>& arguments) {
  if (entry == "echo") {
    std::string line;
    for (const std::string& word : arguments) {
      line += (line.empty() ? "" : " ") + word;
    }
    std::cout << line << '\n' << std::flush;
    // The flush above makes a failed write show in the stream's state, so the status reports it.
    return std::cout ? 0 : 1;
  }
  if (arguments.size() != 1) {
    std::cerr << "runner: " << entry << " takes one file\n";
    return 2;
  }
  if (entry == "cat") {
    std::ifstream in(arguments.front(), std::ios::binary);
    if (!in) {
      return 1;
    }
    std::cout << std::string(std::istreambuf_iterator<char>(in), {}) << std::flush;
    return std::cout ? 0 : 1;
  }
  // The child's stdout is discarded, since only its open of the file matters. Its stderr file ends
  // in .known.err for the strace probe, which the pattern in opens_of_known does not match.
  start child;
  child.command = {runner_program(), "cat", arguments.front()};
  child.out = start::output::null_device;
  child.stderr_path = arguments.front() + ".err";
  return run_process(child) == "0" ? 0 : 1;
}

void remember_runner(const char* argv0) { runner_argv0() = argv0 != nullptr ? argv0 : ""; }

std::string runner_program() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // On a path too long for the buffer, the call returns the buffer's size, so a length of MAX_PATH
  // is taken as cut short and the fallback is used.
  if (length > 0 && length < MAX_PATH) {
    return {path, length};
  }
#else
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminating null and cuts a long path without an error, so the length is
  // passed on explicitly and a full buffer counts as cut short. Where /proc is absent, as on
  // macOS, the call fails and argv[0] serves.
  if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
    return {path, static_cast<std::size_t>(length)};
  }
#endif
  return runner_argv0();
}

// Blank lines are left out and each CR is dropped, wherever it stands: "a\r\n\nb" gives "a" and
// "b". A last line without a line end counts too.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      if (!line.empty()) {
        lines.push_back(line);
      }
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// A file that cannot be opened reads as empty, which run_captured relies on when its command did
// not start; callers that must tell the two apart ask file_exists first.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True for a directory as well, since only the success of stat is asked.
bool file_exists(const std::string& path) {
  struct stat info = {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

// The first folder in PATH order that has the name wins, and within a folder the first suffix. The
// result is empty when nothing fits or PATH is not set.
std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
#ifdef _WIN32
  const char separator = ';';
  // The empty suffix comes last, for a name that already has its extension.
  const std::vector<std::string> suffixes = {".exe", ".com", ""};
#else
  const char separator = ':';
  const std::vector<std::string> suffixes = {""};
#endif
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, separator);) {
    for (const std::string& suffix : suffixes) {
      std::string candidate = folder;
      candidate.append("/").append(name).append(suffix);
      struct stat info = {};
      if (folder.empty() || stat(candidate.c_str(), &info) != 0 || (info.st_mode & S_IFDIR) != 0) {
        continue;
      }
#ifndef _WIN32
      // A file of the right name that may not be executed is passed over, and the search goes on.
      if (access(candidate.c_str(), X_OK) != 0) {
        continue;
      }
#endif
      return candidate;
    }
  }
  return "";
}

// Replaces a value already set. An empty value differs by host: _putenv_s removes the variable,
// while setenv keeps it, set to nothing.
void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace runner
