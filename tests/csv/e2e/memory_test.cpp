// SPDX-License-Identifier: MIT
// student-csv in bounded memory: export holds no class at all, import only
// its records; running out of memory is a message and exit status 1, never
// an abort, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "csv_program.h"

namespace {

const std::string kOldScoreFile =
    "1\t1\n           9         Old           1           1           1\n";

// Each cap is too small for the records of this class (56 bytes each, some
// 75 MB), and the smallest barely holds the command itself.
TEST(MemoryCap, ImportThatRunsOutSaysSoAndWritesNothing) {
  if (auto why = memory_cap_unavailable()) GTEST_SKIP() << *why;
  std::string csv;
  for (int i = 1; i <= 1'400'000; ++i) csv += std::to_string(i) + ",N,80\n";
  TempDir dir;
  write_file(dir.file("class.csv"), csv);
  csv.clear();
  for (long cap : {8, 12, 16, 24, 32, 48, 64}) {
    write_file(dir.file("student.txt"), kOldScoreFile);
    CsvLimits limits;
    limits.memory_limit_mb = cap;
    CsvOutcome o = run_csv(dir, {"import", "class.csv"}, limits);
    EXPECT_EQ(o.status, 1) << cap << " MB: " << o.err;
    EXPECT_EQ(o.err, message("student-csv: 内存不足\n")) << cap << " MB";
    EXPECT_EQ(o.score_file, kOldScoreFile) << cap << " MB";
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "student.txt"})) << cap << " MB";
  }
}

// 400,000 records under a 48 MB cap: 22 MB of records, 56 bytes each as in
// the program's own list, fit; the cells of the rows kept as strings (some
// 700 bytes a record) would not.
TEST(MemoryCap, ImportHoldsRecordsNotCells) {
  if (auto why = memory_cap_unavailable()) GTEST_SKIP() << *why;
  constexpr int kStudents = 400'000;
  std::string csv = "学号,姓名,语文,数学,英语,总分,平均分\r\n";
  for (int i = 1; i <= kStudents; ++i) csv += std::to_string(i) + ",张三,80,90.5,70,240.5,80.2\r\n";
  TempDir dir;
  write_file(dir.file("class.csv"), csv);
  CsvLimits limits;
  limits.memory_limit_mb = 48;
  CsvOutcome o = run_csv(dir, {"import", "--encoding=utf-8", "class.csv"}, limits);
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(o.score_file.has_value());
  // "400000\t3\n", then 7 fields of 12 columns and a line feed a record.
  EXPECT_EQ(o.score_file->size(), 9 + (7 * 12 + 1) * std::size_t{kStudents});
}

// A spreadsheet may end a row with empty cells, which are ignored: four
// million of them (4 MB of commas) cost nothing under a 16 MB cap.
TEST(MemoryCap, EmptyCellsAtTheEndOfARowAreNotHeld) {
  if (auto why = memory_cap_unavailable()) GTEST_SKIP() << *why;
  const std::string csv = "1,A,80" + std::string(4'000'000, ',') + "\r\n2,B,70\r\n";
  TempDir dir;
  write_file(dir.file("class.csv"), csv);
  CsvLimits limits;
  limits.memory_limit_mb = 16;
  CsvOutcome o = run_csv(dir, {"import", "class.csv"}, limits);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.score_file,
            "2\t1\n"
            "           1           A          80          80          80\n"
            "           2           B          70          70          70\n");
}

// A million records (61 MB of score file) exported under a 16 MB cap: the
// class is never held, only a record at a time.
TEST(MemoryCap, ExportStreamsAMillionRecords) {
  if (auto why = memory_cap_unavailable()) GTEST_SKIP() << *why;
  constexpr int kStudents = 1'000'000;
  std::string file = std::to_string(kStudents) + "\t1\n";
  for (int i = 1; i <= kStudents; ++i) file += " " + std::to_string(i) + " N 80.5 80 80\n";
  TempDir dir;
  write_file(dir.file("student.txt"), file);
  file.clear();
  CsvLimits limits;
  limits.memory_limit_mb = 16;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export"},
        std::vector<std::string>{"export", "-o", "class.csv"}}) {
    CsvOutcome o = run_csv(dir, args, limits);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string csv = args.size() == 1 ? o.out : read_file(dir.file("class.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), kStudents + 1);
    EXPECT_TRUE(csv.ends_with("\r\n999999,N,80.5,80,80\r\n1000000,N,80.5,80,80\r\n"))
        << csv.substr(csv.size() - std::min<std::size_t>(csv.size(), 100));
  }
}

}  // namespace
