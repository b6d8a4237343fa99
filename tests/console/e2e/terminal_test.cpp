// SPDX-License-Identifier: MIT
// On a terminal the program clears the screen, sets the colours and the window
// title with escape sequences, each at its place, and leaves the terminal as
// it found it, also when interrupted; piped output never holds one (the
// byte-for-byte tests of piped sessions show that). A signal that whoever
// started the program ignored stays ignored. Keys are typed only once
// their prompt is on screen, so a prompt left in the output buffer while the
// program waits for the keyboard fails these tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

const std::string kSaveTitle = "\x1b[22;0t";
const std::string kColours = "\x1b[0;97;100m";
const std::string kReset = "\x1b[0m";
const std::string kRestoreTitle = "\x1b[23;0t";
const std::string kClear = "\x1b[H\x1b[2J\x1b[3J";
const std::string kTitle = "\x1b]0;学生成绩管理系统  By Kesvar\a";

// The keys, typed once the screen ends with `prompt` (UTF-8).
Keys at(const std::string& prompt, const std::string& typed) {
  return {gbk(prompt), typed};
}

const std::string kMenuPrompt = "请选择功能（序号）:";

TEST(Terminal, CommandsStandWhereTheScreensNeedThem) {
  SKIP_UNLESS_TERMINAL();
  Outcome o = run_on_terminal({at(kMenuPrompt, "11\n"), at(kMenuPrompt, "1 1 0\n"),
                               at("成绩:\n\t\t\t", "7 Al\n"), at(kMenuPrompt, "14\n"),
                               at(kMenuPrompt, "0\n")});
  EXPECT_EQ(o.status, 0);
  using namespace screens;
  const std::string title_menu = kTitle + menu();
  std::string expected = kSaveTitle + kColours +           // once, at start
                         title_menu + kClear + "\n\n\n" +  // choice 11
                         title_menu + kClear + entry_heading() + indent + indent +   // choice 1
                         kClear +                                                    // after entry
                         title_menu + kClear + invalid() +                           // choice 14
                         title_menu + kClear + farewell() + kReset + kRestoreTitle;  // choice 0
  EXPECT_TRUE(SameBytes(o.out, gbk(expected)));
}

// Interrupted from the keyboard, at the menu or halfway through an entry, the
// program gives the terminal back its colours and title and ends by the
// signal, as the shell expects of an interrupted program.
TEST(Terminal, AnInterruptionLeavesTheTerminalAsItWasFound) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  const std::string start = kSaveTitle + kColours + kTitle + menu();
  const struct {
    const char* what;
    std::vector<Keys> session;
    int signal;
    std::string shown;
  } cases[] = {
      {"Ctrl-C at the menu", {at(kMenuPrompt, "\x03")}, SIGINT, start},
      {"Ctrl-C in the entry",
       {at(kMenuPrompt, "1 2 1\n"), at("成绩:\n\t\t\t", "7 Al\n"),
        at("成绩:\n\t\t\t\t\t\t\t\t\t", "\x03")},
       SIGINT,
       start + kClear + entry_heading() + indent + indent + indent},
      {"Ctrl-\\ at the menu", {at(kMenuPrompt, "\x1c")}, SIGQUIT, start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = run_on_terminal(c.session);
    EXPECT_EQ(o.signal, c.signal);
    EXPECT_TRUE(SameBytes(o.out, gbk(c.shown + kReset + kRestoreTitle)));
  }
}

// Ended at the menu by a signal from another process (kill, a batch system's
// time limit, the hang-up of a closed terminal window): the same, for every
// signal that ends a process.
TEST(Terminal, ASignalFromElsewhereLeavesTheTerminalAsItWasFound) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  const std::string start = kSaveTitle + kColours + kTitle + menu();
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                     SIGPWR, SIGRTMIN, SIGRTMAX - 1}) {
    SCOPED_TRACE(strsignal(signal));
    Outcome o = run_on_terminal({{gbk(kMenuPrompt), "", signal}});
    EXPECT_EQ(o.signal, signal);
    EXPECT_TRUE(SameBytes(o.out, gbk(start + kReset + kRestoreTitle)));
  }
}

// Ctrl-Z at the menu: before the program stops, the terminal gets back its
// colours and title; continued (fg), the program pushes the title, sets its
// colours and title again as at start, and the session goes on. Under a
// runner that does not stop the program for its own SIGTSTP, it goes on at
// once: there only the order of the bytes is asked, not the stop.
TEST(Terminal, CtrlZGivesTheTerminalBackUntilTheProgramIsContinued) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  const std::string start = kSaveTitle + kColours + kTitle + menu();
  const std::string dressed = kSaveTitle + kColours + kTitle;
  std::vector<Keys> session = {at(kMenuPrompt, "\x1a")};
  if (auto why = own_stop_unseen())
    std::cout << "[   NOTE   ] the stop itself is not checked: " << *why << "\n";
  else
    session.push_back({gbk(start + kReset + kRestoreTitle), "", SIGCONT});
  session.push_back({gbk(start + kReset + kRestoreTitle + dressed), "11\n"});
  session.push_back(at(kMenuPrompt, "0\n"));
  Outcome o = run_on_terminal(session, std::nullopt, true);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(
      SameBytes(o.out, gbk(start + kReset + kRestoreTitle + dressed + kClear + "\n\n\n" + kTitle +
                           menu() + kClear + farewell() + kReset + kRestoreTitle)));
}

// Every signal that would end the program, started ignored (as nohup starts
// it with the hang-up ignored, or a shell a background job with Ctrl-C and
// Ctrl-\): sent while the program waits at the menu, it changes nothing, and
// the session goes on to its end. (Not SIGRTMAX: valgrind, which the memory
// check runs the program under, keeps that one for itself.)
TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  SKIP_ON_WINDOWS_BUILD("POSIX signals");
  using namespace screens;
  const std::string shown = menu() + entry_heading() + indent + indent + indent + menu() +
                            "\n\n\n" + sep + "\t\t\t7\tAl\t5\t0\t0\n" + sep + menu() + farewell();
  for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX - 1}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    RunOptions options;
    options.ignored_signals = {signal};
    options.input_later = "11\n0\n";
    bool sent = false;
    options.meanwhile = [&](pid_t pid) {
      // Blocked reading its input, so past its start.
      sent = waiting_for_input(pid) && kill(pid, signal) == 0;
    };
    Outcome o = run_in(dir, "1\n1\n1\n7 Al 5\n", options);
    EXPECT_TRUE(sent) << "the program never waited at the menu";
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, gbk(shown)));
  }
}

}  // namespace
