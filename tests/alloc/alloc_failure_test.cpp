// SPDX-License-Identifier: MIT
// Records that cannot be allocated. Every record comes from the nothrow
// operator new (new_record); this executable replaces it with one that a test
// can make fail, and keeps a table of the blocks it handed out that are still
// live, so a test sees which records were released.
//
// When a record cannot be allocated, the records the operation had built are
// released and the previous list and counts stay: a load is refused, an entry
// reads the rest of its class without keeping it and says it is out of memory.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

#include "capture.h"
#include "gbk.h"
#include "lists.h"
#include "program.h"
#include "screens.h"
#include "student.h"

namespace {

// The nothrow allocations still live, with their sizes. Fixed-size, so that
// keeping it allocates nothing.
constexpr int kSlots = 4096;
void* live[kSlots];
std::size_t live_size[kSlots];
int live_count = 0;

// The live allocations of a record's size: the records not yet released.
int live_records() {
  return static_cast<int>(std::count(live_size, live_size + live_count, sizeof(Student)));
}

// Allocations from now on that succeed before they fail; negative: no limit.
long successes_left = -1;

void forget(void* p) {
  for (int i = 0; i < live_count; ++i) {
    if (live[i] == p) {
      --live_count;
      live[i] = live[live_count];
      live_size[i] = live_size[live_count];
      return;
    }
  }
}

// Makes the nothrow allocation after the next `n` fail, and all that follow.
struct FailAfter {
  explicit FailAfter(long n) { successes_left = n; }
  ~FailAfter() { successes_left = -1; }
};

}  // namespace

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (successes_left == 0) return nullptr;
  if (successes_left > 0) --successes_left;
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p != nullptr && live_count < kSlots) {
    live[live_count] = p;
    live_size[live_count++] = n;
  }
  return p;
}

// The rest of the family, on the same heap, so that every delete matches.
void* operator new(std::size_t n) {
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  forget(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using namespace screens;

std::string listing(const std::string& lines) {
  return "\n\n\n" + sep + lines + sep;
}

TEST(OutOfMemory, AnEntryThatCannotAllocateLeavesTheClassAndCounts) {
  // The first class (one record, one course) is entered in full; the second
  // (of two courses) finds no memory for one of its records. Its values are
  // read all the same (a prompt for each) and kept nowhere, so none reaches
  // the menu; then it says so. The program goes on, and lists the first class
  // as it was.
  const struct {
    const char* what;
    const char* second_class;
    int students;
    long fail_after;  // the old record, then this many of the second class's
  } cases[] = {
      {"three students, the first record", "1 3 2\n77 Zed 55 66\n78 Yu 56 67\n79 Xi 57 68\n", 3, 1},
      {"three students, the second record", "1 3 2\n77 Zed 55 66\n78 Yu 56 67\n79 Xi 57 68\n", 3,
       2},
      {"one student, its only record", "1 1 2\n77 Zed 55 66\n", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string second_entry = entry_heading();
    for (int i = 0; i < c.students * 4; ++i) second_entry += screens::indent;
    const std::string expected = menu() + entry_heading() + screens::indent + screens::indent +
                                 screens::indent + menu() + second_entry + "\t\t\t内存不足!\n" +
                                 menu() + listing("\t\t\t5\tOld\t70\t0\t0\n") + menu() + farewell();
    Console console("1 1 1 5 Old 70\n" + std::string(c.second_class) + "11\n0\n");
    {
      FailAfter limit(c.fail_after);
      ASSERT_EQ(run_program(), 0);
    }
    EXPECT_EQ(live_count, 0) << "records left behind";
    EXPECT_TRUE(SameBytes(console.output(), gbk(expected)));
  }
}

// The end of input after an entry ran out of memory abandons the entry as
// ever: the records it had built are released once, at the failure, and no
// line about memory is shown; the menu then meets the end and quits.
TEST(OutOfMemory, TheInputEndingAfterTheFailureReleasesNothingTwice) {
  const std::string second_class = "1 4 1\n77 Zed 55\n78 Yu 56\n79 Xi 57\n80 Wu";
  for (long built : {1L, 2L, 3L}) {  // records of the second class built before the failure
    SCOPED_TRACE(built);
    Console console("1 1 1 5 Old 70\n" + second_class);
    {
      FailAfter limit(1 + built);  // the old record, then these
      ASSERT_EQ(run_program(), 0);
    }
    EXPECT_EQ(live_count, 0) << "records left behind";
    std::string shown = menu() + entry_heading();
    for (int i = 0; i < 3; ++i) shown += screens::indent;
    shown += menu() + entry_heading();
    for (int i = 0; i < 4 * 3; ++i) shown += screens::indent;  // the last read meets the end
    EXPECT_TRUE(SameBytes(console.output(), gbk(shown + menu() + farewell())));
  }
}

// The screen on a pseudo-terminal for the length of a scope, so that the
// terminal commands are written as on a user's terminal, and the keyboard
// typed in; what the terminal receives is read as it comes.
class TerminalScreen {
 public:
  explicit TerminalScreen(std::string typed)
      : saved_screen_(std::move(screen())), saved_keyboard_(std::move(keyboard())) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios t;
    tcgetattr(slave_, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
    tcsetattr(slave_, TCSANOW, &t);
    screen() = Writer::to_fd(slave_);
    keyboard() = Reader::from_string(std::move(typed));
    keyboard().flush_first = &screen();
    reader_ = std::thread([this] {
      char buf[4096];
      for (long n; (n = read(master_, buf, sizeof buf)) > 0;)
        received_.append(buf, static_cast<std::size_t>(n));
    });
  }
  ~TerminalScreen() {
    finish();
    screen() = std::move(saved_screen_);
    keyboard() = std::move(saved_keyboard_);
  }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Everything the terminal received; the screen is closed after it.
  std::string received() {
    finish();
    return received_;
  }

 private:
  void finish() {
    if (slave_ < 0) return;
    screen().flush();
    close(slave_);  // the reader then meets the end
    slave_ = -1;
    if (reader_.joinable()) reader_.join();
    close(master_);
  }

  Writer saved_screen_;
  Reader saved_keyboard_;
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::string received_;
};

// On a terminal, an entry that could not be kept leaves its message on the
// screen: the next menu follows it without a clear, where a kept entry has one.
TEST(OutOfMemory, TheMessageStaysOnTheTerminal) {
  namespace t = screens::terminal;
  const std::string title_menu = t::title + menu();
  const std::string expected =
      t::save_title + t::colours + title_menu + t::clear + entry_heading() + screens::indent +
      screens::indent + screens::indent + t::clear +  // the kept class
      title_menu + t::clear + entry_heading() + screens::indent + screens::indent +
      screens::indent + screens::indent + "\t\t\t内存不足!\n" +      // no clear here
      title_menu + t::clear + listing("\t\t\t5\tOld\t70\t0\t0\n") +  // the old class
      title_menu + t::clear + farewell() + t::reset + t::restore_title;
  std::string received;
  {
    TerminalScreen terminal("1 1 1 5 Old 70\n1 1 2\n77 Zed 55 66\n11\n0\n");
    FailAfter limit(1);  // the old record alone
    ASSERT_EQ(run_program(), 0);
    received = terminal.received();
  }
  EXPECT_EQ(live_count, 0) << "records left behind";
  EXPECT_TRUE(SameBytes(received, gbk(expected)));
}

TEST(OutOfMemory, ConstructFunctionsReleaseWhatTheyBuilt) {
  for (long fail_after : {0L, 1L, 5L}) {
    SCOPED_TRACE(fail_after);
    {
      FailAfter limit(fail_after);
      EXPECT_EQ(Constuct1(10, 3), nullptr);
    }
    EXPECT_EQ(live_count, 0);
    {
      std::string typed;
      for (int i = 0; i < 10; ++i) typed += std::to_string(i) + " N" + std::to_string(i) + " 1\n";
      Console console(typed);
      FailAfter limit(fail_after);
      EXPECT_EQ(Constuct(10, 1), nullptr);
    }
    EXPECT_EQ(live_count, 0);
  }
}

// A load that finds no memory for a record is refused like a file that does
// not hold what it promises; the class in memory and its counts stay.
TEST(OutOfMemory, ALoadThatCannotAllocateLeavesTheClass) {
  TempDir dir;
  write_file(dir.file("student.txt"), "3\t2\n1 A 10 20 30 15\n2 B 10 20 30 15\n3 C 10 20 30 15\n");
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  for (long fail_after : {1L, 2L, 3L}) {
    SCOPED_TRACE(fail_after);
    Console console("1 1 1 5 Old 70\n13\n11\n0\n");
    {
      FailAfter limit(fail_after);  // the old record, then none to three of the file's
      ASSERT_EQ(run_program(), 0);
    }
    EXPECT_EQ(live_count, 0) << "records left behind";
    std::string out = console.output();
    EXPECT_NE(out.find(gbk("\t\t\t读取student.txt失败\n" + menu() +
                           listing("\t\t\t5\tOld\t70\t0\t0\n") + menu() + farewell())),
              std::string::npos)
        << readable(out);
  }
  // With memory enough, the same file loads.
  Console console("13\n0\n");
  ASSERT_EQ(run_program(), 0);
  EXPECT_NE(console.output().find(gbk("\t\t\t输入成功!\n")), std::string::npos);
  std::filesystem::current_path(here);
}

// A load that replaces the class releases the old one: after entries, saves
// and loads that each replace the class, no record outlives the quit.
TEST(Records, ALoadReleasesTheClassItReplaces) {
  TempDir dir;
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  {
    // Two records entered and saved, then loaded back over themselves twice;
    // then a class of three entered over them, and loaded over in turn.
    Console console("1 2 1 1 A 10 2 B 20\n12\n13\n13\n1 3 1 1 A 1 2 B 2 3 C 3\n13\n0\n");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(console.output().find(gbk("失败")), std::string::npos) << readable(console.output());
  }
  EXPECT_EQ(live_records(), 0) << "records left behind";
  std::filesystem::current_path(here);
}

TEST(OutOfMemory, OrderingsNeedNoMemory) {
  TestList list{{3, "c", {}, 30}, {1, "a", {}, 10}, {2, "b", {}, 20}};
  FailAfter none(0);
  Student* head = dscdbyscore(list.head, 3);
  ASSERT_TRUE(IsChain(head, 3));
  EXPECT_EQ(head->sum, 30);
  head = ascdbyscore(head, 3);
  ASSERT_TRUE(IsChain(head, 3));
  EXPECT_EQ(head->sum, 10);
  head = Sortingname(head, 3);
  ASSERT_TRUE(IsChain(head, 3));
  EXPECT_STREQ(head->name, "a");
  head = Sortingnum(Sortingname(dscdbyscore(head, 3), 3));
  ASSERT_TRUE(IsChain(head, 3));
  EXPECT_EQ(head->num, 1);
  list.head = head;  // released by the list, whatever its order
}

}  // namespace
