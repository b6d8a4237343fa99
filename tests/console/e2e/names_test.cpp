// SPDX-License-Identifier: MIT
// Names that hold control bytes, as a crafted "student.txt" may give them: a
// terminal is shown each such byte as "?", so that no name can erase lines,
// move the cursor or set the title; a pipe gets the bytes as they are; and
// the name is kept and saved as its bytes either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace screens;

// One name as the file holds it and as a terminal must show it (GBK bytes).
struct Name {
  std::string bytes;
  std::string on_terminal;
};

// In byte order, so that the ordering by name leaves them as the file has them.
const std::vector<Name> kNames = {
    {"\x01\x0e\x1f\x7f", "????"},                 // the first and last control bytes, DEL
    {"\x08\x08ok", "??ok"},                       // backspaces over what stands before
    {"\x1b[2J", "?[2J"},                          // erase the screen
    {"\x1b]0;x\x07", "?]0;x?"},                   // set the window title
    {"Wang", "Wang"},                             // nothing to show otherwise
    {gbk("张") + "\x1b[1A", gbk("张") + "?[1A"},  // a GBK character, then the cursor up
};

// The field right-aligned in the file's 12 columns.
std::string field(const std::string& bytes) {
  return std::string(12 - bytes.size(), ' ') + bytes;
}

// The class as saving writes it: record i has number i + 1 and score 60 + i.
std::string score_file() {
  std::string file = std::to_string(kNames.size()) + "\t1\n";
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string score = std::to_string(60 + i);
    file += field(std::to_string(i + 1)) + field(kNames[i].bytes) + field(score) + field(score) +
            field(score) + "\n";
  }
  return file;
}

// Record i's line as shown with `name` (GBK bytes); the rest is ASCII.
std::string record_line(std::size_t i, const std::string& name) {
  const std::string score = std::to_string(60 + i);
  return "\t\t\t" + std::to_string(i + 1) + "\t" + name + "\t" + score + "\t" + score + "\t" +
         score + "\n";
}

// The screens of a session that loads the class, finds record 3 by number and
// by name, orders the class by name, saves it and quits, in GBK; `shown` picks
// each name's bytes on that screen and `terminal` puts in the commands.
std::string session_screens(std::string (*shown)(const Name&), bool terminal) {
  namespace t = screens::terminal;
  std::string lines;
  for (std::size_t i = 0; i < kNames.size(); ++i) lines += record_line(i, shown(kNames[i]));
  const std::string found = record_line(2, shown(kNames[2]));
  const std::string clear = terminal ? t::clear : "";
  const std::string menu_screen = gbk((terminal ? t::title : "") + menu()) + clear;
  const std::string listing = gbk(sep) + lines + gbk(sep);
  return gbk(terminal ? t::save_title + t::colours : "") + menu_screen +  // start
         gbk("\t\t\t输入成功!\n") + listing + menu_screen +               // 13
         gbk("\n\n\n" + sep + "\t\t\t请输入你想查找的学号:\n" + indent) + found + gbk(sep) +
         menu_screen +  // 8
         gbk("\n\n\n" + sep + "\t\t\t请输入你想查找的姓名:\n" + indent) + found + gbk(sep) +
         menu_screen +                                                             // 9
         gbk("\n\n\n\t\t\t按姓名在字典中的顺序排列:\n") + listing + menu_screen +  // 7
         gbk("\n\n\n" + sep + "\t\t\t输出成功!\n" + sep) + menu_screen +           // 12
         gbk(farewell()) + (terminal ? t::reset + t::restore_title : "");          // 0
}

TEST(Names, ATerminalIsShownControlBytesAsQuestionMarks) {
  SKIP_UNLESS_TERMINAL();
  auto at = [](const std::string& prompt, const std::string& typed) {
    return Keys{gbk(prompt), typed};
  };
  const std::string menu_prompt = "请选择功能（序号）:";
  Outcome o =
      run_on_terminal({at(menu_prompt, "13\n"), at(menu_prompt, "8\n"), at("学号:\n\t\t\t", "3\n"),
                       at(menu_prompt, "9\n"), at("姓名:\n\t\t\t", kNames[2].bytes + "\n"),
                       at(menu_prompt, "7\n"), at(menu_prompt, "12\n"), at(menu_prompt, "0\n")},
                      score_file());
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, session_screens([](const Name& n) { return n.on_terminal; }, true)));
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_TRUE(SameBytes(*o.score_file, score_file())) << "the names saved as their bytes";
}

TEST(Names, APipeIsGivenTheirBytes) {
  Outcome o = run_program("13\n8\n3\n9\n" + kNames[2].bytes + "\n7\n12\n0\n", score_file());
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, session_screens([](const Name& n) { return n.bytes; }, false)));
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_TRUE(SameBytes(*o.score_file, score_file()));
}

}  // namespace
