// The console layer: buffered output, the value reader, terminal commands.
#include "console.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <io.h>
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

Got read_int(Reader& in, std::int32_t& out, int width) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  auto at = [&](std::size_t i) { return i < limit ? in.peek(i) : -1; };
  std::size_t k = 0;
  bool negative = false;
  if (at(0) == '+' || at(0) == '-') {
    negative = at(0) == '-';
    k = 1;
  }
  if (!is_digit(at(k))) return Got::bad;
  std::int64_t v = 0;
  bool fits = true;
  for (int c; is_digit(c = at(k)); ++k) {
    if (fits) v = v * 10 + (c - '0');
    if (v > std::int64_t{INT32_MAX} + 1) fits = false;
  }
  in.advance(k);
  if (negative) v = -v;
  if (!fits || v < INT32_MIN || v > INT32_MAX) return Got::bad;
  out = static_cast<std::int32_t>(v);
  return Got::value;
}

Got read_float(Reader& in, float& out, int width, bool specials) {
  if (!skip_space(in)) return Got::end;
  std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : SIZE_MAX;
  auto at = [&](std::size_t i) { return i < limit ? in.peek(i) : -1; };
  std::size_t k = 0;
  if (at(0) == '+' || at(0) == '-') k = 1;
  bool special = false;
  if (specials) {
    for (const char* word : {"inf", "nan"}) {
      if (lower(at(k)) == word[0] && lower(at(k + 1)) == word[1] && lower(at(k + 2)) == word[2]) {
        k += 3;
        special = true;
        break;
      }
    }
  }
  if (!special) {
    std::size_t digits = 0;
    for (; is_digit(at(k)); ++k) ++digits;
    if (at(k) == '.') {
      for (++k; is_digit(at(k)); ++k) ++digits;
    }
    if (digits == 0) return Got::bad;
    // An exponent is taken only when it is complete: "12e" reads 12.
    if (at(k) == 'e' || at(k) == 'E') {
      std::size_t e = k + 1;
      if (at(e) == '+' || at(e) == '-') ++e;
      if (is_digit(at(e))) {
        while (is_digit(at(e))) ++e;
        k = e;
      }
    }
  }
  std::string text = in.buf.substr(in.pos, k);
  in.advance(k);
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
