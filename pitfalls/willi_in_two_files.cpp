// Wrong on purpose: step 3's "willi" literal is in another file than step 1's.
#include <functional>
#include <map>

#include "pitfalls/second_willi.h"
#include "scores/scores.h"

int main() {
  std::map<const char*, double, std::less<const char*>> table;
  table["willi"] = 7.7;
  table["otto"] = 8.8;
  table[second_willi()] = 9.9;
  table["anton"] = 10.1;
  table["caesar"] = 11.11;
  scores::list(table);
  return scores::listing_status();
}
