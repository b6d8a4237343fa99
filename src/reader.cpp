// SPDX-License-Identifier: MIT
// Input: the Reader's block buffer and the value grammar over it. The scan of
// each kind of value decides where its text ends, over the buffered bytes or
// asking the Reader for more as it goes; decimal.h turns a decimal text into a
// float.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "decimal.h"
#include "input.h"
#include "output.h"
#include "platform.h"

// --- Reader ------------------------------------------------------------------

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
}

int Reader::peek_more(std::size_t k) {
  while (pos + k >= end) {
    if (fd < 0 || at_end) return -1;
    // Keep only what has not been taken, at the front, and read after it.
    std::memmove(buf.data(), buf.data() + pos, end - pos);
    end -= pos;
    pos = 0;
    if (flush_first) flush_first->flush();
    long n = platform_read(fd, buf.data() + end, buf.size() - end);
    if (n > 0)
      end += static_cast<std::size_t>(n);
    else
      at_end = true;
  }
  return static_cast<unsigned char>(buf[pos + k]);
}

Reader keyboard_reader = Reader::from_fd(0, &screen_writer);

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int lower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// skip_space's slow path: a run of white space, or one that ends the buffered
// bytes. Goes over the buffered bytes directly and reads more only when they
// run out.
bool skip_space_run(Reader& in) {
  for (;;) {
    const char* p = in.buf.data() + in.pos;
    const char* end = in.buf.data() + in.end;
    // The score file pads its fields with runs of spaces: eight at a time.
    while (p < end && is_space(static_cast<unsigned char>(*p))) {
      ++p;
      if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t eight; end - p >= 8 && *p == ' ';) {
          std::memcpy(&eight, p, 8);
          std::uint64_t other = eight ^ 0x2020202020202020;
          p += other != 0 ? std::countr_zero(other) / 8 : 8;
        }
      }
    }
    in.pos = static_cast<std::size_t>(p - in.buf.data());
    if (p < end) return true;
    if (in.peek() < 0) return false;
  }
}

// Skips white space; false when the input ends first. Most values follow one
// space or line feed, with the value's first byte buffered after it.
bool skip_space(Reader& in) {
  if (in.end - in.pos >= 2) {
    const char* p = in.buf.data() + in.pos;
    bool one = is_space(static_cast<unsigned char>(p[0]));
    if (!is_space(static_cast<unsigned char>(p[one ? 1 : 0]))) {
      in.pos += one ? 1 : 0;
      return true;
    }
  }
  return skip_space_run(in);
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

// The buffered characters of one value, at most `width` of them when width >
// 0, scanned over a plain pointer: the common case, where the whole value and
// the byte after it are already read. Takes nothing from the Reader itself.
// short_of_input(): the scan looked past the buffered bytes while the input
// may bring more, so that what it found does not hold.
class Buffered {
 public:
  Buffered(const Reader& r, int width) : begin_(r.buf.data() + r.pos), at_(begin_) {
    std::size_t n = r.end - r.pos;
    more_ = r.fd >= 0 && !r.at_end;
    if (width > 0 && static_cast<std::size_t>(width) <= n) {
      n = static_cast<std::size_t>(width);
      more_ = false;
    }
    end_ = begin_ + n;
  }

  // The character i places ahead, or -1 past the field or the buffered bytes.
  int peek(std::size_t i) {
    if (i < static_cast<std::size_t>(end_ - at_)) return static_cast<unsigned char>(at_[i]);
    short_ = short_ || more_;
    return -1;
  }
  void take(std::size_t k = 1) { at_ += k; }
  const char* begin() const { return begin_; }
  const char* at() const { return at_; }
  std::size_t taken() const { return static_cast<std::size_t>(at_ - begin_); }
  bool short_of_input() const { return short_; }

 private:
  const char* begin_;  // the value's first character
  const char* at_;     // the next character
  const char* end_;    // past the last buffered character of the field
  bool more_;          // the input may go on past end_
  bool short_ = false;
};

// What the scan over buffered bytes keeps of a number's digits, whose text
// is converted where it stands: enough to tell a whole number of at most 9
// digits, which is converted as the integer it is.
struct Shape {
  bool negative = false;
  bool point = false;
  std::size_t whole = 0;      // digits before the point
  std::uint32_t integer = 0;  // their value, while at most 9

  void sign(bool minus) { negative = minus; }
  void integer_digit(int c) {
    ++whole;
    integer = integer * 10 + static_cast<unsigned>(c - '0');
  }
  void decimal_point() { point = true; }
  void fraction_digit(int) {}
};

// What a scan found: no value (nothing taken), "inf" or "nan", or a number.
enum class Scanned { none, special, number };

// scan_float: the grammar of a decimal value, written once for both texts it
// runs over (`Text`: peek, take) and both keepers of its digits (`Digits`):
// an optional sign, digits with an optional point and fraction (a digit at
// least), an exponent when it is complete ("12e" reads 12); with `specials`,
// also "inf" and "nan", whose value goes to `special`. A number's digits go
// to `digits`, its exponent (bounded) to `exponent`. Cannot fail.
template <class Text, class Digits>
Scanned scan_float(Text& f, Digits& digits, bool specials, float& special, std::int64_t& exponent) {
  bool negative = f.peek(0) == '-';
  std::size_t sign = negative || f.peek(0) == '+' ? 1 : 0;
  if (specials) {
    for (std::string_view word : {"inf", "nan"}) {
      if (lower(f.peek(sign)) == word[0] && lower(f.peek(sign + 1)) == word[1] &&
          lower(f.peek(sign + 2)) == word[2]) {
        f.take(sign + 3);
        float v = word == "inf" ? HUGE_VALF : std::nanf("");
        special = negative ? -v : v;
        return Scanned::special;
      }
    }
  }
  // At least one digit, before the point or just after it.
  int first = f.peek(sign);
  if (!is_digit(first) && !(first == '.' && is_digit(f.peek(sign + 1)))) return Scanned::none;
  f.take(sign);
  digits.sign(negative);
  for (int c; is_digit(c = f.peek(0)); f.take()) digits.integer_digit(c);
  if (f.peek(0) == '.') {
    f.take();
    digits.decimal_point();
    for (int c; is_digit(c = f.peek(0)); f.take()) digits.fraction_digit(c);
  }
  // An exponent is taken only when it is complete: "12e" reads 12.
  exponent = 0;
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
  return Scanned::number;
}

// read_float's slow path, after the white space: the value runs past the
// buffered bytes or beyond the floats. Through the Reader, keeping the digits
// compactly: a value of any length costs bounded memory.
Got read_float_through(Reader& in, float& out, int width, bool specials) {
  Field f(in, width);
  Decimal d;
  float v = 0;
  std::int64_t exponent = 0;
  Scanned got = scan_float(f, d, specials, v, exponent);
  if (got == Scanned::number) v = d.value(exponent);
  if (got == Scanned::none || (!specials && !std::isfinite(v))) return Got::bad;
  out = v;
  return Got::value;
}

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
  // Over the buffered bytes, converting the text where it stands.
  Buffered b(in, width);
  Shape shape;
  float v = 0;
  std::int64_t exponent = 0;
  Scanned got = scan_float(b, shape, specials, v, exponent);
  if (b.short_of_input()) return read_float_through(in, out, width, specials);
  if (got == Scanned::number) {
    if (!shape.point && exponent == 0 && shape.whole <= 9) {
      // At most 9 digits (every field of a saved file): the integer it is,
      // whose conversion to float rounds as strtof does.
      v = static_cast<float>(shape.integer);
      if (shape.negative) v = -v;
    } else {
      const char* text = b.begin() + (*b.begin() == '+' ? 1 : 0);
      auto readable = in.buf.size() - static_cast<std::size_t>(text - in.buf.data());
      if (!decimal_to_float(text, b.at(), readable, v))
        return read_float_through(in, out, width, specials);
    }
  }
  if (got == Scanned::none || (!specials && !std::isfinite(v))) return Got::bad;
  in.advance(b.taken());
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
