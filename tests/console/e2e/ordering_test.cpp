// SPDX-License-Identifier: MIT
// Choices 4 to 7 as a user meets them: the heading, then the listing of the
// class in its new order, which stays for every later choice.
#include <gtest/gtest.h>

#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using screens::menu;
using screens::sep;

// Three students, two courses; two share the number 103. Totals stay 0 (no choice 3).
const std::string kClass = "1\n3 2\n103 张 70 80\n101 李 60 72.5\n103 Wang 85 90\n";

const std::string kWang = "\t\t\t103\tWang\t85\t90\t0\t0\n";
const std::string kLi = "\t\t\t101\t李\t60\t72\t0\t0\n";
const std::string kZhang = "\t\t\t103\t张\t70\t80\t0\t0\n";

std::string ordered(const std::string& heading, const std::string& lines) {
  return "\n\n\n\t\t\t" + heading + "\n" + (lines.empty() ? "" : sep + lines + sep);
}
const std::string kDscd = "按分数降序排列:";
const std::string kAscd = "按分数升序排列:";
const std::string kNum = "按学号升序排列:";
const std::string kName = "按姓名在字典中的顺序排列:";

struct Session {
  const char* name;
  std::string typed;  // UTF-8, typed as GBK
  std::string shown;  // UTF-8
};

TEST(OrderingChoices, HeadingThenTheReorderedListing) {
  // The count dialogue, then a prompt indent before each of the 3 × (2 + 2) values.
  std::string start = menu() + screens::entry_heading();
  for (int i = 0; i < 3 * (2 + 2); ++i) start += screens::indent;
  start += menu();
  // Entered as 张, 李, Wang: each ordering gives another order.
  const std::string by_number = kLi + kWang + kZhang;  // equal numbers reversed
  const std::string by_name = kWang + kLi + kZhang;    // ASCII, then GBK codes: 李 C0EE, 张 D5C5
  const Session sessions[] = {
      {"6: by number", kClass + "6\n0\n",
       start + ordered(kNum, by_number) + menu() + screens::farewell()},
      {"7: by name", kClass + "7\n0\n",
       start + ordered(kName, by_name) + menu() + screens::farewell()},
      {"4: equal totals keep the number order", kClass + "6\n4\n0\n",
       start + ordered(kNum, by_number) + menu() + ordered(kDscd, by_number) + menu() +
           screens::farewell()},
      {"5: equal totals keep the name order", kClass + "7\n5\n0\n",
       start + ordered(kName, by_name) + menu() + ordered(kAscd, by_name) + menu() +
           screens::farewell()},
      {"6 twice: equal numbers back in entry order", kClass + "6\n6\n0\n",
       start + ordered(kNum, by_number) + menu() + ordered(kNum, kLi + kZhang + kWang) + menu() +
           screens::farewell()},
      {"the order stays for the listing", kClass + "6\n11\n0\n",
       start + ordered(kNum, by_number) + menu() + "\n\n\n" + sep + by_number + sep + menu() +
           screens::farewell()},
      {"an empty class shows the headings alone", "4\n5\n6\n7\n0\n",
       menu() + ordered(kDscd, "") + menu() + ordered(kAscd, "") + menu() + ordered(kNum, "") +
           menu() + ordered(kName, "") + menu() + screens::farewell()},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.name);
    expect_session(s.typed, s.shown);
  }
}

TEST(OrderingChoices, ByTotalsOnceChoiceThreeHasComputedThem) {
  std::string start = menu() + screens::entry_heading();
  for (int i = 0; i < 3 * (2 + 2); ++i) start += screens::indent;
  start += menu();
  // 张 150, 李 132.5, Wang 175; the halves show rounded to even.
  const std::string totals = "\n\n\n" + sep + "\t\t\tstudent 1:    sum=150 , aver=75\n" +
                             "\t\t\tstudent 2:    sum=132 , aver=66\n" +
                             "\t\t\tstudent 3:    sum=175 , aver=88\n" + sep;
  const std::string wang = "\t\t\t103\tWang\t85\t90\t175\t88\n";
  const std::string zhang = "\t\t\t103\t张\t70\t80\t150\t75\n";
  const std::string li = "\t\t\t101\t李\t60\t72\t132\t66\n";
  Outcome o = run_program(gbk(kClass + "3\n4\n5\n0\n"));
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(
      SameBytes(o.out, gbk(start + totals + menu() + ordered(kDscd, wang + zhang + li) + menu() +
                           ordered(kAscd, li + zhang + wang) + menu() + screens::farewell())));
}

}  // namespace
