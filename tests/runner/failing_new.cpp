// Test-only replacement of the global allocation functions, linked into copies of the programs:
// the Nth allocation of the process, N taken from the environment variable FAIL_ALLOCATION,
// fails once. Like the library's own operator new, a failure calls the installed new-handler
// and tries again, and throws std::bad_alloc only when there is no handler. Before it fails, it
// creates the file named by FAIL_ALLOCATION_REPORT, so that a test can tell a run in which the
// Nth allocation failed from one that made fewer than N.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

long failing_call() {
  static const long n = [] {
    const char* text = std::getenv("FAIL_ALLOCATION");
    return text == nullptr ? 0L : std::strtol(text, nullptr, 10);
  }();
  return n;
}

// C's stdio allocates with malloc, not operator new, so the report changes no count.
void report_failure() {
  const char* path = std::getenv("FAIL_ALLOCATION_REPORT");
  if (path == nullptr) {
    return;
  }
  if (std::FILE* report = std::fopen(path, "w")) {
    std::fputs("failed\n", report);
    std::fclose(report);
  }
}

void* allocate(std::size_t size) {
  static long calls = 0;
  bool fail = ++calls == failing_call();
  if (fail) {
    report_failure();
  }
  for (;;) {
    if (!fail) {
      if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
      }
    }
    fail = false;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

void* allocate_nothrow(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return allocate_nothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return allocate_nothrow(size);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
