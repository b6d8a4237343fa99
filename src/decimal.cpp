// SPDX-License-Identifier: MIT
// Decimal numbers to floats: the text of the kept digits and its power of ten,
// converted once.
#include "decimal.h"

#include <charconv>
#include <cmath>

float Decimal::value(std::int64_t exponent) {
  if (count == 0) return negative ? -0.0f : 0.0f;
  std::int64_t power = scale + exponent;
  // A whole number within 32 bits (every field of a saved file) is the
  // integer it is: its conversion to float rounds as strtof does.
  if (power == 0 && integer <= UINT32_MAX) {
    auto v = static_cast<float>(static_cast<std::uint32_t>(integer));
    return negative ? -v : v;
  }
  char* end = text + size;
  if (rest_nonzero) {
    // One more digit, not 0, stands for the rest.
    *end++ = '1';
    --power;
  }
  if (power != 0) {
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, power).ptr;
  }
  float v = 0;
  if (std::from_chars(text, end, v).ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: the first digit's place says which.
    auto first = static_cast<std::int64_t>(count) - 1 + scale + exponent;
    v = first >= 0 ? HUGE_VALF : 0.0f;
    if (negative) v = -v;
  }
  return v;
}
