// Wrong on purpose: std::less<> lets a lookup compare keys of another type without converting
// them, but two const char* are still compared as pointers, so this lists what
// willi_in_two_files.cpp lists.
#include <functional>
#include <map>

#include "pitfalls/second_willi.h"
#include "scores/scores.h"

int main() {
  std::map<const char*, double, std::less<>> table;
  table["willi"] = 7.7;
  table["otto"] = 8.8;
  table[second_willi()] = 9.9;
  table["anton"] = 10.1;
  table["caesar"] = 11.11;
  scores::list(table);
  return scores::listing_status();
}
