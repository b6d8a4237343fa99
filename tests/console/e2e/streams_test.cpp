// SPDX-License-Identifier: MIT
// Standard streams that another program left non-blocking: input that comes
// slowly is waited for, and output that is read slowly waits for room. The
// session must come out exactly as it does from a file to a file.
#include <gtest/gtest.h>

#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

TEST(Streams, NonBlockingPipesHoldTheWholeSession) {
  SKIP_ON_WINDOWS_BUILD("non-blocking pipes are a POSIX matter");
  // Enough output to fill a one-page pipe many times over.
  const std::string typed =
      gbk("1\n3 2\n101 Wang 85 90\n102 张三 60 72.5\n103 Li 99 "
          "100\n3\n11\n2\n10\n4\n8\n102\n12\n13\n0\n");
  Outcome plain = run_program(typed);
  ASSERT_EQ(plain.status, 0);
  ASSERT_TRUE(plain.out.ends_with(gbk(screens::menu() + screens::farewell())));
  const struct {
    const char* what;
    RunOptions::SlowPipes how;
  } cases[] = {
      {"a byte at a time", {1, 1, std::chrono::milliseconds(0)}},
      {"pieces with pauses", {16, 1024, std::chrono::milliseconds(20)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.slow_pipes = c.how;
    options.time_limit = std::chrono::seconds(60);
    TempDir dir;
    Outcome o = run_in(dir, typed, options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, plain.out));
    EXPECT_EQ(o.score_file, plain.score_file);
  }
}

}  // namespace
