// SPDX-License-Identifier: MIT
// The command users type: its options, handled before any session, and the
// word to a terminal too narrow for the menu; then the session itself. Every
// text is GBK, which the platform converts to the user's encoding.
#include <cstring>
#include <string_view>

#include "console.h"
#include "platform.h"
#include "student.h"

namespace {

// The menu box: three tabs of eight columns, 78 columns, and the box's edges.
constexpr int kMenuColumns = 102;

constexpr std::string_view kHelp =
    "用法：student [-h | --help | --version]\n"
    "\n"
    "学生成绩管理系统：录入一个班级的学号、姓名和至多 6 门课程的成绩，计算每门课程和\n"
    "每位学生的总分与平均成绩，按分数、学号或姓名排序，查找，统计各分数段的人数，并把\n"
    "班级保存到当前目录下的 student.txt，下次再读出。\n"
    "\n"
    "不带参数运行即显示菜单：输入功能序号后按回车，0 为退出。\n"
    "请在要存放 student.txt 的目录中运行，并把终端窗口拉宽到至少 102 列。\n"
    "\n"
    "程序的文字和 student.txt 都是 GBK 编码。在 UTF-8 等其他编码的环境中，程序自己把\n"
    "输出转换为该编码，把输入（键盘、文件或管道）转换为 GBK；GBK 无法表示的字符和无效\n"
    "的字节读作“?”，标准错误上指出第一处在第几行。在 GBK 和 C 环境中原样输入输出。\n"
    "\n"
    "  -h, --help  显示本说明后退出\n"
    "  --version   显示版本号、版权和许可证后退出\n"
    "\n"
    "成功时退出状态为0，启动时内存不足为1，用法错误为2。\n"
    "详细说明：man student（电子表格：man student-csv）\n";

// As GNU programs print it: the name and version, the copyright, the licence.
constexpr std::string_view kVersion = "student " STUDENT_VERSION
                                      "\n"
                                      "Copyright (C) " STUDENT_COPYRIGHT
                                      "\n"
                                      "License MIT: <https://opensource.org/licenses/MIT>\n";

constexpr std::string_view kUnknown =
    "不认识的参数。用法：student [-h | --help | --version]\n"
    "Unknown argument. Usage: student [-h | --help | --version]\n";

// Writes all of `text` to fd; standard error takes no Writer of its own.
void say(int fd, std::string_view text) {
  while (!text.empty()) {
    long n = platform_write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The menu box needs the full width: a narrower terminal wraps every row of
// it. The terminal is asked to widen (xterm's window-size sequence, which
// many terminals honour); if it stays narrow, the word is shown, and, when
// the keyboard is there too, Enter is waited for, as the session's first
// clear would wipe it. Piped input is never read here.
void word_on_width() {
  PlatformTerminalSize size;
  if (!platform_is_terminal(1) || !platform_terminal_size(size) || size.columns >= kMenuColumns)
    return;
  Writer& w = screen();
  if (platform_takes_escapes() && !platform_console_keeps_title()) {
    w.put("\x1b[8;");
    w.put_int(size.rows);
    w.put(';');
    w.put_int(kMenuColumns);
    w.put('t');
    w.flush();
    if (!platform_wait_for_columns(kMenuColumns, size) || size.columns >= kMenuColumns) return;
  }
  w.put("终端窗口只有 ");
  w.put_int(size.columns);
  w.put(" 列宽，菜单需要 102 列：请把窗口拉宽到至少 102 列，否则菜单会错行。\n");
  w.put("The terminal is ");
  w.put_int(size.columns);
  w.put(" columns wide; the menu needs 102: widen the window to at least 102 columns.\n");
  if (platform_is_terminal(0)) {
    w.put("按回车键继续。Press Enter to continue.\n");
    drop_line(keyboard());
  }
  w.flush();
}

}  // namespace

int run_command(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--version") {
      platform_speak_user_encoding();
      say(1, kVersion);
      return 0;
    }
    if (argc == 2 && (first == "--help" || first == "-h")) {
      platform_speak_user_encoding();
      say(1, kHelp);
      return 0;
    }
    // The program itself takes no arguments: a typo must not start a
    // session. The arguments are shown as they came, in the user's encoding,
    // so before the conversion begins.
    say(2, "student:");
    for (int i = 1; i < argc; ++i) {
      say(2, " ");
      say(2, argv[i]);
    }
    say(2, "\n");
    platform_speak_user_encoding();
    say(2, kUnknown);
    return 2;
  }
  platform_speak_user_encoding();
  word_on_width();
  return run_program();
}
