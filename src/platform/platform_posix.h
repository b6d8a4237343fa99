// SPDX-License-Identifier: MIT
// Inside the POSIX platform layer: what its files give each other. Only the
// POSIX files of src/platform/ include it.
#pragma once

#include <limits.h>

#include "platform.h"

// The directory part of `path` ("." when it has none) into `out`; false when
// it does not fit.
bool directory_of(const char* path, char (&out)[PATH_MAX]);

// The file a save of `path` replaces, into `target`: `path` itself, or, when
// it is a symbolic link, the file it leads to. not_created for a link that
// leads nowhere, not_followed for a link the user may not follow.
PlatformRefusal find_target(const char* path, char (&target)[PATH_MAX]);

// Removes, beside `target` in `directory`, the temporary files of saves of it
// that no save holds any more (killed between naming the new file and the
// rename): only names of that exact pattern, and only files no save can
// still be writing.
void remove_stale_temporaries(const char* directory, const char* target);

// Removes the temporary file of the save in progress, if it has a name yet:
// async-signal-safe, for the handler of a signal that ends the process.
void remove_temporary_in_handler();
