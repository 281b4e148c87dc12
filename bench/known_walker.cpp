// Known to fail the bench's count of the environment: a main that walks it, which callgrind must
// count as more instructions for more variables (bench/callgrind.cmake).
#include <cstddef>

// POSIX's, which no standard header of C++ declares.
extern "C" char** environ;

int main() {
  std::size_t count = 0;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    ++count;
  }
  return count == 0 ? 1 : 0;
}
