// SPDX-License-Identifier: MIT
// Runs the built program as a user would: in a fresh directory, with the
// given standard input, and collects its bytes.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The program under test is the one this build made, unless the environment
// names another: STUDENT_TEST_PROGRAM its path, STUDENT_TEST_RUNNER the command
// words to start it with (for the Windows build under wine: "wine").
//
// A Windows build (a program whose name ends in ".exe") writes its output and
// "student.txt" through the C runtime's text mode, which ends every line with
// CRLF. run_in checks that every line feed came so, and hands the tests LF
// line ends, so that one set of expectations holds for both builds; a
// "student.txt" that the program left as the test wrote it is handed back as
// it is.
//
// A run with RunOptions::unprivileged also takes the assignments (NAME=VALUE,
// separated by spaces) of STUDENT_TEST_UNPRIVILEGED_ENV into its environment
// (for wine: a WINEPREFIX that belongs to the unprivileged user).
bool windows_build();

// The longest a test waits for something before it calls the program hung:
// `native` for a plain build, times the whole number STUDENT_TEST_SLOWDOWN
// where a runner or the sanitizers slow every run down (scripts/memcheck and
// the sanitize preset set it). Every wait of the harness ends as soon as what
// it waits for happens; this only bounds a program that never gets there, so
// it is generous: a loaded two-core machine must never reach it.
std::chrono::milliseconds hang_guard(std::chrono::milliseconds native = std::chrono::seconds(60));

// Why the runner keeps a program from being seen stopped by a signal it raises
// at itself (valgrind, the memory check's runner, does not stop it for its own
// SIGTSTP), or nothing when a stop can be seen.
std::optional<std::string> own_stop_unseen();

// Skips the current test when the program under test cannot be run on a
// pseudo-terminal (the Windows build: wine gives it no terminal, only its own
// console), saying so in the test's output.
#define SKIP_UNLESS_TERMINAL()                                                     \
  do {                                                                             \
    if (windows_build())                                                           \
      GTEST_SKIP() << "the Windows build has no pseudo-terminal: its console "     \
                      "commands go through the console API, not escape sequences"; \
  } while (false)

// Skips the current test for the Windows build, giving the reason.
#define SKIP_ON_WINDOWS_BUILD(why)                                 \
  do {                                                             \
    if (windows_build()) GTEST_SKIP() << "Windows build: " << why; \
  } while (false)

struct Outcome {
  std::string out;                        // standard output, byte for byte
  std::string err;                        // standard error, where collected (see Child)
  int status = -1;                        // exit status; -1 if it did not exit normally
  int signal = 0;                         // the signal that ended it; 0 if it exited
  std::optional<std::string> score_file;  // "student.txt" afterwards, if present
  long peak_memory_kb = 0;                // the program's largest resident set, in KiB
};

// What the system refuses the child, to show how the program copes. (It never
// dumps core: a signal that would leaves no file in the directory.)
struct RunOptions {
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a write past it fails with
  // EFBIG, as on a full disk. Standard output then goes through a pipe, which
  // the limit spares.
  std::optional<long long> file_size_limit;
  // With file_size_limit: SIGXFSZ left at its default action (the end of the
  // process), as a shell's `ulimit -f` leaves it, so that the program itself
  // must keep the limit from killing it.
  bool file_size_signal_default = false;
  // Run as user and group 65534 (nobody) when the tests run as root, so that
  // permission bits bind the child as they bind a user. The program started
  // is then a copy that user can reach wherever the build tree lies; a test
  // asks unprivileged_run_unavailable() first.
  bool unprivileged = false;
  // Cap the child's memory near this many megabytes (RLIMIT_AS; under
  // AddressSanitizer, which reserves far more address space, its
  // hard_rss_limit_mb instead).
  std::optional<long> memory_limit_mb;
  // RLIMIT_AS exactly, in KiB, for caps finer than a megabyte (not under
  // AddressSanitizer, whose shadow memory needs far more: a test skips there).
  std::optional<long> address_space_kb;
  // At most this many open files (RLIMIT_NOFILE), the three standard streams
  // included: the child starts with those alone open.
  std::optional<int> open_files_limit;
  // Standard output a pipe that nobody reads (its read end closed before the
  // program starts), with SIGPIPE at its default action: every write to it
  // fails or kills. `out` stays empty.
  bool output_unread = false;
  // The child is killed, and the test fails, when it runs longer than this
  // (times the slowdown of hang_guard): a guard against a hung program.
  std::chrono::milliseconds time_limit = std::chrono::seconds(120);
  // Standard input and output through pipes that are non-blocking on the
  // program's side, as another program may leave them: the input goes in
  // pieces of `in_piece` bytes with `pause` after each, and the output, in a
  // pipe of one page, is read `out_piece` bytes at a time with the same pause.
  struct SlowPipes {
    std::size_t in_piece = 16;
    std::size_t out_piece = 1024;
    std::chrono::milliseconds pause{5};
  };
  std::optional<SlowPipes> slow_pipes;
  // Called in the test while the program runs, with its process id (to wait
  // for a moment and send a signal, say). The program is waited for after it.
  std::function<void(pid_t)> meanwhile;
  // Typed only once `meanwhile` has returned: standard input is then a pipe
  // that holds the run's input and, after `meanwhile`, this. Until then the
  // program waits for it (see waiting_for_input). Not with slow_pipes.
  std::optional<std::string> input_later;
  // Signals the program starts with ignored, as nohup starts it with SIGHUP.
  std::vector<int> ignored_signals;
  // The locale the program runs in (LC_ALL), whatever the tests' own: in C
  // its bytes pass as they are, in a UTF-8 one it converts them (native
  // builds; the Windows build keeps the environment's).
  std::string locale = "C";
  // Where the locale's definition is (LOCPATH), when it is none of the system's.
  std::string locale_path;
  // Standard error into Outcome::err (otherwise it goes where the tests' own goes).
  bool collect_errors = false;
};

// Waits until process `pid` waits for its standard input to give more (asked
// of the system: Linux's /proc/PID/syscall shows it blocked in read on 0);
// false when it does not within hang_guard().
bool waiting_for_input(pid_t pid);

// A fresh directory, removed with its contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Holds a file open for reading while it lives, as another program reading
// it does: on the Windows build by a Windows program (hold_open_windows.cpp,
// whose path STUDENT_TEST_HOLDER gives; scripts/test-windows builds it) that
// shares it for reading, writing and deletion; natively by a descriptor of
// the tests' own.
class HeldOpen {
 public:
  HeldOpen(const TempDir& dir, const std::string& name);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  // Why the file is not held (no holder program, or it could not open the
  // file), or nothing.
  const std::optional<std::string>& not_held() const { return not_held_; }
  // Lets go of the file; returns what the holder read through its open
  // handle just before, from the start.
  std::string release();
  // The process number of the holder, as the program under test sees it.
  long process_number() const { return process_number_; }

 private:
  std::optional<std::string> not_held_;
  long process_number_ = 0;
  int fd_ = -1;     // natively: the file
  pid_t pid_ = -1;  // on the Windows build: the holder
  int to_ = -1;     // its standard input
  int from_ = -1;   // its standard output
};

// The number of a process that has ended, as the program under test sees
// process numbers (on the Windows build: a Windows process of the holder
// program's), or nothing when none can be had.
std::optional<long> ended_process_number();

// Why a run with RunOptions::unprivileged cannot be made here (no copy of the
// program that user 65534 can reach), or nothing when it can. Run as another
// user, run_in fails the test instead of starting the program.
std::optional<std::string> unprivileged_run_unavailable();

// unprivileged_copy: for a run of any command with RunOptions::unprivileged
// (run_child), a copy of the program at `program` that user 65534 can start,
// made once per test process (the program itself when the tests do not run
// as root), or nothing, with the reason in `why`.
std::optional<std::string> unprivileged_copy(const std::string& program, std::string& why);

// Runs the program in `dir` with standard input from a file holding `input`,
// standard output to a file.
Outcome run_in(const TempDir& dir, const std::string& input);
Outcome run_in(const TempDir& dir, const std::string& input, const RunOptions& options);

// A command run as a child process: its words (the command and its
// arguments, as execvp takes them), its standard input, and the assignments
// (NAME=VALUE each, in order) set over the tests' own environment.
struct Child {
  std::vector<std::string> words;
  std::string input;
  std::vector<std::string> environment;
  // Standard error into Outcome::err; otherwise it goes where the tests' own
  // goes, as the program's does (a runner such as valgrind reports there).
  bool error_collected = false;
};

// run_child: runs `child` in `dir` as run_in runs the program (the limits and
// pipes of `options`, the child killed and the test failed past its time
// limit), and collects its output and how it ended; `score_file` is left
// empty. run_in and the companions' harnesses add to it what is their own.
Outcome run_child(const TempDir& dir, const Child& child, const RunOptions& options = {});

// command_words: the words that start a command under test: those of
// STUDENT_TEST_RUNNER, then the program the environment variable `variable`
// names, or `built`, the one this build made.
std::vector<std::string> command_words(const char* variable, const char* built);
// windows_command: whether the command of `words` is a Windows build (its
// name ends in ".exe").
bool windows_command(const std::vector<std::string>& words);

// The same in a new directory that holds `score_file` as "student.txt" when given.
Outcome run_program(const std::string& input,
                    const std::optional<std::string>& score_file = std::nullopt);

// Keys typed on the terminal once the screen so far ends with `after`, as a
// user types only once the prompt is there. Both in the program's bytes (GBK).
struct Keys {
  std::string after;
  std::string typed;
  // Instead of typing, once `after` is on screen: this signal sent to the
  // program's process group, as another process sends it. SIGCONT continues
  // the program as a shell's `fg` does, and it must be stopped by then (the
  // test fails if it does not stop within hang_guard(); a test under a runner
  // that own_stop_unseen() names sends none).
  int signal = 0;
};

// Runs the program on a pseudo-terminal (echo and output processing off), in
// a new directory that holds `score_file` as "student.txt" when given, typing
// each of `session` once its prompt is on screen; returns everything the
// terminal received. A prompt that is not on screen within hang_guard()
// fails the test (its keys are then typed all the same); the program is then
// read until it closes the terminal, within the same guard. Native builds only: a
// test that calls it starts with SKIP_UNLESS_TERMINAL().
//
// `as_job`: the program runs as an interactive shell runs a command, in a
// process group of its own in the terminal's foreground, under a process of
// the terminal's session that waits for it, so that Ctrl-Z stops it (alone in
// its session, no one could continue it, and the system does not stop it).
//
// `terminal`: the locale (LC_ALL) the program runs in, and the terminal's
// size in rows and columns (0 and 0: none set, as openpty leaves it).
// `through`: the program's standard output (or input) a pipe to (from) the
// terminal instead, as in `student | cat` (`cat | student`), so that the
// other stream alone is the terminal.
struct TerminalOptions {
  std::string locale = "C";
  unsigned short rows = 0;
  unsigned short columns = 0;
  enum class Pipe { none, output, input } through = Pipe::none;
};
Outcome run_on_terminal(const std::vector<Keys>& session,
                        const std::optional<std::string>& score_file = std::nullopt,
                        bool as_job = false, const TerminalOptions& terminal = {});

// Types `typed` (UTF-8, typed as GBK) into the program in a new directory and
// expects exit status 0 and exactly `shown` (UTF-8) on the screen.
Outcome expect_session(const std::string& typed, const std::string& shown);

// lf_line_ends: the Windows runtime's CRLF line ends as LF, after checking that
// every line feed came with its carriage return (the first one that did not
// fails the test, naming `what`).
std::string lf_line_ends(const std::string& bytes, const char* what);
