// SPDX-License-Identifier: MIT
// Where a path leads on POSIX systems: the directory of a name, the symbolic
// links the user may follow, the file a save replaces, the sweep of dead
// saves' temporary files beside it, and the open of a file for reading.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "platform_posix.h"
#include "platform_shared.h"
#include "platform_temporary.h"

namespace {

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

}  // namespace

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

PlatformRefusal find_target(const char* path, char (&target_name)[PATH_MAX]) {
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

void remove_stale_temporaries(const char* directory, const char* target_name) {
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
