// SPDX-License-Identifier: MIT
// Runs operations in-process against a typed-in keyboard and a captured screen.
#pragma once

#include <string>

#include "console.h"

class Console {
 public:
  // `typed` is what the keyboard will deliver (bytes as given, GBK or ASCII).
  explicit Console(std::string typed = "");
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Everything written to the screen so far.
  std::string output();
  // What the keyboard has not delivered yet.
  std::string unread();

 private:
  std::string captured_;
  Writer saved_screen_;
  Reader saved_keyboard_;
};
