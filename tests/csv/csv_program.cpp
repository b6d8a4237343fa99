// SPDX-License-Identifier: MIT
#include "csv_program.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// The words are worked out on the first call and kept, so every caller gets a reference to the
// same vector, valid until the program ends.
const std::vector<std::string>& csv_command() {
  static const std::vector<std::string> words =
      command_words("STUDENT_CSV_TEST_PROGRAM", STUDENT_CSV_PROGRAM);
  return words;
}

bool csv_windows_build() {
  return windows_command(csv_command());
}

// An empty result means a test may set memory_limit_mb; otherwise the text is the reason it
// cannot. A STUDENT_TEST_RUNNER that is set but empty counts as no runner.
std::optional<std::string> memory_cap_unavailable() {
#if defined(__SANITIZE_ADDRESS__)
  return "AddressSanitizer reserves more address space than any cap allows";
#else
  if (csv_windows_build()) return "wine cannot start under a cap on address space";
  if (const char* runner = std::getenv("STUDENT_TEST_RUNNER"); runner && *runner)
    return std::string("the runner (") + runner + ") cannot start under a cap on address space";
  return std::nullopt;
#endif
}

namespace {

CsvOutcome run_with(const TempDir& dir, const std::vector<std::string>& args,
                    const CsvLimits& limits, const std::vector<std::string>& environment) {
  // Read before the child starts, so that a score file the command changed can be told from one
  // the test put there.
  const std::string before =
      fs::exists(dir.file("student.txt")) ? read_file(dir.file("student.txt")) : "";
  Child child{csv_command(), "", {"LC_ALL=C.UTF-8"}, true};
  child.words.insert(child.words.end(), args.begin(), args.end());
  // The caller's variables come after the default LC_ALL, so the list holds two when gbk_locale
  // supplies its own.
  child.environment.insert(child.environment.end(), environment.begin(), environment.end());
  RunOptions options;
  options.file_size_limit = limits.file_size_limit;
  // Native, the command must ignore SIGXFSZ itself; wine's own process would
  // die of it before the Windows build ever saw a failed write.
  options.file_size_signal_default = !csv_windows_build();
  options.memory_limit_mb = limits.memory_limit_mb;
  Outcome run = run_child(dir, child, options);
  CsvOutcome o{run.out, run.err, run.status, std::nullopt};
  // Without a regular student.txt after the run, score_file stays nullopt, which keeps a missing
  // file distinct from an empty one.
  if (fs::is_regular_file(dir.file("student.txt")))
    o.score_file = read_file(dir.file("student.txt"));
  if (csv_windows_build()) {
    o.err = lf_line_ends(o.err, "standard error");
    // A file with the same bytes as before keeps the line ends the test gave it; only changed
    // content is converted.
    if (o.score_file && *o.score_file != before)
      o.score_file = lf_line_ends(*o.score_file, "student.txt");
  }
  return o;
}

}  // namespace

CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const CsvLimits& limits) {
  return run_with(dir, args, limits, {});
}

CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
  return run_with(dir, args, {}, environment);
}

std::vector<std::string> gbk_locale() {
  // Both statics last for the whole run, so localedef runs once and later calls reuse its
  // directory. The directory must be declared first, because the initializer of the flag writes
  // into it.
  static const TempDir locales;
  static const bool made = [] {
    const std::string target = locales.file("zh_CN.GBK");
    run_child(locales, Child{{"localedef", "-i", "zh_CN", "-f", "GBK", target}, "", {}, true});
    // localedef exits 1 on mere warnings; the locale is there all the same.
    return fs::exists(target + "/LC_CTYPE");
  }();
  if (!made)
    ADD_FAILURE() << "no GBK locale: localedef -i zh_CN -f GBK failed (its sources come with the "
                     "Debian package locales, which scripts/test installs)";
  return {"LOCPATH=" + locales.path(), "LC_ALL=zh_CN.GBK"};
}

std::string message(const std::string& utf8) {
  if (!csv_windows_build()) return utf8;
  // The command shows a character GBK cannot hold as "?".
  std::string out;
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no iconv from UTF-8 to GBK";
    return utf8;
  }
  // Converting one character at a time confines a failure to that character: it adds one "?" and
  // the loop goes on after it.
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length in UTF-8: 字 starts with 0xE5, at least 0xE0 but below 0xF0,
    // so three bytes are taken.
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::string piece = utf8.substr(i, n);
    char buf[8];
    char* src = piece.data();
    std::size_t src_left = piece.size();
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
      out += '?';
    else
      out.append(buf, static_cast<std::size_t>(dst - buf));
    i += n;
  }
  iconv_close(cd);
  return out;
}

std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  // Directory iteration has no specified order, so sorting lets tests compare the names with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}
