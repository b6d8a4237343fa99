// The platform layer on Windows: the C runtime's descriptors, the console's
// UTF-16 output, its escape sequences where the console takes them and its
// own calls where it does not, and the score file's save by _commit and
// MoveFileExW.
#ifndef NOMINMAX
#define NOMINMAX  // keep std::min and std::max usable
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <cerrno>
#include <cstdio>

#include "output.h"
#include "platform.h"

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor, in static storage so that an interruption can remove the file.
char temporary_name[MAX_PATH];
int temporary_fd = -1;

// Failures a test has asked for, each consumed by the next call of its kind.
bool fail_next[3] = {};

bool injected(PlatformOp op, int fd) {
  bool& armed = fail_next[static_cast<int>(op)];
  if (!armed || fd != temporary_fd) return false;
  armed = false;
  return true;
}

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
  int units = MultiByteToWideChar(936, 0, data, static_cast<int>(whole), wide,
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

// Paints every cell of the console in `attributes`.
void fill_attributes(HANDLE h, WORD attributes) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputAttribute(h, attributes, cells, COORD{0, 0}, &done);
}

// A narrow name as the system's wide one, by the ANSI code page that _open
// uses, made absolute (ReplaceFileW wants that, under wine at least); false
// when it does not fit.
bool wide_name(const char* name, wchar_t (&out)[MAX_PATH]) {
  wchar_t given[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, given, MAX_PATH) <= 0) return false;
  DWORD n = GetFullPathNameW(given, MAX_PATH, out, nullptr);
  return n > 0 && n < MAX_PATH;
}

// Gives the new file what the user set on the old one, if there is one: its
// attributes (but read-only, which would stop the replacement) and its access
// rules. A file replaced by a rename would otherwise get the directory's
// defaults. What the system refuses stays as it was.
void keep_what_was_set(const wchar_t* old_file, const wchar_t* new_file) {
  DWORD attributes = GetFileAttributesW(old_file);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(old_file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor) == ERROR_SUCCESS) {
    SetNamedSecurityInfoW(const_cast<wchar_t*>(new_file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
  }
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if ((attributes & kept) != 0) SetFileAttributesW(new_file, attributes & kept);
}

// How long a file that another program holds is tried again: antivirus
// programs, indexers and a second instance hold it briefly.
constexpr DWORD kRetryMs = 1000;

// Whether the last error says another program holds the file.
bool held_by_another() {
  DWORD e = GetLastError();
  return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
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
  if (_isatty(0) && (old_input_code_page = GetConsoleCP()) != 0) SetConsoleCP(936);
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
  output_mode_changed = false;
  escapes = false;
}

void platform_interrupted() {
  if (temporary_name[0] != '\0') DeleteFileA(temporary_name);
  if (old_input_code_page != 0) SetConsoleCP(old_input_code_page);
  HANDLE out = console_out();
  if (colours_set) {
    if (escapes) {
      DWORD written = 0;
      WriteConsoleW(out, L"\x1b[0m", 4, &written, nullptr);
    }
    SetConsoleTextAttribute(out, old_attributes);
    if (!escapes) fill_attributes(out, old_attributes);
  }
  if (title_saved) SetConsoleTitleW(old_title);
}

long platform_read(int fd, char* data, std::size_t n) {
  int r;
  do {
    r = _read(fd, data, static_cast<unsigned>(n < 0x40000000 ? n : 0x40000000));
  } while (r < 0 && errno == EINTR);
  return r;
}

long platform_write(int fd, const char* data, std::size_t n) {
  if (n == 0) return 0;
  if (injected(PlatformOp::write, fd)) {
    errno = EIO;
    return -1;
  }
  if (HANDLE console = console_of(fd)) return write_console(console, data, n);
  for (;;) {
    int r = _write(fd, data, static_cast<unsigned>(n < 0x40000000 ? n : 0x40000000));
    if (r > 0) return r;
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool platform_is_terminal(int fd) {
  return _isatty(fd) != 0;
}

// --- The terminal --------------------------------------------------------------

void platform_clear_screen(Writer& screen) {
  if (escapes) {
    screen.put("\x1b[H\x1b[2J\x1b[3J");
    return;
  }
  screen.flush();
  HANDLE h = console_out();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  COORD origin = {0, 0};
  FillConsoleOutputCharacterA(h, ' ', cells, origin, &done);
  FillConsoleOutputAttribute(h, info.wAttributes, cells, origin, &done);
  SetConsoleCursorPosition(h, origin);
}

void platform_set_colours(Writer& screen) {
  colours_set = true;
  if (escapes) {
    screen.put("\x1b[0;97;100m");
    return;
  }
  screen.flush();
  HANDLE h = console_out();
  const WORD bright_white_on_grey = BACKGROUND_INTENSITY | FOREGROUND_RED | FOREGROUND_GREEN |
                                    FOREGROUND_BLUE | FOREGROUND_INTENSITY;
  SetConsoleTextAttribute(h, bright_white_on_grey);
  fill_attributes(h, bright_white_on_grey);
}

void platform_set_title(Writer&, std::string_view title) {
  // The console's own call even where it takes escape sequences: the title
  // has no place in the text, and some consoles (wine's) do not end a title
  // sequence at BEL and would swallow the screen after it.
  // The title is GBK; going through UTF-16 makes it right whatever the
  // system's ANSI code page is.
  wchar_t wide[256];
  int n = title.size() < 255
              ? MultiByteToWideChar(936, 0, title.data(), static_cast<int>(title.size()), wide, 255)
              : 0;
  if (n <= 0) return;
  wide[n] = L'\0';
  SetConsoleTitleW(wide);
}

void platform_reset_colours(Writer& screen) {
  colours_set = false;
  if (escapes) {
    screen.put("\x1b[0m");
    return;
  }
  screen.flush();
  SetConsoleTextAttribute(console_out(), old_attributes);
}

// The console keeps its title itself: read at start, put back at exit.
void platform_save_title(Writer& /*screen*/) {
  title_saved = GetConsoleTitleW(old_title, sizeof old_title / sizeof old_title[0]) > 0;
}

void platform_restore_title(Writer& screen) {
  if (!title_saved) return;
  screen.flush();
  SetConsoleTitleW(old_title);
}

// --- The score file ------------------------------------------------------------

int platform_create_temporary(const char* path) {
  platform_remove_temporary();
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int n = std::snprintf(temporary_name, sizeof temporary_name, "%s.%d.%u.tmp", path, _getpid(),
                          ++serial);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof temporary_name) break;
    // Text mode, so every line feed goes to disk as CR LF.
    int fd = _open(temporary_name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      temporary_fd = fd;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  temporary_name[0] = '\0';
  return -1;
}

const char* platform_temporary_name() {
  return temporary_name[0] != '\0' ? temporary_name : nullptr;
}

bool platform_flush_to_disk(int fd) {
  if (injected(PlatformOp::flush_to_disk, fd)) return false;
  return _commit(fd) == 0;
}

bool platform_close(int fd) {
  if (fd == temporary_fd) temporary_fd = -1;
  return _close(fd) == 0;
}

bool platform_put_in_place(const char* path) {
  if (temporary_name[0] == '\0') return false;
  bool refused = fail_next[static_cast<int>(PlatformOp::put_in_place)];
  fail_next[static_cast<int>(PlatformOp::put_in_place)] = false;
  wchar_t from[MAX_PATH];
  wchar_t to[MAX_PATH];
  if (refused || !wide_name(temporary_name, from) || !wide_name(path, to)) return false;
  keep_what_was_set(to, from);
  // Write-through: the call returns once the new name is on disk. A file that
  // another program holds is tried again for a while.
  for (DWORD start = GetTickCount();
       !MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);) {
    if (!held_by_another() || GetTickCount() - start >= kRetryMs) return false;
    Sleep(10);
  }
  temporary_name[0] = '\0';
  return true;
}

void platform_remove_temporary() {
  if (temporary_fd >= 0) platform_close(temporary_fd);
  if (temporary_name[0] != '\0') _unlink(temporary_name);
  temporary_name[0] = '\0';
}

// Shared for reading, writing and deletion, so that another instance's save
// may replace the file meanwhile; only a disk file is read. Binary: a carriage
// return is white space to the reader, so CR LF and LF files read alike, and a
// stray Ctrl-Z does not end the file early.
int platform_open_for_reading(const char* path) {
  wchar_t name[MAX_PATH];
  if (!wide_name(path, name)) return -1;
  HANDLE h;
  for (DWORD start = GetTickCount();;) {
    h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    if (!held_by_another() || GetTickCount() - start >= kRetryMs) return -1;
    Sleep(10);
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

void platform_inject_failure(PlatformOp op) {
  fail_next[static_cast<int>(op)] = true;
}

// --- Text encodings --------------------------------------------------------------
// Through the code pages UTF-8 and 936 (GBK), by way of UTF-16.

#include <climits>
#include <string>

namespace {

constexpr UINT kGbkCodePage = 936;

// `in` decoded from `code_page`; false on bytes that are not of it.
bool to_wide(UINT code_page, std::string_view in, std::wstring& out) {
  out.clear();
  if (in.empty()) return true;
  if (in.size() > INT_MAX) return false;
  int size = static_cast<int>(in.size());
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), n) == n;
}

// `in` encoded in `code_page`; false on a character it cannot hold: no
// best-fit stand-ins, a name must come out as it was written.
bool from_wide(UINT code_page, const std::wstring& in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  int size = static_cast<int>(in.size());
  const bool utf8 = code_page == CP_UTF8;
  DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* used_default = utf8 ? nullptr : &defaulted;
  int n = WideCharToMultiByte(code_page, flags, in.data(), size, nullptr, 0, nullptr, used_default);
  if (n <= 0 || defaulted) return false;
  out.resize(static_cast<std::size_t>(n));
  n = WideCharToMultiByte(code_page, flags, in.data(), size, out.data(), n, nullptr, used_default);
  return n == static_cast<int>(out.size()) && !defaulted;
}

}  // namespace

bool platform_utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  std::wstring wide;
  return to_wide(CP_UTF8, utf8, wide) && from_wide(kGbkCodePage, wide, gbk);
}

bool platform_gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  std::wstring wide;
  return to_wide(kGbkCodePage, gbk, wide) && from_wide(CP_UTF8, wide, utf8);
}

std::string platform_message_codeset() {
  return "CP936";
}

void platform_binary_output(int fd) {
  _setmode(fd, _O_BINARY);
}
