// SPDX-License-Identifier: MIT
// The score file by path, as the companion command uses it: what a load
// hands back or refuses, and that a failed save keeps the old file and
// leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert.h"
#include "lists.h"
#include "opens.h"
#include "platform.h"
#include "platform_failures.h"
#include "program.h"
#include "student.h"

namespace {

namespace fs = std::filesystem;

// The names come in whatever order the directory gives them, unsorted, and include dot files, so a
// leftover temporary shows up under any name. Comparing the result with a fixed list is reliable
// only while one entry is expected, as in the saves below.
std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(LoadScoreFile, HandsBackTheClass) {
  TempDir dir;
  const std::string path = dir.file("class.txt");
  write_file(path, "2\t1\n 101 Wang 85.5 85 85\n 102 Li 60 60 60\n");
  ScoreFileClass c;
  // Starts at a value no load reports, so the 0 expected below must have been written by the load
  // itself.
  int line = -1;
  ASSERT_EQ(load_score_file(path.c_str(), c, line), ScoreFileFault::none);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(c.students, 2);
  EXPECT_EQ(c.courses, 1);
  // An assertion rather than an expectation, because the lines below follow head and head->next.
  ASSERT_TRUE(IsChain(c.head, 2));
  EXPECT_EQ(c.head->num, 101);
  EXPECT_STREQ(c.head->name, "Wang");
  // Exact comparison holds here because 85.5 and 60 have exact binary forms; a score such as 85.4
  // would need the float literal nearest to it.
  EXPECT_EQ(c.head->score[0], 85.5f);
  EXPECT_EQ(c.head->next->aver, 60.0f);
  // The loaded chain is the caller's to free.
  Freelist(c.head);
}

TEST(LoadScoreFile, ARefusalLeavesTheClassAsItWas) {
  TempDir dir;
  const std::string path = dir.file("class.txt");
  // Each file breaks one rule: no header, 7 courses, three records promised but two present, a
  // letter where a number belongs, a name of 12 letters. The second case depends on the course
  // limit staying below 7.
  const std::pair<std::string, ScoreFileFault> cases[] = {
      {"", ScoreFileFault::header},
      {"1\t7\n", ScoreFileFault::too_many_courses},
      {"3\t1\n 1 A 5 5 5\n 2 B 5 5 5\n", ScoreFileFault::ended},
      {"1\t1\n 1 A 5 x 5\n", ScoreFileFault::bad_field},
      {"1\t1\n 1 abcdefghijkl 5 5 5\n", ScoreFileFault::long_name},
  };
  for (const auto& [bytes, fault] : cases) {
    write_file(path, bytes);
    ScoreFileClass c;
    // A count that none of the headers holds, so a refused load that stored its header's count
    // would show.
    c.students = 5;
    int line = 0;
    EXPECT_EQ(load_score_file(path.c_str(), c, line), fault) << bytes;
    EXPECT_EQ(c.head, nullptr);
    EXPECT_EQ(c.students, 5);
  }
  ScoreFileClass c;
  // Seeded with a nonzero line: a file that was never opened has no line to blame, and the load
  // must reset it to 0.
  int line = 7;
  EXPECT_EQ(load_score_file(dir.file("none.txt").c_str(), c, line), ScoreFileFault::not_opened);
  EXPECT_EQ(line, 0);
}

// A refusal names the line where the file stopped holding what it must, also
// far past the first block read, and each load counts from its own first line.
TEST(LoadScoreFile, ARefusalNamesItsLineInFilesOfAnySize) {
  TempDir dir;
  const std::string path = dir.file("class.txt");
  const std::string good = "           1           A           5           5           5\n";
  struct Case {
    int records_before;  // whole records in front of the bad one
    int line;
  };
  // 4,000 records of 61 bytes are several blocks of the file's Reader.
  const Case cases[] = {{4000, 4002}, {0, 2}, {1500, 1502}, {4000, 4002}, {2, 4}};
  // Long and short files alternate, so a line count carried over from one load would put the next
  // fault too far down.
  for (const Case& c : cases) {
    // The count includes the bad record; without the extra one the header would not promise it.
    std::string bytes = std::to_string(c.records_before + 1) + "\t1\n";
    for (int i = 0; i < c.records_before; ++i) bytes += good;
    bytes += "           2           B           x           5           5\n";
    write_file(path, bytes);
    ScoreFileClass loaded;
    int line = 0;
    EXPECT_EQ(load_score_file(path.c_str(), loaded, line), ScoreFileFault::bad_field);
    EXPECT_EQ(line, c.line) << c.records_before << " records in front";
  }
}

// Export's check refuses what the load refuses, on the load's line, having
// opened the file once.
TEST(CheckExport, RefusesAsTheLoadOnItsLineOpeningTheFileOnce) {
  TempDir dir;
  const std::string path = dir.file("class.txt");
  std::string many = "5001\t1\n";
  for (int i = 0; i < 5000; ++i)
    many += "           1           A           5           5           5\n";
  const std::pair<std::string, ScoreFileFault> cases[] = {
      {"", ScoreFileFault::header},
      {"1\t7\n", ScoreFileFault::too_many_courses},
      {"3\t1\n 1 A 5 5 5\n\n 2 B 5 5 5\n", ScoreFileFault::ended},
      {"2\t1\n 1 A 5 5 5\n 2 B 5 x 5\n", ScoreFileFault::bad_field},
      {"1\t1\n\n 1 abcdefghijkl 5 5 5\n", ScoreFileFault::long_name},
      {many + " 2 B 5 5 x\n", ScoreFileFault::bad_field},
  };
  for (const auto& [bytes, fault] : cases) {
    // Cut to 40 bytes because the last case runs to some 305 KB.
    SCOPED_TRACE(bytes.substr(0, 40));
    write_file(path, bytes);
    ScoreFileClass c;
    int load_line = -1;
    // The load runs before the recorder below exists, so its own opening of the same path is not
    // counted against the check.
    ASSERT_EQ(load_score_file(path.c_str(), c, load_line), fault);
    std::optional<Problem> problem;
    int line = -1;
    SeenOpens opens;
    EXPECT_EQ(check_export(path.c_str(), problem, line), fault);
    EXPECT_EQ(line, load_line);
    EXPECT_EQ(opens.paths, std::vector<std::string>{path});
  }
  std::optional<Problem> problem;
  int line = -1;
  EXPECT_EQ(check_export(dir.file("none.txt").c_str(), problem, line), ScoreFileFault::not_opened);
  EXPECT_EQ(line, 0);
}

TEST(SaveScoreFile, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("class.txt");
  TestList list{{101, "Wang", {85.4f, 90}, 175.4f}};
  ASSERT_EQ(save_score_file(path.c_str(), list.head, 1, 2), ScoreFileFault::none);
  const std::string saved = read_file(path);
  // Values are rounded to whole numbers in 12 columns: 85.4 becomes 85, 175.4 becomes 175, and the
  // average, 87.7, becomes 88.
  EXPECT_EQ(saved,
            "1\t2\n         101        Wang          85          90         175          88\n");
  // Whichever of these steps fails, the caller sees the same fault, and the directory listing
  // proves the new file was removed.
  for (PlatformOp op : {PlatformOp::write, PlatformOp::flush_to_disk, PlatformOp::put_in_place}) {
    TestList other{{7, "Li", {1, 2}, 3}};
    platform_inject_failure(op);
    EXPECT_EQ(save_score_file(path.c_str(), other.head, 1, 2), ScoreFileFault::not_written);
    EXPECT_EQ(read_file(path), saved);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"class.txt"});
  }
  // 1e12 takes 13 digits, more than the 11 characters a column can hold, so the save is refused
  // with the old file intact.
  TestList wide{{7, "Li", {1e12f, 2}, 3}};
  EXPECT_EQ(save_score_file(path.c_str(), wide.head, 1, 2), ScoreFileFault::too_wide);
  EXPECT_EQ(read_file(path), saved);
  EXPECT_EQ(save_score_file(dir.file("no/such/class.txt").c_str(), list.head, 1, 2),
            ScoreFileFault::not_created);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"class.txt"});
}

}  // namespace
