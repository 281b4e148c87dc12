#include "verdict.h"

#include <algorithm>

namespace runner {

namespace {

// The line of `bytes` that starts at `at`, with its line end; empty where `bytes` ends before.
std::string_view line_at(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) {
    return {};
  }
  const std::string_view rest = bytes.substr(at);
  const std::size_t end = rest.find('\n');
  return end == std::string_view::npos ? rest : rest.substr(0, end + 1);
}

std::string_view line_end_of(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") {
    return "\r\n";
  }
  if (!line.empty() && line.back() == '\n') {
    return "\n";
  }
  return {};
}

// `line` as visible() shows it, without the line end `eol`, or `missing` when there is no line.
std::string shown_line(std::string_view line, std::string_view eol, const char* missing) {
  if (line.empty()) {
    return missing;
  }
  return visible(line.substr(0, line.size() - eol.size()));
}

// `value` with each line after its first indented by four spaces, so that no line it quotes can
// begin a line of the verdict.
std::string indented(const std::string& value) {
  std::string shown;
  for (const char c : value) {
    shown += c;
    if (c == '\n') {
      shown += "    ";
    }
  }
  return shown;
}

// The first line of `value`, with " ..." after it when more follow.
std::string first_line(const std::string& value) {
  const std::size_t end = value.find('\n');
  return end == std::string::npos ? value : value.substr(0, end) + " ...";
}

}  // namespace

std::string visible(std::string_view bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text = "\"";
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\r') {
      text += "\\r";
    } else if (code == '\n') {
      text += "\\n";
    } else if (code < 32 || code > 126) {
      text += "\\x";
      text += digits[code >> 4U];
      text += digits[code & 15U];
    } else {
      text += c;
    }
  }
  return text + "\"";
}

difference first_difference(std::string_view due, std::string_view got) {
  difference d;
  std::size_t at = 0;
  std::size_t line_start = 0;
  while (at < due.size() && at < got.size() && due[at] == got[at]) {
    ++at;
    if (due[at - 1] == '\n') {
      ++d.line;
      line_start = at;
    }
  }
  d.column = visible(due.substr(0, at)).size() - 1;

  const std::string_view due_line = line_at(due, line_start);
  const std::string_view got_line = line_at(got, line_start);
  std::string_view due_eol = line_end_of(due_line);
  std::string_view got_eol = line_end_of(got_line);
  // A line shown alone loses its line end only where the other line ends alike or is missing,
  // so that a line reads the same in a file and on a terminal, which ends it with CR LF.
  if (due_eol != got_eol && !due_line.empty() && !got_line.empty()) {
    due_eol = {};
    got_eol = {};
  }
  d.due = shown_line(due_line, due_eol, due.empty() ? "nothing" : "nothing more");
  d.got = shown_line(got_line, got_eol, got.empty() ? "nothing" : "nothing more");
  return d;
}

void verdict::fail_bytes(const std::string& what, std::string_view due, std::string_view got) {
  const std::size_t last_name_end = what.rfind(": ");
  const std::string subject =
      last_name_end == std::string::npos ? what : what.substr(last_name_end + 2);
  const difference d = first_difference(due, got);
  const std::string got_label = "  " + what + ": got      ";
  std::string details = "\n  " + what + ": expected " + visible(due);
  details += "\n" + got_label + visible(got);
  details += '\n';
  details.append(got_label.size() + d.column, ' ');
  details += "^ the first difference, in line " + std::to_string(d.line);
  const std::string finding = subject + ": expected " + d.due + ", got " + d.got;
  // A line that differs says more of the mistake than lines that are missing or too many, which
  // may only follow from it (a failure that came too early, or not at all).
  if (line_finding_.empty() && d.due.front() == '"' && d.got.front() == '"') {
    line_finding_ = finding;
  }
  if (bytes_finding_.empty()) {
    bytes_finding_ = finding;
  }
  record(finding, details);
}

void verdict::fail_text(const std::string& what, const std::string& due, const std::string& got) {
  std::string details = "\n  " + what + ": expected " + indented(due);
  details += "\n  " + what + ": got      " + indented(got);
  record(what + ": expected " + first_line(due) + ", got " + first_line(got), details);
}

void verdict::record(const std::string& finding,  // NOLINT(*-easily-swappable-parameters)
                     const std::string& details) {
  if (any_finding_.empty()) {
    any_finding_ = finding;
  }
  failures_ += details;
}

void verdict::note(const std::string& text) {
  if (std::find(notes_.begin(), notes_.end(), text) == notes_.end()) {
    notes_.push_back(text);
  }
}

void verdict::set_lesson(const std::string& text) { lesson_ = text; }

void verdict::clear_failures() {
  failures_.clear();
  line_finding_.clear();
  bytes_finding_.clear();
  any_finding_.clear();
}

std::string verdict::text() const {
  std::string text = any_finding_ + "\n" + failures_;
  for (const std::string& n : notes_) {
    text += "\n" + n;
  }
  return text;
}

std::string verdict::end(const std::string& name, const std::vector<std::string>& measured) const {
  if (failures_.empty()) {
    std::string lines;
    for (const std::string& m : measured) {
      lines += "MEASURED: " + m + "\n";
    }
    return lines;
  }
  std::string finding = line_finding_;
  for (const std::string* next : {&bytes_finding_, &any_finding_}) {
    if (finding.empty()) {
      finding = *next;
    }
  }
  if (finding.empty() && failures_.front() == '\n') {
    // Recorded by a judge of its own, as its first line.
    const std::size_t start = failures_.find_first_not_of(' ', 1);
    finding = start == std::string::npos
                  ? ""
                  : failures_.substr(start, failures_.find('\n', start) - start);
  } else if (finding.empty()) {
    finding = failures_;
  }
  std::string shown = "FAILED: " + (name.empty() ? "" : name + ": ") + finding;
  // What the mistake means comes first, where it is known.
  if (!lesson_.empty()) {
    shown += "\n  Lesson: " + lesson_;
  }
  shown += failures_;
  for (const std::string& n : notes_) {
    shown += "\n  Note: " + n;
  }
  return shown + "\n";
}

}  // namespace runner
