// SPDX-License-Identifier: MIT
// The record list: entry from the keyboard and the blank lists for loading.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "gbk.h"
#include "lists.h"
#include "screens.h"
#include "student.h"

namespace {

// The same class typed three ways must give the same list.
TEST(Constuct, ReadsRecordsInEntryOrderHoweverTheLinesFall) {
  // One record per line, one value per line, and everything on one line with no final newline, so
  // the last 99 is ended by the end of input.
  const char* typings[] = {
      "101 Wang 85.4 90 78\n102 Li 60 72.5 99\n",
      "101\nWang\n85.4\n90\n78\n102\nLi\n60\n72.5\n99\n",
      "101 Wang 85.4 90 78 102 Li 60 72.5 99",
  };
  for (const char* typed : typings) {
    SCOPED_TRACE(typed);
    Console console(typed);
    Student* head = Constuct(2, 3);
    // ASSERT leaves the test on failure, so the dereferences below never run on a list that is too
    // short.
    ASSERT_TRUE(IsChain(head, 2));
    EXPECT_EQ(head->num, 101);
    EXPECT_STREQ(head->name, "Wang");
    // The f suffix matters: 85.4 has no exact binary form, so the double literal would not equal
    // the stored float.
    EXPECT_EQ(head->score[0], 85.4f);
    EXPECT_EQ(head->score[2], 78.0f);
    EXPECT_EQ(head->next->num, 102);
    EXPECT_EQ(head->next->score[1], 72.5f);
    for (Student* s : in_order(head)) {
      EXPECT_EQ(s->sum, 0.0f) << "the total starts at 0 until it is computed";
      EXPECT_EQ(s->aver, 0.0f);
    }
    // Only prompt indents are written, one before every single read.
    EXPECT_EQ(console.output(), std::string(2 * 5 * 3, '\t'));
    Freelist(head);
  }
}

TEST(Constuct, CountsBelowOneAndNoCourses) {
  {
    // The typed text is there to show that a refused count consumes none of it.
    Console console("1 a\n");
    EXPECT_EQ(Constuct(0, 3), nullptr);
    EXPECT_EQ(Constuct(-5, 3), nullptr);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.unread(), "1 a\n");
  }
  {
    Console console("7 Bo 8 Al\n");
    Student* head = Constuct(2, 0);
    ASSERT_TRUE(IsChain(head, 2));
    EXPECT_STREQ(head->next->name, "Al");
    // With no courses a record takes two reads, number and name: 2 records * 2 reads * 3 tabs = 12
    // tabs.
    EXPECT_EQ(console.output(), std::string(2 * 2 * 3, '\t'));
    Freelist(head);
  }
}

TEST(Constuct, BadValuesAreAskedAgainWithoutLosingTheRecord) {
  Console console("101 Wang x\n85 abc\n90\n");
  Student* head = Constuct(1, 2);
  ASSERT_TRUE(IsChain(head, 1));
  EXPECT_EQ(head->score[0], 85.0f);
  EXPECT_EQ(head->score[1], 90.0f);
  const std::string i = screens::indent, b = screens::bad;
  // Three prompts lead up to x, which is refused; the next prompt takes 85, the one after meets
  // abc, and the last takes 90.
  EXPECT_TRUE(SameBytes(console.output(), gbk(i + i + i + b + i + i + b + i)));
  Freelist(head);
}

TEST(Constuct, EndOfInputAbandonsTheEntry) {
  // Input stops before the second score of record 2; the complete first record is not returned
  // either.
  Console console("101 Wang 85 90\n102 Li 60");
  EXPECT_EQ(Constuct(2, 2), nullptr);
}

TEST(Constuct1, BlankRecordsLinkedInCreationOrder) {
  EXPECT_EQ(Constuct1(0, 3), nullptr);
  EXPECT_EQ(Constuct1(-1, 3), nullptr);
  for (int courses : {0, 3, 6}) {
    Student* head = Constuct1(3, courses);
    EXPECT_EQ(in_order(head).size(), 3u);
    EXPECT_EQ(head->next->next->next, nullptr);
    Freelist(head);
  }
}

}  // namespace
