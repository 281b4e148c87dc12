// Runs one built program as a user would and checks what it leaves behind: the bytes on stdout,
// the bytes on stderr and the exit status; and what the entry points share.
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "entries.h"
#include "lessons.h"
#include "needs.h"
#include "start.h"
#include "units.h"

namespace runner {

// A skip is asked first, so a skipped case ends with 3 whatever `failed` holds.
int exit_status(const outcome& o) {
  if (o.skipped) {
    return 3;
  }
  return o.failed ? 1 : 0;
}

// Runs `body` on a fresh verdict and turns the two exceptions that end a case early into an
// outcome; others, such as number_of's usage_error, pass to the caller.
outcome case_outcome(const settings& s,
                     const std::function<std::vector<std::string>(verdict&)>& body) {
  const std::string name = s.given(option::NAME) ? s.value(option::NAME) : "";
  verdict v;
  outcome o;
  try {
    const std::vector<std::string> measured = body(v);
    o.printed = v.end(name, measured);
  } catch (const case_skipped& skip) {
    o.printed = "SKIPPED: " + skip.reason + "\n";
    o.skipped = true;
    // Leaves before the verdict is read, so failures noted before the skip are neither printed nor
    // counted.
    return o;
  } catch (const case_ended&) {
    // The throw lost what `body` measured, so the verdict ends with none; failed() below still
    // decides the outcome.
    o.printed = v.end(name, {});
  }
  o.failed = v.failed();
  return o;
}

// Works on the names alone, without the disk: /p/tests/a.txt under /p gives tests/a.txt, while
// /q/a.txt would give ../q/a.txt and so comes back as it was.
std::string path_from(const std::string& file, const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path relative =
      fs::path(file).lexically_normal().lexically_relative(fs::path(root).lexically_normal());
  std::string shown = relative.generic_string();
  // The slash in "../" matters: a name such as ..a lies inside the root and is kept.
  if (relative.empty() || relative.is_absolute() || shown == ".." || shown.rfind("../", 0) == 0) {
    return file;
  }
  return shown;
}

listing listing_of(const settings& s) {
  const std::string file = s.value(option::EXPECT_STDOUT);
  if (!file_exists(file)) {
    throw std::runtime_error("the listing " + file + " is not there");
  }
  // The lessons file is the project's tests/lessons.txt: its folder's folder is the root.
  const std::string root = std::filesystem::path(RUNNER_LESSONS_FILE)
                               .lexically_normal()
                               .parent_path()
                               .parent_path()
                               .generic_string();
  // A listing's lines end with \n here, whatever its file holds: CMake on a Windows host writes
  // the probe's with CR LF.
  std::string text = read_file(file);
  // Each search resumes at the LF that the erase moved to `at`. Only the CR right before an LF
  // goes: CR CR LF becomes CR LF, and a lone CR stays.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return {text, path_from(file, root)};
}

long number_of(const std::string& what, const std::string& value) {
  std::size_t used = 0;
  long n = -1;
  try {
    n = std::stol(value, &used);
  } catch (const std::logic_error&) {
    used = 0;
  }
  // stol stops at the first character it cannot read: 12x leaves `used` at 2 of 3 and is refused,
  // as are an empty value, an overflow and -1.
  if (used == 0 || used != value.size() || n < 0) {
    throw usage_error(what + " '" + value + "' is not a count");
  }
  return n;
}

std::size_t lines_due(const std::string& value) {
  return value == "all" ? std::string::npos
                        : static_cast<std::size_t>(number_of("a count of lines", value));
}

std::string eol_of(const settings& s) { return s.value(option::NEWLINE) == "CRLF" ? "\r\n" : "\n"; }

due due_for(const settings& s, const listing& l, std::size_t lines, const std::string& stderr_line,
            const std::string& status) {
  return due_of(l.text, lines, stdout_eol_of(s), stderr_line, eol_of(s), status);
}

void name_lesson(const settings& s, const run_result& last, verdict& v) {
  // Reads the verdict's failures and text, so it must follow the last judgement.
  if (!v.failed()) {
    return;
  }
  const std::filesystem::path expected(s.value(option::EXPECT_STDOUT));
  const std::string file_name = expected.filename().string();
  const std::string folder = expected.parent_path().generic_string();
  const std::vector<lesson> lessons = read_lessons(read_file(RUNNER_LESSONS_FILE));
  // The name is cut at its first dot: hello.txt and hello.c.txt both give hello.
  const shown_run run{file_name.substr(0, file_name.find('.')), last.out, last.err, v.text()};
  const lesson* found = lesson_for(lessons, run, [&folder](const std::string& program) {
    return read_file(folder + "/" + program + ".txt");
  });
  if (found != nullptr) {
    v.set_lesson(lesson_line(*found));
  }
}

outcome run_program(const settings& s) {
  return case_outcome(s, [&s](verdict& v) {
    const listing l = listing_of(s);
    const machine m = check_needs(s, v);
    const due d = due_for(s, l, lines_due(s.value(option::EXPECT_LINES)),
                          s.value(option::EXPECT_STDERR), s.value(option::EXPECT_STATUS));
    const run_result first = run_once(s, m, {}, d.out, v);
    judge_run("", first, d, judges_stdout(s), l.path, v);

    std::vector<std::string> measured;
    for (const unit* u : units()) {
      std::string line = u->measure(s, first, d, l, v);
      if (!line.empty()) {
        measured.push_back(std::move(line));
      }
    }

    // Later runs are held to what run 1 really wrote, not to the listing, so a failure there means
    // that the program's runs disagree.
    const due as_first{first.out, d.lines, first.err, first.status};
    run_result last = first;
    const long runs = number_of("RUNS", s.value(option::RUNS));
    // RUNS of 0 or 1 adds no run, and `last` stays the first.
    for (long run = 2; run <= runs; ++run) {
      last = run_once(s, m, {}, d.out, v);
      judge_run("run " + std::to_string(run) + ", against run 1: ", last, as_first,
                judges_stdout(s), l.path, v);
    }
    name_lesson(s, last, v);
    return measured;
  });
}

}  // namespace runner
