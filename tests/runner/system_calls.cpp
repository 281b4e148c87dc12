// The list of what a program that reads nothing of the world may ask of the kernel. It allows:
// - the dynamic loader: glibc's probe of /etc/ld.so.preload and its cache, musl's file of the
//   folders it searches (/etc/ld-musl-<arch>.path), and the program's own libraries (those the
//   program needs, and those they need in turn, by file name), opened read-only or missing, as a
//   loader that tries each folder in turn finds them, then read, mapped and closed;
// - memory: the heap, anonymous mappings and the protection of what is mapped;
// - the C runtime's start-up, each call of which is the process asking about or setting up
//   itself (below, call by call);
// - on stdout and stderr alone: writes, and on stdout the questions a C library asks to pick a
//   buffering (glibc: what kind of file it is, whether it is a terminal; musl: the terminal's
//   size, once, right before its first write);
// - the program's own execve, first, and its end.
// Anything else fails the case, named by its line: another path opened, stat-ed, tested or read
// as a link; a process or a thread; a sleep or a wait; uname; a socket; getcwd; descriptor 0 in
// any call. The list is by kind of call and by path, not a transcript, so that it holds whatever
// C library, C++ library and linker built the program: glibc 2.36 and 2.41, libstdc++ and
// libc++, dynamic and static, LTO or not; and musl, whose recorded runs the runner's proofs judge
// (traces/), as no machine here has it.
#include "system_calls.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

#include "elf.h"

namespace runner {
namespace {

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is one or more decimal digits.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Whether `text` is one of `strings`.
bool in(const std::vector<std::string>& strings, std::string_view text) {
  return std::find(strings.begin(), strings.end(), text) != strings.end();
}

// Calls that read nothing outside the process and touch no descriptor, allowed whatever their
// arguments: the heap and anonymous memory (mmap is judged apart, by its descriptor);
// arch_prctl, which sets or reads the thread's own CPU state (the TLS register); set_tid_address
// and set_robust_list, where the kernel is to clear and find the thread's own locks; rseq, the
// per-thread area of the scheduler's restartable sequences (glibc 2.35 on); gettid, the
// calling thread's own id (libc++'s start-up asks for it); getrandom, the kernel's entropy,
// which glibc's malloc takes to randomise its heap and nothing prints; exit_group, the end.
bool allowed_as_it_is(std::string_view call) {
  return is_one_of(
      call, {"brk", "munmap", "mprotect", "madvise", "mremap", "arch_prctl", "set_tid_address",
             "set_robust_list", "rseq", "gettid", "getrandom", "exit_group"});
}

// The files of the dynamic loaders' own that they read, by path: glibc's cache of the libraries'
// places, and the file that names the folders in which musl's loader looks for them, one for each
// processor (x86_64, aarch64, armhf, ...), which is often not there.
bool is_loader_file(std::string_view path) {
  if (path == "/etc/ld.so.cache") {
    return true;
  }
  constexpr std::string_view musl_start = "/etc/ld-musl-";
  constexpr std::string_view musl_end = ".path";
  if (!starts_with(path, musl_start) || path.size() <= musl_start.size() + musl_end.size() ||
      path.substr(path.size() - musl_end.size()) != musl_end) {
    return false;
  }
  const std::string_view arch =
      path.substr(musl_start.size(), path.size() - musl_start.size() - musl_end.size());
  return std::all_of(arch.begin(), arch.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-';
  });
}

// Calls whose first argument is a descriptor, judged by it: stdout and stderr, or a file the
// loader holds open.
bool takes_a_descriptor(std::string_view call) {
  return is_one_of(call, {"read",       "pread64",   "readv",   "preadv",   "preadv2", "write",
                          "writev",     "pwrite64",  "pwritev", "pwritev2", "fstat",   "fstat64",
                          "newfstatat", "fstatat64", "statx",   "ioctl",    "close",   "lseek",
                          "_llseek",    "fcntl",     "fcntl64", "dup",      "dup2",    "dup3"});
}

bool is_write(std::string_view call) { return call == "write" || call == "writev"; }

// Whether `arguments`, of a stat on a descriptor, start with it and ask of no path, as
// newfstatat(<fd>, "", ..., AT_EMPTY_PATH) does.
bool stat_of_descriptor(std::string_view call, std::string_view arguments, std::string_view fd) {
  if (!is_one_of(call, {"newfstatat", "fstatat64", "statx"})) {
    return false;
  }
  const std::string start = std::string(fd) + ", \"\", ";
  return starts_with(arguments, start) && contains(arguments.substr(start.size()), "AT_EMPTY_PATH");
}

// What kind of thing the call `call` does, of those a program that reads nothing never does, for
// the failure's message.
std::string forbidden_kind(std::string_view call) {
  if (is_one_of(call, {"clone", "clone3", "fork", "vfork", "execve", "execveat"})) {
    return "a process or a thread created";
  }
  if (contains(call, "sleep") || starts_with(call, "epoll_") ||
      is_one_of(call,
                {"pause", "alarm", "poll", "ppoll", "select", "pselect6", "wait4", "waitid"})) {
    return "a sleep or a wait";
  }
  if (contains(call, "stat") || is_one_of(call, {"access", "faccessat", "faccessat2", "readlink",
                                                 "readlinkat", "getdents64"})) {
    return "a path stat-ed, tested or read";
  }
  if (is_one_of(call, {"socket", "socketpair", "connect", "bind", "sendto", "sendmsg", "recvfrom",
                       "recvmsg"})) {
    return "a socket";
  }
  return "not a call of a program that reads nothing";
}

// Records the trace's `line` as a call that a program reading nothing does not make, and why.
void refuse_call(verdict& v, std::string_view line, std::string_view why) {
  v.record("", "\n  system call not allowed (" + std::string(why) + "): " + std::string(line));
}

// A line of strace -f: "[<pid> ]<call>(<arguments>) = <result>".
struct call_line {
  std::string_view call;
  std::string_view arguments;
  std::string_view result;
};

// Reads `line` as a call that ended; false for any other line (a signal, a call another process
// interrupted).
bool read_call(std::string_view line, call_line& got) {
  std::size_t at = 0;
  while (at < line.size() && is_digit(line[at])) {
    ++at;
  }
  std::size_t spaces = at;
  while (spaces < line.size() && line[spaces] == ' ') {
    ++spaces;
  }
  // With -f, each line starts with the process's id.
  const std::size_t name_at = at > 0 && spaces > at ? spaces : 0;
  std::size_t name_end = name_at;
  while (name_end < line.size() && (is_digit(line[name_end]) || line[name_end] == '_' ||
                                    (line[name_end] >= 'a' && line[name_end] <= 'z'))) {
    ++name_end;
  }
  if (name_end == name_at || name_end == line.size() || line[name_end] != '(') {
    return false;
  }
  // The arguments end at the last ")" followed by " = ", with as many spaces before the "=" as
  // strace pads with: a string argument may hold ") = " itself.
  for (std::size_t close = line.size(); close-- > name_end + 1;) {
    if (line[close] != ')') {
      continue;
    }
    std::size_t equals = close + 1;
    while (equals < line.size() && line[equals] == ' ') {
      ++equals;
    }
    if (equals > close + 1 && line.substr(equals, 2) == "= ") {
      got.call = line.substr(name_at, name_end - name_at);
      got.arguments = line.substr(name_end + 1, close - name_end - 1);
      got.result = line.substr(equals + 2);
      return true;
    }
  }
  return false;
}

// The descriptor that `arguments` start with, followed by a comma or nothing; empty if none.
std::string_view first_descriptor(std::string_view arguments) {
  std::size_t end = 0;
  while (end < arguments.size() && is_digit(arguments[end])) {
    ++end;
  }
  if (end == 0 || (end < arguments.size() && arguments[end] != ',')) {
    return {};
  }
  return arguments.substr(0, end);
}

// The quoted path that `arguments` start with, after "AT_FDCWD, " where `at_fdcwd` allows one;
// false where they start with none.
bool leading_path(std::string_view arguments, bool at_fdcwd, std::string_view& path,
                  std::string_view& rest) {
  if (at_fdcwd && starts_with(arguments, "AT_FDCWD, ")) {
    arguments.remove_prefix(10);
  }
  if (!starts_with(arguments, "\"")) {
    return false;
  }
  const std::size_t end = arguments.find('"', 1);
  if (end == std::string_view::npos) {
    return false;
  }
  path = arguments.substr(1, end - 1);
  rest = arguments.substr(end + 1);
  return true;
}

// The flags and the descriptor of mmap's arguments "<addr>, <length>, <prot>, <flags>, <fd>, ";
// false where they are not so.
bool mapping(std::string_view arguments, std::string_view& flags, std::string_view& fd) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (std::size_t comma;
       fields.size() < 5 && (comma = arguments.find(',', at)) != std::string_view::npos;) {
    if (arguments.substr(comma + 1, 1) != " ") {
      return false;
    }
    fields.push_back(arguments.substr(at, comma - at));
    at = comma + 2;
  }
  if (fields.size() < 5) {
    return false;
  }
  std::string_view number = fields[4];
  flags = fields[3];
  fd = number;
  if (starts_with(number, "-")) {
    number.remove_prefix(1);
  }
  return all_digits(number);
}

// Whether the number `text` (an optional minus, digits) is -1.
bool is_minus_one(std::string_view text) {
  if (!starts_with(text, "-")) {
    return false;
  }
  text.remove_prefix(1);
  while (starts_with(text, "0")) {
    text.remove_prefix(1);
  }
  return text == "1";
}

// Whether open's flags open for reading alone: O_RDONLY, with O_CLOEXEC or O_LARGEFILE.
bool read_only(std::string_view flags) {
  if (!starts_with(flags, "O_RDONLY")) {
    return false;
  }
  flags.remove_prefix(8);
  while (!flags.empty()) {
    if (starts_with(flags, "|O_CLOEXEC")) {
      flags.remove_prefix(10);
    } else if (starts_with(flags, "|O_LARGEFILE")) {
      flags.remove_prefix(12);
    } else {
      return false;
    }
  }
  return true;
}

bool is_flags(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || c == '|';
  });
}

void remove_all(std::vector<std::string>& list, std::string_view item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

calls_measured judge_system_calls(
    std::string_view trace, std::string_view program, bool dynamic, std::vector<std::string> needed,
    const std::function<std::vector<std::string>(const std::string& path)>& needed_of, verdict& v) {
  calls_measured measured;
  // The descriptors the loader holds open on its cache or a library, which it may read and map.
  std::vector<std::string> loader_fds;
  std::set<std::string_view> kinds;
  bool first = true;
  // Whether stdout has been written to, whether its size was asked, and the line of that question
  // while the call right after it is still to come.
  bool written = false;
  bool size_asked = false;
  std::string_view size_question;
  for (std::size_t start = 0; start < trace.size();) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string_view::npos) {
      end = trace.size();
    }
    const std::string_view line = trace.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      continue;
    }
    call_line c;
    // A line that is no finished call (a signal, a call another process interrupted) has no place
    // in a run of one process either.
    if (!read_call(line, c)) {
      refuse_call(v, line, "not a call that ended");
      continue;
    }
    const std::string_view call = c.call;
    const std::string_view arguments = c.arguments;
    ++measured.calls;
    kinds.insert(call);
    const std::string_view fd = takes_a_descriptor(call) ? first_descriptor(arguments) : "";
    if (!size_question.empty()) {
      if (!(fd == "1" && is_write(call))) {
        refuse_call(v, size_question, "stdout's size asked, and no write to stdout right after");
      }
      size_question = {};
    }
    if (first) {
      // The program itself, started by strace, as the case named it.
      first = false;
      std::string_view path;
      std::string_view rest;
      if (call != "execve" || !leading_path(arguments, false, path, rest) || path != program ||
          c.result != "0") {
        refuse_call(v, line, "the first call must be the program's own execve");
      }
    } else if (allowed_as_it_is(call)) {
    } else if (call == "mmap" || call == "mmap2") {
      // Anonymous memory, or a private copy of a file the loader holds open.
      std::string_view flags;
      std::string_view map_fd;
      if (!mapping(arguments, flags, map_fd) ||
          (!(is_minus_one(map_fd) && contains(flags, "MAP_ANONYMOUS")) &&
           !(in(loader_fds, map_fd) && starts_with(flags, "MAP_PRIVATE")))) {
        refuse_call(v, line, "a mapping of no library of the program's");
      }
    } else if (call == "access") {
      // The loader's probe for libraries to be loaded into every program.
      if (arguments != "\"/etc/ld.so.preload\", R_OK" || !dynamic) {
        refuse_call(v, line, "a path tested");
      }
    } else if (call == "open" || call == "openat") {
      std::string_view path;
      std::string_view rest;
      if (!leading_path(arguments, true, path, rest) || !starts_with(rest, ", ") ||
          !is_flags(rest.substr(2))) {
        refuse_call(v, line, "a path opened");
        continue;
      }
      const std::string_view open_flags = rest.substr(2);
      const std::size_t slash = path.rfind('/');
      const std::string_view file_name =
          slash == std::string_view::npos ? path : path.substr(slash + 1);
      const bool a_library = in(needed, file_name);
      if (!dynamic || !read_only(open_flags)) {
        refuse_call(v, line, "a path opened");
      } else if (is_loader_file(path) || a_library) {
        if (all_digits(c.result)) {
          loader_fds.emplace_back(c.result);
          if (a_library) {
            // What this library needs in turn is the loader's to open next.
            measured.libraries.emplace_back(file_name);
            for (std::string& more : needed_of(std::string(path))) {
              if (!more.empty() && !in(needed, more)) {
                needed.push_back(std::move(more));
              }
            }
          }
        } else if (!starts_with(c.result, "-1 ENOENT ")) {
          refuse_call(v, line, "a library opened, that fails otherwise than by being missing");
        }
      } else {
        refuse_call(v, line, "a path that names no library of the program's");
      }
    } else if (call == "futex") {
      // Its first argument is an address. A wake with no waiter is the C++ runtime's once-only
      // start-up; any wait, timed or not, is refused.
      std::size_t hex_end = std::min<std::size_t>(2, arguments.size());
      while (hex_end < arguments.size() &&
             (is_digit(arguments[hex_end]) ||
              (arguments[hex_end] >= 'a' && arguments[hex_end] <= 'f'))) {
        ++hex_end;
      }
      const std::string_view operation = arguments.substr(hex_end);
      if (!starts_with(arguments, "0x") || hex_end == 2 ||
          !(starts_with(operation, ", FUTEX_WAKE, ") ||
            starts_with(operation, ", FUTEX_WAKE_PRIVATE, "))) {
        refuse_call(v, line, "a wait");
      }
    } else if (call == "prlimit64") {
      // glibc's start-up reads, and never sets, the process's own stack limit.
      if (!starts_with(arguments, "0, RLIMIT_STACK, NULL, ")) {
        refuse_call(v, line, "a limit set, or another process's");
      }
    } else if (call == "getrlimit" && starts_with(arguments, "RLIMIT_STACK, ")) {
    } else if ((call == "readlink" || call == "readlinkat") && !dynamic &&
               (starts_with(arguments, "\"/proc/self/exe\", ") ||
                starts_with(arguments, "AT_FDCWD, \"/proc/self/exe\", "))) {
      // A statically linked glibc program asks for its own path as it starts
      // (_dl_non_dynamic_init), for the $ORIGIN of what it might load later.
    } else if (fd.empty()) {
      // A path, a process, a clock, a signal, a socket, or a call on no descriptor of the ones
      // below.
      refuse_call(v, line, forbidden_kind(call));
    } else if (fd == "1") {
      // stdout: the writes, and what a C library asks to choose its buffering. glibc asks what kind
      // of file it is and, of a device, whether it is a terminal. musl's stdio asks the terminal's
      // size instead, once, as it makes its first write, which follows at once; so a question of
      // the program's own, which comes before the C library's or after a write, is refused.
      if (is_write(call)) {
        written = true;
      } else if (call == "ioctl" && starts_with(arguments, "1, TIOCGWINSZ, ")) {
        if (written || size_asked) {
          refuse_call(v, line, "stdout's size asked again, or after a write to it");
        } else {
          size_question = line;
        }
        size_asked = true;
      } else if (call != "fstat" && call != "fstat64" &&
                 !stat_of_descriptor(call, arguments, "1") &&
                 !(call == "ioctl" && (starts_with(arguments, "1, TCGETS, ") ||
                                       starts_with(arguments, "1, TCGETS2, ")))) {
        refuse_call(v, line, "not a write to stdout, or a question about it");
      }
    } else if (fd == "2") {
      // stderr: the writes alone. Unbuffered, it needs no question to choose a buffering, so a
      // question about it would be the program's own: whether it is a terminal, say.
      if (!is_write(call)) {
        refuse_call(v, line, "not a write to stderr");
      }
    } else if (in(loader_fds, fd)) {
      // The loader reads its cache and each library's headers, and then lets go of it.
      if (call == "close") {
        remove_all(loader_fds, fd);
      } else if (!is_one_of(call, {"read", "pread64", "fstat", "fstat64"}) &&
                 !stat_of_descriptor(call, arguments, fd)) {
        refuse_call(v, line, "not a read of a library");
      }
    } else {
      refuse_call(
          v, line,
          "descriptor " + std::string(fd) + ", which is neither stdout, stderr nor a library's");
    }
  }
  if (first) {
    refuse_call(v, "an empty trace", "not even the program's execve");
  }
  if (!size_question.empty()) {
    refuse_call(v, size_question, "stdout's size asked, and no write to stdout right after");
  }
  measured.kinds = kinds.size();
  return measured;
}

calls_measured judge_system_calls_file(const std::string& calls_file, const std::string& program,
                                       verdict& v) {
  std::ifstream in(calls_file, std::ios::binary);
  if (!in) {
    refuse_call(v, "no trace", "strace wrote none to " + calls_file);
    return {};
  }
  std::ostringstream trace;
  trace << in.rdbuf();
  return judge_system_calls(
      trace.str(), program, has_dynamic_loader(program), read_elf_file(program).needed,
      [](const std::string& path) { return read_elf_file(path).needed; }, v);
}

std::string calls_measured_line(const calls_measured& measured) {
  std::string libraries;
  for (const std::string& library : measured.libraries) {
    libraries += (libraries.empty() ? "" : ", ") + library;
  }
  return "system calls: " + std::to_string(measured.calls) + ", of " +
         std::to_string(measured.kinds) +
         " kinds, each allowed (libraries mapped: " + (libraries.empty() ? "none" : libraries) +
         ")";
}

}  // namespace runner
