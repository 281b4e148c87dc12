#include "lessons.h"

#include <algorithm>
#include <stdexcept>

#include "verdict.h"

namespace runner {

namespace {

struct field {
  std::string name;
  std::string value;
};

// The field that `line` ("name: value", the name of lower-case letters and dashes) gives, if it
// is one.
std::optional<field> field_of(std::string_view line) {
  const std::size_t colon = line.find(": ");
  if (colon == 0 || colon == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(0, colon);
  if (!std::all_of(name.begin(), name.end(),
                   [](char c) { return c == '-' || (c >= 'a' && c <= 'z'); })) {
    return std::nullopt;
  }
  return field{std::string(name), std::string(line.substr(colon + 2))};
}

// Where a lesson keeps the field `name`, or null for a field that only names it or that the
// lessons do not read.
std::string* value_of(lesson& l, const std::string& name) {
  if (name == "says") {
    return &l.says;
  }
  if (name == "see") {
    return &l.see;
  }
  std::optional<std::string>* condition = nullptr;
  if (name == "stdout-is") {
    condition = &l.stdout_is;
  } else if (name == "output-has") {
    condition = &l.output_has;
  } else if (name == "verdict-has") {
    condition = &l.verdict_has;
  } else {
    return nullptr;
  }
  condition->emplace();
  return &**condition;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  if (text.empty()) {
    return words;
  }
  std::size_t start = 0;
  for (std::size_t end = text.find(' '); end != std::string::npos; end = text.find(' ', start)) {
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  words.push_back(text.substr(start));
  return words;
}

// `bytes` as visible() shows them, with a CR before a line end left out, so that a lesson reads
// alike on a terminal and on Windows.
std::string shown_as_lf(std::string_view bytes) {
  std::string shown = visible(bytes);
  for (std::size_t at = shown.find("\\r\\n"); at != std::string::npos;
       at = shown.find("\\r\\n", at + 2)) {
    shown.erase(at, 2);
  }
  return shown;
}

}  // namespace

std::vector<lesson> read_lessons(std::string_view text) {
  std::vector<lesson> lessons;
  std::string* continued = nullptr;  // the value that a line indented by two spaces continues
  std::string listing;               // the value of the last lesson's "listing:"
  std::string unread;                // a value that no condition reads, which a line may continue
  const auto end_lesson = [&] {
    if (!lessons.empty()) {
      lessons.back().listings = words_of(listing);
    }
  };
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
      continued = nullptr;
    } else if (const std::optional<field> f = field_of(line)) {
      if (f->name == "lesson") {
        end_lesson();
        lessons.emplace_back();
        lessons.back().name = f->value;
        listing.clear();
      } else if (lessons.empty()) {
        throw std::runtime_error("line " + std::to_string(number) + ": '" + std::string(line) +
                                 "' comes before the first 'lesson:' line");
      }
      continued = f->name == "listing" ? &listing : value_of(lessons.back(), f->name);
      if (continued == nullptr) {
        continued = &unread;
      }
      *continued = f->value;
    } else if (line.substr(0, 2) == "  " && continued != nullptr) {
      *continued += ' ';
      *continued += line.substr(2);
    } else {
      throw std::runtime_error("line " + std::to_string(number) + ": '" + std::string(line) +
                               "' is neither a field, its continuation nor a comment");
    }
  }
  end_lesson();
  return lessons;
}

const lesson* lesson_for(const std::vector<lesson>& lessons, const shown_run& run,
                         const std::function<std::string(const std::string&)>& listing_of) {
  const std::string shown_out = shown_as_lf(run.out);
  const std::string shown_err = shown_as_lf(run.err);
  for (const lesson& l : lessons) {
    if (std::find(l.listings.begin(), l.listings.end(), run.listing_program) == l.listings.end()) {
      continue;
    }
    if (l.stdout_is && shown_out != shown_as_lf(listing_of(*l.stdout_is))) {
      continue;
    }
    if (l.output_has && shown_out.find(*l.output_has) == std::string::npos &&
        shown_err.find(*l.output_has) == std::string::npos) {
      continue;
    }
    if (l.verdict_has && run.verdict_text.find(*l.verdict_has) == std::string::npos) {
      continue;
    }
    return &l;
  }
  return nullptr;
}

std::string lesson_line(const lesson& l) { return l.says + " (" + l.see + ")"; }

}  // namespace runner
