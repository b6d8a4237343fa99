// SPDX-License-Identifier: MIT
// Input: the Reader, a fixed block of bytes read from a descriptor; and the one
// value reader over it, one path per kind of value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Writer;

// Reader: a byte stream read in blocks from a file descriptor into a buffer
// made once, or a fixed string. It never allocates after it is made: a value
// longer than the buffer is taken as it is scanned. Before it blocks on its
// descriptor it flushes `flush_first`, so a prompt is on screen while the
// user types, and nothing is flushed while typed-ahead input remains. It
// counts the line feeds it passes, so that a refusal can name its line.
struct Reader {
  static constexpr std::size_t kBlock = 1 << 16;  // bytes read at a time

  int fd = -1;          // -1: no more data beyond `buf`
  std::string buf;      // kBlock bytes for a descriptor; the text of a string
  std::size_t pos = 0;  // the next byte
  std::size_t end = 0;  // buf[pos, end) are read and not yet taken
  bool at_end = false;
  bool failed = false;  // a read of the descriptor failed (and ended the input)
  Writer* flush_first = nullptr;
  std::uint64_t dropped = 0;        // bytes taken and dropped from the front of buf
  std::uint64_t dropped_lines = 0;  // line feeds among them

  // from_fd: a Reader of fd with its buffer of kBlock bytes (the one allocation).
  static Reader from_fd(int fd, Writer* flush_first = nullptr);
  static Reader from_string(std::string data);
  // restart: reads new_fd from now on, with nothing buffered. Cannot fail.
  void restart(int new_fd);

  // peek: the byte k places ahead (k below 16), or -1 past the end of the
  // input. Inline: the value reader asks for every byte.
  int peek(std::size_t k = 0) {
    if (pos + k < end) return static_cast<unsigned char>(buf[pos + k]);
    return peek_more(k);
  }
  void advance(std::size_t k = 1) { pos += k; }
  // taken: the bytes taken since the Reader was made or restarted.
  std::uint64_t taken() const { return dropped + (pos < end ? pos : end); }
  // line: the line (from 1) the next byte is on, counting the line feeds
  // taken since the Reader was made or restarted. Those still in the buffer
  // are counted when asked; the rest were counted a block at a time as they
  // were dropped, so the reads themselves pay nothing per byte.
  std::uint64_t line() const;
  // peek_more: peek's slow path: moves what is not yet taken to the front and
  // reads more until byte k is there; -1 when the input ends (or fails) first.
  int peek_more(std::size_t k);
};

// The outcome of one value read.
enum class Got { value, bad, end };

// is_space: white space as C's isspace says in the "C" locale.
inline bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Every read below skips white space first (`end` if the input ends there),
// then takes the longest run that forms a value of its kind, at most `width`
// characters when width > 0. `bad` when no value forms or it does not fit;
// the characters not taken stay in the input. A value of any length costs no
// memory beyond the Reader's buffer.

// read_int: an optional sign and decimal digits, within 32 bits signed.
Got read_int(Reader& in, std::int32_t& out, int width = 0);
// read_float: an optional sign, digits with an optional point and fraction (a
// digit at least), and an exponent when it is complete ("12e" reads 12),
// rounded to the nearest float as strtof rounds. specials: also take "inf"
// and "nan" with an optional sign (the score file). Without it a value that is
// not finite in single precision is `bad`.
Got read_float(Reader& in, float& out, int width = 0, bool specials = false);
// read_word: one word of non-white-space bytes. Keeps at most `keep` bytes in
// `out` but takes the whole word (up to `width`); its full length goes to
// `length`. `out` should have room for `keep` bytes, so that it need not grow.
Got read_word(Reader& in, std::string& out, std::size_t& length, int width = 0,
              std::size_t keep = 64);
// drop_line: drops the rest of the current line, its line feed included.
void drop_line(Reader& in);
