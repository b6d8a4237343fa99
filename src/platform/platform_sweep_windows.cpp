// SPDX-License-Identifier: MIT
// The sweep of dead saves' temporary files on Windows: those beside the file
// a save replaces, of processes that no longer exist, and the user's own.
// The build defines NOMINMAX and WIN32_LEAN_AND_MEAN for the Windows files.
#include <aclapi.h>  // after windows.h, which it needs
#include <process.h>
#include <windows.h>

#include <cstddef>
#include <cwchar>

#include "platform_temporary.h"
#include "platform_windows.h"

namespace {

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

}  // namespace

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
