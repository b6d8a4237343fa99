// SPDX-License-Identifier: MIT
// Decimal texts to floats: std::from_chars converts, correctly rounded; the
// conversions of short texts are remembered; a number longer than the input's
// buffer is kept as a short text of its significant digits.
#pragma once

#include <cstddef>
#include <cstdint>

// Significant digits of a decimal number that are kept exactly; the rest only
// say whether they were all zeros. Floats and the points halfway between them
// need at most about 115 significant digits, so the first 200 and one digit
// standing for a non-zero rest round as the whole number does.
constexpr std::size_t kKeptDigits = 200;

// Beyond this the decimal exponent makes every float 0 or infinite, whatever
// the kept digits: it stops growing there.
constexpr std::int64_t kExponentBound = 100000000;

// decimal_to_float: v is the float nearest the decimal text [begin, end), one the
// value grammar took with no leading '+', as strtof rounds. False, v unset,
// when that is beyond the floats (too large or too small). `readable`: how
// many bytes from begin may be read, at least the text's.
bool decimal_to_float(const char* begin, const char* end, std::size_t readable, float& v);

// A decimal number as it is scanned, written down as the short text that
// std::from_chars converts: its sign, its significant digits (the first not
// 0) with the point where it was typed, and a power of ten for what the text
// leaves out (leading zeros after the point, digits beyond the first 200).
struct Decimal {
  char text[kKeptDigits + 32];
  std::size_t size = 0;  // characters written
  bool negative = false;
  std::size_t count = 0;      // significant digits written
  std::size_t whole = 0;      // of them, those before the point
  bool point = false;         // the point is written
  bool rest_nonzero = false;  // a digit not written was not 0
  std::int64_t scale = 0;     // the text's number times 10^scale is the value
  std::uint32_t integer = 0;  // the digits before the point, while at most 9

  void sign(bool minus) {
    negative = minus;
    if (minus) text[size++] = '-';
  }
  void integer_digit(int c) {
    if (count == 0 && c == '0') return;
    if (count < kKeptDigits) {
      text[size++] = static_cast<char>(c);
      ++count;
      ++whole;
      integer = integer * 10 + static_cast<unsigned>(c - '0');
    } else {
      rest_nonzero = rest_nonzero || c != '0';
      ++scale;
    }
  }
  void decimal_point() {
    if (count > 0 && count < kKeptDigits) {
      text[size++] = '.';
      point = true;
    }
  }
  void fraction_digit(int c) {
    if (count == 0 && c == '0') {
      --scale;
    } else if (count < kKeptDigits) {
      text[size++] = static_cast<char>(c);
      ++count;
      if (!point) --scale;
    } else {
      rest_nonzero = rest_nonzero || c != '0';
    }
  }

  // The nearest float, as strtof rounds, times 10^exponent. Cannot fail:
  // beyond the floats it gives what strtof gives, an infinity or a zero of
  // the number's sign.
  float value(std::int64_t exponent);
};
