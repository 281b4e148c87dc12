// Right: std::string_view compares text, so the listing is alphabetical, and copies nothing: each
// view points into the name pool, which outlives the table.
#include <map>
#include <string_view>

#include "scores/scores.h"

int main() {
  std::map<std::string_view, double> table;
  scores::apply_script(table, [](const char* name) { return std::string_view(name); });
  scores::list(table);
  return scores::listing_status();
}
