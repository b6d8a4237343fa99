// SPDX-License-Identifier: MIT
// The texts of student-report. They are UTF-8 here and converted on the way
// out (see in_message_encoding).
#include "messages.h"

#include <algorithm>
#include <cstdio>

#include "platform.h"

namespace {

constexpr std::string_view kProgram = "student-report: ";

// A word from the command line, with control characters spelled out so that
// it stays on its line.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, the bytes of Chinese text are negative and would pass for control
    // characters without this cast. A line feed comes out as \x0A.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string named(std::string_view file) {
  // The two quotes that shown puts around the text are cut off again, and the spelled-out control
  // characters stay. They are there even for an empty name, so the size never drops below 2.
  return std::string(kProgram) + shown(file).substr(1, shown(file).size() - 2);
}

bool gbk_family(std::string_view codeset) {
  std::string upper;
  // Case, dashes and underscores do not count, so "euc-cn" and "EUC_CN" both compare as EUCCN. The
  // rest must match in full.
  for (char c : codeset)
    if (c != '-' && c != '_') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (std::string_view gbk : {"GBK", "GB2312", "GB18030", "CP936", "EUCCN"})
    if (upper == gbk) return true;
  return false;
}

// The length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  // Judges by the lead byte alone and checks nothing after it: 0xE6 gives 3 even at the very end
  // of a text, so the caller must cut the length to what is left.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string score_file_message(std::string_view file, ScoreFileFault fault, int line) {
  std::string out = shown(file).substr(1, shown(file).size() - 2);
  if (line > 0) out.append(":").append(std::to_string(line));
  out += ": ";
  switch (fault) {
    case ScoreFileFault::none:
      break;
    case ScoreFileFault::not_opened:
      // This reason has the program's name in front of the file; those about the file's contents
      // start with the file itself.
      return std::string(kProgram) + out + "无法打开";
    case ScoreFileFault::header:
      return out + "文件头不是学生人数和课程门数";
    case ScoreFileFault::too_many_courses:
      return out + "课程门数超过6";
    case ScoreFileFault::ended:
      return out + "文件在文件头所说的记录之前结束";
    case ScoreFileFault::bad_field:
      return out + "字段的格式不对";
    case ScoreFileFault::long_name:
      return out + "姓名达到12字节或含有零字节";
    case ScoreFileFault::no_memory:
      // Drops the file and line built so far.
      return no_memory();
    case ScoreFileFault::not_created:
    case ScoreFileFault::not_written:
    case ScoreFileFault::too_wide:
      break;  // faults of a save, which this command never makes
  }
  return out;
}

std::string not_created(std::string_view file) {
  return named(file) + ": 无法创建新文件, 原报告没有改变";
}
std::string not_written(std::string_view file) {
  return named(file) + ": 写入失败, 原报告没有改变";
}
std::string not_a_file(std::string_view file) {
  return named(file) + ": 不是普通文件, 没有写入报告";
}
std::string is_the_score_file(std::string_view file) {
  return named(file) + ": 是成绩文件本身, 没有写入报告";
}
std::string no_memory() {
  return std::string(kProgram) + "内存不足";
}

std::string usage_unknown_option(std::string_view word) {
  return std::string(kProgram) + "未知的选项: " + shown(word);
}
std::string usage_missing_value(std::string_view option) {
  return std::string(kProgram) + "选项" + std::string(option) + "缺少参数";
}
std::string usage_extra_argument(std::string_view word) {
  return std::string(kProgram) + "多余的参数: " + shown(word);
}
std::string usage_hint() {
  return "用法见 student-report --help";
}

std::string help_text() {
  // The six spaces set the second form under the first: two Chinese characters of two columns
  // each, a colon and a space.
  return "用法: student-report [成绩文件] [-o 输出文件]\n"
         "      student-report --help | --version\n"
         "\n"
         "把成绩文件(默认 student.txt)做成一页可以打印的班级成绩报告(HTML, 默认 report.html):\n"
         "概览、各课程的分数段(表和柱状图)、总分分布、按总分排名的成绩单。\n"
         "报告用任何浏览器打开, 可直接打印在A4纸上; 新报告完整写好后才替换旧报告。\n"
         "\n"
         "  -o, --output 输出文件   报告写到这个文件(默认 report.html)\n"
         "  -h, --help              显示本帮助后退出\n"
         "      --version           显示版本号后退出\n"
         "\n"
         "成功时退出状态为0, 出错为1, 用法错误为2。\n"
         "详细说明见手册: man student-report\n";
}

std::string version_text() {
  return std::string("student-report ") + STUDENT_VERSION +
         "\n"
         "Copyright (c) 2026 The student developers\n"
         "MIT License: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string in_message_encoding(std::string_view utf8) {
  // Asked once, at the first call, and kept for the rest of the run: a locale set after that has
  // no effect here.
  static const bool gbk = gbk_family(platform_message_codeset());
  if (!gbk) return std::string(utf8);
  std::string out;
  if (platform_utf8_to_gbk(utf8, out)) return out;
  // One character that fails makes the whole text fail, so start over and convert piece by piece,
  // to lose only what cannot be held.
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    // The cut keeps a sequence broken off at the end from running past it: lead 0xE6 with one byte
    // after it gives min(3, 2) = 2.
    std::size_t n = std::min(sequence_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    std::string piece;
    // A failed piece gives one "?" whatever its length: a four-byte character leaves one mark, not
    // four.
    out += platform_utf8_to_gbk(utf8.substr(i, n), piece) ? piece : "?";
    i += n;
  }
  return out;
}
