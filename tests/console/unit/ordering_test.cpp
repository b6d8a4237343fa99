// SPDX-License-Identifier: MIT
// The four orderings: the same records relinked, in exactly the order each
// promises (stable by total and name, equal numbers reversed, NaN totals fixed).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "lists.h"
#include "student.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

enum class Op { dscd, ascd, num, name };

const char* op_name(Op op) {
  switch (op) {
    case Op::dscd:
      return "dscdbyscore";
    case Op::ascd:
      return "ascdbyscore";
    case Op::num:
      return "Sortingnum";
    case Op::name:
      return "Sortingname";
  }
  return "?";
}

Student* apply(Op op, Student* head, int students) {
  switch (op) {
    case Op::dscd:
      return dscdbyscore(head, students);
    case Op::ascd:
      return ascdbyscore(head, students);
    case Op::num:
      return Sortingnum(head);
    case Op::name:
      return Sortingname(head, students);
  }
  return head;
}

// A record's contents apart from its link, to show that ordering changes nothing else.
std::vector<unsigned char> contents(const Student* s) {
  Student copy;
  std::memcpy(&copy, s, sizeof copy);
  copy.next = nullptr;
  std::vector<unsigned char> bytes(sizeof copy);
  std::memcpy(bytes.data(), &copy, sizeof copy);
  return bytes;
}

// Orders `list` with `op` and checks the result: a whole chain of the very same
// records, in the order `expected` gives (indices into the building order), each
// record's contents untouched. The list keeps owning the records.
void expect_order(Op op, TestList& list, const std::vector<std::size_t>& expected,
                  int students = -1) {
  const int n = static_cast<int>(list.records.size());
  std::vector<std::vector<unsigned char>> before;
  for (const Student* s : list.records) before.push_back(contents(s));

  list.head = apply(op, list.head, students < 0 ? n : students);

  ASSERT_TRUE(IsChain(list.head, n));
  std::vector<Student*> want;
  for (std::size_t i : expected) want.push_back(list.records[i]);
  EXPECT_EQ(in_order(list.head), want);
  for (std::size_t i = 0; i < list.records.size(); ++i)
    EXPECT_EQ(contents(list.records[i]), before[i]) << "record " << i << " changed";
}

RecordRow record(int num, const std::string& name, float sum = 0) {
  RecordRow row;
  row.num = num;
  row.name = name;
  row.sum = sum;
  return row;
}

std::vector<RecordRow> with_totals(const std::vector<float>& totals) {
  std::vector<RecordRow> rows;
  for (std::size_t i = 0; i < totals.size(); ++i)
    rows.push_back(record(static_cast<int>(i + 1), "r" + std::to_string(i), totals[i]));
  return rows;
}

std::vector<RecordRow> with_numbers(const std::vector<std::int32_t>& numbers) {
  std::vector<RecordRow> rows;
  for (std::size_t i = 0; i < numbers.size(); ++i)
    rows.push_back(record(numbers[i], "r" + std::to_string(i)));
  return rows;
}

std::vector<RecordRow> with_names(const std::vector<std::string>& names) {
  std::vector<RecordRow> rows;
  for (std::size_t i = 0; i < names.size(); ++i)
    rows.push_back(record(static_cast<int>(i + 1), names[i]));
  return rows;
}

TEST(Ordering, EmptyListStaysEmpty) {
  for (Op op : {Op::dscd, Op::ascd, Op::num, Op::name}) {
    SCOPED_TRACE(op_name(op));
    EXPECT_EQ(apply(op, nullptr, 0), nullptr);
    EXPECT_EQ(apply(op, nullptr, 5), nullptr);
  }
}

TEST(Ordering, OneRecordComesBackAlone) {
  for (Op op : {Op::dscd, Op::ascd, Op::num, Op::name}) {
    SCOPED_TRACE(op_name(op));
    TestList list({record(7, "Al", 12)});
    expect_order(op, list, {0});
  }
}

struct TotalsCase {
  const char* what;
  Op op;
  std::vector<float> totals;  // in list order
  std::vector<std::size_t> expected;
};

TEST(Ordering, ByTotal) {
  // W, X, Y, Z are records 0 to 3.
  const TotalsCase cases[] = {
      {"equal totals keep their order", Op::dscd, {250, 250}, {0, 1}},
      {"equal totals keep their order", Op::ascd, {250, 250}, {0, 1}},
      {"W 300 X 250 Y 400 Z 250", Op::dscd, {300, 250, 400, 250}, {2, 0, 1, 3}},
      {"W 300 X 250 Y 400 Z 250", Op::ascd, {300, 250, 400, 250}, {1, 3, 0, 2}},
      {"W 80 X 70 Y 90 Z 60", Op::ascd, {80, 70, 90, 60}, {3, 1, 0, 2}},
      {"already in order", Op::ascd, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
      {"already in order", Op::dscd, {5, 4, 3, 2, 1}, {0, 1, 2, 3, 4}},
      {"reversed", Op::ascd, {5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}},
      {"reversed", Op::dscd, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
      {"a NaN total never moves and is never passed",
       Op::ascd,
       {5, 1, kNaN, 3, 9, 2},
       {1, 0, 2, 5, 3, 4}},
      {"a NaN total never moves and is never passed",
       Op::dscd,
       {1, 5, kNaN, 3, 9, 2},
       {1, 0, 2, 4, 3, 5}},
      {"NaN first and last", Op::ascd, {kNaN, 3, 1, kNaN}, {0, 2, 1, 3}},
      {"NaN totals only", Op::dscd, {kNaN, kNaN, kNaN}, {0, 1, 2}},
      {"infinities at the ends", Op::ascd, {kInf, -kInf, 0, 1}, {1, 2, 3, 0}},
      {"infinities at the ends", Op::dscd, {-kInf, 0, kInf, 1}, {2, 3, 1, 0}},
      {"plus and minus zero are equal", Op::ascd, {0.0f, -0.0f, 0.0f}, {0, 1, 2}},
      {"plus and minus zero are equal", Op::dscd, {-0.0f, 0.0f}, {0, 1}},
      {"totals as close as single precision allows",
       Op::dscd,
       {1.0f, std::nextafter(1.0f, 2.0f), 1.0f},
       {1, 0, 2}},
  };
  for (const TotalsCase& c : cases) {
    SCOPED_TRACE(std::string(op_name(c.op)) + ": " + c.what);
    TestList list(with_totals(c.totals));
    expect_order(c.op, list, c.expected);
  }
}

TEST(Ordering, StudentCountHasNoEffect) {
  for (int students : {0, 1, 2, 100, -3}) {
    SCOPED_TRACE(students);
    {
      TestList list(with_totals({300, 250, 400, 250}));
      expect_order(Op::dscd, list, {2, 0, 1, 3}, students);
    }
    {
      TestList list(with_totals({300, 250, 400, 250}));
      expect_order(Op::ascd, list, {1, 3, 0, 2}, students);
    }
    {
      TestList list(with_names({"d", "c", "b", "a"}));
      expect_order(Op::name, list, {3, 2, 1, 0}, students);
    }
  }
}

struct NumbersCase {
  const char* what;
  std::vector<std::int32_t> numbers;
  std::vector<std::size_t> expected;
};

TEST(Ordering, ByNumber) {
  const NumbersCase cases[] = {
      {"equal numbers come out reversed", {5, 5}, {1, 0}},
      {"V 5 W 3 X 5 Y 1 Z 3", {5, 3, 5, 1, 3}, {3, 4, 1, 2, 0}},
      {"the extremes of 32 bits", {-1, 2147483647, -2147483647 - 1, 0}, {2, 0, 3, 1}},
      {"ascending already", {1, 2, 3, 4}, {0, 1, 2, 3}},
      {"descending", {4, 3, 2, 1}, {3, 2, 1, 0}},
  };
  for (const NumbersCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestList list(with_numbers(c.numbers));
    expect_order(Op::num, list, c.expected);
  }
}

TEST(Ordering, ByNumberTwiceRestoresTheOrderOfEqualNumbers) {
  TestList list(with_numbers({5, 5}));
  expect_order(Op::num, list, {1, 0});
  expect_order(Op::num, list, {0, 1});

  TestList more(with_numbers({5, 3, 5, 1, 3}));
  expect_order(Op::num, more, {3, 4, 1, 2, 0});
  expect_order(Op::num, more, {3, 1, 4, 0, 2});
}

TEST(Ordering, ByNameInUnsignedByteOrder) {
  TestList list(with_names({
      "\xD5\xC5",  // 1 张
      "\xD5\xC2",  // 2 章
      "li",        // 3
      "\xC0\xEE",  // 4 李
      "Li",        // 5
      "Bob",       // 6
      "bob",       // 7
      "bo",        // 8
      "ann",       // 9
      "Li",        // 10
  }));
  // Bob, Li, Li, ann, bo, bob, li, 李, 章, 张 (records counted from 1 above).
  expect_order(Op::name, list, {5, 4, 9, 8, 7, 6, 2, 3, 1, 0});
}

TEST(Ordering, ByNameDigitsAndFullLength) {
  TestList list(with_names({"b", "10", "1", "\x81\x40", "A", "abcdefghijk", "abcdefghij"}));
  expect_order(Op::name, list, {2, 1, 4, 6, 5, 0, 3});
}

TEST(Ordering, AnOrderStaysForTheNextOrdering) {
  // Totals all 0, as after entry: ordering by total keeps the number order.
  TestList list(with_numbers({3, 1, 2}));
  expect_order(Op::num, list, {1, 2, 0});
  expect_order(Op::dscd, list, {1, 2, 0});
  expect_order(Op::ascd, list, {1, 2, 0});
  expect_order(Op::name, list, {0, 1, 2});  // names r0, r1, r2
}

// --- Every permutation, against a simple model -------------------------------
// The model orders a copy of the record pointers with std::stable_sort. A NaN
// total splits the list: it stays in place and each side is ordered on its own.

std::vector<Student*> model(Op op, std::vector<Student*> rs) {
  auto by_bytes = [](const Student* a, const Student* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a->name);
    const auto* y = reinterpret_cast<const unsigned char*>(b->name);
    return std::lexicographical_compare(x, x + std::strlen(a->name), y, y + std::strlen(b->name));
  };
  switch (op) {
    case Op::num:
      std::reverse(rs.begin(), rs.end());
      std::stable_sort(rs.begin(), rs.end(),
                       [](const Student* a, const Student* b) { return a->num < b->num; });
      return rs;
    case Op::name:
      std::stable_sort(rs.begin(), rs.end(), by_bytes);
      return rs;
    case Op::dscd:
    case Op::ascd: {
      auto first = rs.begin();
      for (;;) {
        auto nan =
            std::find_if(first, rs.end(), [](const Student* s) { return std::isnan(s->sum); });
        if (op == Op::ascd)
          std::stable_sort(first, nan, [](auto* a, auto* b) { return a->sum < b->sum; });
        else
          std::stable_sort(first, nan, [](auto* a, auto* b) { return a->sum > b->sum; });
        if (nan == rs.end()) return rs;
        first = nan + 1;
      }
    }
  }
  return rs;
}

// Runs `op` on every arrangement of the first k rows, for k from 0 to all.
void every_permutation(Op op, const std::vector<RecordRow>& rows) {
  for (std::size_t k = 0; k <= rows.size(); ++k) {
    std::vector<std::size_t> perm(k);
    std::iota(perm.begin(), perm.end(), 0);
    do {
      std::vector<RecordRow> arranged;
      for (std::size_t i : perm) arranged.push_back(rows[i]);
      TestList list(arranged);
      std::vector<Student*> want = model(op, list.records);
      list.head = apply(op, list.head, static_cast<int>(k));
      ASSERT_TRUE(IsChain(list.head, static_cast<int>(k)));
      std::vector<Student*> got = in_order(list.head);
      if (got != want) {
        std::string shown;
        for (std::size_t i : perm) shown += std::to_string(i) + " ";
        FAIL() << op_name(op) << " on arrangement " << shown;
      }
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
}

TEST(Ordering, EveryPermutationByTotal) {
  const std::vector<std::vector<float>> sets = {
      {2, 1, 2, 3, 1},        {250, 250, 250, 250, 250},
      {kNaN, 1, 2, 1, kNaN},  {kInf, -kInf, 0.0f, -0.0f, kInf},
      {3, kNaN, -kInf, 3, 0},
  };
  for (const auto& totals : sets) {
    every_permutation(Op::ascd, with_totals(totals));
    every_permutation(Op::dscd, with_totals(totals));
  }
}

TEST(Ordering, EveryPermutationByNumber) {
  every_permutation(Op::num, with_numbers({5, 3, 5, 1, 3}));
  every_permutation(Op::num, with_numbers({-2147483647 - 1, 2147483647, 0, 0, -1}));
  every_permutation(Op::num, with_numbers({9, 9, 9, 9}));
}

TEST(Ordering, EveryPermutationByName) {
  every_permutation(Op::name, with_names({"Li", "li", "Li", "\xC0\xEE", "L"}));
  every_permutation(Op::name, with_names({"\xD5\xC5", "\xD5\xC2", "\xD5\xC5", "a", "Z"}));
}

// --- Against the exchange and insertion sorts --------------------------------
// The orderings were first an exchange sort (by total, by name) and a straight
// insertion sort (by number), quadratic; their order is the one promised, so
// they stay here as the reference the merge sort must agree with record for
// record.

// exchange_sort: a bubble sort over the links that swaps a pair only when
// out_of_order(A, B); each pass ends at the record that moved back last in the
// pass before. A temporary head record gives the first record a predecessor.
template <typename OutOfOrder>
Student* exchange_sort(Student* head, OutOfOrder out_of_order) {
  if (head == nullptr) return nullptr;
  Student temp{};
  temp.next = head;
  Student* bound = nullptr;
  while (bound != &temp) {
    Student* at = &temp;
    Student* last_moved = &temp;
    for (;;) {
      Student* a = at->next;
      Student* b = a->next;
      if (b == bound) break;
      if (out_of_order(*a, *b)) {
        a->next = b->next;
        b->next = a;
        at->next = b;
        last_moved = a;
      }
      at = at->next;
    }
    bound = last_moved;
  }
  return temp.next;
}

// insertion_sort: each record in turn goes in front of the first placed record
// whose number is not smaller than its own.
Student* insertion_sort(Student* head) {
  if (head == nullptr) return nullptr;
  Student* rest = head->next;
  head->next = nullptr;
  while (rest != nullptr) {
    Student* r = rest;
    Student* before = nullptr;
    Student* q = head;
    while (q != nullptr && q->num < r->num) {
      before = q;
      q = q->next;
    }
    rest = r->next;
    if (before == nullptr)
      head = r;
    else
      before->next = r;
    r->next = q;
  }
  return head;
}

Student* reference(Op op, Student* head) {
  switch (op) {
    case Op::dscd:
      return exchange_sort(head, [](const Student& a, const Student& b) { return b.sum > a.sum; });
    case Op::ascd:
      return exchange_sort(head, [](const Student& a, const Student& b) { return a.sum > b.sum; });
    case Op::num:
      return insertion_sort(head);
    case Op::name:
      return exchange_sort(
          head, [](const Student& a, const Student& b) { return std::strcmp(a.name, b.name) > 0; });
  }
  return head;
}

// Links `records` in the order given and returns the head.
Student* link(const std::vector<Student*>& records) {
  Student* head = nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  return head;
}

// The records from `head`, stopping after one more than `limit`, so that a
// relinking gone round in a circle still ends.
std::vector<Student*> walk(Student* head, std::size_t limit) {
  std::vector<Student*> out;
  for (Student* s = head; s != nullptr && out.size() <= limit; s = s->next) out.push_back(s);
  return out;
}

// A random class for the orderings: few distinct keys, so that ties and
// NaN stretches of every length are common.
std::vector<RecordRow> random_rows(std::mt19937& rng) {
  static const float totals[] = {kNaN, 0.0f,   -0.0f, kInf, -kInf, 1.0f, std::nextafter(1.0f, 2.0f),
                                 2.5f, 250.0f, -3.0f};
  static const std::int32_t numbers[] = {-2147483647 - 1, -2147483647, -1, 0, 1, 5,
                                         2147483646,      2147483647};
  static const char name_bytes[] = {'a',    'b',    'A',    '0',    '\xC0',
                                    '\xEE', '\xD5', '\x81', '\xFF', '\x80'};
  auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  // Lists of every length up to a few hundred, the short ones more often.
  const std::size_t length = pick(2) == 0 ? pick(41) : pick(401);
  // How often a total is NaN: never, now and then, or most of the time.
  const std::size_t nan_in = std::array<std::size_t, 3>{0, 20, 2}[pick(3)];
  // Numbers from the set of extremes, or a few small ones with many repeats.
  const bool extremes = pick(2) == 0;
  const std::size_t distinct_numbers = 1 + pick(8);
  // Names as short as the alphabet allows, or up to the full 11 bytes.
  const std::size_t longest = pick(2) == 0 ? 3 : kNameSize - 1;
  std::vector<RecordRow> rows(length);
  for (RecordRow& row : rows) {
    row.sum = nan_in != 0 && pick(nan_in) == 0 ? kNaN : totals[1 + pick(std::size(totals) - 1)];
    row.num =
        extremes ? numbers[pick(std::size(numbers))] : static_cast<int>(pick(distinct_numbers));
    row.name.clear();
    for (std::size_t k = pick(longest + 1); k > 0; --k)
      row.name += name_bytes[pick(std::size(name_bytes))];
  }
  return rows;
}

TEST(Ordering, AgreesWithTheExchangeAndInsertionSorts) {
  std::mt19937 rng(20270102);
  const Op ops[] = {Op::dscd, Op::ascd, Op::num, Op::name};
  for (int trial = 0; trial < 3000; ++trial) {
    TestList list(random_rows(rng));
    const std::size_t n = list.records.size();
    std::vector<Student*> order = list.records;
    // A few orderings one after another: each starts from the order the one
    // before left.
    for (int step = 0; step < 3; ++step) {
      const Op op = ops[std::uniform_int_distribution<int>(0, 3)(rng)];
      const std::vector<Student*> want = walk(reference(op, link(order)), n);
      ASSERT_EQ(want.size(), n);
      Student* head = apply(op, link(order), static_cast<int>(n));
      const std::vector<Student*> got = walk(head, n);
      list.head = link(want);  // whatever happened, the list owns every record again
      if (got != want) {
        std::size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        FAIL() << op_name(op) << ", trial " << trial << ", step " << step << ", " << n
               << " records: " << got.size() << " records back, first difference at " << at;
      }
      order = want;
    }
  }
}

}  // namespace
