// SPDX-License-Identifier: MIT
// Output: the Writer, a fixed buffer of bytes on its way to a descriptor, and
// the number texts it writes, each exactly as printf would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Writer: bytes gathered in a buffer made once, written out a full buffer at
// a time to a file descriptor; or, for tests, appended to a string as they
// come. It never allocates after it is made. Write errors are remembered in
// `failed`, never reported on the spot. A Writer moved from may only be
// assigned to.
struct Writer {
  static constexpr std::size_t kSize = 1 << 16;  // bytes written at a time

  int fd = -1;                  // destination when `sink` is null
  std::string* sink = nullptr;  // destination for in-memory use
  bool failed = false;
  std::string buf;       // kSize bytes for a descriptor, none for a sink
  std::size_t used = 0;  // the first `used` bytes of buf wait to be written

  // to_fd: a Writer to fd with its buffer of kSize bytes (the one allocation).
  static Writer to_fd(int fd);
  // restart: writes to fd from now on, with nothing buffered and no failure
  // remembered. Cannot fail.
  void restart(int new_fd) {
    fd = new_fd;
    used = 0;
    failed = false;
  }
  // to_string: a Writer that appends to *sink; it has no buffer of its own.
  static Writer to_string(std::string* sink);

  // put: s after what is already there. Inline: a listing puts a dozen short
  // pieces per record. Cannot fail (a failed write shows in `failed`).
  void put(std::string_view s) {
    if (used + s.size() < buf.size()) {
      std::memcpy(buf.data() + used, s.data(), s.size());
      used += s.size();
    } else {
      put_through(s);
    }
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  // put_int: v in decimal, as printf's "%<width>lld" writes it. Cannot fail.
  void put_int(std::int64_t v, int width = 0);
  // put_fixed: v as printf's "%<width>.<prec>f" writes it (rounding, nan,
  // inf included), for prec from 0 to kMaxPrecision (a larger one counts as
  // kMaxPrecision). Cannot fail. Two decimals are the most any command
  // writes (a band's share; the report's averages have one), and the text is
  // made on the stack in 312 bytes more than that.
  static constexpr int kMaxPrecision = 2;
  void put_fixed(double v, int prec, int width = 0);
  // put_right: text right-aligned in `width` columns, as printf's "%<width>s"
  // does. Cannot fail.
  void put_right(std::string_view text, int width);
  // flush: writes out everything buffered (a console may keep back the first
  // byte of a character not yet whole); false if any write so far has failed.
  bool flush();
  // put_through: put's slow path: fills the buffer, writes it out, goes on
  // with the rest; a sink takes s at once.
  void put_through(std::string_view s);
};
