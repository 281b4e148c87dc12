// Test-only replacement of the C library's allocator, linked into copies of the programs: from the
// Nth allocation of the process on, N taken from the environment variable EXHAUST_MEMORY_FROM,
// every malloc, calloc and realloc fails, as they all do on a machine with no memory left, for the
// C++ runtime as much as for the program. The blocks themselves come from glibc's own allocator,
// which glibc lets a program reach under these names. Before the first failure, it creates the
// file named by EXHAUST_MEMORY_REPORT, so that a test can tell a run in which allocations failed
// from one that made fewer than N. Nothing here allocates: it runs before the C++ runtime is set
// up, and within the allocator itself.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Returns whether this allocation, counted among all of the process's, is one that fails.
bool fails() {
  // Constant-initialised, so that they hold before any constructor runs.
  static long calls = 0;
  static long first_failing = 0;
  static bool reported = false;
  if (first_failing == 0) {
    const char* text = std::getenv("EXHAUST_MEMORY_FROM");
    first_failing = text == nullptr ? -1 : std::strtol(text, nullptr, 10);
  }
  ++calls;
  if (first_failing <= 0 || calls < first_failing) {
    return false;
  }
  if (!reported) {
    reported = true;
    if (const char* path = std::getenv("EXHAUST_MEMORY_REPORT")) {
      const int report = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);  // NOLINT(*-vararg)
      if (report >= 0) {
        close(report);
      }
    }
  }
  errno = ENOMEM;
  return true;
}

}  // namespace

// The C library declares these with parameter names of its own.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

void* malloc(std::size_t size) noexcept { return fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) noexcept {
  return fails() ? nullptr : __libc_calloc(count, size);
}

// A realloc to size 0 frees, and so never fails.
void* realloc(void* block, std::size_t size) noexcept {
  return size != 0 && fails() ? nullptr : __libc_realloc(block, size);
}

void free(void* block) noexcept { __libc_free(block); }

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
