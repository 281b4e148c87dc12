// Wrong on purpose: steps 1 and 3 each write a "willi" literal, which may be two objects.
#include <functional>
#include <map>

#include "scores/scores.h"

int main() {
  std::map<const char*, double, std::less<const char*>> table;
  table["willi"] = 7.7;
  table["otto"] = 8.8;
  table["willi"] = 9.9;
  table["anton"] = 10.1;
  table["caesar"] = 11.11;
  scores::list(table);
  return scores::listing_status();
}
