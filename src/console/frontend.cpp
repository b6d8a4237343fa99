// SPDX-License-Identifier: MIT
// The console front end: the menu screen, the one function that runs a
// choice on the class, and the main loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console.h"
#include "student.h"

namespace {

// n copies of c, put from a run on the stack: the menu is written on every
// pass, and nothing but records may take memory while the program runs.
void repeat(char c, std::size_t n) {
  char run[64];
  std::memset(run, c, sizeof run);
  for (; n > sizeof run; n -= sizeof run) screen().put(std::string_view(run, sizeof run));
  screen().put(std::string_view(run, n));
}

// A row of the menu box: three tabs and 78 bytes, so that with two columns to
// a Chinese character every right edge stands in the same column.
void box_row(std::string_view label) {
  Writer& w = screen();
  w.put("\t\t\t*");
  repeat(' ', 16);
  w.put(label);
  repeat(' ', 60 - label.size());
  w.put("*\n");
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
static_assert(std::ranges::all_of(kMenuLabels,
                                  [](std::string_view label) { return label.size() <= 60; }));

// Choice 1: the count dialogue, then the records. The class in memory is
// replaced only by a complete entry; an abandoned one leaves it as it was.
// False when the class was not replaced.
bool enter_class(Class& c) {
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
  Freelist(c.head);
  c = {head, n, m};
  return true;
}

// Choices 4 to 7: the ordering's heading, then the class relinked by it and listed.
void list_ordered(Class& c, std::string_view heading, Student* (*order)(Student*, int)) {
  line("\n\n");
  line(heading);
  c.head = order(c.head, c.students);
  Print(c.head, c.students, c.courses);
}

// Choices 8 and 9: the prompt for the key, then the search.
void search(const Class& c, std::string_view prompt, void (*find)(Student*, int, int)) {
  section();
  line(prompt);
  find(c.head, c.students, c.courses);
}

}  // namespace

int Menu() {
  Writer& w = screen();
  set_title();
  line("\n");
  indent();
  repeat(' ', 25);
  line("欢迎使用学生成绩管理系统");
  indent();
  repeat('*', 29);
  w.put("我是华丽的分割线");
  repeat('*', 33);
  w.put('\n');
  for (std::string_view label : kMenuLabels) box_row(label);
  separator();
  w.put("\n\n\n\n");
  indent();
  repeat('*', 17);
  w.put("请选择功能（序号）:");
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

bool run_choice(Class& c, int choice) {
  clear_screen();
  switch (choice) {
    case 0:
      section();
      line("\t\t\t感谢您的使用!");
      separator();
      return false;
    case 1:
      // An entry that could not be kept stays on screen with its message.
      if (enter_class(c)) clear_screen();
      break;
    case 2:
      avgtotalofstd(c.head, c.students, c.courses);
      break;
    case 3:
      avgtotalofcse(c.head, c.students, c.courses);
      break;
    case 4:
      list_ordered(c, "\t\t\t按分数降序排列:", dscdbyscore);
      break;
    case 5:
      list_ordered(c, "\t\t\t按分数升序排列:", ascdbyscore);
      break;
    case 6:
      list_ordered(c, "\t\t\t按学号升序排列:", [](Student* head, int) { return Sortingnum(head); });
      break;
    case 7:
      list_ordered(c, "\t\t\t按姓名在字典中的顺序排列:", Sortingname);
      break;
    case 8:
      search(c, "\t\t\t请输入你想查找的学号:", Searchingnum);
      break;
    case 9:
      search(c, "\t\t\t请输入你想查找的姓名:", Searchingname);
      break;
    case 10:
      Datasanalysis(c.head, c.students, c.courses);
      break;
    case 11:
      line("\n\n");
      Print(c.head, c.students, c.courses);
      break;
    case 12:
      WritetoFile(c.head, c.students, c.courses);
      break;
    case 13: {
      Student* loaded = ReadfromFile(c.head, &c.students, &c.courses);
      if (loaded != c.head) {
        Freelist(c.head);
        c.head = loaded;
      }
      break;
    }
    default:
      section();
      say_bad_input();
      separator();
      break;
  }
  return true;
}

int run_program() {
  save_title();
  set_colours();
  Class c;
  while (run_choice(c, Menu())) {
  }
  Freelist(c.head);
  reset_colours();
  restore_title();
  screen().flush();
  return 0;
}
