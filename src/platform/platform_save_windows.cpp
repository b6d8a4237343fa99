// SPDX-License-Identifier: MIT
// The score file's save on Windows, by _commit and MoveFileExW, and the
// system's own calls that it goes through.
// The build defines NOMINMAX and WIN32_LEAN_AND_MEAN for the Windows files.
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
#include "platform_windows.h"

namespace {

// The save in progress: its temporary file's name (empty when none) and
// descriptor, in static storage so that an interruption can remove the file.
char temporary_name[MAX_PATH];
int temporary_fd = -1;
char target_name[MAX_PATH];  // the file it replaces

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

}  // namespace

// A narrow name as the system's wide one, by the ANSI code page that _open
// uses, made absolute; false when it does not fit.
bool wide_name(const char* name, wchar_t (&out)[MAX_PATH]) {
  wchar_t given[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, given, MAX_PATH) <= 0) return false;
  DWORD n = GetFullPathNameW(given, MAX_PATH, out, nullptr);
  return n > 0 && n < MAX_PATH;
}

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

void remove_temporary_in_handler() {
  if (temporary_name[0] != '\0') DeleteFileA(temporary_name);
}
