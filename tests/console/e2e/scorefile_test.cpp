// SPDX-License-Identifier: MIT
// Choices 12 and 13 as a user meets them: the file saving writes, the screens
// of both, and that neither a failed save nor a failed load loses anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "gbk.h"
#include "program.h"
#include "screens.h"
#include "sticky.h"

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

std::set<std::string> entries_of(const std::string& path) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
  return names;
}
std::set<std::string> entries(const TempDir& dir) {
  return entries_of(dir.path());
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

// A file-size limit (ulimit -f, with SIGXFSZ at its default action, which
// would end the program) makes the save a failed write: the old file stays,
// no temporary is left, and the class typed in is still there to list.
TEST(ScoreFile, AFileSizeLimitFailsTheSaveAndKeepsTheClass) {
  SKIP_ON_WINDOWS_BUILD("POSIX resource limits and signals");
  std::string typed = "1\n200\n1\n";
  std::string lines;
  for (int i = 0; i < 200; ++i) {
    typed += std::to_string(i) + " Name" + std::to_string(i) + " 50\n";
    lines += "\t\t\t" + std::to_string(i) + "\tName" + std::to_string(i) + "\t50\t0\t0\n";
  }
  TempDir dir;
  write_file(dir.file("student.txt"), gbk(kExampleFile));
  RunOptions options;
  options.file_size_limit = 4096;  // the new file, 200 lines of 60 bytes, cannot grow past it
  options.file_size_signal_default = true;
  Outcome o = run_in(dir, typed + "12\n11\n0\n", options);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, gbk(menu() + entry(600) + menu() + not_written() + menu() +
                                   list_choice(lines) + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, gbk(kExampleFile));
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

// A save replaces only a regular file: a directory at "student.txt" is left
// as it is, and the save says the new file could not be made.
TEST(ScoreFile, SavingOverADirectoryChangesNothing) {
  TempDir dir;
  fs::create_directory(dir.file("student.txt"));
  write_file(dir.file("student.txt") + "/inside", "kept\n");
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(SameBytes(
      o.out, gbk(menu() + entry(3) + menu() + not_created() + menu() + screens::farewell())));
  EXPECT_TRUE(fs::is_directory(dir.file("student.txt")));
  EXPECT_EQ(read_file(dir.file("student.txt") + "/inside"), "kept\n");
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
  EXPECT_EQ(entries_of(dir.file("student.txt")), std::set<std::string>{"inside"});
}

// What lstat says a name is: its type bits and, for a device, its number.
std::pair<mode_t, dev_t> kind_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_mode & S_IFMT, S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? st.st_rdev : 0};
}

// Nor a FIFO, a socket or a device, there or where a link leads: the save
// says so at once, without opening it (a FIFO would wait for a reader), and
// everything stays as it was, with no temporary file beside it.
TEST(ScoreFile, SavingOverWhatIsNotARegularFileTouchesNothing) {
  SKIP_ON_WINDOWS_BUILD("FIFOs, sockets, device nodes and symbolic links are POSIX files");
  const struct {
    const char* what;
    const char* thing;  // made in the directory
    bool linked;        // "student.txt" a link to it
    bool needs_root;
  } cases[] = {
      {"a FIFO", "student.txt", false, false},
      {"a link to a FIFO", "pipe", true, false},
      {"a socket", "student.txt", false, false},
      {"a device node", "student.txt", false, true},
      {"a link to a device node", "null", true, true},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) {
      skipped += std::string(c.what) + ": only root makes device nodes\n";
      continue;
    }
    TempDir dir;
    const std::string thing = dir.file(c.thing);
    const std::string what(c.what);
    if (what.ends_with("FIFO")) {
      ASSERT_EQ(mkfifo(thing.c_str(), 0644), 0);
    } else if (what.ends_with("socket")) {
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      thing.copy(a.sun_path, sizeof a.sun_path - 1);
      int sock = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      close(sock);
    } else {
      // The null device's own number: what a write would reach is harmless.
      ASSERT_EQ(mknod(thing.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    if (c.linked) fs::create_symlink(c.thing, dir.file("student.txt"));
    const auto before = kind_of(thing);
    const std::set<std::string> names = entries(dir);
    RunOptions options;
    options.time_limit = std::chrono::seconds(60);  // opening a FIFO would wait for ever
    Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n", options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(
        o.out, gbk(menu() + entry(3) + menu() + not_created() + menu() + screens::farewell())));
    EXPECT_EQ(kind_of(thing), before);
    if (c.linked) {
      EXPECT_TRUE(fs::is_symlink(dir.file("student.txt")));
    }
    EXPECT_EQ(entries(dir), names);
  }
  if (!skipped.empty()) GTEST_SKIP() << "the other cases ran; skipped:\n" << skipped;
}

// The same through a link to the system's /dev/null, which a save run as
// root would otherwise turn into a regular file for every program.
TEST(ScoreFile, SavingThroughALinkToDevNullTouchesNothing) {
  SKIP_ON_WINDOWS_BUILD("symbolic links and /dev/null are POSIX files here");
  TempDir dir;
  fs::create_symlink("/dev/null", dir.file("student.txt"));
  const auto before = kind_of("/dev/null");
  ASSERT_EQ(before.first, S_IFCHR);
  const std::set<std::string> in_dev = entries_of("/dev");
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(SameBytes(
      o.out, gbk(menu() + entry(3) + menu() + not_created() + menu() + screens::farewell())));
  EXPECT_EQ(kind_of("/dev/null"), before);
  EXPECT_EQ(entries_of("/dev"), in_dev) << "a temporary file beside /dev/null";
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

// Loading reads only a regular file, and never waits for one: whatever else
// stands at "student.txt" is not opened, and the class in memory stays.
TEST(ScoreFile, LoadingRefusesWhatIsNotARegularFileAtOnce) {
  SKIP_ON_WINDOWS_BUILD("FIFOs, sockets, devices and symbolic links are POSIX files");
  const struct {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
      {"a directory", [](const std::string& p) { fs::create_directory(p); }},
      {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"a dangling link", [](const std::string& p) { fs::create_symlink("nowhere.txt", p); }},
      {"a socket",
       [](const std::string& p) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         p.copy(a.sun_path, sizeof a.sun_path - 1);
         int s = socket(AF_UNIX, SOCK_STREAM, 0);
         bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
         close(s);
       }},
  };
  const std::string lines = "\t\t\t7\tAl\t5\t0\t0\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.file("student.txt"));
    RunOptions options;
    options.time_limit = std::chrono::seconds(60);  // opening a FIFO would wait for ever
    Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n13\n11\n0\n", options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, gbk(menu() + entry(3) + menu() + not_opened() + menu() +
                                     list_choice(lines) + menu() + screens::farewell())));
  }
}

// The class of "1\n1\n1\n7 Al 5\n" as saving writes it.
const char kSmallFile[] = "1\t1\n           7          Al           5           0           0\n";

// A save keeps what the user set on the file: its permission bits, its owner
// and group.
TEST(ScoreFile, SavingKeepsTheFilesModeAndOwner) {
  SKIP_ON_WINDOWS_BUILD("POSIX permission bits and owners");
  const struct {
    const char* what;
    mode_t mode;
    bool owned_by_nobody;
  } cases[] = {
      {"private", 0600, false},
      {"read-only", 0444, false},
      {"group-readable, executable", 0750, false},
      {"another user's", 0640, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("student.txt");
    write_file(path, gbk(kExampleFile));
    chmod(path.c_str(), c.mode);
    // Only root may give a file away, and only root may keep its owner.
    if (c.owned_by_nobody && (geteuid() != 0 || chown(path.c_str(), 65534, 65534) != 0)) {
      std::cout << "[ skipped  ] " << c.what << ": not root\n";
      continue;
    }
    Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
    EXPECT_TRUE(
        SameBytes(o.out, gbk(menu() + entry(3) + menu() + saved() + menu() + screens::farewell())));
    EXPECT_EQ(o.score_file, kSmallFile);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (c.owned_by_nobody) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
  }
}

// "student.txt" as a symbolic link: a save replaces the file the link leads
// to and keeps the link; the new file goes beside the target, and nothing is
// left in either directory. A link that leads nowhere is not a file to replace.
TEST(ScoreFile, SavingThroughASymbolicLinkReplacesItsTarget) {
  SKIP_ON_WINDOWS_BUILD("symbolic links are POSIX files here");
  const std::string old_file = gbk(kExampleFile);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name -> what it names
  } cases[] = {
      {"a relative link", {{"student.txt", "data/real.txt"}}},
      {"an absolute link", {{"student.txt", "@/data/real.txt"}}},
      {"a link to a link", {{"student.txt", "other.txt"}, {"other.txt", "data/real.txt"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir.file("data"));
    write_file(dir.file("data/real.txt"), old_file);
    chmod(dir.file("data/real.txt").c_str(), 0600);
    for (const auto& [name, target] : c.links)
      fs::create_symlink(target[0] == '@' ? dir.path() + target.substr(1) : target, dir.file(name));
    Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
    EXPECT_TRUE(
        SameBytes(o.out, gbk(menu() + entry(3) + menu() + saved() + menu() + screens::farewell())));
    EXPECT_EQ(read_file(dir.file("data/real.txt")), kSmallFile);
    for (const auto& [name, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name << " is no longer a link";
      std::error_code ignored;
      EXPECT_EQ(fs::read_symlink(dir.file(name), ignored).string(),
                target[0] == '@' ? dir.path() + target.substr(1) : target);
    }
    struct stat st {};
    stat(dir.file("data/real.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::set<std::string> top{"data", "student.txt"};
    if (c.links.size() > 1) top.insert("other.txt");
    EXPECT_EQ(entries(dir), top);
    EXPECT_EQ(entries_of(dir.file("data")), std::set<std::string>{"real.txt"});
  }
}

TEST(ScoreFile, SavingThroughADanglingLinkChangesNothing) {
  SKIP_ON_WINDOWS_BUILD("symbolic links are POSIX files here");
  TempDir dir;
  fs::create_symlink("data/real.txt", dir.file("student.txt"));
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(SameBytes(
      o.out, gbk(menu() + entry(3) + menu() + not_created() + menu() + screens::farewell())));
  EXPECT_TRUE(fs::is_symlink(dir.file("student.txt")));
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

// In a directory that others may write and that has the sticky bit, a link
// that another user planted as "student.txt" is not followed, as the system
// itself would not follow it: neither the save nor the load goes through it,
// and the file it leads to (the user's own, where that other user cannot
// reach) stays byte for byte. The user's own link, and one of the
// directory's owner, are followed as ever.
TEST(ScoreFile, ALinkAnotherUserPlantedWhereOthersMayWriteIsNotFollowed) {
  SKIP_ON_WINDOWS_BUILD("symbolic links are POSIX files here");
  if (auto why = sticky_scene_unavailable(STUDENT_PROGRAM)) GTEST_SKIP() << *why;
  const std::string old_file = gbk(kExampleFile);
  const struct {
    const char* whose;
    uid_t owner;
    bool followed;
  } cases[] = {
      {"another user's", kStickyStranger, false},
      {"the user's own", kStickyUser, true},
      {"the directory owner's", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whose);
    StickyScene scene(old_file);
    scene.plant("student.txt", c.owner);
    Outcome o = run_in(scene.shared, "1\n1\n1\n7 Al 5\n12\n0\n", as_nobody());
    EXPECT_TRUE(
        SameBytes(o.out, gbk(menu() + entry(3) + menu() + (c.followed ? saved() : not_created()) +
                             menu() + screens::farewell())));
    EXPECT_EQ(scene.victim_now(), c.followed ? std::string(kSmallFile) : old_file);
    EXPECT_TRUE(fs::is_symlink(scene.shared.file("student.txt")));
    EXPECT_EQ(entries(scene.shared), std::set<std::string>{"student.txt"});
    EXPECT_EQ(entries(scene.home), std::set<std::string>{"marks.txt"});
  }
  // The load refuses another user's link as a file it cannot open, and the
  // class typed in stays.
  StickyScene scene(old_file);
  scene.plant("student.txt", kStickyStranger);
  Outcome o = run_in(scene.shared, "13\n0\n", as_nobody());
  EXPECT_TRUE(SameBytes(o.out, gbk(menu() + not_opened() + menu() + screens::farewell())));
  EXPECT_EQ(scene.victim_now(), old_file);
}

// A process killed between naming its new file and the rename leaves the
// file behind: the next save beside that file removes it, once no save holds
// it (natively, by its lock; on Windows, by the process that still runs). A
// temporary of a save under way, and any name not exactly of that pattern,
// stays.
TEST(ScoreFile, ASaveRemovesTheTemporariesOfProcessesThatHaveEnded) {
  TempDir dir;
  const std::optional<long> ended = ended_process_number();
  // A process that still runs: one holding another file open.
  write_file(dir.file("held.txt"), "held\n");
  HeldOpen running(dir, "held.txt");
  if (!ended || running.not_held())
    GTEST_SKIP() << "no process number to hand: "
                 << running.not_held().value_or("no process that has ended");
  const std::string dead = std::to_string(*ended);
  const std::string alive = std::to_string(running.process_number());
  const std::string random = ".0123456789abcdef.tmp";
  const std::set<std::string> stale = {"student.txt." + dead + random};
  const std::set<std::string> kept = {
      "student.txt." + alive + random,                  // a save under way elsewhere
      "student.txt." + dead + ".0123456789ABCDEF.tmp",  // not the pattern: upper case
      "student.txt." + dead + ".0123456789abcde.tmp",   // 15 digits
      "student.txt." + dead + random + ".old",          // more after it
      "student.txt.0" + dead + random,                  // a leading zero
      "other.txt." + dead + random,                     // another file's
      "student.txt" + dead + random,                    // no dot
  };
  write_file(dir.file("student.txt"), gbk(kExampleFile));
  for (const std::string& name : stale) write_file(dir.file(name), "left\n");
  for (const std::string& name : kept) write_file(dir.file(name), "kept\n");
  // A save under way holds a lock on its file; natively the test holds it.
  int under_way = -1;
  if (!windows_build()) {
    under_way = open(dir.file("student.txt." + alive + random).c_str(), O_RDONLY);
    ASSERT_GE(under_way, 0);
    ASSERT_EQ(flock(under_way, LOCK_EX), 0);
  }
  // Of the pattern and the process ended, but a link: not a file of a save.
  const std::string link = "student.txt." + dead + ".fedcba9876543210.tmp";
  if (!windows_build()) fs::create_symlink("student.txt", dir.file(link));
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(
      SameBytes(o.out, gbk(menu() + entry(3) + menu() + saved() + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, kSmallFile);
  std::set<std::string> expected = kept;
  expected.insert("student.txt");
  expected.insert("held.txt");
  if (!windows_build()) expected.insert(link);
  EXPECT_EQ(entries(dir), expected);
  for (const std::string& name : kept) EXPECT_EQ(read_file(dir.file(name)), "kept\n") << name;
  if (!windows_build()) {
    EXPECT_TRUE(fs::is_symlink(dir.file(link)));
    close(under_way);
  }
}

// Another program reading "student.txt" (an editor, a backup, a second
// instance) keeps it open, shared for reading, writing and deletion as the
// program's own loads share it: a save still replaces the file, and that
// reader goes on reading the old one whole. (On Windows a rename cannot take
// the name of a file someone holds open; the save puts the new file in its
// place all the same.)
TEST(ScoreFile, ASaveReplacesAFileThatAnotherProgramIsReading) {
  TempDir dir;
  write_file(dir.file("student.txt"), gbk(kExampleFile));
  HeldOpen reader(dir, "student.txt");
  if (reader.not_held()) GTEST_SKIP() << *reader.not_held();
  Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n12\n0\n");
  EXPECT_TRUE(
      SameBytes(o.out, gbk(menu() + entry(3) + menu() + saved() + menu() + screens::farewell())));
  EXPECT_EQ(o.score_file, kSmallFile);
  std::string read = reader.release();
  EXPECT_TRUE(
      SameBytes(windows_build() ? lf_line_ends(read, "the old file") : read, gbk(kExampleFile)))
      << "the reader's file changed under it";
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

// Two instances in one directory, each saving and loading again and again:
// every save and every load succeeds, and every load reads one whole class.
// (On Windows a file open for reading must let another program replace it.)
TEST(ScoreFile, TwoInstancesSavingAndLoadingSideBySide) {
  TempDir dir;
  constexpr int kRounds = 60;
  const struct {
    std::string typed;
    std::string lines;
  } instances[] = {
      {"1\n1\n1\n7 Al 5\n", "\t\t\t7\tAl\t5\t0\t0\n"},
      {"1\n2\n2\n8 Bo 6 7\n9 Cy 8 9\n", "\t\t\t8\tBo\t6\t7\t0\t0\n\t\t\t9\tCy\t8\t9\t0\t0\n"},
  };
  Outcome outcomes[2];
  std::thread others[2];
  for (int k = 0; k < 2; ++k) {
    std::string typed = instances[k].typed;
    for (int i = 0; i < kRounds; ++i) typed += "12\n13\n";
    others[k] = std::thread([&, k, typed] { outcomes[k] = run_in(dir, typed + "0\n"); });
  }
  for (std::thread& t : others) t.join();
  const std::string either[2] = {gbk(loaded(instances[0].lines)), gbk(loaded(instances[1].lines))};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("instance " + std::to_string(k + 1));
    const std::string& out = outcomes[k].out;
    EXPECT_EQ(outcomes[k].status, 0);
    std::size_t saves = 0;
    std::size_t loads = 0;
    for (std::size_t at = 0; (at = out.find(gbk(saved()), at)) != std::string::npos; ++at) ++saves;
    for (const std::string& load : either)
      for (std::size_t at = 0; (at = out.find(load, at)) != std::string::npos; ++at) ++loads;
    EXPECT_EQ(saves, std::size_t{kRounds});
    EXPECT_EQ(loads, std::size_t{kRounds});
    EXPECT_EQ(out.find(gbk(not_opened())), std::string::npos);
    EXPECT_EQ(out.find(gbk("写入student.txt失败")), std::string::npos);
  }
  EXPECT_EQ(entries(dir), std::set<std::string>{"student.txt"});
}

}  // namespace
