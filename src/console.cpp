// The console layer: buffered output, the value reader, terminal commands.
#include "console.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX  // keep std::min and std::max usable
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kBlock = 1 << 16;

long sys_write(int fd, const char* data, std::size_t n) {
#ifdef _WIN32
  return _write(fd, data, static_cast<unsigned>(n));
#else
  return ::write(fd, data, n);
#endif
}

long sys_read(int fd, char* data, std::size_t n) {
#ifdef _WIN32
  return _read(fd, data, static_cast<unsigned>(n));
#else
  return ::read(fd, data, n);
#endif
}

bool is_terminal(int fd) {
#ifdef _WIN32
  return _isatty(fd) != 0;
#else
  return ::isatty(fd) != 0;
#endif
}

#ifdef _WIN32
// The console behind `fd`, or null when it is a file, a pipe or a device.
HANDLE console_of(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Writes the GBK text of `buf` to a console as UTF-16, so that it shows right
// whatever the console's code page (the C runtime would convert by the
// system's ANSI code page instead). A last lead byte whose trail byte has not
// been written yet stays in `buf`; the rest is taken out. False if the console
// refuses the text.
bool write_console(HANDLE console, std::string& buf) {
  std::size_t whole = 0;
  while (whole < buf.size()) {
    unsigned char c = static_cast<unsigned char>(buf[whole]);
    std::size_t length = c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (whole + length > buf.size()) break;
    whole += length;
  }
  bool ok = true;
  if (whole > 0) {
    int n = static_cast<int>(whole);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    int wide = MultiByteToWideChar(936, 0, buf.data(), n, text.data(), n);
    ok = wide > 0;
    for (int done = 0; ok && done < wide;) {
      DWORD written = 0;
      ok = WriteConsoleW(console, text.data() + done, static_cast<DWORD>(wide - done), &written,
                         nullptr) &&
           written > 0;
      done += static_cast<int>(written);
    }
  }
  buf.erase(0, whole);
  return ok;
}
#endif

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int lower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Skips white space; false when the input ends first.
bool skip_space(Reader& in) {
  for (;;) {
    int c = in.peek();
    if (c < 0) return false;
    if (!is_space(c)) return true;
    in.advance();
  }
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

void Writer::put(std::string_view s) {
  buf.append(s);
  if (buf.size() >= kBlock) flush();
}

void Writer::put(char c) {
  buf.push_back(c);
  if (buf.size() >= kBlock) flush();
}

void Writer::put_int(std::int64_t v) {
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, v);
  put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
}

void Writer::put_fixed(double v, int prec) {
  // Large enough for the widest double in fixed notation (309 digits) plus
  // sign, point and a few decimals.
  char text[400];
  auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, prec);
  put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
}

void Writer::put_right(std::string_view text, int width) {
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) buf.push_back(' ');
  put(text);
}

bool Writer::flush() {
  if (sink) {
    sink->append(buf);
#ifdef _WIN32
  } else if (HANDLE console = console_of(fd)) {
    if (!failed && !write_console(console, buf)) failed = true;
    if (!failed) return true;  // an unfinished character waits in `buf`
#endif
  } else {
    std::size_t done = 0;
    while (done < buf.size() && !failed) {
      long n = sys_write(fd, buf.data() + done, buf.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        failed = true;
      }
    }
  }
  buf.clear();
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

int Reader::peek(std::size_t k) {
  while (pos + k >= buf.size()) {
    if (fd < 0 || at_end) return -1;
    // Keep only what has not been taken, then read the next block.
    buf.erase(0, pos);
    pos = 0;
    if (flush_first) flush_first->flush();
    std::size_t had = buf.size();
    buf.resize(had + kBlock);
    long n;
    do {
      n = sys_read(fd, buf.data() + had, kBlock);
    } while (n < 0 && errno == EINTR);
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

}  // namespace

Got read_int(Reader& in, std::int32_t& out, int width) {
  if (!skip_space(in)) return Got::end;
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

Got read_float(Reader& in, float& out, int width, bool specials) {
  if (!skip_space(in)) return Got::end;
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
    if (digits.empty()) {
      text.push_back('0');
    } else {
      text += digits;
      if (rest_nonzero) {
        text.push_back('1');
        --scale;
      }
      text += "e" + std::to_string(scale + exponent);
    }
  }
  // The text is plain decimal (or inf/nan), so strtof in the "C" locale that
  // the program never leaves rounds it exactly as scanf's "%f" would.
  float v = std::strtof(text.c_str(), nullptr);
  if (!specials && !std::isfinite(v)) return Got::bad;
  out = v;
  return Got::value;
}

Got read_word(Reader& in, std::string& out, std::size_t& length, int width, std::size_t keep) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  out.clear();
  length = 0;
  for (int c; length < limit && (c = in.peek()) >= 0 && !is_space(c); ++length) {
    if (out.size() < keep) out.push_back(static_cast<char>(c));
    in.advance();
  }
  return Got::value;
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
    answer = is_terminal(w.fd);
  }
  return answer;
}

constexpr char kTitle[] = "学生成绩管理系统  By Kesvar";

#ifdef _WIN32
HANDLE console_out() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

WORD& saved_attributes() {
  static WORD attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  return attributes;
}

void fill_screen(WORD attributes) {
  HANDLE h = console_out();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  COORD origin = {0, 0};
  FillConsoleOutputAttribute(h, attributes, cells, origin, &done);
}
#endif

}  // namespace

void clear_screen() {
  if (!on_terminal()) return;
#ifdef _WIN32
  screen().flush();
  HANDLE h = console_out();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  COORD origin = {0, 0};
  FillConsoleOutputCharacterA(h, ' ', cells, origin, &done);
  FillConsoleOutputAttribute(h, info.wAttributes, cells, origin, &done);
  SetConsoleCursorPosition(h, origin);
#else
  screen().put("\x1b[H\x1b[2J\x1b[3J");
#endif
}

void set_colours() {
  if (!on_terminal()) return;
#ifdef _WIN32
  screen().flush();
  HANDLE h = console_out();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(h, &info)) saved_attributes() = info.wAttributes;
  const WORD bright_white_on_grey = BACKGROUND_INTENSITY | FOREGROUND_RED | FOREGROUND_GREEN |
                                    FOREGROUND_BLUE | FOREGROUND_INTENSITY;
  SetConsoleTextAttribute(h, bright_white_on_grey);
  fill_screen(bright_white_on_grey);
#else
  screen().put("\x1b[0;97;100m");
#endif
}

void set_title() {
  if (!on_terminal()) return;
#ifdef _WIN32
  // The title is GBK; going through UTF-16 makes it right whatever the
  // system's ANSI code page is.
  wchar_t wide[64];
  int n = MultiByteToWideChar(936, 0, kTitle, -1, wide, 64);
  if (n > 0) SetConsoleTitleW(wide);
#else
  screen().put("\x1b]0;");
  screen().put(kTitle);
  screen().put('\a');
#endif
}

void reset_colours() {
  if (!on_terminal()) return;
#ifdef _WIN32
  screen().flush();
  SetConsoleTextAttribute(console_out(), saved_attributes());
#else
  screen().put("\x1b[0m");
#endif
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
