// SPDX-License-Identifier: MIT
// What the companion commands, student-csv and student-report, share in the
// way they speak to the user: the texts of a score file that was not loaded
// or saved, the usage errors of a command line, a value quoted so that it
// stays on its line, and the way a message gets out. The texts are UTF-8 in
// the source and are converted as they go out, to GBK under a locale of the
// GBK family (and on Windows, whose console reads GBK), so this library takes
// no GBK flags. Each command names itself once, in its Companion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "student.h"

// The exit statuses of both commands besides 0.
constexpr int kFailed = 1;  // any error
constexpr int kUsage = 2;   // a usage error

// A companion command as its messages name it.
struct Companion {
  std::string_view name;  // "student-csv": what its messages start with, and its usage hint names
  // How many characters of a value its messages quote at most (see in_quotes).
  std::size_t quoted_characters;
};

// A value quoted whole, however long.
constexpr std::size_t kWhole = std::string_view::npos;

// spelled: `text` with each control byte spelled as \xNN, so that the message
// that holds it stays on its line.
std::string spelled(std::string_view text);
// in_quotes: `text` spelled, in double quotes; cut after its first `most`
// characters (UTF-8 sequences), with "…" after the closing quote then.
std::string in_quotes(std::string_view text, std::size_t most = kWhole);

// prefix: "student-csv: ", where a message that is the command's own starts.
std::string prefix(const Companion& c);

// score_file_text: why the score file `file` (as the message is to show it)
// was not loaded or saved, "FILE:LINE: reason", the line left out unless
// `line` > 0; the faults the command itself meets (the file not opened, a
// save's) start with the command's name, and no memory is the command's name
// and "内存不足" alone.
std::string score_file_text(const Companion& c, std::string_view file, ScoreFileFault fault,
                            int line);
std::string no_memory(const Companion& c);

// The usage errors both commands make, and the line after every usage error.
std::string usage_unknown_option(const Companion& c, std::string_view word);
std::string usage_missing_value(const Companion& c, std::string_view option);
std::string usage_extra_argument(const Companion& c, std::string_view word);
std::string usage_hint(const Companion& c);

// The two encodings the companions read and write.
enum class Encoding { utf8, gbk };

// encoding_of_codeset: the encoding messages take under a locale's character
// set (nl_langinfo(CODESET)): GBK for the GBK family, UTF-8 for all others.
Encoding encoding_of_codeset(std::string_view codeset);
// in_encoding: UTF-8 text in `encoding`; a character GBK cannot hold becomes
// "?", so a message always gets out. Cannot fail but for memory.
std::string in_encoding(std::string_view utf8, Encoding encoding);
// in_message_encoding: UTF-8 text in the encoding messages are read in
// (platform_message_codeset, asked once).
std::string in_message_encoding(std::string_view utf8);

// version_text: what `--version` prints, the same three lines for every
// command of the system, as GNU programs print them: the name and version,
// the copyright, the licence.
std::string version_text(const Companion& c);

// write_all: all of `bytes` to fd; false on a write error.
bool write_all(int fd, std::string_view bytes);

// end_when_out_of_memory: from now on an allocation that fails ends the
// command: the temporary file of a save in progress removed, no_memory(c) on
// standard error and exit status 1, with no exception and nothing taken from
// the heap (the message is made now, in static storage; where even that
// fails, in UTF-8 as written here). The first thing main does.
void end_when_out_of_memory(const Companion& c);
// say_out_of_memory: writes that message as it is kept. Cannot fail.
void say_out_of_memory();
// say: one message line (UTF-8, without its line end) on standard error.
void say(const std::string& utf8);
// usage_error: says the usage error `utf8` and the usage hint; kUsage.
int usage_error(const Companion& c, const std::string& utf8);
