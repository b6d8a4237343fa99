// SPDX-License-Identifier: MIT
// Choices 12 and 13: the class saved to and loaded from "student.txt", each
// outcome of the core's save and load shown as the screen's lines.
#include <cstdint>

#include "console.h"
#include "student.h"

namespace {

constexpr char kFileName[] = "student.txt";

}  // namespace

void WritetoFile(Student* head, int students, int courses) {
  line("\n\n");
  separator();
  switch (save_score_file(kFileName, head, students, courses)) {
    case ScoreFileFault::none:
      line("\t\t\t输出成功!");
      separator();
      break;
    case ScoreFileFault::not_created:
      line("\t\t\t打开student.txt失败");
      break;
    default:
      line("\t\t\t写入student.txt失败");
      break;
  }
}

Student* ReadfromFile(Student* head, int* students, int* courses) {
  ScoreFileClass loaded;
  int stopped_at = 0;
  switch (load_score_file(kFileName, loaded, stopped_at)) {
    case ScoreFileFault::none:
      break;
    case ScoreFileFault::not_opened:
      line("\t\t\t打开student.txt失败");
      return head;
    default:
      line("\t\t\t读取student.txt失败");
      return head;
  }
  line("\t\t\t输入成功!");
  *students = loaded.students;
  *courses = loaded.courses;
  Print(loaded.head, loaded.students, loaded.courses);
  return loaded.head;
}
