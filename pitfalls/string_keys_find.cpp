// Right: std::string keys compare text, and std::less<> lets find compare them with a const char*
// as it stands. With std::less<std::string>, find first copies the name into a std::string, which
// for a name too long to fit in the string itself costs an allocation on every lookup. Counting
// the allocations shows it.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <string>

#include "scores/scores.h"

namespace {

std::size_t allocations = 0;

// Returns how many allocations it takes to look `name` up in `table`.
template <typename Table>
std::size_t allocations_of_find(const Table& table, const char* name) {
  const std::size_t before = allocations;
  if (table.find(name) != table.end()) {
    std::cout << name << " is in the table\n";
  }
  return allocations - before;
}

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }

int main() {
  std::map<std::string, double, std::less<>> table;
  scores::apply_script(table, [](const char* name) { return std::string(name); });
  scores::list(table);
  const std::map<std::string, double, std::less<std::string>> copying(table.begin(), table.end());
  const char* const name = "maximilian-bartholomew-ferdinand";
  const std::size_t transparent = allocations_of_find(table, name);
  const std::size_t converting = allocations_of_find(copying, name);
  std::cout << "allocations of find: " << transparent << " with std::less<>, " << converting
            << " with std::less<std::string>" << std::endl;
  return scores::listing_status();
}
