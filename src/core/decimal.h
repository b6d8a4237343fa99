// SPDX-License-Identifier: MIT
// Decimal numbers to floats: a number of any length is written down, as it is
// scanned, as a short text of its significant digits and a power of ten, which
// std::from_chars turns into the float, correctly rounded.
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

// Decimal: a number as its digits are scanned, in bounded memory whatever its
// length, written down as the text that std::from_chars converts: the sign,
// the significant digits (from the first that is not 0, at most kKeptDigits
// of them) with the point where it was typed, and a power of ten for what the
// text leaves out (leading zeros after the point, digits past the kept ones;
// of those, only whether one was not 0).
struct Decimal {
  explicit Decimal(bool minus) : negative(minus) {
    if (minus) text[size++] = '-';
  }

  void integer_digit(int c) {
    if (count == 0 && c == '0') return;  // a leading zero adds no digit
    if (count < kKeptDigits) {
      keep(c);
    } else {
      rest_nonzero = rest_nonzero || c != '0';
      ++scale;
    }
  }
  void decimal_point() {
    // Not written before the first significant digit, nor after the last kept.
    if (count > 0 && count < kKeptDigits) {
      text[size++] = '.';
      point = true;
      whole = count;
    }
  }
  void fraction_digit(int c) {
    if (count == 0 && c == '0') {
      --scale;
    } else if (count < kKeptDigits) {
      keep(c);
      if (!point) --scale;
    } else {
      rest_nonzero = rest_nonzero || c != '0';
    }
  }

  // value: the float nearest the number times 10^exponent, as strtof rounds
  // it. Cannot fail: beyond the floats it gives what strtof gives, an
  // infinity or a zero of the number's sign.
  float value(std::int64_t exponent) {
    // A whole number within 32 bits (every field of a saved file) is the
    // integer it is: its conversion to float rounds as strtof does.
    if (!point && scale + exponent == 0 && count <= 10) {
      std::uint64_t integer = 0;
      for (const char* d = text + size - count; d < text + size; ++d)
        integer = integer * 10 + static_cast<unsigned>(*d - '0');
      if (integer <= UINT32_MAX) {
        auto v = static_cast<float>(static_cast<std::uint32_t>(integer));
        return negative ? -v : v;
      }
    }
    return converted(exponent);
  }

 private:
  void keep(int c) {
    text[size++] = static_cast<char>(c);
    ++count;
  }
  // value's conversion of the text by std::from_chars.
  float converted(std::int64_t exponent);

  // The sign, the kept digits and the point, and room for the digit standing
  // for the rest and for "e" and the power of ten.
  char text[1 + kKeptDigits + 1 + 1 + 24];
  std::size_t size = 0;  // characters of text written
  bool negative;
  std::size_t count = 0;      // significant digits kept
  bool point = false;         // the point is written,
  std::size_t whole = 0;      // after this many of them
  bool rest_nonzero = false;  // a digit not kept was not 0
  std::int64_t scale = 0;     // the number is the text's times 10^scale
};
