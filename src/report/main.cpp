// SPDX-License-Identifier: MIT
// student-report: a score file as one printable HTML page, for a teacher.
//   student-report [FILE] [-o OUT] [--title TEXT] [--date YYYY-MM-DD]
//                  [--courses NAMES] [--compare EARLIER] [--slips]
// FILE defaults to "student.txt", OUT to "report.html", the date to today.
// Exit status 0 on success, 1 on any error, 2 on a usage error; every message
// goes to standard error, in the encoding the user reads.
#include <climits>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare.h"
#include "convert.h"
#include "csv/messages.h"
#include "messages.h"
#include "page.h"
#include "platform.h"
#include "save.h"
#include "student.h"
#include "summary.h"
#include "text.h"

namespace {

struct Arguments {
  std::optional<std::string> file;
  std::string output = "report.html";
  std::string title;                                // UTF-8
  std::optional<std::string> date;                  // as the page shows it
  std::optional<std::vector<std::string>> courses;  // UTF-8
  std::optional<std::string> earlier;               // the score file of an earlier exam
  bool slips = false;
  bool help = false;
  bool version = false;
};

// The value of an option that takes one: "--name VALUE" or "--name=VALUE".
// Sets `value` and moves `i` past it; false when the option is not this one.
// A missing value is left to the caller to say, with `missing` set.
bool option_value(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                  std::string& value, bool& missing) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 == args.size()) {
      missing = true;
      return true;
    }
    value = args[++i];
    return true;
  }
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    missing = value.empty();
    return true;
  }
  return false;
}

// Parses args into `a`; the usage error's exit status, or 0.
int parse(const std::vector<std::string>& args, Arguments& a) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    bool missing = false;
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      if (a.file) return usage_error(kReport, usage_extra_argument(kReport, arg));
      a.file = arg;
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "--slips") {
      a.slips = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size()) return usage_error(kReport, usage_missing_value(kReport, arg));
      a.output = args[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      a.output = arg.substr(9);
    } else if (option_value(args, i, "--title", value, missing)) {
      if (missing) return usage_error(kReport, usage_missing_value(kReport, "--title"));
      a.title = argument_utf8(value);
    } else if (option_value(args, i, "--date", value, missing)) {
      if (missing) return usage_error(kReport, usage_missing_value(kReport, "--date"));
      a.date = date_text(value);
      if (a.date->empty()) return usage_error(kReport, usage_bad_date(value));
    } else if (option_value(args, i, "--courses", value, missing)) {
      if (missing) return usage_error(kReport, usage_missing_value(kReport, "--courses"));
      a.courses = course_names(argument_utf8(value));
      for (const std::string& name : *a.courses)
        if (name.empty()) return usage_error(kReport, usage_empty_course(value));
    } else if (option_value(args, i, "--compare", value, missing)) {
      if (missing) return usage_error(kReport, usage_missing_value(kReport, "--compare"));
      a.earlier = value;
    } else if (arg.rfind("-o", 0) == 0) {
      a.output = arg.substr(2);
    } else {
      return usage_error(kReport, usage_unknown_option(kReport, arg));
    }
  }
  if (a.output.empty()) return usage_error(kReport, usage_missing_value(kReport, "-o"));
  return 0;
}

// today: the system's date here, as the page shows it.
std::string today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return "";
  char iso[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", local);
  return date_text(iso);
}

// Writes `page` to `path` through the atomic save: the old report is
// replaced only once the new one is whole on disk. The message of a failure,
// or nothing.
template <class Write>
std::optional<std::string> save_page(const std::string& path, const Write& write) {
  // Only a regular file is replaced: a device, a FIFO or a directory of that
  // name (a link to one too) is left alone, as is a link another user planted.
  // Binary: the same bytes on every system, LF line ends.
  const ScoreFileFault f = save_by_path(path.c_str(), true, [&](Writer& out) {
    write(out);
    return true;
  });
  if (f == ScoreFileFault::not_regular) return not_a_file(path);
  if (f == ScoreFileFault::not_created || f == ScoreFileFault::not_followed)
    return not_created(path);
  if (f != ScoreFileFault::none) return not_written(path);
  return std::nullopt;
}

// A loaded class: from a score file, a list it releases; from a CSV file,
// the import's records, which release themselves.
struct Loaded {
  ScoreFileClass c;
  Imported imported;
  bool from_score_file = false;
  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() {
    if (from_score_file) Freelist(c.head);
  }
};

// Whether `file` is to be read as CSV: its name ends in ".csv", in any case.
bool is_csv(const std::string& file) {
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

// import: the CSV file `file` into `out` as student-csv's import reads it,
// with its refusals; false, having said why, when it is refused.
bool import(const std::string& file, Loaded& out) {
  FileInput in(file);
  const bool opened = in.open();
  std::optional<Problem> p;
  if (opened) p = import_csv(in, std::nullopt, out.imported);
  if (!opened || (p && p->fault == Fault::not_read)) {
    say(report_file_message(file, ScoreFileFault::not_opened, 0));
    return false;
  }
  if (p) {
    say(describe(spelled(file), *p));
    return false;
  }
  // A class's count is a 32-bit number.
  if (out.imported.records.size() > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
  out.c.head = out.imported.records.head();
  out.c.students = static_cast<std::int32_t>(out.imported.records.size());
  out.c.courses = out.imported.courses;
  return true;
}

// load: the score file (or CSV file) `file` into `out`; false, having said
// why, when it is refused, or, for a comparison (`matched`), when it holds one
// number twice: students are matched by number.
bool load(const std::string& file, Loaded& out, bool matched) {
  if (is_csv(file)) {
    if (!import(file, out)) return false;
  } else {
    int line = 0;
    ScoreFileFault f = load_score_file(file.c_str(), out.c, line);
    if (f != ScoreFileFault::none) {
      say(report_file_message(file, f, line));
      return false;
    }
    out.from_score_file = true;
  }
  if (const std::optional<RepeatedNumber> r = matched ? repeated_number(out.c) : std::nullopt) {
    say(repeated_number_message(file, r->num, r->first + 1, r->second + 1));
    return false;
  }
  return true;
}

int run(const Arguments& a) {
  const std::string file = a.file.value_or("student.txt");
  // A report written over its own score file would lose the class.
  for (const std::string* input : {&file, a.earlier ? &*a.earlier : nullptr}) {
    if (input != nullptr && platform_same_file(input->c_str(), a.output.c_str())) {
      say(is_the_score_file(a.output));
      return kFailed;
    }
  }
  Loaded now, then;
  if (!load(file, now, a.earlier.has_value())) return kFailed;
  if (a.earlier && !load(*a.earlier, then, true)) return kFailed;
  const int courses = courses_in_use(now.c.courses);
  if (a.courses && a.courses->size() != static_cast<std::size_t>(courses))
    return usage_error(kReport, usage_course_count(a.courses->size(), courses));
  PageOptions options;
  options.title = a.title;
  options.date = a.date.value_or("");
  // A CSV file's heading names its courses; --courses names them over it.
  if (a.courses)
    options.courses = *a.courses;
  else
    options.courses = now.imported.course_names;
  options.slips = a.slips;
  options.earlier_source = a.earlier ? std::string_view(*a.earlier) : std::string_view();
  std::optional<std::string> failure;
  try {
    const ClassSummary summary = summarise(now.c);
    std::optional<ClassSummary> earlier;
    if (a.earlier) {
      earlier = summarise(then.c);
      options.earlier = &*earlier;
    }
    failure =
        save_page(a.output, [&](Writer& out) { write_report_page(out, summary, file, options); });
  } catch (const std::bad_alloc&) {
    say(no_memory());
    return kFailed;
  }
  if (failure) {
    say(*failure);
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else, so that running out of memory can still be said,
  // even at start, and needs no exception: nothing is written.
  end_when_out_of_memory(kReport);
  PlatformSession session;
  try {
    Arguments a;
    if (int status = parse({argv + (argc > 0 ? 1 : 0), argv + argc}, a)) return status;
    if (!a.date) a.date = today();
    if (a.help) return write_all(1, in_message_encoding(report_help_text())) ? 0 : kFailed;
    if (a.version) return write_all(1, report_version_text()) ? 0 : kFailed;
    return run(a);
  } catch (const std::bad_alloc&) {
    say(no_memory());
    return kFailed;
  }
}
