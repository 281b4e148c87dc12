// The judges of a run, each a table of what it must refuse, in the words the case then prints,
// and of what it must let pass. The traces and logs are those that strace and valgrind write for
// the probe (probe.cpp) run as the runner's proofs run it, cut to the lines that matter.
#include "judges.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "row_name.h"
#include "verdict.h"

namespace {

using runner::due;
using runner::due_of;
using runner::row_name;
using runner::run_result;
using runner::verdict;

// The probe's listing, as the runner's proofs give it.
constexpr std::string_view probe_listing = "probe\nprobe\n";
// This name reaches the output in the judges' closing note, and the tables below spell it out as
// "probe.txt" in their expected texts, so the two must change together.
const std::string listing_path = "probe.txt";
// Asks due_of for each whole line the listing holds. With probe_listing that is 2 lines, the same
// result as asking for 5, since a request past the end is cut to what is there.
constexpr std::size_t all = std::string_view::npos;

// One call of due_of and the result it must give. Rows are filled by position and several
// neighbouring fields are strings, so a field moved or inserted here can shift values into the
// wrong place and still compile. The views point at string literals, which outlive the rows.
struct due_row {
  const char* name;
  std::string_view listing;
  // The number of lines asked for, which may be more than the listing has. Compare due_lines, the
  // number that due_of must report.
  std::size_t lines;
  // Kept apart from eol because the two streams can end their lines differently: the terminal row
  // wants \r\n on stdout while its stderr ending stays \n.
  std::string_view stdout_eol;
  // Empty means that no line is due, so err must then be empty as well, not a lone line end.
  std::string_view stderr_line;
  std::string_view eol;
  std::string out;
  // Counts the whole lines that really went into out. For "probe\npro" with all lines asked for it
  // is 1, because the tail without \n is not a line, and for 5 asked of 2 it is 2.
  std::size_t due_lines;
  std::string err;
};

// gtest shows a row this way, where it would otherwise write out its every byte, for each row
// of every table, in each of the suite's processes.
std::ostream& operator<<(std::ostream& out, const due_row& row) { return out << row.name; }

// Holds no state, so rows cannot affect one another. The class exists to give gtest a suite name,
// which TEST_P and INSTANTIATE_TEST_SUITE_P below must both use.
class DueOf : public testing::TestWithParam<due_row> {};

// Checks the four fields with EXPECT rather than ASSERT, so a row that gets one wrong still
// reports on the others.
TEST_P(DueOf, TakesTheLinesInTheirLineEnds) {
  const due_row& row = GetParam();
  // The status passed is "1" because a due starts out with "0": if due_of dropped its argument, a
  // "0" here would hide it.
  const due d = due_of(row.listing, row.lines, row.stdout_eol, row.stderr_line, row.eol, "1");
  EXPECT_EQ(d.out, row.out);
  EXPECT_EQ(d.lines, row.due_lines);
  EXPECT_EQ(d.err, row.err);
  EXPECT_EQ(d.status, "1");
}

// row_name is handed to gtest as the generator of test names. gtest wants these to be unique
// within the suite and made of letters, digits and underscores, so a new row's name must follow
// suit. The last row asks for 0 lines, which shows that the stderr line is due independently of
// how much of the listing is.
INSTANTIATE_TEST_SUITE_P(
    Listings, DueOf,
    testing::Values(
        due_row{"none", probe_listing, 0, "\n", "", "\n", "", 0, ""},
        due_row{"the_first", probe_listing, 1, "\n", "", "\n", "probe\n", 1, ""},
        due_row{"all", probe_listing, all, "\n", "", "\n", "probe\nprobe\n", 2, ""},
        due_row{"more_than_there_are", probe_listing, 5, "\n", "", "\n", "probe\nprobe\n", 2, ""},
        due_row{"a_terminals", probe_listing, all, "\r\n", "", "\n", "probe\r\nprobe\r\n", 2, ""},
        due_row{"a_cut_line_is_none", "probe\npro", all, "\n", "", "\n", "probe\n", 1, ""},
        due_row{"with_stderr_crlf", probe_listing, 0, "\r\n", "out of memory", "\r\n", "", 0,
                "out of memory\r\n"}),
    row_name<due_row>);

// One run to judge. The fields from lines to status describe what is due and go through due_of;
// got, run and judge_stdout go straight to judge_run; printed is the whole text the verdict must
// then give.
struct run_row {
  const char* name;
  std::size_t lines;
  std::string_view stdout_eol;
  std::string_view stderr_line;
  // The status due, as opposed to got.status, which the run ended with. The row with "7" here and
  // "0" in got must be refused, although 0 usually means success.
  std::string status;
  // Written in the rows as a nested brace list in the order stdout, stderr, status. All three are
  // strings, so a swapped pair would compile and judge the wrong stream.
  run_result got;
  // Put before the name of the stream or status in both the headline and the detail lines, so it
  // has to end with its own separator, as in "run 2, against run 1: ".
  std::string run;
  // When false, a stdout that differs must leave no trace in the verdict: the row that uses it
  // gets one line where two are due and still passes.
  bool judge_stdout;
  // Compared byte for byte, so the spaces before each caret count. The caret is placed in the
  // escaped text: in the crash row "probe\n" fills 7 columns as printed, so the caret stands 7 to
  // the right of where the first row of its kind has it.
  std::string printed;
};

// gtest finds this operator by argument-dependent lookup, so it has to stay in the same namespace
// as the row type. Moved elsewhere, it would be passed over and gtest would fall back to dumping
// bytes.
std::ostream& operator<<(std::ostream& out, const run_row& row) { return out << row.name; }

class JudgeRun : public testing::TestWithParam<run_row> {};

// Builds what is due from the row, judges the row's run against it, and compares the text of the
// verdict. A passing run is checked the same way as a failing one, so a judge that reported too
// much would be caught too.
TEST_P(JudgeRun, RefusesWhatDiffers) {
  const run_row& row = GetParam();
  // A fresh verdict for each row, because judge_run adds its findings to the one it is given.
  verdict v;
  // The listing and the stderr line end \n are fixed here, so rows in this table vary the line end
  // of stdout alone. An expected stderr text in them therefore ends with \n even where stdout is
  // due with \r\n.
  const due d = due_of(probe_listing, row.lines, row.stdout_eol, row.stderr_line, "\n", row.status);
  runner::judge_run(row.run, row.got, d, row.judge_stdout, listing_path, v);
  // With nothing recorded, end gives "MEASURED: " and the words passed to it, without the case's
  // name. With a finding it gives "FAILED: case: " and a headline, then the details, and the word
  // "passed" does not appear.
  EXPECT_EQ(v.end("case", {"passed"}), row.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, JudgeRun,
    testing::Values(
        run_row{"passes",
                all,
                "\n",
                "",
                "0",
                {"probe\nprobe\n", "", "0"},
                "",
                true,
                "MEASURED: passed\n"},
        // Under memcheck, stdout is the output cases' to judge.
        run_row{"leaves_stdout_unjudged",
                all,
                "\n",
                "",
                "0",
                {"probe\n", "", "0"},
                "",
                false,
                "MEASURED: passed\n"},
        run_row{"refuses_a_line_not_due",
                0,
                "\n",
                "",
                "0",
                {"probe\n", "", "0"},
                "",
                true,
                "FAILED: case: stdout: expected nothing, got \"probe\"\n"
                "  stdout: expected \"\"\n"
                "  stdout: got      \"probe\\n\"\n"
                "                    ^ the first difference, in line 1\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        run_row{"refuses_a_stderr_line_missing",
                0,
                "\n",
                "a line",
                "0",
                {"", "", "0"},
                "",
                true,
                "FAILED: case: stderr: expected \"a line\", got nothing\n"
                "  stderr: expected \"a line\\n\"\n"
                "  stderr: got      \"\"\n"
                "                    ^ the first difference, in line 1\n"},
        run_row{"refuses_another_status",
                0,
                "\n",
                "",
                "7",
                {"", "", "0"},
                "",
                true,
                "FAILED: case: exit status: expected 7, got 0\n"
                "  exit status: expected 7\n"
                "  exit status: got      0\n"},
        // stderr is judged whatever the status due, a failure's too.
        run_row{"refuses_another_line_on_failure",
                0,
                "\n",
                "out of memory",
                "1",
                {"", "out of memory!\n", "1"},
                "",
                true,
                "FAILED: case: stderr: expected \"out of memory\", got \"out of memory!\"\n"
                "  stderr: expected \"out of memory\\n\"\n"
                "  stderr: got      \"out of memory!\\n\"\n"
                "                                 ^ the first difference, in line 1\n"},
        run_row{"refuses_a_rerun_that_differs",
                0,
                "\n",
                "",
                "0",
                {"", "", "3"},
                "run 2, against run 1: ",
                true,
                "FAILED: case: run 2, against run 1: exit status: expected 0, got 3\n"
                "  run 2, against run 1: exit status: expected 0\n"
                "  run 2, against run 1: exit status: got      3\n"},
        // A terminal's CR LF is due where the terminal ends the line; escapes are not.
        run_row{"refuses_escapes",
                1,
                "\r\n",
                "",
                "0",
                {"\x1b[1mprobe\x1b[0m\r\n", "", "0"},
                "",
                true,
                "FAILED: case: stdout: expected \"probe\", got \"\\x1b[1mprobe\\x1b[0m\"\n"
                "  stdout: expected \"probe\\r\\n\"\n"
                "  stdout: got      \"\\x1b[1mprobe\\x1b[0m\\r\\n\"\n"
                "                    ^ the first difference, in line 1\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        run_row{"refuses_lf_where_crlf_is_due",
                all,
                "\r\n",
                "",
                "0",
                {"probe\nprobe\n", "", "0"},
                "",
                true,
                "FAILED: case: stdout: expected \"probe\\r\\n\", got \"probe\\n\"\n"
                "  stdout: expected \"probe\\r\\nprobe\\r\\n\"\n"
                "  stdout: got      \"probe\\nprobe\\n\"\n"
                "                         ^ the first difference, in line 1\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        run_row{"refuses_nothing",
                all,
                "\n",
                "",
                "0",
                {"", "", "0"},
                "",
                true,
                "FAILED: case: stdout: expected \"probe\", got nothing\n"
                "  stdout: expected \"probe\\nprobe\\n\"\n"
                "  stdout: got      \"\"\n"
                "                    ^ the first difference, in line 1\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        // Where no line differs, stderr says more than the stdout it cut short.
        run_row{"refuses_a_crash",
                all,
                "\n",
                "oops",
                "0",
                {"probe\n", "", "Segmentation fault"},
                "",
                true,
                "FAILED: case: stderr: expected \"oops\", got nothing\n"
                "  stderr: expected \"oops\\n\"\n"
                "  stderr: got      \"\"\n"
                "                    ^ the first difference, in line 1\n"
                "  stdout: expected \"probe\\nprobe\\n\"\n"
                "  stdout: got      \"probe\\n\"\n"
                "                           ^ the first difference, in line 2\n"
                "  exit status: expected 0\n"
                "  exit status: got      Segmentation fault\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        run_row{"refuses_lines_too_many",
                1,
                "\n",
                "",
                "0",
                {"probe\nprobe\n", "what\n", "0"},
                "",
                true,
                "FAILED: case: stderr: expected nothing, got \"what\"\n"
                "  stderr: expected \"\"\n"
                "  stderr: got      \"what\\n\"\n"
                "                    ^ the first difference, in line 1\n"
                "  stdout: expected \"probe\\n\"\n"
                "  stdout: got      \"probe\\nprobe\\n\"\n"
                "                           ^ the first difference, in line 2\n"
                "  Note: the listing due on stdout is probe.txt\n"},
        // A line that differs is the finding, before a mismatch of stderr with a side missing.
        run_row{"names_the_line_that_differs",
                all,
                "\n",
                "out of memory",
                "1",
                {"probe\nprobx\n", "", "1"},
                "",
                true,
                "FAILED: case: stdout: expected \"probe\", got \"probx\"\n"
                "  stderr: expected \"out of memory\\n\"\n"
                "  stderr: got      \"\"\n"
                "                    ^ the first difference, in line 1\n"
                "  stdout: expected \"probe\\nprobe\\n\"\n"
                "  stdout: got      \"probe\\nprobx\\n\"\n"
                "                               ^ the first difference, in line 2\n"
                "  Note: the listing due on stdout is probe.txt\n"}),
    row_name<run_row>);

// strace -xx's lines for the probe's writes: its line, its line twice in one write, and in two
// writes that split the second; another descriptor's write; a writev of two buffers.
constexpr std::string_view line_write = "write(1, \"\\x70\\x72\\x6f\\x62\\x65\\x0a\", 6) = 6\n";
// The 12 bytes are two lines of 6, and the write ends in a line end, so the check of each write's
// ending lets it through. With both lines due, it is the count, 1 write for 2 lines, that refuses
// it. The write to descriptor 3 must stay out of that count.
constexpr std::string_view two_lines_in_one_write =
    "write(1, \"\\x70\\x72\\x6f\\x62\\x65\\x0a\\x70\\x72\\x6f\\x62\\x65\\x0a\", 12) = 12\n"
    "write(3, \"\\x69\\x6e\\x76\\x6f\\x6b\\x65\\x64\\x0a\", 8) = 8\n";
// The lengths 9 and 3 add up to the 12 bytes due, and 2 writes match 2 lines, so count and bytes
// both agree. What refuses it is the first write, which stops in mid-line. The run of spaces
// before "= 3" is strace's alignment, which the reading of a line has to allow for.
constexpr std::string_view line_in_two_writes =
    "write(1, \"\\x70\\x72\\x6f\\x62\\x65\\x0a\\x70\\x72\\x6f\", 9) = 9\n"
    "write(1, \"\\x62\\x65\\x0a\", 3)             = 3\n"
    "write(3, \"\\x69\\x6e\\x76\\x6f\\x6b\\x65\\x64\\x0a\", 8) = 8\n";
// Placed between two writes to stdout in the first row. Were it counted, that row would see 3
// writes instead of 2, and bytes that are not due.
constexpr std::string_view other_write = "write(3, \"\\x72\\x65\\x0a\", 3) = 3\n";
// Two buffers of 3 bytes make one line of 6. The first buffer has no line end, so judging buffers
// one by one would refuse a write that is whole once they are joined.
constexpr std::string_view line_in_a_writev =
    "writev(1, [{iov_base=\"\\x70\\x72\\x6f\", iov_len=3}, {iov_base=\"\\x62\\x65\\x0a\", "
    "iov_len=3}], 2) = 6\n";

// One trace to judge against the first lines of the probe's listing, with both results of
// judge_writes: the count it returns and the findings it records.
struct writes_row {
  const char* name;
  // A string that owns its bytes, not a view: rows build it by joining constants, and a view would
  // be left pointing into a temporary that is gone once the row is made.
  std::string trace;
  std::size_t lines;
  // The number of writes to stdout that judge_writes must return, also when it refuses them. It
  // can differ from lines: two lines sent in one write give 1, and an empty write still adds one,
  // making 3 for 2 lines.
  std::size_t writes;
  std::string printed;
};

std::ostream& operator<<(std::ostream& out, const writes_row& row) { return out << row.name; }

class JudgeWrites : public testing::TestWithParam<writes_row> {};

// Checks the returned count and the verdict's text separately, since a wrong count could go unseen
// in a row whose text does not mention it.
TEST_P(JudgeWrites, RefusesWhatIsNotOneWholeLineAWrite) {
  const writes_row& row = GetParam();
  verdict v;
  // Rows choose how many lines are due and nothing else. The line end is fixed at \n because the
  // traced writes end in \x0a; a \r\n in a row belongs to the trace file's own lines, not to the
  // bytes written.
  const due d = due_of(probe_listing, row.lines, "\n", "", "\n", "0");
  // Has to run before v.end, since this call is what fills the verdict.
  EXPECT_EQ(runner::judge_writes(row.trace, d, listing_path, v), row.writes);
  EXPECT_EQ(v.end("case", {"passed"}), row.printed);
}

// The note depends on what went wrong. Where the bytes are right but the number of writes is not,
// it explains the flush; where the bytes differ, it names the listing instead, even if the count
// is off too. Writes are numbered from 0, and a difference in bytes takes the headline over an
// earlier finding about a write or the count.
INSTANTIATE_TEST_SUITE_P(
    Traces, JudgeWrites,
    testing::Values(
        writes_row{"passes_a_write_for_each_line",
                   std::string(line_write) + std::string(other_write) + std::string(line_write),
                   all, 2, "MEASURED: passed\n"},
        writes_row{"passes_a_writev_as_one_write",
                   std::string(line_in_a_writev) + std::string(line_write), all, 2,
                   "MEASURED: passed\n"},
        writes_row{"passes_a_trace_in_crlf",
                   "write(1, \"\\x70\\x72\\x6f\\x62\\x65\\x0a\", 6) = 6\r\n", 1, 1,
                   "MEASURED: passed\n"},
        writes_row{"refuses_two_lines_in_one_write", std::string(two_lines_in_one_write), all, 1,
                   "FAILED: case: writes to stdout: expected 2, got 1\n"
                   "  writes to stdout: expected 2\n"
                   "  writes to stdout: got      1\n"
                   "  Note: each line is due in a write of its own, as a flush after each line "
                   "(std::endl) makes it\n"},
        writes_row{"refuses_a_line_in_two_writes", std::string(line_in_two_writes), all, 2,
                   "FAILED: case: write 0: expected one whole line, got \"probe\\npro\"\n"
                   "  write 0: expected one whole line\n"
                   "  write 0: got      \"probe\\npro\"\n"},
        writes_row{"refuses_other_bytes", std::string(two_lines_in_one_write), 1, 1,
                   "FAILED: case: bytes written: expected nothing more, got \"probe\"\n"
                   "  bytes written: expected \"probe\\n\"\n"
                   "  bytes written: got      \"probe\\nprobe\\n\"\n"
                   "                                  ^ the first difference, in line 2\n"
                   "  Note: the listing due on stdout is probe.txt\n"},
        writes_row{"refuses_a_line_in_two_writes_and_too_many", std::string(line_in_two_writes), 1,
                   2,
                   "FAILED: case: bytes written: expected nothing more, got \"probe\"\n"
                   "  write 0: expected one whole line\n"
                   "  write 0: got      \"probe\\npro\"\n"
                   "  writes to stdout: expected 1\n"
                   "  writes to stdout: got      2\n"
                   "  bytes written: expected \"probe\\n\"\n"
                   "  bytes written: got      \"probe\\nprobe\\n\"\n"
                   "                                  ^ the first difference, in line 2\n"
                   "  Note: the listing due on stdout is probe.txt\n"},
        writes_row{"refuses_a_line_missing", std::string(line_write), all, 1,
                   "FAILED: case: bytes written: expected \"probe\", got nothing more\n"
                   "  writes to stdout: expected 2\n"
                   "  writes to stdout: got      1\n"
                   "  bytes written: expected \"probe\\nprobe\\n\"\n"
                   "  bytes written: got      \"probe\\n\"\n"
                   "                                  ^ the first difference, in line 2\n"
                   "  Note: the listing due on stdout is probe.txt\n"},
        writes_row{"refuses_an_empty_write",
                   "write(1, \"\", 0) = 0\n" + std::string(line_write) + std::string(line_write),
                   all, 3,
                   "FAILED: case: write 0: expected one whole line, got \"\"\n"
                   "  write 0: expected one whole line\n"
                   "  write 0: got      \"\"\n"
                   "  writes to stdout: expected 2\n"
                   "  writes to stdout: got      3\n"
                   "  Note: each line is due in a write of its own, as a flush after each line "
                   "(std::endl) makes it\n"}),
    row_name<writes_row>);

// valgrind's log of the probe, up to its heap summary, as --keep-block and --keep-blocks=2 leave
// it with the probe's suppressions, and --keep-block without them.
constexpr std::string_view banner =
    "==9630== Memcheck, a memory error detector\n"
    "==9630== Copyright (C) 2002-2022, and GNU GPL'd, by Julian Seward et al.\n"
    "==9630== Using Valgrind-3.19.0 and LibVEX; rerun with -h for copyright info\n"
    "==9630== Command: ./probe --keep-block\n"
    "==9630== Parent PID: 9609\n"
    "==9630== \n";
// The figures agree with each other: 213 allocations less 212 frees leave 1 block. It is
// suppressed, so there are 0 errors and status "0" fits, yet it still appears under "in use at
// exit", where the kept blocks can be counted.
constexpr std::string_view one_block_kept =
    "==9630== \n"
    "==9630== HEAP SUMMARY:\n"
    "==9630==     in use at exit: 4 bytes in 1 blocks\n"
    "==9630==   total heap usage: 213 allocs, 212 frees, 111,549 bytes allocated\n"
    "==9630== \n"
    "==9630== LEAK SUMMARY:\n"
    "==9630==         suppressed: 4 bytes in 1 blocks\n"
    "==9630== ERROR SUMMARY: 0 errors from 0 contexts (suppressed: 1 from 1)\n";
// Here 216 allocations less 214 frees leave 2 blocks. Valgrind reports no error, so with one block
// due it is the comparison with kept_blocks alone that refuses the log.
constexpr std::string_view two_blocks_kept =
    "==9630== \n"
    "==9630== HEAP SUMMARY:\n"
    "==9630==     in use at exit: 8 bytes in 2 blocks\n"
    "==9630==   total heap usage: 216 allocs, 214 frees, 111,603 bytes allocated\n"
    "==9630== \n"
    "==9630== LEAK SUMMARY:\n"
    "==9630==         suppressed: 8 bytes in 2 blocks\n"
    "==9630== ERROR SUMMARY: 0 errors from 0 contexts (suppressed: 1 from 1)\n";
// Has the same heap summary as one_block_kept, so the number of blocks agrees when 1 is due. The
// difference is that the leak counts as an error, which reaches the judge as status "99".
constexpr std::string_view one_block_lost =
    "==9630== \n"
    "==9630== HEAP SUMMARY:\n"
    "==9630==     in use at exit: 4 bytes in 1 blocks\n"
    "==9630==   total heap usage: 213 allocs, 212 frees, 111,549 bytes allocated\n"
    "==9630== \n"
    "==9630== 4 bytes in 1 blocks are definitely lost in loss record 1 of 1\n"
    "==9630==    by 0x10C015: main (probe.cpp:663)\n"
    "==9630== \n"
    "==9630== ERROR SUMMARY: 1 errors from 1 contexts (suppressed: 0 from 0)\n";
// With 0 blocks left, 0 due and status "0", the other checks have nothing to object to. The "0
// allocs" is what must be refused, or a run whose heap was not watched would look like one without
// leaks.
constexpr std::string_view no_allocation =
    "==9630== HEAP SUMMARY:\n"
    "==9630==     in use at exit: 0 bytes in 0 blocks\n"
    "==9630==   total heap usage: 0 allocs, 0 frees, 0 bytes allocated\n";

// One log and exit status to judge, with the number of blocks the program is due to leave and the
// text the verdict must give.
struct memcheck_row {
  const char* name;
  // Owns its bytes for the same reason as a trace does: most rows join the banner to one of the
  // endings above.
  std::string log;
  // Comes from the run, not from the log. The rows with "99" expect valgrind's findings to be
  // quoted; the rows with "0" test the checks that remain when valgrind itself reported no error.
  std::string status;
  // Compared for equality, not as an upper limit: 1 block where 2 are due is refused just as 2
  // where 1 is due.
  long kept_blocks;
  std::string printed;
};

std::ostream& operator<<(std::ostream& out, const memcheck_row& row) { return out << row.name; }

class JudgeMemcheck : public testing::TestWithParam<memcheck_row> {};

// Each row gets its own verdict, and its text is compared whole, so a second finding that a row
// does not expect would fail it as well.
TEST_P(JudgeMemcheck, RefusesAnErrorAndBlocksNotKeptOnPurpose) {
  const memcheck_row& row = GetParam();
  verdict v;
  // The log is passed as bytes; the path is there for the message about an absent heap summary,
  // which the last row expects to name probe.valgrind.
  runner::judge_memcheck(row.log, row.status, row.kept_blocks, "probe.valgrind", v);
  EXPECT_EQ(v.end("case", {"passed"}), row.printed);
}

// Counts must be read through their commas: "1,002 blocks" is 1002, not 1. On "99" the quotation
// starts after the banner's "Command" and "Parent PID" lines and keeps the rest of the log, while
// the headline drops the "==9630==" prefix. A log that has no heap summary is refused even with 0
// blocks due, so an absent figure does not pass for zero.
INSTANTIATE_TEST_SUITE_P(
    Logs, JudgeMemcheck,
    testing::Values(
        memcheck_row{"passes_the_block_kept", std::string(banner) + std::string(one_block_kept),
                     "0", 1, "MEASURED: passed\n"},
        memcheck_row{"passes_a_count_with_commas",
                     "==1==     in use at exit: 1,024 bytes in 1,002 blocks\n", "0", 1002,
                     "MEASURED: passed\n"},
        memcheck_row{"refuses_more", std::string(banner) + std::string(two_blocks_kept), "0", 1,
                     "FAILED: case: blocks left at the end: expected 1, got 2\n"
                     "  blocks left at the end: expected 1\n"
                     "  blocks left at the end: got      2\n"},
        memcheck_row{"refuses_fewer", std::string(banner) + std::string(one_block_kept), "0", 2,
                     "FAILED: case: blocks left at the end: expected 2, got 1\n"
                     "  blocks left at the end: expected 2\n"
                     "  blocks left at the end: got      1\n"},
        memcheck_row{"refuses_a_count_with_commas_that_differs",
                     "==1==     in use at exit: 1,024 bytes in 1,002 blocks\n", "0", 1000,
                     "FAILED: case: blocks left at the end: expected 1000, got 1002\n"
                     "  blocks left at the end: expected 1000\n"
                     "  blocks left at the end: got      1002\n"},
        // Past valgrind's blank lines and the heap summary of every run, the leak names the
        // finding.
        memcheck_row{
            "refuses_a_block_unsuppressed", std::string(banner) + std::string(one_block_lost), "99",
            1,
            "FAILED: case: valgrind found: 4 bytes in 1 blocks are definitely lost in loss record "
            "1 of 1\n"
            "  valgrind found:\n"
            "    ==9630== \n"
            "    ==9630== \n"
            "    ==9630== HEAP SUMMARY:\n"
            "    ==9630==     in use at exit: 4 bytes in 1 blocks\n"
            "    ==9630==   total heap usage: 213 allocs, 212 frees, 111,549 bytes allocated\n"
            "    ==9630== \n"
            "    ==9630== 4 bytes in 1 blocks are definitely lost in loss record 1 of 1\n"
            "    ==9630==    by 0x10C015: main (probe.cpp:663)\n"
            "    ==9630== \n"
            "    ==9630== ERROR SUMMARY: 1 errors from 1 contexts (suppressed: 0 from 0)\n"},
        memcheck_row{"names_the_first_finding",
                     "==7== Memcheck\n==7== Command: ./probe\n==7== Invalid read of size 4\n"
                     "==7==    at 0x1: main\n==7==     in use at exit: 0 bytes in 0 blocks\n",
                     "99", 0,
                     "FAILED: case: valgrind found: Invalid read of size 4\n"
                     "  valgrind found:\n"
                     "    ==7== Invalid read of size 4\n"
                     "    ==7==    at 0x1: main\n"
                     "    ==7==     in use at exit: 0 bytes in 0 blocks\n"},
        memcheck_row{
            "refuses_a_heap_it_did_not_watch", std::string(banner) + std::string(no_allocation),
            "0", 0,
            "FAILED: case: allocations valgrind saw: expected at least one, got none: it did not "
            "watch this program's heap\n"
            "  allocations valgrind saw: expected at least one\n"
            "  allocations valgrind saw: got      none: it did not watch this program's heap\n"},
        memcheck_row{
            "refuses_a_log_without_its_summary", std::string(banner), "0", 0,
            "FAILED: case: valgrind's heap summary: expected in its log, probe.valgrind, got none\n"
            "  valgrind's heap summary: expected in its log, probe.valgrind\n"
            "  valgrind's heap summary: got      none\n"}),
    row_name<memcheck_row>);

}  // namespace
