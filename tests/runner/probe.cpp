// Test-only: a program that reports what it was started with, so that a case can prove that each
// of the runner's options took effect. It writes one fact a line, "what: value", to the file that
// the environment variable PROBE_REPORT names (to stderr when none is named), and nothing to
// stdout unless asked: its name and arguments, how many environment variables it has, those that
// the runner's cases set, the decimal point of the locale they name, its working directory, what
// its stdin, stdout and stderr are, the size of its terminal, its own program file, its stack
// limit, what SIGPIPE does, whether strace or valgrind runs it, and its process's number. It acts
// on three arguments of its own: --write-line writes one line to stdout and reports how the write
// went; --keep-block leaves one block allocated to the end of the process; --report=PATH names the
// report's file, for a run whose environment cannot.
//
// Usage: probe [ARGUMENT...]
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <direct.h>
#include <process.h>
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

std::string stdout_write() {
  DWORD written = 0;
  const BOOL done = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(),
                              static_cast<DWORD>(line.size()), &written, nullptr);
  return done != 0 && written == line.size() ? "done" : "failed";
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
std::string process() { return std::to_string(_getpid()); }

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

std::string stdout_write() {
  if (write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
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

std::string process() { return std::to_string(getpid()); }

#endif

// valgrind puts its own libraries into the programs it runs through LD_PRELOAD.
std::string under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr ? "yes" : "no";
}

}  // namespace

int main(int argc, char** argv) {
  std::string report = "invoked as: " + quoted(argc > 0 ? argv[0] : "") + "\n";
  bool write_line = false;
  const char* path = std::getenv("PROBE_REPORT");
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    report += "argument: " + quoted(argument) + "\n";
    write_line = write_line || argument == "--write-line";
    constexpr std::string_view report_option = "--report=";
    if (argument.substr(0, report_option.size()) == report_option) {
      path = argv[i] + report_option.size();
    }
    if (argument == "--keep-block") {
      // Never freed, on purpose: a block that memcheck must find left at the end. A volatile
      // pointer, so that no compiler leaves the allocation out, as it may an unused one.
      int* volatile kept = new int(0);  // NOLINT(*-owning-memory)
      static_cast<void>(kept);
    }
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
  if (write_line) {
    report += "stdout write: " + stdout_write() + "\n";
  }
  report += "SIGPIPE: " + sigpipe() + "\n";
  report += "traced: " + traced() + "\n";
  report += "valgrind: " + under_valgrind() + "\n";
  report += "process: " + process() + "\n";

  // Appended to, so that every run of a case that runs the probe more than once is in the report.
  std::FILE* out = path == nullptr ? stderr : std::fopen(path, "a");
  if (out == nullptr) {
    return 2;
  }
  std::fputs(report.c_str(), out);
  return std::fclose(out) == 0 ? 0 : 2;
}
