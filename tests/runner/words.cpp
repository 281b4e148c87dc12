/*
 * Turns a list of arguments into the words a case prints on stdout and an exit status. lacks()
 * goes through case_outcome(), while verdict_of() decodes hex fields and records them in a verdict
 * of its own, step by step, so the order of the steps decides the finding. Neither keeps state
 * between calls. Arguments that do not fit leave either one as a usage_error, which the caller has
 * to catch.
 */
#include "words.h"

#include <cstddef>
#include <iostream>
#include <string_view>

#include "entries.h"
#include "needs.h"
#include "settings.h"
#include "verdict.h"

namespace runner {

namespace {

// Gives -1 for anything else, capitals included, which bytes_of() turns into a refusal.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The bytes that `hex` writes, two lower-case digits each, or none for "-", which a CMake list
// keeps where it would drop an empty element.
std::string bytes_of(std::string_view hex) {
  std::string bytes;
  if (hex == "-") {
    return bytes;
  }
  // Stops before a lone last digit, so hex[at + 1] stays within the text.
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    const int high = hex_digit(hex[at]);
    const int low = hex_digit(hex[at + 1]);
    if (high < 0 || low < 0) {
      break;
    }
    bytes += static_cast<char>((high * 16) + low);
  }
  // One check for both mistakes: "6" yields 0 bytes for 1 digit, and "4A" stops at 0 bytes for 2.
  if (bytes.size() * 2 != hex.size()) {
    throw usage_error("not bytes in hex: " + std::string(hex));
  }
  return bytes;
}

int lacks(const std::vector<std::string>& arguments) {
  if (arguments.size() != 4) {
    throw usage_error("lacks takes NAME NEED REASON SAW");
  }
  const std::string& need = arguments[1];
  bool one_need = false;
  try {
    // The list must hold the need itself and nothing else, which turns down an empty text or two
    // names in one argument.
    one_need = must_find_of(need) == std::vector<std::string>{need};
  } catch (const usage_error&) {
    // Swallowed so that an unknown name gets the same message as a wrong count of names.
    one_need = false;
  }
  if (!one_need) {
    throw usage_error("lacks takes one of the needs that TESTS_MUST_FIND names, not " + need);
  }
  const settings s = settings::parse({"NAME=" + arguments[0]});
  const outcome o = case_outcome(s, [&](verdict& v) -> std::vector<std::string> {
    skip_for_lack(need, arguments[2], arguments[3], v);
  });
  std::cout << o.printed << std::flush;
  return exit_status(o);
}

// How many fields a step of verdict-of takes (0 for none of its kinds).
std::size_t fields_of(const std::string& kind) {
  if (kind == "bytes" || kind == "text") {
    return 3;
  }
  if (kind == "record") {
    return 2;
  }
  return kind == "note" || kind == "lesson" || kind == "measured" ? 1 : 0;
}

int verdict_of(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    throw usage_error("verdict-of takes NAME STEP...");
  }
  const std::string name = bytes_of(arguments.front());
  verdict v;
  std::vector<std::string> measured;
  // No step in the loop header: `next` advances by one, other kinds by their fields and one more.
  for (std::size_t at = 1; at < arguments.size();) {
    const std::string& kind = arguments[at];
    if (kind == "next") {
      std::cout << v.end(name, measured) << "next\n";
      // A new object, since clear_failures() would carry the notes and the lesson into the next
      // case.
      v = verdict();
      measured.clear();
      ++at;
      continue;
    }
    const std::size_t count = fields_of(kind);
    // at + count is the index of the last field. With NAME, "bytes" and two fields the size is 4,
    // and 1 + 3 reaches it, so the step is refused.
    if (count == 0 || at + count >= arguments.size()) {
      throw usage_error("not a step of verdict-of, with its fields: " + kind);
    }
    std::vector<std::string> f;
    for (std::size_t i = 1; i <= count; ++i) {
      f.push_back(bytes_of(arguments[at + i]));
    }
    at += count + 1;
    if (kind == "bytes") {
      v.fail_bytes(f[0], f[1], f[2]);
    } else if (kind == "text") {
      v.fail_text(f[0], f[1], f[2]);
    } else if (kind == "record") {
      v.record(f[0], f[1]);
    } else if (kind == "note") {
      v.note(f[0]);
    } else if (kind == "lesson") {
      v.set_lesson(f[0]);
    } else {
      measured.push_back(f[0]);
    }
  }
  std::cout << v.end(name, measured) << std::flush;
  return v.failed() ? 1 : 0;
}

}  // namespace

bool is_words_entry(const std::string& entry) { return entry == "lacks" || entry == "verdict-of"; }

int run_words_entry(const std::string& entry, const std::vector<std::string>& arguments) {
  // Any entry but "lacks" lands in verdict_of(), so ask is_words_entry() first.
  return entry == "lacks" ? lacks(arguments) : verdict_of(arguments);
}

}  // namespace runner
