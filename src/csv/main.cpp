// SPDX-License-Identifier: MIT
// student-csv: the score file to CSV and back, for a teacher's spreadsheets.
//   student-csv export [--encoding utf-8|gbk] [-o OUT] [FILE]
//   student-csv import [--encoding utf-8|gbk] [-o OUT] IN.csv
// Exit status 0 on success, 1 on any error, 2 on a usage error; every message
// goes to standard error, in the encoding the user reads.
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"
#include "core.h"
#include "messages.h"
#include "platform.h"
#include "student.h"

namespace {

constexpr char kScoreFile[] = "student.txt";

// The CSV of the score file `file` saved at `path` as the program saves its
// score file: a new file beside it, whole on disk before it takes the old
// one's place; on any failure the old file stays and the new one is removed.
// A device, a FIFO, a socket or a directory at `path` is not_regular, nothing
// touched, so that -o /dev/null stays a device.
ScoreFileFault save_export(const std::string& file, Encoding encoding, const std::string& path) {
  // Binary: CSV has its own CR LF line ends.
  return save_by_path(path.c_str(), true,
                      [&](Writer& out) { return write_export(file.c_str(), encoding, out); });
}

// Whether `output` is the file `input` (by any name or link): written over
// it, the command would replace what it reads.
bool same_file(const std::string& input, const std::string& output) {
  return platform_same_file(input.c_str(), output.c_str());
}

// The command line after the command word.
struct Arguments {
  std::optional<Encoding> encoding;
  std::optional<std::string> output;
  std::vector<std::string> files;
};

// Parses args into `a`; the usage error's exit status, or 0.
int parse(const std::vector<std::string>& args, Arguments& a) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      a.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    // The option's value: after '=' or as the next argument.
    std::string name = arg;
    std::optional<std::string> value;
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
      name = "-o";
      value = arg.substr(2);
    }
    if (name != "-o" && name != "--output" && name != "--encoding")
      return usage_error(kCommand, usage_unknown_option(kCommand, arg));
    if (!value) {
      if (i + 1 == args.size()) return usage_error(kCommand, usage_missing_value(kCommand, name));
      value = args[++i];
    }
    if (name == "--encoding") {
      std::string e;
      for (char c : *value) e += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (e == "utf-8" || e == "utf8")
        a.encoding = Encoding::utf8;
      else if (e == "gbk")
        a.encoding = Encoding::gbk;
      else
        return usage_error(kCommand, usage_unknown_encoding(*value));
    } else {
      // No file has an empty name: said as the value that is missing.
      if (value->empty()) return usage_error(kCommand, usage_missing_value(kCommand, name));
      a.output = *value;
    }
  }
  return 0;
}

int export_command(const Arguments& a) {
  if (a.files.size() > 1) return usage_error(kCommand, usage_extra_argument(kCommand, a.files[1]));
  const std::string file = a.files.empty() ? kScoreFile : a.files.front();
  const Encoding encoding = a.encoding.value_or(Encoding::utf8);
  if (a.output && same_file(file, *a.output)) {
    say(is_the_input(*a.output));
    return kFailed;
  }
  // Checked whole first, so that nothing is written for a file refused.
  std::optional<Problem> problem;
  int line = 0;
  if (ScoreFileFault f = check_export(file.c_str(), problem, line); f != ScoreFileFault::none) {
    say(score_file_message(file, f, line));
    return kFailed;
  }
  if (problem) {
    say(describe(file, *problem));
    return kFailed;
  }
  if (!a.output) {
    platform_binary_output(1);
    Writer out = Writer::to_fd(1);
    if (!write_export(file.c_str(), encoding, out)) {
      say(cannot_read(file));
      return kFailed;
    }
    if (!out.flush()) {
      say(cannot_write(standard_output_name()));
      return kFailed;
    }
    return 0;
  }
  if (ScoreFileFault f = save_export(file, encoding, *a.output); f != ScoreFileFault::none) {
    say(score_file_message(*a.output, f, 0));
    return kFailed;
  }
  return 0;
}

int import_command(const Arguments& a) {
  if (a.files.empty()) return usage_error(kCommand, usage_no_csv_file());
  if (a.files.size() > 1) return usage_error(kCommand, usage_extra_argument(kCommand, a.files[1]));
  const std::string& in_file = a.files.front();
  const std::string out = a.output.value_or(kScoreFile);
  if (same_file(in_file, out)) {
    say(is_the_input(out));
    return kFailed;
  }
  FileInput in(in_file);
  if (!in.open()) {
    say(cannot_read(in_file));
    return kFailed;
  }
  Imported imported;
  std::optional<Problem> p = import_csv(in, a.encoding, imported);
  // Said first: a problem's text is shown in the reading taken.
  if (imported.guessed) say(encoding_taken(in_file, *imported.guessed));
  if (p && p->fault == Fault::not_read) {
    say(cannot_read(in_file));
    return kFailed;
  }
  if (p) {
    say(describe(in_file, *p));
    return kFailed;
  }
  // The score file's header holds the count as a 32-bit number.
  if (imported.records.size() > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
  // A refused output is said before the class's widths are.
  ScoreFileFault f =
      save_score_file(out.c_str(), imported.records.head(),
                      static_cast<int>(imported.records.size()), imported.courses, true);
  if (f != ScoreFileFault::none) {
    say(score_file_message(out, f, 0));
    return kFailed;
  }
  return 0;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) return usage_error(kCommand, usage_no_command());
  const std::string command = args.front();
  if (command == "--help" || command == "-h") {
    return write_all(1, in_message_encoding(help_text())) ? 0 : kFailed;
  }
  if (command == "--version") {
    return write_all(1, version_text()) ? 0 : kFailed;
  }
  if (command != "export" && command != "import") {
    if (!command.empty() && command[0] == '-')
      return usage_error(kCommand, usage_unknown_option(kCommand, command));
    return usage_error(kCommand, usage_unknown_command(command));
  }
  Arguments a;
  if (int status = parse({args.begin() + 1, args.end()}, a)) return status;
  return command == "export" ? export_command(a) : import_command(a);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, so that running out of memory can still be said,
  // even at start, and needs no exception: nothing is written.
  end_when_out_of_memory(kCommand);
  PlatformSession session;
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // A class too large for the score file's header; a save in progress has
    // removed its new file as the exception left it.
    say_out_of_memory();
    return kFailed;
  }
}
