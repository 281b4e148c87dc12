// How a case of the runner says what went wrong, in the words every case of the project uses: a
// line "FAILED: <case>: <finding>", then the lesson, each mismatch (expected against got, a mark
// under the first byte that differs) and the notes; or, for a case that passed, a MEASURED: line
// for each thing it measured. The report groups the failed cases by their FAILED: lines.
#ifndef RUNNER_VERDICT_H
#define RUNNER_VERDICT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// `bytes` in double quotes, with CR as \r, LF as \n and any other byte outside printable ASCII as
// \xNN (two lower-case hex digits).
std::string visible(std::string_view bytes);

// Where two byte strings first differ.
struct difference {
  std::size_t line = 1;    // its number, from 1
  std::string due;         // that line of each as visible() shows it, without its line end where
  std::string got;         //   both end alike; "nothing" for an empty side, "nothing more" where a
                           //   side ends before that line
  std::size_t column = 0;  // how many characters visible() shows of what the two share before
                           //   they differ, its opening quote included
};
difference first_difference(std::string_view due, std::string_view got);

class verdict {
 public:
  // A mismatch of bytes: both shown whole, expected over got, with a mark under the first that
  // differs. The finding names the first line that differs, without the part of `what` before its
  // last ": " (a run's name), so that one mistake reads alike in every case it fails.
  void fail_bytes(const std::string& what, std::string_view due, std::string_view got);
  // A mismatch of texts: each shown with its later lines indented, the finding with its first.
  void fail_text(const std::string& what, const std::string& due, const std::string& got);
  // A failure a judge words itself: `finding` one line (the case's finding if it is the first;
  // none when empty), `details` lines that each begin with "\n  ".
  void record(const std::string& finding, const std::string& details);
  // A line the verdict ends with, once however often it is added.
  void note(const std::string& text);
  // What the mistake means, printed right under the FAILED: line: "<says> (<see>)".
  void set_lesson(const std::string& text);
  // Forgets every failure and its finding (the notes and the lesson stay), for a proof to which a
  // judge's refusal is what is due.
  void clear_failures();

  bool failed() const { return !failures_.empty(); }
  // The details recorded so far, each beginning with "\n  ".
  const std::string& failures() const { return failures_; }
  // The finding, the details and the notes, joined by line ends: what a lesson's verdict-has
  // looks in.
  std::string text() const;
  // What the case prints as it ends: with a failure, the verdict, "FAILED: <name>: ..." (no
  // "<name>: " when `name` is empty); without, a "MEASURED: <m>" line for each of `measured`.
  // Every line ends with \n.
  std::string end(const std::string& name, const std::vector<std::string>& measured) const;

 private:
  std::string line_finding_;   // the first line that differed, of a mismatch of bytes
  std::string bytes_finding_;  // the first mismatch of bytes
  std::string any_finding_;    // the first finding of any kind
  std::string failures_;
  std::vector<std::string> notes_;
  std::string lesson_;
};

}  // namespace runner

#endif
