// SPDX-License-Identifier: MIT
// The names of a save's temporary files, for both platform files: the name of
// the file replaced, the process number and 16 random hexadecimal digits,
// "student.txt.PID.RANDOM.tmp", so that no one can make one beforehand and a
// save can tell this program's temporaries from other files (whether one is
// left behind, its lock tells on POSIX systems, its process on Windows).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

// The random part's bytes (two hexadecimal digits each).
constexpr std::size_t kTemporaryRandomBytes = 8;

// How many names a save tries before it gives up: each is taken only when
// someone made a file or a link of that very name.
constexpr int kNameAttempts = 100;

// temporary_name_of: the temporary file's name for a save of `target` by
// process `pid` with random part `random`, into out[0, size); false when it
// does not fit.
inline bool temporary_name_of(char* out, std::size_t size, const char* target, long pid,
                              const unsigned char (&random)[kTemporaryRandomBytes]) {
  char hex[2 * kTemporaryRandomBytes + 1];
  for (std::size_t i = 0; i < kTemporaryRandomBytes; ++i)
    std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned>(random[i]));
  int n = std::snprintf(out, size, "%s.%ld.%s.tmp", target, pid, hex);
  return n > 0 && static_cast<std::size_t>(n) < size;
}

// temporary_of: whether `name` is exactly such a name for a save of `base`
// (a file name without its directory; compared without regard to case where
// the file system ignores it, `any_case`), and then its process number in `pid`.
inline bool temporary_of(std::string_view name, std::string_view base, bool any_case, long& pid) {
  auto same = [any_case](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a == b || (any_case && lower(a) == lower(b));
  };
  if (name.size() <= base.size() || name[base.size()] != '.') return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (!same(name[i], base[i])) return false;
  name.remove_prefix(base.size() + 1);
  pid = 0;
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
    if (digits == 9) return false;  // no process number has ten digits
    pid = pid * 10 + (name[digits++] - '0');
  }
  // "%ld" writes no leading zero.
  if (digits == 0 || name[0] == '0' || digits >= name.size() || name[digits] != '.') return false;
  name.remove_prefix(digits + 1);
  if (name.size() != 2 * kTemporaryRandomBytes + 4) return false;
  for (std::size_t i = 0; i < 2 * kTemporaryRandomBytes; ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return name.substr(2 * kTemporaryRandomBytes) == ".tmp";
}
