#include "judges.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace runner {

namespace {

const std::string listing_note = "the listing due on stdout is ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The lines of `text`, without their line ends; a CR before a line end is left out.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

int hex_digit(char c) {
  if (is_digit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The bytes of a string that strace -xx shows, each as \xNN, between its quotes.
std::string bytes_of(std::string_view shown) {
  std::string bytes;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if (shown.substr(at, 2) == "\\x" && at + 3 < shown.size() && hex_digit(shown[at + 2]) >= 0 &&
        hex_digit(shown[at + 3]) >= 0) {
      bytes += static_cast<char>((hex_digit(shown[at + 2]) * 16) + hex_digit(shown[at + 3]));
      at += 3;
    } else {
      bytes += shown[at];
    }
  }
  return bytes;
}

// What one write or writev to stdout wrote, all its buffers joined; false for another line.
bool payload_of(std::string_view call, std::string& payload) {
  for (const std::string_view start : {"write(1, ", "writev(1, "}) {
    if (call.substr(0, start.size()) == start) {
      call.remove_prefix(start.size());
      payload.clear();
      for (std::size_t open = call.find('"'); open != std::string_view::npos;) {
        const std::size_t close = call.find('"', open + 1);
        if (close == std::string_view::npos) {
          break;
        }
        payload += bytes_of(call.substr(open + 1, close - open - 1));
        open = call.find('"', close + 1);
      }
      return true;
    }
  }
  return false;
}

// Where the line of `log` that begins "==<pid>== Command: " or "==<pid>== Parent PID: " after the
// line at `at` ends, its line end included, or npos where it is not one such line.
std::size_t banner_line_end(std::string_view log, std::size_t at) {
  if (log.substr(at, 2) != "==") {
    return std::string_view::npos;
  }
  std::size_t digits_end = at + 2;
  while (digits_end < log.size() && is_digit(log[digits_end])) {
    ++digits_end;
  }
  if (digits_end == at + 2 || log.substr(digits_end, 3) != "== ") {
    return std::string_view::npos;
  }
  const std::string_view rest = log.substr(digits_end + 3);
  if (rest.substr(0, 9) != "Command: " && rest.substr(0, 12) != "Parent PID: ") {
    return std::string_view::npos;
  }
  const std::size_t end = log.find('\n', digits_end + 3);
  return end == std::string_view::npos ? end : end + 1;
}

// What valgrind found: the log without the banner it starts with, which ends with the last
// "Command:" or "Parent PID:" line, and without white space around it.
std::string findings_of(std::string_view log) {
  for (std::size_t line_end = log.rfind('\n'); line_end != std::string_view::npos;
       line_end = line_end == 0 ? std::string_view::npos : log.rfind('\n', line_end - 1)) {
    const std::size_t end = banner_line_end(log, line_end + 1);
    if (end != std::string_view::npos) {
      log.remove_prefix(end);
      break;
    }
  }
  while (!log.empty() && is_space(log.front())) {
    log.remove_prefix(1);
  }
  while (!log.empty() && is_space(log.back())) {
    log.remove_suffix(1);
  }
  return std::string(log);
}

// The first finding of `findings`, without the process's id that starts each line of valgrind's:
// its first line that says something of this run, past the blank ones and the heap summary that
// valgrind writes in every run (a leak is named after it); all of `findings` where its first line
// is not one of valgrind's.
std::string first_finding(const std::string& findings) {
  std::string first;
  std::size_t at = 0;
  while (at < findings.size()) {
    const std::size_t end = std::min(findings.find('\n', at), findings.size());
    const std::string_view line = std::string_view(findings).substr(at, end - at);
    at = end + 1;
    const std::size_t digits_end = line.find_first_not_of("0123456789", 2);
    if (line.substr(0, 2) != "==" || digits_end == 2 || digits_end == std::string_view::npos ||
        line.substr(digits_end, 3) != "== ") {
      return first.empty() ? findings : first;
    }
    std::string_view said = line.substr(digits_end + 3);
    while (!said.empty() && is_space(said.front())) {
      said.remove_prefix(1);
    }
    if (first.empty()) {
      first = std::string(line.substr(digits_end + 3));
    }
    if (!said.empty() && said.substr(0, 13) != "HEAP SUMMARY:" &&
        said.substr(0, 15) != "in use at exit:" && said.substr(0, 17) != "total heap usage:") {
      return std::string(said);
    }
  }
  return first;
}

// The count of blocks of the first "in use at exit: N bytes in K blocks" of `log`, commas and
// all; false where there is none.
bool blocks_in_use(std::string_view log, std::string& blocks) {
  static constexpr std::string_view start = "in use at exit: ";
  const auto count_end = [&](std::size_t at) {
    const std::size_t end = log.find_first_not_of("0123456789,", at);
    return end == std::string_view::npos ? log.size() : end;
  };
  for (std::size_t at = log.find(start); at != std::string_view::npos;
       at = log.find(start, at + 1)) {
    const std::size_t bytes = at + start.size();
    const std::size_t bytes_end = count_end(bytes);
    if (bytes_end == bytes || log.substr(bytes_end, 10) != " bytes in ") {
      continue;
    }
    const std::size_t count = bytes_end + 10;
    const std::size_t count_stop = count_end(count);
    if (count_stop == count || log.substr(count_stop, 7) != " blocks") {
      continue;
    }
    blocks = std::string(log.substr(count, count_stop - count));
    return true;
  }
  return false;
}

}  // namespace

due due_of(std::string_view listing, std::size_t lines,
           std::string_view stdout_eol,  // NOLINT(*-easily-swappable-parameters)
           std::string_view stderr_line, std::string_view eol, std::string status) {
  due d;
  for (std::size_t end = listing.find('\n'); end != std::string_view::npos && d.lines != lines;
       end = listing.find('\n')) {
    d.out += listing.substr(0, end);
    d.out += stdout_eol;
    listing.remove_prefix(end + 1);
    ++d.lines;
  }
  if (!stderr_line.empty()) {
    d.err = std::string(stderr_line) + std::string(eol);
  }
  d.status = std::move(status);
  return d;
}

void judge_run(const std::string& run, const run_result& got, const due& due_run, bool judge_stdout,
               const std::string& listing_path, verdict& v) {
  // stderr first: where neither stream has a line that differs, what the program said there (or
  // did not say) tells more than the lines of stdout it cut short or ran on with.
  if (got.err != due_run.err) {
    v.fail_bytes(run + "stderr", due_run.err, got.err);
  }
  if (judge_stdout && got.out != due_run.out) {
    v.fail_bytes(run + "stdout", due_run.out, got.out);
    v.note(listing_note + listing_path);
  }
  if (got.status != due_run.status) {
    v.fail_text(run + "exit status", due_run.status, got.status);
  }
}

std::size_t judge_writes(std::string_view trace, const due& due_run,
                         const std::string& listing_path, verdict& v) {
  std::string written;
  std::size_t count = 0;
  std::string payload;
  for (const std::string_view call : lines_of(trace)) {
    if (!payload_of(call, payload)) {
      continue;
    }
    if (payload.empty() || payload.back() != '\n') {
      v.fail_text("write " + std::to_string(count), "one whole line", visible(payload));
    }
    written += payload;
    ++count;
  }
  if (count != due_run.lines) {
    v.fail_text("writes to stdout", std::to_string(due_run.lines), std::to_string(count));
    // Where the lines are right, only how they were flushed can be wrong.
    if (written == due_run.out) {
      v.note(
          "each line is due in a write of its own, as a flush after each line (std::endl) "
          "makes it");
    }
  }
  if (written != due_run.out) {
    v.fail_bytes("bytes written", due_run.out, written);
    v.note(listing_note + listing_path);
  }
  return count;
}

void judge_memcheck(std::string_view log, const std::string& status, long kept_blocks,
                    const std::string& log_path, verdict& v) {
  if (status == "99") {
    const std::string findings = findings_of(log);
    std::string shown;
    for (const char c : findings) {
      shown += c;
      if (c == '\n') {
        shown += "    ";
      }
    }
    v.record("valgrind found: " + first_finding(findings), "\n  valgrind found:\n    " + shown);
  }
  std::string blocks;
  if (log.find("total heap usage: 0 allocs") != std::string_view::npos) {
    // Every program here allocates, if only its C++ runtime does: a heap valgrind saw nothing of
    // is one it did not watch, and "every block freed" would be a claim about nothing.
    v.fail_text("allocations valgrind saw", "at least one",
                "none: it did not watch this program's heap");
  } else if (blocks_in_use(log, blocks)) {
    // A suppression accepts any number of blocks: it is this count that holds them to the ones
    // left on purpose.
    blocks.erase(std::remove(blocks.begin(), blocks.end(), ','), blocks.end());
    if (blocks.empty() || blocks != std::to_string(kept_blocks)) {
      v.fail_text("blocks left at the end", std::to_string(kept_blocks), blocks);
    }
  } else {
    v.fail_text("valgrind's heap summary", "in its log, " + log_path, "none");
  }
}

}  // namespace runner
