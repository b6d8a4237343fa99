// SPDX-License-Identifier: MIT
// Decimal texts to floats: the remembered conversions of short texts, and the
// short text that stands for a long number.
#include "decimal.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Typed scores repeat: a class of any size holds a few hundred different
// texts (0 to 100 by tenths are 1001), so the conversion of each short text is
// remembered and it goes through from_chars once. A text of at most 8
// characters packs into one word, none of them into 0, which marks a free
// slot; a text looks at a few slots from its own, and once they are all taken
// by others it is converted every time.
struct Remembered {
  std::uint64_t text;
  float value;
};
constexpr int kRememberedBits = 11;
constexpr std::size_t kRememberedProbes = 4;
Remembered remembered[(std::size_t{1} << kRememberedBits) + kRememberedProbes];

// The slot of `key` (not 0): where it is, or a free one to put it in; null
// when neither is among the slots it may take.
Remembered* slot_of(std::uint64_t key) {
  Remembered* slot = &remembered[(key * 0x9E3779B97F4A7C15u) >> (64 - kRememberedBits)];
  for (std::size_t i = 0; i < kRememberedProbes; ++i, ++slot)
    if (slot->text == key || slot->text == 0) return slot;
  return nullptr;
}

}  // namespace

bool decimal_to_float(const char* begin, const char* end, std::size_t readable, float& v) {
  auto length = static_cast<std::size_t>(end - begin);
  std::uint64_t key = 0;
  Remembered* slot = nullptr;
  if (length <= sizeof key && readable >= sizeof key) {
    // One load of eight bytes, and those past the text masked off.
    std::memcpy(&key, begin, sizeof key);
    const unsigned cut = 64 - 8 * static_cast<unsigned>(length);
    key &= std::endian::native == std::endian::little ? ~std::uint64_t{0} >> cut
                                                      : ~std::uint64_t{0} << cut;
    slot = slot_of(key);
    if (slot != nullptr && slot->text == key) {
      v = slot->value;
      return true;
    }
  }
  if (std::from_chars(begin, end, v).ec == std::errc::result_out_of_range) return false;
  if (slot != nullptr) *slot = {key, v};
  return true;
}

float Decimal::value(std::int64_t exponent) {
  // A whole number of at most 9 digits (every field of a saved file) is the
  // integer it is: its conversion to float rounds as strtof does.
  if (!point && scale == 0 && exponent == 0 && count <= 9) {
    auto v = static_cast<float>(integer);
    return negative ? -v : v;
  }
  if (count == 0) text[size++] = '0';
  std::int64_t power = scale + exponent;
  if (rest_nonzero) {
    // One more digit, not 0, stands for the rest.
    text[size++] = '1';
    if (!point) --power;
  }
  char* end = text + size;
  if (power != 0) {
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, power).ptr;
  }
  float v = 0;
  // Only the text's own bytes may be read: the rest of `text` was never written.
  if (!decimal_to_float(text, end, static_cast<std::size_t>(end - text), v)) {
    // Too large or too small for a float: the first digit's place says which.
    auto first = static_cast<std::int64_t>(point ? whole : count) - 1 + scale + exponent;
    v = first >= 0 ? HUGE_VALF : 0.0f;
    if (negative) v = -v;
  }
  return v;
}
