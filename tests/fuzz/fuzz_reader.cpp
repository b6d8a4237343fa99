// SPDX-License-Identifier: MIT
// The value reader, on arbitrary bytes: every kind of value, with and without a
// field width, read again and again to the end of the input as the callers do
// (a bad value drops the rest of its line). The first byte picks the kind and
// where a block's end cuts the input, the second the width; the rest is the
// input.
//
// Each value taken is checked against the C library's own reading of the text
// that was taken, and the text left must not have been able to continue it;
// the same input read from a file, with the end of the first block read
// inside it, must give the same values.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "invariants.h"
#include "screens.h"

namespace {

bool digit(int c) {
  return c >= '0' && c <= '9';
}

// The text a read took, after the white space it skipped.
struct Taken {
  std::string text;
  int next;  // the byte after it, -1 at the end
};

std::size_t skip_space(const Reader& in, std::size_t from) {
  while (from < in.buf.size() && is_space(static_cast<unsigned char>(in.buf[from]))) ++from;
  return from;
}

Taken taken(Reader& in, std::size_t start) {
  Taken t;
  t.text = in.buf.substr(start, in.pos - start);
  t.next = in.peek();
  return t;
}

void check_int(Got got, std::int32_t v, const Taken& t, int width) {
  require(width == 0 || t.text.size() <= static_cast<std::size_t>(width), "int: wider than field");
  if (got == Got::end) {
    require(t.text.empty() && t.next < 0, "int: end before the end of input");
    return;
  }
  bool room = width == 0 || t.text.size() < static_cast<std::size_t>(width);
  if (got == Got::value) {
    errno = 0;
    long long ref = std::strtoll(t.text.c_str(), nullptr, 10);
    require(errno == 0 && ref == v, "int: value differs from strtoll of '" + t.text + "'");
    require(!(room && digit(t.next)), "int: stopped before a digit");
    return;
  }
  // A bad read takes nothing, or takes a number that does not fit.
  if (t.text.empty()) return;
  errno = 0;
  long long ref = std::strtoll(t.text.c_str(), nullptr, 10);
  require(errno == ERANGE || ref < INT32_MIN || ref > INT32_MAX,
          "int: refused '" + t.text + "', which fits");
}

void check_float(Got got, float v, const Taken& t, int width, bool specials) {
  require(width == 0 || t.text.size() <= static_cast<std::size_t>(width),
          "float: wider than field");
  if (got == Got::end) {
    require(t.text.empty() && t.next < 0, "float: end before the end of input");
    return;
  }
  if (got == Got::bad) {
    if (t.text.empty()) return;
    require(!std::isfinite(std::strtof(t.text.c_str(), nullptr)),
            "float: refused finite '" + t.text + "'");
    return;
  }
  require(!t.text.empty(), "float: a value from no text");
  for (char c : t.text)
    require(specials || std::strchr("0123456789+-.eE", c) != nullptr,
            "float: took '" + t.text + "'");
  char* end = nullptr;
  float ref = std::strtof(t.text.c_str(), &end);
  require(*end == '\0', "float: took more than a number: '" + t.text + "'");
  require(std::isnan(ref) ? std::isnan(v) : std::memcmp(&ref, &v, sizeof v) == 0,
          "float: value differs from strtof of '" + t.text + "'");
  require(specials || std::isfinite(v), "float: not finite at the keyboard");
  // "inf" and "nan" end where they are spelt out; a number goes on with digits.
  bool numeric = digit(t.text.back()) || t.text.back() == '.';
  bool room = width == 0 || t.text.size() < static_cast<std::size_t>(width);
  require(!(numeric && room && digit(t.next)), "float: stopped before a digit");
}

void check_word(Got got, const std::string& out, std::size_t length, const Taken& t, int width,
                std::size_t keep) {
  if (got == Got::end) {
    require(t.text.empty() && t.next < 0, "word: end before the end of input");
    return;
  }
  require(got == Got::value, "word: a word cannot be bad");
  require(length == t.text.size() && length > 0, "word: length is not what was taken");
  require(width == 0 || length <= static_cast<std::size_t>(width), "word: wider than field");
  require(out == t.text.substr(0, keep), "word: kept bytes are not the word's prefix");
  for (char c : t.text) require(!is_space(static_cast<unsigned char>(c)), "word: white space");
  bool room = width == 0 || length < static_cast<std::size_t>(width);
  require(!(room && t.next >= 0 && !is_space(t.next)), "word: stopped inside a word");
}

// What one read gave: its outcome and the value (a float's bits; a word's
// kept bytes and length), so that two readings of one input can be compared.
struct Read {
  Got got;
  std::string value;
  bool operator==(const Read&) const = default;
};

// The plain reads, to the end of the input of `size` bytes, as the callers
// make them. `check`: compare each with the C library's reading of the text
// taken (a Reader of a string, whose buffer holds the whole input).
std::vector<Read> reads(Reader& in, std::size_t size, int kind, int width, bool specials,
                        bool check) {
  std::vector<Read> all;
  std::size_t keep = static_cast<std::size_t>(width) + 1;
  // Every read that does not end the input takes or drops at least one byte.
  for (std::size_t rounds = 0;; ++rounds) {
    require(rounds <= size + 1, "reader: no progress");
    std::size_t start = check ? skip_space(in, in.pos) : 0;
    Read r;
    if (kind == 0) {
      std::int32_t v = 0;
      r.got = read_int(in, v, width);
      if (check) check_int(r.got, v, taken(in, start), width);
      r.value = std::to_string(v);
    } else if (kind == 1) {
      float v = 0;
      r.got = read_float(in, v, width, specials);
      if (check) check_float(r.got, v, taken(in, start), width, specials);
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      r.value = std::to_string(bits);
    } else {
      std::string out;
      std::size_t length = 0;
      r.got = read_word(in, out, length, width, keep);
      if (check) check_word(r.got, out, length, taken(in, start), width, keep);
      r.value = out + "/" + std::to_string(length);
    }
    all.push_back(r);
    if (r.got == Got::end) return all;
    if (r.got == Got::bad) drop_line(in);
  }
}

// A Reader of `input` from a file, behind as many spaces as make the first
// block it reads end `k` bytes into the input.
Reader cut_by_a_block(const std::string& input, std::size_t k) {
  static std::FILE* const file = std::tmpfile();
  require(file != nullptr, "no temporary file");
  const int fd = fileno(file);
  std::string bytes(Reader::kBlock - k, ' ');
  bytes += input;
  require(ftruncate(fd, 0) == 0 &&
              pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<long>(bytes.size()) &&
              lseek(fd, 0, SEEK_SET) == 0,
          "cannot write the temporary file");
  return Reader::from_fd(fd);
}

// The keyboard dialogue: the kinds in turn as the bytes of `kinds` say, until
// the input ends. Every value it hands back must be one the program may keep.
void dialogue(const std::string& kinds, std::string input) {
  std::size_t size = input.size();
  Console console(std::move(input));
  for (std::size_t i = 0;; ++i) {
    // Every value handed back took at least one byte.
    require(i <= size, "dialogue: no progress");
    int kind = kinds.empty() ? 0 : static_cast<unsigned char>(kinds[i % kinds.size()]) % 3;
    bool more;
    if (kind == 0) {
      std::int32_t v = 0;
      more = ask_int(v, kMaxCourses);
      require(!more || v <= kMaxCourses, "ask_int: above its bound");
    } else if (kind == 1) {
      float v = 0;
      more = ask_float(v);
      require(!more || std::isfinite(v), "ask_float: not finite");
    } else {
      char name[kNameSize];
      std::memset(name, 'x', sizeof name);
      more = ask_name(name);
      if (more) {
        std::size_t len = strnlen(name, sizeof name);
        require(len >= 1 && len <= 11, "ask_name: length");
        for (std::size_t k = 0; k < len; ++k)
          require(!is_space(static_cast<unsigned char>(name[k])), "ask_name: white space");
      }
    }
    if (!more) break;
  }
  require(console.unread().empty(), "dialogue: ended with input left");
  // It writes prompt indents and bad-input lines, nothing else.
  std::string shown = console.output();
  for (std::size_t at; (at = shown.find(screens::bad)) != std::string::npos;)
    shown.erase(at, screens::bad.size());
  require(shown.find_first_not_of('\t') == std::string::npos && shown.size() % 3 == 0,
          "dialogue: wrote more than prompts and bad-input lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  int mode = data[0] % 4;
  int width = data[1] % 16;  // 0: no field width, as at the keyboard
  bool specials = (data[1] & 0x80) != 0;
  std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (mode < 3) {
    // Read whole, then read from a file whose first block ends inside the
    // input (1 to 64 bytes in): the block's end must change nothing.
    Reader whole = Reader::from_string(input);
    std::vector<Read> expected = reads(whole, input.size(), mode, width, specials, true);
    Reader cut = cut_by_a_block(input, 1 + data[0] / 4 % 64);
    require(reads(cut, input.size(), mode, width, specials, false) == expected,
            "reader: the end of a block changed what was read");
  } else {
    // The kinds to ask for, then the typed bytes.
    std::size_t n = std::min<std::size_t>(width, input.size());
    dialogue(input.substr(0, n), input.substr(n));
  }
  return 0;
}
