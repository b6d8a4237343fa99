// The platform layer on POSIX systems: system calls, escape sequences for the
// terminal, and the score file's save by fsync and rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "platform.h"

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor. Kept in static storage, so that an interruption can remove the
// file by a name prepared beforehand.
char temporary_name[4096];
int temporary_fd = -1;

// Failures a test has asked for, each consumed by the next call of its kind.
bool fail_next[3] = {};

bool injected(PlatformOp op, int fd) {
  bool& armed = fail_next[static_cast<int>(op)];
  if (!armed || fd != temporary_fd) return false;
  armed = false;
  return true;
}

// fsync, retried when interrupted.
bool sync_fd(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

void platform_start() {
  // A closed output pipe must not kill the program mid-save; write errors are
  // handled where they matter.
  std::signal(SIGPIPE, SIG_IGN);
}

void platform_stop() {}

void platform_interrupted() {
  if (temporary_name[0] != '\0') ::unlink(temporary_name);
}

long platform_read(int fd, char* data, std::size_t n) {
  long r;
  do {
    r = ::read(fd, data, n);
  } while (r < 0 && errno == EINTR);
  return r;
}

long platform_write(int fd, const char* data, std::size_t n) {
  if (n == 0) return 0;
  if (injected(PlatformOp::write, fd)) {
    errno = EIO;
    return -1;
  }
  for (;;) {
    long r = ::write(fd, data, n);
    if (r > 0) return r;
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool platform_is_terminal(int fd) {
  return ::isatty(fd) != 0;
}

// --- The terminal --------------------------------------------------------------

void platform_clear_screen(Writer& screen) {
  screen.put("\x1b[H\x1b[2J\x1b[3J");
}

void platform_set_colours(Writer& screen) {
  screen.put("\x1b[0;97;100m");
}

void platform_set_title(Writer& screen, std::string_view title) {
  screen.put("\x1b]0;");
  screen.put(title);
  screen.put('\a');
}

void platform_reset_colours(Writer& screen) {
  screen.put("\x1b[0m");
}

// --- The score file ------------------------------------------------------------

int platform_create_temporary(const char* path) {
  platform_remove_temporary();
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int n = std::snprintf(temporary_name, sizeof temporary_name, "%s.%ld.%u.tmp", path,
                          static_cast<long>(::getpid()), ++serial);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof temporary_name) break;
    // The permissions a new file of that name would get (the umask applies).
    int fd = ::open(temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary_fd = fd;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  temporary_name[0] = '\0';
  return -1;
}

const char* platform_temporary_name() {
  return temporary_name[0] != '\0' ? temporary_name : nullptr;
}

bool platform_flush_to_disk(int fd) {
  if (injected(PlatformOp::flush_to_disk, fd)) return false;
  return sync_fd(fd);
}

bool platform_close(int fd) {
  if (fd == temporary_fd) temporary_fd = -1;
  // After EINTR the descriptor is gone all the same (Linux), and nothing was lost.
  return ::close(fd) == 0 || errno == EINTR;
}

bool platform_put_in_place(const char* path) {
  if (temporary_name[0] == '\0') return false;
  bool refused = fail_next[static_cast<int>(PlatformOp::put_in_place)];
  fail_next[static_cast<int>(PlatformOp::put_in_place)] = false;
  if (refused || std::rename(temporary_name, path) != 0) return false;
  temporary_name[0] = '\0';
  // The rename lives in the directory: flush it too, so that after a crash
  // the name leads to the new file. The new file is already in place and
  // whole, so a directory that cannot be flushed does not undo the save.
  char directory[sizeof temporary_name] = ".";
  if (const char* slash = std::strrchr(path, '/')) {
    std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (n < sizeof directory) {
      std::memcpy(directory, path, n);
      directory[n] = '\0';
    }
  }
  int dir = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    sync_fd(dir);
    ::close(dir);
  }
  return true;
}

void platform_remove_temporary() {
  if (temporary_fd >= 0) platform_close(temporary_fd);
  if (temporary_name[0] != '\0') ::unlink(temporary_name);
  temporary_name[0] = '\0';
}

int platform_open_for_reading(const char* path) {
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

void platform_inject_failure(PlatformOp op) {
  fail_next[static_cast<int>(op)] = true;
}
