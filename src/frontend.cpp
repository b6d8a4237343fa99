// SPDX-License-Identifier: MIT
// The console front end: the menu screen and the main loop that dispatches
// each choice.
#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "student.h"

namespace {

// A row of the menu box: three tabs and 78 bytes, so that with two columns to
// a Chinese character every right edge stands in the same column.
void box_row(std::string_view label) {
  std::string row = "\t\t\t*";
  row.append(16, ' ');
  row.append(label);
  row.append(60 - label.size(), ' ');
  row.push_back('*');
  line(row);
}

constexpr std::string_view kMenuLabels[] = {
    "学生成绩管理:",
    "1.  输入数据",
    "2.  计算每门课程的总分和平均成绩",
    "3.  计算每位学生的总分和平均成绩",
    "4.  按分数降序排序",
    "5.  按分数升序排序",
    "6.  按学号升序排序",
    "7.  按姓名在字典中的顺序排序",
    "8.  根据学号搜索",
    "9.  根据姓名搜索",
    "10. 统计分析",
    "11. 记录列表",
    "12. 写入文件",
    "13. 从文件读出",
    "0.  退出",
};

// Choice 1: the count dialogue, then the records. The class in memory is
// replaced only by a complete entry; an abandoned one leaves it as it was.
// False when the class was not replaced.
bool enter_class(Student*& list, int& students, int& courses) {
  separator();
  line("\t\t\t请输入学生人数(人数小于30):");
  std::int32_t n = 0;
  if (!ask_int(n)) return false;
  line("\t\t\t请输入课程门数(门数不大于6):");
  std::int32_t m = 0;
  if (!ask_int(m, kMaxCourses)) return false;
  line("\t\t\t输入学生的学号 姓名 成绩:");
  Student* head = Constuct(n, m);
  if (head == nullptr && n >= 1) return false;
  Freelist(list);
  list = head;
  students = n;
  courses = m;
  return true;
}

// The heading line that an ordering writes before its listing.
void ordering_heading(std::string_view heading) {
  line("\n\n");
  line(heading);
}

}  // namespace

int Menu() {
  set_title();
  line("\n");
  line("\t\t\t" + std::string(25, ' ') + "欢迎使用学生成绩管理系统");
  line("\t\t\t" + std::string(29, '*') + "我是华丽的分割线" + std::string(33, '*'));
  for (std::string_view label : kMenuLabels) box_row(label);
  separator();
  screen().put("\n\n\n\n");
  screen().put("\t\t\t" + std::string(17, '*') + "请选择功能（序号）:");
  std::int32_t choice = 0;
  switch (read_int(keyboard(), choice)) {
    case Got::value:
      return choice;
    case Got::end:
      return 0;
    case Got::bad:
      drop_line(keyboard());
      return kInvalidChoice;
  }
  return kInvalidChoice;
}

int run_program() {
  save_title();
  set_colours();
  Student* list = nullptr;
  int students = 0;
  int courses = 0;
  for (;;) {
    int choice = Menu();
    clear_screen();
    switch (choice) {
      case 0:
        line("\n\n");
        separator();
        line("\t\t\t感谢您的使用!");
        separator();
        Freelist(list);
        reset_colours();
        restore_title();
        screen().flush();
        return 0;
      case 1:
        // An entry that could not be kept stays on screen with its message.
        if (enter_class(list, students, courses)) clear_screen();
        break;
      case 2:
        avgtotalofstd(list, students, courses);
        break;
      case 3:
        avgtotalofcse(list, students, courses);
        break;
      case 4:
        ordering_heading("\t\t\t按分数降序排列:");
        list = dscdbyscore(list, students);
        Print(list, students, courses);
        break;
      case 5:
        ordering_heading("\t\t\t按分数升序排列:");
        list = ascdbyscore(list, students);
        Print(list, students, courses);
        break;
      case 6:
        ordering_heading("\t\t\t按学号升序排列:");
        list = Sortingnum(list);
        Print(list, students, courses);
        break;
      case 7:
        ordering_heading("\t\t\t按姓名在字典中的顺序排列:");
        list = Sortingname(list, students);
        Print(list, students, courses);
        break;
      case 8:
        line("\n\n");
        separator();
        line("\t\t\t请输入你想查找的学号:");
        Searchingnum(list, students, courses);
        break;
      case 9:
        line("\n\n");
        separator();
        line("\t\t\t请输入你想查找的姓名:");
        Searchingname(list, students, courses);
        break;
      case 10:
        Datasanalysis(list, students, courses);
        break;
      case 11:
        line("\n\n");
        Print(list, students, courses);
        break;
      case 12:
        WritetoFile(list, students, courses);
        break;
      case 13: {
        Student* loaded = ReadfromFile(list, &students, &courses);
        if (loaded != list) {
          Freelist(list);
          list = loaded;
        }
        break;
      }
      default:
        line("\n\n");
        separator();
        line("\t\t\t输入有误!");
        separator();
        break;
    }
  }
}
