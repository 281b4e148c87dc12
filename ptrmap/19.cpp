// Lists the score table keyed by where each name is stored. The order is the name pool's, not
// the alphabet's: "willi" comes first because it is stored first.
#include <functional>
#include <map>
#include <new>

#include "scores/scores.h"

int main() {
  std::set_new_handler(scores::out_of_memory);
  std::map<const char*, double, std::less<const char*>> table;
  scores::apply_script(table, [](const char* name) { return name; });
  scores::list(table);
  return scores::listing_status();
}
