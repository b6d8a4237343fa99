// SPDX-License-Identifier: MIT
// The keyboard dialogue: prompt, read one value, and on a bad value complain
// and ask again.
#include "dialogue.h"

#include <string>

#include "screen.h"

namespace {

// The dialogue's loop over one read; false when the input ends.
template <class Read>
bool ask(Read read) {
  for (;;) {
    indent();
    Got got = read();
    if (got == Got::value) return true;
    if (got == Got::end) return false;
    drop_line(keyboard());
    say_bad_input();
  }
}

}  // namespace

bool ask_int(std::int32_t& out, std::int32_t max) {
  return ask([&] {
    Got got = read_int(keyboard(), out);
    return got == Got::value && out > max ? Got::bad : got;
  });
}

bool ask_float(float& out) {
  return ask([&] { return read_float(keyboard(), out); });
}

bool ask_name(char (&name)[kNameSize]) {
  return ask([&] {
    std::string word;  // kNameSize bytes at most: within the string's own storage
    std::size_t length = 0;
    Got got = read_word(keyboard(), word, length, 0, kNameSize);
    if (got != Got::value) return got;
    if (!name_fits(word)) return Got::bad;
    word.copy(name, length);
    name[length] = '\0';
    return Got::value;
  });
}
