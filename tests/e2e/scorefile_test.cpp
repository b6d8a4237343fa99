// Choices 12 and 13 as a user meets them: the file saving writes, the screens
// of both, and that neither a failed save nor a failed load loses anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

namespace fs = std::filesystem;
using screens::indent;
using screens::menu;
using screens::sep;

// The screens of choices 11, 12 and 13 (UTF-8).
std::string listing(const std::string& record_lines) {
  return sep + record_lines + sep;
}
std::string list_choice(const std::string& record_lines) {
  return "\n\n\n" + (record_lines.empty() ? "" : listing(record_lines));
}
std::string saved() {
  return "\n\n\n" + sep + "\t\t\t输出成功!\n" + sep;
}
std::string not_created() {
  return "\n\n\n" + sep + "\t\t\t打开student.txt失败\n";
}
std::string not_written() {
  return "\n\n\n" + sep + "\t\t\t写入student.txt失败\n";
}
std::string loaded(const std::string& record_lines) {
  return "\t\t\t输入成功!\n" + (record_lines.empty() ? "" : listing(record_lines));
}
std::string not_opened() {
  return "\t\t\t打开student.txt失败\n";
}
std::string refused() {
  return "\t\t\t读取student.txt失败\n";
}

// What choice 1 shows for a class of `values` typed values in all.
std::string entry(int values) {
  std::string shown = screens::entry_heading();
  for (int i = 0; i < values; ++i) shown += indent;
  return shown;
}

std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.insert(e.path().filename().string());
  return names;
}

// The class of the worked example, as saving writes it.
const char kExampleFile[] =
    "2\t3\n"
    "         101        Wang          85          90          78         253          84\n"
    "         102        张三          60          73          99         232          77\n";

TEST(ScoreFile, TheWorkedExampleByteForByte) {
  TempDir dir;
  // The class with its totals as choice 3 leaves them, fractions and all; the
  // average field holds nothing useful, since saving computes it afresh.
  write_file(dir.file("student.txt"),
             gbk("2\t3\n101 Wang 85.4 90 78 253.4 0\n102 张三 60 72.6 99 231.6 0\n"));
  Outcome first = run_in(dir, "13\n12\n0\n");
  EXPECT_EQ(first.status, 0);
  const std::string lines =
      "\t\t\t101\tWang\t85\t90\t78\t253\t84\n"
      "\t\t\t102\t张三\t60\t73\t99\t232\t77\n";
  EXPECT_TRUE(SameBytes(
      first.out, gbk(menu() + loaded(lines) + menu() + saved() + menu() + screens::farewell())));
  ASSERT_TRUE(first.score_file.has_value());
  EXPECT_TRUE(SameBytes(*first.score_file, gbk(kExampleFile)));
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});

  // A later run loads what was saved, and the listing shows the stored values.
  Outcome second = run_in(dir, "13\n11\n0\n");
  EXPECT_TRUE(SameBytes(second.out, gbk(menu() + loaded(lines) + menu() + list_choice(lines) +
                                        menu() + screens::farewell())));
  EXPECT_TRUE(SameBytes(*second.score_file, gbk(kExampleFile))) << "loading changes no file";
}

// The class typed, its totals computed by choice 3, then saved; an ordering
// before the save puts the data lines in the new order.
TEST(ScoreFile, SavingFollowsTheListAsTypedTotalledAndOrdered) {
  const std::string typed = "1\n2\n3\n101 Wang 85.4 90 78\n102 张三 60 72.6 99\n3\n";
  const std::string tail = gbk(saved() + menu() + screens::farewell());
  Outcome as_typed = run_program(gbk(typed + "12\n0\n"));
  EXPECT_TRUE(as_typed.out.ends_with(tail)) << readable(as_typed.out);
  EXPECT_EQ(as_typed.score_file, gbk(kExampleFile));

  Outcome lowest_first = run_program(gbk(typed + "5\n12\n0\n"));
  EXPECT_TRUE(lowest_first.out.ends_with(tail)) << readable(lowest_first.out);
  EXPECT_EQ(
      lowest_first.score_file,
      gbk("2\t3\n"
          "         102        张三          60          73          99         232          77\n"
          "         101        Wang          85          90          78         253          "
          "84\n"));
}

// Each load gives its file back: under a limit of 16 open files, two dozen
// loads in a row all succeed, and so does the save after them. (A lower limit
// would stop the shell script that starts valgrind, which needs descriptor 10.)
TEST(ScoreFile, LoadsGiveTheirFileBack) {
  TempDir dir;
  write_file(dir.file("student.txt"), gbk(kExampleFile));
  const std::string lines =
      "\t\t\t101\tWang\t85\t90\t78\t253\t84\n"
      "\t\t\t102\t张三\t60\t73\t99\t232\t77\n";
  std::string typed;
  std::string shown = menu();
  for (int load = 0; load < 24; ++load) {
    typed += "13\n";
    shown += loaded(lines) + menu();
  }
  RunOptions options;
  options.open_files_limit = 16;
  Outcome o = run_in(dir, typed + "12\n0\n", options);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, gbk(shown + saved() + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, gbk(kExampleFile));
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

// A screen that nobody reads does not stop the work: the class typed is saved,
// and the program ends normally rather than by a signal.
TEST(ScoreFile, SavingWhenNobodyReadsTheScreen) {
  TempDir dir;
  RunOptions options;
  options.output_unread = true;
  Outcome o = run_in(dir, "1\n2\n1\n7 Al 5\n8 Bo 6\n12\n0\n", options);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.score_file,
            "2\t1\n"
            "           7          Al           5           0           0\n"
            "           8          Bo           6           0           0\n");
}

TEST(ScoreFile, ANewFileReplacesALongerOldOneWhole) {
  TempDir dir;
  write_file(dir.file("student.txt"), std::string(5000, 'x'));
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(
      SameBytes(o.out, gbk(menu() + entry(3) + menu() + saved() + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, "1\t1\n           7          Al           5           0           0\n");
}

TEST(ScoreFile, NoCoursesRoundTrips) {
  TempDir dir;
  // The average of a class without courses is 0 / 0, written as the C
  // library writes that not-a-number.
  volatile float zero = 0;
  char nan_text[16];
  std::snprintf(nan_text, sizeof nan_text, "%.0f", zero / zero);
  const std::string lines = "\t\t\t7\tAl\t0\t" + std::string(nan_text) + "\n";
  Outcome o = run_in(dir, "1\n1\n0\n7 Al\n12\n13\n11\n0\n");
  EXPECT_TRUE(SameBytes(o.out, gbk(menu() + entry(2) + menu() + saved() + menu() + loaded(lines) +
                                   menu() + list_choice(lines) + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, "1\t0\n           7          Al           0" +
                              std::string(12 - std::strlen(nan_text), ' ') + nan_text + "\n");
}

// The class typed at choice 1 outlives a load that fails, and saving then
// writes that class with its own counts.
TEST(ScoreFile, AFailedLoadKeepsTheClassInMemory) {
  const struct {
    const char* what;
    std::optional<std::string> file;
    std::string shown;
  } cases[] = {
      {"no file", std::nullopt, not_opened()},
      {"a file shorter than its header promises", "3\t1\n1 A 1 1 1\n2 B 2 2 2\n", refused()},
      {"a course count of 7", "1\t7\n1 A 1 1 1 1 1 1 1 7 1\n", refused()},
  };
  const std::string lines = "\t\t\t7\tAl\t5\t0\t0\n\t\t\t8\tBo\t6\t0\t0\n";
  const std::string saved_file =
      "2\t1\n"
      "           7          Al           5           0           0\n"
      "           8          Bo           6           0           0\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.file) write_file(dir.file("student.txt"), *c.file);
    Outcome o = run_in(dir, "1\n2\n1\n7 Al 5\n8 Bo 6\n13\n11\n12\n0\n");
    EXPECT_TRUE(
        SameBytes(o.out, gbk(menu() + entry(6) + menu() + c.shown + menu() + list_choice(lines) +
                             menu() + saved() + menu() + screens::farewell())));
    EXPECT_EQ(o.score_file, saved_file);
  }
}

TEST(ScoreFile, AHugePromisedCountIsRefusedWithoutExhaustingMemory) {
  SKIP_ON_WINDOWS_BUILD(
      "wine cannot start under a cap on address space (it reserves its own at "
      "start), so the memory limit of this test cannot be applied");
  TempDir dir;
  write_file(dir.file("student.txt"),
             "2000000000\t3\n1 A 1 2 3 6 2\n2 B 1 2 3 6 2\n3 C 1 2 3 6 2\n");
  RunOptions options;
  options.memory_limit_mb = 1024;
  Outcome o = run_in(dir, "13\n11\n0\n", options);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(
      o.out, gbk(menu() + refused() + menu() + list_choice("") + menu() + screens::farewell())));
  // Records for the three that were read, not for two billion.
  EXPECT_LT(o.peak_memory_kb, 200 * 1024);
}

RunOptions as_nobody() {
  RunOptions o;
  o.unprivileged = true;
  return o;
}

RunOptions file_size_limit(long long bytes) {
  RunOptions o;
  o.file_size_limit = bytes;
  return o;
}

// Every way a save can fail leaves the old file as it was and no temporary
// file behind, and shows the failure line, never the success line.
TEST(ScoreFile, AFailedSaveLeavesTheOldFileUntouched) {
  const std::string old_file = gbk(kExampleFile);
  std::string big_class = "1\n200\n1\n";
  for (int i = 0; i < 200; ++i)
    big_class += std::to_string(i) + " Name" + std::to_string(i) + " 50\n";
  const struct {
    const char* what;
    std::string typed;
    int values;
    RunOptions options;
    bool unwritable_dir;
    std::string shown;
  } cases[] = {
      // Root ignores permission bits, so the program runs as nobody here.
      {"an unwritable directory", "1\n1\n1\n7 Al 5\n", 3, as_nobody(), true, not_created()},
      // A file size limit makes writes fail as a full disk does: the new file
      // (200 lines of 60 bytes) cannot grow past 4096 bytes.
      {"a full disk", big_class, 600, file_size_limit(4096), false, not_written()},
      {"a score too wide for its 12 columns", "1\n1\n1\n7 Al 1e12\n", 3, {}, false, not_written()},
      {"a negative score too wide for its 12 columns",
       "1\n1\n2\n7 Al 5 -1e11\n",
       4,
       {},
       false,
       not_written()},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.options.unprivileged) {
      if (auto why = unprivileged_run_unavailable()) {
        skipped += std::string(c.what) + ": " + *why + "\n";
        continue;
      }
    }
    TempDir dir;
    write_file(dir.file("student.txt"), old_file);
    if (c.unwritable_dir) chmod(dir.path().c_str(), 0555);
    Outcome o = run_in(dir, c.typed + "12\n0\n", c.options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(
        o.out, gbk(menu() + entry(c.values) + menu() + c.shown + menu() + screens::farewell())));
    EXPECT_EQ(o.score_file, old_file);
    EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
  }
  if (!skipped.empty()) GTEST_SKIP() << "the other cases ran; skipped:\n" << skipped;
}

TEST(ScoreFile, SavingOverADirectoryChangesNothing) {
  TempDir dir;
  fs::create_directory(dir.file("student.txt"));
  write_file(dir.file("student.txt") + "/inside", "kept\n");
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(SameBytes(
      o.out, gbk(menu() + entry(3) + menu() + not_written() + menu() + screens::farewell())));
  EXPECT_TRUE(fs::is_directory(dir.file("student.txt")));
  EXPECT_EQ(read_file(dir.file("student.txt") + "/inside"), "kept\n");
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

}  // namespace
