#include "elf.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <utility>

namespace runner {
namespace {

// The bytes of a file at an offset, as many of `length` as it has there.
using byte_source = std::function<std::string(std::uint64_t offset, std::uint64_t length)>;

// The unsigned number of the first `size` bytes of `bytes`, in the file's byte order; 0 where
// they are too few.
std::uint64_t number(std::string_view bytes, std::size_t at, std::size_t size, bool little) {
  if (at > bytes.size() || bytes.size() - at < size) {
    return 0;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + (little ? size - 1 - i : i)]);
    value = value << 8U | byte;
  }
  return value;
}

struct segment {
  std::uint64_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t vaddr = 0;
  std::uint64_t filesz = 0;
};

constexpr std::string_view elf_magic(
    "\x7f"
    "ELF");
constexpr std::uint64_t pt_load = 1;
constexpr std::uint64_t pt_dynamic = 2;
constexpr std::uint64_t pt_interp = 3;
constexpr std::uint64_t dt_null = 0;
constexpr std::uint64_t dt_needed = 1;
constexpr std::uint64_t dt_strtab = 5;

struct layout {
  elf_file file;
  std::vector<segment> segments;  // its program headers
};

// The header and program headers of the ELF file that `read` reads; segments it cannot read
// whole are left out.
layout read_layout(const byte_source& read) {
  layout got;
  const std::string header = read(0, 64);
  if (header.size() < 6 || header.compare(0, 4, elf_magic) != 0) {
    return got;
  }
  const char word_class = header[4];
  const char order = header[5];
  if ((word_class != 1 && word_class != 2) || (order != 1 && order != 2)) {
    return got;
  }
  elf_file& file = got.file;
  file.is_elf = true;
  file.little = order == 1;
  const bool wide = word_class == 2;
  file.word = wide ? 8 : 4;
  const auto word = static_cast<std::size_t>(file.word);
  // Where each field is in a 64-bit or a 32-bit file: the program header table's offset, entry
  // size and count; in an entry, p_offset, p_vaddr and p_filesz.
  const std::uint64_t table = number(header, wide ? 32 : 28, word, file.little);
  const std::uint64_t entry_size = number(header, wide ? 54 : 42, 2, file.little);
  const std::uint64_t entries = number(header, wide ? 56 : 44, 2, file.little);
  const std::size_t at_offset = wide ? 8 : 4;
  const std::size_t at_vaddr = wide ? 16 : 8;
  const std::size_t at_filesz = wide ? 32 : 16;
  const std::string headers = read(table, entry_size * entries);
  for (std::uint64_t index = 0; index < entries; ++index) {
    const auto at = static_cast<std::size_t>(index * entry_size);
    if (at + at_filesz + word > headers.size()) {
      break;
    }
    segment s;
    s.type = number(headers, at, 4, file.little);
    s.offset = number(headers, at + at_offset, word, file.little);
    s.vaddr = number(headers, at + at_vaddr, word, file.little);
    s.filesz = number(headers, at + at_filesz, word, file.little);
    got.segments.push_back(s);
    if (s.type == pt_interp) {
      file.has_interpreter = true;
    }
  }
  return got;
}

// The names the file needs (its DT_NEEDED entries), as the dynamic loader reads them: the dynamic
// segment's entries, whose names are in its string table, found through the loadable segment
// that holds its address.
std::vector<std::string> needed_names(const layout& elf, const byte_source& read) {
  const segment* dynamic = nullptr;
  for (const segment& s : elf.segments) {
    if (s.type == pt_dynamic) {
      dynamic = &s;
    }
  }
  if (dynamic == nullptr || dynamic->filesz == 0) {
    return {};
  }
  const bool little = elf.file.little;
  const auto word = static_cast<std::size_t>(elf.file.word);
  const std::string entries = read(dynamic->offset, dynamic->filesz);
  std::vector<std::uint64_t> name_offsets;
  bool has_strtab = false;
  std::uint64_t strtab = 0;
  for (std::size_t at = 0; at + 2 * word <= entries.size(); at += 2 * word) {
    const std::uint64_t tag = number(entries, at, word, little);
    const std::uint64_t value = number(entries, at + word, word, little);
    if (tag == dt_null) {
      break;
    }
    if (tag == dt_needed) {
      name_offsets.push_back(value);
    } else if (tag == dt_strtab) {
      has_strtab = true;
      strtab = value;
    }
  }
  if (!has_strtab) {
    return {};
  }
  bool found = false;
  std::uint64_t strtab_offset = 0;
  for (const segment& s : elf.segments) {
    if (s.type == pt_load && strtab >= s.vaddr && strtab - s.vaddr < s.filesz) {
      found = true;
      strtab_offset = strtab - s.vaddr + s.offset;
    }
  }
  if (!found) {
    return {};
  }
  std::vector<std::string> needed;
  for (const std::uint64_t name_offset : name_offsets) {
    std::string name;
    std::uint64_t at = strtab_offset + name_offset;
    for (;;) {
      const std::string chunk = read(at, 256);
      const std::size_t end = chunk.find('\0');
      name.append(chunk, 0, end);
      if (end != std::string::npos || chunk.empty()) {
        break;
      }
      at += chunk.size();
    }
    needed.push_back(std::move(name));
  }
  return needed;
}

byte_source bytes_source(std::string_view bytes) {
  return [bytes](std::uint64_t offset, std::uint64_t length) {
    if (offset >= bytes.size()) {
      return std::string();
    }
    const auto at = static_cast<std::size_t>(offset);
    return std::string(bytes.substr(
        at, static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size() - at))));
  };
}

// Reads a file in pieces: a library is megabytes, of which a few hundred bytes are wanted.
byte_source file_source(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  return [&in, size](std::uint64_t offset, std::uint64_t length) {
    std::string got;
    if (offset >= size) {
      return got;
    }
    length = std::min(length, size - offset);
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(offset))) {
      return got;
    }
    got.resize(static_cast<std::size_t>(length));
    in.read(got.data(), static_cast<std::streamsize>(length));
    got.resize(static_cast<std::size_t>(in.gcount()));
    return got;
  };
}

elf_file read_with(const byte_source& read) {
  layout elf = read_layout(read);
  if (elf.file.is_elf) {
    elf.file.needed = needed_names(elf, read);
  }
  return elf.file;
}

}  // namespace

elf_file read_elf(std::string_view bytes) { return read_with(bytes_source(bytes)); }

elf_file read_elf_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {};
  }
  return read_with(file_source(in));
}

bool has_dynamic_loader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return true;
  }
  const layout elf = read_layout(file_source(in));
  return elf.segments.empty() || elf.file.has_interpreter;
}

}  // namespace runner
