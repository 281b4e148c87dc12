// Wrong on purpose: four separate literals, whose order in memory is the toolchain's to choose.
#include <array>
#include <functional>
#include <map>

#include "scores/scores.h"

namespace {

// A step of its own: the project's scores::step takes only the pool's names, and refuses a
// literal.
struct step {
  const char* name;
  double value;
};

constexpr const char* willi = "willi";

constexpr std::array<step, 5> script{
    {{willi, 7.7}, {"otto", 8.8}, {willi, 9.9}, {"anton", 10.1}, {"caesar", 11.11}}};

}  // namespace

int main() {
  std::map<const char*, double, std::less<const char*>> table;
  for (const step& s : script) {
    table[s.name] = s.value;
  }
  scores::list(table);
  return scores::listing_status();
}
