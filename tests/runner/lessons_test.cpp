// The lessons of tests/lessons.txt, each found by a run that shows it, and none by a run that
// meets a lesson's conditions but for one; and how the file is read.
#include "lessons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "expected_listings.h"
#include "judges.h"
#include "row_name.h"
#include "verdict.h"

#ifndef RUNNER_LESSONS_FILE
#error "RUNNER_LESSONS_FILE names tests/lessons.txt"
#endif

namespace {

using runner::lesson;
using runner::row_name;
using runner::verdict;

constexpr std::size_t all = std::string_view::npos;

// The callback that lesson_for asks for the listing a lesson's stdout-is names, and the source of
// the due output in judged_against_listing. A name it does not know throws, so a lesson naming an
// unexpected program fails its test instead of being compared with empty text. "probe" serves the
// row whose listing is due for a program outside the other three.
std::string listing_of(const std::string& program) {
  if (program == "ptrmap") {
    return std::string(expected::ptrmap);
  }
  if (program == "strmap") {
    return std::string(expected::strmap);
  }
  if (program == "downcast") {
    return std::string(expected::downcast);
  }
  if (program == "probe") {
    return "probe\nprobe\n";
  }
  throw std::invalid_argument("no listing of " + program);
}

// The file is read and parsed on the first call and kept for the rest of the process. lesson_for
// returns pointers into this vector, so it has to outlive each use of them. If reading throws, the
// static stays uninitialised and the next call tries again, so each test that needs the lessons
// reports the failure itself.
const std::vector<lesson>& the_lessons() {
  static const std::vector<lesson> lessons = [] {
    std::ifstream file(RUNNER_LESSONS_FILE, std::ios::binary);
    // The braces matter: with parentheses the line could be taken for a function declaration.
    // Binary mode leaves a CR in place for read_lessons to remove.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A stream that did not open yields no characters, so this one check covers both a missing
    // file and an empty one.
    if (text.empty()) {
      throw std::runtime_error("cannot read " RUNNER_LESSONS_FILE);
    }
    return runner::read_lessons(text);
  }();
  return lessons;
}

// `listing`'s lines, each ending with `eol`.
std::string with_line_ends(std::string_view listing, std::string_view eol) {
  return runner::due_of(listing, all, eol, "", "\n", "0").out;
}

// One run as a case would have captured it, with the lesson it should lead to. The row owns its
// output, because shown_run only views those bytes and they must last until lesson_for returns.
struct run_row {
  const char* name;
  std::string listing_program;
  std::string out;
  std::string err;
  // What the judges of the case found, for the verdict's text.
  std::function<void(verdict&)> judged;
  std::string lesson;  // none when empty
};

// gtest shows a row this way, where it would otherwise write out its every byte, for each row
// of every table, in each of the suite's processes.
std::ostream& operator<<(std::ostream& out, const run_row& row) { return out << row.name; }

// The judges as a plain case has them judge the run: stdout and stderr against the listing.
std::function<void(verdict&)> judged_against_listing(const run_row& row) {
  // The row is captured by copy, so the returned function does not depend on how long the caller's
  // row lives.
  return [row](verdict& v) {
    const runner::due d = runner::due_of(listing_of(row.listing_program), all, "\n", "", "\n", "0");
    runner::judge_run("", {row.out, row.err, "0"}, d, true, "tests/expected/x.txt", v);
  };
}

class LessonFor : public testing::TestWithParam<run_row> {};

// Judging comes before the lesson is looked up, because verdict-has is matched against the text
// the judges leave in the verdict. A row without its own judge gets the plain comparison with the
// listing.
TEST_P(LessonFor, NamesTheFirstLessonTheRunShows) {
  const run_row& row = GetParam();
  verdict v;
  (row.judged ? row.judged : judged_against_listing(row))(v);
  const runner::shown_run run{row.listing_program, row.out, row.err, v.text()};
  const lesson* found = runner::lesson_for(the_lessons(), run, listing_of);
  // A null result is compared as the empty string, which is how a row says that no lesson should
  // hold.
  EXPECT_EQ(found == nullptr ? "" : found->name, row.lesson);
}

// Shared by two rows that differ in the listing due: with ptrmap due it must lead to
// two_separate_willis, and with probe due to no lesson, which shows that the listings condition
// counts.
const std::string ptrmap_willi_twice = std::string(expected::ptrmap) + "willi: 7.7\n";
// What libstdc++ writes to stderr when a std::bad_cast goes uncaught. The row passes it as err, so
// a text condition can be met by stderr as well as by stdout.
const std::string bad_cast =
    "terminate called after throwing an instance of 'std::bad_cast'\n  what():  std::bad_cast\n";

// The log of a downcast that freed its objects.
void freed_both(verdict& v) {
  // The log reports 0 blocks in use where 2 are due, so the verdict's text reads "expected 2, got
  // 0", as the LessonLine test below spells out.
  runner::judge_memcheck("==1==     in use at exit: 0 bytes in 0 blocks\n", "0", 2, "log", v);
}

// The trace of a ptrmap whose lines left in one write.
void one_write(verdict& v) {
  // Builds a single strace line that holds the whole listing, each byte written as \x and two hex
  // digits. A line end, byte 10, becomes \x0a: 10 >> 4 is 0 and 10 & 15 is 10, which picks 'a'.
  std::string trace = "write(1, \"";
  for (const char c : expected::ptrmap) {
    constexpr std::string_view digits = "0123456789abcdef";
    trace += "\\x";
    // The cast keeps the index within the 16 digits: where char is signed, a byte above 127 would
    // otherwise be negative.
    trace += digits[static_cast<unsigned char>(c) >> 4U];
    trace += digits[static_cast<unsigned char>(c) & 15U];
  }
  // The same size stands as the count asked for and as the result, so the trace shows one write
  // that succeeded in full.
  const std::string size = std::to_string(expected::ptrmap.size());
  trace += "\", " + size + ") = " + size + "\n";
  const runner::due d = runner::due_of(expected::ptrmap, all, "\n", "", "\n", "0");
  runner::judge_writes(trace, d, "tests/expected/ptrmap.txt", v);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LessonFor,
    testing::Values(
        // On a terminal, the lines end with CR LF: the lesson reads alike.
        run_row{"key_compares_addresses", "strmap", with_line_ends(expected::ptrmap, "\r\n"), "",
                nullptr, "key_compares_addresses"},
        run_row{"key_compares_text", "ptrmap", std::string(expected::strmap), "", nullptr,
                "key_compares_text"},
        run_row{"two_separate_willis", "ptrmap", ptrmap_willi_twice, "", nullptr,
                "two_separate_willis"},
        run_row{"two_separate_willis_in_strmap", "strmap",
                std::string(expected::strmap) + "willi: 7.7\n", "", nullptr, "two_separate_willis"},
        run_row{"conversion_unchecked", "downcast", "B::foo()\nB::foo()\n", "", nullptr,
                "conversion_unchecked"},
        run_row{"reference_cast_throws", "downcast", "B::foo()\n", bad_cast, nullptr,
                "reference_cast_throws"},
        run_row{"objects_kept_on_purpose", "downcast", std::string(expected::downcast), "",
                freed_both, "objects_kept_on_purpose"},
        run_row{"lines_not_flushed", "ptrmap", std::string(expected::ptrmap), "", one_write,
                "lines_not_flushed"},
        // The first lesson that holds is named, though a later one holds too.
        run_row{"the_first_that_holds", "ptrmap", std::string(expected::strmap), "", one_write,
                "key_compares_text"},
        // Each condition must hold: the program's listing, the whole of another's, its text.
        run_row{"another_programs_listing_due", "downcast", std::string(expected::ptrmap), "",
                nullptr, ""},
        run_row{"the_probes_listing_due", "probe", ptrmap_willi_twice, "", nullptr, ""},
        run_row{"a_listing_cut_short", "strmap",
                std::string(expected::ptrmap.substr(0, expected::ptrmap.rfind('\n', 40) + 1)), "",
                nullptr, ""},
        run_row{"another_value", "ptrmap", std::string(expected::ptrmap) + "willi: 7.8\n", "",
                nullptr, ""},
        run_row{"a_verdict_of_another_count", "downcast", std::string(expected::downcast), "",
                [](verdict& v) {
                  // The same log as in freed_both, but with 3 blocks due instead of 2. Only the
                  // count in the verdict's text changes, and that is enough for no lesson to hold.
                  runner::judge_memcheck("==1==     in use at exit: 0 bytes in 0 blocks\n", "0", 3,
                                         "log", v);
                },
                ""}),
    row_name<run_row>);

TEST(LessonLine, IsPrintedUnderTheVerdictsFirstLine) {
  verdict v;
  freed_both(v);
  const std::string downcast(expected::downcast);
  // The lesson is looked up from the text as the judge left it, and only then set on the verdict.
  const lesson* found =
      runner::lesson_for(the_lessons(), {"downcast", downcast, "", v.text()}, listing_of);
  ASSERT_NE(found, nullptr);
  v.set_lesson(lesson_line(*found));
  // Pins the whole printed form: the lesson stands between the FAILED line and the details,
  // indented by two spaces.
  EXPECT_EQ(v.end("case", {}),
            "FAILED: case: blocks left at the end: expected 2, got 0\n"
            "  Lesson: downcast freed the objects it made: it keeps both to the end on purpose, so "
            "that its walk is the two casts and nothing else, and the end of the process reclaims "
            "them; the suite counts the two blocks so that any other change to what it allocates "
            "shows. In code of your own, a std::unique_ptr would free them. (README.md#downcast)\n"
            "  blocks left at the end: expected 2\n"
            "  blocks left at the end: got      0\n");
}

// The first lesson uses CR LF and the second LF, with no line end after the last line, so both
// endings and an unfinished last line are covered. The field "other" is accepted but kept nowhere,
// and its continuation must go with it instead of being added to "see".
TEST(ReadLessons, ReadsEachFieldAndJoinsItsContinuations) {
  const std::vector<lesson> lessons = runner::read_lessons(
      "# a comment\r\n\r\nlesson: first\r\nlisting: ptrmap strmap\r\nsays: one\r\n  two\r\n"
      "see: README.md#x\r\nother: read, not used\r\n  and continued\r\n\n"
      "lesson: second\nlisting: downcast\noutput-has: a\\nb\nverdict-has: c\nstdout-is: ptrmap\n"
      "says: three");
  ASSERT_EQ(lessons.size(), 2U);
  EXPECT_EQ(lessons[0].name, "first");
  EXPECT_EQ(lessons[0].listings, (std::vector<std::string>{"ptrmap", "strmap"}));
  EXPECT_EQ(lessons[0].says, "one two");
  EXPECT_EQ(lesson_line(lessons[0]), "one two (README.md#x)");
  // A condition that the text does not give stays without a value, which lesson_for takes as no
  // demand on the run.
  EXPECT_FALSE(lessons[0].stdout_is || lessons[0].output_has || lessons[0].verdict_has);
  EXPECT_EQ(lessons[1].listings, std::vector<std::string>{"downcast"});
  // The backslash and the n stay two characters: read_lessons does not turn them into a line end,
  // since lesson_for searches output that visible() has already escaped.
  EXPECT_EQ(lessons[1].output_has, "a\\nb");
  EXPECT_EQ(lessons[1].verdict_has, "c");
  EXPECT_EQ(lessons[1].stdout_is, "ptrmap");
  EXPECT_EQ(lessons[1].says, "three");
}

// Ties the test to the last lesson of the project's file, word for word. Adding a lesson after it,
// or rewording it, means changing this test too.
TEST(ReadLessons, ReadsTheProjectsLessons) {
  const lesson& last = the_lessons().back();
  EXPECT_EQ(last.name, "lines_not_flushed");
  EXPECT_EQ(lesson_line(last),
            "the lines were not flushed one by one: std::endl writes a line end and flushes the "
            "stream, '\\n' only writes the line end, so the lines wait in cout's buffer and leave "
            "together at the end: a reader of the pipe or the file sees none of them until then. "
            "(README.md#what-the-programs-print)");
}

// A text that read_lessons must refuse, with the whole message expected, line number included.
struct malformed_row {
  const char* name;
  std::string text;
  std::string error;
};

std::ostream& operator<<(std::ostream& out, const malformed_row& row) { return out << row.name; }

class ReadLessonsRefuses : public testing::TestWithParam<malformed_row> {};

TEST_P(ReadLessonsRefuses, NamesTheLine) {
  try {
    runner::read_lessons(GetParam().text);
    // Reached only when nothing was thrown; without it, a text read without complaint would pass.
    ADD_FAILURE() << "read without an error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLessonsRefuses,
    testing::Values(
        malformed_row{"a_field_before_the_first_lesson", "# c\nsays: x\nlesson: a\n",
                      "line 2: 'says: x' comes before the first 'lesson:' line"},
        malformed_row{"a_line_indented_by_one_space", "lesson: a\nsays: x\n y\n",
                      "line 3: ' y' is neither a field, its continuation nor a comment"},
        malformed_row{"a_continuation_after_a_blank_line", "lesson: a\nsays: x\n\n  y\n",
                      "line 4: '  y' is neither a field, its continuation nor a comment"},
        malformed_row{"a_field_without_its_space", "lesson: a\nsays:x\n",
                      "line 2: 'says:x' is neither a field, its continuation nor a comment"}),
    row_name<malformed_row>);

}  // namespace
