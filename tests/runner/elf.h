// What the runner reads of an ELF file, the program under test or a library it needs, so that it
// needs no tool of a toolchain's.
#ifndef RUNNER_ELF_H
#define RUNNER_ELF_H

#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct elf_file {
  bool is_elf = false;
  bool little = true;               // little-endian
  int word = 0;                     // 4 or 8 bytes
  bool has_interpreter = false;     // a PT_INTERP program header: it names a dynamic loader
  std::vector<std::string> needed;  // its DT_NEEDED entries, in order
};

// The ELF file of these bytes (is_elf false for any other).
elf_file read_elf(std::string_view bytes);
// The file at `path`, as read_elf reads it; is_elf false when it cannot be read.
elf_file read_elf_file(const std::string& path);

// Whether the program at `path` names a dynamic loader; a file that is not ELF, or has no program
// headers to read, counts as dynamic, since nothing here can tell.
bool has_dynamic_loader(const std::string& path);

}  // namespace runner

#endif
