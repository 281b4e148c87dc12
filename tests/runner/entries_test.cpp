// What the entry points decide as a function of their settings and of what their runs left: the
// sweeps' ends and the path they print, a proof's patterns and its reading of an entry point's
// verdict, and the rule that a proof demanding a failure fails on a pass.
#include "entries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "needs.h"

namespace runner {
namespace {

// The arguments come by value, so adding NAME=c leaves the caller's row of options as it was. That
// name is the "c" that the CaseOutcome rows expect after "FAILED: "; settings parsed without it
// give a verdict line with no name.
settings case_of(std::vector<std::string> arguments) {
  arguments.emplace_back("NAME=c");
  return settings::parse(arguments);
}

std::string lines_of_probe(std::size_t count) {
  std::string text;
  // The listing has two lines, so the count is capped there: 0 gives "", 1 gives "probe\n", and
  // npos, the count that stands for the whole listing, gives both lines instead of looping on.
  for (std::size_t i = 0; i < count && i < 2; ++i) {
    text += "probe\n";
  }
  return text;
}

// What is due of an end, of a listing of two lines "probe".
due due_of_end(const sweep_end& end) {
  due d;
  d.out = lines_of_probe(end.lines);
  // An end keeps its stderr line without a line end. An empty one means that nothing at all is due
  // on stderr, so it must not turn into a lone "\n", which no silent run would match.
  d.err = end.stderr_line.empty() ? "" : end.stderr_line + "\n";
  d.status = end.status;
  return d;
}

// Cuts a verdict to its headline, so that the rows need not spell out the details below it. Text
// without a line end comes back whole, since find then gives npos, and so an empty verdict stays
// "", which the rows use for "no finding".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(LinesDue, AreACountOrAll) {
  // "all" becomes npos and not 0, which is a count of its own: no lines due. Given as the limit to
  // due_of in judges.cpp, npos is never reached by its line counter, so the whole listing is
  // copied.
  const std::pair<const char*, std::size_t> rows[] = {
      {"all", std::string::npos}, {"0", 0}, {"12", 12}};
  for (const auto& [value, lines] : rows) {
    EXPECT_EQ(lines_due(value), lines) << value;
  }
}

// Counts nothing but a usage_error as a refusal. Any other exception leaves this helper and fails
// the test, so a value that is refused by accident, through some other error, does not pass for
// one refused on purpose.
bool refused_as_lines(const char* value) {
  try {
    lines_due(value);
  } catch (const usage_error&) {
    return true;
  }
  return false;
}

TEST(LinesDue, RefuseAnythingElse) {
  // Nothing at all, a sign, digits with something after them, and the right word in the wrong
  // case. "2x" is the one that a strtol without a look at its end pointer would take for 2.
  for (const char* value : {"", "-1", "2x", "ALL"}) {
    EXPECT_TRUE(refused_as_lines(value)) << value;
  }
}

// One question to lines_when_failed: with these entries, how many lines of the listing are due
// when allocation n fails? n counts from 1, so the first entry belongs to n = 1.
struct failed_row {
  std::vector<std::string> entries;
  std::size_t n;
  std::size_t lines;
};

TEST(AllocatorNew, TheLastEntryHoldsForEveryLaterAllocation) {
  // With the entries 0, 1, 3, allocation 2 takes the second entry, 1, while allocation 40 is past
  // the end and takes the last, 3. With no entries the whole listing is due, npos, the same as for
  // "all".
  const std::vector<failed_row> rows = {
      {{"0"}, 1, 0},
      {{"0"}, 7, 0},
      {{"0", "1", "3"}, 1, 0},
      {{"0", "1", "3"}, 2, 1},
      {{"0", "1", "3"}, 3, 3},
      {{"0", "1", "3"}, 40, 3},
      {{"all"}, 2, std::string::npos},
      {{}, 1, std::string::npos},
  };
  for (const failed_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.entries) + " " + std::to_string(row.n));
    EXPECT_EQ(lines_when_failed(row.entries, row.n), row.lines);
  }
}

// The options of one case and the labels of the ends they allow, from the least progress to the
// most. The labels are also the words that findings and paths use, so a change of wording shows in
// the sweep tests below too.
struct ends_row {
  std::vector<std::string> options;
  std::vector<std::string> labels;
};

// The normal report closes the list in each row, even with no options. EXHAUSTED_STATUS is what
// adds the end for memory gone from the start, and puts it first: EXHAUSTED_STDERR alone adds
// none, while the status alone gives an end with empty stderr, labelled "SIGABRT, \"\"". An
// EXPECT_STATUS left out counts as 0, and an EXPECT_STDERR left out drops from the label.
TEST(AllocatorMalloc, TheEndsARunMayReachInOrder) {
  const std::vector<ends_row> rows = {
      {{}, {"the normal report"}},
      {{"LINES_WHEN_FAILED=0", "LINES_WHEN_FAILED=1", "EXPECT_STDERR=out of memory",
        "EXPECT_STATUS=1"},
       {"\"out of memory\", status 1 after 0 of the listing's lines",
        "\"out of memory\", status 1 after 1 of the listing's lines", "the normal report"}},
      {{"LINES_WHEN_FAILED=2", "EXPECT_STATUS=3"},
       {"status 3 after 2 of the listing's lines", "the normal report"}},
      {{"LINES_WHEN_FAILED=0", "EXHAUSTED_STDERR=a line", "EXHAUSTED_STATUS=7"},
       {"7, \"a line\"", "status 0 after 0 of the listing's lines", "the normal report"}},
      {{"EXHAUSTED_STDERR=a line"}, {"the normal report"}},
      {{"EXHAUSTED_STATUS=SIGABRT"}, {"SIGABRT, \"\"", "the normal report"}},
  };
  for (const ends_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.options));
    std::vector<std::string> labels;
    for (const sweep_end& end : ends_of(case_of(row.options))) {
      labels.push_back(end.label);
    }
    EXPECT_EQ(labels, row.labels);
  }
}

// What a run left, as stdout, stderr and status, and the index in the list of ends that it must be
// found at, or -1 where it fits none of them.
struct find_row {
  run_result run;
  int reached;
};

TEST(AllocatorMalloc, FindsTheEndARunReached) {
  // These options give four ends: 0 is memory gone from the start (silent, status 134), 1 and 2
  // are "oom" after no line and after one line, and 3 is the normal report. The indexes in the
  // rows below count on this order.
  const std::vector<sweep_end> ends =
      ends_of(case_of({"LINES_WHEN_FAILED=0", "LINES_WHEN_FAILED=1", "EXPECT_STDERR=oom",
                       "EXPECT_STATUS=1", "EXHAUSTED_STDERR=", "EXHAUSTED_STATUS=134"}));
  // A run has to agree with an end in stdout, stderr and status at once, byte for byte. One line
  // and "oom\n" with status 0 is no end, for end 2 is due status 1, and "oom\r\n" is none either,
  // for the CR is not forgiven.
  const std::vector<find_row> rows = {
      {{"", "", "134"}, 0},
      {{"", "oom\n", "1"}, 1},
      {{"probe\n", "oom\n", "1"}, 2},
      {{"probe\nprobe\n", "", "0"}, 3},
      {{"probe\nprobe\n", "", "1"}, -1},
      {{"probe\n", "oom\n", "0"}, -1},
      {{"probe\n", "oom\r\n", "1"}, -1},
      {{"probe\nprobe\n", "oom\n", "0"}, -1},
      {{"", "", "0"}, -1},
  };
  for (const find_row& row : rows) {
    SCOPED_TRACE(visible(row.run.out) + " " + visible(row.run.err) + " " + row.run.status);
    EXPECT_EQ(find_end(ends, row.run, due_of_end), row.reached);
  }
}

// A whole sweep in small: runs[0] is what the program left with memory gone from allocation 1 on,
// runs[1] from allocation 2 on, and so forth. The judge sees them one after another and its
// verdict is read at the end.
struct sweep_row {
  const char* title;
  std::vector<std::string> options;
  std::vector<run_result> runs;  // the runs of n = 1, 2, ...
  const char* path;
  const char* finding;  // the verdict's first line, "" for none
};

TEST(AllocatorMalloc, JudgesEachRunByHowFarItGot) {
  const std::vector<std::string> two_ends = {"LINES_WHEN_FAILED=0", "LINES_WHEN_FAILED=1",
                                             "EXPECT_STDERR=out of memory", "EXPECT_STATUS=1"};
  const run_result none{"", "out of memory\n", "1"};
  const run_result one{"probe\n", "out of memory\n", "1"};
  const run_result normal{"probe\nprobe\n", "", "0"};
  const char* zero_label = "\"out of memory\", status 1 after 0 of the listing's lines";
  const char* one_label = "\"out of memory\", status 1 after 1 of the listing's lines";
  // Three rules are at work. A run must reach one of the ends; it must get at least as far as the
  // runs before it; and where an end for exhausted memory is set, the first run must reach that
  // one. Staying at an end is no fault, nor is stopping before the normal report: the first row
  // passes with its last four runs all at one line.
  const std::vector<sweep_row> rows = {
      {"each run of equal ends shown once", two_ends, {none, one, one, one, one}, "", ""},
      {"a run that gets further starts a run of its own",
       two_ends,
       {none, none, one, normal},
       "",
       ""},
      {"a run that gets less far",
       two_ends,
       {one, none},
       "",
       "FAILED: c: memory exhausted from allocation 2 on: expected as far as \"out of memory\", "
       "status 1 after 1 of the listing's lines, or further, got \"out of memory\", status 1 "
       "after 0 of the listing's lines"},
      {"a run that reaches no end",
       two_ends,
       {none, {"probe\nprobe\n", "out of memory\n", "0"}},
       "",
       "FAILED: c: memory exhausted from allocation 2 on: expected one of these ends: \"out of "
       "memory\", status 1 after 0 of the listing's lines; \"out of memory\", status 1 after 1 of "
       "the listing's lines; the normal report, got stdout \"probe\\nprobe\\n\", stderr \"out of "
       "memory\\n\", exit status 0"},
      {"memory exhausted from the start, due apart",
       {"LINES_WHEN_FAILED=0", "EXPECT_STDERR=out of memory", "EXPECT_STATUS=1",
        "EXHAUSTED_STDERR=a line", "EXHAUSTED_STATUS=7"},
       {none},
       "",
       "FAILED: c: memory exhausted from the start: expected 7, \"a line\", got \"out of memory\", "
       "status 1 after 0 of the listing's lines"},
      {"memory exhausted from the start, as due",
       {"LINES_WHEN_FAILED=0", "EXPECT_STDERR=out of memory", "EXPECT_STATUS=1",
        "EXHAUSTED_STDERR=a line", "EXHAUSTED_STATUS=7"},
       {{"", "a line\n", "7"}, {"", "a line\n", "7"}, none},
       "",
       ""},
  };
  // One path for each row above, matched by position, so a row added, removed or moved there needs
  // the same change here. Neighbouring runs with the same end fold into a range: none, one, one,
  // one, one reads "1: ..., 2-5: ...". A run that reaches no end adds nothing, which is why the
  // fourth path stops at run 1.
  const std::vector<std::string> paths = {
      std::string("1: ") + zero_label + ", 2-5: " + one_label,
      std::string("1-2: ") + zero_label + ", 3: " + one_label + ", 4: the normal report",
      std::string("1: ") + one_label + ", 2: " + zero_label,
      std::string("1: ") + zero_label,
      std::string("1: ") + zero_label,
      std::string("1-2: 7, \"a line\", 3: ") + zero_label,
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const sweep_row& row = rows[i];
    SCOPED_TRACE(row.title);
    // A new judge and a new verdict for each row, since both carry state from run to run: the
    // judge the end reached so far and the path, the verdict its findings. Sharing them would let
    // one row's progress condemn the next row's first run.
    exhausted_memory_judge judge(ends_of(case_of(row.options)), due_of_end);
    verdict v;
    // n is the allocation from which memory is gone, so it starts at 1 and must rise by one: the
    // judge weighs each run against the earlier ones, and n itself appears in the path and in the
    // finding.
    for (std::size_t n = 1; n <= row.runs.size(); ++n) {
      judge.judge(n, row.runs[n - 1], v);
    }
    EXPECT_EQ(judge.path(), paths[i]);
    EXPECT_EQ(first_line(v.end("c", {})), row.finding);
  }
}

// The run that allocator_malloc.refuses_getting_less_far makes of the probe, and that proof's
// own pattern.
TEST(AllocatorMalloc, RefusesGettingLessFarAsItsProofSays) {
  exhausted_memory_judge judge(ends_of(case_of({"LINES_WHEN_FAILED=0", "LINES_WHEN_FAILED=1",
                                                "EXPECT_STDERR=out of memory", "EXPECT_STATUS=1"})),
                               due_of_end);
  verdict v;
  judge.judge(1, {"probe\n", "out of memory\n", "1"}, v);
  // Run 1 must be accepted by itself, though it starts at the second end and skips the first.
  // Without this check, a judge that refused that skip would also leave a failed verdict, and the
  // test could not tell which run caused it.
  EXPECT_FALSE(v.failed());
  judge.judge(2, {"", "out of memory\n", "1"}, v);
  // The pattern is tried on the whole printed verdict, not on its headline, as a proof does. It
  // leaves the allocation's number open; here it is 2, the first run that got less far.
  EXPECT_TRUE(cmake_matches(v.end("c", {}),
                            "memory exhausted from allocation [0-9]+ on: expected as far as "
                            "\"out of memory\", status 1 after 1 of the listing's lines, or "
                            "further"));
}

// A pattern without ^ or $ may match anywhere in the text, so the rows that mean a whole line
// carry both anchors.
struct pattern_row {
  const char* pattern;
  const char* text;
  bool matches;
};

// The patterns of the runner's proofs, as the build writes them: each with a text it must match
// and one it must not, as CMake would read it.
TEST(CmakePatterns, MeanWhatTheyMeanInCMake) {
  // The runner prints a line end inside quotes as a backslash and an n, so a raw \\n in a pattern
  // is an escaped backslash and then the letter, and the row with a real line end must not match.
  // In the last rows, \d is the letter d, braces are plain characters, a ] that comes first in
  // brackets is a member of the set, and so is a backslash there.
  const std::vector<pattern_row> rows = {
      {"^argument: \"x y\"$", "argument: \"x y\"", true},
      {"^argument: \"x y\"$", "argument: \"x y\" ", false},
      {"^stdin: a file of [1-9][0-9]* bytes$", "stdin: a file of 21 bytes", true},
      {"^stdin: a file of [1-9][0-9]* bytes$", "stdin: a file of 0 bytes", false},
      {"^stack limit: (unlimited|[0-9]+ KiB, its hard limit)$", "stack limit: unlimited", true},
      {"^stack limit: (unlimited|[0-9]+ KiB, its hard limit)$",
       "stack limit: 8192 KiB, its hard limit", true},
      {"^stack limit: (unlimited|[0-9]+ KiB, its hard limit)$",
       "stack limit: 8192 KiB, under a hard limit of unlimited", false},
      {R"(^LC_ALL: "xx_XX\.UTF-8"$)", R"(LC_ALL: "xx_XX.UTF-8")", true},
      {R"(^LC_ALL: "xx_XX\.UTF-8"$)", R"(LC_ALL: "xx_XX-UTF-8")", false},
      {R"(^decimal point: "\."$)", R"(decimal point: ",")", false},
      {"^invoked as: .*$", "invoked as: \"probe\"", true},
      {"stdout: expected \"\"",
       "FAILED: c: stdout: expected nothing, got \"probe\"\n  stdout: "
       "expected \"\"\n",
       true},
      {R"(the file that stdout appended to: expected "a line that was there before(\\r)?\\n")",
       R"(  the file that stdout appended to: expected "a line that was there before\r\n")", true},
      {R"(the file that stdout appended to: expected "a line that was there before(\\r)?\\n")",
       R"(  the file that stdout appended to: expected "a line that was there before\n")", true},
      {R"(the file that stdout appended to: expected "a line that was there before(\\r)?\\n")",
       "  the file that stdout appended to: expected \"a line that was there before\n\"", false},
      // A dot is any character, a line end too.
      {"valgrind found:.*definitely lost",
       "FAILED: c: valgrind found: 8 bytes in 1 blocks\n  valgrind found:\n    ==1== 8 bytes in 1 "
       "blocks are definitely lost",
       true},
      {"strace must be found on this machine.*strace -f records no child's open of a file here",
       "FAILED: c: strace must be found on this machine, but the case would skip\n  strace -f "
       "records no child's open of a file here",
       true},
      {"SKIPPED: [^\n]*strace", "SKIPPED: strace is not installed\n", true},
      {"SKIPPED: [^\n]*strace", "SKIPPED: valgrind is not installed\nstrace\n", false},
      {"strace must be found on this machine [^\n]*: strace is not installed",
       "  strace must be found on this machine (TESTS_MUST_FIND names it), but the case would "
       "skip: strace is not installed",
       true},
      {R"(allocation 1 failed: stdout: expected "probe(\\r)?\\n")",
       R"(allocation 1 failed: stdout: expected "probe\n")", true},
      {"expected one of these ends: 7, \"a line\";",
       "expected one of these ends: 7, \"a line\"; "
       "the normal report",
       true},
      {"system call not allowed \\([^)]*\\): ([0-9]+ +)?open(at)?\\((AT_FDCWD, )?\"/b \\(1\\)/"
       "probe\\.txt\", O_RDONLY",
       "  system call not allowed (a path that names no library of the program's): 71 openat("
       "AT_FDCWD, \"/b (1)/probe.txt\", O_RDONLY) = 3",
       true},
      {R"(system call not allowed \(descriptor 0, [^)]*\): ([0-9]+ +)?ioctl\(0, FIONREAD)",
       "  system call not allowed (descriptor 0, which is neither stdout, stderr nor a library's): "
       "ioctl(0, FIONREAD, [0]) = 0",
       true},
      {R"(no allocation failed \(run [0-9]+\): stdout: expected "probe)",
       R"(no allocation failed (run 12): stdout: expected "probe\n")", true},
      {R"(stdout: expected "probe\\r\\n")", R"(  stdout: expected "probe\r\n")", true},
      {R"(stdout: expected "probe\\r\\n")", R"(  stdout: expected "probe\n")", false},
      {"^invoked as: \"./probe\"$", "invoked as: \"./probe\"", true},
      {"(^|\n)SKIPPED: ", "FAILED: c: x\n    SKIPPED: y", false},
      {"(^|\n)SKIPPED: ", "MEASURED: x\nSKIPPED: y", true},
      // What CMake takes as characters, and ECMAScript would not.
      {"^a\\db$", "adb", true},
      {"^a\\db$", "a1b", false},
      {"^x{2}$", "x{2}", true},
      {"^x{2}$", "xx", false},
      {"^[]x]+$", "]x]", true},
      {"^[\\]+$", "\\\\", true},
  };
  for (const pattern_row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " against " + row.text);
    // The text goes first and the pattern second, the reverse of their order in the row. Both are
    // strings, so a swapped call would still compile.
    EXPECT_EQ(cmake_matches(row.text, row.pattern), row.matches);
  }
}

TEST(CmakePatterns, ALiteralMatchesItselfAlone) {
  // The two texts hold, between them, the characters that a pattern gives a meaning to. Both
  // anchors are needed: without the $, the text with an "x" added would match as well, and the
  // second check would prove nothing.
  for (const std::string text : {"/home/my c++ (work) [1]/a.b", "a{1}|b^$*+?\\"}) {
    EXPECT_TRUE(cmake_matches(text, "^" + regex_literal(text) + "$")) << text;
    EXPECT_FALSE(cmake_matches(text + "x", "^" + regex_literal(text) + "$")) << text;
  }
  // Here the escaped form itself is pinned, one backslash before each special character, where the
  // loop above tests no more than what the form matches.
  EXPECT_EQ(regex_literal("a.b(c)[d]"), R"(a\.b\(c\)\[d\])");
}

// A lesson's proof, whose semicolons stand as any character.
TEST(CmakePatterns, ALessonsProofMatchesItsWords) {
  std::string says = regex_literal("a const char* key; std::less (its compare)");
  // CMake splits a list at its semicolons, so the pattern must hold none. The dot takes the place
  // of one character and matches the semicolon in the text. The sentence has a single semicolon,
  // so one replacement is enough; with none in it, find would give npos and replace would throw
  // std::out_of_range.
  says.replace(says.find(';'), 1, ".");
  EXPECT_TRUE(
      cmake_matches("FAILED: c: x\n  Lesson: a const char* key; std::less (its compare) "
                    "(README.md#strmap)\n",
                    "  Lesson: " + says + R"( \()" + regex_literal("README.md#strmap") + R"(\))"));
}

TEST(CmakePatterns, AnUnclosedGroupIsTheBuildsMistake) {
  // A broken pattern must be told apart from one that does not match. If it came back as a plain
  // false, a proof would report that the text was wrong when its own pattern was.
  EXPECT_THROW(cmake_matches("x", "(x"), usage_error);
}

// A path as the build knows it, the kind of system the probe runs on, and a line the probe might
// print: the path in quotes, with each backslash of a Windows path doubled.
struct path_row {
  const char* path;
  bool target_windows;
  const char* line;  // a line of the report
  bool matches;
};

TEST(ReportedPath, MatchesThePathAsTheProbeReportsIt) {
  // The dot in the path is literal, so "cxdirectory" is refused, and the closing quote keeps out a
  // longer path. For a Windows target, slashes become backslashes, and a path without a drive is
  // due on Z:, where Wine shows the root of the host's files; a path that has a drive keeps it,
  // and a report without it does not match.
  const std::vector<path_row> rows = {
      {"/w/c.directory", false, "working directory: \"/w/c.directory\"", true},
      {"/w/c.directory", false, "working directory: \"/w/cxdirectory\"", false},
      {"/w/c.directory", false, "working directory: \"/w/c.directory/x\"", false},
      {"/w (1)/c", false, "working directory: \"/w (1)/c\"", true},
      {"/w/c.directory", true, R"(working directory: "Z:\\w\\c.directory")", true},
      {"C:/w/c.directory", true, R"(working directory: "C:\\w\\c.directory")", true},
      {"C:/w/c.directory", true, R"(working directory: "\\w\\c.directory")", false},
      {"/w/c.directory", false, R"(working directory: "Z:\\w\\c.directory")", false},
  };
  for (const path_row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string pattern = "working directory: " + reported_path(row.path, row.target_windows);
    // The pattern goes through unmatched_patterns, as one for a report would, so an empty result
    // means that it matched the line.
    EXPECT_EQ(unmatched_patterns({pattern}, {row.line}, row.target_windows).empty(), row.matches);
  }
}

// The patterns due, the report's lines, and the patterns that found no line, in the order they
// were given.
struct report_row {
  std::vector<std::string> patterns;
  std::vector<std::string> lines;
  std::vector<std::string> unmatched;
};

TEST(ReportSays, EachPatternMatchesALineAfterTheOneBefore) {
  // The search for a pattern starts after the line that the one before it took, so two equal
  // patterns need two lines. A pattern that finds none uses up the rest of the report: with c: 3
  // missing, a: 1 is unmatched too, though its line is there. A pattern must fit the whole line:
  // "a: 1" takes neither "a: 12" nor, as "a: [0-9]", "xa: 1".
  const std::vector<report_row> rows = {
      {{"a: 1", "b: 2"}, {"a: 1", "x", "b: 2"}, {}},
      {{"b: 2", "a: 1"}, {"a: 1", "b: 2"}, {"a: 1"}},
      {{"invoked as: .*", "invoked as: .*"}, {"invoked as: \"p\"", "x: y"}, {"invoked as: .*"}},
      {{"invoked as: .*", "invoked as: .*"}, {"invoked as: \"p\"", "invoked as: \"p\""}, {}},
      {{"a: 1", "b: 2"}, {}, {"a: 1", "b: 2"}},
      {{"c: 3", "a: 1"}, {"a: 1", "b: 2"}, {"c: 3", "a: 1"}},
      {{"a: 1"}, {"a: 12"}, {"a: 1"}},
      {{"a: [0-9]"}, {"xa: 1"}, {"a: [0-9]"}},
  };
  for (const report_row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.patterns) + " " + testing::PrintToString(row.lines));
    EXPECT_EQ(unmatched_patterns(row.patterns, row.lines, false), row.unmatched);
  }
}

// An entry point's outcome, given as its printed text, whether it skipped and whether it failed,
// and what read_entry must make of it, down to the words that a proof's finding quotes.
struct reading_row {
  outcome entry;
  bool skipped;
  bool failed;
  const char* reason;
  const char* described;
};

TEST(ReadEntry, ReadsTheVerdictAsCtestDoes) {
  // A skip counts as no failure, so it is described as a pass, with its reason kept apart. The
  // indented "SKIPPED: y" inside a failure's details is not a skip and yields no reason. An entry
  // that printed nothing is described in words, so that a finding never ends in an empty
  // quotation.
  const std::vector<reading_row> rows = {
      {{"SKIPPED: strace is not installed\n", true, false},
       true,
       false,
       "strace is not installed",
       "a pass, saying:\nSKIPPED: strace is not installed\n"},
      {{"FAILED: c: stdout: expected \"\"\n  stdout: ...\n", false, true},
       false,
       true,
       "",
       "a failure, by its verdict, saying:\nFAILED: c: stdout: expected \"\"\n  stdout: ...\n"},
      {{"FAILED: c: x\n    SKIPPED: y\n", false, true},
       false,
       true,
       "",
       "a failure, by its verdict, saying:\nFAILED: c: x\n    SKIPPED: y\n"},
      {{"MEASURED: writes to stdout: 2\n", false, false},
       false,
       false,
       "",
       "a pass, saying:\nMEASURED: writes to stdout: 2\n"},
      {{"", false, false}, false, false, "", "a pass, saying nothing"},
  };
  for (const reading_row& row : rows) {
    SCOPED_TRACE(row.entry.printed);
    const entry_reading r = read_entry(row.entry);
    EXPECT_EQ(r.skipped, row.skipped);
    EXPECT_EQ(r.failed, row.failed);
    EXPECT_EQ(r.skip_reason, row.reason);
    EXPECT_EQ(r.described, row.described);
  }
}

// One proof: the outcome of the entry point, whether the proof demands a failure, and the pattern
// that the failure must match. The pattern is left empty in the rows that demand none.
struct judged_row {
  const char* title;
  outcome entry;
  bool demands;
  const char* fails_with;
  const char* skipped;  // the proof's skip, "" for none
  const char* finding;  // the proof's verdict's first line, "" for a pass
};

TEST(JudgeEntry, DemandsAPassOrTheFailureNamed) {
  const outcome passed{"", false, false};
  const outcome failed{"FAILED: c: exit status: expected 7, got 0\n", false, true};
  const outcome skipped{"SKIPPED: strace is not installed\n", true, false};
  // A demand for a failure is not met by a pass, even with the pattern ".*", which any output
  // matches. A skip meets the demand if its line matches the pattern; otherwise the proof skips
  // too, for the same reason, since an entry that did not run shows neither a pass nor the
  // failure.
  const std::vector<judged_row> rows = {
      {"a pass, due", passed, false, "", "", ""},
      {"a failure, where a pass is due", failed, false, "", "",
       "FAILED: c: run_program's verdict: expected a pass, got a failure, by its verdict, saying: "
       "..."},
      {"the failure named", failed, true, "exit status: expected 7", "", ""},
      {"another failure", failed, true, "stdout: expected", "",
       "FAILED: c: run_program's verdict: expected a failure that says stdout: expected, got a "
       "failure, by its verdict, saying: ..."},
      {"a pass, where a failure is due, that any output matches", passed, true, ".*", "",
       "FAILED: c: run_program's verdict: expected a failure that says .*, got a pass, saying "
       "nothing"},
      {"a skip, where a pass is due", skipped, false, "", "strace is not installed", ""},
      {"a skip, as the failure named", skipped, true, "SKIPPED: [^\n]*strace", "", ""},
      {"a skip, where another failure is due", skipped, true, "getcwd", "strace is not installed",
       ""},
  };
  for (const judged_row& row : rows) {
    SCOPED_TRACE(row.title);
    verdict v;
    std::string skip;
    // judge_entry reports a skip by throwing, not through the verdict. It is caught here so that
    // both can be checked after it: skip stays "" when nothing was thrown, and the verdict must
    // then say whether the proof passed.
    try {
      judge_entry("run_program", row.entry, row.demands, row.fails_with, v);
    } catch (const case_skipped& s) {
      skip = s.reason;
    }
    EXPECT_EQ(skip, row.skipped);
    EXPECT_EQ(first_line(v.end("c", {})), row.finding);
  }
}

// The same proof run twice: plain as it stands, and demanding with FAILS_WITH set. demanding_runs
// tells whether the second run should take place at all.
struct fails_with_row {
  const char* title;
  outcome plain;
  outcome demanding;
  bool demanding_runs;
  const char* finding;
};

TEST(FailsWith, AProofThatDemandsAFailureFailsOnAPass) {
  const outcome passed{"MEASURED: the option took effect\n", false, false};
  const outcome skipped{"SKIPPED: no probe\n", true, false};
  const outcome refused{
      "FAILED: c: run_program's verdict: expected a failure that says .*, got a pass, saying "
      "nothing\n",
      false, true};
  // The plain proof must pass first; if it fails (status 1) or skips (status 3), the second is not
  // run, as its failure would show nothing about the demand. The second must then both fail and
  // say that a failure was expected: the right words with status 0 are refused, and so is a
  // failure for another reason.
  const std::vector<fails_with_row> rows = {
      {"the rule holds", passed, refused, true, ""},
      {"the proof that demands a failure passes", passed, passed, true,
       "FAILED: c: the proof's verdict: expected a failure that says run_program's verdict: "
       "expected a failure, got status 0, saying: ..."},
      {"it fails, for another reason",
       passed,
       {"FAILED: c: the probe's report: expected a line\n", false, true},
       true,
       "FAILED: c: the proof's verdict: expected a failure that says run_program's verdict: "
       "expected a failure, got status 1, saying: ..."},
      {"it says the words, and passes",
       passed,
       {"MEASURED: run_program's verdict: expected a failure\n", false, false},
       true,
       "FAILED: c: the proof's verdict: expected a failure that says run_program's verdict: "
       "expected a failure, got status 0, saying: ..."},
      {"the proof as it is fails", refused, refused, false,
       "FAILED: c: the proof without FAILS_WITH: expected a pass, got status 1, saying: ..."},
      {"the proof as it is skips", skipped, refused, false,
       "FAILED: c: the proof without FAILS_WITH: expected a pass, got status 3, saying: ..."},
  };
  for (const fails_with_row& row : rows) {
    SCOPED_TRACE(row.title);
    bool ran = false;
    verdict v;
    // The second proof is handed over as a function, so that judge_fails_with can decide whether
    // to run it. ran records that decision, which the verdict alone would not show.
    judge_fails_with(
        row.plain,
        [&] {
          ran = true;
          return row.demanding;
        },
        v);
    EXPECT_EQ(ran, row.demanding_runs);
    EXPECT_EQ(first_line(v.end("c", {})), row.finding);
  }
}

// A case's body and what must come of it. named chooses between settings with a NAME and settings
// without one; the body returns its measures, throws, or leaves findings in the verdict it is
// given.
struct outcome_row {
  const char* title;
  bool named;
  std::function<std::vector<std::string>(verdict&)> body;
  const char* first_line;
  int status;
};

TEST(CaseOutcome, PrintsTheVerdictTheMeasuresOrTheSkip) {
  const auto measures = [](verdict&) { return std::vector<std::string>{"allocations: 3", "w: 2"}; };
  // A finding outranks the measures: the last row returns "allocations: 8" and still prints FAILED
  // first, with status 1. case_ended carries no message, so what is printed comes from the finding
  // recorded before the throw. A skip has a status of its own, 3, apart from both pass and
  // failure.
  const std::vector<outcome_row> rows = {
      {"passed", true, measures, "MEASURED: allocations: 3", 0},
      {"skipped", true,
       [](verdict&) -> std::vector<std::string> { throw case_skipped{"no strace"}; },
       "SKIPPED: no strace", 3},
      {"ended, unnamed", false,
       [](verdict& v) -> std::vector<std::string> {
         v.record("the launcher was not built", "\n  the launcher is not there");
         throw case_ended{};
       },
       "FAILED: the launcher was not built", 1},
      {"failed", true,
       [](verdict& v) {
         v.fail_text("allocations", "7", "8");
         return std::vector<std::string>{"allocations: 8"};
       },
       "FAILED: c: allocations: expected 7, got 8", 1},
  };
  for (const outcome_row& row : rows) {
    const outcome o = case_outcome(row.named ? case_of({}) : settings::parse({}), row.body);
    EXPECT_EQ(first_line(o.printed), row.first_line) << row.title;
    EXPECT_EQ(exit_status(o), row.status) << row.title;
  }
}

TEST(CaseOutcome, PrintsEachMeasureOnALine) {
  const outcome o = case_outcome(case_of({}), [](verdict&) {
    return std::vector<std::string>{"allocations: 3", "writes: 2"};
  });
  // The whole text is compared here, where the test above looks at the first line alone, so a lost
  // second measure, a changed order or a missing last line end shows.
  EXPECT_EQ(o.printed, "MEASURED: allocations: 3\nMEASURED: writes: 2\n");
}

// A file, the project's root, and the path to show for the file.
struct from_row {
  const char* file;
  const char* root;
  const char* shown;
};

TEST(PathFrom, ShowsAListingFromTheProjectsRoot) {
  // The ".." is resolved before the root is taken off, and a slash at the root's end makes no
  // difference. The root has to match whole directory names, so "/srcx/probe.txt" is not under
  // "/src", and a file outside the root keeps its full path.
  const std::vector<from_row> rows = {
      {"/src/tests/expected/ptrmap.txt", "/src", "tests/expected/ptrmap.txt"},
      {"/src/tests/runner/../expected/ptrmap.txt", "/src/", "tests/expected/ptrmap.txt"},
      {"/src/build/test/tests/runner/probe.txt", "/src", "build/test/tests/runner/probe.txt"},
      {"/build/probe.txt", "/src", "/build/probe.txt"},
      {"/srcx/probe.txt", "/src", "/srcx/probe.txt"},
  };
  for (const from_row& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(path_from(row.file, row.root), row.shown);
  }
}

}  // namespace
}  // namespace runner
