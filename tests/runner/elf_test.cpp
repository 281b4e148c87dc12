// The ELF reader, on files made here of each word size and byte order, and on this machine's own.
#include "elf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace runner {
namespace {

// An ELF file to make: its word size and byte order, whether it names a loader, and the names it
// needs, if it has a dynamic segment at all.
struct image {
  int word = 8;
  bool little = true;
  bool interpreter = true;
  bool dynamic = true;
  std::vector<std::string> needed;
  bool strtab_loaded = true;  // a loadable segment holds the string table's address
};

constexpr std::size_t interp_at = 0x200;
constexpr std::size_t dynamic_at = 0x300;
constexpr std::size_t strtab_at = 0x400;
// The segment that holds the dynamic segment and the string table is loaded at another address
// than its offset, so that only the address found through it names the strings.
constexpr std::uint64_t loaded_at = 0x30000;

class writer {
 public:
  writer(std::string& bytes, bool little) : bytes_(&bytes), little_(little) {}
  void put(std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      (*bytes_)[at + (little_ ? i : size - 1 - i)] = static_cast<char>(value >> (8 * i) & 0xffU);
    }
  }

 private:
  std::string* bytes_;
  bool little_;
};

std::string elf_bytes(const image& e) {
  std::string bytes(0x500, '\0');
  const auto word = static_cast<std::size_t>(e.word);
  const bool wide = word == 8;
  writer w(bytes, e.little);
  bytes.replace(0, 4,
                "\x7f"
                "ELF");
  bytes[4] = wide ? 2 : 1;
  bytes[5] = e.little ? 1 : 2;
  bytes[6] = 1;
  w.put(16, 2, 2);  // an executable

  std::string strtab(1, '\0');
  std::vector<std::uint64_t> name_offsets;
  for (const std::string& name : e.needed) {
    name_offsets.push_back(strtab.size());
    strtab += name + '\0';
  }
  // A name that an entry after the end of the entries names, which is none of the file's.
  const std::uint64_t after_the_end = strtab.size();
  strtab += std::string("libafter.so") + '\0';
  bytes.replace(strtab_at, strtab.size(), strtab);
  const std::uint64_t strtab_address = loaded_at + (strtab_at - dynamic_at);

  std::size_t entry = dynamic_at;
  const auto dyn = [&](std::uint64_t tag, std::uint64_t value) {
    w.put(entry, tag, word);
    w.put(entry + word, value, word);
    entry += 2 * word;
  };
  for (const std::uint64_t offset : name_offsets) {
    dyn(1, offset);
  }
  dyn(5, strtab_address);
  dyn(0, 0);
  dyn(1, after_the_end);

  struct segment {
    std::uint64_t type, offset, vaddr, filesz;
  };
  std::vector<segment> segments;
  if (e.interpreter) {
    bytes.replace(interp_at, 11, std::string("/lib/ld.so") + '\0');
    segments.push_back({3, interp_at, 0x10000 + interp_at, 11});
  }
  // A first loadable segment, which holds the headers and not the string table.
  segments.push_back({1, 0, 0x10000, 0x100});
  if (e.strtab_loaded) {
    segments.push_back({1, dynamic_at, loaded_at, 0x200});
  }
  if (e.dynamic) {
    segments.push_back({2, dynamic_at, loaded_at, entry - dynamic_at});
  }
  // A segment that is not loaded, over the same addresses from another offset.
  segments.push_back({4, 0x100, loaded_at, 0x200});
  const std::size_t table = 64;
  const std::size_t entry_size = wide ? 56 : 32;
  w.put(wide ? 32 : 28, table, word);
  w.put(wide ? 54 : 42, entry_size, 2);
  w.put(wide ? 56 : 44, segments.size(), 2);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t at = table + (i * entry_size);
    w.put(at, segments[i].type, 4);
    w.put(at + (wide ? 8 : 4), segments[i].offset, word);
    w.put(at + (wide ? 16 : 8), segments[i].vaddr, word);
    w.put(at + (wide ? 32 : 16), segments[i].filesz, word);
  }
  return bytes;
}

struct elf_row {
  const char* name;
  image made;
};

std::ostream& operator<<(std::ostream& out, const elf_row& row) { return out << row.name; }

class ReadElf : public testing::TestWithParam<elf_row> {};

TEST_P(ReadElf, ItsWordOrderLoaderAndNeeds) {
  const image& e = GetParam().made;
  const elf_file got = read_elf(elf_bytes(e));
  EXPECT_TRUE(got.is_elf);
  EXPECT_EQ(got.word, e.word);
  EXPECT_EQ(got.little, e.little);
  EXPECT_EQ(got.has_interpreter, e.interpreter);
  EXPECT_EQ(got.needed, e.strtab_loaded ? e.needed : std::vector<std::string>{});
}

const std::vector<std::string> two_needed{"libstdc++.so.6", "libc.so.6"};

INSTANTIATE_TEST_SUITE_P(
    Made, ReadElf,
    testing::Values(elf_row{"wide_little", {8, true, true, true, two_needed, true}},
                    elf_row{"wide_big", {8, false, true, true, two_needed, true}},
                    elf_row{"narrow_little", {4, true, true, true, two_needed, true}},
                    elf_row{"narrow_big", {4, false, true, true, two_needed, true}},
                    // Linked statically: no loader, no dynamic segment.
                    elf_row{"static", {8, true, false, false, {}, true}},
                    // A static PIE: a dynamic segment, no loader, nothing needed.
                    elf_row{"static_pie", {8, true, false, true, {}, true}},
                    elf_row{"narrow_big_static", {4, false, false, false, {}, true}},
                    // Names no loaded segment holds are none the loader could read.
                    elf_row{"string_table_not_loaded", {8, true, true, true, two_needed, false}}),
    [](const testing::TestParamInfo<elf_row>& row) { return std::string(row.param.name); });

// A made file with the byte at `at` of its header set to `value`.
std::string header_with(std::size_t at, char value) {
  std::string bytes = elf_bytes(image{});
  bytes[at] = value;
  return bytes;
}

TEST(Elf, OtherFilesAreNotElf) {
  const std::string magic = elf_bytes(image{}).substr(0, 4);
  for (const std::string& bytes :
       {std::string(), std::string("#!/bin/sh\necho ptrmap\n"), magic.substr(0, 3), magic,
        std::string("MZ\x90\0", 4), header_with(4, 3), header_with(5, 0)}) {
    const elf_file got = read_elf(bytes);
    EXPECT_FALSE(got.is_elf) << testing::PrintToString(bytes);
    EXPECT_FALSE(got.has_interpreter);
    EXPECT_TRUE(got.needed.empty());
  }
}

// A file cut short is read as far as it goes.
TEST(Elf, CutShort) {
  const std::string bytes = elf_bytes(image{});
  for (const std::size_t size : {std::size_t{64}, std::size_t{100}, dynamic_at + 20}) {
    const elf_file got = read_elf(bytes.substr(0, size));
    EXPECT_TRUE(got.is_elf) << size;
    EXPECT_TRUE(got.needed.empty()) << size;
  }
}

// The path of a file of these bytes, one for each call: in the build's own folder, where the
// case runs, and named by the case, since each case is a process of its own and they run at once.
std::string written(const std::string& bytes) {
  static int files = 0;
  std::string path = std::string("elf_test.") +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                     std::to_string(++files);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(Elf, FileReadInPiecesAsWhole) {
  const image e{4, false, true, true, two_needed, true};
  const elf_file got = read_elf_file(written(elf_bytes(e)));
  EXPECT_TRUE(got.is_elf);
  EXPECT_FALSE(got.little);
  EXPECT_EQ(got.needed, two_needed);
  EXPECT_FALSE(read_elf_file(testing::TempDir() + "no_such_file").is_elf);
}

TEST(Elf, HasDynamicLoader) {
  EXPECT_TRUE(has_dynamic_loader(written(elf_bytes(image{}))));
  EXPECT_FALSE(has_dynamic_loader(written(elf_bytes({8, true, false, false, {}, true}))));
  EXPECT_FALSE(has_dynamic_loader(written(elf_bytes({4, false, false, true, {}, true}))));
  // Nothing here can tell of a file that is not ELF, or of one with no program headers.
  EXPECT_TRUE(has_dynamic_loader(written("#!/bin/sh\n")));
  EXPECT_TRUE(has_dynamic_loader(testing::TempDir() + "no_such_file"));
  std::string no_headers = elf_bytes({8, true, false, false, {}, true});
  no_headers[56] = 0;
  EXPECT_TRUE(has_dynamic_loader(written(no_headers)));
}

// A program of this machine's, where it has one.
TEST(Elf, ThisMachinesLs) {
  const std::string path = "/bin/ls";
  const elf_file got = read_elf_file(path);
  if (!got.is_elf) {
    GTEST_SKIP() << path << " is no ELF file here";
  }
  EXPECT_TRUE(got.has_interpreter);
  EXPECT_TRUE(has_dynamic_loader(path));
  EXPECT_NE(std::find(got.needed.begin(), got.needed.end(), "libc.so.6"), got.needed.end());
  std::ifstream in(path, std::ios::binary);
  const elf_file whole =
      read_elf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  EXPECT_EQ(whole.needed, got.needed);
}

}  // namespace
}  // namespace runner
