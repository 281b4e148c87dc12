// Right: the keys are still the literals' addresses, as in willi_in_two_files.cpp, but the
// comparator compares the text they point at, so both "willi" literals find one entry wherever
// each is stored, and the listing is alphabetical. The literals outlive the table, as keys that
// are pointers must.
#include <cstring>
#include <map>

#include "pitfalls/second_willi.h"
#include "scores/scores.h"

namespace {

struct text_less {
  bool operator()(const char* left, const char* right) const {
    return std::strcmp(left, right) < 0;
  }
};

}  // namespace

int main() {
  std::map<const char*, double, text_less> table;
  table["willi"] = 7.7;
  table["otto"] = 8.8;
  table[second_willi()] = 9.9;
  table["anton"] = 10.1;
  table["caesar"] = 11.11;
  scores::list(table);
  return scores::listing_status();
}
