// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: the standard streams' reads and
// writes, the terminal, the close of a file and the GBK conversions by iconv.
// Beside it: the signals (platform_signals_posix.cpp), the save by fsync and
// rename (platform_save_posix.cpp), where a path leads
// (platform_path_posix.cpp) and the user's encoding on the standard streams
// (platform_encoding_posix.cpp).
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <ctime>

#include "platform.h"
#include "platform_shared.h"

namespace {

// Waits until fd is ready for `events`; false on an error.
bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  return retry_interrupted([&] { return ::poll(&p, 1, -1); }) > 0;
}

}  // namespace

long platform_read(int fd, char* data, std::size_t n) {
  if (stream_converted(fd)) return read_user(fd, data, n);
  return read_as_is(fd, data, n);
}

long read_as_is(int fd, char* data, std::size_t n) {
  for (;;) {
    long r = retry_interrupted([&] { return save_calls.read(fd, data, n); });
    if (r >= 0) return r;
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
    long r = retry_interrupted([&] { return save_calls.write(fd, data, n); });
    if (r > 0) return r;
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
    retry_interrupted([&] { return ::nanosleep(&pause, &pause); });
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

bool platform_close(int fd) {
  // After EINTR the descriptor is gone all the same (Linux), and nothing was
  // lost; any other error (EIO, ENOSPC, EDQUOT: a network or FUSE file system
  // writes at close) may have lost data.
  return save_calls.close(fd) == 0 || errno == EINTR;
}

bool platform_same_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// --- Text encodings --------------------------------------------------------------
// Through iconv, which glibc and the other POSIX C libraries provide.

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
