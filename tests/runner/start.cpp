#include "start.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "units.h"
#include "windows_command_line.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
// The environment, which POSIX declares for programs to declare themselves.
extern char** environ;  // NOLINT(*-avoid-non-const-global-variables,*-redundant-declaration)
#endif

namespace runner {

namespace {

namespace fs = std::filesystem;

// The variables through which a C library takes its locale from the environment.
constexpr std::array<const char*, 15> locale_variables = {
    "LC_ALL",  "LANG",       "LANGUAGE",     "LC_CTYPE",       "LC_NUMERIC",
    "LC_TIME", "LC_COLLATE", "LC_MONETARY",  "LC_MESSAGES",    "LC_PAPER",
    "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};
constexpr const char* timeout_status = "Process terminated due to timeout";

// `path` as the build writes paths: forward slashes, none doubled, none at the end.
std::string cmake_path(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/' || i == 0 || path[i - 1] != '/') {
      out += path[i];
    }
  }
  if (out.size() > 1 && out.back() == '/') {
    out.pop_back();
  }
  return out;
}

std::string environment_variable(const char* name, bool& defined) {
  const char* value = std::getenv(name);
  defined = value != nullptr;
  return defined ? value : "";
}

}  // namespace

// ---- MD5, as RFC 1321 gives it.

namespace {

std::uint32_t rotate_left(std::uint32_t x, unsigned by) { return (x << by) | (x >> (32U - by)); }

// Folds the 64 bytes at `block` into `state`.
void md5_block(std::array<std::uint32_t, 4>& state, const char* block) {
  static constexpr std::array<unsigned, 64> shifts = {
      7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
      14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
      4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
  static constexpr std::array<std::uint32_t, 64> sines = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391};
  const auto byte = [block](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(block[at]));
  };
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words.at(i) =
        byte(4 * i) | byte((4 * i) + 1) << 8U | byte((4 * i) + 2) << 16U | byte((4 * i) + 3) << 24U;
  }
  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];
  for (std::size_t i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    std::size_t g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t rotated = rotate_left(a + f + sines.at(i) + words.at(g), shifts.at(i));
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

std::string md5_hex(std::string_view bytes) {
  std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::string padded(bytes);
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8U;
  padded += '\x80';
  while (padded.size() % 64 != 56) {
    padded += '\0';
  }
  for (unsigned i = 0; i < 8; ++i) {
    padded += static_cast<char>((bits >> (8U * i)) & 0xffU);
  }
  for (std::size_t at = 0; at < padded.size(); at += 64) {
    md5_block(state, padded.data() + at);
  }
  static constexpr const char* hex = "0123456789abcdef";
  std::string digest;
  for (const std::uint32_t word : state) {
    for (unsigned i = 0; i < 4; ++i) {
      const unsigned byte = (word >> (8U * i)) & 0xffU;
      digest += hex[byte >> 4U];
      digest += hex[byte & 0xfU];
    }
  }
  return digest;
}

// ---- What a case's settings start.

case_files files_of(const settings& s) {
  const std::string base = s.value(option::WORK_DIR) + "/" + s.value(option::NAME);
  return {base + ".stdout", base + ".stderr",   base + ".writes",   base + ".calls",
          base + ".stdin",  base + ".valgrind", base + ".directory"};
}

// A file of another name, in a folder of the case's own in the machine's temporary folder, named
// from the case's build folder and name, so that the same case of two builds never shares one.
std::string program_copy(const settings& s) {
  bool defined = false;
#ifdef _WIN32
  std::string temporary = environment_variable("TEMP", defined);
#else
  std::string temporary = environment_variable("TMPDIR", defined);
  if (!defined) {
    temporary = "/tmp";
  }
#endif
  const std::string key =
      md5_hex(s.value(option::WORK_DIR) + "/" + s.value(option::NAME)).substr(0, 12);
  const std::string program = s.value(option::PROGRAM);
#ifdef _WIN32
  const std::string name = program.substr(program.find_last_of("/\\") + 1);
#else
  const std::string name = program.substr(program.find_last_of('/') + 1);
#endif
  const auto dot = name.rfind('.');
  const std::string suffix = dot == std::string::npos ? "" : name.substr(dot);
  return cmake_path(temporary) + "/runner-" + key + "/renamed" + suffix;
}

start start_of(const settings& s, const machine& m, const settings_list& environment) {
  const std::vector<const unit*>& all = units();
  for (const unit* u : all) {
    u->refuse(s);
  }
  const case_files files = files_of(s);
  start_parts p;
  p.qemu = m.emulator_name.rfind("qemu", 0) == 0;
  p.program = s.value(option::PROGRAM);
  p.st.environment = environment;
  for (const unit* u : all) {
    u->add_environment(s, m, p.st.environment);
  }
  for (const unit* u : all) {
    u->shape(s, m, files, p);
  }
  std::vector<std::string>& command = p.st.command;
  if (!p.launch.empty()) {
    command.push_back(s.value(option::LAUNCHER));
    command.insert(command.end(), p.launch.begin(), p.launch.end());
    command.emplace_back("--");
  }
  command.insert(command.end(), p.wrappers.begin(), p.wrappers.end());
  std::vector<std::string> emulator;
  for (const std::string& element : s.list(option::EMULATOR)) {
    if (!element.empty()) {
      emulator.push_back(element);
    }
  }
  // The emulator's own options go right after its program, before what the build gave it.
  if (!emulator.empty()) {
    emulator.insert(emulator.begin() + 1, p.emulator_options.begin(), p.emulator_options.end());
  }
  command.insert(command.end(), emulator.begin(), emulator.end());
  command.push_back(p.program);
  command.insert(command.end(), p.arguments.begin(), p.arguments.end());
  return std::move(p.st);
}

// ---- The start itself.

std::string signal_status(int number) {
#ifndef _WIN32
  static const std::pair<int, const char*> names[] = {
      {SIGSEGV, "Segmentation fault"},
      {SIGBUS, "Bus error"},
      {SIGFPE, "Floating-point exception"},
      {SIGILL, "Illegal instruction"},
      {SIGINT, "User interrupt"},
      {SIGABRT, "Subprocess aborted"},
      {SIGKILL, "Subprocess killed"},
      {SIGTERM, "Subprocess terminated"},
      {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},
      {SIGTRAP, "SIGTRAP"},
      {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"},
      {SIGCHLD, "SIGCHLD"},
      {SIGCONT, "SIGCONT"},
      {SIGSTOP, "SIGSTOP"},
      {SIGTSTP, "SIGTSTP"},
      {SIGTTIN, "SIGTTIN"},
      {SIGTTOU, "SIGTTOU"},
      {SIGURG, "SIGURG"},
      {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"},
      {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"},
      {SIGSYS, "SIGSYS"},
#ifdef SIGWINCH
      {SIGWINCH, "SIGWINCH"},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGPOLL
      {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
  };
  for (const auto& [signal, words] : names) {
    if (signal == number) {
      return words;
    }
  }
#endif
  return "Signal " + std::to_string(number);
}

std::string windows_exit_status(std::uint32_t code) {
  if ((code & 0xF0000000U) != 0xC0000000U) {
    return std::to_string(static_cast<std::int32_t>(code));
  }
  static const std::pair<std::uint32_t, const char*> exceptions[] = {
      {0xC0000005U, "Access violation"},
      {0xC0000006U, "In-page error"},
      {0xC0000008U, "Invalid handle"},
      {0xC000001DU, "Illegal instruction"},
      {0xC0000025U, "Noncontinuable exception"},
      {0xC0000026U, "Invalid disposition"},
      {0xC000008CU, "Array bounds exceeded"},
      {0xC000008DU, "Floating-point exception (denormal operand)"},
      {0xC000008EU, "Divide-by-zero"},
      {0xC000008FU, "Floating-point exception (inexact result)"},
      {0xC0000090U, "Invalid floating-point operation"},
      {0xC0000091U, "Floating-point overflow"},
      {0xC0000092U, "Floating-point stack check failed"},
      {0xC0000093U, "Floating-point underflow"},
      {0xC0000094U, "Integer divide-by-zero"},
      {0xC0000095U, "Integer overflow"},
      {0xC0000096U, "Privileged instruction"},
      {0xC00000FDU, "Stack overflow"},
      {0xC000013AU, "User interrupt"},
      {0xC00002B4U, "Floating-point exception (multiple faults)"},
      {0xC00002B5U, "Floating-point exception (multiple traps)"},
  };
  for (const auto& [number, words] : exceptions) {
    if (number == code) {
      return words;
    }
  }
  std::ostringstream unnamed;
  unnamed << "Exit code 0x" << std::hex << code << "\n";
  return unnamed.str();
}

std::string windows_command_line(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& argument : command) {
    command_line::append_argument(line, argument);
  }
  return line;
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) {
    return {};
  }
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();
  return out;
}

// The system's words for `error`, without the line end it ends them with.
std::string system_words(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string out = length == 0 ? "error " + std::to_string(error) : narrow(words);
  LocalFree(words);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

// Why a command did not start, in the words execute_process gives on a Windows host.
std::string start_failure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "no such file or directory";
    case ERROR_ACCESS_DENIED:
      return "operation not permitted";
    default:
      return "unknown error";
  }
}

// The handles the process is given, closed as the start ends.
struct handles {
  std::vector<HANDLE> owned;
  ~handles() {
    for (HANDLE h : owned) {
      CloseHandle(h);
    }
  }
  HANDLE keep(HANDLE h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      owned.push_back(h);
    }
    return h;
  }
};

HANDLE open_file(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An inheritable copy of the runner's own standard handle `which`, or none.
HANDLE inherited(DWORD which) {
  const HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    return nullptr;
  }
  return copy;
}

struct copying {
  HANDLE from;
  HANDLE to;
};

// Copies a pipe into a file until the pipe's writers have all gone.
DWORD WINAPI copy_pipe(void* argument) {
  const copying* c = static_cast<const copying*>(argument);
  std::array<char, 65536> buffer{};
  DWORD got = 0;
  while (ReadFile(c->from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0 &&
         got != 0) {
    DWORD written = 0;
    WriteFile(c->to, buffer.data(), got, &written, nullptr);
  }
  return 0;
}

// The runner's environment block with `settings` set over it.
std::wstring environment_block(const settings_list& settings) {
  std::vector<std::wstring> names;
  for (const auto& setting : settings) {
    names.push_back(wide(setting.first));
  }
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* at = own; *at != L'\0'; at += std::wcslen(at) + 1) {
    const std::wstring entry = at;
    // A name may begin with '=' (a drive's working directory): its own '=' comes after.
    const std::wstring name = entry.substr(0, entry.find(L'=', 1));
    if (std::none_of(names.begin(), names.end(), [&name](const std::wstring& n) {
          return _wcsicmp(n.c_str(), name.c_str()) == 0;
        })) {
      block += entry;
      block += L'\0';
    }
  }
  FreeEnvironmentStringsW(own);
  for (const auto& setting : settings) {
    if (!setting.second.empty()) {
      block += wide(setting.first + "=" + setting.second);
      block += L'\0';
    }
  }
  block += L'\0';
  return block;
}

}  // namespace

std::string run_process(const start& s) {
  if (s.command.empty()) {
    throw std::runtime_error("a start needs a command");
  }
  handles h;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput =
      h.keep(s.in == start::input::file ? open_file(wide(s.stdin_path), GENERIC_READ, OPEN_EXISTING)
                                        : inherited(STD_INPUT_HANDLE));
  if (startup.hStdInput == INVALID_HANDLE_VALUE) {
    return system_words(GetLastError());
  }
  HANDLE pipe_reader = nullptr;
  HANDLE stdout_file = nullptr;
  switch (s.out) {
    case start::output::file:
      startup.hStdOutput = h.keep(open_file(wide(s.stdout_path), GENERIC_WRITE, CREATE_ALWAYS));
      break;
    case start::output::null_device:
      startup.hStdOutput = h.keep(open_file(L"NUL", GENERIC_WRITE, OPEN_EXISTING));
      break;
    case start::output::full_device:
      throw std::runtime_error("Windows has no device that is always full");
    case start::output::none:
      startup.hStdOutput = h.keep(inherited(STD_OUTPUT_HANDLE));
      break;
    case start::output::pipe: {
      stdout_file = h.keep(open_file(wide(s.stdout_path), GENERIC_WRITE, CREATE_ALWAYS));
      if (stdout_file == INVALID_HANDLE_VALUE) {
        return system_words(GetLastError());
      }
      SetHandleInformation(stdout_file, HANDLE_FLAG_INHERIT, 0);
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      HANDLE writer = nullptr;
      if (CreatePipe(&pipe_reader, &writer, &inherit, 0) == 0) {
        throw std::runtime_error("cannot make a pipe: " + system_words(GetLastError()));
      }
      h.keep(pipe_reader);
      SetHandleInformation(pipe_reader, HANDLE_FLAG_INHERIT, 0);
      startup.hStdOutput = writer;
      break;
    }
  }
  if (startup.hStdOutput == INVALID_HANDLE_VALUE) {
    return system_words(GetLastError());
  }
  startup.hStdError =
      h.keep(s.stderr_path.empty() ? inherited(STD_ERROR_HANDLE)
                                   : open_file(wide(s.stderr_path), GENERIC_WRITE, CREATE_ALWAYS));
  if (startup.hStdError == INVALID_HANDLE_VALUE) {
    return system_words(GetLastError());
  }

  std::wstring line = wide(windows_command_line(s.command));
  std::wstring block;
  DWORD flags = CREATE_SUSPENDED;
  if (!s.environment.empty()) {
    block = environment_block(s.environment);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  const std::wstring directory = wide(s.working_directory);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, flags, block.empty() ? nullptr : block.data(),
      directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  if (s.out == start::output::pipe) {
    // The process holds its end now: the pipe ends when the process and what it started do.
    CloseHandle(startup.hStdOutput);
  }
  if (started == 0) {
    return start_failure(GetLastError());
  }
  // A job holds what the process starts too, so that a timeout stops them all.
  const HANDLE job = h.keep(CreateJobObjectW(nullptr, nullptr));
  const bool in_job = job != nullptr && AssignProcessToJobObject(job, process.hProcess) != 0;
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  h.keep(process.hProcess);

  copying c{pipe_reader, stdout_file};
  const HANDLE copier = s.out == start::output::pipe
                            ? h.keep(CreateThread(nullptr, 0, copy_pipe, &c, 0, nullptr))
                            : nullptr;
  const auto deadline = std::chrono::steady_clock::now() + s.timeout;
  const auto wait = [&deadline](HANDLE what) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return WaitForSingleObject(what, static_cast<DWORD>(std::max<long long>(0, left.count())));
  };
  bool timed_out = wait(process.hProcess) == WAIT_TIMEOUT;
  if (!timed_out && copier != nullptr) {
    timed_out = wait(copier) == WAIT_TIMEOUT;
  }
  if (timed_out) {
    if (in_job) {
      TerminateJobObject(job, 1);
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  if (copier != nullptr) {
    CancelSynchronousIo(copier);
    WaitForSingleObject(copier, INFINITE);
  }
  if (timed_out) {
    return timeout_status;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return windows_exit_status(status);
}

void forget_callers_locale() {
  // An empty value removes the variable, from the C runtime's copy and the system's alike.
  for (const char* variable : locale_variables) {
    _putenv_s(variable, "");
  }
}

#else

namespace {

// The words of a system error number.
std::string error_words(int number) { return std::strerror(number); }

// A descriptor closed as the start ends.
struct descriptor {
  int fd = -1;
  descriptor() = default;
  explicit descriptor(int f) : fd(f) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  descriptor(descriptor&&) = delete;
  descriptor& operator=(descriptor&&) = delete;
  ~descriptor() { reset(); }
  void reset(int f = -1) {
    if (fd >= 0) {
      close(fd);
    }
    fd = f;
  }
};

// Moves `fd` above the standard descriptors, closed on exec, so that making it one of them in
// the child never overwrites another that is yet to be moved.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);  // NOLINT(*-vararg)
  close(fd);
  return moved;
}

int open_file(const std::string& path, int flags) {
  return above_standard(open(path.c_str(), flags | O_CLOEXEC, 0666));  // NOLINT(*-vararg)
}

// Kills `pid` and every process it started, stopping each first so that it starts no more.
void kill_tree(pid_t pid) {
  kill(pid, SIGSTOP);
  if (DIR* proc = opendir("/proc")) {
    std::vector<pid_t> children;
    while (const dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      // The parent's number follows the state, after the command's name in parentheses.
      const std::string stat = read_file("/proc/" + name + "/stat");
      const auto after_name = stat.rfind(')');
      std::istringstream fields(after_name == std::string::npos ? "" : stat.substr(after_name + 1));
      std::string state;
      long parent = 0;
      if (fields >> state >> parent && parent == pid) {
        children.push_back(static_cast<pid_t>(std::stol(name)));
      }
    }
    closedir(proc);
    for (const pid_t child : children) {
      kill_tree(child);
    }
  }
  kill(pid, SIGKILL);
}

// Writes all of the `size` bytes at `bytes` to `fd`.
void write_all(int fd, const void* bytes, std::size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(fd, at, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
}

std::string status_of(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    return signal_status(WTERMSIG(wait_status));
  }
  return std::to_string(WEXITSTATUS(wait_status));
}

// In the child: makes `from` its descriptor `to`, inherited across exec.
void give(int from, int to) {
  if (from >= 0) {
    dup2(from, to);
  }
}

// The descriptors a start gives its process, and those of the runner's copy of a stdout pipe.
struct streams {
  descriptor in;
  descriptor out;
  descriptor err;
  descriptor reader;  // the runner's end of the pipe
  descriptor file;    // where the pipe's bytes go
};

// Opens in `opened` the files and the pipe that `s` gives the process. Returns the system's
// words for why a file cannot be opened, else "".
std::string open_streams(const start& s, streams& opened) {
  constexpr int writing = O_WRONLY | O_CREAT | O_TRUNC;
  if (s.in == start::input::file) {
    opened.in.reset(open_file(s.stdin_path, O_RDONLY));
    if (opened.in.fd < 0) {
      return error_words(errno);
    }
  }
  switch (s.out) {
    case start::output::file:
      opened.out.reset(open_file(s.stdout_path, writing));
      break;
    case start::output::null_device:
      opened.out.reset(open_file("/dev/null", O_WRONLY));
      break;
    case start::output::full_device:
      opened.out.reset(open_file("/dev/full", O_WRONLY));
      break;
    case start::output::pipe: {
      opened.file.reset(open_file(s.stdout_path, writing));
      if (opened.file.fd < 0) {
        return error_words(errno);
      }
      std::array<int, 2> ends{};
      if (pipe(ends.data()) != 0) {
        throw std::runtime_error("cannot make a pipe: " + error_words(errno));
      }
      for (const int end : ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC);  // NOLINT(*-vararg)
      }
      opened.reader.reset(above_standard(ends[0]));
      opened.out.reset(above_standard(ends[1]));
      break;
    }
    case start::output::none:
      break;
  }
  if (s.out != start::output::none && opened.out.fd < 0) {
    return error_words(errno);
  }
  if (!s.stderr_path.empty()) {
    opened.err.reset(open_file(s.stderr_path, writing));
    if (opened.err.fd < 0) {
      return error_words(errno);
    }
  }
  return "";
}

// The environment the process starts with: the runner's own, with `set` set over it.
std::vector<std::string> environment_with(const settings_list& set) {
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string entry = *at;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::none_of(set.begin(), set.end(),
                     [&name](const auto& setting) { return setting.first == name; })) {
      variables.push_back(entry);
    }
  }
  for (const auto& setting : set) {
    if (!setting.second.empty()) {
      variables.push_back(setting.first + "=" + setting.second);
    }
  }
  return variables;
}

// A pointer to each of `texts`, then a null one, as exec takes them.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: gives every signal its default, whatever the runner's caller ignored or
// blocked, as execute_process starts a command.
void take_default_signals() {
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) {
    sigaction(number, &by_default, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

using pipe_buffer = std::array<char, 65536>;

// Waits at most `wait` for bytes on the pipe's `reader`, where it is open, and for the end of
// the process that the descriptor `end` tells, where it is one. Returns whether the pipe has
// bytes or has closed.
bool pipe_ready(const descriptor& reader, int end, std::chrono::milliseconds wait) {
  std::array<pollfd, 2> watched{};
  nfds_t count = 0;
  if (reader.fd >= 0) {
    watched.at(count++) = {reader.fd, POLLIN, 0};
  }
  if (end >= 0) {
    watched.at(count++) = {end, POLLIN, 0};
  }
  if (poll(watched.data(), count, static_cast<int>(wait.count())) < 0 && errno != EINTR) {
    throw std::runtime_error("cannot wait for a process: " + error_words(errno));
  }
  return reader.fd >= 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Copies what the pipe holds into its file, through `buffer`; at the pipe's end, closes the
// runner's end of it.
void copy_from_pipe(streams& opened, pipe_buffer& buffer) {
  const ssize_t n = read(opened.reader.fd, buffer.data(), buffer.size());
  if (n > 0) {
    write_all(opened.file.fd, buffer.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    opened.reader.reset();
  }
}

// Waits for the process `pid` to end and for the pipe it was given to close, copying the pipe
// meanwhile, and returns the process's status; at the timeout of its start `s`, stops it and
// what it started.
std::string wait_for(pid_t pid, const start& s, streams& opened) {
  // The process's end is known from a descriptor where the system gives one, else by asking.
  descriptor ended;
#if defined(__linux__) && defined(SYS_pidfd_open)
  // A system call that not every C library has a function for.
  ended.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));  // NOLINT(*-vararg)
#endif
  const auto deadline = std::chrono::steady_clock::now() + s.timeout;
  int wait_status = 0;
  bool exited = false;
  pipe_buffer buffer{};
  while (!exited || opened.reader.fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // Once reaped, its number may be another process's; what it left holding the pipe is no
      // longer its own to find.
      if (!exited) {
        kill_tree(pid);
        waitpid(pid, &wait_status, 0);
      }
      return timeout_status;
    }
    // Without a descriptor of its end, the process is asked again within 5 ms.
    const bool asking = !exited && ended.fd < 0;
    const std::chrono::milliseconds wait =
        asking ? std::min(left, std::chrono::milliseconds(5)) : left;
    if (pipe_ready(opened.reader, exited ? -1 : ended.fd, wait)) {
      copy_from_pipe(opened, buffer);
    }
    if (!exited && waitpid(pid, &wait_status, WNOHANG) == pid) {
      exited = true;
    }
  }
  return status_of(wait_status);
}

}  // namespace

std::string run_process(const start& s) {
  if (s.command.empty()) {
    throw std::runtime_error("a start needs a command");
  }
  streams opened;
  std::string not_opened = open_streams(s, opened);
  if (!not_opened.empty()) {
    return not_opened;
  }
  std::vector<std::string> variables = environment_with(s.environment);
  std::vector<char*> envp = pointers_to(variables);
  std::vector<std::string> command = s.command;
  const std::vector<char*> argv = pointers_to(command);

  // The child reports through this pipe why it could not start its command; exec closes it.
  std::array<int, 2> report{};
  if (pipe(report.data()) != 0) {
    throw std::runtime_error("cannot make a pipe: " + error_words(errno));
  }
  descriptor report_reader(above_standard(report[0]));
  descriptor report_writer(above_standard(report[1]));
  fcntl(report_reader.fd, F_SETFD, FD_CLOEXEC);  // NOLINT(*-vararg)
  fcntl(report_writer.fd, F_SETFD, FD_CLOEXEC);  // NOLINT(*-vararg)

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("cannot start a process: " + error_words(errno));
  }
  if (pid == 0) {
    take_default_signals();
    give(opened.in.fd, 0);
    give(opened.out.fd, 1);
    give(opened.err.fd, 2);
    int failure = 0;
    if (!s.working_directory.empty() && chdir(s.working_directory.c_str()) != 0) {
      failure = errno;
    } else {
      environ = envp.data();
      execvp(argv[0], argv.data());
      failure = errno;
    }
    write_all(report_writer.fd, &failure, sizeof failure);
    _exit(127);
  }
  report_writer.reset();
  opened.in.reset();
  opened.out.reset();
  opened.err.reset();
  int failure = 0;
  ssize_t got = read(report_reader.fd, &failure, sizeof failure);
  while (got < 0 && errno == EINTR) {
    got = read(report_reader.fd, &failure, sizeof failure);
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int ignored = 0;
    waitpid(pid, &ignored, 0);
    return error_words(failure);
  }
  return wait_for(pid, s, opened);
}

void forget_callers_locale() {
  for (const char* variable : locale_variables) {
    unsetenv(variable);
  }
}

#endif

// ---- One run of a case.

run_result run_once(const settings& s, const machine& m, const settings_list& environment,
                    std::string_view due_stdout, verdict& v) {
  const std::vector<const unit*>& all = units();
  const start st = start_of(s, m, environment);
  const case_files files = files_of(s);
  run_state state;
  for (const unit* u : all) {
    u->prepare(s, files, state);
  }
  run_result r;
  r.status = run_process(st);
  for (const unit* u : all) {
    u->collect(s, files, state, due_stdout, r, v);
  }
  if (m.emulator_name.rfind("qemu", 0) == 0 && r.err.size() > 1 && r.err.back() == '\n') {
    // qemu says in a line of its own when a signal that dumps core ends the program; those are
    // its words, not the program's.
    const std::string said = "qemu: uncaught target signal ";
    const auto end_before = r.err.rfind('\n', r.err.size() - 2);
    const std::size_t last = end_before == std::string::npos ? 0 : end_before + 1;
    if (r.err.compare(last, said.size(), said) == 0) {
      r.err.erase(last);
    }
  }
  return r;
}

}  // namespace runner
