// The console layer: buffered output, the one value reader, the terminal
// commands, and the small vocabulary the screens are built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// --- Output ------------------------------------------------------------------

// Writer: bytes gathered in a buffer and written out a full buffer at a time,
// to a file descriptor or, for tests, to a string. Write errors are remembered
// in `failed`, never reported on the spot.
struct Writer {
  static constexpr std::size_t kSize = 1 << 16;  // bytes written at a time

  int fd = -1;                  // destination when `sink` is null
  std::string* sink = nullptr;  // destination for in-memory use
  bool failed = false;
  std::string buf;  // grows to kSize bytes; its first `used` wait to be written
  std::size_t used = 0;

  static Writer to_fd(int fd);
  static Writer to_string(std::string* sink);

  // Inline: a listing puts a dozen short pieces per record.
  void put(std::string_view s) {
    if (used + s.size() < buf.size()) {
      std::memcpy(buf.data() + used, s.data(), s.size());
      used += s.size();
    } else {
      put_through(s);
    }
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  void put_int(std::int64_t v);
  // v as printf's "%<width>.<prec>f" writes it (rounding, nan, inf included).
  void put_fixed(double v, int prec, int width = 0);
  // text right-aligned in `width` columns, as printf's "%<width>s" does.
  void put_right(std::string_view text, int width);
  // Writes out everything buffered; false if any write so far has failed.
  bool flush();
  // put's slow path: fills the buffer, writes it out, goes on with the rest.
  void put_through(std::string_view s);
};

// The screen: standard output.
Writer& screen();

// --- Input -------------------------------------------------------------------

// Reader: a byte stream read in blocks from a file descriptor, or a fixed
// string. Before it blocks on standard input it flushes `flush_first`, so a
// prompt is on screen while the user types, and nothing is flushed while
// typed-ahead input remains.
struct Reader {
  int fd = -1;  // -1: no more data beyond `buf`
  std::string buf;
  std::size_t pos = 0;
  bool at_end = false;
  Writer* flush_first = nullptr;

  static Reader from_fd(int fd, Writer* flush_first = nullptr);
  static Reader from_string(std::string data);

  // The byte k places ahead, or -1 past the end of the input. Inline: the
  // value reader asks for every byte.
  int peek(std::size_t k = 0) {
    if (pos + k < buf.size()) return static_cast<unsigned char>(buf[pos + k]);
    return peek_more(k);
  }
  void advance(std::size_t k = 1) { pos += k; }
  // peek's slow path: reads more input until byte k is there or input ends.
  int peek_more(std::size_t k);
};

// The keyboard: standard input.
Reader& keyboard();

// The outcome of one value read.
enum class Got { value, bad, end };

// White space as C's isspace says in the "C" locale.
bool is_space(int c);

// Every read below skips white space first (`end` if the input ends there),
// then takes the longest run that forms a value of its kind, at most `width`
// characters when width > 0. `bad` when no value forms or it does not fit;
// the characters not taken stay in the input.
Got read_int(Reader& in, std::int32_t& out, int width = 0);
// specials: also take "inf" and "nan" with an optional sign (the score file).
// Without it a value that is not finite in single precision is `bad`.
Got read_float(Reader& in, float& out, int width = 0, bool specials = false);
// One word of non-white-space bytes. Keeps at most `keep` bytes in `out` but
// takes the whole word (up to `width`); returns its full length in `length`.
Got read_word(Reader& in, std::string& out, std::size_t& length, int width = 0,
              std::size_t keep = 64);
// Drops the rest of the current line, its line feed included.
void drop_line(Reader& in);

// --- Keyboard dialogue ---------------------------------------------------------
// Each writes the prompt indent, reads one value, and on a bad value writes the
// line "\t\t\t输入有误!", drops the rest of the line and asks again. False when
// the input ends.

bool ask_int(std::int32_t& out, std::int32_t max = INT32_MAX);
bool ask_float(float& out);
bool ask_name(char (&name)[12]);

// Writes the line "\t\t\t输入有误!".
void say_bad_input();

// --- Terminal commands -------------------------------------------------------
// Written only when standard output is a terminal, so that piped output holds
// the program's texts alone.

void clear_screen();
void set_colours();    // grey background, bright white text
void set_title();      // "学生成绩管理系统  By Kesvar"
void reset_colours();  // on exit, so the shell is not left grey
void save_title();     // at start, before the program sets its own
void restore_title();  // on exit: the title found at start

// --- Screen vocabulary -------------------------------------------------------

void line(std::string_view text);  // the text and a line feed
void separator();                  // three tabs, 78 asterisks, line feed
void indent();                     // the prompt indent: three tabs
