// SPDX-License-Identifier: MIT
// Large and hostile inputs to the built program: it must end well, in bounded
// time, with memory near the size of what it holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace screens;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // ASan's red zones and quarantine swell the heap
#else
constexpr bool kSanitized = false;
#endif

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The entry of a class of n records of three courses, as typed: choice 1,
// the counts, then one record a line.
std::string million_typed(int n) {
  std::string typed = "1\n" + std::to_string(n) + " 3\n";
  typed.reserve(40u * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    typed += std::to_string(i) + " S" + std::to_string(i % 99991) + " " + std::to_string(i % 101) +
             " 72.5 -3\n";
  return typed;
}

std::size_t count_lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A class of a million records, typed through a pipe, saved, loaded back
// (which shows it), and released at the end: the memory it takes stays near
// the size of the records, the loaded class and the one it replaces together.
TEST(Stress, AMillionRecordsEnteredSavedAndLoaded) {
  constexpr int kStudents = 1000000;
  std::string typed = million_typed(kStudents);
  typed += "12\n13\n0\n";

  auto start = std::chrono::steady_clock::now();
  Outcome o = run_program(typed);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(ends_with(o.out, gbk(menu() + farewell())));
  EXPECT_NE(o.out.find(gbk("\t\t\t输出成功!\n")), std::string::npos);

  // The file: the header and a line per record, the last one whole.
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_EQ(o.score_file->substr(0, 10), "1000000\t3\n");
  EXPECT_EQ(count_lines(*o.score_file), kStudents + 1u);
  std::string last_line;
  for (std::string field :
       {std::string("999999"), "S" + std::to_string(999999 % 99991), std::to_string(999999 % 101),
        std::string("72"), std::string("-3"), std::string("0"), std::string("0")})
    last_line += std::string(12 - field.size(), ' ') + field;
  EXPECT_TRUE(ends_with(*o.score_file, last_line + "\n"));

  // The load's listing: a separator, a line per record in file order, a separator.
  std::string first = "\t\t\t0\tS0\t0\t72\t-3\t0\t0\n";
  std::string last = "\t\t\t999999\tS" + std::to_string(999999 % 99991) + "\t" +
                     std::to_string(999999 % 101) + "\t72\t-3\t0\t0\n";
  std::size_t at = o.out.find(gbk("\t\t\t输入成功!\n") + gbk(sep) + first);
  ASSERT_NE(at, std::string::npos);
  std::size_t end = o.out.find(last + gbk(sep), at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(count_lines(o.out.substr(at, end + last.size() - at)), kStudents + 2u);

  // 56-byte records in 64-byte heap blocks: 64 MB for each class.
  std::cout << "[ figures  ] a million records entered, saved, loaded: peak "
            << o.peak_memory_kb / 1024 << " MB, "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  if (!kSanitized) {
    EXPECT_LT(o.peak_memory_kb, 200 * 1024);
  }
}

// A "student.txt" of 100 MB of random bytes is refused, and the class in
// memory stays. So is one whose header promises more records than the 100 MB
// of whole records that follow it: they are read, and released again.
TEST(Stress, AHundredMegabyteScoreFileIsRefused) {
  constexpr std::size_t kSize = 100u << 20;
  std::string records = "2000000000\t3\n";
  records.reserve(kSize + 100);
  for (int i = 0; records.size() < kSize; ++i)
    records += "           " + std::to_string(i % 10) + "        Name          85          90" +
               "          78         253          84\n";
  const std::pair<const char*, std::string> files[] = {{"random bytes", random_bytes(kSize, 4)},
                                                       {"records short of the promise", records}};
  // A class in memory before the load, listed after it.
  const std::string typed = "1 1 1 5 Old 70\n13\n11\n0\n";
  const std::string after = "\n\n\n" + sep + "\t\t\t5\tOld\t70\t0\t0\n" + sep + menu() + farewell();
  for (const auto& [kind, file] : files) {
    SCOPED_TRACE(kind);
    TempDir dir;
    write_file(dir.file("student.txt"), file);
    auto start = std::chrono::steady_clock::now();
    Outcome o = run_in(dir, typed);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(ends_with(o.out, gbk("\t\t\t读取student.txt失败\n" + menu() + after)))
        << readable(o.out.substr(o.out.size() > 4000 ? o.out.size() - 4000 : 0));
    EXPECT_EQ(o.score_file->size(), file.size()) << "a load changed the file";
    std::cout << "[ figures  ] 100 MB score file of " << kind << ": peak "
              << o.peak_memory_kb / 1024 << " MB, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    if (!kSanitized) {
      EXPECT_LT(o.peak_memory_kb, 200 * 1024);
    }
  }
}

// Ten megabytes of garbage at the menu: every value it forms is taken or
// refused, and the end of input ends the program as choice 0 does. Random
// bytes soon hold a 0 that quits, so the other kinds hold no digit 0: the
// program must wade through all ten megabytes.
TEST(Stress, TenMegabytesOfGarbageAtTheMenu) {
  constexpr std::size_t kSize = 10u << 20;
  std::string random = random_bytes(kSize, 1);
  std::string no_zero = random_bytes(kSize, 2);
  for (char& c : no_zero)
    if (c == '0') c = '7';
  // Tokens that each reach somewhere: choices, counts, numbers, names, scores.
  const char* words[] = {
      "1",    "2",  "3",    "4",  "5",           "6",    "7", "8",        "9",
      "11",   "13", "-5",   "+7", "99999999999", "7.5e", "x", "\xd5\xc5", "abcdefghijklmn",
      "1e39", "\n", "\r\n", "\t", "2e",          ".",    "-"};
  std::mt19937 gen(3);
  std::string tokens;
  while (tokens.size() < kSize) {
    tokens += words[gen() % std::size(words)];
    tokens += ' ';
  }
  const std::pair<const char*, const std::string*> kinds[] = {
      {"random bytes", &random}, {"random bytes without 0", &no_zero}, {"random tokens", &tokens}};
  for (const auto& [kind, input] : kinds) {
    SCOPED_TRACE(kind);
    // A reader stuck on the garbage is killed, and the test failed, past the
    // guard; how fast it goes is the benchmarks' to say.
    TempDir dir;
    RunOptions options;
    options.time_limit = std::chrono::seconds(60);
    auto start = std::chrono::steady_clock::now();
    Outcome o = run_in(dir, *input, options);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(ends_with(o.out, gbk(farewell())));
    std::cout << "[ figures  ] 10 MB of " << kind << ": peak " << o.peak_memory_kb / 1024 << " MB, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, "
              << o.out.size() / 1024 << " KiB shown\n";
  }
}

// A number of 200 million digits, at the menu and as a score, read with
// memory capped far below its length: the reader keeps only what it needs.
TEST(Stress, ANumberOfAnyLengthCostsNoMemory) {
  constexpr std::size_t kDigits = 200u << 20;
  const struct {
    const char* what;
    std::string typed;
    std::string shown;
  } cases[] = {
      {"a choice beyond 32 bits", std::string(kDigits, '7') + "\n0\n",
       menu() + invalid() + menu() + farewell()},
      {"a score of 0.000...1", "1 1 1 5 Al 0." + std::string(kDigits, '0') + "1\n11\n0\n",
       menu() + entry_heading() + indent + indent + indent + menu() + "\n\n\n" + sep +
           "\t\t\t5\tAl\t0\t0\t0\n" + sep + menu() + farewell()},
  };
  RunOptions capped;
  capped.memory_limit_mb = 64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Outcome o = run_in(dir, c.typed, capped);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, gbk(c.shown)));
    std::cout << "[ figures  ] " << c.what << " of 200 M digits: peak " << o.peak_memory_kb / 1024
              << " MB\n";
  }
}

namespace fs = std::filesystem;

// The screens of choices 11 and 12 and of a load (UTF-8).
std::string listing_choice(const std::string& record_lines) {
  return "\n\n\n" + (record_lines.empty() ? "" : sep + record_lines + sep);
}
const std::string kSaved = "\n\n\n" + sep + "\t\t\t输出成功!\n" + sep;
const std::string kNotWritten = "\n\n\n" + sep + "\t\t\t写入student.txt失败\n";
const std::string kNotCreated = "\n\n\n" + sep + "\t\t\t打开student.txt失败\n";
const std::string kOutOfMemory = "\t\t\t内存不足!\n";

// An old class on disk, which a save that fails must leave as it is.
const std::string kOldFile = "1\t1\n           5         Old          70           0           0\n";

// A class of `n` students of one course: what is typed for it, the lines of
// its listing and the file that saving it writes.
struct Class {
  std::string typed;
  std::string lines;
  std::string file;
};

Class one_course_class(int n) {
  Class c;
  c.typed = "1\n" + std::to_string(n) + " 1\n";
  c.file = std::to_string(n) + "\t1\n";
  for (int i = 1; i <= n; ++i) {
    std::string num = std::to_string(i);
    std::string name = "S" + std::to_string(i % 997);
    std::string score = std::to_string(i % 101);
    c.typed += num + " " + name + " " + score + "\n";
    c.lines += "\t\t\t" + num + "\t" + name + "\t" + score + "\t0\t0\n";
    for (const std::string& field : {num, name, score, std::string("0"), std::string("0")})
      c.file += std::string(12 - field.size(), ' ') + field;
    c.file += "\n";
  }
  return c;
}

// Address space capped at sizes around what a class of 200,000 records needs
// (the program alone takes about 6 MB): the program never aborts, whatever
// the cap. An entry either keeps the whole class or says "内存不足!" and keeps
// none of it, and none of its values is read as a menu choice; a save leaves
// the old file or the whole new one; a load either takes the whole file or
// refuses it, and the class in memory stays.
TEST(Stress, AClassNearTheMemoryLimit) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves far more address space than the caps";
  constexpr int kStudents = 200000;
  const Class c = one_course_class(kStudents);
  std::string typed_entry = screens::entry_heading();
  for (int i = 0; i < 3 * kStudents; ++i) typed_entry += indent;
  const std::string shown_entry = gbk(menu() + typed_entry);
  std::set<std::string> seen;
  for (long cap = 6; cap <= 30; cap += 2) {
    SCOPED_TRACE("address space of " + std::to_string(cap) + " MB");
    RunOptions options;
    options.memory_limit_mb = cap;
    options.time_limit = std::chrono::seconds(60);
    {
      // Entry, listing, save.
      TempDir dir;
      write_file(dir.file("student.txt"), kOldFile);
      Outcome o = run_in(dir, gbk(c.typed + "11\n12\n0\n"), options);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.signal, 0);
      // Every outcome that may be right, with the file it leaves.
      std::vector<std::pair<std::string, std::string>> outcomes;
      for (bool kept : {true, false}) {
        std::string after_entry =
            kept ? menu() + listing_choice(c.lines) : kOutOfMemory + menu() + listing_choice("");
        std::string new_file = kept ? c.file : "0\t0\n";
        for (const auto& [save, file] :
             {std::pair{kSaved, new_file}, {kNotWritten, kOldFile}, {kNotCreated, kOldFile}})
          outcomes.emplace_back(
              shown_entry + gbk(after_entry + menu() + save + menu() + farewell()), file);
      }
      bool matched = false;
      for (const auto& [shown, file] : outcomes) {
        if (o.out != shown) continue;
        matched = true;
        EXPECT_EQ(o.score_file, file);
        seen.insert(o.out.find(gbk(kOutOfMemory)) == std::string::npos ? "entry kept"
                                                                       : "entry refused");
      }
      if (!matched) {
        // The nearest: the same first screens.
        bool refused =
            o.out.compare(shown_entry.size(), gbk(kOutOfMemory).size(), gbk(kOutOfMemory)) == 0;
        EXPECT_TRUE(SameBytes(o.out, outcomes[refused ? 3 : 0].first));
      }
    }
    {
      // A load over a class in memory, then the listing.
      TempDir dir;
      write_file(dir.file("student.txt"), c.file);
      const std::string old_lines = "\t\t\t5\tOld\t70\t0\t0\n";
      Outcome o = run_in(dir, "1 1 1 5 Old 70\n13\n11\n0\n", options);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.signal, 0);
      const std::string start =
          menu() + screens::entry_heading() + indent + indent + indent + menu();
      const std::string loaded = gbk(start + "\t\t\t输入成功!\n" + sep) + c.lines +
                                 gbk(sep + menu() + listing_choice(c.lines) + menu() + farewell());
      const std::string refused = gbk(start + "\t\t\t读取student.txt失败\n" + menu() +
                                      listing_choice(old_lines) + menu() + farewell());
      const std::string early = gbk(start + kOutOfMemory);
      if (o.out == loaded) {
        seen.insert("load taken");
      } else if (o.out == refused) {
        seen.insert("load refused");
      } else if (!o.out.starts_with(early)) {
        // Too little memory even for the small class: refused at entry, then a load.
        EXPECT_TRUE(
            SameBytes(o.out, o.out.find(gbk("输入成功")) != std::string::npos ? loaded : refused));
      }
      EXPECT_EQ(o.score_file, c.file) << "a load changed the file";
    }
  }
  // The caps reach both sides of what the class needs.
  EXPECT_EQ(seen,
            (std::set<std::string>{"entry kept", "entry refused", "load taken", "load refused"}));
}

// The names in `dir` and the files that process `pid` holds open there: once
// either holds more than "student.txt", a save is under way.
bool save_under_way(const std::string& dir, pid_t pid) {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(dir, ignored))
    if (e.path().filename() != "student.txt") return true;
  // An unnamed temporary file shows only among the open files.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored))
    if (fs::read_symlink(fd.path(), ignored).string().starts_with(dir + "/")) return true;
  return false;
}

// A signal that ends the program while it saves a large class: the old file
// stays byte for byte, no temporary file is left, and the program ends by
// that signal. Every signal whose default action ends a process and that
// another process, the terminal or a limit sends. (The suite runs against a
// build of each save path: the unnamed temporary file, and the named one of
// `scripts/test --portable`.)
struct Ending {
  int signal;
  const char* name;
};

void PrintTo(const Ending& ending, std::ostream* os) {
  *os << "SIG" << ending.name;
}

class SignalMidSave : public ::testing::TestWithParam<Ending> {};

TEST_P(SignalMidSave, LeavesNothingBehind) {
  const int signal = GetParam().signal;
  static const std::string typed = million_typed(1000000) + "12\n0\n";
  TempDir dir;
  write_file(dir.file("student.txt"), kOldFile);
  bool caught = false;
  RunOptions options;
  options.meanwhile = [&](pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + hang_guard();
    while (!caught && std::chrono::steady_clock::now() < deadline) {
      if (save_under_way(dir.path(), pid)) {
        kill(pid, signal);
        caught = true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  Outcome o = run_in(dir, typed, options);
  ASSERT_TRUE(caught) << "no save seen under way";
  EXPECT_EQ(o.signal, signal);
  EXPECT_EQ(o.score_file, kOldFile);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, std::set<std::string>{"student.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalMidSave,
    ::testing::Values(Ending{SIGINT, "INT"}, Ending{SIGTERM, "TERM"}, Ending{SIGHUP, "HUP"},
                      Ending{SIGQUIT, "QUIT"}, Ending{SIGUSR1, "USR1"}, Ending{SIGUSR2, "USR2"},
                      Ending{SIGALRM, "ALRM"}, Ending{SIGVTALRM, "VTALRM"}, Ending{SIGPROF, "PROF"},
                      Ending{SIGXCPU, "XCPU"}, Ending{SIGIO, "IO"}, Ending{SIGPWR, "PWR"},
                      Ending{SIGSTKFLT, "STKFLT"}, Ending{SIGRTMIN, "RTMIN"},
                      Ending{SIGRTMIN + 5, "RTMIN_5"}, Ending{SIGRTMAX, "RTMAX"}),
    [](const ::testing::TestParamInfo<Ending>& ending) { return std::string(ending.param.name); });

}  // namespace
