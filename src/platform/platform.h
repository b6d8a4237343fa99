// SPDX-License-Identifier: MIT
// The platform layer: everything the program asks of the operating system,
// a library of its own (student_platform) beneath the core.
//
// One implementation per system, the *_posix.cpp files and the *_windows.cpp
// files; the build compiles one set, with platform_shared.cpp, what both share
// (the table of the system calls of a save and a load, the bytes
// the handlers write, the steps of a commit). No other file asks which system
// it runs on. The layer knows descriptors and bytes, not the core's Writer:
// the screen code writes the terminal's escape sequences, and asks here only
// whether the terminal takes them. Descriptors are the C runtime's (0 and 1
// are the standard streams).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The user's encoding on the standard streams and the GBK conversions.
#include "platform_encoding.h"

// --- The process ---------------------------------------------------------------

// platform_start: what the program needs set before its first read or write
// (a closed output pipe must not kill it; typed text arrives as GBK; the
// console takes escape sequences where it can; an interruption, by a signal
// or the console's close, runs platform_interrupted and then ends the process
// as the interruption would have; a signal that whoever started the program
// ignored stays ignored). platform_stop: puts back what
// platform_start changed. Neither can fail: a setting the system refuses is
// left as it was.
void platform_start();
void platform_stop();

// The two around a scope: main holds one for the program's life.
struct PlatformSession {
  PlatformSession() { platform_start(); }
  ~PlatformSession() { platform_stop(); }
  PlatformSession(const PlatformSession&) = delete;
  PlatformSession& operator=(const PlatformSession&) = delete;
};

// platform_interrupted: what an interruption (a signal, a console control
// event) must undo before the process ends: removes the temporary file of a
// save in progress and gives a terminal back its colours and title, by the
// bytes of platform_on_interruption (and, on Windows, by the console's calls,
// with the console's input code page). Only async-signal-safe work on
// state prepared beforehand, so a handler may call it. Cannot fail.
void platform_interrupted();

// --- Descriptors ---------------------------------------------------------------

// platform_read: up to n bytes from fd into data. Returns how many (> 0), 0 at
// the end of the input, -1 on an error. An interrupted call is retried, and a
// descriptor left non-blocking is waited on until input is there.
long platform_read(int fd, char* data, std::size_t n);

// platform_write: writes from the front of data[0, n) and returns how many bytes
// it took (> 0), or -1 on an error. It returns 0 only when what is left is the
// first byte of a character whose second byte has not come yet (a console
// takes whole characters): the caller keeps it for its next write. An
// interrupted call is retried, and a descriptor left non-blocking is waited
// on until it takes more.
long platform_write(int fd, const char* data, std::size_t n);

// platform_is_terminal: whether fd is a terminal (a console on Windows).
bool platform_is_terminal(int fd);

// platform_terminal_size: the size in rows and columns of the terminal
// (console window) on standard output; false when it is none or its size is
// unknown.
struct PlatformTerminalSize {
  int rows = 0;
  int columns = 0;
};
bool platform_terminal_size(PlatformTerminalSize& size);

// platform_wait_for_columns: after the terminal was asked to widen, waits a
// moment (half a second at most) until it is at least `columns` wide; its
// size then. Where no terminal widens on request (Windows), its size at once.
// False as platform_terminal_size.
bool platform_wait_for_columns(int columns, PlatformTerminalSize& size);

// --- The terminal --------------------------------------------------------------
// The screen code drives the terminal on standard output, by escape sequences
// in its text where the terminal takes them, otherwise by the console's own
// calls below. The caller checks that standard output is a terminal, and
// writes out what it has put before a console call that paints, so that the
// order of text and effect holds. None can fail: a terminal that ignores a
// command is left as it is.

// platform_takes_escapes: whether the terminal takes escape sequences: a POSIX
// terminal does; a Windows console where platform_start could turn on its
// virtual terminal processing (Windows 10 and later).
bool platform_takes_escapes();

// platform_console_keeps_title: whether the title goes by the console's own
// calls rather than by escape sequences and the terminal's title stack: on
// Windows, also where the console takes escape sequences, as some consoles
// (wine's) do not end a title sequence at BEL.
bool platform_console_keeps_title();

// The console's own calls (Windows); elsewhere they do nothing.
// platform_console_clear: blanks every cell, the cursor to the top left;
// where the console takes no escape sequences.
void platform_console_clear();
// platform_console_colours: the program's colours (grey background, bright
// white text) on, or the colours found at start back; painted where the
// console takes no escape sequences, and either way put back by an
// interruption while the program's are on.
void platform_console_colours(bool on);
// platform_console_set_title: the console's title, from GBK.
void platform_console_set_title(std::string_view title);
// platform_console_save_title: keeps the title found, before the program sets
// its own; platform_console_title_saved: whether it did;
// platform_console_restore_title: puts it back (an interruption too).
void platform_console_save_title();
bool platform_console_title_saved();
void platform_console_restore_title();

// What the handlers of an interruption and of a stop write to the terminal on
// standard output, prepared by the screen code and copied here into static
// storage, so that a handler writes them as they are. Each replaces the bytes
// before it; a handler sees the old bytes or the new, never a mix. At most
// kPlatformHandlerBytes bytes each (longer ones leave nothing to write).
inline constexpr std::size_t kPlatformHandlerBytes = 256;
// platform_on_interruption: written by platform_interrupted, once platform_start
// has found a terminal there (on Windows, while the program's colours are on
// and the console takes escape sequences).
void platform_on_interruption(std::string_view bytes);
// platform_on_stop: written when Ctrl-Z stops the program, and `continued`
// once it is continued (POSIX; Windows has no such stop).
void platform_on_stop(std::string_view stopped, std::string_view continued);

// --- The score file ------------------------------------------------------------
// A save writes a new temporary file beside the file it replaces and puts it in
// place once it is whole on disk. One save is in progress at a time (a start
// ends the one before); the layer keeps its temporary file's name, so that
// platform_interrupted can remove it.
// `path` is the file's name, absolute or relative to the working directory.

// Why a save could not start: no new file could be made beside the file it
// replaces; what is there (or where its link leads) is a directory, a
// device, a FIFO or a socket; or the name is a link that is not followed,
// as the system itself would not follow it (below).
enum class PlatformRefusal { none, not_created, not_regular, not_followed };

// PlatformSave: a save, started by platform_save_start and ended by
// platform_save_commit or platform_save_abort, or else by its destructor as
// by platform_save_abort, so that an exception leaves no temporary file.
struct PlatformSave;
void platform_save_abort(PlatformSave& save);  // below
struct PlatformSave {
  int fd = -1;  // the new file, for writing; -1 when none was made or the save is over
  PlatformRefusal refused = PlatformRefusal::none;  // why fd is -1 from the start

  PlatformSave(int new_fd, PlatformRefusal why) : fd(new_fd), refused(why) {}
  PlatformSave(const PlatformSave&) = delete;
  PlatformSave& operator=(const PlatformSave&) = delete;
  ~PlatformSave() { platform_save_abort(*this); }
};

// platform_save_start: creates, exclusively, a new file of a name no one uses
// beside `path`, for writing (in text mode where the system has one), and
// makes it the save in progress. When `path` is a symbolic link, the file it
// leads to is the one the save replaces, and the new file goes beside that
// one. Its name holds the process number and a random part; a name taken by
// a file or a link is never followed, another is tried. The save holds a
// lock on the new file from its creation to the rename. The temporary files
// there that no save holds any more (the user's own regular files of that
// name pattern whose lock can be taken at once) are removed first. Only a
// regular file is replaced: when what `path` names (or leads to) is a
// directory, a device, a FIFO or a socket, nothing is created and nothing
// touched (not_regular). A link that the system would not follow for this
// user is not followed either, whatever the system's own switch says: in a
// directory that others may write and that has the sticky bit, a link owned
// by neither the user nor the directory's owner (not_followed). The new file
// gets the permission bits of the file it replaces (and its owner and group
// where the program may set them). Where the system offers it, the new file
// has no name until the commit gives it one, so that even a killed process
// leaves nothing behind. `fd` is -1 when it cannot be created, `path` is a
// link that leads nowhere or names what is not a regular file (nothing is
// then in progress), and `refused` says why.
PlatformSave platform_save_start(const char* path);

// platform_save_commit: flushes what was written to disk, closes the file
// (giving an unnamed one its name), renames it over the file it replaces and
// flushes the directory, so that after a crash the name leads to the new
// file. Where the system can exchange two names at once (Linux), the new file
// is exchanged with what is there, and what came out is looked at: anything
// but a regular file put at the name meanwhile (a FIFO, say) is exchanged
// back and the save fails, with `refused` not_regular. True once the new file
// is in place (a directory that cannot be flushed then does not undo that);
// false when a step before fails, and then the old file stays and the
// temporary file is removed. The save is over either way.
bool platform_save_commit(PlatformSave& save);

// platform_save_abort: removes the temporary file of the save, if it is still
// in progress, and ends it. Cannot fail.
void platform_save_abort(PlatformSave& save);

// platform_close: closes fd; false when the close reports an error (the data
// may not have been written). fd is released either way.
bool platform_close(int fd);

// platform_open_for_reading: opens `path` for reading, bytes as they are on
// disk, without waiting: only a regular file (or a link to one) is opened, so
// a FIFO, a directory, a device or a socket is refused at once, and so is a
// link that a save would not follow (see platform_save_start). Returns the
// descriptor, or -1 when it cannot be opened.
int platform_open_for_reading(const char* path);

// platform_same_file: whether `a` and `b` name one file that exists (by any
// name or link), so that a command does not write over what it reads.
bool platform_same_file(const char* a, const char* b);

// --- The system calls of a save and a load ------------------------------------

// Every call a save or a load makes to the system goes through this one
// table, so that a test can put a function of its own in an entry's place: to
// make the call fail, or to see that it is made. The entries start as the
// system's own. (Modelled on SQLite's table of system calls in os_unix.c.)
struct PlatformSaveCalls {
  // Opens a file as open(2) does (Windows: _open; a file opened only for
  // reading is shared for reading, writing and deletion): the descriptor, or
  // -1 with errno.
  int (*open)(const char* path, int flags, int mode);
  // Reads from any descriptor: how many bytes, 0 at the end, or -1 with errno,
  // as read(2).
  long (*read)(int fd, void* data, std::size_t n);
  // Writes to any descriptor: -1 with errno on an error, as write(2).
  long (*write)(int fd, const void* data, std::size_t n);
  // Flushes a file's data to disk (fsync, _commit): 0, or -1 with errno.
  int (*flush_to_disk)(int fd);
  // Closes a descriptor: 0, or -1 with errno (the descriptor is gone either way).
  int (*close)(int fd);
  // Renames `from` over `to`, replacing it: 0, or -1 with errno (on Windows,
  // GetLastError tells why, and a file another program holds is replaced too).
  int (*rename)(const char* from, const char* to);
  // Exchanges the names `from` and `to` at once, both existing (Linux's
  // renameat2 with RENAME_EXCHANGE): 0, or -1 with errno; EINVAL or ENOSYS
  // where the system or the file system cannot, and always so elsewhere.
  int (*exchange)(const char* from, const char* to);
  // Flushes a directory to disk, so that a rename in it lasts a crash: 0, or
  // -1 with errno. Not called where the rename itself writes through (Windows).
  int (*flush_directory)(const char* directory);
  // Fills data[0, n) with unpredictable bytes, for a temporary file's name.
  void (*random)(unsigned char* data, std::size_t n);
};

// platform_save_calls: the table itself. Cannot fail.
PlatformSaveCalls& platform_save_calls();

// --- Binary output ---------------------------------------------------------------

// platform_binary_output: fd writes the bytes it is given, no CR put before a
// line feed (Windows text mode does that). Cannot fail.
void platform_binary_output(int fd);
