// SPDX-License-Identifier: MIT
// The screen vocabulary and the terminal commands: the terminal's escape
// sequences, put in line with the text, or the console's own calls where the
// terminal takes none; and what the platform's handlers write to it when the
// program is interrupted or stopped.
#include "screen.h"

#include <cstddef>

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

// The terminal's escape sequences.
constexpr std::string_view kClear = "\x1b[H\x1b[2J\x1b[3J";  // the screen and what scrolled off
constexpr std::string_view kColours = "\x1b[0;97;100m";      // grey background, bright white text
constexpr std::string_view kResetColours = "\x1b[0m";        // the terminal's own colours
// The terminal's title stack; terminals without one ignore both.
constexpr std::string_view kPushTitle = "\x1b[22;0t";
constexpr std::string_view kPopTitle = "\x1b[23;0t";
constexpr std::string_view kTitleStart = "\x1b]0;";  // then the title and BEL
constexpr std::string_view kTitleEnd = "\a";

// What the program has put on the terminal, which a stop (Ctrl-Z) takes off
// and its continuation puts back.
bool title_pushed = false;
bool colours_on = false;
bool title_set = false;

// Bytes for the platform's handlers, gathered without the heap: the screens
// take none.
struct HandlerText {
  char bytes[kPlatformHandlerBytes];
  std::size_t size = 0;
  void add(std::string_view s) { size += s.copy(bytes + size, sizeof bytes - size); }
  std::string_view text() const { return {bytes, size}; }
};

// The terminal's colours and, where it keeps the title on its stack, its
// title back.
void add_restore(HandlerText& t) {
  t.add(kResetColours);
  if (!platform_console_keeps_title()) t.add(kPopTitle);
}

// Hands the handler of a stop what to take off and put back, as the
// terminal is dressed now.
void prepare_stop() {
  HandlerText stopped;
  HandlerText continued;
  if (colours_on || title_pushed) {
    add_restore(stopped);
    if (title_pushed) continued.add(kPushTitle);
    if (colours_on) continued.add(kColours);
    if (title_set) {
      // The handler writes its bytes as they are: the title goes in the
      // user's encoding already.
      char title[kPlatformHandlerBytes];
      continued.add(kTitleStart);
      continued.add({title, platform_user_text(kTitle, title, sizeof title)});
      continued.add(kTitleEnd);
    }
  }
  platform_on_stop(stopped.text(), continued.text());
}

// An interruption gives the terminal back its colours and title, from the
// program's start on: prepared before main.
const bool interruption_prepared = [] {
  HandlerText restore;
  add_restore(restore);
  platform_on_interruption(restore.text());
  return true;
}();

// Whether the terminal takes escape sequences; otherwise what the screen has
// put is written out first, for the console's own call.
bool by_escapes() {
  if (platform_takes_escapes()) return true;
  screen().flush();
  return false;
}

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
  if (!on_terminal()) return;
  if (by_escapes())
    screen().put(kClear);
  else
    platform_console_clear();
}

void set_colours() {
  if (!on_terminal()) return;
  if (by_escapes()) screen().put(kColours);
  platform_console_colours(true);
  colours_on = true;
  prepare_stop();
}

// Where the console keeps the title, by its own call, in no order with the
// text.
void set_title() {
  if (!on_terminal()) return;
  if (platform_console_keeps_title()) {
    platform_console_set_title(kTitle);
    return;
  }
  Writer& w = screen();
  w.put(kTitleStart);
  w.put(kTitle);
  w.put(kTitleEnd);
  if (!title_set) {
    title_set = true;
    prepare_stop();
  }
}

void reset_colours() {
  if (!on_terminal()) return;
  if (by_escapes()) screen().put(kResetColours);
  platform_console_colours(false);
  colours_on = false;
  prepare_stop();
}

void save_title() {
  if (!on_terminal()) return;
  if (platform_console_keeps_title()) {
    platform_console_save_title();
    return;
  }
  screen().put(kPushTitle);
  title_pushed = true;
  prepare_stop();
}

void restore_title() {
  if (!on_terminal()) return;
  if (platform_console_keeps_title()) {
    if (!platform_console_title_saved()) return;
    screen().flush();
    platform_console_restore_title();
    return;
  }
  screen().put(kPopTitle);
  title_pushed = false;
  prepare_stop();
}
