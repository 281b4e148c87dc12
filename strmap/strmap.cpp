// Lists the score table keyed by each name's text, so the order is alphabetical whatever the
// order of the steps or of the stored names.
#include <map>
#include <new>
#include <string>

#include "scores/scores.h"

int main() {
  std::set_new_handler(scores::out_of_memory);
  std::map<std::string, double> table;
  scores::apply_script(table, [](const char* name) { return std::string(name); });
  scores::list(table);
  return scores::listing_status();
}
