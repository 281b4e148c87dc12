// Wrong on purpose: four separate arrays, whose order in memory is the toolchain's to choose.
#include <functional>
#include <map>

#include "scores/scores.h"

inline constexpr char willi[] = "willi";
inline constexpr char otto[] = "otto";
inline constexpr char anton[] = "anton";
inline constexpr char caesar[] = "caesar";

int main() {
  std::map<const char*, double, std::less<const char*>> table;
  table[willi] = 7.7;
  table[otto] = 8.8;
  table[willi] = 9.9;
  table[anton] = 10.1;
  table[caesar] = 11.11;
  scores::list(table);
  return scores::listing_status();
}
