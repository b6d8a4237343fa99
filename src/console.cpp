// The console layer: buffered output, the value reader, terminal commands.
#include "console.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform.h"

namespace {

constexpr std::size_t kBlock = 1 << 16;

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
    const char* end = in.buf.data() + in.buf.size();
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

// Runs `scan` (which looks at the text through `at(i)`, -1 beyond it) over
// the bytes already buffered, when they hold the whole value and the byte
// after it, so that the scan reads plain memory; nothing when they do not,
// and the value is then read as it comes. Reads no input of its own.
template <class Text, class Scan>
std::optional<Text> scan_buffered(Reader& in, std::size_t limit, Scan scan) {
  const char* p = in.buf.data() + in.pos;
  std::size_t n = std::min(in.buf.size() - in.pos, limit);
  bool ran_out = false;
  auto buffered = [&](std::size_t i) -> int {
    if (i < n) return static_cast<unsigned char>(p[i]);
    if (n < limit) ran_out = true;
    return -1;
  };
  auto result = scan(buffered);
  if (ran_out) return std::nullopt;
  return result;
}

// A whole number's text: an optional sign and decimal digits.
struct IntText {
  std::size_t length = 0;  // 0: no number here
  std::int64_t value = 0;  // when it fits
  bool fits = true;        // within a 32-bit signed value
};

template <class At>
IntText scan_int(At at) {
  IntText t;
  std::size_t k = 0;
  bool negative = false;
  if (at(0) == '+' || at(0) == '-') {
    negative = at(0) == '-';
    k = 1;
  }
  if (!is_digit(at(k))) return t;
  std::int64_t v = 0;
  for (int c; is_digit(c = at(k)); ++k) {
    if (t.fits) v = v * 10 + (c - '0');
    if (v > std::int64_t{INT32_MAX} + 1) t.fits = false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) t.fits = false;
  t.length = k;
  t.value = v;
  return t;
}

// A decimal number's text (or inf or nan, when `specials`), and, while it is
// scanned, its digits gathered into one whole number as long as it stays
// small, with its power of ten: mantissa x 10^power is the value.
struct DecimalText {
  std::size_t length = 0;  // 0: no number here
  bool negative = false;
  bool special = false;  // inf or nan
  std::uint64_t mantissa = 0;
  bool all_digits_kept = true;
  int power = 0;
};

template <class At>
DecimalText scan_decimal(At at, bool specials) {
  DecimalText t;
  std::size_t k = 0;
  if (at(0) == '+' || at(0) == '-') {
    t.negative = at(0) == '-';
    k = 1;
  }
  if (specials) {
    for (const char* word : {"inf", "nan"}) {
      if (lower(at(k)) == word[0] && lower(at(k + 1)) == word[1] && lower(at(k + 2)) == word[2]) {
        t.special = true;
        t.length = k + 3;
        return t;
      }
    }
  }
  auto keep = [&](int c) {
    if (t.mantissa < (std::uint64_t{1} << 59)) {
      t.mantissa = t.mantissa * 10 + static_cast<unsigned>(c - '0');
    } else {
      t.all_digits_kept = false;
    }
  };
  std::size_t digits = 0;
  for (int c; is_digit(c = at(k)); ++k, ++digits) keep(c);
  if (at(k) == '.') {
    for (int c; ++k, is_digit(c = at(k)); ++digits, --t.power) keep(c);
  }
  if (digits == 0) return DecimalText{};
  // An exponent is taken only when it is complete: "12e" reads 12.
  if (at(k) == 'e' || at(k) == 'E') {
    std::size_t e = k + 1;
    bool minus = at(e) == '-';
    if (at(e) == '+' || at(e) == '-') ++e;
    if (is_digit(at(e))) {
      int exponent = 0;
      for (int c; is_digit(c = at(e)); ++e) exponent = std::min(exponent * 10 + (c - '0'), 100000);
      t.power += minus ? -exponent : exponent;
      k = e;
    }
  }
  t.length = k;
  return t;
}

}  // namespace

// --- Writer ------------------------------------------------------------------

Writer Writer::to_fd(int fd) {
  Writer w;
  w.fd = fd;
  return w;
}

Writer Writer::to_string(std::string* sink) {
  Writer w;
  w.sink = sink;
  return w;
}

void Writer::put_through(std::string_view s) {
  // A Writer moved from has lost what it held.
  if (used > buf.size()) used = 0;
  if (buf.size() < kSize) {
    // The buffer grows as needed up to its full size, so that a Writer of a
    // few words stays small: up to 15 bytes, the string's own storage, with
    // nothing taken from the heap.
    std::size_t want = std::max({std::size_t{15}, 2 * buf.size(), used + s.size() + 1});
    buf.resize(std::min(want, kSize));
    if (used + s.size() < buf.size()) {
      std::memcpy(buf.data() + used, s.data(), s.size());
      used += s.size();
      return;
    }
  }
  while (s.size() >= kSize - used) {
    std::size_t room = kSize - used;
    std::memcpy(buf.data() + used, s.data(), room);
    used = kSize;
    s.remove_prefix(room);
    flush();
  }
  std::memcpy(buf.data() + used, s.data(), s.size());
  used += s.size();
}

void Writer::put_int(std::int64_t v) {
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, v);
  put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
}

namespace {

// The text of "%.<prec>f" for v: in `text` (400 bytes), or in `big` for a
// precision far beyond the program's 0 and 2.
std::string_view fixed_text(double v, int prec, char (&text)[400], std::string& big) {
  // "%.0f" of every score, total and average of a listing or a save: below
  // 2^53 the nearest whole number, ties to even, is exact in a double, so
  // rounding it and writing it as an integer gives printf's text several
  // times faster than the general conversion. A negative value that rounds
  // to zero keeps its sign, as printf writes "-0".
  if (prec == 0 && std::fabs(v) < 0x1p53) {
    double whole = std::nearbyint(v);
    if (whole == 0 && std::signbit(whole)) return "-0";
    auto r = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(whole));
    return std::string_view(text, static_cast<std::size_t>(r.ptr - text));
  }
  // 400 bytes hold the widest double in fixed notation (309 digits) plus
  // sign, point and a few decimals.
  auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, prec);
  if (r.ec == std::errc{}) return std::string_view(text, static_cast<std::size_t>(r.ptr - text));
  int n = std::snprintf(nullptr, 0, "%.*f", prec, v);
  big.assign(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), "%.*f", prec, v);
  big.pop_back();
  return big;
}

}  // namespace

void Writer::put_fixed(double v, int prec, int width) {
  char text[400];
  std::string big;
  put_right(fixed_text(v, prec, text, big), width);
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
  if (used > buf.size()) used = 0;  // moved from: what it held went along
  if (sink) {
    sink->append(buf.data(), used);
    used = 0;
    return !failed;
  }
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

Writer& screen() {
  static Writer w = Writer::to_fd(1);
  return w;
}

// --- Reader ------------------------------------------------------------------

Reader Reader::from_fd(int fd, Writer* flush_first) {
  Reader r;
  r.fd = fd;
  r.flush_first = flush_first;
  return r;
}

Reader Reader::from_string(std::string data) {
  Reader r;
  r.buf = std::move(data);
  return r;
}

int Reader::peek_more(std::size_t k) {
  while (pos + k >= buf.size()) {
    if (fd < 0 || at_end) return -1;
    // Keep only what has not been taken, then read the next block.
    buf.erase(0, pos);
    pos = 0;
    if (flush_first) flush_first->flush();
    std::size_t had = buf.size();
    buf.resize(had + kBlock);
    long n = platform_read(fd, buf.data() + had, kBlock);
    buf.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) at_end = true;
  }
  return static_cast<unsigned char>(buf[pos + k]);
}

Reader& keyboard() {
  static Reader r = Reader::from_fd(0, &screen());
  return r;
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

// The characters of one field: at most `width` of them when width > 0. Taken
// characters leave the input at once, so a value of any length costs no memory
// beyond what the read keeps of it.
struct Field {
  Reader& in;
  std::size_t limit;
  std::size_t taken = 0;

  Field(Reader& r, int width)
      : in(r), limit(width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX) {}
  // The character i places ahead, or -1 past the field or the input.
  int peek(std::size_t i) { return taken + i < limit ? in.peek(i) : -1; }
  void take() {
    in.advance();
    ++taken;
  }
};

// Significant digits of a decimal number that are kept exactly; the rest only
// count, and say whether they were all zeros. Floats and the points halfway
// between them need at most about 115 significant digits, so the first 200 and
// one digit standing for a non-zero rest round as the whole number does.
constexpr std::size_t kKeptDigits = 200;

// The powers of ten a float holds exactly. A whole number of at most 2^24
// times one of them, or divided by one, is two floats held exactly, so one
// single-precision multiplication or division rounds it correctly: the value
// strtof gives. Such are the scores people type, and this is several times
// faster than strtof.
constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

namespace {

// read_int when the number may run past the buffered bytes: after the white space.
Got read_int_as_it_comes(Reader& in, std::int32_t& out, int width) {
  Field f(in, width);
  std::size_t sign = f.peek(0) == '+' || f.peek(0) == '-' ? 1 : 0;
  if (!is_digit(f.peek(sign))) return Got::bad;
  bool negative = f.peek(0) == '-';
  if (sign) f.take();
  std::int64_t v = 0;
  bool fits = true;
  for (int c; is_digit(c = f.peek(0)); f.take()) {
    if (fits) v = v * 10 + (c - '0');
    if (v > std::int64_t{INT32_MAX} + 1) fits = false;
  }
  if (negative) v = -v;
  if (!fits || v < INT32_MIN || v > INT32_MAX) return Got::bad;
  out = static_cast<std::int32_t>(v);
  return Got::value;
}

// read_float when the number may run past the buffered bytes: after the white space.
Got read_float_as_it_comes(Reader& in, float& out, int width, bool specials) {
  Field f(in, width);
  std::size_t sign = f.peek(0) == '+' || f.peek(0) == '-' ? 1 : 0;
  // What strtof will read: the sign, then "inf", "nan", or the number as
  // significant digits and a decimal exponent.
  std::string text;
  bool special = false;
  if (specials) {
    for (const char* word : {"inf", "nan"}) {
      if (lower(f.peek(sign)) == word[0] && lower(f.peek(sign + 1)) == word[1] &&
          lower(f.peek(sign + 2)) == word[2]) {
        for (std::size_t i = 0; i < sign + 3; ++i, f.take())
          text.push_back(static_cast<char>(f.peek(0)));
        special = true;
        break;
      }
    }
  }
  if (!special) {
    // At least one digit, before the point or just after it.
    int first = f.peek(sign);
    if (!is_digit(first) && !(first == '.' && is_digit(f.peek(sign + 1)))) return Got::bad;
    if (sign) {
      text.push_back(static_cast<char>(f.peek(0)));
      f.take();
    }
    std::string digits;         // significant digits kept, the first one not 0
    bool rest_nonzero = false;  // a digit not kept was not 0
    std::int64_t scale = 0;     // the number is digits x 10^scale
    auto digit = [&](int c, bool fraction) {
      if (digits.empty() && c == '0') {
        if (fraction) --scale;
      } else if (digits.size() < kKeptDigits) {
        digits.push_back(static_cast<char>(c));
        if (fraction) --scale;
      } else {
        rest_nonzero = rest_nonzero || c != '0';
        if (!fraction) ++scale;
      }
    };
    for (int c; is_digit(c = f.peek(0)); f.take()) digit(c, false);
    if (f.peek(0) == '.') {
      f.take();
      for (int c; is_digit(c = f.peek(0)); f.take()) digit(c, true);
    }
    // An exponent is taken only when it is complete: "12e" reads 12.
    std::int64_t exponent = 0;
    if (lower(f.peek(0)) == 'e') {
      std::size_t e = f.peek(1) == '+' || f.peek(1) == '-' ? 2 : 1;
      if (is_digit(f.peek(e))) {
        bool negative = f.peek(1) == '-';
        for (std::size_t i = 0; i < e; ++i) f.take();
        // Far beyond where every float is 0 or infinite, so it may stop growing.
        for (int c; is_digit(c = f.peek(0)); f.take())
          if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
        if (negative) exponent = -exponent;
      }
    }
    // The quick way (kTens) when the number allows it.
    std::int64_t power = scale + exponent;
    if (!rest_nonzero && digits.size() <= 8 && power >= -10 && power <= 10) {
      std::uint32_t mantissa = 0;
      for (char d : digits) mantissa = mantissa * 10 + static_cast<std::uint32_t>(d - '0');
      if (mantissa <= (1u << 24)) {
        auto whole = static_cast<float>(mantissa);
        float v = power < 0 ? whole / kTens[-power] : whole * kTens[power];
        out = !text.empty() && text[0] == '-' ? -v : v;
        return Got::value;
      }
    }
    if (digits.empty()) {
      text.push_back('0');
    } else {
      text += digits;
      if (rest_nonzero) {
        text.push_back('1');
        --scale;
      }
      text += 'e';
      text += std::to_string(scale + exponent);
    }
  }
  // The text is plain decimal (or inf/nan), so strtof in the "C" locale that
  // the program never leaves rounds it exactly as scanf's "%f" would.
  float v = std::strtof(text.c_str(), nullptr);
  if (!specials && !std::isfinite(v)) return Got::bad;
  out = v;
  return Got::value;
}

}  // namespace

Got read_int(Reader& in, std::int32_t& out, int width) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  auto t = scan_buffered<IntText>(in, limit, [](auto at) { return scan_int(at); });
  if (!t) return read_int_as_it_comes(in, out, width);
  if (t->length == 0) return Got::bad;
  in.advance(t->length);
  if (!t->fits) return Got::bad;
  out = static_cast<std::int32_t>(t->value);
  return Got::value;
}

Got read_float(Reader& in, float& out, int width, bool specials) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  auto t =
      scan_buffered<DecimalText>(in, limit, [&](auto at) { return scan_decimal(at, specials); });
  if (!t) return read_float_as_it_comes(in, out, width, specials);
  if (t->length == 0) return Got::bad;
  const char* first = in.buf.data() + in.pos;
  const char* last = first + t->length;
  in.advance(t->length);
  float v;
  if (!t->special && t->all_digits_kept && t->mantissa <= (1u << 24) && t->power >= -10 &&
      t->power <= 10) {
    auto whole = static_cast<float>(t->mantissa);
    v = t->power < 0 ? whole / kTens[-t->power] : whole * kTens[t->power];
    if (t->negative) v = -v;
  } else {
    v = std::strtof(std::string(first, last).c_str(), nullptr);
  }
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
    std::size_t n = std::min(in.buf.size() - in.pos, limit - length);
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

// --- Keyboard dialogue -------------------------------------------------------

void say_bad_input() {
  line("\t\t\t输入有误!");
}

namespace {

// The dialogue's loop: prompt, read, and on a bad value complain and ask again.
template <class Read>
bool ask(Read read) {
  for (;;) {
    indent();
    Got got = read();
    if (got == Got::value) return true;
    if (got == Got::end) return false;
    drop_line(keyboard());
    say_bad_input();
  }
}

}  // namespace

bool ask_int(std::int32_t& out, std::int32_t max) {
  return ask([&] {
    Got got = read_int(keyboard(), out);
    return got == Got::value && out > max ? Got::bad : got;
  });
}

bool ask_float(float& out) {
  return ask([&] { return read_float(keyboard(), out); });
}

bool ask_name(char (&name)[12]) {
  return ask([&] {
    std::string word;
    std::size_t length = 0;
    Got got = read_word(keyboard(), word, length, 0, sizeof name);
    if (got != Got::value) return got;
    if (length >= sizeof name) return Got::bad;
    // A zero byte would cut the name short, even to nothing, in every later
    // display and in the score file: no name holds one.
    if (word.find('\0') != std::string::npos) return Got::bad;
    word.copy(name, length);
    name[length] = '\0';
    return Got::value;
  });
}

// --- Terminal commands -------------------------------------------------------

namespace {

bool on_terminal() {
  Writer& w = screen();
  if (w.sink) return false;
  static int checked_fd = -2;
  static bool answer = false;
  if (checked_fd != w.fd) {
    checked_fd = w.fd;
    answer = platform_is_terminal(w.fd);
  }
  return answer;
}

constexpr char kTitle[] = "学生成绩管理系统  By Kesvar";

}  // namespace

void clear_screen() {
  if (on_terminal()) platform_clear_screen(screen());
}

void set_colours() {
  if (on_terminal()) platform_set_colours(screen());
}

void set_title() {
  if (on_terminal()) platform_set_title(screen(), kTitle);
}

void reset_colours() {
  if (on_terminal()) platform_reset_colours(screen());
}

void save_title() {
  if (on_terminal()) platform_save_title(screen());
}

void restore_title() {
  if (on_terminal()) platform_restore_title(screen());
}

// --- Screen vocabulary -------------------------------------------------------

void line(std::string_view text) {
  Writer& w = screen();
  w.put(text);
  w.put('\n');
}

void separator() {
  static const std::string text = "\t\t\t" + std::string(78, '*');
  line(text);
}

void indent() {
  screen().put("\t\t\t");
}
