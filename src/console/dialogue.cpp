// SPDX-License-Identifier: MIT
// The keyboard dialogue: prompt, read one value, and on a bad value complain
// and ask again.
#include <algorithm>
#include <string>

#include "dialogue.h"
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

bool ask_name(char (&name)[12]) {
  return ask([&] {
    std::string word;  // at most 12 bytes kept: within the string's own storage
    std::size_t length = 0;
    Got got = read_word(keyboard(), word, length, 0, sizeof name);
    if (got != Got::value) return got;
    if (length >= sizeof name) return Got::bad;
    // A zero byte would cut the name short, even to nothing, in every later
    // display and in the score file: no name holds one.
    if (std::find(word.begin(), word.end(), '\0') != word.end()) return Got::bad;
    word.copy(name, length);
    name[length] = '\0';
    return Got::value;
  });
}
