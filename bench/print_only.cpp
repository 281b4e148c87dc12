// The floor for the table programs' costs: the same four lines, written the same way, with no
// table behind them.
#include "scores/scores.h"

int main() {
  scores::write_entry("willi", 9.9);
  scores::write_entry("otto", 8.8);
  scores::write_entry("anton", 10.1);
  scores::write_entry("caesar", 11.11);
  return scores::listing_status();
}
