// SPDX-License-Identifier: MIT
// Records: the record's rules and the record list's primitives.
#include <algorithm>
#include <cstring>
#include <new>

#include "student.h"

bool courses_fit(int courses) {
  return courses <= kMaxCourses;
}

int courses_in_use(int courses) {
  return std::clamp(courses, 0, kMaxCourses);
}

float student_total(const Student& s, int courses) {
  float sum = 0;
  const int used = courses_in_use(courses);
  for (int j = 0; j < used; ++j) sum += s.score[j];
  return sum;
}

std::array<float, kMaxCourses> course_totals(const Student* head, int courses) {
  std::array<float, kMaxCourses> totals{};
  const int used = courses_in_use(courses);
  // One walk for all courses; each total is still added up in list order.
  for (const Student* s = head; s != nullptr; s = s->next)
    for (int j = 0; j < used; ++j) totals[static_cast<std::size_t>(j)] += s->score[j];
  return totals;
}

int band_of(float score) {
  constexpr float kLimits[kBands - 1] = {60, 70, 80, 90, 100};
  // The limits rise, so the band is how many of them the score is not below.
  // "Not below" rather than "at least", so that a score no limit compares
  // with (a nan from the score file) falls in the last band too.
  int band = 0;
  for (float limit : kLimits) band += !(score < limit);
  return band;
}

std::string_view band_label(int band) {
  // Written beside the limits of band_of, which they name.
  constexpr std::string_view kLabels[kBands] = {"<60", "60-69", "70-79", "80-89", "90-99", "100"};
  return kLabels[band];
}

double band_share(std::int64_t count, std::int32_t students) {
  return static_cast<double>(count) * 100 / students;
}

bool name_fits(std::string_view name) {
  return name.size() < static_cast<std::size_t>(kNameSize) &&
         name.find('\0') == std::string_view::npos;
}

std::string_view name_of(const Student& s) {
  return std::string_view(s.name, strnlen(s.name, sizeof s.name));
}

Student* new_record() {
  // Value-initialised: sum and aver start at 0, next at null.
  return new (std::nothrow) Student{};
}

void Freelist(Student* head) {
  while (head != nullptr) {
    Student* next = head->next;
    delete head;
    head = next;
  }
}

namespace {

// Builds a list of n records in creation order, handing each to `fill` once
// it is linked in (so an abandoned build releases it too). Null, with every
// record released, when memory runs out or `fill` gives up.
template <class Fill>
Student* build_list(int n, Fill fill) {
  Student* head = nullptr;
  Student** tail = &head;
  for (int i = 0; i < n; ++i) {
    Student* s = new_record();
    if (s != nullptr) {
      *tail = s;
      tail = &s->next;
    }
    if (s == nullptr || !fill(*s)) {
      Freelist(head);
      return nullptr;
    }
  }
  return head;
}

}  // namespace

Student* Constuct1(int n, int /*m*/) {
  return build_list(n, [](Student&) { return true; });
}
