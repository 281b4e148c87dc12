/*
 * Turns NAME=VALUE arguments into a map from option to the values given, and answers questions
 * from it. parse alone checks names and repeats against the registry's `options`; value falls back
 * on the registry's default, while given, list and erase look only at the map. arguments() writes
 * the map back in the form that parse reads.
 */
#include "settings.h"

#include <algorithm>
#include <iterator>

namespace runner {

namespace {

const option_info* info_of(option o) {
  const auto* const found = std::find_if(std::begin(options), std::end(options),
                                         [o](const option_info& i) { return i.id == o; });
  return found == std::end(options) ? nullptr : found;
}

}  // namespace

settings settings::parse(const std::vector<std::string>& arguments) {
  settings s;
  for (const std::string& argument : arguments) {
    // The first = ends the name, so A=b=c gives A the value b=c, and A= gives it an empty one.
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto* const found =
        std::find_if(std::begin(options), std::end(options),
                     [&name](const option_info& i) { return name == i.name; });
    if (equals == std::string::npos || found == std::end(options)) {
      throw usage_error("not an option of the runner's (tests/runner/options.cmake): " + argument);
    }
    std::vector<std::string>& values = s.given_[found->id];
    if (found->kind != option_kind::list && !values.empty()) {
      throw usage_error(name + " given twice");
    }
    values.push_back(argument.substr(equals + 1));
  }
  return s;
}

bool settings::given(option o) const { return given_.count(o) != 0; }

std::string settings::value(option o) const {
  const auto found = given_.find(o);
  if (found != given_.end()) {
    // An option given as empty counts as given, so its default does not apply.
    return found->second.front();
  }
  const option_info* info = info_of(o);
  return info != nullptr && info->has_default ? info->default_value : "";
}

std::vector<std::string> settings::list(option o) const {
  const auto found = given_.find(o);
  return found == given_.end() ? std::vector<std::string>{} : found->second;
}

// Compares exactly: on or true in small letters counts as off.
bool settings::flag(option o) const {
  const std::string v = value(o);
  return v == "ON" || v == "TRUE" || v == "1" || v == "YES";
}

void settings::set(option o, std::vector<std::string> values) { given_[o] = std::move(values); }

void settings::erase(option o) { given_.erase(o); }

std::vector<std::string> settings::arguments() const {
  std::vector<std::string> out;
  // Goes in the registry's order, not the order given; a list's elements keep theirs, and defaults
  // are left out.
  for (const option_info& i : options) {
    const auto found = given_.find(i.id);
    if (found == given_.end()) {
      continue;
    }
    for (const std::string& v : found->second) {
      out.push_back(std::string(i.name) + "=" + v);
    }
  }
  return out;
}

}  // namespace runner
