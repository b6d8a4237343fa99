// SPDX-License-Identifier: MIT
#include "lists.h"

#include <cstring>
#include <set>

#include "console.h"

// Builds linked record lists from rows and checks the shape of lists after an operation. Both
// constructors end in the vector one, which appends in row order and also notes each pointer in
// records. A test can compare those pointers with in_order() to see whether records were moved or
// replaced.
TestList::TestList(std::initializer_list<RecordRow> rows)
    : TestList(std::vector<RecordRow>(rows)) {}

TestList::TestList(const std::vector<RecordRow>& rows) {
  // Points at the link to fill next, first head and then each record's next, so the first row
  // needs no special case.
  Student** tail = &head;
  for (const RecordRow& row : rows) {
    Student* s = new_record();
    s->num = row.num;
    std::strncpy(s->name, row.name.c_str(), sizeof s->name - 1);
    for (std::size_t i = 0; i < row.scores.size() && i < kMaxCourses; ++i)
      s->score[i] = row.scores[i];
    s->sum = row.sum;
    *tail = s;
    tail = &s->next;
    records.push_back(s);
  }
}

::testing::AssertionResult IsChain(const Student* head, int count) {
  std::set<const Student*> seen;
  int n = 0;
  for (const Student* s = head; s != nullptr; s = s->next) {
    // A repeated address means a cycle, which would otherwise keep the walk going.
    if (!seen.insert(s).second)
      return ::testing::AssertionFailure() << "record " << n << " appears twice";
    if (++n > count) return ::testing::AssertionFailure() << "more than " << count << " records";
    // Bounded by the array, so an unterminated name is reported without reading past it.
    const void* end = std::memchr(s->name, '\0', sizeof s->name);
    if (end == nullptr)
      return ::testing::AssertionFailure() << "record " << n << ": name not terminated";
    std::size_t len = static_cast<const char*>(end) - s->name;
    if (len == 0) return ::testing::AssertionFailure() << "record " << n << ": empty name";
    for (std::size_t i = 0; i < len; ++i)
      if (is_space(static_cast<unsigned char>(s->name[i])))
        return ::testing::AssertionFailure() << "record " << n << ": white space in name";
  }
  if (n != count) return ::testing::AssertionFailure() << n << " records, expected " << count;
  return ::testing::AssertionSuccess();
}

std::vector<Student*> in_order(Student* head) {
  std::vector<Student*> out;
  for (Student* s = head; s != nullptr; s = s->next) out.push_back(s);
  return out;
}
