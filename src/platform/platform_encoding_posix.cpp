// SPDX-License-Identifier: MIT
// The user's encoding on POSIX systems: the program's texts and its score
// file are GBK, and where the locale speaks another encoding (UTF-8 on every
// Linux desktop) the standard streams are converted at the program's edge, as
// they go, by iconv: what it writes from GBK, what it reads into GBK. The
// converters are opened once at start; converting then takes no memory but
// the fixed buffers here, so no screen or keystroke waits on the heap. In a
// GBK-family locale and in C/POSIX nothing is converted.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "platform_shared.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t to_user = kNoConverter;        // GBK to the locale's codeset, for output
iconv_t from_user = kNoConverter;      // the locale's codeset to GBK, for input
iconv_t one_character = kNoConverter;  // the codeset to UTF-32: how long a character is
iconv_t message_text = kNoConverter;   // UTF-8 to the codeset, for this file's own message
bool converted[3] = {false, false, false};
char user_codeset[64] = "";

// Input read from the user and not yet converted: a character cut by a read's
// end waits here for its rest; so does what the caller had no room for.
char raw[16384];
std::size_t raw_begin = 0;
std::size_t raw_end = 0;
bool raw_ended = false;      // the descriptor has reported the end of the input (or an error)
bool raw_failed = false;     // ... an error
bool input_started = false;  // a byte-order mark is dropped only at the very start

// The line (from 1) that the input converted so far has reached, counted until
// the first byte that could not be converted has been reported.
std::uint64_t input_line = 1;
bool input_fault_said = false;

// Names of the encodings whose bytes the program's own are: passed as they are.
bool gbk_family(const char* codeset) {
  char name[sizeof user_codeset];
  std::size_t n = 0;
  for (const char* p = codeset; *p && n + 1 < sizeof name; ++p) {
    char c = *p;
    if (c == '-' || c == '_' || c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name[n++] = c;
  }
  name[n] = '\0';
  static constexpr const char* kFamily[] = {
      "GBK",        "GB18030",  "GB2312",   "EUCCN",   "CP936",   "MS936",
      "WINDOWS936", "GB231280", "CSGB2312", "CHINESE", "ISOIR58", "CSISO58GB231280",
  };
  for (const char* f : kFamily)
    if (std::strcmp(name, f) == 0) return true;
  return false;
}

// The C and POSIX locales, whose codeset glibc calls ANSI_X3.4-1968: bytes as they are.
bool c_locale(const char* locale, const char* codeset) {
  return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
         std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// Writes all of data[0, n) to fd, waiting out interruptions and a full
// non-blocking descriptor; false on an error.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    long r = write_as_is(fd, data, n);
    if (r < 0) return false;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The length of the character at the front of in[0, n) in the user's codeset:
// 0 when it is not a character there (or cut at the end), so one byte goes.
std::size_t character_length(const char* in, std::size_t n) {
  char* src = const_cast<char*>(in);
  std::size_t src_left = n;
  char out[4];
  char* dst = out;
  std::size_t dst_left = sizeof out;
  iconv(one_character, nullptr, nullptr, nullptr, nullptr);
  iconv(one_character, &src, &src_left, &dst, &dst_left);
  return dst == out ? 0 : n - src_left;
}

// Says, once, which input line held the first byte that did not become GBK.
void say_input_fault() {
  if (input_fault_said) return;
  input_fault_said = true;
  char utf8[256];
  // UTF-8 whatever the execution character set this file is built with.
  static constexpr char8_t kFormat[] =
      u8"student: 输入的第 %llu 行有 GBK 无法表示的字符或无效的字节，已读作“?”。\n";
  std::snprintf(utf8, sizeof utf8, reinterpret_cast<const char*>(kFormat),
                static_cast<unsigned long long>(input_line));
  char text[512];
  char* src = utf8;
  std::size_t src_left = std::strlen(utf8);
  char* dst = text;
  std::size_t dst_left = sizeof text;
  if (message_text == kNoConverter) {
    write_all(2, utf8, src_left);
    return;
  }
  iconv(message_text, nullptr, nullptr, nullptr, nullptr);
  while (src_left > 0 && dst_left > 0) {
    if (iconv(message_text, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1))
      break;
    if (errno == E2BIG) break;
    // A character the codeset cannot hold: its UTF-8 bytes go as one "?".
    *dst++ = '?';
    --dst_left;
    do {
      ++src;
      --src_left;
    } while (src_left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
  }
  write_all(2, text, static_cast<std::size_t>(dst - text));
}

// Counts the line feeds of in[0, n), the input taken, until a fault is said.
void count_lines(const char* in, std::size_t n) {
  if (input_fault_said) return;
  for (const char* p = in; (p = static_cast<const char*>(std::memchr(p, '\n', n - (p - in)))); ++p)
    ++input_line;
}

// Converts what is in raw into data[0, n); how many bytes it gave.
std::size_t convert_input(char* data, std::size_t n) {
  char* dst = data;
  std::size_t dst_left = n;
  while (raw_begin < raw_end && dst_left > 0) {
    char* src = raw + raw_begin;
    std::size_t src_left = raw_end - raw_begin;
    std::size_t r = iconv(from_user, &src, &src_left, &dst, &dst_left);
    const int error = errno;
    std::size_t taken = static_cast<std::size_t>(src - (raw + raw_begin));
    count_lines(raw + raw_begin, taken);
    raw_begin += taken;
    if (r != static_cast<std::size_t>(-1) || error == E2BIG) break;
    // The rest of a character cut at the read's end has not come yet.
    if (error == EINVAL && !raw_ended) break;
    // A character GBK cannot hold, or bytes that are not one: "?" in its place.
    std::size_t length = character_length(raw + raw_begin, raw_end - raw_begin);
    if (length == 0) length = 1;
    say_input_fault();
    *dst++ = '?';
    --dst_left;
    raw_begin += length;
  }
  if (raw_begin == raw_end) raw_begin = raw_end = 0;
  return n - dst_left;
}

// platform_read of a converted standard input.
// GBK bytes converted for a caller that had room for only part of them:
// given first at the next read, so that a read of any size gets whole bytes
// and never a false end of the input.
char converted_rest[4];
std::size_t rest_begin = 0;
std::size_t rest_end = 0;

// convert_input for room of any size: a character of two bytes given one at a time.
std::size_t convert_any(char* data, std::size_t n) {
  if (rest_begin == rest_end && n >= sizeof converted_rest) return convert_input(data, n);
  if (rest_begin == rest_end) {
    rest_begin = 0;
    rest_end = convert_input(converted_rest, sizeof converted_rest);
  }
  const std::size_t given = std::min(n, rest_end - rest_begin);
  std::memcpy(data, converted_rest + rest_begin, given);
  rest_begin += given;
  return given;
}

long read_converted(int fd, char* data, std::size_t n) {
  if (n == 0) return 0;
  for (;;) {
    std::size_t given = convert_any(data, n);
    if (given > 0) return static_cast<long>(given);
    if (raw_ended) return raw_failed ? -1 : 0;
    // Only a cut character (or nothing) is left: read its rest after it.
    if (raw_begin > 0) {
      std::memmove(raw, raw + raw_begin, raw_end - raw_begin);
      raw_end -= raw_begin;
      raw_begin = 0;
    }
    long r = read_as_is(fd, raw + raw_end, sizeof raw - raw_end);
    if (r <= 0) {
      raw_ended = true;
      raw_failed = r < 0;
      continue;
    }
    raw_end += static_cast<std::size_t>(r);
    // A Windows editor begins UTF-8 with a byte-order mark, which is no text
    // (and no character of GBK): dropped once the first three bytes are here.
    if (!input_started && std::strcmp(user_codeset, "UTF-8") == 0) {
      constexpr std::string_view kMark = "\xEF\xBB\xBF";
      const std::string_view front(raw, raw_end < 3 ? raw_end : 3);
      if (front == kMark) raw_begin = 3;
      if (front.size() == 3 || !kMark.starts_with(front)) input_started = true;
    } else {
      input_started = true;
    }
  }
}

// The length of the GBK character at the front of s[0, n): 2 for a lead byte
// and a byte that can follow it, otherwise 1.
std::size_t gbk_length(const char* s, std::size_t n) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (n < 2 || lead < 0x81 || lead > 0xFE) return 1;
  const auto trail = static_cast<unsigned char>(s[1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

// Whether the user's codeset writes the ASCII bytes as GBK does (every codeset
// of a glibc locale does): then runs of them are copied as they are and only
// the rest goes through iconv, as a listing is mostly spaces and digits.
bool ascii_as_is = false;

// The end of the run of non-ASCII characters at the front of s[0, n): GBK's
// second bytes may be ASCII ones, so a first byte takes the byte after it
// along (iconv then tells a character from bytes that are none); only a first
// byte at the very end stands alone, cut.
std::size_t non_ascii_run(const char* s, std::size_t n) {
  std::size_t k = 0;
  while (k < n && (!ascii_as_is || static_cast<unsigned char>(s[k]) >= 0x80)) {
    const auto byte = static_cast<unsigned char>(s[k]);
    k += byte >= 0x81 && byte <= 0xFE && k + 1 < n ? 2 : 1;
  }
  return k;
}

// platform_write of a converted standard output or error: writes from the
// front of data[0, n) through a fixed buffer; how many bytes it took, 0 when
// only the first byte of a character whose second has not come is left.
long write_converted(int fd, const char* data, std::size_t n) {
  char out[16384];
  std::size_t used = 0;
  std::size_t taken = 0;
  bool cut = false;
  while (taken < n && !cut) {
    // Room for a character or two, or the buffer goes out first.
    if (sizeof out - used < 16) {
      if (!write_all(fd, out, used)) return -1;
      used = 0;
    }
    const char* front = data + taken;
    const std::size_t left = n - taken;
    std::size_t ascii = 0;
    if (ascii_as_is) {
      const std::size_t most = std::min(left, sizeof out - used);
      while (ascii < most && static_cast<unsigned char>(front[ascii]) < 0x80) ++ascii;
    }
    if (ascii > 0) {
      std::memcpy(out + used, front, ascii);
      used += ascii;
      taken += ascii;
      continue;
    }
    char* src = const_cast<char*>(front);
    std::size_t src_left = non_ascii_run(front, left);
    char* dst = out + used;
    std::size_t dst_left = sizeof out - used;
    const std::size_t r = iconv(to_user, &src, &src_left, &dst, &dst_left);
    const int error = errno;
    taken += static_cast<std::size_t>(src - front);
    used = static_cast<std::size_t>(dst - out);
    if (r != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (error == EINVAL) {
      cut = true;  // the caller keeps the cut character for its next write
      continue;
    }
    // Bytes that are no GBK character, or one the codeset cannot hold: "?".
    out[used++] = '?';
    taken += gbk_length(data + taken, n - taken);
  }
  if (!write_all(fd, out, used)) return -1;
  return static_cast<long>(taken);
}

}  // namespace

void platform_speak_user_encoding() {
  const char* locale = std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool as_is = codeset == nullptr || c_locale(locale, codeset) || gbk_family(codeset);
  if (!as_is) std::snprintf(user_codeset, sizeof user_codeset, "%s", codeset);
  // Nothing else of the program asks the locale: it goes on in C's.
  std::setlocale(LC_CTYPE, "C");
  if (as_is) return;
  to_user = iconv_open(user_codeset, "GBK");
  from_user = iconv_open("GBK", user_codeset);
  one_character = iconv_open("UTF-32LE", user_codeset);
  message_text = iconv_open(user_codeset, "UTF-8");
  if (to_user == kNoConverter || from_user == kNoConverter || one_character == kNoConverter) {
    // Without the converters the program still runs, its bytes as they are.
    char text[256];
    int n = std::snprintf(text, sizeof text,
                          "student: cannot convert between GBK and %s: the texts pass as GBK\n",
                          user_codeset);
    write_all(2, text, static_cast<std::size_t>(n));
    return;
  }
  // The ASCII bytes through the converter: the same bytes back, or not.
  char ascii[128];
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  char back[512];
  char* src = ascii;
  std::size_t src_left = sizeof ascii;
  char* dst = back;
  std::size_t dst_left = sizeof back;
  ascii_as_is = iconv(to_user, &src, &src_left, &dst, &dst_left) == 0 && src_left == 0 &&
                dst_left == sizeof back - sizeof ascii &&
                std::memcmp(ascii, back, sizeof ascii) == 0;
  iconv(to_user, nullptr, nullptr, nullptr, nullptr);
  for (int fd = 0; fd <= 2; ++fd) converted[fd] = ::fcntl(fd, F_GETFD) >= 0;
}

bool stream_converted(int fd) {
  return fd >= 0 && fd <= 2 && converted[fd];
}

long read_user(int fd, char* data, std::size_t n) {
  return read_converted(fd, data, n);
}

long write_user(int fd, const char* data, std::size_t n) {
  return write_converted(fd, data, n);
}

std::size_t platform_user_text(std::string_view gbk, char* out, std::size_t size) {
  if (to_user == kNoConverter || !converted[1]) {
    const std::size_t n = gbk.size() < size ? gbk.size() : size;
    std::memcpy(out, gbk.data(), n);
    return n;
  }
  char* src = const_cast<char*>(gbk.data());
  std::size_t src_left = gbk.size();
  char* dst = out;
  std::size_t dst_left = size;
  while (src_left > 0) {
    if (iconv(to_user, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ || dst_left == 0) break;
    *dst++ = '?';
    --dst_left;
    const std::size_t skip = gbk_length(src, src_left);
    src += skip;
    src_left -= skip;
  }
  return static_cast<std::size_t>(dst - out);
}
