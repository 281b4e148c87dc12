// The judge of a trace against the allow-list, shown recorded runs of ptrmap (traces/) on C
// libraries that this machine need not have: glibc's, and musl's, dynamic and static. It must
// allow each, and refuse each with one call planted that a program reading nothing never makes.
#include "system_calls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "row_name.h"

#ifndef RUNNER_TRACES_DIR
#error "RUNNER_TRACES_DIR must name the folder of the recorded traces, tests/runner/traces"
#endif

namespace runner {
namespace {

// A program whose run a trace records: its path, whether it names a dynamic loader, and the
// libraries it needs, and those they need in turn, as its ELF files would say.
struct program {
  // The judge wants the trace's first call to be a successful execve of this very path, so the
  // traces written by hand in the rows below spell it exactly as it stands here.
  std::string path;
  // Decides whether a loader's own doings are allowed. The rows below have a read of
  // /etc/ld-musl-x86_64.path and a probe of /etc/ld.so.preload refused for a program where this is
  // false.
  bool dynamic;
  // File names without folders. Since judge() by default reports that no library needs another,
  // the list has to hold the whole closure; a library left out would have its open refused.
  std::vector<std::string> needed;
};

// The order here is not the order of loading: the recorded run maps libgcc_s and libc before libm,
// and the expected lines below follow the trace, not this list.
const program glibc{
    "/usr/local/bin/ptrmap", true, {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6"}};
// musl's C library and its loader are one file, which the kernel maps as the program starts. So
// libc.musl-x86_64.so.1 is needed here and yet absent from the libraries that the rows below
// expect to be mapped.
const program musl{
    "/usr/local/bin/ptrmap", true, {"libstdc++.so.6", "libgcc_s.so.1", "libc.musl-x86_64.so.1"}};
// It shares its path with the dynamic programs but needs no library, so it also serves the short
// traces written out by hand, which hold no loader's calls.
const program musl_static{"/usr/local/bin/ptrmap", false, {}};
// strace cuts a string at 32 bytes, which may cut a path between its brackets.
const program in_brackets{"/tmp/my [1]/ptrmap", false, {}};

// The trace traces/<name>.calls, of a run of ptrmap.
std::string recorded(const std::string& name) {
  // Read in binary, so that the bytes reach the judge as strace wrote them on any host; the
  // refusals are compared with whole lines of the trace.
  const std::string path = std::string(RUNNER_TRACES_DIR) + "/" + name + ".calls";
  std::ifstream in(path, std::ios::binary);
  // This fails the test but does not end it: a file that cannot be opened reads as an empty
  // string, and the judge then refuses an empty trace as well. The path in the message tells that
  // failure from a fault of the judge.
  EXPECT_TRUE(in) << "no trace " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A trace to judge: traces/<recorded>.calls with `line` put before its first line that matches
// the pattern `before` (as it is, without a line), or, without `recorded`, `line` alone.
struct trace_source {
  // A name in traces/ without its folder or ending. When it is empty, `before` is not looked at.
  std::string recorded;
  // Into a recorded trace this goes without a line end, which trace_of adds. Standing alone it is
  // the whole trace, perhaps of several lines, and must bring its own line ends.
  std::string line;
  // An ECMAScript pattern, so a call's opening parenthesis has to be escaped. It is searched for
  // in one line at a time, and ^ therefore stands for the start of any line of the trace.
  std::string before;
};

// Copies the recorded trace line by line and slips the planted line in on the way, so that every
// recorded line stays as it was and in its order. What the judge then says differently can come
// only from the plant.
std::string trace_of(const trace_source& source) {
  // This comes before any file is read. With `line` empty too, the result is the empty trace that
  // the row "empty" wants judged.
  if (source.recorded.empty()) {
    return source.line;
  }
  std::string trace = recorded(source.recorded);
  // Leaves before the pattern is compiled: a row without a line has an empty pattern, which would
  // match the very first line.
  if (source.line.empty()) {
    return trace;
  }
  const std::regex before(source.before);
  std::string planted;
  bool done = false;
  // `at` is the start of the line in hand. Each turn moves it to `end`, which is at least one byte
  // further, so the loop ends for a trace of any shape.
  for (std::size_t at = 0; at < trace.size();) {
    std::size_t end = trace.find('\n', at);
    // The line keeps its line end, and a last line without one runs to the end of the text. For
    // "a\nb" the first turn finds the line end at 1 and takes bytes 0 to 2, "a\n"; the second
    // finds none and takes "b".
    end = end == std::string::npos ? trace.size() : end + 1;
    const std::string line = trace.substr(at, end - at);
    // `done` keeps the plant to the first match. Patterns such as "otto" or a close of descriptor
    // 4 may fit several lines, and a second plant would add a second refusal and raise the counts.
    if (!done && std::regex_search(line, before)) {
      planted += source.line + "\n";
      done = true;
    }
    planted += line;
    at = end;
  }
  // A pattern that no longer fits its trace, after a new recording for instance, would leave the
  // trace unchanged. Without this check a refused row would then only show that nothing was
  // refused, not why.
  EXPECT_TRUE(done) << "no line of " << source.recorded << " matches " << source.before;
  return planted;
}

// Both results of one run of the judge, kept together so that a test can check the refusals and
// the measurements of the same pass. `failures` is empty when every call was allowed.
struct judged {
  calls_measured measured;
  std::string failures;
};

// The default answer for what a library needs in turn. It looks at no file, so the outcome depends
// on the program's own list and not on the libraries of the machine that runs the tests.
std::vector<std::string> needs_nothing(const std::string& /*path*/) { return {}; }

// Each call has a verdict of its own, so refusals of one trace cannot show up in the next. The
// failures are read only after the judge has returned, since it adds to the verdict as it goes.
judged judge(
    const std::string& trace, const program& p,
    const std::function<std::vector<std::string>(const std::string&)>& needed_of = needs_nothing) {
  verdict v;
  judged got;
  got.measured = judge_system_calls(trace, p.path, p.dynamic, p.needed, needed_of, v);
  got.failures = v.failures();
  return got;
}

// The refusal of `line`, as the judge records it.
std::string refusal(const std::string& why, const std::string& line) {
  // The leading line end and two spaces belong to each refusal as the verdict lists it, so several
  // refusals are expected by joining these strings with +. `line` is given without its own line
  // end, even where the trace has one.
  return "\n  system call not allowed (" + why + "): " + line;
}

// One trace that must pass. `of` points at one of the programs above, which live as long as the
// test program, so the rows can be copied freely.
struct allowed_row {
  const char* name;
  const program* of;
  trace_source trace;
  // Compared whole, so it pins the number of calls, the number of kinds, and the libraries in the
  // order in which the trace maps them.
  const char* measured;
};

// googletest prints a failing parameter with this operator, and would otherwise dump the struct's
// bytes. It is found by the type's namespace, so it has to stay in the same namespace as the row.
std::ostream& operator<<(std::ostream& out, const allowed_row& row) { return out << row.name; }

class SystemCallsAllowed : public testing::TestWithParam<allowed_row> {};

// The two checks belong together: the measured line speaks of a trace that was allowed, so it
// means something only beside an empty list of failures. Both are EXPECT, so that a failing row
// shows its refusals and its counts at once.
TEST_P(SystemCallsAllowed, EveryCallAndMeasuresTheRun) {
  const judged got = judge(trace_of(GetParam().trace), *GetParam().of);
  EXPECT_EQ(got.failures, "");
  EXPECT_EQ(calls_measured_line(got.measured), GetParam().measured);
}

// Marks the place where musl's stdio asks for stdout's size, ahead of its first write. A line
// planted here comes just before the C library's own question.
const char* const musl_question = "^4242 ioctl\\(1, TIOCGWINSZ, ";
// The glibc run's first line of output. By then the loader has closed the libraries it opened, so
// descriptor 4 counts as no library's, and a plant here is judged as a call of the running
// program.
const char* const glibc_first_write = R"(^4242 write\(1, "willi)";

// The recorded runs come first, unchanged, and give the counts that the other rows build on. A
// plant adds one call, and a kind only when its name is new: gettid turns 68 of 20 into 69 of 21,
// while a second sort of write makes it 69 of 20. The same way musl_static goes from 12 of 8 to 13
// of 9. The last rows name no recording, and count just the lines they spell out.
INSTANTIATE_TEST_SUITE_P(
    Traces, SystemCallsAllowed,
    testing::Values(
        allowed_row{
            "glibc",
            &glibc,
            {"glibc", "", ""},
            "system calls: 68, of 20 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        allowed_row{
            "musl",
            &musl,
            {"musl", "", ""},
            "system calls: 40, of 13 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1)"},
        allowed_row{"musl_static",
                    &musl_static,
                    {"musl_static", "", ""},
                    "system calls: 12, of 8 kinds, each allowed (libraries mapped: none)"},
        // What other C libraries, or glibc on a terminal, ask as they start or pick a buffering.
        allowed_row{
            "stdout_is_a_terminal",
            &glibc,
            {"glibc", "4242 ioctl(1, TCGETS, {c_iflag=ICRNL|IXON, ...}) = 0", glibc_first_write},
            "system calls: 69, of 21 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        allowed_row{
            "stdout_statx",
            &glibc,
            {"glibc",
             R"(4242 statx(1, "", AT_STATX_SYNC_AS_STAT|AT_EMPTY_PATH, STATX_BASIC_STATS, )"
             "{stx_mask=STATX_BASIC_STATS}) = 0",
             "^4242 newfstatat\\(1, "},
            "system calls: 69, of 21 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        allowed_row{
            "stack_limit_read",
            &glibc,
            {"glibc",
             "4242 getrlimit(RLIMIT_STACK, {rlim_cur=8192*1024, "
             "rlim_max=RLIM64_INFINITY}) = 0",
             "^4242 prlimit64"},
            "system calls: 69, of 21 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        allowed_row{
            "mmap2",
            &glibc,
            {"glibc",
             "4242 mmap2(NULL, 8192, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, "
             "0) = 0xf7f00000",
             glibc_first_write},
            "system calls: 69, of 21 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        allowed_row{
            "gettid",
            &glibc,
            {"glibc", "4242 gettid()                          = 4242", glibc_first_write},
            "system calls: 69, of 21 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        // A string that holds ") = " ends no call.
        allowed_row{
            "stderr_write_of_a_result",
            &glibc,
            {"glibc", R"(4242 write(2, "a) = b\n", 7)      = 7)", glibc_first_write},
            "system calls: 69, of 20 kinds, each allowed (libraries mapped: libstdc++.so.6, "
            "libgcc_s.so.1, libc.so.6, libm.so.6)"},
        // A statically linked glibc program asks for its own path as it starts.
        allowed_row{
            "static_own_path",
            &musl_static,
            {"musl_static",
             R"(4242 readlink("/proc/self/exe", "/usr/local/bin/ptrmap", 4096) = 21)", "^4242 brk"},
            "system calls: 13, of 9 kinds, each allowed (libraries mapped: none)"},
        allowed_row{"static_own_path_at",
                    &musl_static,
                    {"musl_static",
                     R"(4242 readlinkat(AT_FDCWD, "/proc/self/exe", "/usr/local/bin/ptrmap", )"
                     "4096) = 21",
                     "^4242 brk"},
                    "system calls: 13, of 9 kinds, each allowed (libraries mapped: none)"},
        // The call's result follows the last ") = ": its arguments may hold one.
        allowed_row{"arguments_holding_a_result",
                    &musl_static,
                    {"",
                     R"(4242 execve("/usr/local/bin/ptrmap", ["ptrmap", "x) = -1"], )"
                     "0x7ffe1b3a6d18 /* 12 vars */) = 0\n"
                     "4242 exit_group(0)                     = ?\n",
                     ""},
                    "system calls: 2, of 2 kinds, each allowed (libraries mapped: none)"},
        allowed_row{"path_cut_between_brackets",
                    &in_brackets,
                    {"",
                     R"(4242 execve("/tmp/my [1]/ptrmap", ["/tmp/my ["...], 0x7ffe1b3a6d18 /* 12 )"
                     "vars */) = 0\n"
                     "4242 writev(1, [{iov_base=\"willi: 9.9\\n\", iov_len=11}], 1) = 11\n"
                     "4242 exit_group(0)                     = ?\n",
                     ""},
                    "system calls: 3, of 3 kinds, each allowed (libraries mapped: none)"}),
    row_name<allowed_row>);

// One trace that must be refused, with the exact words. The text is a std::string because
// refusal() puts it together at run time, unlike the literals of an allowed row.
struct refused_row {
  const char* name;
  const program* of;
  trace_source trace;
  std::string failures;  // each refusal, as the judge records it
};

std::ostream& operator<<(std::ostream& out, const refused_row& row) { return out << row.name; }

class SystemCallsRefused : public testing::TestWithParam<refused_row> {};

// The whole text is compared, not searched, so a row checks two things: the planted call is
// refused for the reason given, and no recorded call around it is refused along with it.
TEST_P(SystemCallsRefused, TheCallInItsWords) {
  EXPECT_EQ(judge(trace_of(GetParam().trace), *GetParam().of).failures, GetParam().failures);
}

// A planted line, refused as `why`.
refused_row planted(const char* name, const program& of, const char* trace, const std::string& line,
                    const char* before, const std::string& why) {
  // The same `line` is planted and expected back, so the two cannot drift apart. `of` is kept by
  // address and must therefore be one of the programs above, never a temporary. It fits a plant
  // that causes exactly one refusal; rows with two, or with a trace of their own, are written out
  // in braces.
  return {name, &of, {trace, line, before}, refusal(why, line)};
}

// The question musl's stdio asks, as a traced run on a file shows it, of descriptor `fd`.
std::string size_question(const char* fd) {
  // The answer is the same for every descriptor, that of a file which is no terminal. The rows
  // built on it thus differ only in the descriptor and the place of the question, and those two
  // must decide the refusal.
  return std::string("4242 ioctl(") + fd +
         ", TIOCGWINSZ, 0x7ffc59737b40) = -1 ENOTTY (Inappropriate ioctl for device)";
}

// Expected where the line after the question is anything but a write to stdout, and also where the
// trace ends with the question, as in stdout_size_asked_last.
const std::string size_without_a_write = "stdout's size asked, and no write to stdout right after";
// Expected of a question that comes too late. In musl_stdout_size_twice the planted question is
// refused because another question follows it, and the C library's own, until then allowed, is now
// the second and gets this refusal.
const std::string size_again = "stdout's size asked again, or after a write to it";
// The tail of a reason, joined to the descriptor's number: "descriptor 0" and this give the text
// for a read of stdin.
const std::string no_descriptor_of_its = ", which is neither stdout, stderr nor a library's";
// Only the opening of a line: the rows add the flags and the result. One adds O_RDWR for a program
// with a loader, the other a plain read for a program without, so that each breaks a single rule
// about the same path.
const std::string ld_musl_path = R"(4242 open("/etc/ld-musl-x86_64.path", )";
// Between libstdc++'s close and the next library's open, descriptor 4 is no library's.
const char* const libstdcxx_closed = R"(^4242 openat\(AT_FDCWD, "/lib/x86_64-linux-gnu/libgcc_s)";

// The place of a plant matters as much as its words, because what a descriptor means changes along
// the trace. A write to 4 just before the first close of 4 is refused as "not a read of a
// library"; a dup2 of 4 before the first output is refused because 4 is then no library's. When a
// row is moved to another place, its reason may have to change with it.
std::vector<refused_row> refused_rows() {
  // It names the program's own path and succeeds, just as the first call of a trace must. What is
  // wrong with it is only that it comes second, so the row shows that a program may not start even
  // itself again.
  const std::string other_execve =
      R"(4242 execve("/usr/local/bin/ptrmap", ["ptrmap"], 0x7ffe696c4f80 /* 50 vars */) = 0)";
  // The reasons are the judge's own wording, so a change of its messages has to be made here too.
  // The rows at the end hold traces with a bad start, where "an empty trace" stands in for the
  // line that is not there.
  return {
      // A question of the program's own about stdout's size, before the C library's or after a
      // write; and about another descriptor's.
      planted("glibc_stdout_size", glibc, "glibc", size_question("1"), "^4242 newfstatat\\(1, ",
              size_without_a_write),
      {"musl_stdout_size_twice",
       &musl,
       {"musl", size_question("1"), musl_question},
       refusal(size_without_a_write, size_question("1")) + refusal(size_again, size_question("1"))},
      planted("musl_stdout_size_after_a_write", musl, "musl", size_question("1"), "otto",
              size_again),
      planted("musl_stdin_size", musl, "musl", size_question("0"), musl_question,
              "descriptor 0" + no_descriptor_of_its),
      planted("musl_stderr_size", musl, "musl", size_question("2"), musl_question,
              "not a write to stderr"),
      {"stdout_size_asked_last",
       &musl_static,
       {"",
        "4242 execve(\"/usr/local/bin/ptrmap\", [\"ptrmap\"], 0x7ffe1b3a6d18 /* 12 vars */) = 0\n" +
            size_question("1") + "\n",
        ""},
       refusal(size_without_a_write, size_question("1"))},
      // Paths.
      planted("musl_file_opened", musl, "musl",
              R"(4242 open("/etc/passwd", O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3)", musl_question,
              "a path that names no library of the program's"),
      // A path whose folders lead out of /etc is none of the loader's files.
      planted("musl_loader_file_elsewhere", musl, "musl",
              R"(4242 open("/etc/ld-musl-x/../../tmp/x.path", O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3)",
              musl_question, "a path that names no library of the program's"),
      planted("musl_loader_file_written", musl, "musl",
              ld_musl_path + "O_RDWR|O_LARGEFILE|O_CLOEXEC) = 3", musl_question, "a path opened"),
      // A statically linked program has no loader to look for its libraries.
      planted(
          "musl_static_loader_file", musl_static, "musl_static",
          ld_musl_path + "O_RDONLY|O_LARGEFILE|O_CLOEXEC) = -1 ENOENT (No such file or directory)",
          musl_question, "a path opened"),
      planted("static_preload_probe", musl_static, "musl_static",
              R"(4242 access("/etc/ld.so.preload", R_OK) = -1 ENOENT (No such file or directory))",
              "^4242 brk", "a path tested"),
      planted("path_tested", glibc, "glibc", R"(4242 access("/etc/passwd", R_OK) = 0)",
              glibc_first_write, "a path tested"),
      planted("path_stat_ed", glibc, "glibc",
              R"(4242 newfstatat(AT_FDCWD, "/etc/localtime", {st_mode=S_IFREG|0644, st_size=114, )"
              "...}, 0) = 0",
              glibc_first_write, "a path stat-ed, tested or read"),
      planted("dynamic_own_path", glibc, "glibc",
              R"(4242 readlink("/proc/self/exe", "/usr/local/bin/ptrmap", 4096) = 21)",
              glibc_first_write, "a path stat-ed, tested or read"),
      planted("library_unreadable", musl, "musl",
              R"(4242 open("/usr/lib/libstdc++.so.6", O_RDONLY|O_LARGEFILE|O_CLOEXEC) = -1 EACCES )"
              "(Permission denied)",
              R"(^4242 open\("/usr/lib/libstdc)",
              "a library opened, that fails otherwise than by "
              "being missing"),
      planted("library_opened_to_write", glibc, "glibc",
              R"(4242 openat(AT_FDCWD, "/lib/x86_64-linux-gnu/libm.so.6", O_RDWR|O_CLOEXEC) = 5)",
              glibc_first_write, "a path opened"),
      planted("file_created", glibc, "glibc",
              R"(4242 openat(AT_FDCWD, "/tmp/libm.so.6", O_WRONLY|O_CREAT|O_TRUNC, 0644) = 5)",
              glibc_first_write, "a path opened"),
      // Descriptors: stdin, another file's, a library's written or kept past its close.
      planted("stdin_read", glibc, "glibc", R"(4242 read(0, "", 4096)                   = 0)",
              glibc_first_write, "descriptor 0" + no_descriptor_of_its),
      planted("descriptor_3_written", glibc, "glibc",
              R"(4242 write(3, "willi: 9.9\n", 11)      = 11)", glibc_first_write,
              "descriptor 3" + no_descriptor_of_its),
      planted("library_written", glibc, "glibc", R"(4242 write(4, "x", 1)                   = 1)",
              "^4242 close\\(4\\)", "not a read of a library"),
      planted("library_mapped_after_its_close", glibc, "glibc",
              "4242 mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, 4, 0) = 0x7f8505826000",
              libstdcxx_closed, "a mapping of no library of the program's"),
      planted("library_duplicated", glibc, "glibc", "4242 dup2(4, 1)                          = 1",
              glibc_first_write, "descriptor 4" + no_descriptor_of_its),
      planted("stdout_closed", glibc, "glibc", "4242 close(1)                          = 0",
              glibc_first_write, "not a write to stdout, or a question about it"),
      planted("stdout_sought", glibc, "glibc", "4242 lseek(1, 0, SEEK_CUR)                = 0",
              glibc_first_write, "not a write to stdout, or a question about it"),
      planted("stdout_path_stat_ed", glibc, "glibc",
              R"(4242 newfstatat(1, "x", {st_mode=S_IFREG|0644, st_size=0, ...}, 0) = 0)",
              glibc_first_write, "not a write to stdout, or a question about it"),
      planted("stderr_is_a_terminal", glibc, "glibc",
              "4242 ioctl(2, TCGETS, {c_iflag=ICRNL|IXON, ...}) = 0", glibc_first_write,
              "not a write to stderr"),
      // Mappings.
      planted("file_mapped", glibc, "glibc",
              "4242 mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, 5, 0) = 0x7f8505826000",
              glibc_first_write, "a mapping of no library of the program's"),
      planted("library_mapped_shared", glibc, "glibc",
              "4242 mmap(NULL, 4096, PROT_READ|PROT_WRITE, MAP_SHARED, 4, 0) = 0x7f8505826000",
              "^4242 close\\(4\\)", "a mapping of no library of the program's"),
      planted("anonymous_with_a_descriptor", glibc, "glibc",
              "4242 mmap(NULL, 8192, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, 3, 0) = "
              "0x7f8505835000",
              glibc_first_write, "a mapping of no library of the program's"),
      planted("mapping_unread", glibc, "glibc", "4242 mmap(NULL, 8192) = 0x7f8505835000",
              glibc_first_write, "a mapping of no library of the program's"),
      // Processes, waits, the world.
      planted("clone", glibc, "glibc",
              "4242 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD, "
              "child_tidptr=0x7f8505825710) = 4243",
              glibc_first_write, "a process or a thread created"),
      planted("second_execve", glibc, "glibc", other_execve, glibc_first_write,
              "a process or a thread created"),
      planted("futex_wait", glibc, "glibc",
              "4242 futex(0x7f850581773c, FUTEX_WAIT_PRIVATE, 2, NULL) = 0", glibc_first_write,
              "a wait"),
      planted("futex_wake_timed", glibc, "glibc",
              "4242 futex(0x7f850581773c, FUTEX_WAKE_PRIVATE|FUTEX_CLOCK_REALTIME, 1) = 0",
              glibc_first_write, "a wait"),
      planted("sleep", glibc, "glibc",
              "4242 clock_nanosleep(CLOCK_REALTIME, 0, {tv_sec=1, tv_nsec=0}, 0x7ffc59737b40) = 0",
              glibc_first_write, "a sleep or a wait"),
      planted("wait4", glibc, "glibc",
              "4242 wait4(-1, NULL, 0, NULL)             = -1 ECHILD (No child processes)",
              glibc_first_write, "a sleep or a wait"),
      planted("epoll_wait", glibc, "glibc", "4242 epoll_wait(3, [], 1, 0)             = 0",
              glibc_first_write, "a sleep or a wait"),
      planted("socket", glibc, "glibc",
              "4242 socket(AF_UNIX, SOCK_STREAM|SOCK_CLOEXEC|SOCK_NONBLOCK, 0) = 3",
              glibc_first_write, "a socket"),
      planted("getcwd", glibc, "glibc", R"(4242 getcwd("/tmp", 4096)              = 5)",
              glibc_first_write, "not a call of a program that reads nothing"),
      planted("uname", glibc, "glibc", R"(4242 uname({sysname="Linux", nodename="box", ...}) = 0)",
              glibc_first_write, "not a call of a program that reads nothing"),
      planted("stack_limit_set", glibc, "glibc",
              "4242 prlimit64(0, RLIMIT_STACK, {rlim_cur=16384*1024, rlim_max=RLIM64_INFINITY}, "
              "NULL) = 0",
              glibc_first_write, "a limit set, or another process's"),
      planted("another_process_limit", glibc, "glibc",
              "4242 prlimit64(4243, RLIMIT_STACK, NULL, {rlim_cur=8192*1024, "
              "rlim_max=RLIM64_INFINITY}) = 0",
              glibc_first_write, "a limit set, or another process's"),
      planted("other_limit_read", glibc, "glibc",
              "4242 getrlimit(RLIMIT_NOFILE, {rlim_cur=1024, rlim_max=4096}) = 0",
              glibc_first_write, "not a call of a program that reads nothing"),
      // Lines that are no finished call.
      planted("unfinished", glibc, "glibc", "4242 read(4,  <unfinished ...>", glibc_first_write,
              "not a call that ended"),
      planted("signal", glibc, "glibc",
              "4242 --- SIGPIPE {si_signo=SIGPIPE, si_code=SI_USER, si_pid=4242, si_uid=1000} ---",
              glibc_first_write, "not a call that ended"),
      // A semicolon is a byte like another: the line is named as strace wrote it.
      planted("semicolon", glibc, "glibc", R"(4242 write(3, "a;b\n", 4)                = 4)",
              glibc_first_write, "descriptor 3" + no_descriptor_of_its),
      // The start.
      {"empty", &glibc, {"", "", ""}, refusal("not even the program's execve", "an empty trace")},
      {"first_call_another_program",
       &musl_static,
       {"", "4242 execve(\"/bin/sh\", [\"sh\"], 0x7ffe1b3a6d18 /* 12 vars */) = 0\n", ""},
       refusal("the first call must be the program's own execve",
               R"(4242 execve("/bin/sh", ["sh"], 0x7ffe1b3a6d18 /* 12 vars */) = 0)")},
      {"first_execve_failed",
       &musl_static,
       {"",
        R"(4242 execve("/usr/local/bin/ptrmap", ["ptrmap"], 0x7ffe1b3a6d18 /* 12 vars */) = -1 )"
        "ENOENT (No such file or directory)\n",
        ""},
       refusal("the first call must be the program's own execve",
               R"(4242 execve("/usr/local/bin/ptrmap", ["ptrmap"], 0x7ffe1b3a6d18 /* 12 vars */) )"
               "= -1 ENOENT (No such file or directory)")},
      {"first_call_no_execve",
       &musl_static,
       {"", "4242 brk(NULL)                         = 0x1b1c000\n", ""},
       refusal("the first call must be the program's own execve",
               "4242 brk(NULL)                         = 0x1b1c000")},
  };
}

// The rows are built by a function, so they are handed over as one vector; each still becomes a
// test of its own, and one failing row does not hide the next.
INSTANTIATE_TEST_SUITE_P(Traces, SystemCallsRefused, testing::ValuesIn(refused_rows()),
                         row_name<refused_row>);

// What a library needs in turn, read from its file, is the loader's to open next.
TEST(SystemCalls, LibrariesThatLibrariesNeed) {
  // Only the first library is listed. The other three that the recorded run opens can be allowed
  // only through what `needed_of` answers.
  const program needs_one{glibc.path, true, {"libstdc++.so.6"}};
  std::vector<std::string> asked;
  // Notes each path it is asked about and gives an answer for libstdc++ alone. The names come back
  // in another order than the trace opens them, which shows that the judge takes them as a set of
  // what may be opened, not as a sequence.
  const judged got = judge(recorded("glibc"), needs_one, [&asked](const std::string& path) {
    asked.push_back(path);
    return path == "/lib/x86_64-linux-gnu/libstdc++.so.6"
               ? std::vector<std::string>{"libm.so.6", "libc.so.6", "libgcc_s.so.1"}
               : std::vector<std::string>{};
  });
  EXPECT_EQ(got.failures, "");
  // The order of the trace, although the answer above named libm first.
  EXPECT_EQ(got.measured.libraries, (std::vector<std::string>{"libstdc++.so.6", "libgcc_s.so.1",
                                                              "libc.so.6", "libm.so.6"}));
  // Each library is asked about once, by the full path that the loader opened, in the order of
  // opening. libgcc_s can be allowed only if libstdc++'s needs were asked for before its open was
  // judged.
  EXPECT_EQ(asked,
            (std::vector<std::string>{
                "/lib/x86_64-linux-gnu/libstdc++.so.6", "/lib/x86_64-linux-gnu/libgcc_s.so.1",
                "/lib/x86_64-linux-gnu/libc.so.6", "/lib/x86_64-linux-gnu/libm.so.6"}));

  // The counterpart: with nothing needed in turn, the open of libgcc_s must be refused. This has
  // to equal the recorded line byte for byte.
  const std::string libgcc =
      R"(4242 openat(AT_FDCWD, "/lib/x86_64-linux-gnu/libgcc_s.so.1", O_RDONLY|O_CLOEXEC) = 4)";
  // Searched for, not compared whole, because libc and libm are missing from the list as well, so
  // this is not the only refusal to expect.
  EXPECT_NE(judge(recorded("glibc"), needs_one)
                .failures.find(refusal("a path that names no library of the program's", libgcc)),
            std::string::npos);
}

// The program's file does not exist either. As the whole text is compared, the missing trace must
// be the one refusal, with nothing added about a program that cannot be read. The measurements are
// left unused, since nothing was measured.
TEST(SystemCalls, NoTrace) {
  verdict v;
  judge_system_calls_file("/nonexistent/ptrmap.calls", "/nonexistent/ptrmap", v);
  EXPECT_EQ(v.failures(), refusal("strace wrote none to /nonexistent/ptrmap.calls", "no trace"));
}

}  // namespace
}  // namespace runner
