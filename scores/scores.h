// The data and the line format that both score-table programs share.
#ifndef SCORES_SCORES_H
#define SCORES_SCORES_H

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>

namespace scores {

// The four names live in one array, so the language itself guarantees that each is stored
// once and that their addresses ascend in the order written. Separate string literals promise
// neither: whether equal literals share storage, and where a linker places them, is up to the
// toolchain.
inline constexpr char name_pool[] = "willi\0otto\0anton\0caesar";

// Returns the name stored right after the zero-terminated name at `name`.
constexpr const char* next_name(const char* name) {
  while (*name != '\0') {
    ++name;
  }
  return name + 1;
}

// One of the pool's four names, and nothing else: its only values are willi, otto, anton and
// caesar below, each the address of that name in the pool. A step is given one of them, so the
// script cannot name a string of its own, such as the literal "willi": that would be a separate
// string, which may lie anywhere, so that both properties above would no longer hold.
class pool_name {
 public:
  static const pool_name willi;
  static const pool_name otto;
  static const pool_name anton;
  static const pool_name caesar;

  // Refuses a string literal, when the build compiles the script, with a message that says what
  // to write instead.
  template <std::size_t size>
  constexpr pool_name([[maybe_unused]] const char (&literal)[size]) : text_(name_pool) {
    static_assert(literal_refused<size>,
                  "a step's name is the pool's, written without quotes: willi, not \"willi\" (a "
                  "string literal is a separate string, stored wherever the toolchain puts it)");
  }

  // The name's text, where the pool stores it.
  constexpr operator const char*() const { return text_; }

 private:
  template <std::size_t size>
  static constexpr bool literal_refused = false;

  constexpr explicit pool_name(const char* text) : text_(text) {}

  const char* text_;
};

inline constexpr pool_name pool_name::willi{name_pool};
inline constexpr pool_name pool_name::otto{next_name(willi)};
inline constexpr pool_name pool_name::anton{next_name(otto)};
inline constexpr pool_name pool_name::caesar{next_name(anton)};

// The names as the script writes them.
inline constexpr pool_name willi = pool_name::willi;
inline constexpr pool_name otto = pool_name::otto;
inline constexpr pool_name anton = pool_name::anton;
inline constexpr pool_name caesar = pool_name::caesar;

static_assert(std::string_view(willi) == "willi" && std::string_view(otto) == "otto" &&
                  std::string_view(anton) == "anton" && std::string_view(caesar) == "caesar",
              "each name starts where the one before it ends");
static_assert(next_name(caesar) == std::end(name_pool), "the pool holds these four names only");
static_assert(std::less<const char*>{}(willi, otto) && std::less<const char*>{}(otto, anton) &&
                  std::less<const char*>{}(anton, caesar),
              "addresses ascend in first-use order");

struct step {
  pool_name name;
  double value;
};

// The score script.
inline constexpr std::array<step, 5> script{
    {{willi, 7.7}, {otto, 8.8}, {willi, 9.9}, {anton, 10.1}, {caesar, 11.11}}};

static_assert(script[0].name == script[2].name, "both willi steps name the one stored willi");

// Returns whether each step's name is either one that an earlier step used, or the pool's next
// name that none has used yet: whether the script first uses the names in the pool's order.
constexpr bool first_uses_in_pool_order() {
  const char* unused = name_pool;  // the first of the names that no step has used so far
  for (const step& s : script) {
    if (s.name == unused) {
      unused = next_name(unused);
    } else if (!std::less<const char*>{}(s.name, unused)) {
      return false;
    }
  }
  return true;
}

static_assert(first_uses_in_pool_order(),
              "the script first uses the names in the pool's order, willi, otto, anton, caesar: "
              "ptrmap lists them by address, the pool's order, which is the order of first use "
              "only while the script keeps to it");

// Applies the script to `table` in step order: each step finds or adds the entry keyed by
// `key_of(name)` and stores its value there, replacing what the entry held.
template <typename Table, typename KeyOf>
void apply_script(Table& table, KeyOf key_of) {
  for (const step& s : script) {
    const auto key = key_of(s.name);
    table[key] = s.value;
  }
}

// Writes one entry line, "name: value", to cout and flushes it.
void write_entry(std::string_view name, double value);

// Writes one entry line per entry of `table`, in the table's own order.
template <typename Table>
void list(const Table& table) {
  for (const auto& [name, value] : table) {
    write_entry(name, value);
  }
}

// A new-handler: reports "out of memory" on cerr and ends the process with status 1.
[[noreturn]] void out_of_memory();

// Returns the exit status after the listing: 0 when cout took all of it, otherwise 1, after
// reporting "write error" on cerr.
int listing_status();

}  // namespace scores

#endif  // SCORES_SCORES_H
