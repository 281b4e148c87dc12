// Test-only: a program that reports what it was started with, so that a case can prove that each
// of the runner's options took effect. It writes one fact a line, "what: value", to the file that
// the environment variable PROBE_REPORT names (to stderr when none is named), and nothing to
// stdout unless asked: its name and arguments, how many environment variables it has, those that
// the runner's cases set, the decimal point of the locale they name, its working directory, what
// its stdin, stdout and stderr are, the size of its terminal, its own program file, its stack
// limit, what SIGPIPE does, and whether strace or valgrind runs it.
// --report=PATH names the report's file, for a run whose environment cannot. It acts on other
// arguments of its own, each a way to break a rule that one of the runner's judges holds a program
// to, so that a proof can show the judge failing it:
//   --write-line                writes its line to stdout, in one write, and reports how the write
//                               went;
//   --two-lines-in-one-write    writes its line twice, both in one write;
//   --line-in-two-writes        writes its line twice, in two writes that split the second;
//   --bold-on-terminal          writes the lines it is asked for in bold where stdout is a
//                               terminal;
//   --write-text=TEXT           writes TEXT to stdout, in one write, each \n in it a line end, as a
//                               program gone wrong might have written its listing;
//   --stderr-line=TEXT          writes TEXT and a line end to stderr;
//   --exit=N                    ends with status N;
//   --exit-on-rerun=N           ends with status N when its report already holds an earlier run;
//   --keep-block, --keep-blocks=N  leaves one block, or N, allocated to the end of the process;
//   --read-file=PATH            opens the file PATH, read-only, and reads from it;
//   --ask-stdin                 asks how many bytes wait on stdin;
//   --leave-file=NAME           leaves a file NAME in its working directory;
//   --truncate-stdout           cuts the file that stdout writes to down to nothing.
// Two more make it act like a table whose allocations fail, with a new-handler that says "out of
// memory" on stderr and ends with status 1, and write no report at all:
//   --allocate-then-print-nothing  allocates one block, and then ends with nothing on stdout;
//   --less-far-with-more-memory    writes its line before it says "out of memory" when its first
//                                  allocation fails, none when a later one does, and both lines
//                                  of its listing when none does.
//
// Usage: probe [ARGUMENT...]
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

// The environment, which POSIX declares for programs to declare themselves.
extern char** environ;  // NOLINT(*-avoid-non-const-global-variables,*-redundant-declaration)
#endif

namespace {

// Returns `text` in double quotes, with a backslash, a quote and every byte outside printable
// ASCII escaped, so that each fact stays on one line whatever it holds.
std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      result += '\\';
      result += c;
    } else if (byte < 0x20 || byte > 0x7e) {
      constexpr std::string_view digits = "0123456789abcdef";
      result += "\\x";
      result += digits[byte / 16];
      result += digits[byte % 16];
    } else {
      result += c;
    }
  }
  return result + '"';
}

// Returns the environment variable `name` quoted, or "unset".
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "unset" : quoted(value);
}

constexpr const char* no_locale = "none: the environment names no locale this machine has";

constexpr std::string_view line = "probe\n";

#ifdef _WIN32

std::string working_directory() {
  std::string path(MAX_PATH, '\0');
  if (_getcwd(path.data(), static_cast<int>(path.size())) == nullptr) {
    return "none";
  }
  path.resize(std::strlen(path.c_str()));
  return quoted(path);
}

// Returns what the standard handle `which` is: closed, a terminal (a console), a pipe, a file
// or another device.
std::string handle_kind(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return "closed";
  }
  DWORD mode = 0;
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return GetConsoleMode(handle, &mode) != 0 ? "terminal" : "device";
    case FILE_TYPE_PIPE:
      return "pipe";
    case FILE_TYPE_DISK:
      return "file";
    default:
      return GetLastError() == NO_ERROR ? "other" : "closed";
  }
}

std::string stdin_kind() {
  std::string kind = handle_kind(STD_INPUT_HANDLE);
  if (kind == "pipe") {
    DWORD available = 0;
    if (PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr) ==
        0) {
      return "pipe, at its end";
    }
    return available == 0 ? "pipe, open, nothing in it" : "pipe, with input";
  }
  if (kind == "file") {
    LARGE_INTEGER size{};
    GetFileSizeEx(GetStdHandle(STD_INPUT_HANDLE), &size);
    return "a file of " + std::to_string(size.QuadPart) + " bytes";
  }
  return kind;
}

// A write of one byte tells a device that is always full from another.
std::string stdout_kind() {
  std::string kind = handle_kind(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (kind == "device" &&
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr) == 0 &&
      (GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL)) {
    return "device, full";
  }
  return kind;
}

std::string stderr_kind() { return handle_kind(STD_ERROR_HANDLE); }

// The variables whose names start with "=" are the drives' working directories, which cmd keeps
// there, not variables that anyone set.
std::string environment_size() {
  wchar_t* const block = GetEnvironmentStringsW();
  if (block == nullptr) {
    return "unknown";
  }
  std::size_t count = 0;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    count += *entry == L'=' ? 0 : 1;
  }
  FreeEnvironmentStringsW(block);
  return std::to_string(count) + " variables";
}

// The size of the console that stdout writes to.
std::string terminal_size() {
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console) == 0) {
    return "none";
  }
  return std::to_string(console.srWindow.Right - console.srWindow.Left + 1) + "x" +
         std::to_string(console.srWindow.Bottom - console.srWindow.Top + 1);
}

std::string program_file() {
  std::string path(MAX_PATH, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length == path.size()) {
    return "unknown";
  }
  path.resize(length);
  return quoted(path);
}

std::string stack_limit() { return "written in the program's own file on Windows"; }

bool stdout_is_terminal() { return handle_kind(STD_OUTPUT_HANDLE) == "terminal"; }

// Writes `text` to stdout in one write, allocating nothing, and returns whether all of it went.
bool write_out(std::string_view text) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr) != 0 &&
         written == text.size();
}

std::string stdout_write(std::string_view text) { return write_out(text) ? "done" : "failed"; }

std::string stdin_waiting() { return "unknown on Windows"; }

std::string truncate_stdout() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return SetFilePointer(out, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 SetEndOfFile(out) != 0
             ? "done"
             : "failed";
}

// Returns the decimal point of the locale that the environment names, or why there is none.
std::string decimal_point() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    return no_locale;
  }
  return quoted(std::localeconv()->decimal_point);
}

std::string sigpipe() { return "none on Windows"; }
std::string traced() { return "unknown on Windows"; }

#else

std::string working_directory() {
  std::string path(4096, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) {
    return errno == ENOENT ? "deleted" : "none";
  }
  path.resize(std::strlen(path.c_str()));
  return quoted(path);
}

// Returns what the descriptor `fd` is: closed, a terminal, a pipe, a file or another device.
std::string descriptor_kind(int fd) {
  struct stat status = {};
  if (fstat(fd, &status) != 0) {
    return "closed";
  }
  if (isatty(fd) != 0) {
    return "terminal";
  }
  if (S_ISFIFO(status.st_mode)) {
    return "pipe";
  }
  if (S_ISREG(status.st_mode)) {
    return "file";
  }
  return S_ISCHR(status.st_mode) ? "device" : "other";
}

std::string stdin_kind() {
  std::string kind = descriptor_kind(STDIN_FILENO);
  if (kind == "pipe") {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) == 0) {
      return "pipe, open, nothing in it";
    }
    char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 0 ? "pipe, at its end" : "pipe, with input";
  }
  if (kind == "file") {
    struct stat status = {};
    fstat(STDIN_FILENO, &status);
    return "a file of " + std::to_string(status.st_size) + " bytes";
  }
  return kind;
}

// Returns whether stdout is the device that /dev/null names.
bool stdout_is_null() {
  struct stat out = {};
  struct stat null = {};
  return fstat(STDOUT_FILENO, &out) == 0 && stat("/dev/null", &null) == 0 &&
         out.st_rdev == null.st_rdev;
}

// Linux tells a pipe whose reader has gone by an error on its writing end, and a device that is
// always full by the error of a write. A file opened to append is written from its end, wherever
// its offset stands.
std::string stdout_kind() {
  std::string kind = descriptor_kind(STDOUT_FILENO);
  if (kind == "pipe") {
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0) {
      return "pipe, reader gone";
    }
  } else if (kind == "device" && stdout_is_null()) {
    return "device, null";
  } else if (kind == "device" && write(STDOUT_FILENO, "\n", 1) < 0 && errno == ENOSPC) {
    return "device, full";
  } else if (kind == "file" &&
             (fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) != 0) {  // NOLINT(*-vararg)
    struct stat status = {};
    fstat(STDOUT_FILENO, &status);
    return "file, appended to, from byte " + std::to_string(status.st_size);
  }
  return kind;
}

std::string stderr_kind() { return descriptor_kind(STDERR_FILENO); }

std::string environment_size() {
  std::size_t count = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    ++count;
  }
  return std::to_string(count) + " variables";
}

// The size of the terminal that stdin, stdout or stderr is, the first of them that is one.
std::string terminal_size() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    winsize size{};
    if (isatty(fd) != 0 && ioctl(fd, TIOCGWINSZ, &size) == 0) {  // NOLINT(*-vararg)
      return std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row);
    }
  }
  return "none";
}

// Linux names a process's program file in /proc/self/exe, whatever path started it.
std::string program_file() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0 || static_cast<std::size_t>(length) == path.size()) {
    return "unknown";
  }
  path.resize(static_cast<std::size_t>(length));
  return quoted(path);
}

std::string kibibytes(rlim_t limit) {
  return limit == RLIM_INFINITY ? "unlimited" : std::to_string(limit / 1024) + " KiB";
}

std::string stack_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) {
    return "unknown";
  }
  if (limit.rlim_cur == RLIM_INFINITY) {
    return "unlimited";
  }
  if (limit.rlim_cur == limit.rlim_max) {
    return kibibytes(limit.rlim_cur) + ", its hard limit";
  }
  return kibibytes(limit.rlim_cur) + ", under a hard limit of " + kibibytes(limit.rlim_max);
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

// Writes `text` to stdout in one write, allocating nothing, and returns whether all of it went.
bool write_out(std::string_view text) {
  return write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string stdout_write(std::string_view text) {
  if (write_out(text)) {
    return "done";
  }
  return std::string("failed: ") + std::strerror(errno);
}

// A question about stdin that no program reading nothing asks: how many bytes wait there.
std::string stdin_waiting() {
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) {  // NOLINT(*-vararg)
    return std::string("unknown: ") + std::strerror(errno);
  }
  return std::to_string(waiting) + " bytes";
}

std::string truncate_stdout() {
  if (ftruncate(STDOUT_FILENO, 0) == 0) {
    return "done";
  }
  return std::string("failed: ") + std::strerror(errno);
}

// Returns the decimal point of the locale that the environment names, or why there is none. A
// locale of its own, freed again, leaves nothing for memcheck to find at the end.
std::string decimal_point() {
  const locale_t named = newlocale(LC_ALL_MASK, "", nullptr);
  if (named == nullptr) {
    return no_locale;
  }
  // localeconv in the locale, where a static glibc's nl_langinfo_l gives the C locale's point.
  const locale_t before = uselocale(named);
  std::string point = quoted(std::localeconv()->decimal_point);
  uselocale(before);
  freelocale(named);
  return point;
}

std::string sigpipe() {
  struct sigaction action = {};
  sigaction(SIGPIPE, nullptr, &action);
  return action.sa_handler == SIG_IGN ? "ignored" : "default";  // NOLINT(*-union-access)
}

// Linux names the process that traces this one in /proc/self/status.
std::string traced() {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> status(std::fopen("/proc/self/status", "r"),
                                                               &std::fclose);
  if (!status) {
    return "unknown";
  }
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), status.get()));
  const std::size_t at = text.find("TracerPid:\t");
  if (at == std::string::npos) {
    return "unknown";
  }
  return text.compare(at + std::strlen("TracerPid:\t"), 2, "0\n") == 0 ? "no" : "yes";
}

#endif

// valgrind puts its own libraries into the programs it runs through LD_PRELOAD.
std::string under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr ? "yes" : "no";
}

// Returns what follows `option` in `argument`, when the argument starts with it.
std::optional<std::string_view> value_of(std::string_view argument, std::string_view option) {
  if (argument.substr(0, option.size()) != option) {
    return std::nullopt;
  }
  return argument.substr(option.size());
}

// Returns the number that `text` spells, or 0 when it spells none.
int number(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Opens the file `path` read-only and reads a byte of it.
std::string read_file(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"),
                                                             &std::fclose);
  if (!file) {
    return "cannot open it";
  }
  return std::fgetc(file.get()) == EOF ? "empty" : "read";
}

// Creates the file `name` in the working directory, and leaves it there.
std::string leave_file(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) {
    return "cannot create it";
  }
  return std::fclose(file) == 0 ? "done" : "failed";
}

// Returns `text`, a line, in bold when `bold` is given and stdout is a terminal, as a program that
// styles what it shows there would.
std::string styled(std::string_view text, bool bold) {
  if (!bold || !stdout_is_terminal()) {
    return std::string(text);
  }
  return "\x1b[1m" + std::string(text.substr(0, text.size() - 1)) + "\x1b[0m\n";
}

// What a table's new-handler does: it says so on stderr and ends the process with status 1.
[[noreturn]] void out_of_memory() {
  std::fputs("out of memory\n", stderr);
  std::exit(1);
}

// --allocate-then-print-nothing: each run in which its allocation fails ends as a table's does,
// and the run in which none fails prints nothing at all, where a table prints its listing.
int allocate_then_print_nothing() {
  std::set_new_handler(out_of_memory);
  // A volatile pointer, so that no compiler leaves the allocation out, as it may an unused one.
  int* volatile block = new int(0);
  delete block;
  return 0;
}

// --less-far-with-more-memory: the later memory runs out, the less far it gets, where a program
// ought to get at least as far. Its first allocation is a malloc, not a nothrow new: with
// libstdc++, a nothrow new that fails before the runtime's reserve for exceptions could be
// allocated ends the process by std::terminate. Its writes allocate nothing either, where a
// string of their outcome would (libstdc++'s old string ABI allocates even a short one).
int less_far_with_more_memory() {
  void* volatile first = std::malloc(1);  // NOLINT(*-no-malloc)
  if (first == nullptr) {
    static_cast<void>(write_out(line));
    out_of_memory();
  }
  std::free(first);  // NOLINT(*-no-malloc)
  std::set_new_handler(out_of_memory);
  int* volatile block = new int(0);
  delete block;
  static_cast<void>(write_out(line));
  static_cast<void>(write_out(line));
  return 0;
}

// Returns `text` with each two characters \n in it made a line end.
std::string with_line_ends(std::string_view text) {
  std::string result;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "\\n") {
      result += '\n';
      ++at;
    } else {
      result += text[at];
    }
  }
  return result;
}

// What the probe's own arguments ask of it.
struct Asked {
  bool write_line = false;
  bool two_lines_in_one_write = false;
  bool line_in_two_writes = false;
  bool bold = false;
  bool ask_stdin = false;
  bool truncate_stdout = false;
  int blocks_to_keep = 0;
  int status = 0;
  std::optional<int> status_on_rerun;
  std::optional<std::string> stderr_line;
  std::optional<std::string> text_to_write;
  std::optional<std::string> file_to_read;
  std::optional<std::string> file_to_leave;
  std::optional<std::string> report_path;
};

// Notes in `asked` what `argument` asks for, when it is one of the probe's own.
void take(std::string_view argument, Asked& asked) {
  asked.write_line = asked.write_line || argument == "--write-line";
  asked.two_lines_in_one_write =
      asked.two_lines_in_one_write || argument == "--two-lines-in-one-write";
  asked.line_in_two_writes = asked.line_in_two_writes || argument == "--line-in-two-writes";
  asked.bold = asked.bold || argument == "--bold-on-terminal";
  asked.ask_stdin = asked.ask_stdin || argument == "--ask-stdin";
  asked.truncate_stdout = asked.truncate_stdout || argument == "--truncate-stdout";
  if (argument == "--keep-block") {
    asked.blocks_to_keep = 1;
  } else if (const auto count = value_of(argument, "--keep-blocks=")) {
    asked.blocks_to_keep = number(*count);
  } else if (const auto text = value_of(argument, "--stderr-line=")) {
    asked.stderr_line = std::string(*text);
  } else if (const auto written = value_of(argument, "--write-text=")) {
    asked.text_to_write = with_line_ends(*written);
  } else if (const auto code = value_of(argument, "--exit=")) {
    asked.status = number(*code);
  } else if (const auto code_on_rerun = value_of(argument, "--exit-on-rerun=")) {
    asked.status_on_rerun = number(*code_on_rerun);
  } else if (const auto path = value_of(argument, "--read-file=")) {
    asked.file_to_read = std::string(*path);
  } else if (const auto name = value_of(argument, "--leave-file=")) {
    asked.file_to_leave = std::string(*name);
  } else if (const auto report = value_of(argument, "--report=")) {
    asked.report_path = std::string(*report);
  }
}

// Does what `asked` asks of stdin, files and the working directory, and returns the report's
// lines on how it went.
std::string act_on_the_world(const Asked& asked) {
  std::string report;
  if (asked.truncate_stdout) {
    report += "stdout truncated: " + truncate_stdout() + "\n";
  }
  if (asked.ask_stdin) {
    report += "stdin waiting: " + stdin_waiting() + "\n";
  }
  if (asked.file_to_read) {
    report += "file read: " + read_file(*asked.file_to_read) + "\n";
  }
  if (asked.file_to_leave) {
    report += "file left: " + leave_file(*asked.file_to_leave) + "\n";
  }
  return report;
}

// Writes the lines that `asked` asks for to stdout, and to stderr, and returns the report's lines
// on how the writes to stdout went.
std::string write_lines(const Asked& asked) {
  std::string report;
  const std::string shown = styled(line, asked.bold);
  if (asked.write_line) {
    report += "stdout write: " + stdout_write(shown) + "\n";
  }
  if (asked.two_lines_in_one_write) {
    report += "stdout write: " + stdout_write(shown + shown) + "\n";
  }
  if (asked.line_in_two_writes) {
    const std::string lines = shown + shown;
    const std::string_view all = lines;
    const std::size_t split = shown.size() + (shown.size() / 2);
    const std::string first = stdout_write(all.substr(0, split));
    report += "stdout writes: " + first + ", " + stdout_write(all.substr(split)) + "\n";
  }
  if (asked.text_to_write) {
    report += "stdout write: " + stdout_write(*asked.text_to_write) + "\n";
  }
  if (asked.stderr_line) {
    std::fputs((*asked.stderr_line + "\n").c_str(), stderr);
  }
  return report;
}

// Returns the status to end with: the one asked for on a rerun when the report, `path`, already
// holds an earlier run, the one asked for otherwise.
int exit_status(const Asked& asked, const char* path) {
  if (asked.status_on_rerun && path != nullptr) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> earlier(std::fopen(path, "r"),
                                                                  &std::fclose);
    if (earlier) {
      return *asked.status_on_rerun;
    }
  }
  return asked.status;
}

}  // namespace

int main(int argc, char** argv) {
  // These two write no report, so that each run is only what the sweep judges.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--allocate-then-print-nothing") {
      return allocate_then_print_nothing();
    }
    if (argument == "--less-far-with-more-memory") {
      return less_far_with_more_memory();
    }
  }

  std::string report = "invoked as: " + quoted(argc > 0 ? argv[0] : "") + "\n";
  Asked asked;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    report += "argument: " + quoted(argument) + "\n";
    take(argument, asked);
  }
  for (int i = 0; i < asked.blocks_to_keep; ++i) {
    // Never freed, on purpose: blocks that memcheck must find left at the end, allocated here in
    // main, where the suppression looks for them. A volatile pointer, so that no compiler leaves
    // the allocation out, as it may an unused one.
    int* volatile kept = new int(0);  // NOLINT(*-owning-memory)
    static_cast<void>(kept);
  }
  report += "environment: " + environment_size() + "\n";
  report += "LC_ALL: " + variable("LC_ALL") + "\n";
  report += "LANG: " + variable("LANG") + "\n";
  report += "decimal point: " + decimal_point() + "\n";
  report += "working directory: " + working_directory() + "\n";
  report += "stdin: " + stdin_kind() + "\n";
  report += "stdout: " + stdout_kind() + "\n";
  report += "stderr: " + stderr_kind() + "\n";
  report += "terminal size: " + terminal_size() + "\n";
  report += "program file: " + program_file() + "\n";
  report += "stack limit: " + stack_limit() + "\n";
  report += act_on_the_world(asked);
  report += write_lines(asked);
  report += "SIGPIPE: " + sigpipe() + "\n";
  report += "traced: " + traced() + "\n";
  report += "valgrind: " + under_valgrind() + "\n";

  const char* path = asked.report_path ? asked.report_path->c_str() : std::getenv("PROBE_REPORT");
  const int status = exit_status(asked, path);
  // Appended to, so that every run of a case that runs the probe more than once is in the report.
  std::FILE* out = path == nullptr ? stderr : std::fopen(path, "a");
  if (out == nullptr) {
    return 2;
  }
  std::fputs(report.c_str(), out);
  return std::fclose(out) == 0 ? status : 2;
}
