// The verdict's words, byte for byte: each row a mismatch or a failure as a case records it, and
// what the case then prints, as the learner reads it.
#include "verdict.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "row_name.h"

namespace {

using runner::difference;
using runner::first_difference;
using runner::row_name;
using runner::verdict;
using runner::visible;

// `bytes` is a view, so a row can carry a NUL byte and its length. It points into a string
// literal, which outlives the suite, so the row needs no copy of its own.
struct shown_row {
  std::string_view bytes;
  std::string shown;
};

// gtest shows a row this way, where it would otherwise write out its every byte, for each row
// of every table, in each of the suite's processes.
std::ostream& operator<<(std::ostream& out, const shown_row& row) { return out << row.shown; }

class Visible : public testing::TestWithParam<shown_row> {};

TEST_P(Visible, ShowsEachByteAsTheVerdictQuotesIt) {
  EXPECT_EQ(visible(GetParam().bytes), GetParam().shown);
}

using namespace std::string_view_literals;

// The rows walk the edges of visible(). An empty input still gives the two quotes, a space (32)
// and "~" (126) pass unchanged, and 127 is the first above them to be escaped. A tab is 9, so its
// high digit is 0 and its low digit 9: \x09. The last row needs the sv suffix, since a plain
// literal would be measured up to its NUL and give one byte instead of three.
INSTANTIATE_TEST_SUITE_P(Bytes, Visible,
                         testing::Values(shown_row{"", R"("")"},
                                         shown_row{"probe\r\n", R"("probe\r\n")"},
                                         shown_row{"\x1b[1m", R"("\x1b[1m")"},
                                         shown_row{"a\tb", R"("a\x09b")"},
                                         shown_row{" ~\x7f", R"(" ~\x7f")"},
                                         shown_row{"\xff\0\x80"sv, R"("\xff\x00\x80")"}));

// One call of first_difference() and the four fields it must return. `due_line` and `got_line`
// hold the text already quoted, or the bare words for a missing line, which have no quotes and so
// cannot be taken for output.
struct difference_row {
  const char* name;
  std::string_view due;
  std::string_view got;
  std::size_t line;
  std::string due_line;
  std::string got_line;
  // Counts the opening quote, so a difference in the very first byte is column 1, not 0.
  std::size_t column;
};

// Stands in the namespace of its row type, where gtest's printer finds it by argument-dependent
// lookup.
std::ostream& operator<<(std::ostream& out, const difference_row& row) { return out << row.name; }

class FirstDifference : public testing::TestWithParam<difference_row> {};

// The four fields are checked with EXPECT, so one run shows whether line, text and column went
// wrong together or alone.
TEST_P(FirstDifference, NamesTheLineAndTheColumn) {
  const difference_row& row = GetParam();
  const difference d = first_difference(row.due, row.got);
  EXPECT_EQ(d.line, row.line);
  EXPECT_EQ(d.due, row.due_line);
  EXPECT_EQ(d.got, row.got_line);
  EXPECT_EQ(d.column, row.column);
}

// Columns count shown characters from the start of the whole text, not of the line. In a_byte the
// quote and "prob" make 5. In in_a_later_line the quote, the first line with its \n as two
// characters (7) and "prob" (4) make 12. In escapes_shared the quote, four escapes of four
// characters or two, and the plain bytes add up to 22: 1 + 4 + 1 + 2 + 1 + 4 + 1 + 1 + 2 + 4 = 21
// before the quote is added.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FirstDifference,
    testing::Values(
        difference_row{"a_byte", "probe\n", "probx\n", 1, R"("probe")", R"("probx")", 5},
        difference_row{"in_a_later_line", "probe\nprobe\n", "probe\nprobx\n", 2, R"("probe")",
                       R"("probx")", 12},
        // Ends that differ are shown on both sides, since they are the difference.
        difference_row{"crlf_due_lf_got", "probe\r\nprobe\r\n", "probe\nprobe\n", 1,
                       R"("probe\r\n")", R"("probe\n")", 6},
        difference_row{"lf_due_crlf_got", "probe\n", "probe\r\n", 1, R"("probe\n")",
                       R"("probe\r\n")", 6},
        difference_row{"a_line_end_missing", "probe\n", "probe", 1, R"("probe\n")", R"("probe")",
                       6},
        // Ends that are alike are left out, so that a terminal's CR LF reads as a file's LF.
        difference_row{"crlf_on_both", "probe\r\n", "probx\r\n", 1, R"("probe")", R"("probx")", 5},
        difference_row{"escapes_before_the_line", "probe\r\n", "\x1b[1mprobe\x1b[0m\r\n", 1,
                       R"("probe")", R"("\x1b[1mprobe\x1b[0m")", 1},
        difference_row{"escapes_shared", "a\tb\rc\x7f~ \n\xff\0"sv, "a\tb\rc\x7f~ \n\xff\1"sv, 2,
                       R"("\xff\x00")", R"("\xff\x01")", 22},
        difference_row{"nothing_due", "", "probe\n", 1, "nothing", R"("probe")", 1},
        difference_row{"nothing_got", "probe\nprobe\n", "", 1, R"("probe")", "nothing", 1},
        difference_row{"nothing_more_due", "probe\n", "probe\nprobe\n", 2, "nothing more",
                       R"("probe")", 8},
        difference_row{"nothing_more_got", "probe\nprobe\n", "probe\n", 2, R"("probe")",
                       "nothing more", 8}),
    row_name<difference_row>);

// A case's failures, recorded as its judges record them.
using recording = std::function<void(verdict&)>;

// What is done to a fresh verdict, and the exact text end() must then return for `case_name` and
// `measured`. Measured lines are given even to a row that fails, to show that a failure keeps them
// out.
struct end_row {
  const char* name;
  // A std::function, so that lambdas, which each have a type of their own, fit one row type.
  recording record;
  std::string case_name;
  std::vector<std::string> measured;
  std::string printed;
};

std::ostream& operator<<(std::ostream& out, const end_row& row) { return out << row.name; }

class End : public testing::TestWithParam<end_row> {};

// The verdict is made anew for each row, so no finding, note or lesson passes from one row to the
// next.
TEST_P(End, PrintsTheVerdict) {
  verdict v;
  GetParam().record(v);
  EXPECT_EQ(v.end(GetParam().case_name, GetParam().measured), GetParam().printed);
}

// end() picks its finding in a fixed order: a line that differs, then the first mismatch of bytes,
// then the first finding of any kind, then the first line of the details. The failing rows below
// reach these in turn, while the details keep the order in which they were recorded.
INSTANTIATE_TEST_SUITE_P(
    Failures, End,
    testing::Values(
        end_row{"measured_without_a_failure",
                [](verdict& v) { v.note("a note a pass does not print"); },
                "runner.trace_writes",
                {"writes to stdout: 2, each of one whole line", "b"},
                "MEASURED: writes to stdout: 2, each of one whole line\nMEASURED: b\n"},
        end_row{"nothing_at_all", [](verdict&) {}, "runner.x", {}, ""},
        // The caret sits under the first byte that differs, however many bytes show as escapes
        // before it.
        end_row{"caret_after_escapes",
                [](verdict& v) {
                  // The label "  stdout: got      " is 19 wide and the column is 22, so 41 spaces
                  // stand before the caret.
                  v.fail_bytes("stdout", "a\tb\rc\x7f~ \n\xff\0"sv, "a\tb\rc\x7f~ \n\xff\1"sv);
                },
                "ctrl",
                {},
                "FAILED: ctrl: stdout: expected \"\\xff\\x00\", got \"\\xff\\x01\"\n"
                "  stdout: expected \"a\\x09b\\rc\\x7f~ \\n\\xff\\x00\"\n"
                "  stdout: got      \"a\\x09b\\rc\\x7f~ \\n\\xff\\x01\"\n"
                "                                         ^ the first difference, in line 2\n"},
        // A line that differs is the finding, though a mismatch with a side missing came first;
        // texts are indented under their first line, and the finding drops the run's name.
        end_row{"the_line_that_differs_first",
                [](verdict& v) {
                  // The empty side reads "nothing", without a quote in front, so this counts as a
                  // mismatch of bytes but not as a line that differs. The caret stands after 19 +
                  // 1 = 20 spaces, under the closing quote of the empty side.
                  v.fail_bytes("stderr", "out of memory\n", "");
                  // Adds its details but no finding, since the mismatch before it has already
                  // filled the first finding of any kind.
                  v.fail_text("the probe's report", "a line\nthat spans\ntwo", "one");
                  // Both sides have a line to show, so this becomes the finding although it comes
                  // third. Its subject is cut to "stdout" after the last ": ", while the details
                  // keep "x: y: stdout" whole.
                  v.fail_bytes("x: y: stdout", "ab", "ac");
                  v.note("first");
                  v.note("second");
                  // note() looks for an equal text before it adds one, so this repeat leaves two
                  // notes, in the order they were first given.
                  v.note("first");
                  // Set last yet printed second: the lesson has a field of its own, which end()
                  // writes before the details.
                  v.set_lesson("it means this (README.md#x)");
                },
                "text",
                {"not printed"},
                "FAILED: text: stdout: expected \"ab\", got \"ac\"\n"
                "  Lesson: it means this (README.md#x)\n"
                "  stderr: expected \"out of memory\\n\"\n"
                "  stderr: got      \"\"\n"
                "                    ^ the first difference, in line 1\n"
                "  the probe's report: expected a line\n"
                "    that spans\n"
                "    two\n"
                "  the probe's report: got      one\n"
                "  x: y: stdout: expected \"ab\"\n"
                "  x: y: stdout: got      \"ac\"\n"
                "                           ^ the first difference, in line 1\n"
                "  Note: first\n"
                "  Note: second\n"},
        // Without a line that differs, the first mismatch of bytes, though a text came first.
        end_row{"the_first_mismatch_of_bytes",
                [](verdict& v) {
                  // Fills the finding of any kind, which end() turns to only when no mismatch of
                  // bytes has left one.
                  v.fail_text("exit status", "0", "Segmentation fault");
                  v.fail_bytes("stdout", "probe\nprobe\n", "probe\n");
                  // Also lacks a side, and comes too late to replace the finding of the mismatch
                  // before it.
                  v.fail_bytes("stderr", "", "oops\n");
                },
                "short",
                {},
                "FAILED: short: stdout: expected \"probe\", got nothing more\n"
                "  exit status: expected 0\n"
                "  exit status: got      Segmentation fault\n"
                "  stdout: expected \"probe\\nprobe\\n\"\n"
                "  stdout: got      \"probe\\n\"\n"
                "                           ^ the first difference, in line 2\n"
                "  stderr: expected \"\"\n"
                "  stderr: got      \"oops\\n\"\n"
                "                    ^ the first difference, in line 1\n"},
        // A judge that words its failures itself, with no finding: the first of its lines is.
        end_row{"a_judges_own_lines",
                [](verdict& v) {
                  // An empty finding leaves all three findings empty, so end() takes the first
                  // line of the details, past its line end and its two spaces. The line therefore
                  // appears twice: as the finding and again among the details. The empty case name
                  // drops the "<name>: " part as well.
                  v.record("", "\n  system call not allowed (a sleep): nanosleep(...)");
                  v.record("", "\n  system call not allowed (a socket): socket(...)");
                },
                "",
                {},
                "FAILED: system call not allowed (a sleep): nanosleep(...)\n"
                "  system call not allowed (a sleep): nanosleep(...)\n"
                "  system call not allowed (a socket): socket(...)\n"},
        end_row{"a_judges_own_finding",
                [](verdict& v) {
                  // An empty finding does not use up the first place: the field stays empty, and
                  // the next record fills it.
                  v.record("", "\n  details before any finding");
                  v.record("strace must be found", "\n  strace is not installed");
                  // The first finding is already taken, so only the details of this one are
                  // printed.
                  v.record("a later finding", "\n  more");
                },
                "runner.needs",
                {},
                "FAILED: runner.needs: strace must be found\n"
                "  details before any finding\n"
                "  strace is not installed\n"
                "  more\n"}),
    row_name<end_row>);

// text() always starts with the first finding recorded, here that of the text, where end() would
// prefer the line that differs on stdout. The empty line after it comes from the line end text()
// adds and the one the details begin with. Nothing ends the last line, unlike what end() returns.
TEST(VerdictText, JoinsTheFirstFindingTheFailuresAndTheNotes) {
  verdict v;
  v.fail_text("blocks left at the end", "2", "0");
  v.fail_bytes("stdout", "a\n", "b\n");
  v.note("the listing due on stdout is probe.txt");
  EXPECT_EQ(v.text(),
            "blocks left at the end: expected 2, got 0\n"
            "\n  blocks left at the end: expected 2\n  blocks left at the end: got      0"
            "\n  stdout: expected \"a\\n\"\n  stdout: got      \"b\\n\"\n"
            "                    ^ the first difference, in line 1"
            "\nthe listing due on stdout is probe.txt");
}

// A second failure is recorded after the clearing because failed() looks at the details alone. Had
// the stdout mismatch left its finding behind, end() would rank it above the exit status and print
// it here.
TEST(ClearFailures, LeavesAVerdictThatPasses) {
  verdict v;
  v.fail_bytes("stdout", "a\n", "b\n");
  v.clear_failures();
  EXPECT_FALSE(v.failed());
  v.fail_text("exit status", "0", "1");
  EXPECT_EQ(v.end("c", {}),
            "FAILED: c: exit status: expected 0, got 1\n"
            "  exit status: expected 0\n  exit status: got      1\n");
}

}  // namespace
