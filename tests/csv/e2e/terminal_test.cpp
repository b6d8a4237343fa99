// SPDX-License-Identifier: MIT
// student-csv on a terminal: it never sets colours or a title there, so an
// interruption must not "give them back" either (a title popped that it never
// pushed would be someone else's).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <string>
#include <vector>

#include "csv_program.h"

namespace {

// A class large enough that its CSV cannot all wait in a terminal's buffer.
std::string large_score_file() {
  constexpr int kStudents = 100000;
  std::string out = std::to_string(kStudents) + "\t1\n";
  for (int i = 1; i <= kStudents; ++i)
    out += " " + std::to_string(i) + " Name" + std::to_string(i) + " 80 80 80\n";
  return out;
}

TEST(Terminal, AnInterruptedExportWritesNothingOfItsOwnToTheTerminal) {
  if (csv_windows_build()) GTEST_SKIP() << "the Windows build has no pseudo-terminal under wine";
  TempDir dir;
  write_file(dir.file("student.txt"), large_score_file());
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios t;
  tcgetattr(slave, &t);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes read back are the ones written
  tcsetattr(slave, TCSANOW, &t);
  std::vector<std::string> words = csv_command();
  words.push_back("export");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("LC_ALL", "C.UTF-8", 1);
    signal(SIGTERM, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  ASSERT_GT(pid, 0);
  // The export has started once its heading arrives; reading nothing more,
  // the terminal's buffer fills and the command waits there, mid-export.
  std::string out;
  char buf[4096];
  while (out.find('\n') == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    const int guard_ms = static_cast<int>(hang_guard().count());
    ASSERT_GT(poll(&p, 1, guard_ms), 0) << "no heading from student-csv: it hangs";
    long n = read(master, buf, sizeof buf);
    ASSERT_GT(n, 0);
    out.append(buf, static_cast<std::size_t>(n));
  }
  kill(pid, SIGTERM);
  // Everything it wrote until it ended, the handler's last bytes included.
  for (;;) {
    long n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before the signal: make the class larger";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(out.rfind("\xEF\xBB\xBF学号,", 0), 0u) << out.substr(0, 80);
  EXPECT_EQ(out.find('\x1b'), std::string::npos)
      << "an escape sequence at " << out.find('\x1b') << ": " << out.substr(out.find('\x1b'), 40);
}

}  // namespace
