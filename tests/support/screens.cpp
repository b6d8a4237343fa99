// SPDX-License-Identifier: MIT
#include "screens.h"

#include <string>

namespace screens {

namespace {

// A box row: an asterisk, 16 spaces, the label, spaces to byte 77, an asterisk.
// `pad` is given by hand (60 minus the label's GBK bytes), not computed, so a
// wrong label width in the program shows up here.
std::string row(const std::string& label, int pad) {
  return "\t\t\t*" + std::string(16, ' ') + label + std::string(pad, ' ') + "*\n";
}

}  // namespace

std::string menu() {
  return "\n\n"
         "\t\t\t                         欢迎使用学生成绩管理系统\n"
         "\t\t\t*****************************我是华丽的分割线*********************************\n" +
         row("学生成绩管理:", 47) + row("1.  输入数据", 48) +
         row("2.  计算每门课程的总分和平均成绩", 28) + row("3.  计算每位学生的总分和平均成绩", 28) +
         row("4.  按分数降序排序", 42) + row("5.  按分数升序排序", 42) +
         row("6.  按学号升序排序", 42) + row("7.  按姓名在字典中的顺序排序", 32) +
         row("8.  根据学号搜索", 44) + row("9.  根据姓名搜索", 44) + row("10. 统计分析", 48) +
         row("11. 记录列表", 48) + row("12. 写入文件", 48) + row("13. 从文件读出", 46) +
         row("0.  退出", 52) + sep + "\n\n\n\n" + "\t\t\t*****************请选择功能（序号）:";
}

std::string farewell() {
  return "\n\n\n" + sep + "\t\t\t感谢您的使用!\n" + sep;
}

std::string invalid() {
  return "\n\n\n" + sep + "\t\t\t输入有误!\n" + sep;
}

std::string entry_heading() {
  return sep + "\t\t\t请输入学生人数(人数小于30):\n" + indent +
         "\t\t\t请输入课程门数(门数不大于6):\n" + indent + "\t\t\t输入学生的学号 姓名 成绩:\n";
}

}  // namespace screens
