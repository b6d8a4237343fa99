// SPDX-License-Identifier: MIT
// The texts and the message machinery both companion commands use. UTF-8
// here, converted on the way out (see in_encoding).
#include "companion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

#include "charset.h"
#include "platform.h"

namespace {

void append_spelled(std::string& out, char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) {
    append_hex(out, u);
  } else {
    out += c;
  }
}

// The length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Who says a score file's outcome: the file's own faults are said of the
// file; those the command meets, by the command; no memory names no file.
enum class Speaker { file, command, command_alone };

struct Outcome {
  Speaker speaker;
  std::string_view text;
};

// Named from the constant that sets the limit, as the load checks it.
std::string_view too_many_courses_text() {
  static const std::string text = "课程门数超过" + std::to_string(kMaxCourses);
  return text;
}

Outcome outcome_of(ScoreFileFault fault) {
  switch (fault) {
    case ScoreFileFault::none:
      break;
    case ScoreFileFault::not_opened:
      return {Speaker::command, "无法打开"};
    case ScoreFileFault::header:
      return {Speaker::file, "文件头不是学生人数和课程门数"};
    case ScoreFileFault::too_many_courses:
      return {Speaker::file, too_many_courses_text()};
    case ScoreFileFault::ended:
      return {Speaker::file, "文件在文件头所说的记录之前结束"};
    case ScoreFileFault::bad_field:
      return {Speaker::file, "字段的格式不对"};
    case ScoreFileFault::long_name:
      return {Speaker::file, "姓名达到12字节或含有零字节"};
    case ScoreFileFault::no_memory:
      return {Speaker::command_alone, "内存不足"};
    // A save's faults: only student-csv saves a score file.
    // What the save may not replace is refused as a file it cannot make.
    case ScoreFileFault::not_created:
    case ScoreFileFault::not_regular:
    case ScoreFileFault::not_followed:
      return {Speaker::command, "无法创建新文件，原文件没有改变"};
    case ScoreFileFault::not_written:
      return {Speaker::command, "写入失败，原文件没有改变"};
    case ScoreFileFault::too_wide:
      return {Speaker::command, "数值超出成绩文件的12列，原文件没有改变"};
  }
  return {Speaker::file, ""};
}

}  // namespace

std::string spelled(std::string_view text) {
  std::string out;
  for (char c : text) append_spelled(out, c);
  return out;
}

std::string in_quotes(std::string_view text, std::size_t most) {
  std::string out = "\"";
  std::size_t characters = 0;
  for (char c : text) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continuation && characters++ == most) return out + "\"…";
    append_spelled(out, c);
  }
  return out + "\"";
}

std::string prefix(const Companion& c) {
  return std::string(c.name) + ": ";
}

std::string score_file_text(const Companion& c, std::string_view file, ScoreFileFault fault,
                            int line) {
  const Outcome o = outcome_of(fault);
  if (o.speaker == Speaker::command_alone) return prefix(c) + std::string(o.text);
  std::string out = o.speaker == Speaker::command ? prefix(c) : "";
  out += file;
  if (line > 0) out.append(":").append(std::to_string(line));
  return out.append(": ").append(o.text);
}

std::string no_memory(const Companion& c) {
  return score_file_text(c, "", ScoreFileFault::no_memory, 0);
}

std::string usage_unknown_option(const Companion& c, std::string_view word) {
  return prefix(c) + "未知的选项：" + in_quotes(word, c.quoted_characters);
}
std::string usage_missing_value(const Companion& c, std::string_view option) {
  return prefix(c) + "选项" + std::string(option) + "缺少参数";
}
std::string usage_extra_argument(const Companion& c, std::string_view word) {
  return prefix(c) + "多余的参数：" + in_quotes(word, c.quoted_characters);
}
std::string usage_hint(const Companion& c) {
  return "用法见 " + std::string(c.name) + " --help";
}

Encoding encoding_of_codeset(std::string_view codeset) {
  std::string upper;
  for (char c : codeset)
    if (c != '-' && c != '_') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (std::string_view gbk : {"GBK", "GB2312", "GB18030", "CP936", "EUCCN"})
    if (upper == gbk) return Encoding::gbk;
  return Encoding::utf8;
}

std::string in_encoding(std::string_view utf8, Encoding encoding) {
  if (encoding == Encoding::utf8) return std::string(utf8);
  std::string out;
  if (platform_utf8_to_gbk(utf8, out)) return out;
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = std::min(sequence_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    std::string piece;
    out += platform_utf8_to_gbk(utf8.substr(i, n), piece) ? piece : "?";
    i += n;
  }
  return out;
}

std::string in_message_encoding(std::string_view utf8) {
  static const Encoding e = encoding_of_codeset(platform_message_codeset());
  return in_encoding(utf8, e);
}

std::string version_text(const Companion& c) {
  return std::string(c.name) + " " STUDENT_VERSION
                               "\n"
                               "Copyright (C) " STUDENT_COPYRIGHT
                               "\n"
                               "License MIT: <https://opensource.org/licenses/MIT>\n";
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    long n = platform_write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// The message of running out of memory, in the user's encoding, with its line feed.
char out_of_memory_text[256];
std::size_t out_of_memory_length = 0;

// Keeps the pieces, one after the other, as that message, without the heap;
// the message before stays when they do not fit.
void keep_out_of_memory_text(std::initializer_list<std::string_view> pieces) {
  std::size_t n = 0;
  for (std::string_view piece : pieces) n += piece.size();
  if (n > sizeof out_of_memory_text) return;
  n = 0;
  for (std::string_view piece : pieces) n += piece.copy(out_of_memory_text + n, piece.size());
  out_of_memory_length = n;
}

[[noreturn]] void out_of_memory() {
  platform_interrupted();  // the temporary file of a save in progress
  say_out_of_memory();
  std::_Exit(kFailed);
}

}  // namespace

void end_when_out_of_memory(const Companion& c) {
  keep_out_of_memory_text({c.name, ": 内存不足\n"});
  std::set_new_handler(out_of_memory);
  const std::string text = in_message_encoding(no_memory(c) + "\n");
  keep_out_of_memory_text({text});
}

void say_out_of_memory() {
  write_all(2, std::string_view(out_of_memory_text, out_of_memory_length));
}

void say(const std::string& utf8) {
  write_all(2, in_message_encoding(utf8 + "\n"));
}

int usage_error(const Companion& c, const std::string& utf8) {
  say(utf8);
  say(usage_hint(c));
  return kUsage;
}
