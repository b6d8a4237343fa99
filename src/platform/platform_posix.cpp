// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: system calls, the signals that reach
// the program on its terminal, and the score file's save by fsync and rename.
//
// Only POSIX calls, but for an unnamed temporary file where Linux offers one
// (O_TMPFILE, named by linkat through /proc or AT_EMPTY_PATH). Those are
// feature-tested here, and STUDENT_POSIX_PORTABLE leaves them out, as on a
// system without them: the save then takes the named temporary file that a
// file system without unnamed ones (vfat, some network mounts) makes it take.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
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

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor. Kept in static storage, so that an interruption can remove the
// file by a name prepared beforehand. An unnamed temporary file (O_TMPFILE)
// gets that name only just before the rename.
char temporary_name[PATH_MAX + 64];
int temporary_fd = -1;
bool temporary_unnamed = false;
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
    long r = ::read(fd, data, n);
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

// The file a save of `path` replaces, into target_name: `path` itself, or,
// when it is a symbolic link, the file it leads to. False for a link that
// leads nowhere.
bool find_target(const char* path) {
  struct stat st {};
  if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
    if (std::strlen(path) >= sizeof target_name) return false;
    std::strcpy(target_name, path);
    return true;
  }
  return ::realpath(path, target_name) != nullptr;
}

// A temporary file's name for the save of target_name, into temporary_name.
// False when it does not fit.
bool next_name() {
  return new_temporary_name(temporary_name, sizeof temporary_name, target_name,
                            static_cast<long>(::getpid()));
}

// Removes, beside target_name in `directory`, the temporary files of saves of
// it by processes that no longer exist (killed between naming the new file
// and the rename). Only regular files of that exact name, and only when the
// system says there is no such process: one of another user still runs.
void remove_stale_temporaries(const char* directory) {
  const char* slash = std::strrchr(target_name, '/');
  const char* base = slash ? slash + 1 : target_name;
  DIR* d = ::opendir(directory);
  if (d == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!temporary_of(e->d_name, base, false, pid) || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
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
    fd = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
    fd = ::open(temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    temporary_named = 0;
    if (errno != EEXIST) break;
  }
  if (fd >= 0 && temporary_unnamed) ::close(fd);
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

int open_save(const char* path) {
  char directory[PATH_MAX];
  if (!find_target(path) || !directory_of(target_name, directory)) return -1;
  // Only a regular file is replaced: a device, a FIFO, a socket or a
  // directory there (or where the link leads: /dev/null, say) is left alone.
  struct stat st {};
  const bool exists = ::stat(target_name, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return -1;
  remove_stale_temporaries(directory);
  int fd = open_temporary(directory);
  if (fd < 0) return -1;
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

const char* platform_temporary_name() {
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

bool put_save_in_place() {
  if (temporary_name[0] == '\0' || !temporary_named) return false;
  if (save_calls.rename(temporary_name, target_name) != 0) return false;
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
  // Without blocking: opening a FIFO would wait for a writer. Only a regular
  // file is read; its reads then block as usual.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// --- Text encodings --------------------------------------------------------------
// Through iconv, which glibc and the other POSIX C libraries provide.

#include <iconv.h>
#include <langinfo.h>

#include <clocale>

namespace {

// The whole of `in` converted, or false at the first byte that cannot be.
bool iconv_all(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 2 + 16, '\0');  // GBK grows to UTF-8 by half at most
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) return false;
  out.resize(out.size() - dst_left);
  return true;
}

}  // namespace

bool platform_utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  return iconv_all("GBK", "UTF-8", utf8, gbk);
}

bool platform_gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  return iconv_all("UTF-8", "GBK", gbk, utf8);
}

std::string platform_message_codeset() {
  std::setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

void platform_binary_output(int) {}
