// SPDX-License-Identifier: MIT
// The platform layer's encodings: the user's on the standard streams, and
// the conversions of names between GBK and UTF-8. platform.h includes it;
// code that needs only these may include it alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// --- The user's encoding -------------------------------------------------------
// The program's texts are GBK. platform_speak_user_encoding: from now on the
// standard streams speak the user's encoding: on POSIX, where the locale's
// codeset (LC_CTYPE, from the environment) is neither of the GBK family nor
// that of C/POSIX, platform_write converts what goes to standard output and
// standard error from GBK, and platform_read what comes from standard input
// into GBK, as they go (a character cut at a buffer's end waits for its
// rest). A character GBK cannot hold, or bytes that are no character, are
// read as "?", and standard error says once on which input line the first of
// them was. Output that the codeset cannot hold shows as "?". The locale is
// then C's again for everything else. Windows converts at the console
// already: nothing to do. Cannot fail: without a converter the bytes pass as
// they are, and standard error says so.
void platform_speak_user_encoding();

// platform_user_text: `gbk` as standard output shows it (converted where it
// is, as it is otherwise), into out[0, size); how many bytes. For text a
// handler writes later, which must not convert. Cannot fail (what does not
// fit is cut).
std::size_t platform_user_text(std::string_view gbk, char* out, std::size_t size);

// --- Text encodings --------------------------------------------------------------
// For the companion command student-csv, which turns score files into
// spreadsheet files and back: names are GBK in the score file, UTF-8 or GBK in
// a spreadsheet's CSV.

// platform_utf8_to_gbk: `utf8` as GBK bytes in `gbk`. False, with `gbk`
// unspecified, when the text is not UTF-8 or holds a character GBK cannot hold.
bool platform_utf8_to_gbk(std::string_view utf8, std::string& gbk);

// platform_gbk_to_utf8: `gbk` as UTF-8 in `utf8`. False, with `utf8`
// unspecified, when the bytes are not GBK text.
bool platform_gbk_to_utf8(std::string_view gbk, std::string& utf8);

// platform_message_codeset: the character set messages to the user are to be
// written in: the locale's (taken from the environment) on POSIX systems;
// "CP936" on Windows, whose console the program writes GBK to. Cannot fail.
std::string platform_message_codeset();
