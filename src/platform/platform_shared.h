// SPDX-License-Identifier: MIT
// Inside the platform layer: what each platform file gives the code both
// share (platform_shared.cpp), and what that code gives them. Only the files
// of src/platform/ include it.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "platform.h"

// retry_interrupted: the result of call(), called again for as long as it
// fails (a negative result) with errno EINTR: a signal the program catches
// came in before the call did anything. Async-signal-safe where call() is.
template <class Call>
auto retry_interrupted(Call call) {
  auto r = call();
  while (r < 0 && errno == EINTR) r = call();
  return r;
}

// --- Given by each platform file -------------------------------------------------

// The system's own calls of a save and a load: the entries of
// platform_save_calls() at start, as PlatformSaveCalls describes them.
int system_open(const char* path, int flags, int mode);
long system_read(int fd, void* data, std::size_t n);
long system_write(int fd, const void* data, std::size_t n);
int system_flush_to_disk(int fd);
int system_close(int fd);
int system_rename(const char* from, const char* to);
int system_exchange(const char* from, const char* to);
int system_flush_directory(const char* directory);
void system_random(unsigned char* data, std::size_t n);
// system_refuse_rename: the error a refused rename reports, as the system
// reports it: not another program holding the file, so not retried.
void system_refuse_rename();

// The steps of the one save in progress, whose names and descriptor the
// platform file keeps in static storage for its handlers.
// platform_save_start's new file: its descriptor, or -1 with the reason in `why`.
int open_save(const char* path, PlatformRefusal& why);
int save_fd();                      // the save's descriptor while it is open, or -1
const char* save_temporary_name();  // its name (an unnamed file's to come), or null
bool flush_save(int fd);            // what was written, to disk
bool close_save(int fd);            // closes it, naming an unnamed file first
// The closed file renamed over the one it replaces; false when it is not, with
// `why` not_regular when what was there is not a regular file (none otherwise).
bool put_save_in_place(PlatformRefusal& why);
void remove_save();  // removes the temporary file, if any; nothing in progress then

// The standard streams in the user's encoding (POSIX; see
// platform_speak_user_encoding). stream_converted: whether fd's bytes are
// converted. read_user and write_user: platform_read and platform_write of
// such a stream, converting; read_as_is and write_as_is: those of any other
// descriptor, bytes as they are (retried when interrupted, a non-blocking
// descriptor waited on).
bool stream_converted(int fd);
long read_user(int fd, char* data, std::size_t n);
long write_user(int fd, const char* data, std::size_t n);
long read_as_is(int fd, char* data, std::size_t n);
long write_as_is(int fd, const char* data, std::size_t n);

// --- Given by platform_shared.cpp ------------------------------------------------

// The table every call of a save or a load goes through (platform_save_calls()).
extern PlatformSaveCalls save_calls;
// The system's own entries, as the table starts.
extern const PlatformSaveCalls kSystemCalls;

// new_temporary_name: a temporary file's name for a save of `target` by
// process `pid`, its random part from the table, into out[0, size); false
// when it does not fit.
bool new_temporary_name(char* out, std::size_t size, const char* target, long pid);

// Bytes that a handler writes, prepared outside it, in two copies: the
// handler reads the one `current` names while the other is written, so that
// it sees the old bytes or the new, never a mix. `split` parts them where the
// handler writes them at two moments (a stop and its continuation).
struct HandlerBytes {
  struct Copy {
    char bytes[2 * kPlatformHandlerBytes];
    std::size_t length;
    std::size_t split;
  };
  Copy copies[2];
  volatile std::sig_atomic_t current;
};

// kept_bytes: the copy a handler writes now. Async-signal-safe.
const HandlerBytes::Copy& kept_bytes(const HandlerBytes& kept);

// What platform_on_interruption and platform_on_stop were given.
extern HandlerBytes interruption_bytes;
extern HandlerBytes stop_bytes;
