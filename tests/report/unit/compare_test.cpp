// SPDX-License-Identifier: MIT
// Two exams compared, against a small model of its own: for random pairs of
// classes (equal totals, students in one exam only, totals that are nan),
// each student's ranks and change, the order of the list, the five who rose
// and fell most, and who joined and left; and a number held twice.
#include "compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lists.h"

namespace {

// Odd scores for the random classes. A total holding nan, or both inf and -inf, comes out as nan,
// so the unranked end of the list gets exercised too.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A student of the model: the total added in a float, in course order; the
// rank one more than the number of totals above it, a nan total below all.
struct Modelled {
  int num;
  std::size_t position;  // in the file
  float total;
  std::size_t rank;
};

// Ranks by counting instead of sorting: totals 90, 80, 90 get ranks 1, 3, 1, so equals share a
// rank and the next one skips. The result stays in file order; callers sort it when they need the
// ranking.
std::vector<Modelled> model(const std::vector<RecordRow>& rows, int courses) {
  std::vector<Modelled> m;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    float total = 0;
    for (int j = 0; j < courses; ++j) total += rows[i].scores[static_cast<std::size_t>(j)];
    m.push_back({rows[i].num, i, total, 0});
  }
  for (Modelled& s : m) {
    std::size_t above = 0;
    // Every > against nan is false. A nan total therefore never counts as above a number, but a
    // nan student needs the separate test or would rank first. Totals nan, 150, nan, 120 give
    // ranks 3, 1, 3, 2.
    for (const Modelled& o : m)
      if (std::isnan(s.total) ? !std::isnan(o.total) : o.total > s.total) ++above;
    s.rank = above + 1;
  }
  return m;
}

// The ranking's order: rank, then file order.
bool before(const Modelled& a, const Modelled& b) {
  // Positions differ within one class, so no two students compare equal and a plain std::sort
  // gives one fixed order.
  return std::tie(a.rank, a.position) < std::tie(b.rank, b.position);
}

struct ModelChange {
  Modelled then, now;
  // Earlier rank minus later rank: positive for a rise, negative for a fall.
  long long change;
};

std::vector<RecordRow> random_rows(std::mt19937& rng, int courses) {
  const int students = std::uniform_int_distribution<int>(0, 25)(rng);
  // Shuffling 40 numbers and taking the first few keeps a number from occurring twice in one exam,
  // while two exams drawn from the same 40 usually share some students but not all. A class may
  // also be empty.
  std::vector<int> numbers(40);
  for (int i = 0; i < 40; ++i) numbers[static_cast<std::size_t>(i)] = 100 + i;
  std::shuffle(numbers.begin(), numbers.end(), rng);
  const float scores[] = {50, 60, 70, 80, 85.5f, 90, 100, kNan, kInf, -kInf};
  std::vector<RecordRow> rows;
  for (int i = 0; i < students; ++i) {
    RecordRow r;
    r.num = numbers[static_cast<std::size_t>(i)];
    for (int j = 0; j < courses; ++j) {
      // Mostly a few common scores, so that totals are often equal; now and
      // then one that is not a number.
      const unsigned kind = rng() % 40;
      // The array's order matters: kinds 0, 1 and 2 pick nan, inf and -inf at indices 7 to 9, and
      // the rest draw from the seven finite scores before them.
      r.scores.push_back(kind < 3 ? scores[7 + kind] : scores[rng() % 7]);
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(Compare, RandomPairsAgreeWithTheModel) {
  // The fixed seed repeats the same rounds on each run with the same standard library, so the
  // round number in a failure is enough to find it again.
  std::mt19937 rng(20270102);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int courses_then = std::uniform_int_distribution<int>(1, 6)(rng);
    const int courses_now =
        rng() % 4 == 0 ? std::uniform_int_distribution<int>(1, 6)(rng) : courses_then;
    const std::vector<RecordRow> rows_then = random_rows(rng, courses_then);
    const std::vector<RecordRow> rows_now = random_rows(rng, courses_now);
    TestList list_then(rows_then), list_now(rows_now);
    const ClassSummary then =
        summarise({list_then.head, static_cast<std::int32_t>(rows_then.size()), courses_then});
    const ClassSummary now =
        summarise({list_now.head, static_cast<std::int32_t>(rows_now.size()), courses_now});
    const Comparison got = compare(then, now);

    // The model's answer.
    const std::vector<Modelled> m_then = model(rows_then, courses_then);
    std::vector<Modelled> m_now = model(rows_now, courses_now);
    // Sorted before the walk below, so that joined, and both before its own sort, come out in the
    // later exam's order.
    std::sort(m_now.begin(), m_now.end(), before);
    std::map<int, Modelled> by_number;
    for (const Modelled& s : m_then) by_number[s.num] = s;
    std::vector<ModelChange> both;
    std::vector<Modelled> joined, left;
    for (const Modelled& s : m_now) {
      auto it = by_number.find(s.num);
      if (it == by_number.end()) {
        joined.push_back(s);
        continue;
      }
      // The ranks are unsigned, so they are cast before subtracting: from 2nd to 5th must give -3,
      // not a huge number.
      both.push_back({it->second, s,
                      static_cast<long long>(it->second.rank) - static_cast<long long>(s.rank)});
      // Matched students are taken out, which leaves only those missing from the later exam. The
      // map yields them by number, hence the sort into the earlier exam's order.
      by_number.erase(it);
    }
    for (const auto& [num, s] : by_number) left.push_back(s);
    std::sort(left.begin(), left.end(), before);
    // Stable, so students with equal changes keep the later exam's order.
    std::stable_sort(both.begin(), both.end(), [](const ModelChange& a, const ModelChange& b) {
      return a.change > b.change;
    });
    std::vector<const ModelChange*> rose, fell;
    for (const ModelChange& c : both)
      if (c.change > 0 && rose.size() < 5) rose.push_back(&c);
    std::vector<const ModelChange*> falls;
    for (const ModelChange& c : both)
      if (c.change < 0) falls.push_back(&c);
    // Reading both from its end would put the largest fall first but reverse equal ones. With
    // changes 3, -1 (x), -1 (y), -4 the falls must be -4, x, y.
    std::stable_sort(falls.begin(), falls.end(), [](const ModelChange* a, const ModelChange* b) {
      return a->change < b->change;
    });
    for (std::size_t i = 0; i < falls.size() && i < 5; ++i) fell.push_back(falls[i]);

    // Stops here on a mismatch, since the loop indexes got.both by the model's size.
    ASSERT_EQ(got.both.size(), both.size());
    for (std::size_t i = 0; i < both.size(); ++i) {
      const RankChange& g = got.both[i];
      SCOPED_TRACE("place " + std::to_string(i));
      EXPECT_EQ(g.later->record->num, both[i].now.num);
      EXPECT_EQ(g.earlier->record->num, both[i].then.num);
      EXPECT_EQ(g.earlier->rank, both[i].then.rank);
      EXPECT_EQ(g.later->rank, both[i].now.rank);
      EXPECT_EQ(g.change, both[i].change);
      // nan is not equal to itself, so two nan totals need their own test; equal infinities pass
      // the first.
      const bool same_total = g.later->total == both[i].now.total ||
                              (std::isnan(g.later->total) && std::isnan(both[i].now.total));
      EXPECT_TRUE(same_total) << g.later->total << " " << both[i].now.total;
    }
    // rose and fell hold indices into got.both, while joined and left hold pointers to student
    // lines, hence two helpers.
    const auto nums = [&](const std::vector<std::size_t>& which) {
      std::vector<int> n;
      for (std::size_t i : which) n.push_back(got.both[i].later->record->num);
      return n;
    };
    const auto model_nums = [](const std::vector<const ModelChange*>& which) {
      std::vector<int> n;
      for (const ModelChange* c : which) n.push_back(c->now.num);
      return n;
    };
    EXPECT_EQ(nums(got.rose), model_nums(rose));
    EXPECT_EQ(nums(got.fell), model_nums(fell));
    const auto apart = [](const std::vector<const StudentLine*>& v) {
      std::vector<int> n;
      for (const StudentLine* s : v) n.push_back(s->record->num);
      return n;
    };
    const auto model_apart = [](const std::vector<Modelled>& v) {
      std::vector<int> n;
      for (const Modelled& s : v) n.push_back(s.num);
      return n;
    };
    EXPECT_EQ(apart(got.joined), model_apart(joined));
    EXPECT_EQ(apart(got.left), model_apart(left));
  }
}

TEST(Compare, ANumberHeldTwiceIsFoundWithBothRecords) {
  // Positions count from 0. In 5, 7, 7, 5 the answer is 7, whose second record comes at 2, ahead
  // of the second 5 at 3, although 5 appears first. The last case puts both ends of the int range
  // beside a repeated 0.
  const struct {
    std::vector<int> numbers;
    bool repeated;
    int num;
    std::size_t first, second;
  } cases[] = {
      {{}, false, 0, 0, 0},
      {{1, 2, 3}, false, 0, 0, 0},
      {{1, 2, 1}, true, 1, 0, 2},
      {{5, 7, 7, 5}, true, 7, 1, 2},
      {{-1, 0, 2147483647, -2147483648, 0}, true, 0, 1, 4},
  };
  for (const auto& c : cases) {
    std::vector<RecordRow> rows;
    // Name and score are the same throughout, so only the number can tell records apart.
    for (int n : c.numbers) rows.push_back({n, "x", {60}});
    TestList list(rows);
    const std::optional<RepeatedNumber> r =
        repeated_number({list.head, static_cast<std::int32_t>(rows.size()), 1});
    ASSERT_EQ(r.has_value(), c.repeated) << c.numbers.size();
    // Without a repeat there is nothing to dereference, and the zeros in those cases are only
    // fillers.
    if (!r) continue;
    EXPECT_EQ(r->num, c.num);
    EXPECT_EQ(r->first, c.first);
    EXPECT_EQ(r->second, c.second);
  }
}

}  // namespace
