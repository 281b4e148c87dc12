// One section for each unit, in the table's order. They are in one file so that the orders that
// matter (the wrappers', the launcher's flags', which way of ending a case wins) are read in one
// place, as the table at the end gives them.
#include "units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <stdexcept>

#include "system_calls.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// Whether `value` is one of the words the build writes for false: OFF, 0, NO, ..., a NOTFOUND.
bool is_off(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static const std::array<const char*, 7> off = {"", "0", "OFF", "NO", "FALSE", "N", "IGNORE"};
  const std::string suffix = "NOTFOUND";
  return std::find(off.begin(), off.end(), value) != off.end() ||
         (value.size() >= suffix.size() &&
          value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          (value.size() == suffix.size() || value[value.size() - suffix.size() - 1] == '-'));
}

std::string join(const std::vector<std::string>& parts, const std::string& between) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    joined += (i == 0 ? "" : between) + parts[i];
  }
  return joined;
}

bool one_of(const std::string& value, std::initializer_list<const char*> values) {
  return std::find_if(values.begin(), values.end(),
                      [&value](const char* v) { return value == v; }) != values.end();
}

// Writes `text` as a text file of the host, with CR LF line ends on Windows.
void write_text(const std::string& path, std::string_view text) {
  std::ofstream file(path);
  file << text;
  if (!file) {
    throw std::runtime_error("cannot write " + path);
  }
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// ---- NEEDS: strace, valgrind, dev-full, sigpipe.

// What every case that traces asks of strace: a write traced and failed on purpose; and what the
// units that trace ask besides.
void need_strace(const settings& s, machine& m, verdict& v) {
  if (host_windows) {
    skip("strace traces Linux system calls, and this host is Windows");
  }
  for (const unit* u : units()) {
    const std::string why = u->unfit_for_strace(s, m);
    if (!why.empty()) {
      skip(why);
    }
  }
  if (s.flag(option::TARGET_WINDOWS)) {
    skip(
        "under wine, the program's writes reach stdout through a descriptor of wine's own, "
        "among some 11,000 system calls of wine's own in each run, so strace cannot pick out "
        "the writes to stdout that the case counts and fails");
  }
  m.strace = require_tool("strace", "strace", v);
  probe_strace(s, m.strace, v);
  for (const unit* u : units()) {
    u->prove_strace(s, m, v);
  }
}

class needs_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    for (const std::string& named : s.list(option::NEEDS)) {
      if (!one_of(named, {"strace", "valgrind", "dev-full", "sigpipe"})) {
        throw usage_error("unknown NEEDS '" + named + "'");
      }
    }
  }
  void need(const settings& s, machine& m, verdict& v) const override {
    for (const std::string& named : s.list(option::NEEDS)) {
      if (named == "strace") {
        need_strace(s, m, v);
      } else if (named == "valgrind") {
        need_valgrind(s, m, v);
      } else if (named == "sigpipe" && s.flag(option::TARGET_WINDOWS)) {
        skip("Windows has no SIGPIPE: there a vanished reader only fails the write");
      } else if (named == "dev-full" && !file_exists("/dev/full")) {
        if (host_windows) {
          skip("Windows has no /dev/full, a device that is always full");
        }
        skip_for_lack(named, "this machine has no /dev/full", "no file /dev/full", v);
      }
    }
  }
};

// ---- MEMCHECK, with SUPPRESSIONS and KEPT_BLOCKS: valgrind memcheck, outermost.

class memcheck_unit final : public unit {
 public:
  void need(const settings& s, machine& m, verdict& v) const override {
    if (s.flag(option::MEMCHECK)) {
      need_valgrind(s, m, v);
    }
  }
  void shape(const settings& s, const machine& m, const case_files& files,
             start_parts& p) const override {
    if (!s.flag(option::MEMCHECK)) {
      return;
    }
    // Its report goes to a file of its own, so stderr stays the program's. Reading where calls
    // were inlined is a sixth of its start-up; without it a stack trace still shows every real
    // call, and an inlined one as the function it was inlined into.
    append(p.wrappers, {m.valgrind, "--log-file=" + files.valgrind_log, "--error-exitcode=99",
                        "--leak-check=full", "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
                        "--read-inline-info=no"});
    if (!is_off(s.value(option::SUPPRESSIONS))) {
      p.wrappers.push_back("--suppressions=" + s.value(option::SUPPRESSIONS));
    }
  }
  // A run under valgrind is judged for its memory; the cases that run it plainly judge stdout.
  [[nodiscard]] bool leaves_stdout_unjudged(const settings& s) const override {
    return s.flag(option::MEMCHECK);
  }
  [[nodiscard]] std::string measure(const settings& s, const run_result& first, const due& /*d*/,
                                    const listing& /*l*/, verdict& v) const override {
    if (!s.flag(option::MEMCHECK)) {
      return "";
    }
    const std::string log = files_of(s).valgrind_log;
    const long kept = number_of("KEPT_BLOCKS", s.value(option::KEPT_BLOCKS));
    judge_memcheck(read_file(log), first.status, kept, log, v);
    if (kept == 0) {
      return "no memory error, and every block freed";
    }
    return "no memory error, and every block freed but the " + std::to_string(kept) +
           " kept to the end on purpose";
  }
};

// ---- TRACE_WRITES: strace of the writes to stdout.

class trace_writes_unit final : public unit {
 public:
  void shape(const settings& s, const machine& m, const case_files& files,
             start_parts& p) const override {
    if (s.flag(option::TRACE_WRITES)) {
      // -xx prints every byte as \xNN, so the payloads compare exactly.
      append(p.wrappers, {m.strace, "-qq", "-xx", "-s", "65536", "-e", "trace=write,writev", "-e",
                          "signal=none", "-o", files.writes_trace});
    }
  }
  [[nodiscard]] std::string measure(const settings& s, const run_result& /*first*/, const due& d,
                                    const listing& l, verdict& v) const override {
    if (!s.flag(option::TRACE_WRITES)) {
      return "";
    }
    const std::size_t writes = judge_writes(read_file(files_of(s).writes_trace), d, l.path, v);
    return "writes to stdout: " + std::to_string(writes) + ", each of one whole line";
  }
};

// ---- FAIL_WRITE: strace that fails the nth write to stdout.

class fail_write_unit final : public unit {
 public:
  void shape(const settings& s, const machine& m, const case_files& files,
             start_parts& p) const override {
    if (is_off(s.value(option::FAIL_WRITE))) {
      return;
    }
    // -P counts only the writes to that file, whatever else the process or its runtime writes.
    // Invocations are counted per system call: a C library flushes stdout with one of the two.
    append(p.wrappers,
           {m.strace, "-qq", "-o", "/dev/null", "-P", files.stdout_file, "-e", "trace=write,writev",
            "-e", "inject=write,writev:error=ENOSPC:when=" + s.value(option::FAIL_WRITE)});
  }
};

// ---- TRACE_CALLS: strace -f of every system call, innermost, in a locale of the machine's.

class trace_calls_unit final : public unit {
 public:
  [[nodiscard]] std::string unfit_for_strace(const settings& s, const machine& m) const override {
    if (!s.flag(option::TRACE_CALLS)) {
      return "";
    }
    if (s.flag(option::TARGET_WINDOWS)) {
      return "under wine, the trace would hold wine's own calls, its server, its threads and the "
             "Windows DLLs it loads, not the program's alone";
    }
    if (has_emulator(s)) {
      return "under " + m.emulator_name +
             ", the trace would hold the emulator's own calls, which map the program and start "
             "threads of its own, not the program's alone";
    }
    if (s.flag(option::SANITIZED)) {
      return "the sanitizers' runtimes read /proc/self/maps, /proc/self/environ and "
             "/proc/self/cmdline as the program starts, and the leak checker clones a task of its "
             "own: the trace would be theirs, not the program's alone";
    }
    return "";
  }
  void prove_strace(const settings& s, const machine& m, verdict& v) const override {
    if (s.flag(option::TRACE_CALLS)) {
      probe_strace_follows(s, m.strace, v);
    }
  }
  void find(const settings& s, machine& m, verdict& /*v*/) const override {
    if (s.flag(option::TRACE_CALLS)) {
      m.traced_locale = find_traced_locale(s);
    }
  }
  // So that a program that takes its locale from the environment opens that locale's files,
  // which the list of calls refuses; LOCALE's own, where given, comes instead.
  void add_environment(const settings& s, const machine& m, settings_list& set) const override {
    if (s.flag(option::TRACE_CALLS) && !s.given(option::LOCALE) && !m.traced_locale.empty()) {
      set.emplace_back("LC_ALL", m.traced_locale);
      set.emplace_back("LANG", m.traced_locale);
    }
  }
  void shape(const settings& s, const machine& m, const case_files& files,
             start_parts& p) const override {
    if (s.flag(option::TRACE_CALLS)) {
      // The innermost wrapper, so that only the program and what it starts are traced; -qq
      // leaves out the notes on processes attached and ended, which are no calls.
      append(p.wrappers, {m.strace, "-f", "-qq", "-o", files.calls_trace});
    }
  }
  [[nodiscard]] std::string measure(const settings& s, const run_result& /*first*/,
                                    const due& /*d*/, const listing& /*l*/,
                                    verdict& v) const override {
    if (!s.flag(option::TRACE_CALLS)) {
      return "";
    }
    return calls_measured_line(
        judge_system_calls_file(files_of(s).calls_trace, s.value(option::PROGRAM), v));
  }
};

// ---- ENVIRONMENT: inherited, or empty.

class environment_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string environment = s.value(option::ENVIRONMENT);
    if (environment != "inherited" && environment != "empty") {
      throw usage_error("unknown ENVIRONMENT '" + environment + "'");
    }
  }
  void skip_on_platform(const settings& s, verdict& /*v*/) const override {
    if (!empty(s)) {
      return;
    }
    if (s.flag(option::TARGET_WINDOWS) && !host_windows) {
      skip(
          "under wine, a Windows program's environment is one that wine builds itself, from its "
          "own variables and its prefix's settings, never an empty one");
    } else if (s.flag(option::SANITIZED) && std::getenv("LSAN_OPTIONS") != nullptr) {
      skip(
          "the leak checker takes the suppressions of the blocks that the program keeps to its "
          "end on purpose from LSAN_OPTIONS, which an empty environment does not hold");
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override { return empty(s); }
  void probe_launcher(const settings& s, verdict& /*v*/) const override {
    if (!empty(s) || !host_windows) {
      return;
    }
    // Windows starts a program with an empty environment block, and the case runs; a Windows
    // host that is wine itself (as CI's is) does not, which the launcher tells, in its own words.
    const captured c = launcher_probe(s, "--empty-environment");
    if (c.status != "0") {
      // Its own line, apart from any that wine writes.
      std::smatch own;
      const std::string why = std::regex_search(c.err, own, std::regex("(^|\n)launcher: ([^\n]*)"))
                                  ? own[2].str()
                                  : "it ended with " + c.status;
      skip("on this Windows host, the launcher cannot start a program with an empty environment: " +
           why);
    }
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (!empty(s)) {
      return;
    }
    if (!p.st.environment.empty()) {
      std::vector<std::string> settings_given;
      settings_given.reserve(p.st.environment.size());
      for (const auto& [name, value] : p.st.environment) {
        settings_given.push_back(name);
        settings_given.back().append("=").append(value);
      }
      throw usage_error("ENVIRONMENT empty leaves no room for the case's own settings: " +
                        join(settings_given, ";"));
    }
    p.launch.emplace_back("--empty-environment");
  }

 private:
  static bool empty(const settings& s) { return s.value(option::ENVIRONMENT) == "empty"; }
};

// ---- TERMINAL_SIZE: the size of the terminal that STDIN or STDOUT terminal opens.

class terminal_size_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    if (!s.given(option::TERMINAL_SIZE)) {
      return;
    }
    const std::string size = s.value(option::TERMINAL_SIZE);
    if (!std::regex_match(size, std::regex("[1-9][0-9]*x[1-9][0-9]*"))) {
      throw usage_error("TERMINAL_SIZE '" + size + "' is not COLUMNSxROWS, such as 80x24");
    }
    if (s.value(option::STDIN) != "terminal" && s.value(option::STDOUT) != "terminal") {
      throw usage_error(
          "TERMINAL_SIZE is the size of a terminal, and needs STDIN or STDOUT terminal");
    }
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (s.given(option::TERMINAL_SIZE)) {
      p.launch.push_back("--terminal-size=" + s.value(option::TERMINAL_SIZE));
    }
  }
};

// ---- STACK_LIMIT: unlimited.

class stack_limit_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    if (s.given(option::STACK_LIMIT) && s.value(option::STACK_LIMIT) != "unlimited") {
      throw usage_error("unknown STACK_LIMIT '" + s.value(option::STACK_LIMIT) + "'");
    }
  }
  void skip_on_platform(const settings& s, verdict& /*v*/) const override {
    if (s.given(option::STACK_LIMIT) && s.flag(option::TARGET_WINDOWS)) {
      skip("a Windows program's stack size is written in its own file, not set by what starts it");
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override {
    return s.given(option::STACK_LIMIT);
  }
  void probe_launcher(const settings& s, verdict& /*v*/) const override {
    if (!s.given(option::STACK_LIMIT)) {
      return;
    }
    // A machine whose hard limit is finite, and already the limit, lets no unprivileged process
    // raise it.
    const captured c = launcher_probe(s, "--unlimited-stack");
    if (c.status != "0") {
      skip("the launcher cannot raise the stack limit on this machine: " + stripped(c.err));
    }
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (s.given(option::STACK_LIMIT)) {
      p.launch.emplace_back("--unlimited-stack");
    }
  }
};

// ---- STDIN: inherited, closed, open-pipe, text or terminal.

// What a case that gives the program text on stdin gives it: lines a program that read its input
// might act on, an entry, a command, a blank and an option.
constexpr const char* stdin_text = "willi: 0\nq\n\n--help\n";

class stdin_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string in = s.value(option::STDIN);
    if (!one_of(in, {"inherited", "closed", "open-pipe", "text", "terminal"})) {
      throw usage_error("unknown STDIN '" + in + "'");
    }
  }
  void skip_on_platform(const settings& s, verdict& v) const override {
    if (s.value(option::STDIN) == "terminal") {
      need_terminal(s, v);
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override { return by_launcher(s); }
  void shape(const settings& s, const machine& /*m*/, const case_files& files,
             start_parts& p) const override {
    if (by_launcher(s)) {
      p.launch.push_back("--stdin=" + s.value(option::STDIN));
    } else if (s.value(option::STDIN) == "text") {
      p.st.in = start::input::file;
      p.st.stdin_path = files.stdin_file;
    }
  }
  void prepare(const settings& s, const case_files& files, run_state& /*state*/) const override {
    if (s.value(option::STDIN) == "text") {
      write_text(files.stdin_file, stdin_text);
    }
  }

 private:
  static bool by_launcher(const settings& s) {
    return one_of(s.value(option::STDIN), {"closed", "open-pipe", "terminal"});
  }
};

// ---- STDOUT: file, pipe, dev-full, dev-null, append, closed, reader-gone or terminal.

// What the file that STDOUT append appends to holds before the program starts.
constexpr const char* appended_text = "a line that was there before\n";

class stdout_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string out = s.value(option::STDOUT);
    if (!one_of(out, {"file", "pipe", "dev-full", "dev-null", "append", "closed", "reader-gone",
                      "terminal"})) {
      throw usage_error("unknown STDOUT '" + out + "'");
    }
  }
  // Where stdin is the terminal too, STDIN's unit has asked for it.
  void skip_on_platform(const settings& s, verdict& v) const override {
    if (s.value(option::STDOUT) == "terminal" && s.value(option::STDIN) != "terminal") {
      need_terminal(s, v);
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override {
    return one_of(s.value(option::STDOUT), {"append", "closed", "reader-gone", "terminal"});
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& files,
             start_parts& p) const override {
    const std::string out = s.value(option::STDOUT);
    if (out == "append") {
      p.launch.push_back("--stdout-append=" + files.stdout_file);
    } else if (one_of(out, {"closed", "reader-gone", "terminal"})) {
      p.launch.push_back("--stdout=" + out);
    }
    if (one_of(out, {"file", "terminal"})) {
      // The launcher copies a terminal to its own stdout.
      p.st.stdout_path = files.stdout_file;
    } else if (out == "pipe") {
      p.st.out = start::output::pipe;
      p.st.stdout_path = files.stdout_file;
    } else if (out == "dev-full") {
      p.st.out = start::output::full_device;
    } else if (out == "dev-null") {
      p.st.out = start::output::null_device;
    } else {
      p.st.out = start::output::none;
    }
  }
  void prepare(const settings& s, const case_files& files, run_state& state) const override {
    if (s.value(option::STDOUT) == "append") {
      // Read back as it was written, CR LF on a Windows host.
      write_text(files.stdout_file, appended_text);
      state.appended_before = read_file(files.stdout_file);
    }
  }
  void collect(const settings& s, const case_files& files, const run_state& state,
               std::string_view due_stdout, run_result& r, verdict& v) const override {
    const std::string out = s.value(option::STDOUT);
    if (one_of(out, {"file", "pipe", "terminal"})) {
      r.out = read_file(files.stdout_file);
    } else if (out == "append") {
      // What was there must still be there; what follows it is what the program wrote, which is
      // judged as its stdout.
      const std::string& before = state.appended_before;
      const std::string appended = read_file(files.stdout_file);
      if (appended.compare(0, before.size(), before) != 0) {
        v.fail_bytes("the file that stdout appended to", before + std::string(due_stdout),
                     appended);
      } else {
        r.out = appended.substr(before.size());
      }
    }
  }
  [[nodiscard]] bool leaves_stdout_unjudged(const settings& s) const override {
    return !one_of(s.value(option::STDOUT), {"file", "pipe", "terminal", "append"});
  }
};

// ---- STDERR: file, or stdout's terminal.

class stderr_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string err = s.value(option::STDERR);
    if (err == "terminal" && s.value(option::STDOUT) != "terminal") {
      throw usage_error("STDERR terminal is stdout's terminal, and needs STDOUT terminal");
    }
    if (err != "file" && err != "terminal") {
      throw usage_error("unknown STDERR '" + err + "'");
    }
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& files,
             start_parts& p) const override {
    if (s.value(option::STDERR) == "terminal") {
      p.launch.emplace_back("--stderr=terminal");
    }
    p.st.stderr_path = files.stderr_file;
  }
  void collect(const settings& /*s*/, const case_files& files, const run_state& /*state*/,
               std::string_view /*due_stdout*/, run_result& r, verdict& /*v*/) const override {
    r.err = read_file(files.stderr_file);
  }
};

// ---- IGNORE_SIGPIPE: where a platform has SIGPIPE.

class ignore_sigpipe_unit final : public unit {
 public:
  [[nodiscard]] bool uses_launcher(const settings& s) const override { return ignored(s); }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (ignored(s)) {
      p.launch.emplace_back("--ignore-sigpipe");
    }
  }

 private:
  static bool ignored(const settings& s) {
    return s.flag(option::IGNORE_SIGPIPE) && !s.flag(option::TARGET_WINDOWS);
  }
};

// ---- WORKING_DIRECTORY: inherited, empty (and still empty afterwards) or deleted.

class working_directory_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string directory = s.value(option::WORKING_DIRECTORY);
    if (!one_of(directory, {"inherited", "empty", "deleted"})) {
      throw usage_error("unknown WORKING_DIRECTORY '" + directory + "'");
    }
  }
  void skip_on_platform(const settings& s, verdict& /*v*/) const override {
    if (!deleted(s)) {
      return;
    }
    if (host_windows) {
      skip("Windows does not remove a folder that is a process's working directory");
    } else if (s.flag(option::TARGET_WINDOWS)) {
      skip(
          "wine itself says on stderr that it cannot open a deleted working directory, and "
          "starts the program in the Windows folder instead");
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override { return deleted(s); }
  void shape(const settings& s, const machine& /*m*/, const case_files& files,
             start_parts& p) const override {
    if (deleted(s)) {
      p.launch.push_back("--deleted-directory=" + files.working_directory);
    } else if (s.value(option::WORKING_DIRECTORY) == "empty") {
      p.st.working_directory = files.working_directory;
    }
  }
  void prepare(const settings& s, const case_files& files, run_state& /*state*/) const override {
    std::error_code ignored;
    fs::remove_all(fs::path(files.working_directory), ignored);
    if (s.value(option::WORKING_DIRECTORY) == "empty") {
      fs::create_directories(fs::path(files.working_directory));
    }
  }
  void collect(const settings& s, const case_files& files, const run_state& /*state*/,
               std::string_view /*due_stdout*/, run_result& /*r*/, verdict& v) const override {
    std::error_code ignored;
    if (s.value(option::WORKING_DIRECTORY) == "empty") {
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(fs::path(files.working_directory), ignored)) {
        left.push_back(entry.path().filename().string());
      }
      if (!left.empty()) {
        std::sort(left.begin(), left.end());
        v.fail_text("the working directory afterwards", "empty", join(left, ", "));
      }
    } else if (deleted(s) && fs::exists(fs::path(files.working_directory), ignored)) {
      v.fail_text("the deleted working directory afterwards", "gone", "made again");
    }
  }

 private:
  static bool deleted(const settings& s) { return s.value(option::WORKING_DIRECTORY) == "deleted"; }
};

// ---- INVOKED_AS: the program's argv[0], set by qemu itself or by the launcher.

class invoked_as_unit final : public unit {
 public:
  void skip_on_platform(const settings& s, verdict& /*v*/) const override {
    if (s.given(option::INVOKED_AS) && s.flag(option::TARGET_WINDOWS) && !host_windows) {
      skip(
          "wine gives a Windows program the path it starts as its argv[0], whatever the "
          "launcher names");
    }
  }
  [[nodiscard]] bool uses_launcher(const settings& s) const override {
    return s.given(option::INVOKED_AS) && emulator_name(s).rfind("qemu", 0) != 0;
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (!s.given(option::INVOKED_AS)) {
      return;
    }
    if (p.qemu) {
      p.emulator_options.emplace_back("-0");
      append(p.emulator_options, s.list(option::INVOKED_AS));
    } else {
      p.launch.push_back("--argv0=" + join(s.list(option::INVOKED_AS), ";"));
    }
  }
};

// ---- PROGRAM_FILE: the built one, or a copy under another name, made for the run.

class program_file_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string program_file = s.value(option::PROGRAM_FILE);
    if (program_file != "built" && program_file != "copy") {
      throw usage_error("unknown PROGRAM_FILE '" + program_file + "'");
    }
  }
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    if (copied(s)) {
      p.program = program_copy(s);
    }
  }
  void prepare(const settings& s, const case_files& /*files*/,
               run_state& /*state*/) const override {
    if (copied(s)) {
      const fs::path copy_folder = fs::path(program_copy(s)).parent_path();
      std::error_code ignored;
      fs::remove_all(copy_folder, ignored);
      fs::create_directories(copy_folder);
      fs::copy_file(fs::path(s.value(option::PROGRAM)), fs::path(program_copy(s)));
    }
  }
  void collect(const settings& s, const case_files& /*files*/, const run_state& /*state*/,
               std::string_view /*due_stdout*/, run_result& /*r*/, verdict& /*v*/) const override {
    if (copied(s)) {
      std::error_code ignored;
      fs::remove_all(fs::path(program_copy(s)).parent_path(), ignored);
    }
  }

 private:
  static bool copied(const settings& s) { return s.value(option::PROGRAM_FILE) == "copy"; }
};

// ---- LOCALE: comma, a locale of the machine's whose decimal point is a comma; or missing.

// A locale that no machine has, for LOCALE missing.
constexpr const char* missing_locale = "xx_XX.UTF-8";

class locale_unit final : public unit {
 public:
  void refuse(const settings& s) const override {
    const std::string locale = s.value(option::LOCALE);
    if (s.given(option::LOCALE) && locale != "comma" && locale != "missing") {
      throw usage_error("unknown LOCALE '" + locale + "'");
    }
  }
  void find(const settings& s, machine& m, verdict& v) const override {
    if (s.value(option::LOCALE) == "comma") {
      m.comma_locale = find_comma_locale(s, v);
    }
  }
  void add_environment(const settings& s, const machine& m, settings_list& set) const override {
    if (!s.given(option::LOCALE)) {
      return;
    }
    const std::string named =
        s.value(option::LOCALE) == "comma" ? m.comma_locale : std::string(missing_locale);
    set.emplace_back("LC_ALL", named);
    set.emplace_back("LANG", named);
  }
};

// ---- ARGUMENTS: the program's arguments, each one, an empty one too.

class arguments_unit final : public unit {
 public:
  void shape(const settings& s, const machine& /*m*/, const case_files& /*files*/,
             start_parts& p) const override {
    p.arguments = s.list(option::ARGUMENTS);
  }
};

}  // namespace

void unit::refuse(const settings& /*s*/) const {}
void unit::need(const settings& /*s*/, machine& /*m*/, verdict& /*v*/) const {}
std::string unit::unfit_for_strace(const settings& /*s*/, const machine& /*m*/) const { return ""; }
void unit::prove_strace(const settings& /*s*/, const machine& /*m*/, verdict& /*v*/) const {}
void unit::skip_on_platform(const settings& /*s*/, verdict& /*v*/) const {}
bool unit::uses_launcher(const settings& /*s*/) const { return false; }
void unit::probe_launcher(const settings& /*s*/, verdict& /*v*/) const {}
void unit::find(const settings& /*s*/, machine& /*m*/, verdict& /*v*/) const {}
void unit::add_environment(const settings& /*s*/, const machine& /*m*/,
                           settings_list& /*set*/) const {}
void unit::shape(const settings& /*s*/, const machine& /*m*/, const case_files& /*files*/,
                 start_parts& /*p*/) const {}
void unit::prepare(const settings& /*s*/, const case_files& /*files*/, run_state& /*state*/) const {
}
void unit::collect(const settings& /*s*/, const case_files& /*files*/, const run_state& /*state*/,
                   std::string_view /*due_stdout*/, run_result& /*r*/, verdict& /*v*/) const {}
bool unit::leaves_stdout_unjudged(const settings& /*s*/) const { return false; }
std::string unit::measure(const settings& /*s*/, const run_result& /*first*/, const due& /*d*/,
                          const listing& /*l*/, verdict& /*v*/) const {
  return "";
}

const std::vector<const unit*>& units() {
  static const needs_unit needs;
  static const memcheck_unit memcheck;
  static const trace_writes_unit trace_writes;
  static const fail_write_unit fail_write;
  static const trace_calls_unit trace_calls;
  static const environment_unit environment;
  static const terminal_size_unit terminal_size;
  static const stack_limit_unit stack_limit;
  static const stdin_unit in;
  static const stdout_unit out;
  static const stderr_unit err;
  static const ignore_sigpipe_unit ignore_sigpipe;
  static const working_directory_unit working_directory;
  static const invoked_as_unit invoked_as;
  static const program_file_unit program_file;
  static const locale_unit locale;
  static const arguments_unit arguments;
  // valgrind outermost; the strace of every call innermost, so that it traces the program alone.
  static const std::vector<const unit*> table = {
      &needs,       &memcheck,       &trace_writes,      &fail_write, &trace_calls,
      &environment, &terminal_size,  &stack_limit,       &in,         &out,
      &err,         &ignore_sigpipe, &working_directory, &invoked_as, &program_file,
      &locale,      &arguments};
  return table;
}

bool uses_launcher(const settings& s) {
  const std::vector<const unit*>& all = units();
  return std::any_of(all.begin(), all.end(), [&s](const unit* u) { return u->uses_launcher(s); });
}

bool judges_stdout(const settings& s) {
  const std::vector<const unit*>& all = units();
  return std::none_of(all.begin(), all.end(),
                      [&s](const unit* u) { return u->leaves_stdout_unjudged(s); });
}

std::string stdout_eol_of(const settings& s) {
  return s.value(option::STDOUT) == "terminal" ? "\r\n" : eol_of(s);
}

}  // namespace runner
