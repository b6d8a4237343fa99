// SPDX-License-Identifier: MIT
// Inside the Windows platform layer: what its files give each other. Only the
// Windows files of src/platform/ include it.
#pragma once

#include <windows.h>

// A narrow name as the system's wide one, by the ANSI code page that _open
// uses, made absolute; false when it does not fit.
bool wide_name(const char* name, wchar_t (&out)[MAX_PATH]);

// Removes, beside `path`, the temporary files of saves of it by processes
// that no longer exist, and only the user's own.
void remove_stale_temporaries(const char* path);

// Removes the temporary file of the save in progress, if any: for the
// console's handler of Ctrl-C, Ctrl-Break and the console closed.
void remove_temporary_in_handler();
