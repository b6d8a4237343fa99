// SPDX-License-Identifier: MIT
// Choices 12 and 13: the class saved to and loaded from "student.txt", each
// outcome of the core's save and load shown as the screen's lines.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "console.h"
#include "student.h"

namespace {

constexpr char kFileName[] = "student.txt";

constexpr std::string_view kNotOpened = "\t\t\t打开student.txt失败";
constexpr std::string_view kNotWritten = "\t\t\t写入student.txt失败";
constexpr std::string_view kNotRead = "\t\t\t读取student.txt失败";

// The line each outcome shows after a save and after a load, one row per
// outcome in the order ScoreFileFault lists them. A save never ends in a
// load's refusals, nor a load in a save's: those hold what any other failure
// of it shows.
struct Shown {
  ScoreFileFault fault;
  std::string_view saved;
  std::string_view loaded;
};
constexpr Shown kShown[] = {
    {ScoreFileFault::none, "\t\t\t输出成功!", "\t\t\t输入成功!"},
    {ScoreFileFault::not_opened, kNotWritten, kNotOpened},
    {ScoreFileFault::header, kNotWritten, kNotRead},
    {ScoreFileFault::too_many_courses, kNotWritten, kNotRead},
    {ScoreFileFault::ended, kNotWritten, kNotRead},
    {ScoreFileFault::bad_field, kNotWritten, kNotRead},
    {ScoreFileFault::long_name, kNotWritten, kNotRead},
    {ScoreFileFault::no_memory, kNotWritten, kNotRead},
    {ScoreFileFault::not_created, kNotOpened, kNotRead},
    {ScoreFileFault::not_regular, kNotOpened, kNotRead},
    {ScoreFileFault::not_followed, kNotOpened, kNotRead},
    {ScoreFileFault::not_written, kNotWritten, kNotRead},
    {ScoreFileFault::too_wide, kNotWritten, kNotRead},
};

constexpr bool in_fault_order() {
  for (std::size_t i = 0; i < std::size(kShown); ++i)
    if (kShown[i].fault != static_cast<ScoreFileFault>(i)) return false;
  return std::size(kShown) == static_cast<std::size_t>(ScoreFileFault::too_wide) + 1;
}
static_assert(in_fault_order(), "one row per ScoreFileFault, in its order");

const Shown& shown(ScoreFileFault fault) {
  return kShown[static_cast<std::size_t>(fault)];
}

}  // namespace

void WritetoFile(Student* head, int students, int courses) {
  section();
  ScoreFileFault fault = save_score_file(kFileName, head, students, courses);
  line(shown(fault).saved);
  if (fault == ScoreFileFault::none) separator();
}

Student* ReadfromFile(Student* head, int* students, int* courses) {
  ScoreFileClass loaded;
  int stopped_at = 0;
  ScoreFileFault fault = load_score_file(kFileName, score_file_reader, loaded, stopped_at);
  line(shown(fault).loaded);
  if (fault != ScoreFileFault::none) return head;
  *students = loaded.students;
  *courses = loaded.courses;
  Print(loaded.head, loaded.students, loaded.courses);
  return loaded.head;
}
