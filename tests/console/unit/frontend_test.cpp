// SPDX-License-Identifier: MIT
// run_choice in-process, on a class built in the test: which choices end the
// session, and what each one that may replace the class keeps.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "capture.h"
#include "gbk.h"
#include "lists.h"
#include "program.h"
#include "screens.h"
#include "student.h"

namespace {

// Only choice 0 ends the session; it and every number beyond the menu show
// their screen and leave the class as it was, still the caller's to release.
TEST(RunChoice, OnlyChoiceZeroEndsAndNeitherTouchesTheClass) {
  const struct {
    int choice;
    bool goes_on;
    std::string shown;
  } cases[] = {
      {0, false, screens::farewell()},     {kInvalidChoice, true, screens::invalid()},
      {14, true, screens::invalid()},      {-14, true, screens::invalid()},
      {INT_MAX, true, screens::invalid()}, {INT_MIN, true, screens::invalid()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    TestList list{{1, "A", {50, 60}}, {2, "B", {70, 80}}};
    Class cls{list.head, 2, 2};
    Console console;
    EXPECT_EQ(run_choice(cls, c.choice), c.goes_on);
    EXPECT_TRUE(SameBytes(console.output(), gbk(c.shown)));
    EXPECT_EQ(cls.head, list.head);
    EXPECT_EQ(cls.students, 2);
    EXPECT_EQ(cls.courses, 2);
    EXPECT_TRUE(IsChain(cls.head, 2));
    EXPECT_EQ(in_order(cls.head), list.records);
  }
}

// Choice 1: a complete entry replaces the records and both counts; an entry
// abandoned at the end of the input leaves all three.
TEST(RunChoice, AnEntryReplacesTheClassOnlyWhenComplete) {
  {
    Class cls;
    Console console("3 1\n7 A 50\n8 B 60\n9 C 70\n");
    EXPECT_TRUE(run_choice(cls, 1));
    EXPECT_EQ(cls.students, 3);
    EXPECT_EQ(cls.courses, 1);
    ASSERT_TRUE(IsChain(cls.head, 3));
    EXPECT_EQ(cls.head->num, 7);
    // A second entry, of no students and no courses, replaces that class.
    Console again("0 0\n");
    EXPECT_TRUE(run_choice(cls, 1));
    EXPECT_EQ(cls.head, nullptr);
    EXPECT_EQ(cls.students, 0);
    EXPECT_EQ(cls.courses, 0);
  }
  for (const char* typed : {"", "2", "2 1", "2 1\n7 A 50\n8 B"}) {
    SCOPED_TRACE(typed);
    TestList list{{1, "Old", {50}}};
    Class cls{list.head, 1, 1};
    Console console(typed);
    EXPECT_TRUE(run_choice(cls, 1));
    EXPECT_EQ(cls.head, list.head);
    EXPECT_EQ(cls.students, 1);
    EXPECT_EQ(cls.courses, 1);
    EXPECT_TRUE(IsChain(cls.head, 1));
  }
}

// Choice 13: a file that loads replaces the records and takes the file's
// counts; one that does not leaves the class as it was.
TEST(RunChoice, ALoadReplacesTheClassOnlyWhenTheFileLoads) {
  TempDir dir;
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  {
    TestList list{{1, "Old", {50}}};
    Class cls{list.head, 1, 1};
    Console console;
    EXPECT_TRUE(run_choice(cls, 13));  // no file yet
    EXPECT_EQ(cls.head, list.head);
    EXPECT_EQ(cls.students, 1);
    EXPECT_EQ(cls.courses, 1);
    EXPECT_TRUE(IsChain(cls.head, 1));

    write_file(dir.file("student.txt"), "2\t3\n5 P 1 2 3 6 2\n");  // ends before its second record
    EXPECT_TRUE(run_choice(cls, 13));
    EXPECT_EQ(cls.head, list.head);
    EXPECT_EQ(cls.students, 1);
    EXPECT_EQ(cls.courses, 1);
    EXPECT_TRUE(IsChain(cls.head, 1));

    write_file(dir.file("student.txt"), "2\t3\n5 P 1 2 3 6 2\n6 Q 4 5 6 15 5\n");
    EXPECT_TRUE(run_choice(cls, 13));
    EXPECT_EQ(cls.students, 2);
    EXPECT_EQ(cls.courses, 3);
    ASSERT_TRUE(IsChain(cls.head, 2));
    EXPECT_EQ(cls.head->num, 5);
    EXPECT_EQ(cls.head->next->num, 6);
    list.head = cls.head;  // the old record was released by the load
  }
  std::filesystem::current_path(here);
}

}  // namespace
