// SPDX-License-Identifier: MIT
// The platform layer on Windows: the C runtime's descriptors, the console's
// UTF-16 output, its virtual terminal processing where it has one and its own
// calls where it does not, and the GBK conversions by the code pages. Beside
// it: the score file's save by _commit and MoveFileExW
// (platform_save_windows.cpp) and the sweep of dead saves' temporary files
// (platform_sweep_windows.cpp).
// The build defines NOMINMAX and WIN32_LEAN_AND_MEAN for the Windows files.
#include "platform_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform.h"
#include "platform_shared.h"

namespace {

// GBK's code page: the console's input while the program runs, its output
// and the conversions.
constexpr UINT kGbkCodePage = 936;

// What platform_start found and changed, for platform_stop.
UINT old_input_code_page = 0;  // 0: not changed
wchar_t old_title[1024];       // the console's title at start
bool title_saved = false;
bool colours_set = false;  // the program's colours are on the console
DWORD old_output_mode = 0;
bool output_mode_changed = false;
bool escapes = false;  // the console takes escape sequences
WORD old_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

HANDLE console_out() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

// The console behind `fd`, or null when it is a file, a pipe or a device.
HANDLE console_of(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Writes whole GBK characters from the front of data[0, n) to a console as
// UTF-16, so that they show right whatever the console's code page (the C
// runtime would convert by the system's ANSI code page instead). Returns the
// bytes taken, 0 when only a lead byte is left, -1 when the console refuses.
long write_console(HANDLE console, const char* data, std::size_t n) {
  static wchar_t wide[4096];  // one UTF-16 unit per byte at most
  std::size_t whole = 0;
  while (whole < n && whole < sizeof wide / sizeof wide[0] - 1) {
    unsigned char c = static_cast<unsigned char>(data[whole]);
    std::size_t length = c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (whole + length > n) break;
    whole += length;
  }
  if (whole == 0) return 0;
  int units = MultiByteToWideChar(kGbkCodePage, 0, data, static_cast<int>(whole), wide,
                                  static_cast<int>(sizeof wide / sizeof wide[0]));
  if (units <= 0) return -1;
  for (int done = 0; done < units;) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide + done, static_cast<DWORD>(units - done), &written, nullptr) ||
        written == 0)
      return -1;
    done += static_cast<int>(written);
  }
  return static_cast<long>(whole);
}

// Paints every cell of the console in `attributes` (0: those it has now);
// `blank` also empties the cells and puts the cursor at the top left.
void fill_cells(HANDLE h, WORD attributes, bool blank) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  if (blank) FillConsoleOutputCharacterA(h, ' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(h, attributes ? attributes : info.wAttributes, cells, COORD{0, 0},
                             &done);
  if (blank) SetConsoleCursorPosition(h, COORD{0, 0});
}

// Ctrl-C, Ctrl-Break, the console closed, the user logged off: undo what the
// program must not leave behind, then let the system end the process as it
// would have (FALSE: the next handler, the default one, runs).
BOOL WINAPI on_console_event(DWORD /*event*/) {
  platform_interrupted();
  return FALSE;
}

}  // namespace

void platform_start() {
  // Typed text reaches the program in the console's input code page: while the
  // program runs that is 936, so names are read as GBK whatever the console
  // had. (Output needs no such setting: it goes to the console as UTF-16.)
  if (_isatty(0) && (old_input_code_page = GetConsoleCP()) != 0) SetConsoleCP(kGbkCodePage);
  // The console's escape sequences (Windows 10 and later) clear the scrollback
  // too, as on other systems; older consoles keep their own calls.
  HANDLE out = console_out();
  DWORD mode = 0;
  if (out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out, &info)) old_attributes = info.wAttributes;
    if (SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      DWORD now = 0;
      escapes = GetConsoleMode(out, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
      old_output_mode = mode;
      output_mode_changed = true;
    }
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void platform_stop() {
  if (old_input_code_page != 0) SetConsoleCP(old_input_code_page);
  if (output_mode_changed) SetConsoleMode(console_out(), old_output_mode);
  old_input_code_page = 0;
  output_mode_changed = escapes = false;
}

void platform_interrupted() {
  remove_temporary_in_handler();
  if (old_input_code_page != 0) SetConsoleCP(old_input_code_page);
  HANDLE out = console_out();
  if (colours_set) {
    if (escapes) {
      // The screen's bytes are escape sequences, ASCII: one UTF-16 unit each.
      const HandlerBytes::Copy& kept = kept_bytes(interruption_bytes);
      wchar_t wide[sizeof kept.bytes];
      for (std::size_t i = 0; i < kept.length; ++i)
        wide[i] = static_cast<unsigned char>(kept.bytes[i]);
      DWORD written = 0;
      if (kept.length > 0)
        WriteConsoleW(out, wide, static_cast<DWORD>(kept.length), &written, nullptr);
    }
    SetConsoleTextAttribute(out, old_attributes);
    if (!escapes) fill_cells(out, old_attributes, false);
  }
  if (title_saved) SetConsoleTitleW(old_title);
}

long platform_read(int fd, char* data, std::size_t n) {
  return retry_interrupted([&] { return save_calls.read(fd, data, n); });
}

long platform_write(int fd, const char* data, std::size_t n) {
  if (n == 0) return 0;
  if (HANDLE console = console_of(fd)) return write_console(console, data, n);
  long r = retry_interrupted([&] { return save_calls.write(fd, data, n); });
  return r > 0 ? r : -1;
}

bool platform_is_terminal(int fd) {
  return _isatty(fd) != 0;
}

// The console converts: its code page is GBK's, and WriteConsoleW takes the
// program's text as UTF-16.
void platform_speak_user_encoding() {}

std::size_t platform_user_text(std::string_view gbk, char* out, std::size_t size) {
  const std::size_t n = gbk.size() < size ? gbk.size() : size;
  std::memcpy(out, gbk.data(), n);
  return n;
}

bool platform_terminal_size(PlatformTerminalSize& size) {
  HANDLE console = console_of(1);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info)) return false;
  size = {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
  return true;
}

bool platform_wait_for_columns(int, PlatformTerminalSize& size) {
  return platform_terminal_size(size);
}

// --- The terminal --------------------------------------------------------------

bool platform_takes_escapes() {
  return escapes;
}

// Even where the console takes escape sequences: some consoles (wine's) do
// not end a title sequence at BEL.
bool platform_console_keeps_title() {
  return true;
}

void platform_console_clear() {
  if (!escapes) fill_cells(console_out(), 0, true);
}

void platform_console_colours(bool on) {
  colours_set = on;
  if (escapes) return;
  if (!on) {
    SetConsoleTextAttribute(console_out(), old_attributes);
    return;
  }
  const WORD bright_white_on_grey = BACKGROUND_INTENSITY | FOREGROUND_RED | FOREGROUND_GREEN |
                                    FOREGROUND_BLUE | FOREGROUND_INTENSITY;
  SetConsoleTextAttribute(console_out(), bright_white_on_grey);
  fill_cells(console_out(), bright_white_on_grey, false);
}

void platform_console_set_title(std::string_view title) {
  // The title is GBK: through UTF-16 it is right whatever the system's ANSI
  // code page is.
  wchar_t wide[256] = {};
  if (title.size() < 255 && MultiByteToWideChar(kGbkCodePage, 0, title.data(),
                                                static_cast<int>(title.size()), wide, 255) > 0)
    SetConsoleTitleW(wide);
}

// The console keeps its title itself: read at start, put back at exit.
void platform_console_save_title() {
  title_saved = GetConsoleTitleW(old_title, sizeof old_title / sizeof old_title[0]) > 0;
}

bool platform_console_title_saved() {
  return title_saved;
}

void platform_console_restore_title() {
  if (title_saved) SetConsoleTitleW(old_title);
}

// --- Text encodings --------------------------------------------------------------
// Through the code pages UTF-8 and 936 (GBK), by way of UTF-16.

namespace {

// `in`, of code page `from`, in code page `to` by way of UTF-16; false on
// bytes not of `from` or a character `to` cannot hold: no best-fit stand-ins,
// a name must come out as it was written.
bool convert(UINT from, UINT to, std::string_view in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  if (in.size() > INT_MAX / 4) return false;
  std::wstring wide(in.size(), L'\0');  // a unit a byte at most
  int units =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                          wide.data(), static_cast<int>(wide.size()));
  if (units <= 0) return false;
  BOOL defaulted = FALSE;
  out.resize(static_cast<std::size_t>(units) * 3);  // three bytes a unit at most
  int n = WideCharToMultiByte(to, to == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                              wide.data(), units, out.data(), static_cast<int>(out.size()), nullptr,
                              to == CP_UTF8 ? nullptr : &defaulted);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return n > 0 && !defaulted;
}

}  // namespace

bool platform_utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  return convert(CP_UTF8, kGbkCodePage, utf8, gbk);
}

bool platform_gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  return convert(kGbkCodePage, CP_UTF8, gbk, utf8);
}

std::string platform_message_codeset() {
  return "CP936";
}

void platform_binary_output(int fd) {
  _setmode(fd, _O_BINARY);
}
