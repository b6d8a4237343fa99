// SPDX-License-Identifier: MIT
#include "capture.h"

#include <utility>

// Swaps the shared screen and keyboard for in-memory ones and moves the saved pair back on
// destruction, so nested instances have to end in reverse order of creation.
Console::Console(std::string typed)
    : saved_screen_(std::move(screen())), saved_keyboard_(std::move(keyboard())) {
  screen() = Writer::to_string(&captured_);
  keyboard() = Reader::from_string(std::move(typed));
  keyboard().flush_first = &screen();
}

Console::~Console() {
  screen() = std::move(saved_screen_);
  keyboard() = std::move(saved_keyboard_);
}

std::string Console::output() {
  screen().flush();
  return captured_;
}

std::string Console::unread() {
  Reader& in = keyboard();
  return in.buf.substr(in.pos);
}
