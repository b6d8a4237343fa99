// SPDX-License-Identifier: MIT
// The screen vocabulary: the pieces every screen is built from, and the
// terminal commands, written only when standard output is a terminal so that
// piped output holds the program's texts alone. None can fail: what the
// screen's Writer cannot write shows in its `failed`.
#pragma once

#include <string_view>

#include "output.h"

// screen: the Writer to standard output, made before main.
extern Writer screen_writer;
inline Writer& screen() {
  return screen_writer;
}

void line(std::string_view text);  // the text and a line feed
void separator();                  // three tabs, 78 asterisks, line feed
// section: two blank lines and a separator, where a screen's part begins
inline void section() {
  line("\n\n");
  separator();
}
// the prompt indent: three tabs
inline void indent() {
  screen().put("\t\t\t");
}
void say_bad_input();  // the line "\t\t\t输入有误!"
// put_name: a record's name, its bytes as they are; but a terminal is shown
// each control byte (0x01-0x1F, 0x7F, never part of a GBK character) as "?",
// so that a name read from a file cannot drive it.
void put_name(std::string_view name);

void clear_screen();
void set_colours();    // grey background, bright white text
void set_title();      // "学生成绩管理系统  By Kesvar"
void reset_colours();  // on exit, so the shell is not left grey
void save_title();     // at start, before the program sets its own
void restore_title();  // on exit: the title found at start
