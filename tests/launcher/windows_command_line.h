// How a Windows program's C runtime splits its command line into argv, written once for both
// programs that start one: the runner, in its own char, and the launcher, in the UTF-16 that
// CreateProcessW takes.
#ifndef WINDOWS_COMMAND_LINE_H
#define WINDOWS_COMMAND_LINE_H

#include <array>
#include <cstddef>
#include <string>

namespace command_line {

// Appends `argument` to the command line `line`, after a space if `line` holds one already,
// quoted where the runtime's split would not give it back unchanged: an empty argument, or one
// with a blank or a quote.
template <typename Char>
void append_argument(std::basic_string<Char>& line, const std::basic_string<Char>& argument) {
  constexpr Char space = ' ';
  constexpr Char quote = '"';
  constexpr Char backslash = '\\';
  constexpr std::array<Char, 5> split_or_dropped = {' ', '\t', '\n', '\v', '"'};
  if (!line.empty()) {
    line += space;
  }
  if (!argument.empty() &&
      argument.find_first_of(split_or_dropped.data(), 0, split_or_dropped.size()) ==
          std::basic_string<Char>::npos) {
    line += argument;
    return;
  }
  // Backslashes are literal but before a quote, where each stands for half of the pair that the
  // runtime reads as one.
  line += quote;
  std::size_t backslashes = 0;
  for (const Char c : argument) {
    if (c == backslash) {
      ++backslashes;
      continue;
    }
    line.append(c == quote ? (2 * backslashes) + 1 : backslashes, backslash);
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, backslash);
  line += quote;
}

}  // namespace command_line

#endif
