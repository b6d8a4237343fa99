// SPDX-License-Identifier: MIT
// In a UTF-8 locale the program speaks UTF-8 at its edges: every screen is
// the C locale's screen converted, what is typed in UTF-8 is stored as GBK,
// on a terminal, a pipe or a file alike, as it goes; and it still keeps its
// promises there (signals, Ctrl-Z, limits). A character GBK cannot hold and a
// broken byte are read as "?", and standard error says once on which input
// line the first of them was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

const std::string kUtf8 = "C.UTF-8";
const std::string kMenuPrompt = "请选择功能（序号）:";

// A class with Chinese names, listed, ordered by name, searched by name,
// saved and loaded back (UTF-8, as typed in a UTF-8 locale).
const std::string kSession =
    "1\n3 2\n101 王芳 85.5 90\n102 李华 60 72\n103 张三 95 88\n3\n11\n7\n9\n张三\n12\n13\n11\n0\n";

RunOptions in_locale(const std::string& locale) {
  RunOptions options;
  options.locale = locale;
  options.collect_errors = true;
  return options;
}

// Piped and redirected: the same session gives the same screens in UTF-8 and
// the same GBK file, the input given whole or a few bytes at a time (a
// character cut between reads, both ways).
TEST(Encoding, PipedSessionIsTheCLocaleSessionConverted) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  // Long listings too, whose screens fill the output buffer many times over,
  // each shifted by a few invalid choices before it, so that characters are
  // cut at the buffer's end.
  struct Case {
    std::string session;
    std::size_t piece;  // bytes of input at a time through non-blocking pipes
  };
  std::vector<Case> cases = {{kSession, 7}};
  const char* names[] = {"王芳李华张", "李", "王芳"};
  for (int shift = 0; shift < 4; ++shift) {
    std::string listing = "1\n1500\n1\n";
    for (int i = 0; i < 1500; ++i) listing += std::to_string(i) + " " + names[i % 3] + " 50\n";
    for (int i = 0; i < shift; ++i) listing += "14\n";
    for (int i = 0; i < 12; ++i) listing += "11\n";
    cases.push_back({listing + "0\n", 1001});
  }
  for (const auto& c : cases) {
    TempDir c_dir;
    Outcome expected = run_in(c_dir, gbk(c.session), in_locale("C"));
    ASSERT_EQ(expected.status, 0);
    for (bool slow : {false, true}) {
      SCOPED_TRACE(slow ? "non-blocking pipes, a few bytes at a time" : "files");
      TempDir dir;
      RunOptions options = in_locale(kUtf8);
      if (slow)
        options.slow_pipes = RunOptions::SlowPipes{c.piece, 4096, std::chrono::milliseconds(1)};
      Outcome o = run_in(dir, c.session, options);
      EXPECT_EQ(o.status, 0);
      EXPECT_TRUE(SameBytes(o.out, readable(expected.out)));
      EXPECT_EQ(o.score_file, expected.score_file);
      EXPECT_EQ(o.err, "");
    }
  }
}

// The keys of a terminal session, once their prompt is on screen; `gbk_keys`:
// the prompts and keys as the C locale's terminal has them.
std::vector<Keys> terminal_keys(bool gbk_keys) {
  auto key = [&](const std::string& after, const std::string& typed) {
    return gbk_keys ? Keys{gbk(after), gbk(typed)} : Keys{after, typed};
  };
  return {key(kMenuPrompt, "1\n"),
          key("(人数小于30):\n\t\t\t", "2\n"),
          key("(门数不大于6):\n\t\t\t", "1\n"),
          key("成绩:\n\t\t\t", "101 王芳 85\n"),
          key("\t\t\t", "102 李华 60\n"),
          key(kMenuPrompt, "11\n"),
          key(kMenuPrompt, "9\n"),
          key("姓名:\n\t\t\t", "王芳\n"),
          key(kMenuPrompt, "12\n"),
          key(kMenuPrompt, "0\n")};
}

// On a pseudo-terminal, and with only one of the two streams on it (the
// keyboard on the terminal and the screen through a pipe, as in
// `student | tee log`, or the reverse): the screens are those of the C
// locale in UTF-8, escape sequences as they are, and the names typed are
// stored as GBK.
TEST(Encoding, TerminalSessionIsTheCLocaleSessionConverted) {
  SKIP_UNLESS_TERMINAL();
  using Pipe = TerminalOptions::Pipe;
  const struct {
    const char* what;
    Pipe through;
  } cases[] = {
      {"both on the terminal", Pipe::none},
      {"the keyboard on the terminal, the screen through a pipe", Pipe::output},
      {"the keyboard through a pipe, the screen on the terminal", Pipe::input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalOptions in_c;
    in_c.through = c.through;
    Outcome expected = run_on_terminal(terminal_keys(true), std::nullopt, false, in_c);
    ASSERT_EQ(expected.status, 0);
    TerminalOptions in_utf8 = in_c;
    in_utf8.locale = kUtf8;
    Outcome o = run_on_terminal(terminal_keys(false), std::nullopt, false, in_utf8);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, readable(expected.out)));
    EXPECT_EQ(o.score_file, gbk("2\t1\n"
                                "         101        王芳          85           0           0\n"
                                "         102        李华          60           0           0\n"));
    EXPECT_EQ(o.score_file, expected.score_file);
  }
}

// Reads from fd, appending to `out`, until `out` holds `wanted` or fd ends;
// the guard is long enough that only a hung program meets it.
bool read_until(int fd, std::string& out, const std::string& wanted) {
  using namespace std::chrono;
  const auto guard = steady_clock::now() + seconds(60);
  while (out.find(wanted) == std::string::npos && steady_clock::now() < guard) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    long n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out.find(wanted) != std::string::npos;
}

// Driven line by line through pipes, the program's answer to each line
// arrives while its input is still open: nothing waits for the input's end.
TEST(Encoding, ThroughPipesEachScreenArrivesBeforeTheInputEnds) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  TempDir dir;
  int to[2];
  int from[2];
  ASSERT_EQ(pipe(to), 0);
  ASSERT_EQ(pipe(from), 0);
  std::vector<std::string> words = command_words("STUDENT_TEST_PROGRAM", STUDENT_PROGRAM);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to[0], 0);
    dup2(from[1], 1);
    close(to[0]);
    close(to[1]);
    close(from[0]);
    close(from[1]);
    if (chdir(dir.path().c_str()) != 0 || setenv("LC_ALL", kUtf8.c_str(), 1) != 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  std::string out;
  EXPECT_TRUE(read_until(from[0], out, kMenuPrompt)) << out;
  const std::string typed = "1\n1 1\n7 王芳 5\n11\n";
  ASSERT_EQ(write(to[1], typed.data(), typed.size()), static_cast<long>(typed.size()));
  EXPECT_TRUE(read_until(from[0], out, "\t\t\t7\t王芳\t5\t0\t0\n" + screens::sep + screens::menu()))
      << out;
  ASSERT_EQ(write(to[1], "0\n", 2), 2);
  close(to[1]);
  read_until(from[0], out, "\n\x01");  // to the end
  close(from[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(out.ends_with(screens::farewell()));
}

// What GBK cannot hold, or what is no UTF-8: read as "?" (a whole character
// as one), stored and shown so, and standard error names once the input line
// of the first of them; the session goes on.
TEST(Encoding, WhatGbkCannotHoldIsReadAsAQuestionMarkAndSaidOnce) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  const struct {
    const char* what;
    std::string typed;  // the entry's two student lines
    std::string names;  // as stored and listed (UTF-8)
    int line;           // said on standard error
  } cases[] = {
      {"an emoji", "7 李\xF0\x9F\x98\x80 5\n8 Bo 6\n", "李?\nBo", 4},
      {"a broken byte", "7 Al 5\n8 B\xFF 6\n", "Al\nB?", 5},
      {"a character cut short", "7 A\xE5\xBC 5\n8 Bo 6\n", "A??\nBo", 4},
      {"an emoji, then a broken byte", "7 李\xF0\x9F\x98\x80 5\n8 B\xFF 6\n", "李?\nB?", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Outcome o = run_in(dir, "1\n2\n1\n" + c.typed + "12\n0\n", in_locale(kUtf8));
    EXPECT_EQ(o.status, 0);
    const std::size_t cut = c.names.find('\n');
    const std::string first = c.names.substr(0, cut);
    const std::string second = c.names.substr(cut + 1);
    auto field = [](const std::string& name) {
      return std::string(12 - gbk(name).size(), ' ') + name;
    };
    EXPECT_EQ(o.score_file, gbk("2\t1\n           7" + field(first) +
                                "           5           0           0\n           8" +
                                field(second) + "           6           0           0\n"));
    EXPECT_EQ(o.err, "student: 输入的第 " + std::to_string(c.line) +
                         " 行有 GBK 无法表示的字符或无效的字节，已读作“?”。\n");
  }
}

// Values longer than the keyboard's buffer, in Chinese: read in many blocks,
// each cut somewhere inside a character, and taken as they are scanned; the
// name refused, the entry goes on as in the C locale (its next word is the
// name read again).
TEST(Encoding, ValuesLongerThanTheBufferConvertAsTheyGo) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  std::string long_name;
  for (int i = 0; i < 100000; ++i) long_name += "王";
  const std::string typed =
      "1\n1\n1\n7 " + long_name + " 5\n8 李华 6\n9\n" + long_name + "\n12\n0\n";
  TempDir c_dir;
  Outcome expected = run_in(c_dir, gbk(typed), in_locale("C"));
  ASSERT_EQ(expected.status, 0);
  TempDir dir;
  Outcome o = run_in(dir, typed, in_locale(kUtf8));
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, readable(expected.out)));
  EXPECT_EQ(o.score_file, expected.score_file);
  EXPECT_EQ(o.err, "");
}

// A name loaded from a file may hold bytes that are no GBK character (a
// first byte before a tab, a lone 0xFF): each shows as "?" in a UTF-8 locale,
// the rest as it is, and the session goes on; the file keeps the bytes.
TEST(Encoding, BytesThatAreNoGbkShowAsQuestionMarks) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  const std::string file = gbk("2\t1\n           7         张") + "\xD5" +
                           "           5           0           0\n           8          " + "\xFF" +
                           "A           6           0           0\n";
  TempDir dir;
  write_file(dir.file("student.txt"), file);
  RunOptions options = in_locale(kUtf8);
  Outcome o = run_in(dir, "13\n11\n12\n0\n", options);
  EXPECT_EQ(o.status, 0);
  const std::string rows = "\t\t\t7\t张?\t5\t0\t0\n\t\t\t8\t?A\t6\t0\t0\n";
  EXPECT_NE(o.out.find(rows + screens::sep + screens::menu()), std::string::npos) << o.out;
  EXPECT_EQ(o.score_file, file);
  EXPECT_EQ(o.err, "");
}

// A Windows editor's byte-order mark at the start of a UTF-8 file is no
// character of the session; anywhere else it is one GBK cannot hold.
TEST(Encoding, AByteOrderMarkAtTheStartIsDropped) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  TempDir dir;
  Outcome o = run_in(dir,
                     "\xEF\xBB\xBF"
                     "1\n1\n1\n7 王芳 5\n12\n0\n",
                     in_locale(kUtf8));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.score_file,
            gbk("1\t1\n           7        王芳           5           0           0\n"));
}

// A locale of zh_CN in `charmap`, made by localedef in a directory of the
// tests' own (its sources come with Debian's package locales); the directory,
// or nothing when it cannot be made.
std::optional<std::string> made_locale(const std::string& name, const std::string& charmap) {
  static const TempDir locales;
  const std::string target = locales.file(name);
  if (!std::filesystem::exists(target + "/LC_CTYPE"))
    run_child(locales, Child{{"localedef", "-i", "zh_CN", "-f", charmap, target}, "", {}, true});
  // localedef exits 1 on mere warnings; the locale is there all the same.
  if (!std::filesystem::exists(target + "/LC_CTYPE")) return std::nullopt;
  return locales.path();
}

// In a locale of the GBK family the program's bytes pass as they are, even
// those that are no GBK character; in another UTF-8 one they are converted.
TEST(Encoding, GbkFamilyLocalesPassTheBytesAsTheyAre) {
  SKIP_ON_WINDOWS_BUILD("POSIX locales");
  const std::string typed =
      gbk("1\n2\n1\n7 王芳 5\n8 ") + "\x80\xFF\x81\x30\x81\x30" + gbk(" 6\n11\n9\n王芳\n12\n0\n");
  TempDir c_dir;
  Outcome expected = run_in(c_dir, typed, in_locale("C"));
  ASSERT_EQ(expected.status, 0);
  const struct {
    const char* name;
    const char* charmap;
  } locales[] = {{"zh_CN.GBK", "GBK"}, {"zh_CN.GB18030", "GB18030"}, {"zh_CN", "GB2312"}};
  for (const auto& l : locales) {
    SCOPED_TRACE(l.name);
    std::optional<std::string> path = made_locale(l.name, l.charmap);
    ASSERT_TRUE(path) << "localedef -i zh_CN -f " << l.charmap
                      << " failed (the locale sources come with Debian's package locales)";
    TempDir dir;
    RunOptions options = in_locale(l.name);
    options.locale_path = *path;
    Outcome o = run_in(dir, typed, options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, expected.out));
    EXPECT_EQ(o.score_file, expected.score_file);
    EXPECT_EQ(o.err, "");
  }
}

// Ctrl-Z in a UTF-8 terminal stops the program, the terminal's colours and
// title given back; `fg` continues it, its own set again (the title in
// UTF-8), and the session goes on.
TEST(Encoding, CtrlZStopsAndFgContinuesInAUtf8Terminal) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  using namespace screens::terminal;
  const std::string start = save_title + colours + title + menu();
  const std::string dressed = save_title + colours + title;
  TerminalOptions terminal;
  terminal.locale = kUtf8;
  // Under a runner that does not stop the program for its own SIGTSTP
  // (valgrind), only the order of the bytes can be asked.
  std::vector<Keys> session = {{kMenuPrompt, "\x1a"}};
  if (auto why = own_stop_unseen())
    std::cout << "[   NOTE   ] the stop itself is not checked: " << *why << "\n";
  else
    session.push_back({start + reset + restore_title, "", SIGCONT});
  session.push_back({start + reset + restore_title + dressed, "11\n"});
  session.push_back({kMenuPrompt, "0\n"});
  Outcome o = run_on_terminal(session, std::nullopt, true, terminal);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, start + reset + restore_title + dressed + clear + "\n\n\n" + title +
                                   menu() + clear + farewell() + reset + restore_title));
}

// Interrupted in a UTF-8 terminal, the program gives the terminal back its
// colours and title and ends by the signal, which a shell reports as 128 and
// its number (130, 143).
TEST(Encoding, AnInterruptionEndsByItsSignalInAUtf8Terminal) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  using namespace screens::terminal;
  TerminalOptions terminal;
  terminal.locale = kUtf8;
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    Outcome o = run_on_terminal({{kMenuPrompt, "", signal}}, std::nullopt, false, terminal);
    EXPECT_EQ(o.signal, signal);
    EXPECT_TRUE(SameBytes(o.out, save_title + colours + title + menu() + reset + restore_title));
  }
}

// A terminal narrower than the menu: asked to widen, then told, and Enter is
// waited for (the line typed is not a choice); as wide as the menu: nothing.
TEST(Encoding, ANarrowTerminalIsToldAndEnterWaitedFor) {
  SKIP_UNLESS_TERMINAL();
  using namespace screens;
  using namespace screens::terminal;
  const std::string start = save_title + colours + title + menu();
  const std::string notice =
      "\x1b[8;30;102t终端窗口只有 80 列宽，菜单需要 102 列：请把窗口拉宽到至少 102 "
      "列，否则菜单会错行。\n"
      "The terminal is 80 columns wide; the menu needs 102: widen the window to at least 102 "
      "columns.\n按回车键继续。Press Enter to continue.\n";
  for (unsigned short columns : {80, 102}) {
    SCOPED_TRACE(columns);
    TerminalOptions terminal{kUtf8, 30, columns};
    std::vector<Keys> keys;
    if (columns < 102) keys.push_back({"Press Enter to continue.\n", "0\n"});
    keys.push_back({kMenuPrompt, "0\n"});
    Outcome o = run_on_terminal(keys, std::nullopt, false, terminal);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(
        o.out, (columns < 102 ? notice : "") + start + clear + farewell() + reset + restore_title));
  }
}

// The program's promises under limits hold in a UTF-8 locale as in C's: the
// same status, the same screens converted, the same file.
TEST(Encoding, LimitsEndAsInTheCLocale) {
  SKIP_ON_WINDOWS_BUILD("POSIX resource limits");
  std::string big = "1\n200\n1\n";
  for (int i = 0; i < 200; ++i) big += std::to_string(i) + " 名" + std::to_string(i) + " 50\n";
  const struct {
    const char* what;
    std::string typed;
    void (*limit)(RunOptions&);
  } cases[] = {
      {"a file-size limit (ulimit -f)", big + "12\n11\n0\n",
       [](RunOptions& o) {
         o.file_size_limit = 4096;
         o.file_size_signal_default = true;
       }},
      {"few open files (ulimit -n)", "1\n1\n1\n7 王芳 5\n12\n13\n11\n0\n",
       [](RunOptions& o) { o.open_files_limit = 6; }},
      {"a screen nobody reads", "1\n1\n1\n7 王芳 5\n12\n0\n",
       [](RunOptions& o) { o.output_unread = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir c_dir;
    RunOptions in_c = in_locale("C");
    c.limit(in_c);
    write_file(c_dir.file("student.txt"), "old\n");
    Outcome expected = run_in(c_dir, gbk(c.typed), in_c);
    TempDir dir;
    RunOptions in_utf8 = in_locale(kUtf8);
    c.limit(in_utf8);
    write_file(dir.file("student.txt"), "old\n");
    Outcome o = run_in(dir, c.typed, in_utf8);
    EXPECT_EQ(o.status, expected.status);
    EXPECT_EQ(o.signal, expected.signal);
    EXPECT_TRUE(SameBytes(o.out, readable(expected.out)));
    EXPECT_EQ(o.score_file, expected.score_file);
    EXPECT_EQ(o.err, expected.err);
  }
}

}  // namespace
