// The entry points that lend the runner's words to CMake scripts, as a script starts them: each row
// its arguments and what the runner then prints, with its status, or the build's mistake refused.
#include "words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "needs.h"
#include "settings.h"

namespace runner {
namespace {

// `bytes` in hex, as CMake's string(HEX) writes it.
std::string hex(std::string_view bytes) {
  // Lower case matters here: the entry under test refuses capital digits.
  constexpr std::string_view digits = "0123456789abcdef";
  std::string written;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xc3 is negative and would index outside the digits, so
    // it is made unsigned before the shift.
    const auto code = static_cast<unsigned char>(c);
    written += digits[code >> 4U];
    written += digits[code & 15U];
  }
  return written;
}

// Serves both as what is due and as what came out: ended() returns a row of the same type, with
// the last three fields replaced by what happened.
struct words_row {
  std::string title;
  std::string entry;
  std::vector<std::string> arguments;
  std::string must_find;  // TESTS_MUST_FIND's value
  int status = 0;
  std::string printed;
  std::string refused;  // the usage_error's words, where the arguments are the build's mistake
};

// Runs the row's entry as the runner's main does, with stdout kept.
words_row ended(const words_row& row) {
  // The pointer may go stale once the environment changes, so the value is copied into `kept`
  // before the variable is set.
  const char* old = std::getenv("TESTS_MUST_FIND");
  const std::string kept = old != nullptr ? old : "";
  set_environment("TESTS_MUST_FIND", row.must_find);
  std::ostringstream out;
  // std::cout writes into `out` from here on. The old buffer must be put back before `out` goes
  // out of scope, or std::cout would be left with a buffer that no longer exists.
  std::streambuf* const shown = std::cout.rdbuf(out.rdbuf());
  words_row got = row;
  got.status = 0;
  // The copy brought the expected refusal along. Left in place, it would make a run that refused
  // nothing look as if it had.
  got.refused.clear();
  try {
    got.status = run_words_entry(row.entry, row.arguments);
  } catch (const usage_error& error) {
    // Catching the refusal here lets the buffer and the variable be restored on this path too, and
    // keeps its words for the comparison.
    got.refused = error.what();
  }
  std::cout.rdbuf(shown);
  set_environment("TESTS_MUST_FIND", kept);
  got.printed = out.str();
  // A refusal returns no status, so the rows' 2 is filled in here. The words are tested, not the
  // status, since that is still 0 after a throw.
  if (!got.refused.empty()) {
    got.status = 2;
  }
  return got;
}

// Runs each row, and expects its status, what it printed and its refusal.
void expect_each_ended_as_due(const std::vector<words_row>& rows) {
  for (const words_row& row : rows) {
    // Names the row in a failure's message. The checks are EXPECTs, so the rows after a failed one
    // still run.
    SCOPED_TRACE(row.title);
    const words_row got = ended(row);
    EXPECT_EQ(got.status, row.status);
    EXPECT_EQ(got.printed, row.printed);
    EXPECT_EQ(got.refused, row.refused);
  }
}

const std::string no_valgrind = "valgrind is not installed";
// Holds quotes and a line end on purpose: the verdict must leave the quotes as they are and indent
// the second line by four spaces.
const std::string saw = "no valgrind on PATH \"/bin\",\nand nothing more";
const std::string lacks_verdict =
    "FAILED: w.c: valgrind must be found on this machine, but the case would skip\n"
    "  valgrind must be found on this machine (TESTS_MUST_FIND names it), but the case would "
    "skip: valgrind is not installed\n"
    "  what the probe saw: no valgrind on PATH \"/bin\",\n"
    "    and nothing more\n";
// Ends in a space, to which a row adds the refused need. For an empty need the message stops right
// there.
const std::string not_one_need = "lacks takes one of the needs that TESTS_MUST_FIND names, not ";

// The first three rows differ only in the needs named by the variable: none and "strace, terminal"
// both skip with status 3, while "strace valgrind" names the need and turns the same lack into a
// failure with status 1. The list may thus be parted by commas or spaces, but NEED itself must be
// a single name. The refused rows print nothing, since the arguments are checked before the case
// starts.
TEST(Lacks, EndsACaseAsTheRunnerEndsOneThatLacksWhatItNeeds) {
  const std::vector<words_row> rows = {
      {"skips",
       "lacks",
       {"w.c", "valgrind", no_valgrind, saw},
       "",
       3,
       "SKIPPED: valgrind is not installed\n",
       ""},
      {"skips where another need is named",
       "lacks",
       {"w.c", "valgrind", no_valgrind, saw},
       "strace, terminal",
       3,
       "SKIPPED: valgrind is not installed\n",
       ""},
      {"fails where it is named",
       "lacks",
       {"w.c", "valgrind", no_valgrind, saw},
       "strace valgrind",
       1,
       lacks_verdict,
       ""},
      {"refuses a need of no name",
       "lacks",
       {"w.c", "gdb", no_valgrind, saw},
       "",
       2,
       "",
       not_one_need + "gdb"},
      {"refuses two needs",
       "lacks",
       {"w.c", "strace,valgrind", no_valgrind, saw},
       "",
       2,
       "",
       not_one_need + "strace,valgrind"},
      {"refuses no need", "lacks", {"w.c", "", no_valgrind, saw}, "", 2, "", not_one_need},
      {"refuses no saw",
       "lacks",
       {"w.c", "valgrind", no_valgrind},
       "",
       2,
       "",
       "lacks takes NAME NEED REASON SAW"},
  };
  expect_each_ended_as_due(rows);
}

// Fields go in as hex and must come out as the bytes they stand for, while the step's kind stays
// plain. In the first row the label is 2 + 28 + 11 = 41 wide and the column 1, so the caret
// follows 42 spaces. In the second, the text's finding stands because it came first, with " ..."
// for its further line. A note on a case that passes is accepted but not printed.
TEST(VerdictOf, RecordsEachStepInTurnAndRefusesWhatIsNoStep) {
  // The name is a field in hex too, unlike the plain NAME that lacks takes.
  const std::string name = hex("w.c");
  const std::vector<words_row> rows = {
      {"a mismatch of bytes, a lesson and a note",
       "verdict-of",
       {name, "bytes", hex("run 2, against run 1: stdout"), hex("a\n"), hex("b\n"), "lesson",
        hex("the lesson"), "note", hex("the listing")},
       "",
       1,
       "FAILED: w.c: stdout: expected \"a\", got \"b\"\n"
       "  Lesson: the lesson\n"
       "  run 2, against run 1: stdout: expected \"a\\n\"\n"
       "  run 2, against run 1: stdout: got      \"b\\n\"\n"
       "                                          ^ the first difference, in line 1\n"
       "  Note: the listing\n",
       ""},
      {"a text, then a judge's own words",
       "verdict-of",
       {name, "text", hex("status"), hex("0"), hex("1\n2"), "record", hex("the judge's"),
        hex("\n  the judge's own")},
       "",
       1,
       "FAILED: w.c: status: expected 0, got 1 ...\n"
       "  status: expected 0\n"
       "  status: got      1\n"
       "    2\n"
       "  the judge's own\n",
       ""},
      {"measures, with \"-\" for no bytes",
       "verdict-of",
       {name, "measured", hex("one"), "measured", "-", "note", hex("unsaid")},
       "",
       0,
       "MEASURED: one\nMEASURED: \n",
       ""},
      {"bytes of 0x80 and over",
       "verdict-of",
       {name, "bytes", hex("o"), hex("\xc3\xa9"), "-"},
       "",
       1,
       "FAILED: w.c: o: expected \"\\xc3\\xa9\", got nothing\n"
       "  o: expected \"\\xc3\\xa9\"\n"
       "  o: got      \"\"\n"
       "               ^ the first difference, in line 1\n",
       ""},
      {"next ends a case and begins the next afresh, whose status is the run's",
       "verdict-of",
       {name, "bytes", hex("o"), hex("a\n"), hex("b\n"), "note", hex("n"), "next", "measured",
        hex("m")},
       "",
       0,
       "FAILED: w.c: o: expected \"a\", got \"b\"\n"
       "  o: expected \"a\\n\"\n"
       "  o: got      \"b\\n\"\n"
       "               ^ the first difference, in line 1\n"
       "  Note: n\n"
       "next\n"
       "MEASURED: m\n",
       ""},
      {"refuses no name", "verdict-of", {}, "", 2, "", "verdict-of takes NAME STEP..."},
      {"refuses an odd count of digits",
       "verdict-of",
       {name, "note", "6"},
       "",
       2,
       "",
       "not bytes in hex: 6"},
      {"refuses capitals", "verdict-of", {name, "note", "4A"}, "", 2, "", "not bytes in hex: 4A"},
      {"refuses what is no digit",
       "verdict-of",
       {name, "note", "zz"},
       "",
       2,
       "",
       "not bytes in hex: zz"},
      {"refuses a step of no kind",
       "verdict-of",
       {name, "line", hex("a")},
       "",
       2,
       "",
       "not a step of verdict-of, with its fields: line"},
      {"refuses a step short of a field",
       "verdict-of",
       {name, "bytes", hex("o"), hex("a")},
       "",
       2,
       "",
       "not a step of verdict-of, with its fields: bytes"},
  };
  // Rows share no verdict, so the failed case before "next" affects neither the status of its own
  // row, which is that of the last case, nor the rows after it.
  expect_each_ended_as_due(rows);
}

}  // namespace
}  // namespace runner
