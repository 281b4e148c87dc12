// Test-only: a program that reports what it was started with, so that a case can prove that each
// of the runner's options took effect. It writes one fact a line, "what: value", to the file that
// the environment variable PROBE_REPORT names (to stderr when none is named), and nothing to
// stdout unless asked: its name and arguments, the environment variables that the runner's cases
// set, the decimal point of the locale they name, its working directory, what its stdin, stdout
// and stderr are, what SIGPIPE does, whether strace or valgrind runs it, and its process's number.
// It acts on two arguments of its own: --write-line writes one line to stdout and reports how the
// write went; --keep-block leaves one block allocated to the end of the process.
//
// Usage: probe [ARGUMENT...]
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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

// Linux tells a pipe whose reader has gone by an error on its writing end, and a device that is
// always full by the error of a write.
std::string stdout_kind() {
  std::string kind = descriptor_kind(STDOUT_FILENO);
  if (kind == "pipe") {
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0) {
      return "pipe, reader gone";
    }
  } else if (kind == "device" && write(STDOUT_FILENO, "\n", 1) < 0 && errno == ENOSPC) {
    return "device, full";
  }
  return kind;
}

std::string stderr_kind() { return descriptor_kind(STDERR_FILENO); }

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
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    report += "argument: " + quoted(argument) + "\n";
    write_line = write_line || argument == "--write-line";
    if (argument == "--keep-block") {
      // Never freed, on purpose: a block that memcheck must find left at the end. A volatile
      // pointer, so that no compiler leaves the allocation out, as it may an unused one.
      int* volatile kept = new int(0);  // NOLINT(*-owning-memory)
      static_cast<void>(kept);
    }
  }
  report += "LC_ALL: " + variable("LC_ALL") + "\n";
  report += "LANG: " + variable("LANG") + "\n";
  report += "decimal point: " + decimal_point() + "\n";
  report += "working directory: " + working_directory() + "\n";
  report += "stdin: " + stdin_kind() + "\n";
  report += "stdout: " + stdout_kind() + "\n";
  report += "stderr: " + stderr_kind() + "\n";
  if (write_line) {
    report += "stdout write: " + stdout_write() + "\n";
  }
  report += "SIGPIPE: " + sigpipe() + "\n";
  report += "traced: " + traced() + "\n";
  report += "valgrind: " + under_valgrind() + "\n";
  report += "process: " + process() + "\n";

  const char* path = std::getenv("PROBE_REPORT");
  // Appended to, so that every run of a case that runs the probe more than once is in the report.
  std::FILE* out = path == nullptr ? stderr : std::fopen(path, "a");
  if (out == nullptr) {
    return 2;
  }
  std::fputs(report.c_str(), out);
  return std::fclose(out) == 0 ? 0 : 2;
}
