// SPDX-License-Identifier: MIT
// The command's options, answered before any session: --version, --help (and
// -h) in the user's encoding, any other argument refused with status 2 and
// no session run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"
#include "program.h"

namespace {

const std::string kHelp =
    "用法：student [-h | --help | --version]\n"
    "\n"
    "学生成绩管理系统：录入一个班级的学号、姓名和至多 6 门课程的成绩，计算每门课程和\n"
    "每位学生的总分与平均成绩，按分数、学号或姓名排序，查找，统计各分数段的人数，并把\n"
    "班级保存到当前目录下的 student.txt，下次再读出。\n"
    "\n"
    "不带参数运行即显示菜单：输入功能序号后按回车，0 为退出。\n"
    "请在要存放 student.txt 的目录中运行，并把终端窗口拉宽到至少 102 列。\n"
    "\n"
    "程序的文字和 student.txt 都是 GBK 编码。在 UTF-8 等其他编码的环境中，程序自己把\n"
    "输出转换为该编码，把输入（键盘、文件或管道）转换为 GBK；GBK 无法表示的字符和无效\n"
    "的字节读作“?”，标准错误上指出第一处在第几行。在 GBK 和 C 环境中原样输入输出。\n"
    "\n"
    "  -h, --help  显示本说明后退出\n"
    "  --version   显示版本号、版权和许可证后退出\n"
    "\n"
    "成功时退出状态为0，启动时内存不足为1，用法错误为2。\n"
    "详细说明：man student（电子表格：man student-csv）\n";

const std::string kVersion = "student " STUDENT_VERSION
                             "\n"
                             "Copyright (C) " STUDENT_COPYRIGHT
                             "\n"
                             "License MIT: <https://opensource.org/licenses/MIT>\n";

// The command run with `args` in the C locale or a UTF-8 one (the Windows
// build in the environment's), standard input "0\n": a session would end at
// once and show its screens.
Outcome run_command(const std::vector<std::string>& args, const std::string& locale) {
  TempDir dir;
  std::vector<std::string> words = command_words("STUDENT_TEST_PROGRAM", STUDENT_PROGRAM);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment;
  if (!windows_build()) environment.push_back("LC_ALL=" + locale);
  Outcome o = run_child(dir, Child{words, "0\n", environment, true});
  if (windows_build()) {
    o.out = lf_line_ends(o.out, "standard output");
    o.err = lf_line_ends(o.err, "standard error");
  }
  return o;
}

TEST(Command, VersionAndHelpComeBeforeAnySession) {
  std::vector<std::string> locales = {"C"};
  if (!windows_build()) locales.push_back("C.UTF-8");
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    // The Chinese texts in GBK where the bytes pass as they are, else in UTF-8.
    auto shown = [&](const std::string& utf8) { return locale == "C" ? gbk(utf8) : utf8; };
    const struct {
      std::vector<std::string> args;
      std::string out;
    } cases[] = {
        {{"--version"}, kVersion},
        {{"--help"}, shown(kHelp)},
        {{"-h"}, shown(kHelp)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args[0]);
      Outcome o = run_command(c.args, locale);
      EXPECT_EQ(o.status, 0);
      EXPECT_TRUE(SameBytes(o.out, c.out));
      EXPECT_EQ(o.err, "");
    }
  }
}

TEST(Command, AnyOtherArgumentIsRefusedWithoutASession) {
  std::vector<std::string> locales = {"C"};
  if (!windows_build()) locales.push_back("C.UTF-8");
  const std::string usage =
      "不认识的参数。用法：student [-h | --help | --version]\n"
      "Unknown argument. Usage: student [-h | --help | --version]\n";
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    const std::vector<std::vector<std::string>> refused = {
        {"--verison"}, {"-v"}, {"student.txt"}, {"--help", "--version"}, {"", "x"}};
    for (const auto& args : refused) {
      SCOPED_TRACE(args[0]);
      Outcome o = run_command(args, locale);
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      std::string named = "student:";
      for (const std::string& a : args) named += " " + a;
      EXPECT_TRUE(SameBytes(o.err, named + "\n" + (locale == "C" ? gbk(usage) : usage)));
    }
  }
}

}  // namespace
