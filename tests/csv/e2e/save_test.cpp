// SPDX-License-Identifier: MIT
// What student-csv writes goes through the program's own save, both ways: a
// new file beside the old one, in its place only once whole. A save that
// cannot be made, or fails half-way, keeps the old file and leaves nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "csv_program.h"
#include "gbk.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldScoreFile =
    "1\t1\n           9         Old           1           1           1\n";

// A score file of `n` records of one course, and the CSV of the same class.
std::string score_file_of(int n) {
  std::string out = std::to_string(n) + "\t1\n";
  for (int i = 1; i <= n; ++i)
    out += " " + std::to_string(i) + " Name" + std::to_string(i) + " 80 80 80\n";
  return out;
}
std::string csv_of(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += std::to_string(i) + ",Name" + std::to_string(i) + ",80\n";
  return out;
}

struct OutputCase {
  const char* what;
  std::vector<std::string> args;
  std::string message;  // UTF-8
};

class RefusesTheOutput : public ::testing::TestWithParam<OutputCase> {};

// Nothing at the path is touched, nothing is left beside it.
TEST_P(RefusesTheOutput, AndWritesNothing) {
  const OutputCase& c = GetParam();
  // Only the missing folder means the same to wine; the rest need a FIFO, a
  // device or a directory as Linux shows them. (Not every case has a third
  // word: look for it, never index past the end.)
  const bool missing_folder =
      std::find(c.args.begin(), c.args.end(), "no/such/dir/x.csv") != c.args.end();
  if (csv_windows_build() && !missing_folder)
    GTEST_SKIP() << "Windows build: wine shows FIFOs and devices as its own kinds of file";
  TempDir dir;
  write_file(dir.file("student.txt"), kOldScoreFile);
  write_file(dir.file("class.csv"), csv_of(2));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir.file("link-to-fifo"));
  fs::create_directory(dir.file("folder"));
  CsvOutcome o = run_csv(dir, c.args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message(c.message));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.score_file, kOldScoreFile);
  EXPECT_EQ(read_file(dir.file("class.csv")), csv_of(2));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "fifo", "folder", "link-to-fifo",
                                                    "student.txt"}));
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
  EXPECT_TRUE(fs::is_symlink(dir.file("link-to-fifo")));
  EXPECT_TRUE(fs::is_empty(dir.file("folder")));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusesTheOutput,
    ::testing::Values(
        OutputCase{"ExportToNoSuchDirectory",
                   {"export", "-o", "no/such/dir/x.csv"},
                   "student-csv: no/such/dir/x.csv: 无法创建新文件，原文件没有改变\n"},
        OutputCase{"ExportToAFifo",
                   {"export", "-o", "fifo"},
                   "student-csv: fifo: 无法创建新文件，原文件没有改变\n"},
        OutputCase{"ExportToALinkToAFifo",
                   {"export", "-o", "link-to-fifo"},
                   "student-csv: link-to-fifo: 无法创建新文件，原文件没有改变\n"},
        OutputCase{"ExportToADirectory",
                   {"export", "--output=folder"},
                   "student-csv: folder: 无法创建新文件，原文件没有改变\n"},
        OutputCase{"ExportToDevFull",
                   {"export", "-o", "/dev/full"},
                   "student-csv: /dev/full: 无法创建新文件，原文件没有改变\n"},
        OutputCase{"ImportToAFifo",
                   {"import", "-o", "fifo", "class.csv"},
                   "student-csv: fifo: 无法创建新文件，原文件没有改变\n"},
        // Written over the file it reads, the command would lose what it
        // was given: the class, or the teacher's spreadsheet.
        OutputCase{"ExportOverItsScoreFile",
                   {"export", "-o", "student.txt"},
                   "student-csv: student.txt: 是要读的文件本身，原文件没有改变\n"},
        OutputCase{"ExportOverItsScoreFileByAnotherName",
                   {"export", "-o", "folder/../student.txt", "./student.txt"},
                   "student-csv: folder/../student.txt: 是要读的文件本身，原文件没有改变\n"},
        OutputCase{"ImportOverItsCsv",
                   {"import", "-o", "./class.csv", "class.csv"},
                   "student-csv: ./class.csv: 是要读的文件本身，原文件没有改变\n"},
        OutputCase{"ImportToDevFull",
                   {"import", "-o", "/dev/full", "class.csv"},
                   "student-csv: /dev/full: 无法创建新文件，原文件没有改变\n"}),
    [](const auto& p) { return std::string(p.param.what); });

// A spreadsheet saved as student.txt is not replaced by the score file made
// from it: import's default output is the file it reads.
TEST(ImportOutput, ACsvAtTheDefaultOutputIsKept) {
  TempDir dir;
  write_file(dir.file("student.txt"), csv_of(2));
  CsvOutcome o = run_csv(dir, {"import", "student.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message("student-csv: student.txt: 是要读的文件本身，原文件没有改变\n"));
  EXPECT_EQ(o.score_file, csv_of(2));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"student.txt"});
}

// Export to standard output, when that is a full device: every write fails
// (ENOSPC), and the command must say so rather than end as if the class went
// out. Small and large classes: one within the first buffer, one past it.
TEST(StandardOutput, AFullDeviceIsAFailedExport) {
  if (csv_windows_build()) GTEST_SKIP() << "Windows build: wine has no /dev/full";
  for (int n : {1, 3000}) {
    SCOPED_TRACE(n);
    TempDir dir;
    write_file(dir.file("student.txt"), score_file_of(n));
    Child child{{"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"}, "", {"LC_ALL=C.UTF-8"}, true};
    child.words.insert(child.words.end(), csv_command().begin(), csv_command().end());
    child.words.push_back("export");
    Outcome o = run_child(dir, child);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "student-csv: 标准输出: 无法写入\n");
    EXPECT_EQ(read_file(dir.file("student.txt")), score_file_of(n));
  }
}

// Under a file-size limit the write fails half-way (EFBIG): a failed save,
// not the death of the command by SIGXFSZ.
TEST(FileSizeLimit, ImportKeepsTheOldScoreFile) {
  TempDir dir;
  write_file(dir.file("student.txt"), kOldScoreFile);
  write_file(dir.file("class.csv"), csv_of(300));  // some 18 KB as a score file
  CsvLimits limits;
  limits.file_size_limit = 4096;
  CsvOutcome o = run_csv(dir, {"import", "class.csv"}, limits);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message("student-csv: student.txt: 写入失败，原文件没有改变\n"));
  EXPECT_EQ(o.score_file, kOldScoreFile);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "student.txt"}));
}

TEST(FileSizeLimit, ExportKeepsTheOldCsvFile) {
  TempDir dir;
  write_file(dir.file("student.txt"), score_file_of(300));
  write_file(dir.file("class.csv"), "old");
  CsvLimits limits;
  limits.file_size_limit = 4096;
  CsvOutcome o = run_csv(dir, {"export", "-o", "class.csv"}, limits);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message("student-csv: class.csv: 写入失败，原文件没有改变\n"));
  EXPECT_EQ(read_file(dir.file("class.csv")), "old");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "student.txt"}));
  // The same class is written whole where no limit binds.
  CsvOutcome whole = run_csv(dir, {"export", "-o", "class.csv"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_GT(read_file(dir.file("class.csv")).size(), 4096u);
}

}  // namespace
