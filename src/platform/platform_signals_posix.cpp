// SPDX-License-Identifier: MIT
// The signals that reach the program on its terminal (POSIX): an ending one
// removes the save's temporary file and gives the terminal back, Ctrl-Z stops
// the program with the terminal dressed as the screen prepared.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform.h"
#include "platform_posix.h"
#include "platform_shared.h"

namespace {

// Standard output is a terminal, to which the handlers write the bytes the
// screen prepared (platform_on_interruption, platform_on_stop).
volatile std::sig_atomic_t output_is_terminal = 0;

// Writes data[0, n) to standard output from a signal handler: async-signal-
// safe, and a terminal that does not take it changes nothing.
void write_from_handler(const char* data, std::size_t n) {
  while (n > 0) {
    long r = retry_interrupted([&] { return ::write(1, data, n); });
    if (r <= 0) return;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
}

// Writes the bytes kept[from, to) as write_from_handler does.
void write_kept(const HandlerBytes::Copy& kept, std::size_t from, std::size_t to) {
  write_from_handler(kept.bytes + from, to - from);
}

}  // namespace

namespace {

// A signal that ends the process: undoes what the program must not leave
// behind, then ends the process by the same signal, with its default action
// (restored by SA_RESETHAND; the signal raised here is delivered as the handler
// returns).
void on_ending(int signal) {
  int saved_errno = errno;
  platform_interrupted();
  errno = saved_errno;
  std::raise(signal);
}

// The signals whose default action ends the process and that another process
// (or the terminal, or a limit) sends. Those that report a fault of the
// program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// are left to the system, the debugger and the sanitizers: the program's
// state cannot be trusted there. SIGPIPE and SIGXFSZ are ignored instead.
// SIGIO ends the process only where it is SIGPOLL (elsewhere it is ignored by
// default); SIGPWR and SIGSTKFLT end it on Linux.
constexpr int kEndings[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#if defined(__linux__) && defined(SIGPWR)
    SIGPWR,
#endif
#if defined(__linux__) && defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

// Ctrl-Z (SIGTSTP): writes what the screen prepared for it (the terminal's
// colours and title back), stops the process as SIGTSTP would (its default
// action, unblocked for the moment), and once it is continued (SIGCONT)
// writes what it prepared for that (the program's title push, colours and
// title again) and catches SIGTSTP again. Where the system does not stop the
// process (its process group is orphaned: no shell to continue it), the
// terminal is dressed again at once.
struct sigaction stop_action;

void on_stop(int) {
  int saved_errno = errno;
  // The bytes of this moment, which the continuation writes too: the program
  // stays here until then.
  const HandlerBytes::Copy& kept = kept_bytes(stop_bytes);
  if (output_is_terminal) write_kept(kept, 0, kept.split);
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(SIGTSTP, &by_default, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // stopped here until continued
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &stop_action, nullptr);
  if (output_is_terminal) write_kept(kept, kept.split, kept.length);
  errno = saved_errno;
}

// Catches `signal` with `action`, unless whoever started the program ignored
// it: then it stays ignored (nohup's hang-up, a background job's Ctrl-C).
void catch_unless_ignored(int signal, const struct sigaction& action) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void platform_start() {
  // A closed output pipe must not kill the program mid-save; write errors are
  // handled where they matter.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit likewise: the write that meets it fails with EFBIG and
  // the save reports it, keeping the old file and the class in memory.
  std::signal(SIGXFSZ, SIG_IGN);
  output_is_terminal = ::isatty(1) != 0;
  struct sigaction action {};
  action.sa_handler = on_ending;
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (int signal : kEndings) catch_unless_ignored(signal, action);
  stop_action.sa_handler = on_stop;
  stop_action.sa_flags = SA_RESTART;
  sigfillset(&stop_action.sa_mask);
  catch_unless_ignored(SIGTSTP, stop_action);
#ifdef SIGRTMIN
  // The real-time signals end the process too (those the C library keeps for
  // itself lie below SIGRTMIN).
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catch_unless_ignored(signal, action);
#endif
}

void platform_stop() {}

void platform_interrupted() {
  // Async-signal-safe: unlink and write, on names and bytes prepared beforehand.
  remove_temporary_in_handler();
  if (output_is_terminal) {
    const HandlerBytes::Copy& kept = kept_bytes(interruption_bytes);
    write_kept(kept, 0, kept.length);
  }
}
