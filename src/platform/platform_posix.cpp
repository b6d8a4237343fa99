// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: system calls, the signals that reach
// the program on its terminal, and the score file's save by fsync and rename.
//
// Only POSIX calls and flock (which the BSDs, macOS and Linux all have, and
// whose lock, unlike fcntl's, a close of another descriptor of the file does
// not release), but for an unnamed temporary file where Linux offers one
// (O_TMPFILE, named by linkat through /proc or AT_EMPTY_PATH) and Linux's
// exchange of two names (renameat2). Those are feature-tested here, and
// STUDENT_POSIX_PORTABLE leaves them out, as on a system without them: the
// save then takes the named temporary file that a file system without unnamed
// ones (vfat, some network mounts) makes it take, and renames it.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>  // getentropy, on some systems
#endif

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"
#include "platform_shared.h"
#include "platform_temporary.h"

#if defined(O_TMPFILE) && defined(AT_EMPTY_PATH) && !defined(STUDENT_POSIX_PORTABLE)
#define STUDENT_UNNAMED_TEMPORARY 1
#else
#define STUDENT_UNNAMED_TEMPORARY 0
#endif

// Two names exchanged at once (renameat2 with RENAME_EXCHANGE, glibc 2.28).
#if defined(__linux__) && defined(RENAME_EXCHANGE) && !defined(STUDENT_POSIX_PORTABLE)
#define STUDENT_EXCHANGE 1
#else
#define STUDENT_EXCHANGE 0
#endif

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor. Kept in static storage, so that an interruption can remove the
// file by a name prepared beforehand. An unnamed temporary file (O_TMPFILE)
// gets that name only just before the rename.
char temporary_name[PATH_MAX + 64];
int temporary_fd = -1;
bool temporary_unnamed = false;
// A second descriptor of the new file, which holds its lock from the
// creation to the rename: the first is closed before the rename, as a close
// may report that data was lost.
int lock_fd = -1;
// The file the save replaces: the score file, or the file its symbolic link
// leads to.
char target_name[PATH_MAX];
// Set while temporary_name names a file that an interruption must remove;
// the name is complete whenever it is set.
volatile std::sig_atomic_t temporary_named = 0;

// Standard output is a terminal, to which the handlers write the bytes the
// screen prepared (platform_on_interruption, platform_on_stop).
volatile std::sig_atomic_t output_is_terminal = 0;

// Writes data[0, n) to standard output from a signal handler: async-signal-
// safe, and a terminal that does not take it changes nothing.
void write_from_handler(const char* data, std::size_t n) {
  while (n > 0) {
    long r = ::write(1, data, n);
    if (r < 0 && errno == EINTR) continue;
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

// --- The system's own calls of a save ------------------------------------------

int system_open(const char* path, int flags, int mode) {
  return ::open(path, flags, static_cast<mode_t>(mode));
}

long system_read(int fd, void* data, std::size_t n) {
  return ::read(fd, data, n);
}

long system_write(int fd, const void* data, std::size_t n) {
  return ::write(fd, data, n);
}

int system_flush_to_disk(int fd) {
  return ::fsync(fd);
}

int system_close(int fd) {
  return ::close(fd);
}

int system_rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int system_exchange([[maybe_unused]] const char* from, [[maybe_unused]] const char* to) {
#if STUDENT_EXCHANGE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
#else
  errno = ENOSYS;
  return -1;
#endif
}

int system_flush_directory(const char* directory) {
  int dir = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  int r;
  do {
    r = ::fsync(dir);
  } while (r != 0 && errno == EINTR);
  int saved_errno = errno;
  ::close(dir);
  errno = saved_errno;
  return r;
}

void system_random(unsigned char* data, std::size_t n) {
  // getentropy gives at most 256 bytes a call; where it fails, the clock and
  // the address space layout still make the name hard to foresee.
  if (n <= 256 && ::getentropy(data, n) == 0) return;
  unsigned long long seed = static_cast<unsigned long long>(std::time(nullptr)) ^
                            reinterpret_cast<std::uintptr_t>(&n) ^
                            (static_cast<unsigned long long>(::getpid()) << 32);
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    data[i] = static_cast<unsigned char>(seed >> 56);
  }
}

void system_refuse_rename() {
  errno = EACCES;
}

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
  if (temporary_named) ::unlink(temporary_name);
  if (output_is_terminal) {
    const HandlerBytes::Copy& kept = kept_bytes(interruption_bytes);
    write_kept(kept, 0, kept.length);
  }
}

namespace {

// Waits until fd is ready for `events`; false on an error.
bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, -1);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

long platform_read(int fd, char* data, std::size_t n) {
  if (stream_converted(fd)) return read_user(fd, data, n);
  return read_as_is(fd, data, n);
}

long read_as_is(int fd, char* data, std::size_t n) {
  for (;;) {
    long r = save_calls.read(fd, data, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    // Left non-blocking by another program: wait for input, as a blocking read would.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLIN)) continue;
    return -1;
  }
}

long platform_write(int fd, const char* data, std::size_t n) {
  if (n == 0) return 0;
  if (stream_converted(fd)) return write_user(fd, data, n);
  return write_as_is(fd, data, n);
}

long write_as_is(int fd, const char* data, std::size_t n) {
  for (;;) {
    long r = save_calls.write(fd, data, n);
    if (r > 0) return r;
    if (r < 0 && errno == EINTR) continue;
    // Left non-blocking by another program: wait for room, as a blocking write would.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT)) continue;
    return -1;
  }
}

bool platform_is_terminal(int fd) {
  return ::isatty(fd) != 0;
}

bool platform_terminal_size(PlatformTerminalSize& size) {
  winsize w{};
  if (::ioctl(1, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
  size = {w.ws_row, w.ws_col};
  return true;
}

bool platform_wait_for_columns(int columns, PlatformTerminalSize& size) {
  // A terminal that honours the request resizes within a few frames.
  bool known = platform_terminal_size(size);
  for (int tries = 0; tries < 5 && known && size.columns < columns; ++tries) {
    timespec pause{0, 100 * 1000 * 1000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    known = platform_terminal_size(size);
  }
  return known;
}

// --- The terminal --------------------------------------------------------------
// A terminal takes escape sequences; there is no console to call.

bool platform_takes_escapes() {
  return true;
}

bool platform_console_keeps_title() {
  return false;
}

void platform_console_clear() {}
void platform_console_colours(bool) {}
void platform_console_set_title(std::string_view) {}
void platform_console_save_title() {}
bool platform_console_title_saved() {
  return false;
}
void platform_console_restore_title() {}

// --- The score file ------------------------------------------------------------

namespace {

// The directory part of `path` ("." when it has none) into `out`; false when
// it does not fit.
bool directory_of(const char* path, char (&out)[PATH_MAX]) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(out, ".");
    return true;
  }
  std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (n >= sizeof out) return false;
  std::memcpy(out, path, n);
  out[n] = '\0';
  return true;
}

// Whether the system would let this user follow the link `link`, whose
// status is `st`, found in `directory`: not in a directory that others may
// write and that has the sticky bit, unless the user or the directory's
// owner owns the link (the rule of Linux's protected_symlinks, kept here
// whatever the system's switch says).
bool may_follow(const char* directory, const struct stat& st) {
  struct stat dir {};
  if (::stat(directory, &dir) != 0) return true;  // nothing to follow through then
  if ((dir.st_mode & S_ISVTX) == 0 || (dir.st_mode & S_IWOTH) == 0) return true;
  return st.st_uid == ::geteuid() || st.st_uid == dir.st_uid;
}

// Whether every symbolic link met on the way to what `path` names may be
// followed (may_follow), the links it leads through included: at most 40
// links, as the system's own limit. A name that cannot be looked at is left
// to the calls that use it, which then fail as they would.
bool links_followable(const char* path) {
  // What is left to walk, and the directory walked so far, both as paths.
  char rest[PATH_MAX];
  char walked[PATH_MAX];
  if (std::strlen(path) >= sizeof rest) return true;
  std::strcpy(rest, path);
  std::strcpy(walked, path[0] == '/' ? "/" : ".");
  for (int links = 0; rest[0] != '\0';) {
    char* start = rest;
    while (*start == '/') ++start;
    std::size_t length = std::strcspn(start, "/");
    if (length == 0) break;
    char name[PATH_MAX];
    std::memcpy(name, start, length);
    name[length] = '\0';
    std::memmove(rest, start + length, std::strlen(start + length) + 1);
    char next[PATH_MAX];
    const char* sep = std::strcmp(walked, "/") == 0 ? "" : "/";
    if (std::snprintf(next, sizeof next, "%s%s%s", walked, sep, name) >=
        static_cast<int>(sizeof next))
      return true;
    struct stat st {};
    if (::lstat(next, &st) != 0) return true;
    if (!S_ISLNK(st.st_mode)) {
      std::strcpy(walked, next);
      continue;
    }
    if (++links > 40) return true;  // the system's own ELOOP then
    if (!may_follow(walked, st)) return false;
    char target[PATH_MAX];
    long n = ::readlink(next, target, sizeof target - 1);
    if (n < 0) return true;
    target[n] = '\0';
    // The link's text goes in front of what is left; an absolute one starts
    // again at the root.
    const std::size_t left = std::strlen(rest);
    if (static_cast<std::size_t>(n) + 1 + left >= sizeof rest) return true;
    std::memmove(rest + n + 1, rest, left + 1);
    std::memcpy(rest, target, static_cast<std::size_t>(n));
    rest[n] = '/';
    if (target[0] == '/') std::strcpy(walked, "/");
  }
  return true;
}

// The file a save of `path` replaces, into target_name: `path` itself, or,
// when it is a symbolic link, the file it leads to. not_created for a link
// that leads nowhere, not_followed for a link the user may not follow.
PlatformRefusal find_target(const char* path) {
  if (!links_followable(path)) return PlatformRefusal::not_followed;
  struct stat st {};
  if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
    if (std::strlen(path) >= sizeof target_name) return PlatformRefusal::not_created;
    std::strcpy(target_name, path);
    return PlatformRefusal::none;
  }
  return ::realpath(path, target_name) != nullptr ? PlatformRefusal::none
                                                  : PlatformRefusal::not_created;
}

// A temporary file's name for the save of target_name, into temporary_name.
// False when it does not fit.
bool next_name() {
  return new_temporary_name(temporary_name, sizeof temporary_name, target_name,
                            static_cast<long>(::getpid()));
}

// Removes the temporary file `name` in the directory `dir` when no save can
// still be writing it: a regular file of the user's own, not empty (a save
// locks its file before it writes a byte), whose lock is taken at once. A
// process number decides nothing: a save in another PID namespace, a
// container or on another host has one this process cannot see.
void remove_if_stale(int dir, const char* name) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid())
    return;
  int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {};
  struct stat now {};
  // Still the same file once locked, and not a save's file that has just been made.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_size > 0 &&
      held.st_ino == st.st_ino && held.st_dev == st.st_dev &&
      ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == held.st_ino &&
      now.st_dev == held.st_dev)
    ::unlinkat(dir, name, 0);
  ::close(fd);
}

// Removes, beside target_name in `directory`, the temporary files of saves of
// it that no save holds any more (killed between naming the new file and the
// rename): only names of that exact pattern, as remove_if_stale allows.
void remove_stale_temporaries(const char* directory) {
  const char* slash = std::strrchr(target_name, '/');
  const char* base = slash ? slash + 1 : target_name;
  DIR* d = ::opendir(directory);
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    long pid = 0;
    if (temporary_of(e->d_name, base, false, pid)) remove_if_stale(::dirfd(d), e->d_name);
  }
  ::closedir(d);
}

// Locks the new file `fd` for the save, by a descriptor of its own
// (lock_fd), so that no other save's sweep removes it: held to the rename.
// The lock is taken before anything is written; a sweep that holds it for
// the moment it looks is waited for. False when the system gives no lock.
bool lock_temporary(int fd) {
  lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd < 0) return false;
  int r;
  do {
    r = ::flock(lock_fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  ::close(lock_fd);
  lock_fd = -1;
  return false;
}

// Lets go of the new file's lock: once the rename is done, or the save is over.
void unlock_temporary() {
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
}

// A new file for the save, beside target_name: unnamed where the system offers
// it (its name is prepared for later), otherwise created under a new name.
// A name that exists, as a file or a link of any kind, is never followed or
// opened: another is tried. The descriptor, or -1.
int open_temporary([[maybe_unused]] const char* directory) {
  int fd = -1;
#if STUDENT_UNNAMED_TEMPORARY
  // The permissions a new file would get (the umask applies). An unnamed file
  // is named through /proc, so only where /proc is there.
  if (::access("/proc/self/fd", X_OK) == 0)
    fd = save_calls.open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 && !lock_temporary(fd)) {
    ::close(fd);
    fd = -1;
  }
#endif
  for (int attempt = 0; attempt < kNameAttempts && next_name(); ++attempt) {
    if (fd >= 0) {
      // Unnamed: a name free now, given at the close (another then, if this
      // one is taken by that time).
      temporary_unnamed = true;
      struct stat st {};
      if (::lstat(temporary_name, &st) == 0) continue;
      return fd;
    }
    temporary_named = 1;
    fd =
        save_calls.open(temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Empty until it is locked, so that no sweep takes it for a dead save's.
    if (fd >= 0 && lock_temporary(fd)) return fd;
    if (fd >= 0) {
      ::unlink(temporary_name);
      ::close(fd);
      fd = -1;
      temporary_named = 0;
      break;
    }
    temporary_named = 0;
    if (errno != EEXIST) break;
  }
  if (fd >= 0 && temporary_unnamed) ::close(fd);
  unlock_temporary();
  temporary_unnamed = false;
  temporary_name[0] = '\0';
  return -1;
}

// Gives the unnamed file of the save in progress, open as fd, its name (and
// marks it for removal by an interruption): the name prepared, or, when
// someone has taken that one since, another.
bool give_name([[maybe_unused]] int fd) {
#if STUDENT_UNNAMED_TEMPORARY
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (attempt > 0 && !next_name()) break;
    temporary_named = 1;
    // linkat never follows a link at the new name: a name taken is EEXIST.
    int r = ::linkat(AT_FDCWD, self, AT_FDCWD, temporary_name, AT_SYMLINK_FOLLOW);
    if (r != 0 && errno != EEXIST) r = ::linkat(fd, "", AT_FDCWD, temporary_name, AT_EMPTY_PATH);
    if (r == 0) return true;
    temporary_named = 0;
    if (errno != EEXIST) break;
  }
#endif
  return false;
}

// Gives fd the owner and group of the file `st` describes, where the program
// may: a user who is not root may keep the group, if a member of it, and
// never the owner (the new file is then the user's). False when neither holds.
bool keep_owner(int fd, const struct stat& st) {
  return ::fchown(fd, st.st_uid, st.st_gid) == 0 ||
         ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
}

}  // namespace

int open_save(const char* path, PlatformRefusal& why) {
  char directory[PATH_MAX];
  why = find_target(path);
  if (why == PlatformRefusal::none && !directory_of(target_name, directory))
    why = PlatformRefusal::not_created;
  if (why != PlatformRefusal::none) return -1;
  // Only a regular file is replaced: a device, a FIFO, a socket or a
  // directory there (or where the link leads: /dev/null, say) is left alone.
  struct stat st {};
  const bool exists = ::stat(target_name, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    why = PlatformRefusal::not_regular;
    return -1;
  }
  remove_stale_temporaries(directory);
  int fd = open_temporary(directory);
  if (fd < 0) {
    why = PlatformRefusal::not_created;
    return -1;
  }
  temporary_fd = fd;
  // What the user set on the file it replaces: the owner and group where the
  // program may set them (EPERM otherwise: the new file is then the user's),
  // and the permission bits.
  if (exists) {
    keep_owner(fd, st);
    ::fchmod(fd, st.st_mode & 07777);
  }
  return fd;
}

int save_fd() {
  return temporary_fd;
}

const char* save_temporary_name() {
  return temporary_name[0] != '\0' ? temporary_name : nullptr;
}

// fsync through the table, retried when interrupted.
bool flush_save(int fd) {
  int r;
  do {
    r = save_calls.flush_to_disk(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool close_save(int fd) {
  bool named = true;
  if (temporary_unnamed) {
    // The unnamed file gets its name now, just before the rename: an
    // interruption from here on removes it.
    named = give_name(fd);
    temporary_unnamed = false;
  }
  bool closed = platform_close(fd);
  temporary_fd = -1;
  return named && closed;
}

namespace {

// How an exchange of the new file with what is at target_name went.
enum class Exchange { done, refused, failed, cannot };

// Exchanges the new file with what is at target_name, where the system can,
// and looks at what came out: the old file is removed; anything else, put
// there since the save began (a FIFO, a device, a directory), is exchanged
// back (refused), the new file at its temporary name again. `cannot` where
// the names cannot be exchanged (nothing is there, or the system or the file
// system cannot), which leaves the replacement to a rename; `failed` when the
// exchange fails as a rename would.
Exchange exchange_in_place() {
  if (save_calls.exchange(temporary_name, target_name) != 0) {
    return errno == EINVAL || errno == ENOSYS || errno == ENOENT || errno == ENOTSUP ||
                   errno == EOPNOTSUPP
               ? Exchange::cannot
               : Exchange::failed;
  }
  struct stat out {};
  if (::lstat(temporary_name, &out) == 0 && !S_ISREG(out.st_mode) &&
      save_calls.exchange(temporary_name, target_name) == 0)
    return Exchange::refused;
  // The old file, now under the temporary name (or, should the exchange
  // back have failed, what a rename would have replaced).
  ::unlink(temporary_name);
  return Exchange::done;
}

}  // namespace

bool put_save_in_place(PlatformRefusal& why) {
  why = PlatformRefusal::none;
  if (temporary_name[0] == '\0' || !temporary_named) return false;
  switch (exchange_in_place()) {
    case Exchange::done:
      break;
    case Exchange::refused:
      why = PlatformRefusal::not_regular;
      return false;
    case Exchange::failed:
      return false;
    case Exchange::cannot:
      // Here the check before the save is the one there is.
      if (save_calls.rename(temporary_name, target_name) != 0) return false;
      break;
  }
  unlock_temporary();
  temporary_named = 0;
  temporary_name[0] = '\0';
  // The rename lives in the directory: flush it too, so that after a crash
  // the name leads to the new file. The new file is already in place and
  // whole, so a directory that cannot be flushed does not undo the save.
  char directory[PATH_MAX];
  if (directory_of(target_name, directory)) save_calls.flush_directory(directory);
  return true;
}

void remove_save() {
  if (temporary_fd >= 0) {
    // Closed unnamed, an unnamed file is gone with its descriptor.
    temporary_unnamed = false;
    save_calls.close(temporary_fd);
    temporary_fd = -1;
  }
  if (temporary_named) ::unlink(temporary_name);
  unlock_temporary();
  temporary_named = 0;
  temporary_name[0] = '\0';
}

bool platform_close(int fd) {
  // After EINTR the descriptor is gone all the same (Linux), and nothing was
  // lost; any other error (EIO, ENOSPC, EDQUOT: a network or FUSE file system
  // writes at close) may have lost data.
  return save_calls.close(fd) == 0 || errno == EINTR;
}

int platform_open_for_reading(const char* path) {
  // A link the user may not follow is not (see links_followable); a name
  // that is no link when looked at is opened as no link, so that one put
  // there since is not followed either.
  if (!links_followable(path)) return -1;
  struct stat link {};
  const bool is_link = ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
  // Without blocking: opening a FIFO would wait for a writer. Only a regular
  // file is read; its reads then block as usual.
  int fd = save_calls.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (is_link ? 0 : O_NOFOLLOW), 0);
  if (fd < 0) return -1;
  struct stat st {};
  int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool platform_same_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// --- Text encodings --------------------------------------------------------------
// Through iconv, which glibc and the other POSIX C libraries provide.

#include <iconv.h>
#include <langinfo.h>

#include <clocale>

namespace {

// One converter for each direction, opened on first use and closed at exit:
// a report converts every name of a class, and opening iconv costs far more
// than converting a name.
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

// The whole of `in` converted, or false at the first byte that cannot be.
bool iconv_all(Converter& c, std::string_view in, std::string& out) {
  if (c.cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);  // the initial state, whatever came before
  out.assign(in.size() * 2 + 16, '\0');             // GBK grows to UTF-8 by half at most
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(c.cd, &src, &src_left, &dst, &dst_left);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) return false;
  out.resize(out.size() - dst_left);
  return true;
}

}  // namespace

bool platform_utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  static Converter to_gbk("GBK", "UTF-8");
  return iconv_all(to_gbk, utf8, gbk);
}

bool platform_gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  static Converter to_utf8("UTF-8", "GBK");
  return iconv_all(to_utf8, gbk, utf8);
}

std::string platform_message_codeset() {
  std::setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

void platform_binary_output(int) {}
