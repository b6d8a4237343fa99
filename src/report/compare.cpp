// SPDX-License-Identifier: MIT
#include "compare.h"

#include <algorithm>
#include <unordered_map>

// Matches by number through two hash maps, so the time grows with the class sizes and not their
// product. The result points into both summaries' `ranked` lists, which must outlive it unchanged.
Comparison compare(const ClassSummary& earlier, const ClassSummary& later) {
  Comparison c;
  std::unordered_map<std::int32_t, const StudentLine*> before;
  before.reserve(earlier.ranked.size());
  for (const StudentLine& s : earlier.ranked) before.emplace(s.record->num, &s);
  std::unordered_map<std::int32_t, bool> now;
  now.reserve(later.ranked.size());
  for (const StudentLine& s : later.ranked) {
    now.emplace(s.record->num, true);
    const auto it = before.find(s.record->num);
    if (it == before.end()) {
      c.joined.push_back(&s);
      continue;
    }
    // Subtracted as long long, so a fall comes out negative: rank 3 then and 8 now gives -5.
    const auto then = static_cast<long long>(it->second->rank);
    c.both.push_back({it->second, &s, then - static_cast<long long>(s.rank)});
  }
  for (const StudentLine& s : earlier.ranked)
    if (now.find(s.record->num) == now.end()) c.left.push_back(&s);
  // `both` was filled in the later ranking's order, and a stable sort keeps that order among ties.
  // The two selections below need the list sorted.
  std::stable_sort(c.both.begin(), c.both.end(),
                   [](const RankChange& a, const RankChange& b) { return a.change > b.change; });
  for (std::size_t i = 0; i < c.both.size() && c.rose.size() < 5 && c.both[i].change > 0; ++i)
    c.rose.push_back(i);
  // The falls from the end, the largest first; among equal falls, in the
  // later ranking's order as everywhere else.
  std::size_t end = c.both.size();
  // Takes one group of equal changes per turn. With changes 4, 0, -2, -2, -7 it pushes index 4,
  // then 2 and 3, and stops at the 0.
  while (c.fell.size() < 5 && end > 0 && c.both[end - 1].change < 0) {
    std::size_t from = end - 1;
    while (from > 0 && c.both[from - 1].change == c.both[end - 1].change) --from;
    for (std::size_t i = from; i < end && c.fell.size() < 5; ++i) c.fell.push_back(i);
    end = from;
  }
  return c;
}

std::optional<RepeatedNumber> repeated_number(const ScoreFileClass& loaded) {
  std::unordered_map<std::int32_t, std::size_t> seen;
  std::size_t at = 0;
  for (const Student* s = loaded.head; s != nullptr; s = s->next, ++at) {
    // emplace leaves an existing entry alone, so `it` still gives the first place: numbers 7, 3, 7
    // return {7, 0, 2}.
    const auto [it, fresh] = seen.emplace(s->num, at);
    if (!fresh) return RepeatedNumber{s->num, it->second, at};
  }
  return std::nullopt;
}
