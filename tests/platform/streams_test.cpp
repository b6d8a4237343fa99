// SPDX-License-Identifier: MIT
// The reads and writes of a descriptor through the platform layer: a call
// that a signal interrupts (EINTR) is made again until it is not; any other
// failure is the caller's at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// What the table's read or write answers, a call at a time: an errno to fail
// with, and once they are used up, every byte asked for.
std::vector<int> answers;
std::size_t calls = 0;

long answer(std::size_t n) {
  const int error = calls < answers.size() ? answers[calls] : 0;
  ++calls;
  if (error == 0) return static_cast<long>(n);
  errno = error;
  return -1;
}

long answered_read(int, void*, std::size_t n) {
  return answer(n);
}

long answered_write(int, const void*, std::size_t n) {
  return answer(n);
}

struct Case {
  const char* name;
  std::vector<int> answers;
  bool done;  // every byte, or -1
  std::size_t calls;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"AtOnce", {}, true, 1},
    {"OneInterruption", {EINTR}, true, 2},
    {"ThreeInterruptions", {EINTR, EINTR, EINTR}, true, 4},
    {"AnotherError", {EIO}, false, 1},
    {"InterruptedThenAnotherError", {EINTR, ENOSPC}, false, 2},
};

class InterruptedCalls : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds_), 0);  // descriptors of no standard stream
    answers = GetParam().answers;
    calls = 0;
    platform_save_calls().read = answered_read;
    platform_save_calls().write = answered_write;
  }
  void TearDown() override {
    platform_save_calls() = saved_;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  PlatformSaveCalls saved_ = platform_save_calls();
  int fds_[2] = {-1, -1};
};

TEST_P(InterruptedCalls, ReadRetriedOnlyWhenInterrupted) {
  char data[8];
  const long got = platform_read(fds_[0], data, sizeof data);
  EXPECT_EQ(got, GetParam().done ? static_cast<long>(sizeof data) : -1);
  EXPECT_EQ(calls, GetParam().calls);
}

TEST_P(InterruptedCalls, WriteRetriedOnlyWhenInterrupted) {
  const std::string data = "12 lines";
  const long put = platform_write(fds_[1], data.data(), data.size());
  EXPECT_EQ(put, GetParam().done ? static_cast<long>(data.size()) : -1);
  EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Table, InterruptedCalls, ::testing::ValuesIn(kCases));

}  // namespace
