// SPDX-License-Identifier: MIT
// Entry of a whole class from the keyboard.
#include "console.h"
#include "student.h"

Student* Constuct(int n, int m) {
  m = courses_in_use(m);
  auto fill = [m](Student& s) {
    bool whole = ask_int(s.num) && ask_name(s.name);
    for (int j = 0; whole && j < m; ++j) whole = ask_float(s.score[j]);
    return whole;
  };
  Student* head = nullptr;
  Student** tail = &head;
  bool out_of_memory = false;
  for (int i = 0; i < n; ++i) {
    Student* s = out_of_memory ? nullptr : new_record();
    if (s == nullptr && !out_of_memory) {
      // The class cannot be kept: its records go back at once, and the rest
      // of what was typed for it is read into a record on the stack, so that
      // none of it is taken for menu choices.
      out_of_memory = true;
      Freelist(head);
      head = nullptr;
    }
    Student scratch{};
    if (s != nullptr) {
      *tail = s;
      tail = &s->next;
    }
    if (!fill(s != nullptr ? *s : scratch)) {
      Freelist(head);
      return nullptr;
    }
  }
  if (out_of_memory) {
    line("\t\t\t内存不足!");
    return nullptr;
  }
  return head;
}
