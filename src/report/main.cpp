// SPDX-License-Identifier: MIT
// student-report: a score file as one printable HTML page, for a teacher.
//   student-report [FILE] [-o OUT]
// FILE defaults to "student.txt", OUT to "report.html". Exit status 0 on
// success, 1 on any error, 2 on a usage error; every message goes to standard
// error, in the encoding the user reads.
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "page.h"
#include "platform.h"
#include "save.h"
#include "student.h"
#include "summary.h"

namespace {

struct Arguments {
  std::optional<std::string> file;
  std::string output = "report.html";
  bool help = false;
  bool version = false;
};

// Parses args into `a`; the usage error's exit status, or 0.
int parse(const std::vector<std::string>& args, Arguments& a) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      if (a.file) return usage_error(kCommand, usage_extra_argument(kCommand, arg));
      a.file = arg;
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size()) return usage_error(kCommand, usage_missing_value(kCommand, arg));
      a.output = args[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      a.output = arg.substr(9);
    } else if (arg.rfind("-o", 0) == 0) {
      a.output = arg.substr(2);
    } else {
      return usage_error(kCommand, usage_unknown_option(kCommand, arg));
    }
  }
  if (a.output.empty()) return usage_error(kCommand, usage_missing_value(kCommand, "-o"));
  return 0;
}

// Writes `page` to `path` through the atomic save: the old report is
// replaced only once the new one is whole on disk. The message of a failure,
// or nothing.
std::optional<std::string> save_page(const std::string& path, std::string_view page) {
  // Only a regular file is replaced: a device, a FIFO or a directory of that
  // name (a link to one too) is left alone, as is a link another user planted.
  // Binary: the same bytes on every system, LF line ends.
  const ScoreFileFault f = save_by_path(path.c_str(), true, [&](Writer& out) {
    out.put(page);
    return true;
  });
  if (f == ScoreFileFault::not_regular) return not_a_file(path);
  if (f == ScoreFileFault::not_created || f == ScoreFileFault::not_followed)
    return not_created(path);
  if (f != ScoreFileFault::none) return not_written(path);
  return std::nullopt;
}

int run(const Arguments& a) {
  const std::string file = a.file.value_or("student.txt");
  // A report written over its own score file would lose the class.
  if (platform_same_file(file.c_str(), a.output.c_str())) {
    say(is_the_score_file(a.output));
    return kFailed;
  }
  ScoreFileClass loaded;
  int line = 0;
  if (ScoreFileFault f = load_score_file(file.c_str(), loaded, line); f != ScoreFileFault::none) {
    say(score_file_message(file, f, line));
    return kFailed;
  }
  std::string page;
  try {
    page = report_page(summarise(loaded), file);
  } catch (const std::bad_alloc&) {
    Freelist(loaded.head);
    say(no_memory());
    return kFailed;
  }
  Freelist(loaded.head);
  if (std::optional<std::string> failure = save_page(a.output, page)) {
    say(*failure);
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, so that running out of memory can still be said,
  // even at start, and needs no exception: nothing is written.
  end_when_out_of_memory(kCommand);
  PlatformSession session;
  try {
    Arguments a;
    if (int status = parse({argv + (argc > 0 ? 1 : 0), argv + argc}, a)) return status;
    if (a.help) return write_all(1, in_message_encoding(help_text())) ? 0 : kFailed;
    if (a.version) return write_all(1, version_text()) ? 0 : kFailed;
    return run(a);
  } catch (const std::bad_alloc&) {
    say(no_memory());
    return kFailed;
  }
}
