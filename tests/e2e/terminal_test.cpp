// On a terminal the program clears the screen, sets the colours and the window
// title with escape sequences, each at its place; piped output never holds one
// (the byte-for-byte tests of piped sessions show that).
#include <gtest/gtest.h>

#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

const std::string kColours = "\x1b[0;97;100m";
const std::string kReset = "\x1b[0m";
const std::string kClear = "\x1b[H\x1b[2J\x1b[3J";
const std::string kTitle = "\x1b]0;学生成绩管理系统  By Kesvar\a";

TEST(Terminal, CommandsStandWhereTheScreensNeedThem) {
  SKIP_UNLESS_TERMINAL();
  Outcome o = run_on_terminal("11\n1 1 0\n7 Al\n14\n0\n");
  EXPECT_EQ(o.status, 0);
  using namespace screens;
  const std::string title_menu = kTitle + menu();
  std::string expected = kColours +                        // once, at start
                         title_menu + kClear + "\n\n\n" +  // choice 11
                         title_menu + kClear + entry_heading() + indent + indent +  // choice 1
                         kClear +                                                   // after entry
                         title_menu + kClear + invalid() +                          // choice 14
                         title_menu + kClear + farewell() + kReset;                 // choice 0
  EXPECT_TRUE(SameBytes(o.out, gbk(expected)));
}

}  // namespace
