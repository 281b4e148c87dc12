// Starts a command with what a test case asks of its stdin, its stdout, its name, its working
// directory, its environment, its stack limit and SIGPIPE, none of which CMake's execute_process
// can set up: stdin closed, a pipe that stays open and delivers nothing, or a terminal on which no
// key is ever pressed; stdout closed, a pipe whose reader has gone before the command starts, a
// file opened to append, or a terminal, of a set size if asked, whose output the launcher copies
// to its own stdout, and stderr on that terminal too; argv[0] other than the command's path; a
// working directory removed just before the command starts in it; an empty environment; no limit
// on the stack's size; SIGPIPE ignored. It is a program of the machine that runs the tests, and
// the command it starts is the program under test or the emulator that runs it. Its exit status
// is the command's; a command ended by a signal ends it by the same signal.
//
// Usage: launcher [--stdin=closed|open-pipe|terminal] [--stdout=closed|reader-gone|terminal]
//                 [--stdout-append=PATH] [--stderr=terminal] [--terminal-size=COLUMNSxROWS]
//                 [--argv0=NAME] [--deleted-directory=PATH] [--empty-environment]
//                 [--unlimited-stack] [--ignore-sigpipe] -- COMMAND [ARGUMENT...]
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include "windows_command_line.h"
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>
#endif

namespace {

enum class input : std::uint8_t { inherited, closed, open_pipe, terminal };
enum class output : std::uint8_t { inherited, closed, reader_gone, terminal, append };

template <typename Char>
struct request {
  input in = input::inherited;
  output out = output::inherited;
  bool stderr_on_terminal = false;  // stderr too on the terminal that stdout is
  bool ignore_sigpipe = false;
  bool empty_environment = false;
  bool unlimited_stack = false;
  Char* argv0 = nullptr;              // the command's own path when null
  Char* deleted_directory = nullptr;  // none when null
  Char* append_to = nullptr;          // the file stdout appends to, with output::append
  unsigned columns = 0;               // the terminal's size; 0 by 0, as a new one has, if not set
  unsigned rows = 0;
  int command = 0;  // where the command starts among the arguments
};

// The status of a launch that failed, as env and timeout use it for their own failures.
constexpr int launch_failed = 125;

[[noreturn]] void fail(const char* what) {
  std::fputs("launcher: ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::exit(launch_failed);
}

// Returns what follows the ASCII text `prefix` in the argument `arg`, of whatever character type,
// or null when `arg` does not start with it.
template <typename Char>
Char* after(Char* arg, const char* prefix) {
  for (; *prefix != 0; ++arg, ++prefix) {
    if (*arg != static_cast<Char>(*prefix)) {
      return nullptr;
    }
  }
  return arg;
}

// Returns whether the argument `arg`, of whatever character type, is the ASCII text `text`.
template <typename Char>
bool is(const Char* arg, const char* text) {
  const Char* rest = after(arg, text);
  return rest != nullptr && *rest == 0;
}

// Reads the decimal number at the start of `text` into `number` and returns what follows it, or
// null when `text` starts with no digit.
template <typename Char>
Char* number_at(Char* text, unsigned& number) {
  if (*text < static_cast<Char>('0') || *text > static_cast<Char>('9')) {
    return nullptr;
  }
  number = 0;
  for (; *text >= static_cast<Char>('0') && *text <= static_cast<Char>('9'); ++text) {
    number = (number * 10) + static_cast<unsigned>(*text - static_cast<Char>('0'));
  }
  return text;
}

// Reads "COLUMNSxROWS" into the request's terminal size; returns whether `size` is one.
template <typename Char>
bool read_size(Char* size, request<Char>& r) {
  Char* rest = number_at(size, r.columns);
  rest = rest != nullptr && *rest == static_cast<Char>('x') ? number_at(rest + 1, r.rows) : nullptr;
  return rest != nullptr && *rest == 0;
}

// Records in `r` what the option `arg` asks for; returns whether it is one that the launcher knows.
template <typename Char>
bool read_option(Char* arg, request<Char>& r) {
  if (is(arg, "--stdin=closed")) {
    r.in = input::closed;
  } else if (is(arg, "--stdin=open-pipe")) {
    r.in = input::open_pipe;
  } else if (is(arg, "--stdin=terminal")) {
    r.in = input::terminal;
  } else if (is(arg, "--stdout=closed")) {
    r.out = output::closed;
  } else if (is(arg, "--stdout=reader-gone")) {
    r.out = output::reader_gone;
  } else if (is(arg, "--stdout=terminal")) {
    r.out = output::terminal;
  } else if (Char* file = after(arg, "--stdout-append=")) {
    r.out = output::append;
    r.append_to = file;
  } else if (is(arg, "--stderr=terminal")) {
    r.stderr_on_terminal = true;
  } else if (Char* size = after(arg, "--terminal-size=")) {
    if (!read_size(size, r)) {
      fail("--terminal-size takes COLUMNSxROWS, such as 80x24");
    }
  } else if (Char* name = after(arg, "--argv0=")) {
    r.argv0 = name;
  } else if (Char* path = after(arg, "--deleted-directory=")) {
    r.deleted_directory = path;
  } else if (is(arg, "--empty-environment")) {
    r.empty_environment = true;
  } else if (is(arg, "--unlimited-stack")) {
    r.unlimited_stack = true;
  } else if (is(arg, "--ignore-sigpipe")) {
    r.ignore_sigpipe = true;
  } else {
    return false;
  }
  return true;
}

// Returns what the arguments ask for; ends the launcher when they ask for nothing it knows.
template <typename Char>
request<Char> parse(int argc, Char* const* argv) {
  request<Char> r;
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], "--")) {
      r.command = i + 1;
      break;
    }
    if (!read_option(argv[i], r)) {
      fail(
          "unknown option; usage: launcher [--stdin=closed|open-pipe|terminal] "
          "[--stdout=closed|reader-gone|terminal] [--stdout-append=PATH] [--stderr=terminal] "
          "[--terminal-size=COLUMNSxROWS] [--argv0=NAME] [--deleted-directory=PATH] "
          "[--empty-environment] [--unlimited-stack] [--ignore-sigpipe] -- COMMAND "
          "[ARGUMENT...]");
    }
  }
  if (r.command == 0 || r.command >= argc) {
    fail("no command after --");
  }
  if (r.stderr_on_terminal && r.out != output::terminal) {
    fail("--stderr=terminal puts stderr on stdout's terminal, and needs --stdout=terminal");
  }
  if (r.columns != 0 && r.in != input::terminal && r.out != output::terminal) {
    fail("--terminal-size sets the size of the terminal that --stdin or --stdout opens");
  }
  return r;
}

#ifdef _WIN32

// Returns a handle the command can inherit as one of its standard handles.
HANDLE inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// Returns whether the launcher runs under wine, which builds a Windows program's environment
// itself, from its own variables and its prefix's settings, whatever block it is given.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int launch(const request<wchar_t>& r, int argc, wchar_t* const* argv) {
  if (r.in == input::terminal || r.out == output::terminal) {
    fail("a terminal is opened with posix_openpt, which Windows lacks");
  }
  if (r.deleted_directory != nullptr) {
    fail("Windows does not remove a folder that is a process's working directory");
  }
  if (r.unlimited_stack) {
    fail("a Windows program's stack size is written in its own file, not set by what starts it");
  }
  if (r.empty_environment && under_wine()) {
    fail("under wine, a Windows program never starts with an empty environment");
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  start.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  start.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));

  HANDLE stdin_reader = nullptr;
  HANDLE stdin_writer = nullptr;
  if (r.in == input::closed) {
    start.hStdInput = INVALID_HANDLE_VALUE;
  } else if (r.in == input::open_pipe) {
    if (CreatePipe(&stdin_reader, &stdin_writer, &inherited, 0) == 0) {
      fail("cannot make a pipe for stdin");
    }
    // Only the launcher holds the writer: the command must not keep its own stdin open.
    SetHandleInformation(stdin_writer, HANDLE_FLAG_INHERIT, 0);
    start.hStdInput = stdin_reader;
  }
  HANDLE stdout_writer = nullptr;
  if (r.out == output::closed) {
    start.hStdOutput = INVALID_HANDLE_VALUE;
  } else if (r.out == output::reader_gone) {
    HANDLE stdout_reader = nullptr;
    if (CreatePipe(&stdout_reader, &stdout_writer, &inherited, 0) == 0) {
      fail("cannot make a pipe for stdout");
    }
    CloseHandle(stdout_reader);
    start.hStdOutput = stdout_writer;
  } else if (r.out == output::append) {
    // Opened to append alone, so that every write lands at the file's end.
    stdout_writer = CreateFileW(r.append_to, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stdout_writer == INVALID_HANDLE_VALUE) {
      fail("cannot open the file for stdout to append to");
    }
    start.hStdOutput = stdout_writer;
  }

  // CMake writes paths with forward slashes.
  std::wstring path = argv[r.command];
  for (wchar_t& c : path) {
    c = c == L'/' ? L'\\' : c;
  }
  // A command's argv[0] is the first word of its command line, whatever the path it starts from.
  std::wstring line;
  command_line::append_argument(line, r.argv0 != nullptr ? std::wstring(r.argv0) : path);
  for (int i = r.command + 1; i < argc; ++i) {
    command_line::append_argument(line, std::wstring(argv[i]));
  }
  // An environment block ends with an empty string: one that holds nothing else is empty.
  std::array<wchar_t, 2> no_variables{};
  PROCESS_INFORMATION process{};
  if (CreateProcessW(r.argv0 != nullptr ? path.c_str() : nullptr, line.data(), nullptr, nullptr,
                     TRUE, r.empty_environment ? CREATE_UNICODE_ENVIRONMENT : 0,
                     r.empty_environment ? no_variables.data() : nullptr, nullptr, &start,
                     &process) == 0) {
    fail("cannot start the command");
  }
  CloseHandle(process.hThread);
  for (HANDLE commands_own : {stdin_reader, stdout_writer}) {
    if (commands_own != nullptr) {
      CloseHandle(commands_own);
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (stdin_writer != nullptr) {
    CloseHandle(stdin_writer);
  }
  return static_cast<int>(status);
}

#else

// Makes `from` the descriptor `to` in the process that is about to become the command.
void move_descriptor(int from, int to) {
  if (from != to) {
    dup2(from, to);
    close(from);
  }
}

// Opens a new pseudo-terminal and returns its controlling side; sets `terminal` to the path of the
// side that the command gets.
int open_terminal(std::string& terminal) {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
    fail("cannot open a terminal");
  }
  const char* name = ptsname(controller);
  if (name == nullptr) {
    fail("cannot name the terminal");
  }
  terminal = name;
  return controller;
}

// In the process that is about to become the command: makes the terminal at `path` its
// controlling terminal, in a session of its own, as a terminal's shell gives one to the programs
// it starts, and returns its descriptor.
int take_terminal(const std::string& path) {
  setsid();
  const int terminal = open(path.c_str(), O_RDWR);           // NOLINT(*-vararg)
  if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) {  // NOLINT(*-vararg)
    std::perror("launcher: cannot take the terminal");
    _exit(launch_failed);
  }
  return terminal;
}

// Copies what the command writes to the terminal to the launcher's own stdout, until no process
// holds the terminal open any more (Linux then fails the read with EIO).
void copy_terminal(int controller) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = read(controller, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          write(STDOUT_FILENO, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) {
        fail("cannot copy the terminal's output");
      }
      done += put < 0 ? 0 : put;
    }
  }
}

// Opens a new pseudo-terminal and returns its controlling side, of the size that `r` asks for
// where it asks for one; sets `terminal` to the path of the side that the command gets.
int open_sized_terminal(const request<char>& r, std::string& terminal) {
  const int controller = open_terminal(terminal);
  if (r.columns != 0 || r.rows != 0) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(r.columns);
    size.ws_row = static_cast<unsigned short>(r.rows);
    if (ioctl(controller, TIOCSWINSZ, &size) != 0) {  // NOLINT(*-vararg)
      fail("cannot set the terminal's size");
    }
  }
  return controller;
}

// The descriptors that the launcher makes for the command before it starts it.
struct descriptors {
  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};
  int controller = -1;  // the terminal's controlling side, when there is a terminal
  std::string terminal;
};

descriptors make_descriptors(const request<char>& r) {
  descriptors d;
  if (r.in == input::open_pipe && pipe(d.stdin_pipe) != 0) {
    fail("cannot make a pipe for stdin");
  }
  if (r.out == output::reader_gone) {
    if (pipe(d.stdout_pipe) != 0) {
      fail("cannot make a pipe for stdout");
    }
    // Gone before the command starts, so no read can ever race its writes.
    close(d.stdout_pipe[0]);
  }
  if (r.in == input::terminal || r.out == output::terminal) {
    d.controller = open_sized_terminal(r, d.terminal);
  }
  return d;
}

// In the process that is about to become the command: gives it the stdin and stdout it asks for.
void set_up_streams(const request<char>& r, const descriptors& d) {
  if (d.controller >= 0) {
    close(d.controller);
    const int taken = take_terminal(d.terminal);
    if (r.in == input::terminal) {
      dup2(taken, STDIN_FILENO);
    }
    if (r.out == output::terminal) {
      dup2(taken, STDOUT_FILENO);
    }
    if (r.stderr_on_terminal) {
      dup2(taken, STDERR_FILENO);
    }
    if (taken != STDIN_FILENO && taken != STDOUT_FILENO && taken != STDERR_FILENO) {
      close(taken);
    }
  }
  if (r.in == input::closed) {
    close(STDIN_FILENO);
  } else if (r.in == input::open_pipe) {
    // Only the launcher holds the writer: the command must not keep its own stdin open.
    close(d.stdin_pipe[1]);
    move_descriptor(d.stdin_pipe[0], STDIN_FILENO);
  }
  if (r.out == output::closed) {
    close(STDOUT_FILENO);
  } else if (r.out == output::reader_gone) {
    move_descriptor(d.stdout_pipe[1], STDOUT_FILENO);
  } else if (r.out == output::append) {
    const int file = open(r.append_to, O_WRONLY | O_APPEND | O_CREAT, 0666);  // NOLINT(*-vararg)
    if (file < 0) {
      std::perror("launcher: cannot open the file for stdout to append to");
      _exit(launch_failed);
    }
    move_descriptor(file, STDOUT_FILENO);
  }
}

// In the process that is about to become the command: lifts the limit on its stack's size, or,
// where the machine allows no process to be without one, raises it to the hard limit.
void lift_stack_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) {
    std::perror("launcher: cannot read the stack limit");
    _exit(launch_failed);
  }
  if (limit.rlim_cur == RLIM_INFINITY) {
    return;
  }
  const rlimit unlimited{RLIM_INFINITY, limit.rlim_max};
  const rlimit none_at_all{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_STACK, &unlimited) == 0 || setrlimit(RLIMIT_STACK, &none_at_all) == 0) {
    return;
  }
  const rlimit hard{limit.rlim_max, limit.rlim_max};
  if (limit.rlim_cur == limit.rlim_max || setrlimit(RLIMIT_STACK, &hard) != 0) {
    std::fputs(
        "launcher: the stack limit is already at its hard limit, which only a privileged "
        "process can raise\n",
        stderr);
    _exit(launch_failed);
  }
}

// Returns the file that execvp would start for `command`: the command itself where it names a
// path, else the first executable file of that name in a folder on the launcher's own PATH.
std::string path_of(const char* command) {
  std::string name = command;
  const char* folders = std::getenv("PATH");
  if (name.find('/') != std::string::npos || folders == nullptr) {
    return name;
  }
  const std::string path = folders;
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t end = path.find(':', from);
    end = end == std::string::npos ? path.size() : end;
    // An empty entry is the working directory.
    std::string file = end == from ? "." : path.substr(from, end - from);
    file += '/';
    file += name;
    if (access(file.c_str(), X_OK) == 0) {
      return file;
    }
    from = end + 1;
  }
  return name;
}

// In the process that is about to become the command: sets up what it asks for and becomes it.
[[noreturn]] void become_command(const request<char>& r, const descriptors& d, char* const* argv) {
  set_up_streams(r, d);
  if (r.ignore_sigpipe) {
    // An ignored signal stays ignored across exec, in the command and in what it starts.
    std::signal(SIGPIPE, SIG_IGN);
  }
  if (r.unlimited_stack) {
    lift_stack_limit();
  }
  // Made, entered and removed, so that the command starts in a directory that is gone.
  if (r.deleted_directory != nullptr &&
      (mkdir(r.deleted_directory, S_IRWXU) != 0 || chdir(r.deleted_directory) != 0 ||
       rmdir(r.deleted_directory) != 0)) {
    std::perror("launcher: cannot start in a deleted directory");
    _exit(launch_failed);
  }
  // execvp takes the command's path apart from its argv, whose first element may be another name.
  std::vector<char*> arguments;
  for (char* const* arg = &argv[r.command]; *arg != nullptr; ++arg) {
    arguments.push_back(*arg);
  }
  arguments.push_back(nullptr);
  if (r.argv0 != nullptr) {
    arguments[0] = r.argv0;
  }
  if (r.empty_environment) {
    // Found on the launcher's own PATH, which the command does not get.
    std::array<char*, 1> no_variables{nullptr};
    const std::string command = path_of(argv[r.command]);
    execve(command.c_str(), arguments.data(), no_variables.data());
  } else {
    execvp(argv[r.command], arguments.data());
  }
  std::perror("launcher: cannot start the command");
  _exit(launch_failed);
}

// Waits for the command and returns its exit status; a command ended by a signal ends the
// launcher by the same signal.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      fail("cannot wait for the command");
    }
  }
  if (WIFSIGNALED(status)) {
    // The same end for the launcher, without a core file of its own.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(WTERMSIG(status), SIG_DFL);
    std::raise(WTERMSIG(status));
  }
  return WEXITSTATUS(status);
}

int launch(const request<char>& r, char* const* argv) {
  const descriptors d = make_descriptors(r);
  const pid_t child = fork();
  if (child < 0) {
    fail("cannot start a process");
  }
  if (child == 0) {
    become_command(r, d, argv);
  }
  if (r.in == input::open_pipe) {
    close(d.stdin_pipe[0]);
  }
  if (r.out == output::reader_gone) {
    close(d.stdout_pipe[1]);
  }
  if (r.out == output::terminal) {
    copy_terminal(d.controller);
  }
  const int status = wait_for(child);
  if (d.controller >= 0) {
    close(d.controller);
  }
  return status;
}

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The arguments as Windows passed them, in UTF-16, so that no path is lost to a code page.
  static_cast<void>(argc);
  static_cast<void>(argv);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) {
    fail("cannot read the command line");
  }
  return launch(parse(count, arguments), count, arguments);
#else
  return launch(parse(argc, argv), argv);
#endif
}
