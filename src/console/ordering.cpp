// SPDX-License-Identifier: MIT
// Ordering: the four orderings of the record list, by relinking alone. No
// record is copied, moved or changed except for its `next` link, and nothing
// is allocated: a merge sort of the list itself, in n log n comparisons.
//
// Each ordering is told by one test, goes_first(A, B): whether record B, met
// later in the list than A, is placed before A. The orderings by total and by
// name place B first only when A and B are strictly out of order, so equal
// records keep their order (the sort is stable); the ordering by number places
// B first unless A's number is the smaller, so equal numbers come out reversed.
#include <cmath>
#include <cstring>

#include "student.h"

namespace {

// merge4: the ordered chains a, b, c and d, given from the records met
// earliest to those met last, any of them empty, as one ordered chain (null
// when all are). Merging four at once walks the records half as often as
// merging pairs, and on a long list every walk waits for memory.
template <typename GoesFirst>
Student* merge4(Student* a, Student* b, Student* c, Student* d, GoesFirst goes_first) {
  Student* h[4] = {a, b, c, d};
  int left = 0;  // chains not yet ended
  for (Student* s : h) left += s != nullptr;
  if (left == 0) return nullptr;
  // Which of the heads of chains i and j (i met earlier) goes first.
  auto first = [&](int i, int j) {
    if (h[j] == nullptr) return i;
    if (h[i] == nullptr) return j;
    return goes_first(*h[i], *h[j]) ? j : i;
  };
  int w01 = first(0, 1);
  int w23 = first(2, 3);
  Student* head;
  Student** tail = &head;
  while (left > 1) {
    const int w = first(w01, w23);
    Student* s = h[w];
    *tail = s;
    tail = &s->next;
    h[w] = s->next;
    if (h[w] == nullptr) --left;
    if (w < 2)
      w01 = first(0, 1);
    else
      w23 = first(2, 3);
  }
  // One chain is left: it follows as it is.
  for (Student* s : h) {
    if (s != nullptr) *tail = s;
  }
  return head;
}

// Runs: ordered chains of records waiting to be merged, kept as a counter in
// base four. Level i holds up to three runs of 4^i records, in the order they
// were made, and a run of a higher level holds earlier records than every run
// below it. A fourth run of a level merges with its three into one run of the
// level above, so each merge works on records touched a moment ago: the small
// merges stay in the cache. 32 levels hold more records than memory can.
template <typename GoesFirst>
struct Runs {
  Student* runs[32][3] = {};
  int held[32] = {};  // runs at each level
  int used = 0;       // the levels from `used` on are empty
  GoesFirst goes_first;

  // add: one record, its `next` already null.
  void add(Student* r) {
    int i = 0;
    for (; held[i] == 3; ++i) {
      r = merge4(runs[i][0], runs[i][1], runs[i][2], r, goes_first);
      held[i] = 0;
    }
    runs[i][held[i]++] = r;
    if (i >= used) used = i + 1;
  }

  // take: every record added since the last take, as one ordered chain (null
  // when none); the levels are empty again.
  Student* take() {
    Student* all = nullptr;
    for (int i = 0; i < used; ++i) {
      Student* r[3] = {};
      for (int k = 0; k < held[i]; ++k) r[k] = runs[i][k];
      // The runs of the level are earlier records than those taken so far;
      // merge4 skips the empty ones.
      all = merge4(r[0], r[1], r[2], all, goes_first);
      held[i] = 0;
    }
    used = 0;
    return all;
  }
};

// merge_sort: the list from `head` in the order goes_first gives. A record for
// which fixed(record) holds keeps its place and is passed by no record: the
// records between two such records are ordered among themselves. Null stays
// null. This function can't fail.
template <typename GoesFirst, typename Fixed>
Student* merge_sort(Student* head, GoesFirst goes_first, Fixed fixed) {
  Runs<GoesFirst> pending{{}, {}, 0, goes_first};
  Student* sorted = nullptr;
  Student** tail = &sorted;
  while (head != nullptr) {
    Student* r = head;
    head = head->next;
    if (!fixed(*r)) {
      r->next = nullptr;
      pending.add(r);
      continue;
    }
    // The stretch before r is whole: it goes in front of r, in its order.
    if (Student* stretch = pending.take()) {
      *tail = stretch;
      while (stretch->next != nullptr) stretch = stretch->next;
      tail = &stretch->next;
    }
    *tail = r;
    tail = &r->next;
  }
  *tail = pending.take();
  return sorted;
}

constexpr auto no_record_fixed = [](const Student&) { return false; };

// A NaN total compares false with every total: a record with one is never out
// of order with a neighbour, so it keeps its place and nothing passes it.
constexpr auto nan_total = [](const Student& s) { return std::isnan(s.sum); };

}  // namespace

// dscdbyscore: relink by `sum`, highest first; equal totals (+0 and -0
// included) keep their order, a NaN total neither moves nor is passed. The
// count is not used. Can't fail.
Student* dscdbyscore(Student* head, int) {
  return merge_sort(
      head, [](const Student& a, const Student& b) { return b.sum > a.sum; }, nan_total);
}

// ascdbyscore: relink by `sum`, lowest first; otherwise as dscdbyscore.
Student* ascdbyscore(Student* head, int) {
  return merge_sort(
      head, [](const Student& a, const Student& b) { return a.sum > b.sum; }, nan_total);
}

// Sortingnum: relink by `num` (signed), lowest first; a record goes in front of
// the earlier records with the same number, so equal numbers come out reversed
// (ordering twice gives back their first order). Null stays null. Can't fail.
Student* Sortingnum(Student* head) {
  return merge_sort(
      head, [](const Student& a, const Student& b) { return !(a.num < b.num); }, no_record_fixed);
}

// Sortingname: relink by `name` in unsigned byte order (strcmp compares bytes as
// unsigned char, so GBK names follow their codes); equal names keep their order.
// The count is not used. This function can't fail.
Student* Sortingname(Student* head, int) {
  return merge_sort(
      head, [](const Student& a, const Student& b) { return std::strcmp(a.name, b.name) > 0; },
      no_record_fixed);
}
