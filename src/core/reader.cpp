// SPDX-License-Identifier: MIT
// Input: the Reader's block buffer and the value grammar over it. One scan per
// kind of value decides where its text ends, over the buffered bytes and
// asking the Reader for more when they run out; decimal.h turns a decimal
// number's digits into a float.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "decimal.h"
#include "input.h"
#include "output.h"
#include "platform.h"

// --- Reader ------------------------------------------------------------------

namespace {

// The line feeds in [p, end): 64 bytes at a time into a count one byte wide,
// a loop the compiler makes vector compares of, so that counting a block
// costs a tenth of what std::count does and a load hardly feels it.
std::uint64_t line_feeds(const char* p, const char* end) {
  std::uint64_t n = 0;
  for (; end - p >= 64; p += 64) {
    unsigned char k = 0;
    for (int i = 0; i < 64; ++i) k += p[i] == '\n';
    n += k;
  }
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

}  // namespace

Reader Reader::from_fd(int fd, Writer* flush_first) {
  Reader r;
  r.fd = fd;
  r.buf.resize(kBlock);
  r.flush_first = flush_first;
  return r;
}

Reader Reader::from_string(std::string data) {
  Reader r;
  r.buf = std::move(data);
  r.end = r.buf.size();
  return r;
}

void Reader::restart(int new_fd) {
  fd = new_fd;
  pos = end = 0;
  at_end = false;
  failed = false;
  dropped = 0;
  dropped_lines = 0;
}

std::uint64_t Reader::line() const {
  return 1 + dropped_lines + line_feeds(buf.data(), buf.data() + (pos < end ? pos : end));
}

int Reader::peek_more(std::size_t k) {
  while (pos + k >= end) {
    if (fd < 0 || at_end) return -1;
    // Keep only what has not been taken, at the front, and read after it.
    dropped += pos;
    dropped_lines += line_feeds(buf.data(), buf.data() + pos);
    std::memmove(buf.data(), buf.data() + pos, end - pos);
    end -= pos;
    pos = 0;
    if (flush_first) flush_first->flush();
    long n = platform_read(fd, buf.data() + end, buf.size() - end);
    if (n > 0)
      end += static_cast<std::size_t>(n);
    else
      at_end = true;
    if (n < 0) failed = true;
  }
  return static_cast<unsigned char>(buf[pos + k]);
}

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int lower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Skips white space; false when the input ends first.
bool skip_space(Reader& in) {
  for (;;) {
    const char* p = in.buf.data() + in.pos;
    const char* end = in.buf.data() + in.end;
    // The score file pads its fields with runs of spaces: eight bytes at a
    // time are compared with eight spaces.
    while (end - p >= 8 && std::memcmp(p, "        ", 8) == 0) p += 8;
    while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
    in.pos = static_cast<std::size_t>(p - in.buf.data());
    if (p < end) return true;
    if (in.peek() < 0) return false;
  }
}

// The characters of one value, at most `left` more of them, looked at through
// a window on the Reader's buffered bytes kept here (so that the scan works on
// plain memory) and read further through the Reader when the window ends.
// Taken characters leave the input at once.
class Field {
 public:
  Field(Reader& r, int width)
      : in_(r), left_(width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX) {
    open();
  }
  ~Field() { close(); }
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  // The character i places ahead (i below 16), or -1 past the field or the input.
  int peek(std::size_t i) { return i < seen_ ? static_cast<unsigned char>(at_[i]) : more(i); }
  void take(std::size_t k = 1) {
    at_ += k;
    seen_ -= k;
  }
  // Whether the next characters spell `word` (lower case), in either case.
  bool spells(std::size_t from, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i)
      if (lower(peek(from + i)) != word[i]) return false;
    return true;
  }

 private:
  void open() {
    at_ = in_.buf.data() + in_.pos;
    seen_ = std::min(in_.end - in_.pos, left_);
  }
  void close() {
    auto taken = static_cast<std::size_t>(at_ - (in_.buf.data() + in_.pos));
    in_.advance(taken);
    left_ -= taken;
  }
  // peek's slow path: the window has ended before character i.
  int more(std::size_t i) {
    close();
    int c = i < left_ ? in_.peek(i) : -1;
    open();
    return c;
  }

  Reader& in_;
  std::size_t left_;  // characters the field may still take, from in_.pos
  const char* at_;    // the next character
  std::size_t seen_;  // characters from at_ that are buffered and in the field
};

}  // namespace

Got read_int(Reader& in, std::int32_t& out, int width) {
  if (!skip_space(in)) return Got::end;
  Field f(in, width);
  bool negative = f.peek(0) == '-';
  std::size_t sign = negative || f.peek(0) == '+' ? 1 : 0;
  if (!is_digit(f.peek(sign))) return Got::bad;
  f.take(sign);
  // The magnitude, exact while it is at most 2^31; past that it only grows.
  constexpr std::uint64_t kTwo31 = std::uint64_t{1} << 31;
  std::uint64_t v = 0;
  for (int c; is_digit(c = f.peek(0)); f.take())
    if (v <= kTwo31) v = v * 10 + static_cast<unsigned>(c - '0');
  if (v > (negative ? kTwo31 : kTwo31 - 1)) return Got::bad;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                 : static_cast<std::int32_t>(v);
  return Got::value;
}

Got read_float(Reader& in, float& out, int width, bool specials) {
  if (!skip_space(in)) return Got::end;
  Field f(in, width);
  bool negative = f.peek(0) == '-';
  std::size_t sign = negative || f.peek(0) == '+' ? 1 : 0;
  int first = f.peek(sign);
  if (specials && (lower(first) == 'i' || lower(first) == 'n')) {
    // No number starts so: "inf" or "nan", or nothing.
    bool inf = lower(first) == 'i';
    if (!f.spells(sign, inf ? "inf" : "nan")) return Got::bad;
    f.take(sign + 3);
    float v =
        inf ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    out = negative ? -v : v;
    return Got::value;
  }
  // At least one digit, before the point or just after it.
  if (!is_digit(first) && !(first == '.' && is_digit(f.peek(sign + 1)))) return Got::bad;
  f.take(sign);
  Decimal d(negative);
  for (int c; is_digit(c = f.peek(0)); f.take()) d.integer_digit(c);
  if (f.peek(0) == '.') {
    f.take();
    d.decimal_point();
    for (int c; is_digit(c = f.peek(0)); f.take()) d.fraction_digit(c);
  }
  // An exponent is taken only when it is complete: "12e" reads 12.
  std::int64_t exponent = 0;
  if (lower(f.peek(0)) == 'e') {
    bool minus = f.peek(1) == '-';
    std::size_t digits_at = minus || f.peek(1) == '+' ? 2 : 1;
    if (is_digit(f.peek(digits_at))) {
      f.take(digits_at);
      for (int c; is_digit(c = f.peek(0)); f.take())
        if (exponent < kExponentBound) exponent = exponent * 10 + (c - '0');
      if (minus) exponent = -exponent;
    }
  }
  float v = d.value(exponent);
  // At the keyboard a score must be a float: a number beyond them is taken, and bad.
  if (!specials && !std::isfinite(v)) return Got::bad;
  out = v;
  return Got::value;
}

Got read_word(Reader& in, std::string& out, std::size_t& length, int width, std::size_t keep) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  out.clear();
  length = 0;
  // A run of buffered bytes at a time; the word may be longer than the buffer.
  for (;;) {
    const char* p = in.buf.data() + in.pos;
    std::size_t n = std::min(in.end - in.pos, limit - length);
    std::size_t run = 0;
    while (run < n && !is_space(static_cast<unsigned char>(p[run]))) ++run;
    if (out.size() < keep) out.append(p, std::min(run, keep - out.size()));
    in.advance(run);
    length += run;
    if (run < n || length == limit || in.peek() < 0) return Got::value;
  }
}

void drop_line(Reader& in) {
  for (int c; (c = in.peek()) >= 0;) {
    in.advance();
    if (c == '\n') return;
  }
}
