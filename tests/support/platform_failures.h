// SPDX-License-Identifier: MIT
// The platform layer's system calls made to fail, for the tests: each stands
// in for an entry of platform_save_calls() (src/platform/platform.h) once, as
// the system would make that call fail, then puts the system's own back.
#pragma once

#include <cstddef>

// The calls of a save or a load that platform_inject_failure can make fail.
enum class PlatformOp { open, read, write, flush_to_disk, put_in_place, close, flush_directory };

// platform_inject_failure: the next call of that kind fails as the system
// would make it fail, without doing anything else: an open refused (EACCES);
// a read of any descriptor but standard input with EIO, once `after` more
// bytes have been read (each read gives at most what is left of them, so
// that a load fails partway); a write, a flush to disk or the directory's
// flush on the save in progress with an error; a rename (or exchange) of the
// new file refused; a close of it that releases the descriptor but reports
// that data may be lost. Consumed by that call: the entry of
// platform_save_calls() is the system's own again.
void platform_inject_failure(PlatformOp op, std::size_t after = 0);

// platform_temporary_name: the name of the save in progress (which an unnamed
// file gets at the commit), or null.
const char* platform_temporary_name();
