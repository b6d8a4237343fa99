// SPDX-License-Identifier: MIT
// The screen vocabulary and the terminal commands.
#include "screen.h"

#include "output.h"
#include "platform.h"

namespace {

// Whether the screen's Writer goes to a terminal; asked once per descriptor.
bool on_terminal() {
  Writer& w = screen();
  if (w.sink) return false;
  static int checked_fd = -2;
  static bool answer = false;
  if (checked_fd != w.fd) {
    checked_fd = w.fd;
    answer = platform_is_terminal(w.fd);
  }
  return answer;
}

constexpr char kTitle[] = "学生成绩管理系统  By Kesvar";

}  // namespace

void line(std::string_view text) {
  Writer& w = screen();
  w.put(text);
  w.put('\n');
}

void separator() {
  static constexpr std::string_view kSeparator =
      "\t\t\t******************************************************************************";
  static_assert(kSeparator.size() == 3 + 78);
  line(kSeparator);
}

void say_bad_input() {
  line("\t\t\t输入有误!");
}

void put_name(std::string_view name) {
  Writer& w = screen();
  if (!on_terminal()) {
    w.put(name);
    return;
  }
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    w.put(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
}

void clear_screen() {
  if (on_terminal()) platform_clear_screen(screen());
}

void set_colours() {
  if (on_terminal()) platform_set_colours(screen());
}

void set_title() {
  if (on_terminal()) platform_set_title(screen(), kTitle);
}

void reset_colours() {
  if (on_terminal()) platform_reset_colours(screen());
}

void save_title() {
  if (on_terminal()) platform_save_title(screen());
}

void restore_title() {
  if (on_terminal()) platform_restore_title(screen());
}
