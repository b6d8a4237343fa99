// SPDX-License-Identifier: MIT
// Output: the Writer and the number texts.
#include "output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform.h"

Writer Writer::to_fd(int fd) {
  Writer w;
  w.fd = fd;
  w.buf.resize(kSize);
  return w;
}

Writer Writer::to_string(std::string* sink) {
  Writer w;
  w.sink = sink;
  return w;
}

void Writer::put_through(std::string_view s) {
  if (sink) {
    sink->append(s);
    return;
  }
  while (s.size() >= buf.size() - used) {
    std::size_t room = buf.size() - used;
    std::memcpy(buf.data() + used, s.data(), room);
    used = buf.size();
    s.remove_prefix(room);
    flush();
  }
  std::memcpy(buf.data() + used, s.data(), s.size());
  used += s.size();
}

namespace {

// put_int's work, written once for put_int and for put_fixed's whole numbers,
// each of which has it inline. The listing's numbers have no field width:
// straight into the buffer when the widest one fits, as put keeps one byte of
// room.
inline void put_whole(Writer& w, std::int64_t v, int width) {
  constexpr std::size_t kWidest = 20;  // "-9223372036854775808"
  if (width <= 0 && w.buf.size() - w.used > kWidest) {
    char* at = w.buf.data() + w.used;
    w.used += static_cast<std::size_t>(std::to_chars(at, at + kWidest, v).ptr - at);
    return;
  }
  char text[kWidest];
  auto r = std::to_chars(text, text + sizeof text, v);
  w.put_right(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), width);
}

}  // namespace

void Writer::put_int(std::int64_t v, int width) {
  put_whole(*this, v, width);
}

void Writer::put_fixed(double v, int prec, int width) {
  // "%.0f" of every score, total and average of a listing or a save: below
  // 2^53 the nearest whole number, ties to even, is exact in a double, so
  // rounding it and writing it as an integer gives printf's text several
  // times faster than the general conversion. A negative value that rounds
  // to zero keeps its sign, as printf writes "-0".
  if (prec == 0 && std::fabs(v) < 0x1p53) {
    double whole = std::nearbyint(v);
    if (whole == 0 && std::signbit(whole))
      put_right("-0", width);
    else
      put_whole(*this, static_cast<std::int64_t>(whole), width);
    return;
  }
  // The widest double in fixed notation has 309 digits, and a sign and a point.
  char text[312 + kMaxPrecision];
  auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed,
                         std::clamp(prec, 0, kMaxPrecision));
  put_right(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), width);
}

void Writer::put_right(std::string_view text, int width) {
  std::size_t pad = width > static_cast<int>(text.size()) ? width - text.size() : 0;
  // Every field of a save comes here: straight into the buffer when it fits.
  if (used + pad + text.size() < buf.size()) {
    std::memset(buf.data() + used, ' ', pad);
    std::memcpy(buf.data() + used + pad, text.data(), text.size());
    used += pad + text.size();
    return;
  }
  static constexpr std::string_view kSpaces = "                                ";
  while (pad > 0) {
    std::size_t n = std::min(pad, kSpaces.size());
    put(kSpaces.substr(0, n));
    pad -= n;
  }
  put(text);
}

bool Writer::flush() {
  if (sink) return !failed;
  std::size_t done = 0;
  while (done < used && !failed) {
    long n = platform_write(fd, buf.data() + done, used - done);
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // An unfinished character that a console waits for stays at the front.
  if (!failed && done < used) {
    std::memmove(buf.data(), buf.data() + done, used - done);
    used -= done;
    return true;
  }
  used = 0;
  return !failed;
}
