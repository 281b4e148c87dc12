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
#include <optional>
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

// A line of strace -f: "[<pid> ]<call>(<arguments>) = <result>".
struct call_line {
  std::string_view line;
  std::string_view call;
  std::string_view arguments;
  std::string_view result;
};

// `line` read as a call that ended; none for any other line (a signal, a call another process
// interrupted).
std::optional<call_line> read_call(std::string_view line) {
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
    return std::nullopt;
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
      return call_line{line, line.substr(name_at, name_end - name_at),
                       line.substr(name_end + 1, close - name_end - 1), line.substr(equals + 2)};
    }
  }
  return std::nullopt;
}

// The descriptor that the call's arguments start with, followed by a comma or nothing, of a call
// whose first argument is one; empty if none.
std::string_view first_descriptor(const call_line& c) {
  if (!takes_a_descriptor(c.call)) {
    return {};
  }
  std::size_t end = 0;
  while (end < c.arguments.size() && is_digit(c.arguments[end])) {
    ++end;
  }
  if (end == 0 || (end < c.arguments.size() && c.arguments[end] != ',')) {
    return {};
  }
  return c.arguments.substr(0, end);
}

// Whether the call is a stat of the descriptor `fd` that the arguments start with, asking of no
// path, as newfstatat(<fd>, "", ..., AT_EMPTY_PATH) does.
bool stat_of_descriptor(const call_line& c, std::string_view fd) {
  if (!is_one_of(c.call, {"newfstatat", "fstatat64", "statx"})) {
    return false;
  }
  const std::string start = std::string(fd) + ", \"\", ";
  return starts_with(c.arguments, start) &&
         contains(c.arguments.substr(start.size()), "AT_EMPTY_PATH");
}

// A quoted path that arguments start with, and what follows it.
struct quoted_path {
  std::string_view path;
  std::string_view rest;
};

// The path that `arguments` start with, after "AT_FDCWD, " where `at_fdcwd` allows one.
std::optional<quoted_path> leading_path(std::string_view arguments, bool at_fdcwd) {
  if (at_fdcwd && starts_with(arguments, "AT_FDCWD, ")) {
    arguments.remove_prefix(std::string_view("AT_FDCWD, ").size());
  }
  if (!starts_with(arguments, "\"")) {
    return std::nullopt;
  }
  const std::size_t end = arguments.find('"', 1);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return quoted_path{arguments.substr(1, end - 1), arguments.substr(end + 1)};
}

// What mmap maps: its flags and its descriptor.
struct mapped_file {
  std::string_view flags;
  std::string_view fd;
};

// The mapping of mmap's arguments "<addr>, <length>, <prot>, <flags>, <fd>, <offset>".
std::optional<mapped_file> mapping(std::string_view arguments) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (fields.size() < 5) {
    const std::size_t comma = arguments.find(',', at);
    if (comma == std::string_view::npos || arguments.substr(comma + 1, 1) != " ") {
      return std::nullopt;
    }
    fields.push_back(arguments.substr(at, comma - at));
    at = comma + 2;
  }
  std::string_view number = fields[4];
  if (starts_with(number, "-")) {
    number.remove_prefix(1);
  }
  if (!all_digits(number)) {
    return std::nullopt;
  }
  return mapped_file{fields[3], fields[4]};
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
  constexpr std::string_view read = "O_RDONLY";
  constexpr std::string_view cloexec = "|O_CLOEXEC";
  constexpr std::string_view largefile = "|O_LARGEFILE";
  if (!starts_with(flags, read)) {
    return false;
  }
  flags.remove_prefix(read.size());
  while (!flags.empty()) {
    if (starts_with(flags, cloexec)) {
      flags.remove_prefix(cloexec.size());
    } else if (starts_with(flags, largefile)) {
      flags.remove_prefix(largefile.size());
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

// Whether the call is one of the C runtime's start-up that is allowed as it is, whatever the
// program: one of allowed_as_it_is(), or a question about the process itself.
bool start_up_call(const call_line& c, bool dynamic) {
  if (allowed_as_it_is(c.call)) {
    return true;
  }
  if (c.call == "getrlimit") {
    return starts_with(c.arguments, "RLIMIT_STACK, ");
  }
  // A statically linked glibc program asks for its own path as it starts
  // (_dl_non_dynamic_init), for the $ORIGIN of what it might load later.
  return (c.call == "readlink" || c.call == "readlinkat") && !dynamic &&
         (starts_with(c.arguments, "\"/proc/self/exe\", ") ||
          starts_with(c.arguments, "AT_FDCWD, \"/proc/self/exe\", "));
}

// Records the trace's `line` as a call that a program reading nothing does not make, and why.
void refuse_call(verdict& v, std::string_view line, std::string_view why) {
  v.record("", "\n  system call not allowed (" + std::string(why) + "): " + std::string(line));
}

using needed_function = std::function<std::vector<std::string>(const std::string& path)>;

// Judges a trace line by line, against the list at the top of this file.
class trace_judge {
 public:
  trace_judge(std::string_view program, bool dynamic, std::vector<std::string> needed,
              const needed_function& needed_of, verdict& v)
      : program_(program),
        dynamic_(dynamic),
        needed_(std::move(needed)),
        needed_of_(&needed_of),
        v_(&v) {}

  void judge_line(std::string_view line);
  calls_measured end();

 private:
  void refuse(std::string_view line, std::string_view why) { refuse_call(*v_, line, why); }
  void judge_call(const call_line& c, std::string_view fd);
  void judge_first(const call_line& c);
  void judge_mapping(const call_line& c);
  void judge_open(const call_line& c);
  void judge_futex(const call_line& c);
  void judge_stdout(const call_line& c);
  void judge_loader_descriptor(const call_line& c, std::string_view fd);

  std::string_view program_;
  bool dynamic_;
  std::vector<std::string> needed_;
  const needed_function* needed_of_;
  verdict* v_;
  calls_measured measured_;
  std::set<std::string_view> kinds_;
  // The descriptors the loader holds open on its cache or a library, which it may read and map.
  std::vector<std::string> loader_fds_;
  bool first_ = true;
  // Whether stdout has been written to, whether its size was asked, and the line of that question
  // while the call right after it is still to come.
  bool written_ = false;
  bool size_asked_ = false;
  std::string_view size_question_;
};

void trace_judge::judge_line(std::string_view line) {
  // A line that is no finished call (a signal, a call another process interrupted) has no place
  // in a run of one process either.
  const std::optional<call_line> c = read_call(line);
  if (!c) {
    refuse(line, "not a call that ended");
    return;
  }
  ++measured_.calls;
  kinds_.insert(c->call);
  const std::string_view fd = first_descriptor(*c);
  if (!size_question_.empty()) {
    if (fd != "1" || !is_write(c->call)) {
      refuse(size_question_, "stdout's size asked, and no write to stdout right after");
    }
    size_question_ = {};
  }
  if (first_) {
    first_ = false;
    judge_first(*c);
  } else {
    judge_call(*c, fd);
  }
}

calls_measured trace_judge::end() {
  if (first_) {
    refuse("an empty trace", "not even the program's execve");
  }
  if (!size_question_.empty()) {
    refuse(size_question_, "stdout's size asked, and no write to stdout right after");
  }
  measured_.kinds = kinds_.size();
  return measured_;
}

// The program itself, started by strace, as the case named it.
void trace_judge::judge_first(const call_line& c) {
  const std::optional<quoted_path> started = leading_path(c.arguments, false);
  if (c.call != "execve" || !started || started->path != program_ || c.result != "0") {
    refuse(c.line, "the first call must be the program's own execve");
  }
}

void trace_judge::judge_call(const call_line& c, std::string_view fd) {
  if (start_up_call(c, dynamic_)) {
    return;
  }
  if (c.call == "mmap" || c.call == "mmap2") {
    judge_mapping(c);
  } else if (c.call == "access") {
    // The loader's probe for libraries to be loaded into every program.
    if (c.arguments != R"("/etc/ld.so.preload", R_OK)" || !dynamic_) {
      refuse(c.line, "a path tested");
    }
  } else if (c.call == "open" || c.call == "openat") {
    judge_open(c);
  } else if (c.call == "futex") {
    judge_futex(c);
  } else if (c.call == "prlimit64") {
    // glibc's start-up reads, and never sets, the process's own stack limit.
    if (!starts_with(c.arguments, "0, RLIMIT_STACK, NULL, ")) {
      refuse(c.line, "a limit set, or another process's");
    }
  } else if (fd.empty()) {
    // A path, a process, a clock, a signal, a socket, or a call on no descriptor of the ones
    // below.
    refuse(c.line, forbidden_kind(c.call));
  } else if (fd == "1") {
    judge_stdout(c);
  } else if (fd == "2") {
    // stderr: the writes alone. Unbuffered, it needs no question to choose a buffering, so a
    // question about it would be the program's own: whether it is a terminal, say.
    if (!is_write(c.call)) {
      refuse(c.line, "not a write to stderr");
    }
  } else if (in(loader_fds_, fd)) {
    judge_loader_descriptor(c, fd);
  } else {
    refuse(c.line,
           "descriptor " + std::string(fd) + ", which is neither stdout, stderr nor a library's");
  }
}

// Anonymous memory, or a private copy of a file the loader holds open.
void trace_judge::judge_mapping(const call_line& c) {
  const std::optional<mapped_file> m = mapping(c.arguments);
  if (!m || (!(is_minus_one(m->fd) && contains(m->flags, "MAP_ANONYMOUS")) &&
             !(in(loader_fds_, m->fd) && starts_with(m->flags, "MAP_PRIVATE")))) {
    refuse(c.line, "a mapping of no library of the program's");
  }
}

void trace_judge::judge_open(const call_line& c) {
  const std::optional<quoted_path> opened = leading_path(c.arguments, true);
  if (!opened || !starts_with(opened->rest, ", ") || !is_flags(opened->rest.substr(2))) {
    refuse(c.line, "a path opened");
    return;
  }
  const std::string_view path = opened->path;
  const std::size_t slash = path.rfind('/');
  const std::string_view file_name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  const bool a_library = in(needed_, file_name);
  if (!dynamic_ || !read_only(opened->rest.substr(2))) {
    refuse(c.line, "a path opened");
  } else if (!is_loader_file(path) && !a_library) {
    refuse(c.line, "a path that names no library of the program's");
  } else if (!all_digits(c.result)) {
    if (!starts_with(c.result, "-1 ENOENT ")) {
      refuse(c.line, "a library opened, that fails otherwise than by being missing");
    }
  } else {
    loader_fds_.emplace_back(c.result);
    if (a_library) {
      // What this library needs in turn is the loader's to open next.
      measured_.libraries.emplace_back(file_name);
      for (std::string& more : (*needed_of_)(std::string(path))) {
        if (!more.empty() && !in(needed_, more)) {
          needed_.push_back(std::move(more));
        }
      }
    }
  }
}

// Its first argument is an address. A wake with no waiter is the C++ runtime's once-only
// start-up; any wait, timed or not, is refused.
void trace_judge::judge_futex(const call_line& c) {
  std::string_view rest = c.arguments;
  bool wake = starts_with(rest, "0x");
  if (wake) {
    rest.remove_prefix(2);
    const std::size_t hex_end = rest.find_first_not_of("0123456789abcdef");
    wake = hex_end != 0 && hex_end != std::string_view::npos;
    rest = rest.substr(wake ? hex_end : 0);
  }
  if (!wake ||
      !(starts_with(rest, ", FUTEX_WAKE, ") || starts_with(rest, ", FUTEX_WAKE_PRIVATE, "))) {
    refuse(c.line, "a wait");
  }
}

// stdout: the writes, and what a C library asks to choose its buffering. glibc asks what kind of
// file it is and, of a device, whether it is a terminal. musl's stdio asks the terminal's size
// instead, once, as it makes its first write, which follows at once; so a question of the
// program's own, which comes before the C library's or after a write, is refused.
void trace_judge::judge_stdout(const call_line& c) {
  if (is_write(c.call)) {
    written_ = true;
  } else if (c.call == "ioctl" && starts_with(c.arguments, "1, TIOCGWINSZ, ")) {
    if (written_ || size_asked_) {
      refuse(c.line, "stdout's size asked again, or after a write to it");
    } else {
      size_question_ = c.line;
    }
    size_asked_ = true;
  } else if (c.call != "fstat" && c.call != "fstat64" && !stat_of_descriptor(c, "1") &&
             !(c.call == "ioctl" && (starts_with(c.arguments, "1, TCGETS, ") ||
                                     starts_with(c.arguments, "1, TCGETS2, ")))) {
    refuse(c.line, "not a write to stdout, or a question about it");
  }
}

// The loader reads its cache and each library's headers, and then lets go of it.
void trace_judge::judge_loader_descriptor(const call_line& c, std::string_view fd) {
  if (c.call == "close") {
    loader_fds_.erase(std::remove(loader_fds_.begin(), loader_fds_.end(), fd), loader_fds_.end());
  } else if (!is_one_of(c.call, {"read", "pread64", "fstat", "fstat64"}) &&
             !stat_of_descriptor(c, fd)) {
    refuse(c.line, "not a read of a library");
  }
}

}  // namespace

calls_measured judge_system_calls(std::string_view trace,  // NOLINT(*-easily-swappable-parameters)
                                  std::string_view program, bool dynamic,
                                  std::vector<std::string> needed, const needed_function& needed_of,
                                  verdict& v) {
  trace_judge judge(program, dynamic, std::move(needed), needed_of, v);
  for (std::size_t start = 0; start < trace.size();) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string_view::npos) {
      end = trace.size();
    }
    if (end > start) {
      judge.judge_line(trace.substr(start, end - start));
    }
    start = end + 1;
  }
  return judge.end();
}

calls_measured judge_system_calls_file(
    const std::string& calls_file,  // NOLINT(*-easily-swappable-parameters)
    const std::string& program, verdict& v) {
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
