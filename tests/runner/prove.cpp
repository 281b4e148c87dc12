// Proves that one of the runner's options takes effect: runs the entry point ENTRY on the probe
// (probe.cpp), as a case would, with the option, and checks what the probe reports it was started
// with, what the entry point's verdict is, or both:
// - REPORT_SAYS: patterns that lines of the probe's report must match, whole and in this order;
//   `<working directory>` stands for the case's own working directory, `<program copy>` for the
//   copy of the program that PROGRAM_FILE copy starts, `<comma locale>` for the locale that LOCALE
//   comma names and `<traced locale>` for the one a traced case names (each quoted, as the probe
//   reports a variable, or unset where the runner names none), each as the runner chooses it, so
//   that no value that the caller's environment holds can pass;
// - FAILS_WITH: a pattern that the entry point's output must match, as it fails; without it, the
//   entry point must pass.
// WITHOUT_TOOLS runs the entry point with nothing on its PATH. When the entry point skips, so does
// the proof. The entry point runs in the runner's own process, on the proof's settings less its
// own options.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

#include "elf.h"
#include "entries.h"
#include "needs.h"
#include "start.h"

namespace runner {

namespace {

bool has_line_starting(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool any_names(const std::vector<std::string>& patterns, const std::string& placeholder) {
  return std::any_of(patterns.begin(), patterns.end(), [&placeholder](const std::string& p) {
    return p.find(placeholder) != std::string::npos;
  });
}

// A locale's name in quotes, as the probe reports a variable; "unset" where there is none.
std::string reported_locale(const std::string& locale) {
  return locale.empty() ? "unset" : regex_literal("\"" + locale + "\"");
}

// glibc writes its locale archive in the byte order of the machine it runs on, so a program of
// the other byte order, which an emulator runs, finds none of the machine's locales: the probe
// could not tell which locale LC_ALL names. The runner itself is a program of this machine.
void check_byte_order(const settings& s) {
  if (s.value(option::LOCALE) != "comma" || !has_emulator(s)) {
    return;
  }
  const elf_file host = read_elf_file(runner_program());
  const elf_file program = read_elf_file(s.value(option::PROGRAM));
  if (host.is_elf && program.is_elf && host.little != program.little) {
    throw case_skipped{
        "a program of another byte order than this machine's, under " + emulator_name(s) +
        ", cannot read the machine's locale archive, which glibc writes in its own byte order, so "
        "it has no locale to report"};
  }
}

// A C library that does not load the machine's locales (musl reads none of glibc's) still takes
// the name, so the probe reports LC_ALL naming the comma locale, but its decimal point stays the C
// locale's: it has no comma to show. Where LC_ALL does not name that locale at all, the option was
// dropped, and the proof fails.
void check_locales_loaded(const settings& s, const std::string& report, verdict& v) {
  if (s.value(option::LOCALE) != "comma" || !file_exists(report)) {
    return;
  }
  const std::string comma = find_comma_locale(s, v);
  bool named = false;
  bool c_point = false;
  for (const std::string& line : lines_of(read_file(report))) {
    named = named || line == "LC_ALL: \"" + comma + "\"";
    c_point = c_point || line == "decimal point: \".\"";
  }
  if (named && c_point) {
    throw case_skipped{"this C library does not load the machine's locales: it takes LC_ALL's " +
                       comma + ", but gives a program the C locale's decimal point, \".\""};
  }
}

void check_report(const settings& s, const std::string& report, verdict& v) {
  const bool target_windows = s.flag(option::TARGET_WINDOWS);
  const std::vector<std::string> says = s.list(option::REPORT_SAYS);
  const std::string here = reported_path(files_of(s).working_directory, target_windows);
  const std::string copy = reported_path(program_copy(s), target_windows);
  const std::string comma =
      any_names(says, "<comma locale>") ? reported_locale(find_comma_locale(s, v)) : "";
  const std::string traced =
      reported_locale(any_names(says, "<traced locale>") ? find_traced_locale(s) : "");
  std::vector<std::string> patterns;
  patterns.reserve(says.size());
  for (const std::string& pattern : says) {
    patterns.push_back(replaced(
        replaced(replaced(replaced(pattern, "<working directory>", here), "<program copy>", copy),
                 "<comma locale>", comma),
        "<traced locale>", traced));
  }
  const bool reported = file_exists(report);
  const std::vector<std::string> unmatched = unmatched_patterns(
      patterns, reported ? lines_of(read_file(report)) : std::vector<std::string>{},
      target_windows);
  if (unmatched.empty()) {
    return;
  }
  // The first pattern that no line matched names the finding, so that proofs of different options
  // read as different findings.
  std::string listed;
  for (const std::string& pattern : unmatched) {
    listed += "\n    " + pattern;
  }
  v.fail_text("the probe's report",
              "a line that matches " + unmatched.front() + ", of these, in order:" + listed,
              reported ? "a report of other lines:\n" + read_file(report) : "no report at all");
}

// Appends the bracket expression of `pattern` that opens at `at`, as ECMAScript writes it, and
// returns where it closes: a "]" first in it, a backslash and a "[" are its characters.
std::size_t append_bracket(std::string_view pattern, std::size_t at, std::string& out) {
  out += '[';
  if (at + 1 < pattern.size() && pattern[at + 1] == '^') {
    out += '^';
    ++at;
  }
  const std::size_t first = at + 1;
  for (++at; at < pattern.size() && (pattern[at] != ']' || at == first); ++at) {
    if (pattern[at] == '\\' || pattern[at] == '[' || pattern[at] == ']') {
      out += '\\';
    }
    out += pattern[at];
  }
  out += ']';
  return at;
}

}  // namespace

std::string ecmascript_of(std::string_view cmake_pattern) {
  std::string out;
  for (std::size_t i = 0; i < cmake_pattern.size(); ++i) {
    const char c = cmake_pattern[i];
    if (c == '[') {
      i = append_bracket(cmake_pattern, i, out);
    } else if (c == '\\' && i + 1 < cmake_pattern.size()) {
      const char escaped = cmake_pattern[++i];
      if (std::isalnum(static_cast<unsigned char>(escaped)) == 0) {
        out += '\\';
      }
      out += escaped;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '.') {
      out += "[\\s\\S]";
    } else if (c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

bool cmake_matches(const std::string& text, const std::string& cmake_pattern) {
  try {
    return std::regex_search(text, std::regex(ecmascript_of(cmake_pattern)));
  } catch (const std::regex_error& e) {
    throw usage_error("not a pattern: " + cmake_pattern + " (" + e.what() + ")");
  }
}

std::string regex_literal(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("][.*+?^$()|\\").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string reported_path(std::string path, bool target_windows) {
  if (target_windows && std::regex_search(path, std::regex("^[A-Za-z]:/"))) {
    path.erase(0, 2);
  }
  std::string pattern = "\"";
  pattern += target_windows ? "[A-Za-z]:" : "";
  pattern += regex_literal(path);
  pattern += '"';
  return pattern;
}

std::string windows_slashes(std::string line, bool target_windows) {
  return target_windows ? replaced(std::move(line), "\\\\", "/") : line;
}

std::vector<std::string> unmatched_patterns(
    const std::vector<std::string>& patterns,  // NOLINT(*-easily-swappable-parameters)
    const std::vector<std::string>& report_lines, bool target_windows) {
  std::vector<std::string> unmatched;
  std::size_t next = 0;
  for (const std::string& pattern : patterns) {
    bool found = false;
    while (!found && next < report_lines.size()) {
      found =
          cmake_matches(windows_slashes(report_lines[next++], target_windows), "^" + pattern + "$");
    }
    if (!found) {
      unmatched.push_back(pattern);
    }
  }
  return unmatched;
}

entry_reading read_entry(const outcome& o) {
  entry_reading r;
  const std::string& output = o.printed;
  if (has_line_starting(output, "SKIPPED: ")) {
    r.skipped = true;
    const std::size_t start =
        output.rfind("SKIPPED: ", 0) == 0 ? 9 : output.find("\nSKIPPED: ") + 10;
    r.skip_reason = output.substr(start, output.find('\n', start) - start);
  } else if (has_line_starting(output, "FAILED:") || o.failed) {
    r.failed = true;
  }
  const std::string saying = output.empty() ? ", saying nothing" : ", saying:\n" + output;
  r.described = (r.failed ? "a failure, by its verdict" : "a pass") + saying;
  return r;
}

// A failure that FAILS_WITH proves may be a skip, as that of a case without what it needs.
void judge_entry(const std::string& entry, const outcome& o, bool demands_failure,
                 const std::string& fails_with, verdict& v) {
  const entry_reading r = read_entry(o);
  const bool proven =
      demands_failure && (r.failed || r.skipped) && cmake_matches(o.printed, fails_with);
  if (r.skipped && !proven) {
    throw case_skipped{r.skip_reason};
  }
  if (demands_failure && !proven) {
    v.fail_text(entry + "'s verdict", "a failure that says " + fails_with, r.described);
  } else if (r.failed && !demands_failure) {
    v.fail_text(entry + "'s verdict", "a pass", r.described);
  }
}

// A proof passes with status 0 and no FAILED: line, and fails with either.
void judge_fails_with(const outcome& plain, const std::function<outcome()>& demanding, verdict& v) {
  const auto told = [](const outcome& o) {
    return "status " + std::to_string(exit_status(o)) + ", saying:\n" + o.printed;
  };
  if (exit_status(plain) != 0 || has_line_starting(plain.printed, "FAILED:")) {
    v.fail_text("the proof without FAILS_WITH", "a pass", told(plain));
    return;
  }
  const outcome demanded = demanding();
  const std::string wanted = "run_program's verdict: expected a failure";
  if ((exit_status(demanded) == 0 && !has_line_starting(demanded.printed, "FAILED:")) ||
      demanded.printed.find(wanted) == std::string::npos) {
    v.fail_text("the proof's verdict", "a failure that says " + wanted, told(demanded));
  }
}

outcome prove_option(const settings& s) {
  return case_outcome(s, [&s](verdict& v) -> std::vector<std::string> {
    must_find();
    check_byte_order(s);
    const std::string entry = s.value(option::ENTRY);
    if (entry != "run_program" && entry != "sweep") {
      throw usage_error("unknown ENTRY '" + entry + "'");
    }
    settings entry_settings = s;
    for (const option own :
         {option::ENTRY, option::REPORT_SAYS, option::FAILS_WITH, option::WITHOUT_TOOLS}) {
      entry_settings.erase(own);
    }
    const std::string report = s.value(option::WORK_DIR) + "/" + s.value(option::NAME) + ".report";
    std::remove(report.c_str());
    set_environment("PROBE_REPORT", report);
    if (s.flag(option::WITHOUT_TOOLS)) {
      set_environment("PATH", "");
    }
    const outcome o = entry == "run_program" ? run_program(entry_settings) : sweep(entry_settings);
    check_locales_loaded(s, report, v);
    judge_entry(entry, o, s.given(option::FAILS_WITH), s.value(option::FAILS_WITH), v);
    if (s.given(option::REPORT_SAYS)) {
      check_report(s, report, v);
    }
    return {"the option took effect"};
  });
}

// Runs a proof on the probe, with nothing due and nothing done wrong, first as it is, which must
// pass, so that the run is known to pass, and then with FAILS_WITH a pattern that any output
// matches, which must fail, saying that it wanted a failure.
outcome prove_fails_with(const settings& s) {
  return case_outcome(s, [&s](verdict& v) -> std::vector<std::string> {
    const auto proof = [&s](bool demanding) {
      settings p = s;
      p.set(option::ENTRY, {"run_program"});
      p.set(option::EXPECT_LINES, {"0"});
      if (demanding) {
        p.set(option::FAILS_WITH, {".*"});
      }
      return prove_option(p);
    };
    const auto demanding = [&proof] { return proof(true); };
    judge_fails_with(proof(false), demanding, v);
    return {"a proof that demands a failure fails when the run passes"};
  });
}

}  // namespace runner
