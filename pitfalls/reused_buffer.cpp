// Wrong on purpose: each name is copied into one buffer, and the buffer's address is the key.
// Every step finds the one entry keyed by that address, and the entry shows whatever text the
// buffer holds last, so the table ends with one entry, "caesar: 11.11".
#include <cstring>
#include <functional>
#include <map>

#include "scores/scores.h"

int main() {
  char name[8] = {};
  std::map<const char*, double, std::less<const char*>> table;
  for (const scores::step& s : scores::script) {
    std::strcpy(name, s.name);
    table[name] = s.value;
  }
  scores::list(table);
  return scores::listing_status();
}
