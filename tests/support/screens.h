// SPDX-License-Identifier: MIT
// The program's screens as a user reads them, in UTF-8, with tabs and line
// feeds written out. Compare with gbk(...) of these.
#pragma once

#include <string>

namespace screens {

// Inline, so that they are ready before any test file's own globals that use them.
inline const std::string sep = "\t\t\t" + std::string(78, '*') + "\n";  // separator line
inline const std::string indent = "\t\t\t";                             // prompt indent
inline const std::string bad = "\t\t\t输入有误!\n";                     // the bad-input line

std::string menu();      // the whole menu screen, ending with the choice prompt
std::string farewell();  // what choice 0 writes after the cleared screen
std::string invalid();   // what an invalid choice writes
// Choice 1's lines before the records: the count dialogue and the heading.
std::string entry_heading();

// The terminal commands as a terminal receives them (ASCII and UTF-8).
namespace terminal {
inline const std::string save_title = "\x1b[22;0t";  // once, at start
inline const std::string colours = "\x1b[0;97;100m";
inline const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
inline const std::string title = "\x1b]0;学生成绩管理系统  By Kesvar\a";  // before every menu
inline const std::string reset = "\x1b[0m";                               // at exit
inline const std::string restore_title = "\x1b[23;0t";  // at exit, after the reset
}  // namespace terminal

}  // namespace screens
