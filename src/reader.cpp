// Input: the Reader's block buffer and the value grammar over it. The scan of
// each kind of value decides where its text ends, asking the Reader for more
// as it goes; the standard library turns a decimal text into a float.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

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

Reader& keyboard() {
  static Reader r = Reader::from_fd(0, &screen());
  return r;
}

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int lower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Skips white space; false when the input ends first. Goes over the buffered
// bytes directly and reads more only when they run out.
bool skip_space(Reader& in) {
  for (;;) {
    const char* p = in.buf.data() + in.pos;
    const char* end = in.buf.data() + in.end;
    // Spaces eight at a time first, the score file pads its fields with them:
    // the first byte that is not a space ends the run.
    if constexpr (std::endian::native == std::endian::little) {
      for (std::uint64_t eight; end - p >= 8;) {
        std::memcpy(&eight, p, 8);
        std::uint64_t other = eight ^ 0x2020202020202020;
        if (other != 0) {
          p += std::countr_zero(other) / 8;
          break;
        }
        p += 8;
      }
    }
    while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
    in.pos = static_cast<std::size_t>(p - in.buf.data());
    if (p < end) return true;
    if (in.peek() < 0) return false;
  }
}

// The characters of one value: at most `left` more of them, through the
// Reader. Taken characters leave the input at once.
struct Field {
  Reader& in;
  std::size_t left;

  Field(Reader& r, int width)
      : in(r), left(width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX) {}
  // The character i places ahead, or -1 past the field or the input.
  int peek(std::size_t i) { return i < left ? in.peek(i) : -1; }
  void take(std::size_t k = 1) {
    in.advance(k);
    left -= k;
  }
};

// Significant digits of a decimal number that are kept exactly; the rest only
// say whether they were all zeros. Floats and the points halfway between them
// need at most about 115 significant digits, so the first 200 and one digit
// standing for a non-zero rest round as the whole number does.
constexpr std::size_t kKeptDigits = 200;

// Beyond this the decimal exponent makes every float 0 or infinite, whatever
// the kept digits: it stops growing there.
constexpr std::int64_t kExponentBound = 100000000;

// A decimal number as it is scanned: its sign, its significant digits (the
// first not 0) and the power of ten they are scaled by.
struct Decimal {
  bool negative = false;
  char digits[kKeptDigits + 1];
  std::size_t count = 0;
  bool rest_nonzero = false;  // a digit not kept was not 0
  std::int64_t scale = 0;     // the number is digits x 10^scale

  void digit(int c, bool fraction) {
    if (count == 0 && c == '0') {
      scale -= fraction;
    } else if (count < kKeptDigits) {
      digits[count++] = static_cast<char>(c);
      scale -= fraction;
    } else {
      rest_nonzero = rest_nonzero || c != '0';
      scale += !fraction;
    }
  }

  // The nearest float, as strtof rounds: the digits handed to std::from_chars
  // as one short text. Cannot fail: beyond the floats it gives what strtof
  // gives, an infinity or a zero of the number's sign.
  float value(std::int64_t exponent) const {
    char text[kKeptDigits + 32];
    char* p = text;
    if (negative) *p++ = '-';
    if (count == 0) {
      *p++ = '0';
    } else {
      std::memcpy(p, digits, count);
      p += count;
      std::int64_t power = scale + exponent;
      if (rest_nonzero) {
        *p++ = '1';
        --power;
      }
      *p++ = 'e';
      p = std::to_chars(p, text + sizeof text, power).ptr;
    }
    float v = 0;
    if (std::from_chars(text, p, v).ec == std::errc::result_out_of_range) {
      // Too large or too small for a float: which one the first digit's place says.
      bool overflow = scale + exponent + static_cast<std::int64_t>(count) - 1 >= 0;
      v = overflow ? HUGE_VALF : 0.0f;
      if (negative) v = -v;
    }
    return v;
  }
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
  Decimal d;
  d.negative = f.peek(0) == '-';
  std::size_t sign = d.negative || f.peek(0) == '+' ? 1 : 0;
  if (specials) {
    for (std::string_view word : {"inf", "nan"}) {
      if (lower(f.peek(sign)) == word[0] && lower(f.peek(sign + 1)) == word[1] &&
          lower(f.peek(sign + 2)) == word[2]) {
        f.take(sign + 3);
        float v = word == "inf" ? HUGE_VALF : std::nanf("");
        out = d.negative ? -v : v;
        return Got::value;
      }
    }
  }
  // At least one digit, before the point or just after it.
  int first = f.peek(sign);
  if (!is_digit(first) && !(first == '.' && is_digit(f.peek(sign + 1)))) return Got::bad;
  f.take(sign);
  for (int c; is_digit(c = f.peek(0)); f.take()) d.digit(c, false);
  if (f.peek(0) == '.') {
    f.take();
    for (int c; is_digit(c = f.peek(0)); f.take()) d.digit(c, true);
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
