/*
 * Checks how a case's settings become a process start and what comes back from running one. The
 * first tests call pure functions with tables of inputs and expected words: the digest, the
 * Windows quoting, the status words and start_of, whose results are compared field by field
 * without starting anything. The later ones start real processes, cmd on Windows and sh elsewhere,
 * in a temporary folder, and read back the files these leave there. RunOnce builds on the
 * StartOnThisMachine fixture and goes the whole way from parsed settings through run_once to a
 * run_result and a verdict, with a small shell script in the launcher's place.
 */
#include "start.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "windows_command_line.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace runner {
namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;
using settings_list = std::vector<std::pair<std::string, std::string>>;

// The padding is one byte and an eight-byte length: 55 bytes make 55 + 1 + 8 = 64, exactly one
// block, while 56 spill into a second. The digest of "/w/c" is here because its first twelve
// digits, 849b80efda0d, name the folder that the ProgramCopy test expects.
TEST(Md5, GivesTheKnownDigests) {
  const std::pair<std::string, std::string> rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      // Around the block's end, where the padding takes a block of its own or not.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"/w/c", "849b80efda0d0bcacc0d1c1c744d1737"},
  };
  for (const auto& [bytes, digest] : rows) {
    EXPECT_EQ(md5_hex(bytes), digest) << bytes;
  }
}

TEST(WindowsCommandLine, QuotesWhatTheRuntimeWouldSplitOrDrop) {
  const std::pair<strings, std::string> rows[] = {
      {{"prog", "plain"}, "prog plain"},
      {{"prog", ""}, R"(prog "")"},
      {{"prog", "a b", "tab\there"}, "prog \"a b\" \"tab\there\""},
      {{"prog", R"(say "hi")"}, R"(prog "say \"hi\"")"},
      // Backslashes stay as they are but before a quote, the closing one included.
      {{R"(C:\dir\prog.exe)", R"(a\b)"}, R"(C:\dir\prog.exe a\b)"},
      {{"prog", R"(dir\)"}, R"(prog dir\)"},
      {{"prog", R"(a dir\)"}, R"(prog "a dir\\")"},
      {{"prog", R"(a\"b)"}, R"(prog "a\\\"b")"},
      {{R"(C:\Program Files\prog.exe)"}, R"("C:\Program Files\prog.exe")"},
  };
  for (const auto& [command, line] : rows) {
    EXPECT_EQ(windows_command_line(command), line) << line;
  }
  // The launcher quotes by the same rules in the wide characters of the Windows API.
  for (const auto& [command, line] : rows) {
    std::wstring wide_line;
    // The loop adds no separator itself, so append_argument has to put the space between
    // arguments. Widening char by char is enough because the rows hold ASCII only.
    for (const std::string& argument : command) {
      command_line::append_argument(wide_line, std::wstring(argument.begin(), argument.end()));
    }
    EXPECT_EQ(wide_line, std::wstring(line.begin(), line.end())) << line;
  }
}

// The rows use the signals' macros since some numbers differ between systems, and they are left
// out on Windows, whose headers lack several of them.
TEST(SignalStatus, NamesASignalAsExecuteProcessDoes) {
#ifndef _WIN32
  const std::pair<int, std::string> rows[] = {
      {SIGPIPE, "SIGPIPE"},
      {SIGABRT, "Subprocess aborted"},
      {SIGSEGV, "Segmentation fault"},
      {SIGKILL, "Subprocess killed"},
      {SIGTERM, "Subprocess terminated"},
      {SIGINT, "User interrupt"},
      {SIGUSR1, "SIGUSR1"},
      {SIGBUS, "Bus error"},
      {SIGFPE, "Floating-point exception"},
      {SIGILL, "Illegal instruction"},
      {SIGSYS, "SIGSYS"},
      {SIGXCPU, "SIGXCPU"},
      {SIGTRAP, "SIGTRAP"},
      {SIGHUP, "SIGHUP"},
  };
  for (const auto& [number, words] : rows) {
    EXPECT_EQ(signal_status(number), words) << number;
  }
#endif
  // No signal has this number, so it shows the fallback that gives the bare number; it holds on
  // Windows too.
  EXPECT_EQ(signal_status(1000), "Signal 1000");
}

// A code outside 0xC... is read as a signed 32-bit number: 0x80000003 is 2147483651, less
// 4294967296 gives -2147483645. An exception without a name keeps its hexadecimal code and a
// newline at the end, which belongs to the expected words.
TEST(WindowsExitStatus, NamesAnExceptionAsExecuteProcessDoesOnAWindowsHost) {
  const std::pair<std::uint32_t, std::string> rows[] = {
      {0, "0"},
      {3, "3"},
      {0xC0000005U, "Access violation"},
      {0xC0000094U, "Integer divide-by-zero"},
      {0xC00000FDU, "Stack overflow"},
      {0xC000013AU, "User interrupt"},
      {0xC0000409U, "Exit code 0xc0000409\n"},
      // Only codes 0xC... are exceptions; the others are numbers, with a sign.
      {0x80000003U, "-2147483645"},
      {0xD0000000U, "-805306368"},
      {0xFFFFFFFFU, "-1"},
  };
  for (const auto& [code, words] : rows) {
    EXPECT_EQ(windows_exit_status(code), words) << code;
  }
}

// Parses the arguments after a base that the StartOf tests share. WORK_DIR=/w and NAME=c are why
// the expected files below begin with /w/c, so a change here must be carried into those tables.
settings parsed(strings arguments) {
  const strings base = {"PROGRAM=/b/prog", "WORK_DIR=/w", "NAME=c", "LAUNCHER=/b/launcher"};
  arguments.insert(arguments.begin(), base.begin(), base.end());
  return settings::parse(arguments);
}

// A machine with made-up tool paths, so that what start_of gives does not depend on what is
// installed. The emulator's name is a field apart from the EMULATOR setting, so a row that sets
// the one passes the matching other.
machine this_machine(std::string emulator = "") {
  machine m;
  m.strace = "/u/strace";
  m.valgrind = "/u/valgrind";
  m.comma_locale = "de_DE.UTF-8";
  m.traced_locale = "C.UTF-8";
  m.emulator_name = std::move(emulator);
  return m;
}

const strings launcher = {"/b/launcher"};
const strings traced_writes = {"/u/strace",          "-qq", "-xx",         "-s", "65536",      "-e",
                               "trace=write,writev", "-e",  "signal=none", "-o", "/w/c.writes"};
// Fits FAIL_WRITE=2 only: the 2 becomes when=2, so the second write fails with ENOSPC. The -P
// filter limits strace to calls on the case's stdout file, so that writes elsewhere are not
// counted, and its own log goes to /dev/null.
const strings failed_write = {"/u/strace", "-qq",
                              "-o",        "/dev/null",
                              "-P",        "/w/c.stdout",
                              "-e",        "trace=write,writev",
                              "-e",        "inject=write,writev:error=ENOSPC:when=2"};
// Here -f follows child processes as well, which the write trace above does not ask for.
const strings traced_calls = {"/u/strace", "-f", "-qq", "-o", "/w/c.calls"};
// The --suppressions flag is not part of this list; a row that sets SUPPRESSIONS adds it right
// after.
const strings memcheck = {"/u/valgrind",           "--log-file=/w/c.valgrind",
                          "--error-exitcode=99",   "--leak-check=full",
                          "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
                          "--read-inline-info=no"};

// Chains the parts into one argument list, so that a row can spell out its wrappers by name in the
// order they must stand.
strings joined(std::initializer_list<strings> parts) {
  strings all;
  for (const strings& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// One row: the settings, the emulator name given to this_machine, and the whole argv expected. The
// first field only labels a failure.
struct command_row {
  const char* what;
  strings settings_given;
  std::string emulator_name;
  strings command;
};

// Order is the point, as each wrapper starts what stands to its right: the launcher with its flags
// up to "--", then valgrind, strace for the writes, strace for the failing write, strace for the
// calls, the emulator, and the program with its arguments. Empty values differ by option: an empty
// ARGUMENTS stays as an argument, an empty EMULATOR word is dropped, and an empty INVOKED_AS still
// counts as set and gives "--argv0=".
TEST(StartOf, PutsTheWrappersAndTheLaunchersFlagsInTheirPlaces) {
  const command_row rows[] = {
      {"a plain case", {}, "", {"/b/prog"}},
      {"each argument one, an empty one too",
       {"ARGUMENTS=a", "ARGUMENTS=", "ARGUMENTS=b c"},
       "",
       {"/b/prog", "a", "", "b c"}},
      {"the emulator in front", {"EMULATOR=wine", "EMULATOR="}, "wine", {"wine", "/b/prog"}},
      {"qemu's own -0 for the name invoked as, right after its command",
       {"EMULATOR=/u/qemu-aarch64", "EMULATOR=-L", "EMULATOR=/sys", "INVOKED_AS=name",
        "ARGUMENTS=x"},
       "qemu-aarch64",
       {"/u/qemu-aarch64", "-0", "name", "-L", "/sys", "/b/prog", "x"}},
      {"the launcher's --argv0 elsewhere, an empty name too",
       {"INVOKED_AS=", "EMULATOR=wine"},
       "wine",
       joined({launcher, {"--argv0=", "--", "wine", "/b/prog"}})},
      {"every wrapper, in its order",
       {"MEMCHECK=ON", "SUPPRESSIONS=/s.supp", "TRACE_WRITES=ON", "FAIL_WRITE=2", "TRACE_CALLS=ON",
        "STDIN=closed", "EMULATOR=/u/qemu-x86_64", "ARGUMENTS=a"},
       "qemu-x86_64",
       joined({launcher,
               {"--stdin=closed", "--"},
               memcheck,
               {"--suppressions=/s.supp"},
               traced_writes,
               failed_write,
               traced_calls,
               {"/u/qemu-x86_64", "/b/prog", "a"}})},
      {"FAIL_WRITE 0 is no FAIL_WRITE", {"FAIL_WRITE=0"}, "", {"/b/prog"}},
      {"every flag of the launcher, in its order",
       {"ENVIRONMENT=empty", "TERMINAL_SIZE=80x24", "STACK_LIMIT=unlimited", "STDIN=terminal",
        "STDOUT=terminal", "STDERR=terminal", "IGNORE_SIGPIPE=ON", "WORKING_DIRECTORY=deleted",
        "INVOKED_AS=other"},
       "",
       joined({launcher,
               {"--empty-environment", "--terminal-size=80x24", "--unlimited-stack",
                "--stdin=terminal", "--stdout=terminal", "--stderr=terminal", "--ignore-sigpipe",
                "--deleted-directory=/w/c.directory", "--argv0=other", "--", "/b/prog"}})},
      {"stdout appended to",
       {"STDOUT=append"},
       "",
       joined({launcher, {"--stdout-append=/w/c.stdout", "--", "/b/prog"}})},
      {"stdin an open pipe, stdout closed",
       {"STDIN=open-pipe", "STDOUT=closed"},
       "",
       joined({launcher, {"--stdin=open-pipe", "--stdout=closed", "--", "/b/prog"}})},
      {"stdout a pipe whose reader has gone",
       {"STDOUT=reader-gone"},
       "",
       joined({launcher, {"--stdout=reader-gone", "--", "/b/prog"}})},
      {"SIGPIPE ignored, where a platform has it",
       {"IGNORE_SIGPIPE=ON", "TARGET_WINDOWS=ON", "EMULATOR=wine"},
       "wine",
       {"wine", "/b/prog"}},
      {"what needs no launcher",
       {"STDIN=text", "STDOUT=pipe", "WORKING_DIRECTORY=empty", "LOCALE=comma"},
       "",
       {"/b/prog"}},
  };
  for (const command_row& row : rows) {
    // Only the start is built here, so none of the paths in the rows needs to exist.
    const start st = start_of(parsed(row.settings_given), this_machine(row.emulator_name), {});
    EXPECT_EQ(st.command, row.command) << row.what;
  }
}

// One row: the settings and the streams and working directory they must give. An empty path stands
// for a stream that uses no file of the runner's.
struct streams_row {
  const char* what;
  strings settings_given;
  start::input in;
  std::string stdin_path;
  start::output out;
  std::string stdout_path;
  std::string working_directory;
};

// What the launcher does to a stream must leave the runner's side neutral: a closed stdin is still
// input::inherited, and a closed, appended or reader-gone stdout is output::none with no path.
// Likewise a deleted working directory leaves the field empty, while an empty one is entered by
// the runner itself.
TEST(StartOf, GivesTheStreamsAndTheWorkingDirectory) {
  using in = start::input;
  using out = start::output;
  const streams_row rows[] = {
      {"by default", {}, in::inherited, "", out::file, "/w/c.stdout", ""},
      {"stdin a file of text",
       {"STDIN=text"},
       in::file,
       "/w/c.stdin",
       out::file,
       "/w/c.stdout",
       ""},
      {"stdin closed, by the launcher",
       {"STDIN=closed"},
       in::inherited,
       "",
       out::file,
       "/w/c.stdout",
       ""},
      {"stdout a pipe", {"STDOUT=pipe"}, in::inherited, "", out::pipe, "/w/c.stdout", ""},
      // The launcher copies the terminal to its own stdout.
      {"stdout a terminal", {"STDOUT=terminal"}, in::inherited, "", out::file, "/w/c.stdout", ""},
      {"stdout full", {"STDOUT=dev-full"}, in::inherited, "", out::full_device, "", ""},
      {"stdout discarded", {"STDOUT=dev-null"}, in::inherited, "", out::null_device, "", ""},
      {"stdout appended to, by the launcher",
       {"STDOUT=append"},
       in::inherited,
       "",
       out::none,
       "",
       ""},
      {"stdout closed, by the launcher", {"STDOUT=closed"}, in::inherited, "", out::none, "", ""},
      {"stdout's reader gone, by the launcher",
       {"STDOUT=reader-gone"},
       in::inherited,
       "",
       out::none,
       "",
       ""},
      {"an empty working directory",
       {"WORKING_DIRECTORY=empty"},
       in::inherited,
       "",
       out::file,
       "/w/c.stdout",
       "/w/c.directory"},
      {"a deleted one, by the launcher",
       {"WORKING_DIRECTORY=deleted"},
       in::inherited,
       "",
       out::file,
       "/w/c.stdout",
       ""},
  };
  for (const streams_row& row : rows) {
    const start st = start_of(parsed(row.settings_given), this_machine(), {});
    // The stderr file and the timeout of 60 seconds are the same in all rows, so no setting used
    // here may change them.
    EXPECT_EQ(std::tie(st.in, st.stdin_path, st.out, st.stdout_path, st.working_directory,
                       st.stderr_path, st.timeout),
              std::make_tuple(row.in, row.stdin_path, row.out, row.stdout_path,
                              row.working_directory, std::string("/w/c.stderr"),
                              std::chrono::milliseconds(std::chrono::seconds(60))))
        << row.what;
  }
}

// One row: the settings, the caller's additions, the locale the machine has for traced runs (""
// for none), and the full list expected.
struct environment_row {
  const char* what;
  strings settings_given;
  settings_list given;
  std::string traced_locale;
  settings_list environment;
};

// The lists are compared in order, so the caller's entries must come first and then LC_ALL and
// LANG. A LOCALE setting replaces the locale of a traced case instead of being added to it:
// TRACE_CALLS with LOCALE=missing gives the xx_XX pair alone.
TEST(StartOf, SetsTheLocaleAfterTheCallersSettings) {
  const environment_row rows[] = {
      {"none", {}, {}, "C.UTF-8", {}},
      {"the caller's", {}, {{"COUNT", "3"}}, "C.UTF-8", {{"COUNT", "3"}}},
      {"a comma's, after the caller's",
       {"LOCALE=comma"},
       {{"COUNT", "3"}},
       "C.UTF-8",
       {{"COUNT", "3"}, {"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}}},
      {"a missing one",
       {"LOCALE=missing"},
       {},
       "",
       {{"LC_ALL", "xx_XX.UTF-8"}, {"LANG", "xx_XX.UTF-8"}}},
      {"a traced case's own",
       {"TRACE_CALLS=ON"},
       {},
       "C.UTF-8",
       {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}}},
      {"a traced case's LOCALE over its own",
       {"TRACE_CALLS=ON", "LOCALE=missing"},
       {},
       "C.UTF-8",
       {{"LC_ALL", "xx_XX.UTF-8"}, {"LANG", "xx_XX.UTF-8"}}},
      {"none for a traced case where the machine has none", {"TRACE_CALLS=ON"}, {}, "", {}},
  };
  for (const environment_row& row : rows) {
    machine m = this_machine();
    m.traced_locale = row.traced_locale;
    EXPECT_EQ(start_of(parsed(row.settings_given), m, row.given).environment, row.environment)
        << row.what;
  }
}

// The words with which start_of refuses the settings `given` and the caller's `environment`, or
// "" where it takes them.
std::string refusal_of(const strings& given, const settings_list& environment = {}) {
  // Only usage_error is turned into words; another exception passes through and fails the test
  // that called.
  try {
    start_of(parsed(given), this_machine(), environment);
  } catch (const usage_error& e) {
    return e.what();
  }
  return "";
}

// An option set to nothing is refused like a wrong value, with empty quotes in the message.
// ENVIRONMENT=empty clashes with whatever would be set, be it from LOCALE or from the caller, and
// the message lists those entries joined by semicolons.
TEST(StartOf, RefusesValuesNoOptionHas) {
  const std::pair<strings, std::string> rows[] = {
      {{"LOCALE=fr"}, "unknown LOCALE 'fr'"},
      {{"LOCALE="}, "unknown LOCALE ''"},
      {{"WORKING_DIRECTORY=gone"}, "unknown WORKING_DIRECTORY 'gone'"},
      {{"STDOUT=printer"}, "unknown STDOUT 'printer'"},
      {{"STDIN=keyboard"}, "unknown STDIN 'keyboard'"},
      {{"ENVIRONMENT=empty", "LOCALE=comma"},
       "ENVIRONMENT empty leaves no room for the case's own settings: "
       "LC_ALL=de_DE.UTF-8;LANG=de_DE.UTF-8"},
  };
  for (const auto& [given, words] : rows) {
    EXPECT_EQ(refusal_of(given), words);
  }
  EXPECT_EQ(refusal_of({"ENVIRONMENT=empty"}, {{"COUNT", "1"}}),
            "ENVIRONMENT empty leaves no room for the case's own settings: COUNT=1");
}

// Binary mode keeps "\r\n" as the program wrote it. A file that does not exist reads as "", on
// which the timeout test relies while it waits for its file.
std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32

TEST(StartOnWindows, GivesTheStatusTheEnvironmentAndAPipe) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("start_test." + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  start st;
  st.stdout_path = (folder / "out").string();
  st.stderr_path = (folder / "err").string();
  st.command = {"cmd", "/c", "exit 7"};
  EXPECT_EQ(run_process(st), "7");
  // The child's cmd expands %SET_BY%, so the output shows that the variable reached the new
  // process.
  st.command = {"cmd", "/c", "echo %SET_BY%"};
  st.environment = {{"SET_BY", "runner"}};
  st.out = start::output::pipe;
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(st.stdout_path), "runner\r\n");
  st.command = {"no-such-command-of-the-runner"};
  // These words start in lower case, unlike the ones expected on a POSIX machine.
  EXPECT_EQ(run_process(st), "no such file or directory");
  fs::remove_all(folder);
}

#else

// Sets an environment variable for as long as it lives.
class variable_set {
 public:
  variable_set(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv gave.
    // Whether there was one is kept apart, since a variable set to "" and one not set must be
    // restored differently.
    const char* was = std::getenv(name);
    had_ = was != nullptr;
    was_ = had_ ? was : "";
    setenv(name, value.c_str(), 1);
  }
  // A copy or a move would restore the variable twice, the second time perhaps over a newer value.
  variable_set(const variable_set&) = delete;
  variable_set& operator=(const variable_set&) = delete;
  variable_set(variable_set&&) = delete;
  variable_set& operator=(variable_set&&) = delete;
  ~variable_set() {
    if (had_) {
      setenv(name_, was_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  bool had_ = false;
  std::string was_;
};

// The folder's name takes the first twelve digits of the MD5 of "/w/c", the case's WORK_DIR and
// NAME. The doubled and trailing slashes of TMPDIR are tidied away, and the file keeps only the
// program's extension: .exe stays, while the dot in the folder /b.d counts for nothing.
TEST(ProgramCopy, IsNamedFromTheCaseInTheTemporaryFolder) {
  const variable_set tmpdir("TMPDIR", "/t//tmp/");
  EXPECT_EQ(program_copy(settings::parse({"PROGRAM=/b/prog.exe", "WORK_DIR=/w", "NAME=c"})),
            "/t/tmp/runner-849b80efda0d/renamed.exe");
  EXPECT_EQ(program_copy(settings::parse({"PROGRAM=/b.d/prog", "WORK_DIR=/w", "NAME=c"})),
            "/t/tmp/runner-849b80efda0d/renamed");
  EXPECT_EQ(start_of(parsed({"PROGRAM_FILE=copy"}), this_machine(), {}).command,
            strings{"/t/tmp/runner-849b80efda0d/renamed"});
}

// A folder of the test's own, removed as the test ends.
class StartOnThisMachine : public ::testing::Test {
 protected:
  // The test's name and the process id keep parallel runs apart. Removing the folder first clears
  // what an earlier process with the same id may have left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              (std::string("start_test.") + info->name() + "." + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  [[nodiscard]] std::string path(const std::string& name) const {
    return (folder_ / name).string();
  }

  void write(const std::string& file, const std::string& text, bool executable = false) const {
    // The stream is a temporary, closed at the end of this statement. The text is therefore on
    // file before the mode changes, and the script is not still open for writing when it is
    // started.
    std::ofstream(path(file), std::ios::binary) << text;
    if (executable) {
      fs::permissions(path(file), fs::perms::owner_all);
    }
  }

  // A start of `sh -c script`, its stdout and stderr to files of the folder.
  [[nodiscard]] start shell(const std::string& script, strings arguments = {}) const {
    start st;
    // The last "sh" becomes the script's $0, so the arguments added after it start at $1.
    st.command = {"sh", "-c", script, "sh"};
    st.command.insert(st.command.end(), arguments.begin(), arguments.end());
    st.stdout_path = path("out");
    st.stderr_path = path("err");
    return st;
  }

  [[nodiscard]] const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

// The $$ is the shell's own process id, so the shell itself dies of the signal and run_process
// sees a signal, not an exit code.
TEST_F(StartOnThisMachine, GivesTheStatusInExecuteProcesssWords) {
  const std::pair<std::string, std::string> rows[] = {
      {"exit 0", "0"},
      {"exit 3", "3"},
      {"kill -SEGV $$", "Segmentation fault"},
      {"kill -ABRT $$", "Subprocess aborted"},
      {"kill -USR1 $$", "SIGUSR1"},
  };
  for (const auto& [script, status] : rows) {
    EXPECT_EQ(run_process(shell(script)), status) << script;
  }
  start missing = shell("");
  missing.command = {"no-such-command-of-the-runner"};
  EXPECT_EQ(run_process(missing), "No such file or directory");
}

// An ignored signal stays ignored across exec, and a shell cannot undo that for itself. If
// run_process did not reset it, the kill would do nothing and the status would be "0". The
// runner's own handler is put back before the check.
TEST_F(StartOnThisMachine, StartsWithTheDefaultOfASignalTheRunnerIgnores) {
  const auto was = std::signal(SIGPIPE, SIG_IGN);
  const std::string status = run_process(shell("kill -PIPE $$"));
  std::signal(SIGPIPE, was);
  EXPECT_EQ(status, "SIGPIPE");
}

TEST_F(StartOnThisMachine, StopsAProcessAndWhatItStartedAtTheTimeout) {
  // The sleep that the shell leaves behind holds the pipe open too. A timeout that comes before
  // the shell has started it proves nothing, so a slow machine gets a longer one.
  start st = shell("sleep 60 & echo $! >\"$1\"; sleep 60", {path("started")});
  st.out = start::output::pipe;
  std::string started;
  // The timeouts tried are 250, 500, 1000, 2000, 4000 and 8000 ms, and the loop ends at the first
  // one that left a whole line, the newline showing that the process id is complete.
  for (st.timeout = std::chrono::milliseconds(250);
       started.find('\n') == std::string::npos && st.timeout <= std::chrono::seconds(8);
       st.timeout *= 2) {
    EXPECT_EQ(run_process(st), "Process terminated due to timeout");
    started = read(path("started"));
  }
  // Killed, it is gone, or a zombie until its new parent reaps it.
  ASSERT_NE(started.find('\n'), std::string::npos);
  const std::string stat = "/proc/" + started.substr(0, started.find('\n')) + "/stat";
  // Where there is no /proc, only the status and the started file are checked.
  if (fs::exists("/proc/self/stat")) {
    // The stat line reads like "123 (sleep) S 1 ...". The name in brackets may itself hold a
    // bracket, so the search goes from the right, and the state letter stands two characters on. A
    // file that is gone reads as "" and counts as 'X', dead.
    const auto state = [&stat] {
      const std::string fields = read(stat);
      const auto after_name = fields.rfind(") ");
      return after_name == std::string::npos ? 'X' : fields[after_name + 2];
    };
    // Waits at most 100 times 50 ms, 5 seconds, for the kill to take effect.
    for (int tries = 0; tries < 100 && state() != 'X' && state() != 'Z'; ++tries) {
      usleep(50000);
    }
    EXPECT_TRUE(state() == 'X' || state() == 'Z') << state();
  }
}

TEST_F(StartOnThisMachine, GivesStdoutAsAPipeOrAFile) {
  const std::string script = "if [ -p /dev/stdout ]; then echo pipe; else echo file; fi";
  start st = shell(script);
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(path("out")), "file\n");
  st.out = start::output::pipe;
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(path("out")), "pipe\n");
  // The path is still set in the start, so the text left in the file shows that null_device
  // neither truncates nor writes it.
  write("out", "untouched");
  st.out = start::output::null_device;
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(path("out")), "untouched");
}

TEST_F(StartOnThisMachine, PassesEveryArgumentAndTheEnvironmentAsGiven) {
  // printf repeats its format for each argument, so the bars show where one ends: 3 for the count,
  // a, nothing, "b c", set, unset. ${HOME-unset} without a colon gives "unset" only where HOME is
  // not set at all, which tells an unset variable from an empty one.
  start st = shell(R"(printf '%s|' "$#" "$@" "$SET" "${HOME-unset}")", {"a", "", "b c"});
  st.environment = {{"SET", "set"}, {"HOME", ""}};
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(path("out")), "3|a||b c|set|unset|");
}

TEST_F(StartOnThisMachine, GivesStdinStderrAndTheWorkingDirectory) {
  write("in", "given\n");
  fs::create_directories(path("there"));
  start st = shell("cat; pwd >&2");
  st.in = start::input::file;
  st.stdin_path = path("in");
  st.working_directory = path("there");
  EXPECT_EQ(run_process(st), "0");
  EXPECT_EQ(read(path("out")), "given\n");
  // The newline that pwd adds is cut off, and the path is compared in canonical form because the
  // temporary folder may lie behind a symbolic link.
  EXPECT_EQ(fs::path(read(path("err")).substr(0, read(path("err")).size() - 1)),
            fs::canonical(path("there")));
  // A working directory that cannot be entered gives the same words as a missing command, so the
  // status alone does not tell the two apart.
  st.working_directory = path("nowhere");
  EXPECT_EQ(run_process(st), "No such file or directory");
}

class RunOnce : public StartOnThisMachine {
 protected:
  // The base's SetUp goes first, as it makes the folder the script is written to. The script skips
  // the other flags without acting on them, so a deleted directory is here simply one that was not
  // made.
  void SetUp() override {
    StartOnThisMachine::SetUp();
    // Stands in for the launcher: runs the command after "--", appending to the file that
    // --stdout-append names.
    write("launcher",
          "#!/bin/sh\nappend=\nwhile [ \"$1\" != -- ]; do\n"
          "  case \"$1\" in --stdout-append=*) append=${1#--stdout-append=} ;; esac\n"
          "  shift\ndone\nshift\nif [ -n \"$append\" ]; then exec \"$@\" >>\"$append\"; fi\n"
          "exec \"$@\"\n",
          true);
  }

  // The program is /bin/sh with -c as its first argument, so a test's first ARGUMENTS is the
  // script and its second becomes $0.
  [[nodiscard]] settings of(const strings& script_and_options) const {
    strings arguments = {"PROGRAM=/bin/sh", "ARGUMENTS=-c", "WORK_DIR=" + folder().string(),
                         "NAME=c", "LAUNCHER=" + path("launcher")};
    arguments.insert(arguments.end(), script_and_options.begin(), script_and_options.end());
    return settings::parse(arguments);
  }
};

// The test writes no input itself: what cat repeats is the text that STDIN=text makes run_once
// supply.
TEST_F(RunOnce, ReadsBackWhatTheProgramLeft) {
  verdict v;
  const run_result r =
      run_once(of({"ARGUMENTS=cat; echo said >&2; exit 4", "STDIN=text"}), machine{}, {}, "", v);
  EXPECT_EQ(r.out, "willi: 0\nq\n\n--help\n");
  EXPECT_EQ(r.err, "said\n");
  EXPECT_EQ(r.status, "4");
  EXPECT_FALSE(v.failed());
}

// The line is dropped only where the machine's emulator is qemu and the line is the last of
// stderr. The script prints it itself, so no emulator is needed; with "after" behind it, it stays.
TEST_F(RunOnce, LeavesOutQemusLineOnTheSignal) {
  machine qemu;
  qemu.emulator_name = "qemu-aarch64";
  const std::string said = "echo said >&2; echo 'qemu: uncaught target signal 6 (Aborted)' >&2";
  verdict v;
  EXPECT_EQ(run_once(of({"ARGUMENTS=" + said}), qemu, {}, "", v).err, "said\n");
  EXPECT_EQ(run_once(of({"ARGUMENTS=" + said}), machine{}, {}, "", v).err,
            "said\nqemu: uncaught target signal 6 (Aborted)\n");
  EXPECT_EQ(run_once(of({"ARGUMENTS=" + said + "; echo after >&2"}), qemu, {}, "", v).err,
            "said\nqemu: uncaught target signal 6 (Aborted)\nafter\n");
}

TEST_F(RunOnce, JudgesTheWorkingDirectoryLeft) {
  verdict v;
  run_once(of({"ARGUMENTS=true", "WORKING_DIRECTORY=empty"}), machine{}, {}, "", v);
  EXPECT_FALSE(v.failed());
  // The files are made in the order b, a, and the message must list them sorted.
  run_once(of({"ARGUMENTS=touch b a", "WORKING_DIRECTORY=empty"}), machine{}, {}, "", v);
  EXPECT_NE(v.failures().find("the working directory afterwards"), std::string::npos);
  EXPECT_NE(v.failures().find("a, b"), std::string::npos);

  // A verdict of its own, since v has already failed and would hide a wrong failure here.
  verdict deleted;
  const std::string directory = path("c.directory");
  run_once(of({"ARGUMENTS=true", "WORKING_DIRECTORY=deleted"}), machine{}, {}, "", deleted);
  EXPECT_FALSE(deleted.failed());
  run_once(of({"ARGUMENTS=mkdir \"$0\"", "ARGUMENTS=" + directory, "WORKING_DIRECTORY=deleted"}),
           machine{}, {}, "", deleted);
  EXPECT_NE(deleted.failures().find("made again"), std::string::npos);
}

// run_once puts a line into the file before the start, and the result's out holds only what came
// after it, "x\n".
TEST_F(RunOnce, JudgesTheTextStdoutAppendedTo) {
  verdict v;
  EXPECT_EQ(run_once(of({"ARGUMENTS=echo x", "STDOUT=append"}), machine{}, {}, "x\n", v).out,
            "x\n");
  EXPECT_FALSE(v.failed());
  EXPECT_EQ(read(path("c.stdout")), "a line that was there before\nx\n");
  // The script empties the file while its stdout is open for appending, so "x" lands at the very
  // start and the earlier line is missing, which the verdict must report.
  const std::string truncating = "ARGUMENTS=: >" + path("c.stdout") + "; echo x";
  run_once(of({truncating, "STDOUT=append"}), machine{}, {}, "x\n", v);
  EXPECT_NE(v.failures().find("the file that stdout appended to"), std::string::npos);
}

TEST_F(RunOnce, StartsACopyOfTheProgramAndRemovesIt) {
  // The copy's folder is looked up through TMPDIR, so it lands inside the test's folder. The
  // fixture worked out its own path before this change and still removes the right one.
  const variable_set tmpdir("TMPDIR", folder().string());
  write("program.sh", "#!/bin/sh\necho \"$0\"\n", true);
  settings s = of({"PROGRAM_FILE=copy"});
  s.set(option::PROGRAM, {path("program.sh")});
  s.erase(option::ARGUMENTS);
  verdict v;
  const std::string copy = program_copy(s);
  // The script prints its $0, the path it was started from, which shows that the copy ran and not
  // the original.
  EXPECT_EQ(run_once(s, machine{}, {}, "", v).out, copy + "\n");
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

#endif

}  // namespace
}  // namespace runner
