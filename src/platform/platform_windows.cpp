// SPDX-License-Identifier: MIT
// The platform layer on Windows: the C runtime's descriptors, the console's
// UTF-16 output, its virtual terminal processing where it has one and its own
// calls where it does not, and the score file's save by _commit and
// MoveFileExW.
// The build defines NOMINMAX and WIN32_LEAN_AND_MEAN for this file.
#define _CRT_RAND_S  // rand_s, from stdlib.h
#include <aclapi.h>  // after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform.h"
#include "platform_shared.h"
#include "platform_temporary.h"

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor, in static storage so that an interruption can remove the file.
char temporary_name[MAX_PATH];
int temporary_fd = -1;
char target_name[MAX_PATH];  // the file it replaces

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

// A narrow name as the system's wide one, by the ANSI code page that _open
// uses, made absolute; false when it does not fit.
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

// Whether error `e` means that another program holds the file.
bool held(DWORD e) {
  return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
}

// Calls `attempt` until it succeeds; false when it fails for another reason
// than another program holding the file, or still fails after kRetryMs.
template <class Attempt>
bool retried(Attempt attempt) {
  for (DWORD start = GetTickCount(); !attempt(); Sleep(10))
    if (!held(GetLastError()) || GetTickCount() - start >= kRetryMs) return false;
  return true;
}

// A temporary file's name for a save of `path`, into `out`; false when it
// does not fit.
bool temporary_name_for(const char* path, char (&out)[MAX_PATH]) {
  return new_temporary_name(out, sizeof out, path, _getpid());
}

// Whether the file `name` belongs to the user this process runs as: its owner
// is the user, or the owner the user's new files get (an administrator's are
// the Administrators group's).
bool owned_by_user(const wchar_t* name) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(TOKEN_OWNER) unsigned char by_default[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
    DWORD n = 0;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &n))
      ours = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) != 0;
    if (!ours && GetTokenInformation(token, TokenOwner, by_default, sizeof by_default, &n))
      ours = EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(by_default)->Owner) != 0;
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return ours;
}

// Removes, beside `path`, the temporary files of saves of it by processes
// that no longer exist (killed between naming the new file and the rename):
// only files of that exact name (the case aside, as the file system ignores
// it), only the user's own (see owned_by_user), and only when the system says
// there is no such process (one it will not open for us still runs). A file
// that a save still writes cannot be removed anyway: it is open without
// delete sharing.
void remove_stale_temporaries(const char* path) {
  wchar_t full[MAX_PATH];
  if (!wide_name(path, full)) return;
  wchar_t* slash = wcsrchr(full, L'\\');
  if (slash == nullptr) return;
  char base[MAX_PATH];
  if (WideCharToMultiByte(CP_ACP, 0, slash + 1, -1, base, sizeof base, nullptr, nullptr) <= 0)
    return;
  std::size_t directory_length = static_cast<std::size_t>(slash + 1 - full);
  wchar_t pattern[MAX_PATH];
  if (directory_length + wcslen(slash + 1) + 7 > MAX_PATH) return;
  wmemcpy(pattern, full, directory_length);
  std::swprintf(pattern + directory_length, MAX_PATH - directory_length, L"%ls.*.tmp", slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    char name[MAX_PATH];
    long pid = 0;
    if (WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr) <=
            0 ||
        !temporary_of(name, base, true, pid) || pid == _getpid())
      continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process != nullptr) {
      CloseHandle(process);
      continue;
    }
    if (GetLastError() != ERROR_INVALID_PARAMETER) continue;  // there, not ours to open
    wchar_t stale[MAX_PATH];
    if (directory_length + wcslen(found.cFileName) + 1 > MAX_PATH) continue;
    wmemcpy(stale, full, directory_length);
    wmemcpy(stale + directory_length, found.cFileName, wcslen(found.cFileName) + 1);
    // Only the user's own: one of another user's is not for this save to take.
    if (owned_by_user(stale)) DeleteFileW(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// FILE_RENAME_INFO as SetFileInformationByHandle's FileRenameInfoEx takes it
// (Windows 10 1709 and later; older headers lack the class and the flags),
// with room for a whole path.
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
struct RenameInfoEx {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  wchar_t name[MAX_PATH];
};

// Renames `from` over `to` with POSIX semantics: the old file's name goes at
// once, even while another program holds it open (with delete sharing, as
// this program's loads do), and that program goes on reading the old file.
// Only NTFS on Windows 10 1709 and later can; false elsewhere, and the file
// is then flushed to disk with its new name.
bool replace_posix_style(const wchar_t* from, const wchar_t* to) {
  HANDLE h = CreateFileW(from, DELETE | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  RenameInfoEx info{};
  info.flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  std::size_t length = wcslen(to);
  info.name_bytes = static_cast<DWORD>(length * sizeof(wchar_t));
  wmemcpy(info.name, to, length + 1);
  bool renamed =
      SetFileInformationByHandle(h, kFileRenameInfoEx, &info, sizeof info) && FlushFileBuffers(h);
  DWORD e = GetLastError();
  CloseHandle(h);
  SetLastError(e);
  return renamed;
}

// Replaces `to` by `from` while another program holds `to` open with delete
// sharing, where a rename cannot (without POSIX semantics: older Windows,
// FAT, wine): ReplaceFileW moves the old file aside under a temporary name of
// this program, puts the new one in its place and keeps the old one's
// attributes and access rules; the old file is then deleted (gone once its
// reader lets go of it). For that moment the name leads nowhere, so this is
// the last resort. Should the new file not reach the name after the old one
// left it, the old one goes back.
bool replace_held(const wchar_t* from, const wchar_t* to, const char* narrow_to) {
  char aside[MAX_PATH];
  wchar_t wide_aside[MAX_PATH];
  if (!temporary_name_for(narrow_to, aside) || !wide_name(aside, wide_aside)) return false;
  if (!ReplaceFileW(to, from, wide_aside, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      MoveFileExW(wide_aside, to, MOVEFILE_WRITE_THROUGH);
    SetLastError(e);
    return false;
  }
  DeleteFileW(wide_aside);
  // ReplaceFileW does not write through: the new file's name and data to disk.
  HANDLE h = CreateFileW(to, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(h);
    CloseHandle(h);
  }
  return true;
}

// Ctrl-C, Ctrl-Break, the console closed, the user logged off: undo what the
// program must not leave behind, then let the system end the process as it
// would have (FALSE: the next handler, the default one, runs).
BOOL WINAPI on_console_event(DWORD /*event*/) {
  platform_interrupted();
  return FALSE;
}

}  // namespace

// --- The system's own calls of a save ------------------------------------------

// A file opened only for reading is shared for reading, writing and deletion
// (so that another instance's save may replace it meanwhile), binary, and
// GetLastError tells why it could not be.
int system_open(const char* path, int flags, int mode) {
  if ((flags & (_O_WRONLY | _O_RDWR)) != 0) return _open(path, flags, mode);
  wchar_t name[MAX_PATH];
  if (!wide_name(path, name)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    errno = ENAMETOOLONG;
    return -1;
  }
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EACCES;
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) CloseHandle(h);
  return fd;
}

long system_read(int fd, void* data, std::size_t n) {
  return _read(fd, data, static_cast<unsigned>(n < 0x40000000 ? n : 0x40000000));
}

long system_write(int fd, const void* data, std::size_t n) {
  return _write(fd, data, static_cast<unsigned>(n < 0x40000000 ? n : 0x40000000));
}

int system_flush_to_disk(int fd) {
  return _commit(fd);
}

int system_close(int fd) {
  return _close(fd);
}

// One attempt at the replacement, GetLastError telling why it failed: with
// POSIX semantics where the system has them, else by MoveFileExW,
// write-through (the call returns once the new name is on disk, so the
// directory needs no flush of its own). Either way the name leads to the old
// file or to the new one at every moment.
int system_rename(const char* from, const char* to) {
  wchar_t wide_from[MAX_PATH];
  wchar_t wide_to[MAX_PATH];
  if (!wide_name(from, wide_from) || !wide_name(to, wide_to)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  if (replace_posix_style(wide_from, wide_to)) return 0;
  return MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0
                                                                                             : -1;
}

// No exchange of names: the check before the save is the one there is.
int system_exchange(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}

int system_flush_directory(const char*) {
  return 0;
}

void system_random(unsigned char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) r = GetTickCount() * 2654435761u + static_cast<unsigned>(i);
    data[i] = static_cast<unsigned char>(r >> 8);
  }
}

// Not another program holding the file, so not retried.
void system_refuse_rename() {
  SetLastError(ERROR_WRITE_PROTECT);
  errno = EACCES;
}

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
  output_mode_changed = escapes = false;
}

void platform_interrupted() {
  if (temporary_name[0] != '\0') DeleteFileA(temporary_name);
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
  long r;
  do {
    r = save_calls.read(fd, data, n);
  } while (r < 0 && errno == EINTR);
  return r;
}

long platform_write(int fd, const char* data, std::size_t n) {
  if (n == 0) return 0;
  if (HANDLE console = console_of(fd)) return write_console(console, data, n);
  for (;;) {
    long r = save_calls.write(fd, data, n);
    if (r > 0) return r;
    if (r == 0 || errno != EINTR) return -1;
  }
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
  if (title.size() < 255 &&
      MultiByteToWideChar(936, 0, title.data(), static_cast<int>(title.size()), wide, 255) > 0)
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

// --- The score file ------------------------------------------------------------

namespace {

// Whether a save may replace what `path` names: nothing, or a disk file. A
// directory or a device (NUL, CON, COM1) is left alone.
bool replaceable(const char* path) {
  wchar_t name[MAX_PATH];
  if (!wide_name(path, name)) return false;
  DWORD attributes = GetFileAttributesW(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  // Opened for no access at all, which any sharing allows, to ask its type.
  HANDLE h = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;  // nothing there (or nothing to ask): a new file
  bool disk_file = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk_file;
}

}  // namespace

int open_save(const char* path, PlatformRefusal& why) {
  why = PlatformRefusal::not_regular;
  if (!replaceable(path)) return -1;
  why = PlatformRefusal::not_created;
  remove_stale_temporaries(path);
  // The name holds the process number and 16 random hexadecimal digits, so
  // that no one can make it beforehand; one that exists is never opened:
  // another is tried.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!temporary_name_for(path, temporary_name)) break;
    // Text mode, so every line feed goes to disk as CR LF.
    int fd =
        save_calls.open(temporary_name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      // The name fits: the temporary file's is longer.
      std::strcpy(target_name, path);
      why = PlatformRefusal::none;
      return temporary_fd = fd;
    }
    if (errno != EEXIST) break;
  }
  temporary_name[0] = '\0';
  return -1;
}

int save_fd() {
  return temporary_fd;
}

const char* save_temporary_name() {
  return temporary_name[0] != '\0' ? temporary_name : nullptr;
}

bool flush_save(int fd) {
  return save_calls.flush_to_disk(fd) == 0;
}

bool close_save(int fd) {
  bool closed = platform_close(fd);
  temporary_fd = -1;
  return closed;
}

bool put_save_in_place(PlatformRefusal& why) {
  why = PlatformRefusal::none;
  if (temporary_name[0] == '\0') return false;
  wchar_t from[MAX_PATH];
  wchar_t to[MAX_PATH];
  if (!wide_name(temporary_name, from) || !wide_name(target_name, to)) return false;
  keep_what_was_set(to, from);
  // A reader that holds the file only for a moment (another instance's load,
  // an indexer) is waited out, so that the name never stops leading to a
  // whole file. One that still holds it after that (an editor, a viewer)
  // shares it for deletion, as this program's loads do, or the replacement
  // cannot be made at all: the file it reads is then moved aside for the new
  // one.
  if (!retried([&] { return save_calls.rename(temporary_name, target_name) == 0; }) &&
      !(held(GetLastError()) && GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES &&
        replace_held(from, to, target_name)))
    return false;
  temporary_name[0] = '\0';
  return true;
}

void remove_save() {
  if (temporary_fd >= 0) close_save(temporary_fd);
  if (temporary_name[0] != '\0') _unlink(temporary_name);
  temporary_name[0] = '\0';
}

bool platform_close(int fd) {
  return save_calls.close(fd) == 0;
}

// Shared for reading, writing and deletion, so that another instance's save
// may replace the file meanwhile; only a disk file is read. Binary: a carriage
// return is white space to the reader, so CR LF and LF files read alike, and a
// stray Ctrl-Z does not end the file early.
int platform_open_for_reading(const char* path) {
  int fd = -1;
  if (!retried([&] {
        fd = save_calls.open(path, _O_RDONLY | _O_BINARY, 0);
        return fd >= 0;
      }))
    return -1;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
    _close(fd);
    return -1;
  }
  return fd;
}

bool platform_same_file(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
}

// --- Text encodings --------------------------------------------------------------
// Through the code pages UTF-8 and 936 (GBK), by way of UTF-16.

namespace {

constexpr UINT kGbkCodePage = 936;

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
