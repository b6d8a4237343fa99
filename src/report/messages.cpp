// SPDX-License-Identifier: MIT
// The texts of student-report. They are UTF-8 here and converted on the way
// out (see in_message_encoding).
#include "messages.h"

namespace {

// A file name in a message, after the command's name.
std::string named(std::string_view file) {
  // Goes through spelled so that control bytes in a file name cannot reach the terminal raw.
  return prefix(kReport) + spelled(file);
}

}  // namespace

std::string report_file_message(std::string_view file, ScoreFileFault fault, int line) {
  return score_file_text(kReport, spelled(file), fault, line);
}

// save_page also gives this for not_followed. The promise that the old report is unchanged rests
// on its save replacing the file only at the end.
std::string not_created(std::string_view file) {
  return named(file) + ": 无法创建新文件，原报告没有改变";
}
// The fallback in save_page, for every fault without a message of its own.
std::string not_written(std::string_view file) {
  return named(file) + ": 写入失败，原报告没有改变";
}
std::string not_a_file(std::string_view file) {
  return named(file) + ": 不是普通文件，没有写入报告";
}
// Takes the output's name; run asks about the --compare file as well as the score file, before
// either is loaded.
std::string is_the_score_file(std::string_view file) {
  return named(file) + ": 是成绩文件本身，没有写入报告";
}
// Calls the overload taking a Companion, not itself.
std::string no_memory() {
  return no_memory(kReport);
}

std::string usage_bad_date(std::string_view value) {
  return prefix(kReport) + "日期不是 年-月-日 的形式：" + in_quotes(value) + "（例如 2027-01-02）";
}
// Takes the whole --courses value, since the empty name alone would show nothing.
std::string usage_empty_course(std::string_view value) {
  return prefix(kReport) + "课程名称中有空的名称：" + in_quotes(value);
}
// Needs the class loaded first: 3 names for a file of 5 courses reports 3 and 5.
std::string usage_course_count(std::size_t given, int needed) {
  return prefix(kReport) + "--courses 给出了 " + std::to_string(given) +
         " 门课程的名称，成绩文件有 " + std::to_string(needed) + " 门课程";
}
// load adds 1 to both positions, so indexes 0 and 4 read as students 1 and 5.
std::string repeated_number_message(std::string_view file, std::int32_t num, std::size_t first,
                                    std::size_t second) {
  return named(file) + ": 学号 " + std::to_string(num) + " 出现两次（第 " + std::to_string(first) +
         " 和第 " + std::to_string(second) + " 个学生），无法对比";
}

// Repeats the defaults and exit statuses set in main.cpp, so a change there has to be made here
// too.
std::string report_help_text() {
  return "用法：student-report [成绩文件] [-o 输出文件] [--title 标题] [--date 年-月-日]\n"
         "                      [--courses 名称] [--compare 成绩文件] [--slips]\n"
         "      student-report -h | --help | --version\n"
         "\n"
         "把成绩文件（默认 student.txt，也可以是 CSV "
         "文件）做成一页可以打印的班级成绩报告（HTML，默认 "
         "report.html）：\n"
         "概览、各课程的分数段（表和柱状图）、总分分布、按总分排名的成绩单。\n"
         "报告用任何浏览器打开，可直接打印在A4纸上；新报告完整写好后才替换旧报告。\n"
         "\n"
         "  -o, --output=输出文件  报告写到这个文件（默认 report.html）\n"
         "  --title=标题           报告的标题，例如“高一（3）班期中考试”\n"
         "  --date=年-月-日        考试的日期，例如 2027-01-02（默认今天）\n"
         "  --courses=名称         各课程的名称，用逗号或、隔开，例如“语文、数学、英语”\n"
         "  --compare=成绩文件     与上一次考试的成绩文件（或 CSV 文件）对比名次\n"
         "  --slips                为每个学生加一张成绩条\n"
         "  -h, --help             显示本说明后退出\n"
         "  --version              显示版本号、版权和许可证后退出\n"
         "\n"
         "成功时退出状态为0，出错为1，用法错误为2。\n"
         "详细说明：man student-report\n";
}

std::string report_version_text() {
  return version_text(kReport);
}
