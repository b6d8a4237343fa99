// SPDX-License-Identifier: MIT
// Decimal numbers to floats: the text of the kept digits and its power of ten,
// converted once.
#include "decimal.h"

#include <charconv>
#include <cmath>

float Decimal::converted(std::int64_t exponent) {
  if (count == 0) return negative ? -0.0f : 0.0f;
  std::int64_t power = scale + exponent;
  // The first digit's place, which says where a number beyond the floats lies.
  std::int64_t first = static_cast<std::int64_t>(point ? whole : count) - 1 + power;
  char* end = text + size;
  if (rest_nonzero) {
    // One more digit, not 0, stands for the rest.
    *end++ = '1';
    if (!point) --power;
  }
  if (power != 0) {
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, power).ptr;
  }
  float v = 0;
  if (std::from_chars(text, end, v).ec == std::errc::result_out_of_range) {
    v = first >= 0 ? HUGE_VALF : 0.0f;
    if (negative) v = -v;
  }
  return v;
}
