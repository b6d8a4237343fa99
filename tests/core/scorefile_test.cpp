// SPDX-License-Identifier: MIT
// The score file in-process: what loading stores, what it refuses, and that
// every class that saving accepts comes back as it was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "gbk.h"
#include "lists.h"
#include "opens.h"
#include "platform.h"
#include "platform_failures.h"
#include "platform_shared.h"
#include "program.h"
#include "save.h"
#include "screens.h"
#include "student.h"

namespace {

namespace fs = std::filesystem;

// The screens of loading and saving (UTF-8).
std::string load_done() {
  return "\t\t\t输入成功!\n";
}
std::string open_failed() {
  return "\t\t\t打开student.txt失败\n";
}
std::string read_failed() {
  return "\t\t\t读取student.txt失败\n";
}
std::string saved() {
  return "\n\n\n" + screens::sep + "\t\t\t输出成功!\n" + screens::sep;
}
std::string not_created() {
  return "\n\n\n" + screens::sep + "\t\t\t打开student.txt失败\n";
}
std::string save_failed() {
  return "\n\n\n" + screens::sep + "\t\t\t写入student.txt失败\n";
}

// Each test runs in a fresh working directory, where "student.txt" lives.
class ScoreFile : public ::testing::Test {
 protected:
  ScoreFile() : home_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~ScoreFile() override { fs::current_path(home_); }

  std::string file() const { return read_file(dir_.file("student.txt")); }
  void put_file(const std::string& bytes) const { write_file(dir_.file("student.txt"), bytes); }
  // Every name in the directory, so a leftover temporary file shows.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      names.insert(e.path().filename().string());
    return names;
  }

 private:
  TempDir dir_;
  fs::path home_;
};

// "%.0f" by the C library, the reference for every whole number in the file.
std::string c_whole(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// The value a field comes back as: the whole number that was written.
float as_written(float v) {
  return std::strtof(c_whole(v).c_str(), nullptr);
}

// Equal as stored: bit for bit, so nan equals nan and -0 differs from 0.
bool same_float(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y || (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b));
}

// The file as the C library's formatted output writes it: the reference the
// program's own formatting must match byte for byte.
std::string printf_file(const Student* head, int students, int courses) {
  std::string text;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d\t%d\n", students, courses);
  text += buf;
  const Student* s = head;
  for (int i = 0; i < students; ++i, s = s->next) {
    std::snprintf(buf, sizeof buf, "%12ld%12s", static_cast<long>(s->num), s->name);
    text += buf;
    for (int j = 0; j < courses; ++j) {
      std::snprintf(buf, sizeof buf, "%12.0f", s->score[j]);
      text += buf;
    }
    std::snprintf(buf, sizeof buf, "%12.0f%12.0f\n", s->sum, s->sum / static_cast<float>(courses));
    text += buf;
  }
  return text;
}

// --- Loading -------------------------------------------------------------------

struct Loadable {
  const char* what;
  std::string file;  // UTF-8; converted to GBK
  int students;
  int courses;
  std::vector<RecordRow> records;  // sum as the file gives it
  std::vector<float> avers;        // one per record
};

TEST_F(ScoreFile, LoadsEveryLayoutOfTheFields) {
  const std::string as_saved =
      "2\t3\n"
      "         101        Wang          85          90          78         253          84\n"
      "         102        张三          60          73          99         232          77\n";
  const std::vector<RecordRow> example = {{101, "Wang", {85, 90, 78}, 253},
                                          {102, gbk("张三"), {60, 73, 99}, 232}};
  std::string crlf;
  for (char c : as_saved) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const Loadable cases[] = {
      {"as saving writes it", as_saved, 2, 3, example, {84, 77}},
      {"windows line ends", crlf, 2, 3, example, {84, 77}},
      {"single spaces",
       "2 3\n101 Wang 85 90 78 253 84\n102 张三 60 73 99 232 77\n",
       2,
       3,
       example,
       {84, 77}},
      {"one field per line, no final line end",
       "2\n3\n101\nWang\n85\n90\n78\n253\n84\n102\n张三\n60\n73\n99\n232\n77",
       2,
       3,
       example,
       {84, 77}},
      {"tabs, form feeds and records sharing a line",
       "2\t\t3 101\tWang\v85\f90 78 253 84 102 张三 60 73 99 232 77\n",
       2,
       3,
       example,
       {84, 77}},
      {"a number run into its name, decimals and exponents",
       "1 2\n101Wang 85.5 9e1 175.5 87.75\n",
       1,
       2,
       {{101, "Wang", {85.5f, 90}, 175.5f}},
       {87.75f}},
      {"a number of 12 characters",
       "1\t1\n000000000101Li 5 5 5\n",
       1,
       1,
       {{101, "Li", {5}, 5}},
       {5}},
      {"a 13th character begins the next field",
       "1\t1\n7 A 0000000000855 9\n",
       1,
       1,
       {{7, "A", {85}, 5}},
       {9}},
      {"a name of 11 bytes and one of five Chinese characters",
       "2 1\n1 ABCDEFGHIJK 1 1 1\n2 一二三四五 2 2 2\n",
       2,
       1,
       {{1, "ABCDEFGHIJK", {1}, 1}, {2, gbk("一二三四五"), {2}, 2}},
       {1, 2}},
      {"the header promises fewer records than follow",
       "1\t3\n101 Wang 85 90 78 253 84\n102 Li 60 73 99 232 77\n",
       1,
       3,
       {{101, "Wang", {85, 90, 78}, 253}},
       {84}},
      {"trailing data after the last record",
       "1 1\n7 A 1 2 3 ???? no record here",
       1,
       1,
       {{7, "A", {1}, 2}},
       {3}},
      {"the header's counts have no width limit",
       "0000000000000001\t000000000000001\n7 A 1 2 3",
       1,
       1,
       {{7, "A", {1}, 2}},
       {3}},
      {"no courses, with an average of 0 / 0",
       "1\t0\n7 A 0 -nan\n",
       1,
       0,
       {{7, "A", {}, 0}},
       {-NAN}},
      {"infinities and nan in any case",
       "2\t1\n7 A inf -INF nan\n8 B -Inf 5 NaN\n",
       2,
       1,
       {{7, "A", {INFINITY}, -INFINITY}, {8, "B", {-INFINITY}, 5}},
       {NAN, NAN}},
      {"negative numbers and a negative course count",
       "1\t-2\n-2147483648 A -3 1.5\n",
       1,
       -2,
       {{INT32_MIN, "A", {}, -3}},
       {1.5f}},
      {"no students", "0\t3\n", 0, 3, {}, {}},
      {"a negative student count", "-4\t3\nanything", -4, 3, {}, {}},
  };
  for (const Loadable& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(gbk(c.file));
    TestList old({{9, "Old", {1, 2}, 3}});
    int students = 1, courses = 2;
    Console console;
    Student* head = ReadfromFile(old.head, &students, &courses);
    EXPECT_EQ(students, c.students);
    EXPECT_EQ(courses, c.courses);
    ASSERT_NE(head, old.head) << readable(console.output());
    ASSERT_TRUE(IsChain(head, static_cast<int>(c.records.size())));
    TestList expected(c.records);
    std::vector<Student*> got = in_order(head);
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      const Student& s = *got[i];
      EXPECT_EQ(s.num, c.records[i].num);
      EXPECT_EQ(std::string(s.name), c.records[i].name);
      for (std::size_t j = 0; j < c.records[i].scores.size(); ++j)
        EXPECT_TRUE(same_float(s.score[j], c.records[i].scores[j])) << j << ": " << s.score[j];
      EXPECT_TRUE(same_float(s.sum, c.records[i].sum)) << s.sum;
      EXPECT_TRUE(same_float(s.aver, c.avers[i])) << s.aver;
    }
    // The success line, then the listing of the new list as read.
    std::string shown = console.output();
    {
      Console listing;
      Print(expected.head, c.students, c.courses);
      EXPECT_TRUE(SameBytes(shown, gbk(load_done()) + listing.output()));
    }
    Freelist(head);
  }
}

TEST_F(ScoreFile, RefusesAFileThatDoesNotHoldWhatItsHeaderPromises) {
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"white space only", " \r\n\t"},
      {"the header has one number", "2\n"},
      {"the header is not a number", "two\t3\n"},
      {"fewer records than the header promises", "2\t1\n7 A 1 1 1\n"},
      {"the file ends inside a record", "1\t3\n7 A 1 2 3 6\n"},
      {"a score that is no number", "1\t2\n7 A 1 x 1 1\n"},
      {"a bare sign", "1\t1\n7 A - 1 1\n"},
      {"a number field that is no number", "1\t1\nx7 A 1 1 1\n"},
      {"a course count of 7", "1\t7\n7 A 1 1 1 1 1 1 1 7 1\n"},
      {"a student count beyond 32 bits", "2147483648\t1\n7 A 1 1 1\n"},
      {"a course count beyond 32 bits", "1\t-2147483649\n7 A 1 1\n"},
      {"a student number beyond 32 bits", "1\t1\n2147483648 A 1 1 1\n"},
      {"a name of 12 bytes", "1\t1\n7 ABCDEFGHIJKL 1 1 1\n"},
      {"a name of six Chinese characters", "1\t1\n7 一二三四五六 1 1 1\n"},
      {"a name with a zero byte", std::string("1\t1\n7 \0AB 1 1 1\n", 16)},
      {"a bad second record", "2\t1\n7 A 1 1 1\n8 B 1 1 x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(gbk(c.file));
    TestList old({{9, "Old", {1, 2}, 3}, {10, "Older", {4, 5}, 9}});
    int students = 2, courses = 2;
    Console console;
    SeenOpens opens;
    EXPECT_EQ(ReadfromFile(old.head, &students, &courses), old.head);
    EXPECT_TRUE(SameBytes(console.output(), gbk(read_failed())));
    EXPECT_EQ(opens.paths, std::vector<std::string>{"student.txt"}) << "opened once";
    EXPECT_EQ(students, 2);
    EXPECT_EQ(courses, 2);
    EXPECT_TRUE(IsChain(old.head, 2));
    EXPECT_STREQ(old.head->next->name, "Older");
  }
}

TEST_F(ScoreFile, AMissingFileKeepsTheClass) {
  TestList old({{9, "Old", {1}, 1}});
  int students = 1, courses = 1;
  Console console;
  EXPECT_EQ(ReadfromFile(old.head, &students, &courses), old.head);
  EXPECT_TRUE(SameBytes(console.output(), gbk(open_failed())));
  EXPECT_EQ(students, 1);
  EXPECT_EQ(courses, 1);
  EXPECT_TRUE(IsChain(old.head, 1));
}

// A load that the system stops (the open refused, or a read failing after
// the header or after the first record, as a disk or a network file system
// fails) is refused as a file that cannot be opened or read: the class in
// memory stays, and nothing of what was read is kept.
TEST_F(ScoreFile, ALoadThatFailsPartwayKeepsTheClass) {
  const std::string header = "3\t1\n";
  const std::string record = "           7          Al           5           5           5\n";
  const struct {
    const char* what;
    PlatformOp op;
    std::size_t after;  // bytes read before the read fails
  } cases[] = {
      {"the open", PlatformOp::open, 0},
      {"the first read", PlatformOp::read, 0},
      {"a read after the header", PlatformOp::read, header.size()},
      {"a read after the first record", PlatformOp::read, header.size() + record.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(header + record + record + record);
    TestList old({{9, "Old", {1}, 1}, {8, "Older", {2}, 2}});
    int students = 2, courses = 1;
    Console console;
    platform_inject_failure(c.op, c.after);
    EXPECT_EQ(ReadfromFile(old.head, &students, &courses), old.head);
    EXPECT_TRUE(SameBytes(console.output(), gbk(open_failed())));
    EXPECT_EQ(students, 2);
    EXPECT_EQ(courses, 1);
    EXPECT_TRUE(IsChain(old.head, 2));
    // The failure came, in the load itself.
    EXPECT_EQ(platform_save_calls().open, kSystemCalls.open);
    EXPECT_EQ(platform_save_calls().read, kSystemCalls.read);
  }
}

// --- Saving --------------------------------------------------------------------

TEST_F(ScoreFile, SavesTheClassInTwelveColumnFields) {
  put_file("a longer old file that must not survive in any part\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f},
                 {102, gbk("张三"), {60, 72.6f, 99}, 231.6f},
                 {103, "NotSaved", {1, 1, 1}, 3}});
  list.records[0]->aver = 1;  // the written average comes from the total
  Console console;
  WritetoFile(list.head, 2, 3);
  EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
  EXPECT_TRUE(SameBytes(
      file(),
      gbk("2\t3\n"
          "         101        Wang          85          90          78         253          84\n"
          "         102        张三          60          73          99         232          "
          "77\n")));
  EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
  EXPECT_TRUE(IsChain(list.head, 3));
}

TEST_F(ScoreFile, EmptyClassesWriteTheHeaderAlone) {
  const struct {
    int students, courses;
    const char* file;
  } cases[] = {{0, 0, "0\t0\n"}, {0, 3, "0\t3\n"}, {-3, 6, "-3\t6\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Console console;
    WritetoFile(nullptr, c.students, c.courses);
    EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
    EXPECT_EQ(file(), c.file);
  }
}

// A field of 12 characters would touch the field before it and load as
// something else, so such a class is not saved and the old file stays.
TEST_F(ScoreFile, RefusesAClassWhoseFieldsDoNotFitTwelveColumns) {
  const struct {
    const char* what;
    float score;
    float sum;
    int courses;
    bool fits;
  } cases[] = {
      {"eleven digits", 99999997952.0f, 0, 1, true},
      {"twelve digits", 100000006144.0f, 0, 1, false},
      {"minus and ten digits", -9999998976.0f, 0, 1, true},
      {"minus and eleven digits", -1e10f, 0, 1, false},
      {"a total of twelve digits", 1, 100000006144.0f, 1, false},
      {"an average of twelve characters", 1, 99999997952.0f, -1, false},
      {"the largest float", 1, 3.4e38f, 1, false},
      {"an infinite total", 1, INFINITY, 1, true},
      {"no courses: 0 / 0", 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("old\n");
    TestList list({{1, "A", {c.score}, c.sum}});
    Console console;
    WritetoFile(list.head, 1, c.courses);
    EXPECT_TRUE(SameBytes(console.output(), gbk(c.fits ? saved() : save_failed())));
    if (c.fits)
      EXPECT_TRUE(SameBytes(file(), printf_file(list.head, 1, c.courses)));
    else
      EXPECT_EQ(file(), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
  }
}

TEST_F(ScoreFile, RefusesToPromiseMoreRecordsThanTheListHolds) {
  put_file("old\n");
  TestList list({{1, "A", {1}, 1}});
  Console console;
  WritetoFile(list.head, 2, 1);
  EXPECT_TRUE(SameBytes(console.output(), gbk(save_failed())));
  EXPECT_EQ(file(), "old\n");
  EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
}

// A save that fails after its temporary file is made (a write, the flush to
// disk, the close or the rename refused) says so, keeps the old file and
// leaves no temporary file behind. A close that reports an error may have
// lost data (a network or FUSE file system writes back at close).
TEST_F(ScoreFile, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  const struct {
    const char* what;
    PlatformOp op;
  } cases[] = {
      {"a write", PlatformOp::write},
      {"the flush to disk", PlatformOp::flush_to_disk},
      {"the close", PlatformOp::close},
      {"the rename", PlatformOp::put_in_place},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("old\n");
    TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
    Console console;
    platform_inject_failure(c.op);
    WritetoFile(list.head, 1, 3);
    EXPECT_TRUE(SameBytes(console.output(), gbk(save_failed())));
    EXPECT_EQ(file(), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
    EXPECT_EQ(platform_temporary_name(), nullptr) << "no save is left in progress";
    // The failure was the next call's alone: the save after it goes through.
    Console again;
    WritetoFile(list.head, 1, 3);
    EXPECT_TRUE(SameBytes(again.output(), gbk(saved())));
    EXPECT_TRUE(SameBytes(file(), printf_file(list.head, 1, 3)));
  }
}

// A save started and then given up, by platform_save_abort or by its handle's
// end (as when an exception passes), leaves the old file and nothing else:
// its file closed and gone, no save in progress, and nothing for a commit to
// put in place.
TEST_F(ScoreFile, ASaveGivenUpLeavesTheOldFileAndNothingElse) {
  for (bool by_abort : {true, false}) {
    SCOPED_TRACE(by_abort ? "aborted" : "the handle's end");
    put_file("old\n");
    int fd = -1;
    {
      PlatformSave save = platform_save_start("student.txt");
      fd = save.fd;
      ASSERT_GE(fd, 0);
      ASSERT_NE(platform_temporary_name(), nullptr);
      ASSERT_EQ(write(fd, "new\n", 4), 4);
      if (by_abort) {
        platform_save_abort(save);
        EXPECT_EQ(save.fd, -1);
        EXPECT_FALSE(platform_save_commit(save));
      }
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the temporary file still open";
    EXPECT_EQ(platform_temporary_name(), nullptr);
    EXPECT_EQ(file(), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
  }
}

// The save of every command's files (the score file, an export, a report
// page) puts in place only what was written whole: when what writes fails or
// throws, the old file stays and nothing is left; where nothing can be made,
// nothing is written.
TEST_F(ScoreFile, SaveByPathPutsInPlaceOnlyWhatWasWrittenWhole) {
  put_file("old\n");
  auto nothing_left = [&] {
    EXPECT_EQ(file(), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
    EXPECT_EQ(platform_temporary_name(), nullptr);
  };
  int writes = 0;
  EXPECT_EQ(save_by_path("student.txt", true,
                         [&](Writer& w) {
                           ++writes;
                           w.put("half\n");
                           return false;
                         }),
            ScoreFileFault::not_written);
  nothing_left();
  EXPECT_THROW(save_by_path("student.txt", true,
                            [&](Writer& w) -> bool {
                              ++writes;
                              w.put("half\n");
                              throw std::bad_alloc();
                            }),
               std::bad_alloc);
  nothing_left();
  EXPECT_EQ(save_by_path("no/such/student.txt", true,
                         [&](Writer&) {
                           ++writes;
                           return true;
                         }),
            ScoreFileFault::not_created);
  EXPECT_EQ(writes, 2) << "nothing written where nothing was made";
  nothing_left();
  EXPECT_EQ(save_by_path("student.txt", false,
                         [&](Writer& w) {
                           w.put("new\n");
                           return true;
                         }),
            ScoreFileFault::none);
  EXPECT_EQ(file(), "new\n");
  EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
}

// The directory's flush, seen through the table of the save's system calls:
// which directory, and what its name "student.txt" held at that moment.
struct DirectoryFlushes {
  static inline std::vector<std::pair<std::string, std::string>> seen;
  static int record(const char* directory) {
    seen.emplace_back(fs::canonical(directory).string(),
                      read_file((fs::path(directory) / "student.txt").string()));
    errno = EIO;
    return -1;  // as a directory that cannot be flushed
  }
  int (*saved)(const char*) = platform_save_calls().flush_directory;
  DirectoryFlushes() {
    seen.clear();
    platform_save_calls().flush_directory = record;
  }
  ~DirectoryFlushes() { platform_save_calls().flush_directory = saved; }
};

// The rename lives in the directory, so the directory of the file replaced
// (the link's target's, for a link) is flushed once the new file is in place,
// or a power cut after the success line could lose the new file. The file is
// in place then, so a directory that cannot be flushed does not undo the save.
TEST_F(ScoreFile, TheDirectoryIsFlushedOnceTheNewFileIsInPlace) {
  TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
  const std::string new_file = printf_file(list.head, 1, 3);
  for (bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "the file itself");
    std::string directory = fs::current_path().string();
    if (through_link) {
      fs::create_directory("data");
      write_file("data/student.txt", "old\n");
      fs::remove("student.txt");
      fs::create_symlink("data/student.txt", "student.txt");
      directory += "/data";
    } else {
      put_file("old\n");
    }
    DirectoryFlushes flushes;
    Console console;
    WritetoFile(list.head, 1, 3);
    EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
    ASSERT_EQ(flushes.seen.size(), 1u) << "the directory flushed once";
    EXPECT_EQ(flushes.seen[0].first, directory);
    EXPECT_TRUE(SameBytes(flushes.seen[0].second, new_file)) << "flushed after the rename";
    EXPECT_TRUE(SameBytes(file(), new_file));
    EXPECT_EQ(platform_temporary_name(), nullptr);
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"data", "student.txt"}));
  EXPECT_EQ(read_file("data/student.txt"), new_file);
}

// The random part of a temporary file's name, scripted: each name the save
// makes takes the next of `parts` (8 bytes, each byte the same), the last one
// again once they run out.
struct ScriptedNames {
  static inline std::vector<unsigned char> parts;
  static inline std::size_t next = 0;
  static void give(unsigned char* data, std::size_t n) {
    unsigned char byte = parts[std::min(next++, parts.size() - 1)];
    std::memset(data, byte, n);
  }
  // The name that part `byte` makes for "student.txt" in this process.
  static std::string name(unsigned char byte) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    std::string random;
    for (int i = 0; i < 8; ++i) random += hex;
    return "student.txt." + std::to_string(getpid()) + "." + random + ".tmp";
  }
  void (*saved)(unsigned char*, std::size_t) = platform_save_calls().random;
  explicit ScriptedNames(std::vector<unsigned char> script) {
    parts = std::move(script);
    next = 0;
    platform_save_calls().random = give;
  }
  ~ScriptedNames() { platform_save_calls().random = saved; }
};

// Whoever can write the directory may make a file or a link at the name a
// save would take: the save never follows or opens it, takes another name,
// and leaves what was there as it was. Only when every name it tries is
// taken does the save give up, keeping the old file.
TEST_F(ScoreFile, ANameTakenBeforehandIsLeftAloneAndAnotherTried) {
  TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
  put_file("old\n");
  write_file("victim.txt", "the file a link leads to\n");
  const std::string to_victim = ScriptedNames::name(0xaa);
  const std::string dangling = ScriptedNames::name(0xbb);
  const std::string regular = ScriptedNames::name(0xcc);
  fs::create_symlink("victim.txt", to_victim);
  fs::create_symlink("nowhere.txt", dangling);
  write_file(regular, "someone else's\n");
  // Held as a save in progress holds its file, so that no sweep removes it.
  const int held = open(regular.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  {
    ScriptedNames names({0xaa, 0xbb, 0xcc, 0xdd});
    Console console;
    WritetoFile(list.head, 1, 3);
    EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
    EXPECT_TRUE(SameBytes(file(), printf_file(list.head, 1, 3)));
  }
  EXPECT_EQ(read_file("victim.txt"), "the file a link leads to\n");
  EXPECT_EQ(fs::read_symlink(to_victim), "victim.txt");
  EXPECT_EQ(fs::read_symlink(dangling), "nowhere.txt");
  EXPECT_EQ(read_file(regular), "someone else's\n");
  EXPECT_EQ(entries(),
            (std::set<std::string>{"student.txt", "victim.txt", to_victim, dangling, regular}));
  {
    // Every name taken: the tries are bounded, the old file stays.
    ScriptedNames names({0xbb});
    Console console;
    WritetoFile(nullptr, 0, 1);
    EXPECT_TRUE(SameBytes(console.output(), gbk(not_created())));
    EXPECT_TRUE(SameBytes(file(), printf_file(list.head, 1, 3)));
    EXPECT_EQ(fs::read_symlink(dangling), "nowhere.txt");
    EXPECT_EQ(platform_temporary_name(), nullptr);
  }
  EXPECT_EQ(entries().size(), 5u);
  close(held);
}

// Whether this directory's file system exchanges two names at once, as the
// save does where it can; the reason otherwise.
std::optional<std::string> no_exchange_here() {
#ifdef STUDENT_POSIX_PORTABLE
  return "built without Linux's own calls: the check at the start of the save is the one there "
         "is (the manual says so)";
#else
  write_file("exchange.a", "a");
  write_file("exchange.b", "b");
  const bool exchanged =
      renameat2(AT_FDCWD, "exchange.a", AT_FDCWD, "exchange.b", RENAME_EXCHANGE) == 0;
  fs::remove("exchange.a");
  fs::remove("exchange.b");
  if (!exchanged)
    return std::string("this file system exchanges no names: ") + std::strerror(errno);
  return std::nullopt;
#endif
}

// Puts a FIFO at "student.txt" as the save flushes its new file: after the
// check at the save's start, before the new file takes the name.
int fifo_then_flush(int fd) {
  platform_save_calls().flush_to_disk = kSystemCalls.flush_to_disk;
  fs::remove("student.txt");
  if (mkfifo("student.txt", 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
  return kSystemCalls.flush_to_disk(fd);
}

// A FIFO put at the name while the save writes is not replaced by the new
// file: the save looks at what it exchanged out, puts the FIFO back, and
// fails as a save that cannot make its file; nothing is left behind.
TEST_F(ScoreFile, AFifoPutAtTheNameMidSaveIsNotReplaced) {
  if (auto why = no_exchange_here()) GTEST_SKIP() << *why;
  TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
  put_file("old\n");
  Console console;
  platform_save_calls().flush_to_disk = fifo_then_flush;
  WritetoFile(list.head, 1, 3);
  EXPECT_EQ(platform_save_calls().flush_to_disk, kSystemCalls.flush_to_disk) << "no flush came";
  EXPECT_TRUE(SameBytes(console.output(), gbk(not_created())));
  EXPECT_TRUE(fs::is_fifo("student.txt"));
  EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
  EXPECT_EQ(platform_temporary_name(), nullptr);
}

// A temporary of this pattern that is another user's is left alone, even by
// root, even when no process has its number: only the user's own are
// removed (the one beside it, of root's own and held by no save, is).
TEST_F(ScoreFile, TheSweepLeavesAnotherUsersTemporaryAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another user can be made only by root";
  const std::optional<long> ended = ended_process_number();
  if (!ended) GTEST_SKIP() << "no process number that has ended";
  const std::string theirs = "student.txt." + std::to_string(*ended) + ".0123456789abcdef.tmp";
  const std::string ours = "student.txt." + std::to_string(*ended) + ".fedcba9876543210.tmp";
  write_file(theirs, "another user's\n");
  write_file(ours, "left by a save that was killed\n");
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  put_file("old\n");
  TestList list({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
  Console console;
  WritetoFile(list.head, 1, 3);
  EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
  EXPECT_EQ(read_file(theirs), "another user's\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"student.txt", theirs}));
}

// A save in another PID namespace (a container sharing the folder) has a
// process number that this process cannot see: here one that has ended in
// this namespace. Its temporary, named and waiting for the rename, survives
// the sweep of a save made here meanwhile, which the lock decides, not the
// number; then it is put in place.
namespace other_namespace {

int ready[2];  // the save there says it waits for the rename
int go[2];     // and is let go on

int wait_then(const char* from, const char* to, int (*call)(const char*, const char*)) {
  platform_save_calls().rename = kSystemCalls.rename;
  platform_save_calls().exchange = kSystemCalls.exchange;
  char c = 'r';
  if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) return -1;
  return call(from, to);
}
int rename_later(const char* from, const char* to) {
  return wait_then(from, to, kSystemCalls.rename);
}
int exchange_later(const char* from, const char* to) {
  return wait_then(from, to, kSystemCalls.exchange);
}

// Exit statuses of the process that makes the namespace.
constexpr int kNoNamespace = 3;
constexpr int kNoNumber = 4;

// In the new namespace: its first process (number 1 there) makes the next
// number `pid` and saves as that process.
[[noreturn]] void save_as(pid_t pid, const Student* head) {
  if (unshare(CLONE_NEWPID) != 0) _exit(kNoNamespace);
  pid_t first = fork();
  if (first == 0) {
    int f = open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
    std::string last = std::to_string(pid - 1);
    if (f < 0 || write(f, last.data(), last.size()) != static_cast<long>(last.size()))
      _exit(kNoNumber);
    close(f);
    pid_t saver = fork();
    if (saver == 0) {
      if (getpid() != pid) _exit(kNoNumber);
      platform_save_calls().rename = rename_later;
      platform_save_calls().exchange = exchange_later;
      _exit(save_score_file("student.txt", head, 1, 3) == ScoreFileFault::none ? 0 : 1);
    }
    int status = 0;
    _exit(saver > 0 && waitpid(saver, &status, 0) == saver && WIFEXITED(status)
              ? WEXITSTATUS(status)
              : 2);
  }
  int status = 0;
  _exit(first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                              : 2);
}

}  // namespace other_namespace

TEST_F(ScoreFile, ASaveInAnotherPidNamespaceKeepsItsTemporaryThroughAnotherSweep) {
  using namespace other_namespace;
  const std::optional<long> ended = ended_process_number();
  if (!ended) GTEST_SKIP() << "no process number that has ended";
  put_file("old\n");
  TestList theirs({{7, "There", {1, 2, 3}, 6}});
  TestList ours({{101, "Wang", {85.4f, 90, 78}, 253.4f}});
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t there = fork();
  if (there == 0) save_as(static_cast<pid_t>(*ended), theirs.head);
  close(ready[1]);
  close(go[0]);
  // It says it waits, or it ends without a save: a guard only a hung child meets.
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 60000), 1);
  char c = 0;
  const bool waiting = read(ready[0], &c, 1) == 1;
  if (!waiting) {
    int status = 0;
    waitpid(there, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(ready[0]);
    close(go[1]);
    if (code == kNoNamespace) GTEST_SKIP() << "no new PID namespace can be made here (unshare)";
    if (code == kNoNumber)
      GTEST_SKIP() << "the process number " << *ended << " cannot be had in the new namespace";
    FAIL() << "the save in the other namespace ended with " << code;
  }
  const std::string prefix = "student.txt." + std::to_string(*ended) + ".";
  auto its_temporary = [&] {
    for (const std::string& name : entries())
      if (name.rfind(prefix, 0) == 0) return name;
    return std::string();
  };
  const std::string waiting_file = its_temporary();
  EXPECT_NE(waiting_file, "") << "its temporary is named by now";
  {
    Console console;
    WritetoFile(ours.head, 1, 3);
    EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
  }
  EXPECT_EQ(its_temporary(), waiting_file);
  c = 'g';
  EXPECT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(there, &status, 0), there);
  close(ready[0]);
  close(go[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "its save failed";
  EXPECT_TRUE(SameBytes(file(), printf_file(theirs.head, 1, 3)));
  EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
}

// --- Round trip ------------------------------------------------------------------

// Values of every kind the file must carry: fractions, halfway cases, signs,
// the widest that fit, some that do not, and the non-finite ones.
float some_value(std::mt19937& rng) {
  static const float edges[] = {0.5f,        1.5f,           2.5f,           -0.4f, -0.5f,
                                84.5f,       99999997952.0f, -9999998976.0f, 1e10f, 100000006144.0f,
                                -1e10f,      INFINITY,       -INFINITY,      NAN,   -NAN,
                                16777217.0f, 0.0f,           -0.0f};
  switch (rng() % 4) {
    case 0:
      return edges[rng() % (sizeof edges / sizeof edges[0])];
    case 1:
      return static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 10.0f;
    case 2:
      return std::ldexp(static_cast<float>(rng() % 1000000) / 1000000.0f,
                        static_cast<int>(rng() % 40));
    default:
      return static_cast<float>(rng() % 101);
  }
}

std::string some_name(std::mt19937& rng) {
  static const char* pieces[] = {"A", "z", "9", "-", "_", "!", "王", "张", "三", "é"};
  std::string name;
  std::size_t want = 1 + rng() % 11;
  while (name.size() < want) {
    std::string piece = gbk(pieces[rng() % (sizeof pieces / sizeof pieces[0])]);
    if (name.size() + piece.size() > 11) break;
    name += piece;
  }
  return name.empty() ? "A" : name;
}

// Whether every field's text, as printf writes it, leaves a space in front.
bool fits(const std::vector<RecordRow>& rows, int courses) {
  for (const RecordRow& r : rows) {
    std::vector<float> values(r.scores.begin(), r.scores.end());
    values.push_back(r.sum);
    values.push_back(r.sum / static_cast<float>(courses));
    for (float v : values)
      if (c_whole(v).size() > 11) return false;
  }
  return true;
}

TEST_F(ScoreFile, EveryClassThatSavingAcceptsLoadsBackAsWritten) {
  std::mt19937 rng(20261222);
  const int course_counts[] = {-2, 0, 1, 2, 3, 4, 5, 6};
  int accepted = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    const int courses = course_counts[rng() % 8];
    const int students = static_cast<int>(rng() % 6);
    std::vector<RecordRow> rows;
    for (int i = 0; i < students; ++i) {
      RecordRow r;
      std::int32_t nums[] = {INT32_MIN, INT32_MAX, 0, -1, static_cast<std::int32_t>(rng())};
      r.num = nums[rng() % 5];
      r.name = some_name(rng);
      for (int j = 0; j < std::max(courses, 0); ++j) r.scores.push_back(some_value(rng));
      r.sum = some_value(rng);
      rows.push_back(r);
    }
    SCOPED_TRACE(round);
    TestList list(rows);
    put_file("old\n");
    {
      Console console;
      WritetoFile(list.head, students, courses);
      if (!fits(rows, courses)) {
        ++refused;
        EXPECT_TRUE(SameBytes(console.output(), gbk(save_failed())));
        EXPECT_EQ(file(), "old\n");
        continue;
      }
      ++accepted;
      EXPECT_TRUE(SameBytes(console.output(), gbk(saved())));
    }
    const std::string written = file();
    EXPECT_TRUE(SameBytes(written, printf_file(list.head, students, courses)));

    int n = -7, m = -7;
    Student* loaded = nullptr;
    std::string shown;
    {
      Console console;
      loaded = ReadfromFile(nullptr, &n, &m);
      shown = console.output();
    }
    EXPECT_EQ(n, students);
    EXPECT_EQ(m, courses);
    ASSERT_TRUE(IsChain(loaded, students));
    // The class as the file holds it: every value the whole number written.
    std::vector<RecordRow> rounded = rows;
    for (RecordRow& r : rounded) {
      for (float& v : r.scores) v = as_written(v);
      r.sum = as_written(r.sum);
    }
    std::vector<Student*> got = in_order(loaded);
    for (int i = 0; i < students; ++i) {
      const Student& s = *got[i];
      EXPECT_EQ(s.num, rows[i].num);
      EXPECT_EQ(std::string(s.name), rows[i].name);
      for (int j = 0; j < courses; ++j)
        EXPECT_TRUE(same_float(s.score[j], rounded[i].scores[j])) << rows[i].scores[j];
      EXPECT_TRUE(same_float(s.sum, rounded[i].sum)) << rows[i].sum;
      EXPECT_TRUE(same_float(s.aver, as_written(rows[i].sum / static_cast<float>(courses))));
    }
    {
      TestList model(rounded);
      Console listing;
      Print(model.head, students, courses);
      EXPECT_TRUE(SameBytes(shown, gbk(load_done()) + listing.output()));
    }
    EXPECT_EQ(entries(), std::set<std::string>{"student.txt"});
    Freelist(loaded);
  }
  // Both outcomes were exercised.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 20);
}

}  // namespace
