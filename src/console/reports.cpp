// SPDX-License-Identifier: MIT
// Reports: the listing, the searches, the totals and the score-band statistics.
//
// Scores, totals and averages are single precision: every sum and every
// division below is done in float, and a value becomes a double only when it
// is shown.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console.h"
#include "student.h"

namespace {

// The record line: number, name, each score, total, and the average computed
// now from the total (never the stored `aver`), tab-separated, whole numbers.
void record_line(const Student& s, int courses) {
  Writer& w = screen();
  w.put("\t\t\t");
  w.put_int(s.num);
  w.put('\t');
  put_name(s.name);
  w.put('\t');
  const int used = courses_in_use(courses);
  for (int j = 0; j < used; ++j) {
    w.put_fixed(s.score[j], 0);
    w.put('\t');
  }
  w.put_fixed(s.sum, 0);
  w.put('\t');
  w.put_fixed(s.sum / static_cast<float>(courses), 0);
  w.put('\n');
}

// One line of the totals: "\t\t\t<what> <n>:    sum=<total> , aver=<average>".
void total_line(std::string_view what, int n, float sum, float aver) {
  Writer& w = screen();
  w.put("\t\t\t");
  w.put(what);
  w.put(' ');
  w.put_int(n);
  w.put(":    sum=");
  w.put_fixed(sum, 0);
  w.put(" , aver=");
  w.put_fixed(aver, 0);
  w.put('\n');
}

// The end of a search: the not-found line when nothing matched (and there was
// something to look at), then the closing separator.
void close_search(bool looked, bool found) {
  if (looked && !found) {
    indent();
    line("未找到!");
  }
  separator();
}

}  // namespace

void Print(Student* head, int, int courses) {
  if (head == nullptr) return;
  separator();
  for (const Student* s = head; s != nullptr; s = s->next) record_line(*s, courses);
  separator();
}

// Searchingnum: the key is one 32-bit number. A key that is no such number is
// reported and its line dropped, and no record is compared; the end of input
// just closes the search.
void Searchingnum(Student* head, int, int courses) {
  indent();
  std::int32_t key = 0;
  switch (read_int(keyboard(), key)) {
    case Got::bad:
      drop_line(keyboard());
      say_bad_input();
      [[fallthrough]];
    case Got::end:
      separator();
      return;
    case Got::value:
      break;
  }
  bool found = false;
  for (const Student* s = head; s != nullptr; s = s->next) {
    if (s->num != key) continue;
    record_line(*s, courses);
    found = true;
  }
  close_search(head != nullptr, found);
}

// Searchingname: the key is one word, matched exactly against whole names.
// The whole word is taken but only its first kNameSize bytes are kept: a key
// that is no name (too long, or holding a zero byte) matches nothing, however
// it begins.
void Searchingname(Student* head, int, int courses) {
  indent();
  std::string key;  // kNameSize bytes at most: within the string's own storage
  std::size_t length = 0;
  if (read_word(keyboard(), key, length, 0, kNameSize) != Got::value) {
    separator();
    return;
  }
  bool found = false;
  if (name_fits(key)) {
    // One pass of strcmp per record, most of them ended by the first byte.
    const char* k = key.c_str();
    for (const Student* s = head; s != nullptr; s = s->next) {
      if (s->name[0] != k[0] || std::strcmp(s->name, k) != 0) continue;
      record_line(*s, courses);
      found = true;
    }
  }
  close_search(head != nullptr, found);
}

void avgtotalofstd(Student* head, int students, int courses) {
  if (head == nullptr) return;
  separator();
  const std::array<float, kMaxCourses> totals = course_totals(head, courses);
  const int m = courses_in_use(courses);
  for (int c = 1; c <= m; ++c) {
    const float total = totals[static_cast<std::size_t>(c - 1)];
    total_line("course", c, total, total / static_cast<float>(students));
  }
  separator();
}

// avgtotalofcse walks student-count records from the head, stopping early at
// the end of the list should it ever hold fewer.
void avgtotalofcse(Student* head, int students, int courses) {
  if (head == nullptr) return;
  section();
  Student* s = head;
  for (int p = 1; p <= students && s != nullptr; ++p, s = s->next) {
    s->sum = student_total(*s, courses);
    s->aver = s->sum / static_cast<float>(courses);
    total_line("student", p, s->sum, s->aver);
  }
  separator();
}

// Datasanalysis: per course, how many scores fall in each band, and the
// band's share of the student count. An empty list shows nothing: there is
// no class to share out.
void Datasanalysis(Student* head, int students, int courses) {
  if (head == nullptr) return;
  const int m = courses_in_use(courses);
  // One walk for all courses: every band of every course counted at once.
  std::int32_t counts[kMaxCourses][kBands] = {};
  for (const Student* s = head; s != nullptr; s = s->next)
    for (int j = 0; j < m; ++j) ++counts[j][band_of(s->score[j])];
  Writer& w = screen();
  for (int c = 1; c <= m; ++c) {
    section();
    w.put("\t\t\t* 课程 ");
    w.put_int(c);
    w.put(":\n");
    for (int band = 0; band < kBands; ++band) {
      w.put("\t\t\t* ");
      w.put(band_label(band));
      w.put('\t');
      w.put_int(counts[c - 1][band]);
      w.put('\t');
      w.put_fixed(band_share(counts[c - 1][band], students), 2);
      w.put("%\n");
    }
    separator();
  }
}
