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

// merge: the ordered chains `a` (records met earlier) and `b` (met later), both
// non-empty, as one ordered chain; a record of `b` passes one of `a` only when
// goes_first says so.
template <typename GoesFirst>
Student* merge(Student* a, Student* b, GoesFirst goes_first) {
  Student* head;
  Student** tail = &head;
  for (;;) {
    if (goes_first(*a, *b)) {
      *tail = b;
      tail = &b->next;
      b = b->next;
      if (b == nullptr) {
        *tail = a;
        return head;
      }
    } else {
      *tail = a;
      tail = &a->next;
      a = a->next;
      if (a == nullptr) {
        *tail = b;
        return head;
      }
    }
  }
}

// Runs: ordered chains of records waiting to be merged, kept as a binary
// counter. runs[i] is empty or holds 2^i records, and a run of a higher slot
// holds earlier records than every run below it. Adding a record merges it
// with the runs of the full slots below the first empty one, so each merge
// works on records touched a moment ago: the small merges stay in the cache.
// 64 slots hold more records than memory can.
template <typename GoesFirst>
struct Runs {
  Student* runs[64] = {};
  int used = 0;  // the slots from `used` on are empty
  GoesFirst goes_first;

  // add: one record, its `next` already null.
  void add(Student* r) {
    int i = 0;
    for (; runs[i] != nullptr; ++i) {
      r = merge(runs[i], r, goes_first);
      runs[i] = nullptr;
    }
    runs[i] = r;
    if (i >= used) used = i + 1;
  }

  // take: every record added since the last take, as one ordered chain (null
  // when none); the slots are empty again.
  Student* take() {
    Student* all = nullptr;
    for (int i = 0; i < used; ++i) {
      if (runs[i] == nullptr) continue;
      all = all == nullptr ? runs[i] : merge(runs[i], all, goes_first);
      runs[i] = nullptr;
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
  Runs<GoesFirst> pending{{}, 0, goes_first};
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

// A NaN total compares false with every total, so the exchange of neighbours
// the order by total is defined by never moves it, nor anything past it.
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
