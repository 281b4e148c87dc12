// Starts a command with what a test case asks of its stdin, its stdout and SIGPIPE, none of which
// CMake's execute_process can set up: stdin closed, or a pipe that stays open and delivers
// nothing; stdout closed, or a pipe whose reader has gone before the command starts; SIGPIPE
// ignored. It is a program of the machine that runs the tests, and the command it starts is the
// program under test or the emulator that runs it. Its exit status is the command's; a command
// ended by a signal ends it by the same signal.
//
// Usage: launcher [--stdin=closed|open-pipe] [--stdout=closed|reader-gone] [--ignore-sigpipe]
//                 -- COMMAND [ARGUMENT...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace {

enum class input : std::uint8_t { inherited, closed, open_pipe };
enum class output : std::uint8_t { inherited, closed, reader_gone };

struct request {
  input in = input::inherited;
  output out = output::inherited;
  bool ignore_sigpipe = false;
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

// Returns whether the argument `arg`, of whatever character type, is the ASCII text `text`.
template <typename Char>
bool is(const Char* arg, const char* text) {
  for (; *arg != 0 && *text != 0; ++arg, ++text) {
    if (*arg != static_cast<Char>(*text)) {
      return false;
    }
  }
  return *arg == 0 && *text == 0;
}

// Returns what the arguments ask for; ends the launcher when they ask for nothing it knows.
template <typename Char>
request parse(int argc, Char* const* argv) {
  request r;
  for (int i = 1; i < argc; ++i) {
    const Char* arg = argv[i];
    if (is(arg, "--")) {
      r.command = i + 1;
      break;
    }
    if (is(arg, "--stdin=closed")) {
      r.in = input::closed;
    } else if (is(arg, "--stdin=open-pipe")) {
      r.in = input::open_pipe;
    } else if (is(arg, "--stdout=closed")) {
      r.out = output::closed;
    } else if (is(arg, "--stdout=reader-gone")) {
      r.out = output::reader_gone;
    } else if (is(arg, "--ignore-sigpipe")) {
      r.ignore_sigpipe = true;
    } else {
      fail(
          "unknown option; usage: launcher [--stdin=closed|open-pipe] "
          "[--stdout=closed|reader-gone] [--ignore-sigpipe] -- COMMAND [ARGUMENT...]");
    }
  }
  if (r.command == 0 || r.command >= argc) {
    fail("no command after --");
  }
  return r;
}

#ifdef _WIN32

// Appends `arg` to the command line `line`, quoted so that the C runtime's parsing of a command
// line gives it back unchanged: an empty argument, or one with blanks or quotes, in quotes, with
// the backslashes before a quote doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) {
    line += L' ';
  }
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Returns a handle the command can inherit as one of its standard handles.
HANDLE inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

int launch(const request& r, int argc, wchar_t* const* argv) {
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
  }

  std::wstring line;
  for (int i = r.command; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (i == r.command) {
      // CMake writes paths with forward slashes.
      for (wchar_t& c : arg) {
        c = c == L'/' ? L'\\' : c;
      }
    }
    append_argument(line, arg);
  }
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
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

int launch(const request& r, char* const* argv) {
  int stdin_pipe[2] = {-1, -1};
  if (r.in == input::open_pipe && pipe(stdin_pipe) != 0) {
    fail("cannot make a pipe for stdin");
  }
  int stdout_pipe[2] = {-1, -1};
  if (r.out == output::reader_gone) {
    if (pipe(stdout_pipe) != 0) {
      fail("cannot make a pipe for stdout");
    }
    // Gone before the command starts, so no read can ever race its writes.
    close(stdout_pipe[0]);
  }

  const pid_t child = fork();
  if (child < 0) {
    fail("cannot start a process");
  }
  if (child == 0) {
    if (r.in == input::closed) {
      close(STDIN_FILENO);
    } else if (r.in == input::open_pipe) {
      // Only the launcher holds the writer: the command must not keep its own stdin open.
      close(stdin_pipe[1]);
      move_descriptor(stdin_pipe[0], STDIN_FILENO);
    }
    if (r.out == output::closed) {
      close(STDOUT_FILENO);
    } else if (r.out == output::reader_gone) {
      move_descriptor(stdout_pipe[1], STDOUT_FILENO);
    }
    if (r.ignore_sigpipe) {
      // An ignored signal stays ignored across exec, in the command and in what it starts.
      std::signal(SIGPIPE, SIG_IGN);
    }
    execvp(argv[r.command], &argv[r.command]);
    std::perror("launcher: cannot start the command");
    _exit(launch_failed);
  }

  if (r.in == input::open_pipe) {
    close(stdin_pipe[0]);
  }
  if (r.out == output::reader_gone) {
    close(stdout_pipe[1]);
  }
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
