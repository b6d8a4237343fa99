// SPDX-License-Identifier: MIT
#include "gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Converts as far as it can; `stopped` tells where the input could not go on.
std::string convert(const char* to, const char* from, std::string_view in, std::size_t& stopped) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    // With nothing consumed, readable() still finishes, spelling each byte in hex.
    stopped = 0;
    return {};
  }
  // A two-byte GBK character takes three bytes in UTF-8, so four per input byte leaves room, and a
  // stop means bad input rather than a full buffer.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  // The result is not needed: iconv updates both counters even when it fails, and they give the
  // stopping point and the output length.
  iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  stopped = in.size() - src_left;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string gbk(std::string_view utf8) {
  std::size_t stopped = 0;
  std::string out = convert("GBK", "UTF-8", utf8, stopped);
  if (stopped != utf8.size())
    ADD_FAILURE() << "not convertible to GBK at byte " << stopped << " of: " << utf8;
  return out;
}

std::string readable(std::string_view bytes) {
  std::string out;
  // Each round decodes as far as it can, then spells one offending byte and resumes after it.
  // Dropping that byte guarantees progress even when nothing was decoded: A, 0xFF, B gives A\xFFB.
  while (!bytes.empty()) {
    std::size_t stopped = 0;
    out += convert("UTF-8", "GBK", bytes, stopped);
    bytes.remove_prefix(stopped);
    if (!bytes.empty()) {
      char hex[8];
      // Without the cast a negative char would be sign-extended and print as FFFFFF.. instead of
      // two digits.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes.front()));
      out += hex;
      bytes.remove_prefix(1);
    }
  }
  return out;
}

namespace {

// Control characters spelled out, so tabs and line feeds can be counted.
std::string spelled(std::string_view gbk_bytes) {
  std::string out;
  for (char c : readable(gbk_bytes)) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\x1b':
        out += "\\e";
        break;
      case '\a':
        out += "\\a";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Show a little context from the start of the line where they part.
  std::size_t from = actual.substr(0, at).rfind('\n');
  // Starts just after the last line feed before the difference, or at 0 on the first line. For
  // "ab\ncd" against "ab\ncx", at is 4 and from is 3.
  from = from == std::string_view::npos ? 0 : from + 1;
  // Ends up to 160 bytes past the difference. Since from never exceeds either size, substr cannot
  // throw, even when one text is a prefix of the other.
  auto window = [&](std::string_view s) { return spelled(s.substr(from, at - from + 160)); };
  return ::testing::AssertionFailure()
         << "outputs differ at byte " << at << " (actual " << actual.size() << " bytes, expected "
         << expected.size() << ")\n--- actual, from that line:\n"
         << window(actual) << "\n--- expected, from that line:\n"
         << window(expected);
}
