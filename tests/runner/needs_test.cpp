// What a case needs of the machine, as far as it is a function of its settings and of what the
// machine's tools said: each row a case that must skip, fail, or be refused as the build's mistake.
#include "needs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace runner {
namespace {

// Sets a variable of the environment for one test, and gives it back its value after.
class scoped_variable {
 public:
  // Keeps the variable's former value and then sets the new one. The order matters: getenv()
  // returns a pointer into the environment, which a later change may invalidate, so the text is
  // copied into old_ before set_environment() runs.
  scoped_variable(std::string name,  // NOLINT(*-easily-swappable-parameters)
                  const std::string& value)
      : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    if (old != nullptr) {
      old_ = old;
    }
    set_environment(name_, value);
  }
  // Neither copied nor moved: a second object holding the same old value would restore it a second
  // time, perhaps while another test relies on a value of its own.
  scoped_variable(const scoped_variable&) = delete;
  scoped_variable& operator=(const scoped_variable&) = delete;
  scoped_variable(scoped_variable&&) = delete;
  scoped_variable& operator=(scoped_variable&&) = delete;
  // Where the variable did not exist before, old_ holds nothing and set_environment() is given an
  // empty string.
  ~scoped_variable() { set_environment(name_, old_.value_or("")); }

 private:
  std::string name_;
  // Holds nothing when the variable was not set at all, as distinct from set to an empty value.
  std::optional<std::string> old_;
};

// Builds the settings of a case from a row's options. The vector is taken by value, so the three
// entries appended here leave the row itself unchanged for the trace and the comparisons that
// follow.
settings case_of(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"NAME=c", "WORK_DIR=.", "PROGRAM=./program"});
  return settings::parse(arguments);
}

// How a case ended: skipped, for its reason; as failed, with its verdict; refused, for the
// build's mistake; or on, to its program.
struct ending {
  std::string skipped;
  std::string verdict;
  std::string refused;
  // Set only when the step returns normally, so it stays false for each of the three exceptions
  // that end_of() catches.
  bool went_on = false;
};

// Runs `step` with a fresh verdict and turns the way it ends into data that a row can be compared
// with. Only the runner's three exceptions are caught; another type leaves this function and fails
// the test that called it.
template <typename Step>
ending end_of(Step step) {
  ending e;
  verdict v;
  try {
    step(v);
    e.went_on = true;
  } catch (const case_skipped& skip) {
    e.skipped = skip.reason;
  } catch (const case_ended&) {
    // case_ended carries no text: the failure was recorded in `v` before the throw, so the wording
    // is drawn from there. The name given here is why the expected verdicts begin "FAILED: c:".
    e.verdict = v.end("c", {});
  } catch (const usage_error& error) {
    e.refused = error.what();
  }
  return e;
}

// A row expects either `names` or a refusal; `refused` is "" where the list is to be accepted.
struct must_find_row {
  const char* listed;
  std::vector<std::string> names;
  const char* refused;
};

TEST(MustFind, ReadsTheNamesAndRefusesAnUnknownOne) {
  // The third row shows that leading, doubled and trailing separators yield no empty names. In the
  // refused rows one bad name rejects the whole list, even beside a good one; names are matched
  // with their case; and a semicolon does not separate, so "strace;valgrind" is reported as a
  // single unknown name.
  const std::vector<must_find_row> rows = {
      {"", {}, ""},
      {"strace valgrind terminal dev-full comma-locale",
       {"strace", "valgrind", "terminal", "dev-full", "comma-locale"},
       ""},
      {" strace,,valgrind , ", {"strace", "valgrind"}, ""},
      {"strace nm",
       {},
       "TESTS_MUST_FIND names nm, which is none of strace, valgrind, terminal, "
       "dev-full and comma-locale"},
      {"Strace",
       {},
       "TESTS_MUST_FIND names Strace, which is none of strace, valgrind, terminal, "
       "dev-full and comma-locale"},
      {"strace;valgrind",
       {},
       "TESTS_MUST_FIND names strace;valgrind, which is none of strace, "
       "valgrind, terminal, dev-full and comma-locale"},
  };
  for (const must_find_row& row : rows) {
    SCOPED_TRACE(row.listed);
    try {
      EXPECT_EQ(must_find_of(row.listed), row.names);
      // Catches a list that was accepted but should have been refused. The refused rows leave
      // `names` empty, so an empty result returned in place of the exception would pass the
      // comparison above.
      EXPECT_STREQ(row.refused, "");
    } catch (const usage_error& error) {
      // Also fails a row that should have been accepted, since its `refused` is "" and the error's
      // message is not.
      EXPECT_STREQ(error.what(), row.refused);
    }
  }
}

// The case asks for no options and so lacks nothing, yet check_needs() must still read
// TESTS_MUST_FIND and refuse it. A misspelt name thus shows up in every case, not only in those
// that would have skipped.
TEST(MustFind, AnUnknownNameRefusesEveryCase) {
  const scoped_variable must("TESTS_MUST_FIND", "strace gdb");
  const ending e = end_of([](verdict& v) { check_needs(case_of({}), v); });
  EXPECT_EQ(e.refused,
            "TESTS_MUST_FIND names gdb, which is none of strace, valgrind, terminal, "
            "dev-full and comma-locale");
}

struct lack_row {
  const char* must_find;
  ending due;
};

// Strace is the need in each row and only the environment differs. Naming other tools, as
// "valgrind, terminal" does, leaves the lack of strace a skip; naming strace among them makes the
// same lack a failure. The probe's words hold a line end, and the expected verdict indents the
// second of their lines further than the first, so that it reads as a continuation.
TEST(SkipForLack, SkipsUnlessTheMachineIsKnownToHaveIt) {
  const std::vector<lack_row> rows = {
      {"", {"strace is not installed", "", "", false}},
      {"valgrind, terminal", {"strace is not installed", "", "", false}},
      {"valgrind strace",
       {"",
        "FAILED: c: strace must be found on this machine, but the case would skip\n"
        "  strace must be found on this machine (TESTS_MUST_FIND names it), but the case would "
        "skip: strace is not installed\n"
        "  what the probe saw: no strace on PATH \"/bin\",\n"
        "    and nothing more\n",
        "", false}},
  };
  for (const lack_row& row : rows) {
    SCOPED_TRACE(row.must_find);
    // Declared inside the loop, so each row's value is undone before the next row sets its own.
    const scoped_variable must("TESTS_MUST_FIND", row.must_find);
    const ending e = end_of([](verdict& v) {
      skip_for_lack("strace", "strace is not installed",
                    "no strace on PATH \"/bin\",\nand nothing more", v);
    });
    EXPECT_EQ(e.skipped, row.due.skipped);
    EXPECT_EQ(e.verdict, row.due.verdict);
  }
}

// In `due`, at most one of the three texts is filled; a row whose case goes on to its program has
// all three empty and `went_on` true.
struct needs_row {
  std::vector<std::string> options;
  ending due;
};

// Each of these ends before any process starts, whatever the machine has.
TEST(CheckNeeds, RefusesOptionsThatContradictEachOtherAndSkipsWhereThePlatformGivesNoMeaning) {
  // Several rows differ in one point to show where a rule stops. An empty LAUNCHER skips the case,
  // while a path at which nothing stands fails it. IGNORE_SIGPIPE needs the launcher, except for a
  // Windows target, where the case goes on without one. The malformed sizes come with
  // STDOUT=terminal, so that the size itself is the only thing to refuse: 80x0 has no rows, and
  // 080x24 has a leading zero. The platform rows depend on the host: a Windows target on another
  // host means wine.
  const std::vector<needs_row> rows = {
      {{}, {"", "", "", true}},
      {{"STDERR=terminal"},
       {"", "", "STDERR terminal is stdout's terminal, and needs STDOUT terminal", false}},
      {{"STDERR=pipe"}, {"", "", "unknown STDERR 'pipe'", false}},
      {{"NEEDS=sigpipe", "NEEDS=stdin"}, {"", "", "unknown NEEDS 'stdin'", false}},
      {{"TERMINAL_SIZE=80x0", "STDOUT=terminal"},
       {"", "", "TERMINAL_SIZE '80x0' is not COLUMNSxROWS, such as 80x24", false}},
      {{"TERMINAL_SIZE=080x24", "STDOUT=terminal"},
       {"", "", "TERMINAL_SIZE '080x24' is not COLUMNSxROWS, such as 80x24", false}},
      {{"TERMINAL_SIZE=80x24"},
       {"", "", "TERMINAL_SIZE is the size of a terminal, and needs STDIN or STDOUT terminal",
        false}},
      {{"ENVIRONMENT=none"}, {"", "", "unknown ENVIRONMENT 'none'", false}},
      {{"PROGRAM_FILE=moved"}, {"", "", "unknown PROGRAM_FILE 'moved'", false}},
      {{"STACK_LIMIT=8M"}, {"", "", "unknown STACK_LIMIT '8M'", false}},
      {{"STACK_LIMIT=unlimited", "TARGET_WINDOWS=ON"},
       {"a Windows program's stack size is written in its own file, not set by what starts it", "",
        "", false}},
      {{"NEEDS=sigpipe", "TARGET_WINDOWS=ON"},
       {"Windows has no SIGPIPE: there a vanished reader only fails the write", "", "", false}},
      {{"STDIN=closed", "LAUNCHER="},
       {"the launcher was not built: no C++ compiler for this machine itself", "", "", false}},
      {{"IGNORE_SIGPIPE=ON", "LAUNCHER="},
       {"the launcher was not built: no C++ compiler for this machine itself", "", "", false}},
      {{"IGNORE_SIGPIPE=ON", "TARGET_WINDOWS=ON", "LAUNCHER="}, {"", "", "", true}},
      {{"STDOUT=append", "LAUNCHER=/nowhere/launcher"},
       {"",
        "FAILED: c: the launcher was not built, and this case needs it\n"
        "  the launcher, /nowhere/launcher, which this case starts its program with, is not "
        "there: its build failed, or has not run (see the build's errors)\n",
        "", false}},
#ifndef _WIN32
      {{"NEEDS=strace", "TARGET_WINDOWS=ON", "EMULATOR=wine"},
       {"under wine, the program's writes reach stdout through a descriptor of wine's own, among "
        "some 11,000 system calls of wine's own in each run, so strace cannot pick out the writes "
        "to stdout that the case counts and fails",
        "", "", false}},
      {{"NEEDS=strace", "TRACE_CALLS=ON", "EMULATOR=/usr/bin/qemu-aarch64", "EMULATOR=-L",
        "EMULATOR=/usr/aarch64-linux-gnu"},
       {"under qemu-aarch64, the trace would hold the emulator's own calls, which map the program "
        "and start threads of its own, not the program's alone",
        "", "", false}},
      {{"NEEDS=strace", "TRACE_CALLS=ON", "SANITIZED=ON"},
       {"the sanitizers' runtimes read /proc/self/maps, /proc/self/environ and /proc/self/cmdline "
        "as the program starts, and the leak checker clones a task of its own: the trace would "
        "be theirs, not the program's alone",
        "", "", false}},
      {{"MEMCHECK=ON", "EMULATOR=/usr/bin/qemu-arm"},
       {"valgrind would check qemu-arm, not the program it runs", "", "", false}},
      {{"STDOUT=terminal", "TARGET_WINDOWS=ON"},
       {"under wine, a terminal is the Windows console's, whose output wine writes with control "
        "sequences of its own, not the program's bytes alone",
        "", "", false}},
      {{"INVOKED_AS=x", "TARGET_WINDOWS=ON"},
       {"wine gives a Windows program the path it starts as its argv[0], whatever the launcher "
        "names",
        "", "", false}},
      {{"WORKING_DIRECTORY=deleted", "TARGET_WINDOWS=ON"},
       {"wine itself says on stderr that it cannot open a deleted working directory, and starts "
        "the program in the Windows folder instead",
        "", "", false}},
      {{"ENVIRONMENT=empty", "TARGET_WINDOWS=ON"},
       {"under wine, a Windows program's environment is one that wine builds itself, from its "
        "own variables and its prefix's settings, never an empty one",
        "", "", false}},
#else
      {{"NEEDS=strace"},
       {"strace traces Linux system calls, and this host is Windows", "", "", false}},
      {{"WORKING_DIRECTORY=deleted"},
       {"Windows does not remove a folder that is a process's working directory", "", "", false}},
#endif
  };
  // Emptied so that a value in the environment the tests run in cannot turn an expected skip into
  // a failure.
  const scoped_variable must("TESTS_MUST_FIND", "");
  for (const needs_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.options));
    const ending e = end_of([&row](verdict& v) { check_needs(case_of(row.options), v); });
    EXPECT_EQ(e.skipped, row.due.skipped);
    EXPECT_EQ(e.verdict, row.due.verdict);
    EXPECT_EQ(e.refused, row.due.refused);
    // Tells a case that went on from one that ended with no text, which the three comparisons
    // above cannot do.
    EXPECT_EQ(e.went_on, row.due.went_on);
  }
}

struct launcher_row {
  std::vector<std::string> options;
  bool uses;
};

// uses_launcher() only answers from the options and does not judge whether the case can run:
// INVOKED_AS=x for a Windows target counts as using the launcher, though check_needs() skips that
// case on a host other than Windows.
TEST(UsesLauncher, ForWhatNothingElseSetsUp) {
  // Neighbouring rows mark the limits. STDIN=text needs no launcher but STDIN=closed does; a
  // deleted working directory does but an empty one does not. "INVOKED_AS=" counts although its
  // value is empty, since an empty argv[0] is a request too. Under qemu-arm the same option does
  // not count, while under wine it does.
  const std::vector<launcher_row> rows = {
      {{}, false},
      {{"STDIN=text", "STDOUT=pipe", "STDERR=file"}, false},
      {{"STDOUT=dev-full"}, false},
      {{"STDIN=closed"}, true},
      {{"STDIN=open-pipe"}, true},
      {{"STDIN=terminal"}, true},
      {{"STDOUT=closed"}, true},
      {{"STDOUT=reader-gone"}, true},
      {{"STDOUT=terminal"}, true},
      {{"STDOUT=append"}, true},
      {{"IGNORE_SIGPIPE=ON"}, true},
      {{"IGNORE_SIGPIPE=ON", "TARGET_WINDOWS=ON"}, false},
      {{"INVOKED_AS="}, true},
      {{"INVOKED_AS=x", "EMULATOR=/usr/bin/qemu-arm"}, false},
      {{"INVOKED_AS=x", "EMULATOR=wine", "TARGET_WINDOWS=ON"}, true},
      {{"WORKING_DIRECTORY=deleted"}, true},
      {{"WORKING_DIRECTORY=empty"}, false},
      {{"ENVIRONMENT=empty"}, true},
      {{"STACK_LIMIT=unlimited"}, true},
  };
  for (const launcher_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.options));
    EXPECT_EQ(uses_launcher(case_of(row.options)), row.uses);
  }
}

struct emulator_row {
  std::vector<std::string> options;
  const char* name;
};

// EMULATOR may be given several times: the first value is the emulator's program and the rest are
// its arguments, so "-L" and the path after it play no part in the name. The folder is dropped but
// a suffix such as "-static" stays. For a Windows target the name is "wine" even where the file is
// called wine64.
TEST(EmulatorName, IsTheEmulatorsFileNameOrWine) {
  const std::vector<emulator_row> rows = {
      {{}, ""},
      {{"EMULATOR="}, ""},
      {{"EMULATOR=/usr/bin/qemu-aarch64-static", "EMULATOR=-L", "EMULATOR=/usr/aarch64"},
       "qemu-aarch64-static"},
      {{"EMULATOR=qemu-riscv64"}, "qemu-riscv64"},
      {{"EMULATOR=/usr/lib/wine/wine64", "TARGET_WINDOWS=ON"}, "wine"},
  };
  for (const emulator_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.options));
    EXPECT_EQ(emulator_name(case_of(row.options)), row.name);
  }
}

// The result is the preferred locales followed by the whole list unchanged, so a preferred one
// appears twice: seven listed names give nine candidates here. Only fr_FR.utf8 and de_DE.UTF-8 are
// moved forward; plain de_DE and the misspelt ru_RU.utf8x are near misses that keep only their
// place in the list.
TEST(Locales, TheCommonOnesAreAskedFirst) {
  EXPECT_EQ(comma_candidates(
                {"C", "C.utf8", "en_US.utf8", "fr_FR.utf8", "de_DE", "de_DE.UTF-8", "ru_RU.utf8x"}),
            (std::vector<std::string>{"fr_FR.utf8", "de_DE.UTF-8", "C", "C.utf8", "en_US.utf8",
                                      "fr_FR.utf8", "de_DE", "de_DE.UTF-8", "ru_RU.utf8x"}));
  EXPECT_EQ(comma_candidates({}), std::vector<std::string>{});
}

struct traced_row {
  std::vector<std::string> listed;
  const char* named;
};

TEST(Locales, ATracedCaseNamesCUtf8OrTheFirstThatOpensAFile) {
  // C.utf8 wins over en_US.utf8 although it is listed later, and either spelling of it is
  // accepted. Without it the order of the list decides: de_DE.utf8 comes before en_US.utf8, and
  // POSIX is passed over.
  const std::vector<traced_row> rows = {
      {{}, ""},
      {{"C", "POSIX"}, ""},
      {{"C", "POSIX", "en_US.utf8", "C.utf8"}, "C.utf8"},
      {{"C.UTF-8", "C.utf8"}, "C.UTF-8"},
      {{"POSIX", "de_DE.utf8", "en_US.utf8"}, "de_DE.utf8"},
  };
  for (const traced_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.listed));
    EXPECT_EQ(traced_locale_of(row.listed), row.named);
  }
}

struct injected_row {
  const char* trace;
  bool injected;
};

TEST(StraceProbe, SeesAWriteFailedOnPurpose) {
  // Only the first row counts, where the failure and strace's INJECTED mark stand on the line of
  // the write. The third is a disk that is really full, without the mark; the fourth has both
  // words, but on lines of their own that show no call.
  const std::vector<injected_row> rows = {
      {"write(1, \"probe\\n\", 6) = -1 ENOSPC (No space left on device) (INJECTED)\n", true},
      {"write(1, \"probe\\n\", 6) = 6\n+++ exited with 0 +++\n", false},
      {"write(1, \"probe\\n\", 6) = -1 ENOSPC (No space left on device)\n", false},
      {"INJECTED\nENOSPC\n", false},
      {"", false},
  };
  for (const injected_row& row : rows) {
    SCOPED_TRACE(row.trace);
    EXPECT_EQ(writes_injected(row.trace), row.injected);
  }
}

// `opens` is the number of lines that opens_of_known() is to collect, whichever process made them;
// `by_a_child` is the stricter answer, for the known file alone.
struct opens_row {
  const char* trace;
  std::size_t opens;
  bool by_a_child;
};

// The traced case's way must follow children: only a child's open of the very file counts.
TEST(StraceProbe, ProvesThatAChildsOpenIsFollowed) {
  const std::string known = "/w/c.known";
  // Each line of strace -f starts with a process number, and the first one seen, 100, is the
  // parent; 101 is its child. The execve lines name the file too but are not opens, so the first
  // trace counts one. Lines without a number count for nothing. An open of /v/c.known is
  // collected, as its name ends in .known, but is no proof, being another file; /w/c.known.err and
  // the stat are not collected at all.
  const std::vector<opens_row> rows = {
      {"100 execve(\"/r\", [\"/r\", \"cat-in-child\", \"/w/c.known\"], 0x1) = 0\n"
       "101 execve(\"/r\", [\"/r\", \"cat\", \"/w/c.known\"], 0x1) = 0\n"
       "101 openat(AT_FDCWD, \"/w/c.known\", O_RDONLY) = 7\n",
       1, true},
      {"100 execve(\"/r\") = 0\n101 open(\"/w/c.known\", O_RDONLY) = 3\n", 1, true},
      {"100 execve(\"/r\") = 0\n100 openat(AT_FDCWD, \"/w/c.known\", O_RDONLY) = 7\n", 1, false},
      {"execve(\"/r\") = 0\nopenat(AT_FDCWD, \"/w/c.known\", O_RDONLY) = 7\n", 0, false},
      {"100 execve(\"/r\") = 0\n101 openat(AT_FDCWD, \"/v/c.known\", O_RDONLY) = 7\n", 1, false},
      {"100 execve(\"/r\") = 0\n101 openat(AT_FDCWD, \"/w/c.known.err\", O_WRONLY) = 7\n", 0,
       false},
      {"100 execve(\"/r\") = 0\n101 stat(\"/w/c.known\", {}) = 0\n", 0, false},
      {"", 0, false},
  };
  for (const opens_row& row : rows) {
    SCOPED_TRACE(row.trace);
    const known_opens seen = opens_of_known(row.trace, known);
    EXPECT_EQ(seen.opens.size(), row.opens);
    EXPECT_EQ(seen.by_a_child, row.by_a_child);
  }
}

#ifndef _WIN32
TEST(FindOnPath, FindsAnExecutableFileAlone) {
  // In the build's own folder, where the case runs, which no other build shares.
  const std::string folder = std::filesystem::current_path().string() + "/needs_test_path";
  // The result is not checked, because the folder may be left from an earlier run, and mkdir then
  // fails without changing it.
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/folder").c_str(), 0755);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before its mode is set below.
  std::ofstream(folder + "/tool") << "#!/bin/sh\n";
  std::ofstream(folder + "/text") << "text\n";
  // A file made by a stream has no execute permission, so it is given here; this is what sets
  // `tool` apart from `text`.
  chmod((folder + "/tool").c_str(), 0755);
  chmod((folder + "/text").c_str(), 0644);
  // Two empty entries and a folder that does not exist stand before the real one, so the search
  // must go on past them to find the tool.
  const scoped_variable path("PATH", "::/nowhere:" + folder);
  EXPECT_EQ(find_on_path("tool"), folder + "/tool");
  EXPECT_EQ(find_on_path("text"), "");
  // A folder with mode 0755 has its execute bits set as well, so a check of permissions alone
  // would wrongly take it for a program.
  EXPECT_EQ(find_on_path("folder"), "");
  EXPECT_EQ(find_on_path("none"), "");
  // Made while `path` still holds its value, which it saves as the old one. The two are destroyed
  // in reverse order, so PATH returns first to the test's value and then to the one it had before
  // the test.
  const scoped_variable empty("PATH", "");
  EXPECT_EQ(find_on_path("tool"), "");
}
#endif

}  // namespace
}  // namespace runner
