/*
 * Prints entries to cout and turns failures into exit status 1.
 */
#include "scores/scores.h"

#include <cstdlib>
#include <iostream>

namespace scores {

void write_entry(std::string_view name, double value) {
  std::cout << name << ": " << value << std::endl;
}

void out_of_memory() {
  std::cerr << "out of memory" << std::endl;
  std::exit(1);
}

int listing_status() {
  // An earlier failed write leaves cout failed, so it shows here too.
  if (std::cout.flush()) {
    return 0;
  }
  std::cerr << "write error" << std::endl;
  return 1;
}

}  // namespace scores
