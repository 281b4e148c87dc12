// Runs a copy of a program whose allocations fail, again and again, with a later allocation failing
// each time, until a run makes too few allocations for one to fail; that last run must give the
// program's normal report. ALLOCATOR says which copy it is:
// - new: built with failing_new.cpp, whose Nth operator new fails, once. Every run in which an
//   allocation failed must give the result due for it;
// - malloc: built with failing_malloc.cpp, as on a machine whose memory runs out: every allocation,
//   malloc's included, fails from the process's Nth on. The counts include the C++ runtime's and
//   the C library's own allocations, which are the standard library's business, so each run is
//   judged by where it ends, not by which allocation failed: the later memory runs out, the
//   further the program gets. A run ends with an allocation failure's result, EXPECT_STDERR and
//   EXPECT_STATUS with as many lines as one of LINES_WHEN_FAILED, or with the normal report, each
//   run at least as far on as the one before; the first run, in which nothing at all can be
//   allocated, with EXHAUSTED_STDERR and EXHAUSTED_STATUS when they are given, as may the runs
//   right after it.
#include <cstdio>
#include <utility>

#include "entries.h"
#include "needs.h"
#include "start.h"

namespace runner {

namespace {

// Runs the program for n = 1, 2, ..., with the environment variable `count` set to n and `report`
// naming a file, which the program's failing allocator creates when it fails an allocation, until
// a run creates none: that run, which made fewer than n allocations, must give the normal report.
// After each run in which an allocation failed, it calls `judge`. No sweep may reach `cap` runs.
// Returns how many allocations the last run made.
std::size_t sweep_runs(const settings& s, const machine& m, const listing& l, const char* count,
                       const char* report, std::size_t cap,
                       const std::function<void(std::size_t, const run_result&)>& judge,
                       run_result& last, verdict& v) {
  const std::string report_file =
      s.value(option::WORK_DIR) + "/" + s.value(option::NAME) + ".failed_allocation";
  const due normal = due_for(s, l, std::string::npos, "", "0");
  std::size_t n = 1;
  while (true) {
    std::remove(report_file.c_str());
    last = run_once(s, m, {{count, std::to_string(n)}, {report, report_file}}, normal.out, v);
    if (!file_exists(report_file)) {
      break;
    }
    judge(n, last);
    if (n == cap) {
      v.fail_text("allocations", "fewer than " + std::to_string(cap),
                  std::to_string(cap) + " or more");
      break;
    }
    ++n;
  }
  const std::size_t allocations = n - 1;
  if (allocations == 0) {
    v.fail_text("allocations", "at least one", "none");
  }
  judge_run("no allocation failed (run " + std::to_string(n) + "): ", last, normal,
            judges_stdout(s), l.path, v);
  return allocations;
}

}  // namespace

std::size_t lines_when_failed(const std::vector<std::string>& entries, std::size_t n) {
  if (entries.empty()) {
    return std::string::npos;
  }
  return lines_due(entries[std::min(n, entries.size()) - 1]);
}

std::vector<sweep_end> ends_of(const settings& s) {
  std::vector<sweep_end> ends;
  if (s.given(option::EXHAUSTED_STATUS)) {
    const std::string status = s.value(option::EXHAUSTED_STATUS);
    const std::string line = s.value(option::EXHAUSTED_STDERR);
    ends.push_back({true, 0, line, status, status + ", \"" + line + "\""});
  }
  const std::string line = s.value(option::EXPECT_STDERR);
  const std::string status = s.value(option::EXPECT_STATUS);
  for (const std::string& lines : s.list(option::LINES_WHEN_FAILED)) {
    std::string label = line.empty() ? "" : "\"" + line + "\", ";
    label.append("status ").append(status).append(" after ").append(lines);
    label.append(" of the listing's lines");
    ends.push_back({false, lines_due(lines), line, status, label});
  }
  ends.push_back({false, std::string::npos, "", "0", "the normal report"});
  return ends;
}

int find_end(const std::vector<sweep_end>& ends, const run_result& run,
             const std::function<due(const sweep_end&)>& due_of_end) {
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const due d = due_of_end(ends[i]);
    if (run.out == d.out && run.err == d.err && run.status == d.status) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

exhausted_memory_judge::exhausted_memory_judge(std::vector<sweep_end> ends,
                                               std::function<due(const sweep_end&)> due_of)
    : ends_(std::move(ends)), due_of_(std::move(due_of)) {}

void exhausted_memory_judge::judge(std::size_t n, const run_result& run, verdict& v) {
  const int found = find_end(ends_, run, due_of_);
  const std::string from = "memory exhausted from allocation " + std::to_string(n) + " on";
  if (found < 0) {
    std::string names;
    for (const sweep_end& end : ends_) {
      names += (names.empty() ? "" : "; ") + end.label;
    }
    v.fail_text(from, "one of these ends: " + names,
                "stdout " + visible(run.out) + ", stderr " + visible(run.err) + ", exit status " +
                    run.status);
    return;
  }
  const auto reached = static_cast<std::size_t>(found);
  const std::string& end = ends_[reached].label;
  if (n == 1 && ends_.front().exhausted && !ends_[reached].exhausted) {
    v.fail_text("memory exhausted from the start", ends_.front().label, end);
  } else if (reached < furthest_) {
    v.fail_text(from, "as far as " + ends_[furthest_].label + ", or further", end);
  }
  if (reached == furthest_ && !path_.empty()) {
    path_.back() = std::to_string(first_of_run_) + "-" + std::to_string(n) + ": " + end;
  } else {
    first_of_run_ = n;
    path_.push_back(std::to_string(n) + ": " + end);
  }
  furthest_ = reached;
}

std::string exhausted_memory_judge::path() const {
  std::string text;
  for (const std::string& step : path_) {
    text += (text.empty() ? "" : ", ") + step;
  }
  return text;
}

outcome sweep(const settings& s) {
  return case_outcome(s, [&s](verdict& v) -> std::vector<std::string> {
    const listing l = listing_of(s);
    const machine m = check_needs(s, v);
    const std::string allocator = s.value(option::ALLOCATOR);
    run_result last;
    if (allocator == "new") {
      // failing_new.cpp creates the report just before it fails allocation FAIL_ALLOCATION. The
      // cap is far more than any standard library needs for the tables' entries, and few enough
      // to stay quick.
      const std::vector<std::string> entries = s.list(option::LINES_WHEN_FAILED);
      const std::size_t allocations = sweep_runs(
          s, m, l, "FAIL_ALLOCATION", "FAIL_ALLOCATION_REPORT", 100,
          [&](std::size_t n, const run_result& run) {
            judge_run("allocation " + std::to_string(n) + " failed: ", run,
                      due_for(s, l, lines_when_failed(entries, n), s.value(option::EXPECT_STDERR),
                              s.value(option::EXPECT_STATUS)),
                      judges_stdout(s), l.path, v);
          },
          last, v);
      const std::string due_count = s.value(option::ALLOCATIONS);
      if (s.given(option::ALLOCATIONS) && due_count != std::to_string(allocations)) {
        v.fail_text("allocations", due_count, std::to_string(allocations));
      }
      name_lesson(s, last, v);
      return {"allocations: " + std::to_string(allocations) + ", each one's failure handled"};
    }
    if (allocator == "malloc") {
      exhausted_memory_judge exhausted(ends_of(s), [&s, &l](const sweep_end& end) {
        return due_for(s, l, end.lines, end.stderr_line, end.status);
      });
      // failing_malloc.cpp creates the report when it fails its first allocation. The cap is far
      // more than the programs and their runtimes allocate, and few enough to stay quick.
      const std::size_t allocations = sweep_runs(
          s, m, l, "EXHAUST_MEMORY_FROM", "EXHAUST_MEMORY_REPORT", 200,
          [&](std::size_t n, const run_result& run) { exhausted.judge(n, run, v); }, last, v);
      name_lesson(s, last, v);
      return {"allocations: " + std::to_string(allocations) +
              ", and with memory exhausted from allocation n on: " + exhausted.path()};
    }
    throw usage_error("unknown ALLOCATOR '" + allocator + "'");
  });
}

}  // namespace runner
