// SPDX-License-Identifier: MIT
// The score file's save on POSIX systems, by fsync and rename, and the
// system's own calls that it goes through.
//
// Only POSIX calls and flock (which the BSDs, macOS and Linux all have, and
// whose lock, unlike fcntl's, a close of another descriptor of the file does
// not release), but for an unnamed temporary file where Linux offers one
// (O_TMPFILE, named by linkat through /proc or AT_EMPTY_PATH) and Linux's
// exchange of two names (renameat2). Those are feature-tested here, and
// STUDENT_POSIX_PORTABLE leaves them out, as on a system without them: the
// save then takes the named temporary file that a file system without unnamed
// ones (vfat, some network mounts) makes it take, and renames it.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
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
#include "platform_posix.h"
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
  int r = retry_interrupted([&] { return ::fsync(dir); });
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

// A temporary file's name for the save of target_name, into temporary_name.
// False when it does not fit.
bool next_name() {
  return new_temporary_name(temporary_name, sizeof temporary_name, target_name,
                            static_cast<long>(::getpid()));
}

// Locks the new file `fd` for the save, by a descriptor of its own
// (lock_fd), so that no other save's sweep removes it: held to the rename.
// The lock is taken before anything is written; a sweep that holds it for
// the moment it looks is waited for. False when the system gives no lock.
bool lock_temporary(int fd) {
  lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd < 0) return false;
  int r = retry_interrupted([] { return ::flock(lock_fd, LOCK_EX); });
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
  why = find_target(path, target_name);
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
  remove_stale_temporaries(directory, target_name);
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
  return retry_interrupted([&] { return save_calls.flush_to_disk(fd); }) == 0;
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

void remove_temporary_in_handler() {
  // unlink on a name prepared beforehand, complete whenever the flag is set.
  if (temporary_named) ::unlink(temporary_name);
}
