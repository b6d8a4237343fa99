// SPDX-License-Identifier: MIT
// student-report in a directory that others may write and that has the
// sticky bit: a link another user planted there is followed neither to read
// the score file nor to write the report (-o), as the system itself would
// not follow it; the file it leads to stays byte for byte. The user's own
// link, and the directory owner's, are.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "report_program.h"
#include "sticky.h"

namespace {

const char kScoreFile[] = "1\t1\n           7          Al           5           5           5\n";

TEST(Links, AnotherUsersLinkWhereOthersMayWriteIsNotFollowed) {
  if (report_windows_build()) GTEST_SKIP() << "Windows build: symbolic links are POSIX files here";
  if (report_command().size() > 1)
    GTEST_SKIP() << "a runner starts the command: no copy for user 65534";
  if (auto why = sticky_scene_unavailable(report_command().back())) GTEST_SKIP() << *why;
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* planted;
    std::string refused;
  } cases[] = {
      {"the score file",
       {"-o", "out.html"},
       "student.txt",
       "student-report: student.txt: 无法打开\n"},
      {"the report",
       {},
       "report.html",
       "student-report: report.html: 无法创建新文件，原报告没有改变\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uid_t owner : {kStickyStranger, kStickyUser, uid_t{0}}) {
      SCOPED_TRACE("the link's owner: " + std::to_string(owner));
      const bool followed = owner != kStickyStranger;
      const std::string name = c.planted;
      const bool input = name == "student.txt";
      StickyScene scene(input ? kScoreFile : "the user's own file\n");
      if (!input) write_file(scene.shared.file("student.txt"), kScoreFile);
      const std::string before = scene.victim_now();
      scene.plant(name, owner);
      std::vector<std::string> words{report_command().back()};
      words.insert(words.end(), c.args.begin(), c.args.end());
      Outcome o = run_as_sticky_user(scene.shared, words);
      std::set<std::string> expected{"student.txt", name};
      if (!followed) {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.refused);
        EXPECT_EQ(scene.victim_now(), before);
      } else {
        EXPECT_EQ(o.status, 0) << o.err;
        if (input) {
          expected.insert("out.html");
        } else {
          EXPECT_EQ(scene.victim_now().rfind("<!DOCTYPE html>", 0), 0u);
        }
      }
      EXPECT_TRUE(std::filesystem::is_symlink(scene.shared.file(name)));
      const std::vector<std::string> names = names_in(scene.shared);
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);  // no temporary
    }
  }
}

}  // namespace
