// SPDX-License-Identifier: MIT
// The texts of student-csv. They are UTF-8 here and converted on the way
// out (see in_encoding).
#include "messages.h"

#include <string>

#include "cells.h"

namespace {

// The limit named from the constant that sets it, so that a raised limit is
// the limit the message names.
std::string_view too_many_scores_text() {
  // Built on the first call and kept for the life of the program, because the caller receives only
  // a view: a local string would be destroyed on return and leave the view dangling.
  static const std::string text = "成绩多于" + std::to_string(kMaxCourses) + "门";
  return text;
}

// The views point at literals or at the static string above, so they outlive the call. Two of the
// texts are fragments that make sense only once describe adds a number to them.
std::string_view text_of(Fault f) {
  switch (f) {
    case Fault::not_utf8:
      return "不是UTF-8文本";
    case Fault::not_gbk:
      return "不是GBK文本";
    case Fault::not_text:
      return "既不是UTF-8文本也不是GBK文本";
    case Fault::unclosed_quote:
      return "引号没有结束";
    case Fault::text_after_quote:
      return "引号后面有多余的字符";
    case Fault::no_scores:
      return "没有成绩列";
    case Fault::too_many_scores:
      return too_many_scores_text();
    case Fault::repeated_column:
      return "重复的列";
    case Fault::scores_differ:
      return "成绩个数与第";  // completed with the line, see describe
    case Fault::bad_number:
      return "学号不是32位整数";
    case Fault::name_empty:
      return "姓名为空";
    case Fault::name_space:
      return "姓名含有空白";
    case Fault::name_zero_byte:
      return "姓名含有零字节";
    case Fault::name_not_gbk:
      return "姓名含有GBK无法表示的字符";
    case Fault::name_too_long:
      // The 11 is typed into the text, unlike the limit in too_many_scores_text, so a changed
      // limit must be changed here by hand; the same goes for the 12 columns of too_wide.
      return "姓名超过11字节（GBK）";
    case Fault::score_not_number:
      return "成绩不是数字";
    case Fault::score_not_finite:
      return "成绩不是有限的数";
    case Fault::too_wide:
      return "数值超出成绩文件的12列";
    case Fault::no_records:
      return "没有学生记录";
    case Fault::not_read:
      return "无法读取";
    case Fault::heading_not_first:
      // The same words as for no_scores; what tells the two apart for the user is the hint that
      // hint_of adds to this one.
      return "没有成绩列";
    case Fault::unsaved_character:
      return "含有“?”，是电子表格无法用所选编码保存的字符";
    case Fault::mixed_decimals:
      return "小数逗号与小数点混用";
    case Fault::unknown_total:
      return "这一列的值都是前面各门成绩的总分或平均分，标题却不是已知的写法";
    case Fault::mixed_encoding:
      return "编码与文件的其余部分不同";
    case Fault::utf16_without_bom:
      return "是没有字节顺序标记（BOM）的UTF-16文本";
    case Fault::not_utf16:
      return "不是UTF-16文本";
    case Fault::file_name_not_gbk:
      return "的姓名不是GBK文本";  // after the record, see describe
    case Fault::students_negative:
      return "学生人数为负数，CSV无法表示";
    case Fault::courses_negative:
      return "课程门数为负数，CSV无法表示";
  }
  // Reached only by a value that no case lists. With no default label, a compiler that checks
  // switches over enums can point out an enumerator left without a text.
  return "";
}

// What to do, after the offending text; empty for none.
std::string hint_of(Fault f) {
  // Returns a string, not a view, since the unknown_total hint is put together at run time. The
  // default makes a new fault silently hintless.
  switch (f) {
    case Fault::heading_not_first:
      return "标题行必须是文件的第一行，上面不能有表名等别的行";
    case Fault::unsaved_character:
      return "请在电子表格中另存为UTF-8";
    case Fault::mixed_decimals:
      return "请统一用小数点，或改用分号分隔";
    case Fault::unknown_total:
      return "已知的写法：" + known_heading_words() + "；请改用其中之一，或删去这一列";
    case Fault::mixed_encoding:
      return "请把文件另存为一种编码，最好是UTF-8";
    case Fault::utf16_without_bom:
      return "请另存为UTF-8，或带字节顺序标记的UTF-16";
    default:
      return "";
  }
}

// The offending text, as the command quotes a value.
std::string shown(std::string_view text) {
  return in_quotes(text, kCommand.quoted_characters);
}

}  // namespace

std::string describe(std::string_view file, const Problem& p) {
  std::string out(file);
  // Appended piece by piece: g++ 12 warns falsely of overlapping copies in
  // "text" + std::to_string(...) at -O2.
  if (p.line > 0) out.append(":").append(std::to_string(p.line));
  // A column is shown only behind a line, as a lone number after the file name would be taken for
  // the line.
  if (p.line > 0 && p.column > 0) out.append(":").append(std::to_string(p.column));
  out += ": ";
  if (p.fault == Fault::scores_differ) {
    // With other = 2 this reads "成绩个数与第2行不同".
    out.append(text_of(p.fault)).append(std::to_string(p.other)).append("行不同");
  } else if (p.fault == Fault::file_name_not_gbk) {
    // Here the number goes before the text: other = 3 gives "第3个学生的姓名不是GBK文本".
    out.append("第").append(std::to_string(p.other)).append("个学生").append(text_of(p.fault));
  } else {
    out += text_of(p.fault);
  }
  // Tests whether there is a text, not whether it has characters, so an empty one is still shown
  // in quotes.
  if (p.text) out += "：" + shown(*p.text);
  // This note prints the column even when the line is 0 and the place above left it out, so a
  // problem with a heading needs its column set.
  if (p.heading)
    out.append("（第")
        .append(std::to_string(p.column))
        .append("列")
        .append(shown(*p.heading))
        .append("被当作一门课程）");
  if (const std::string hint = hint_of(p.fault); !hint.empty())
    out.append("（").append(hint).append("）");
  return out;
}

std::string score_file_message(std::string_view file, ScoreFileFault fault, int line) {
  return score_file_text(kCommand, file, fault, line);
}

std::string encoding_taken(std::string_view file, Encoding taken) {
  // The file name becomes a string first because a string_view cannot be joined to a literal with
  // +. Any encoding other than gbk is reported as UTF-8.
  return std::string(file) + ": 既可读作UTF-8也可读作GBK，已按" +
         (taken == Encoding::gbk ? "GBK" : "UTF-8") + "读取（可用 --encoding 指定）";
}

std::string standard_output_name() {
  return "标准输出";
}

std::string cannot_read(std::string_view file) {
  return prefix(kCommand) + std::string(file) + ": 无法读取";
}
std::string cannot_write(std::string_view file) {
  return prefix(kCommand) + std::string(file) + ": 无法写入";
}
std::string is_the_input(std::string_view file) {
  // The text tells the user that the file is unchanged, which holds only if this is reported
  // before the output is opened for writing.
  return prefix(kCommand) + std::string(file) + ": 是要读的文件本身，原文件没有改变";
}
std::string usage_unknown_command(std::string_view word) {
  // The word comes from the command line at any length, so it goes through shown to be cut like a
  // cell; file names are given whole.
  return prefix(kCommand) + "未知的命令：" + shown(word);
}
std::string usage_unknown_encoding(std::string_view name) {
  return prefix(kCommand) + "未知的编码：" + shown(name) + "（可用 utf-8 或 gbk）";
}
std::string usage_no_command() {
  return prefix(kCommand) + "缺少命令（export 或 import）";
}
std::string usage_no_csv_file() {
  return prefix(kCommand) + "import 需要一个CSV文件";
}

std::string help_text() {
  // Adjacent literals join into one string, so each line needs its own \n. The default file name,
  // the encodings and the exit statuses are typed here, and must be kept in step with the code
  // that sets them.
  return "用法：student-csv export [--encoding utf-8|gbk] [-o 输出文件] [成绩文件]\n"
         "      student-csv import [--encoding utf-8|gbk] [-o 成绩文件] CSV文件\n"
         "      student-csv -h | --help | --version\n"
         "\n"
         "export  把成绩文件（默认 student.txt）转换为CSV，写到标准输出或 -o 指定的文件。\n"
         "        默认为带字节顺序标记的UTF-8（Excel 能正确显示中文）；\n"
         "        --encoding gbk 写不带标记的GBK。\n"
         "import  把CSV文件转换为成绩文件（默认 student.txt），与菜单第12项的保存相同：\n"
         "        新文件完整写好后才替换旧文件，出错时什么都不写。\n"
         "        编码自动识别（UTF-8 或 GBK），可用 --encoding 指定；\n"
         "        分隔符（逗号、分号或制表符）由第一行决定。\n"
         "\n"
         "  --encoding utf-8|gbk  CSV文件的编码\n"
         "  -o, --output=文件     要写的文件\n"
         "  -h, --help            显示本说明后退出\n"
         "  --version             显示版本号、版权和许可证后退出\n"
         "\n"
         "成功时退出状态为0，出错为1，用法错误为2。\n"
         "详细说明：man student-csv\n";
}

std::string version_text() {
  // Calls the overload that takes a Companion, not itself.
  return version_text(kCommand);
}
