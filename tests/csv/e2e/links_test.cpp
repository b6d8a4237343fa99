// SPDX-License-Identifier: MIT
// student-csv in a directory that others may write and that has the sticky
// bit: a link another user planted there is followed neither to read nor to
// write (-o), as the system itself would not follow it; the file it leads to
// stays byte for byte. The user's own link, and the directory owner's, are.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "csv_program.h"
#include "sticky.h"

namespace {

const char kScoreFile[] = "1\t1\n           7          Al           5           5           5\n";
const char kCsvFile[] = "学号,姓名,成绩1\r\n7,Al,5\r\n";

TEST(Links, AnotherUsersLinkWhereOthersMayWriteIsNotFollowed) {
  if (csv_windows_build()) GTEST_SKIP() << "Windows build: symbolic links are POSIX files here";
  if (csv_command().size() > 1)
    GTEST_SKIP() << "a runner starts the command: no copy for user 65534";
  if (auto why = sticky_scene_unavailable(csv_command().back())) GTEST_SKIP() << *why;
  const std::string program = csv_command().back();
  const std::string victim_bytes = "the user's own file\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* planted;  // the name planted in place of a file
    std::string refused;  // what the command says when it is not followed
  } cases[] = {
      {"export's input", {"export"}, "student.txt", "student-csv: student.txt: 无法打开\n"},
      {"export's -o",
       {"export", "-o", "out.csv"},
       "out.csv",
       "student-csv: out.csv: 无法创建新文件，原文件没有改变\n"},
      {"import's input",
       {"import", "--encoding", "utf-8", "-o", "out.txt", "in.csv"},
       "in.csv",
       "student-csv: in.csv: 无法读取\n"},
      {"import's -o",
       {"import", "--encoding", "utf-8", "-o", "student.txt", "in.csv"},
       "student.txt",
       "student-csv: student.txt: 无法创建新文件，原文件没有改变\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uid_t owner : {kStickyStranger, kStickyUser, uid_t{0}}) {
      SCOPED_TRACE("the link's owner: " + std::to_string(owner));
      const bool followed = owner != kStickyStranger;
      StickyScene scene(victim_bytes);
      const std::string name = c.planted;
      // What the command reads, where no link takes its place.
      if (name != "student.txt") write_file(scene.shared.file("student.txt"), kScoreFile);
      if (name != "in.csv") write_file(scene.shared.file("in.csv"), kCsvFile);
      // A link to read through leads to a file that holds what it must.
      const bool input = name == "in.csv" || c.args.size() == 1;
      // What import writes, in the user's own name.
      const std::string made = name == "in.csv" ? "out.txt" : "";
      if (input) write_file(scene.victim, name == "in.csv" ? kCsvFile : kScoreFile);
      const std::string before = scene.victim_now();
      scene.plant(name, owner);
      std::vector<std::string> words{program};
      words.insert(words.end(), c.args.begin(), c.args.end());
      Outcome o = run_as_sticky_user(scene.shared, words);
      if (!followed) {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.refused);
        EXPECT_EQ(scene.victim_now(), before);
      } else {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // Written through the link: the file it leads to is the new one.
        if (!input) {
          EXPECT_NE(scene.victim_now(), before);
        }
      }
      EXPECT_TRUE(std::filesystem::is_symlink(scene.shared.file(name)));
      // No temporary left.
      const std::vector<std::string> names = entries(scene.shared);
      std::set<std::string> expected{"student.txt", "in.csv", name};
      if (followed && !made.empty()) expected.insert(made);
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    }
  }
}

}  // namespace
