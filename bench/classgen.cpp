// SPDX-License-Identifier: MIT
// classgen: writes a class of N students and C courses, for the benchmarks,
// in the two forms the program reads:
//   - an entry script for standard input: choice 1, the two counts, then one
//     record per line ("number name score ..."), as a teacher would type it;
//   - the "student.txt" that entering this class, then choices 3 and 12, would
//     leave (the totals computed), byte for byte.
// Names are realistic: Chinese names of two to four characters (GBK, 4 to 8
// bytes) and pinyin names of at most 11 bytes. Student numbers are distinct and
// in random order; scores have one decimal. Same arguments, same bytes.
//
//   classgen STUDENTS COURSES ENTRY_SCRIPT SCORE_FILE [SEED]
// A path of "-" skips that file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// This file is compiled with the program's GBK execution character set, so
// every literal below is GBK bytes: two to a Chinese character.
constexpr std::string_view kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
    "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
    "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋",
    "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈"};
constexpr std::string_view kCompoundSurnames[] = {"欧阳", "司马", "诸葛", "上官", "东方"};
constexpr std::string_view kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                       "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                       "刚", "桂", "英", "华", "玉", "萍", "红", "鹏", "飞", "建",
                                       "文", "辉", "力", "婷", "雪", "琳", "晨", "宇", "浩", "欣",
                                       "子", "涵", "梓", "轩", "怡", "佳", "俊", "博", "思", "雨"};
constexpr std::string_view kPinyinSurnames[] = {
    "Wang",  "Li",    "Zhang", "Liu",  "Chen", "Yang", "Huang", "Zhao", "Wu",     "Zhou",
    "Xu",    "Sun",   "Ma",    "Zhu",  "Hu",   "Guo",  "He",    "Gao",  "Lin",    "Luo",
    "Zheng", "Liang", "Xie",   "Song", "Tang", "Han",  "Feng",  "Deng", "Ouyang", "Sima"};
constexpr std::string_view kPinyinGiven[] = {
    "Wei", "Fang", "Na",   "Min", "Jing", "Li",   "Qiang", "Lei",  "Jun",  "Yong",
    "Yan", "Jie",  "Juan", "Tao", "Ming", "Chao", "Xia",   "Ping", "Gang", "Hua",
    "Yu",  "Peng", "Fei",  "Hui", "Ting", "Xue",  "Chen",  "Hao",  "Xin",  "Han"};

template <class T, std::size_t N>
const T& pick(std::mt19937_64& rng, const T (&items)[N]) {
  return items[rng() % N];
}

std::string make_name(std::mt19937_64& rng) {
  std::string name;
  if (rng() % 4 != 0) {
    // Chinese: a surname (now and then a compound one) and one or two characters.
    name = rng() % 50 == 0 ? pick(rng, kCompoundSurnames) : pick(rng, kSurnames);
    int given = rng() % 3 == 0 ? 1 : 2;
    for (int i = 0; i < given; ++i) name += pick(rng, kGiven);
  } else {
    // Pinyin, at most 11 bytes, the field's limit.
    do {
      name = pick(rng, kPinyinSurnames);
      name += pick(rng, kPinyinGiven);
      if (rng() % 3 == 0) name += pick(rng, kPinyinGiven);
    } while (name.size() > 11);
  }
  return name;
}

// A score in tenths, roughly normal around 75 with spread 13, within 0 to 100.
int score_tenths(std::mt19937_64& rng) {
  double z = 0;
  for (int i = 0; i < 12; ++i) z += static_cast<double>(rng() >> 11) * 0x1p-53;
  z -= 6;  // about standard normal
  long t = std::lround(750 + 130 * z);
  return static_cast<int>(std::clamp(t, 0L, 1000L));
}

// Output gathered in a large buffer and written in blocks.
struct Out {
  std::FILE* f = nullptr;
  std::string buf;
  bool ok = true;

  void put(std::string_view s) {
    if (!f) return;
    buf.append(s);
    if (buf.size() >= (1u << 20)) flush();
  }
  void flush() {
    if (f && !buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) ok = false;
    buf.clear();
  }
};

bool open_out(Out& out, const char* path) {
  if (std::string_view(path) == "-") return true;
  out.f = std::fopen(path, "wb");
  if (!out.f) std::fprintf(stderr, "classgen: cannot write %s\n", path);
  return out.f != nullptr;
}

bool close_out(Out& out, const char* path) {
  if (!out.f) return true;
  out.flush();
  if (std::fclose(out.f) != 0) out.ok = false;
  if (!out.ok) std::fprintf(stderr, "classgen: cannot write %s\n", path);
  return out.ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: classgen STUDENTS COURSES ENTRY_SCRIPT SCORE_FILE [SEED]\n");
    return 2;
  }
  long students = std::strtol(argv[1], nullptr, 10);
  int courses = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  std::uint64_t seed = argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 1;
  if (students < 0 || students > 100000000 || courses < 1 || courses > 6) {
    std::fprintf(stderr, "classgen: STUDENTS must be 0 to 10^8 and COURSES 1 to 6\n");
    return 2;
  }
  Out entry;
  Out file;
  if (!open_out(entry, argv[3]) || !open_out(file, argv[4])) return 1;

  std::mt19937_64 rng(seed);
  // Distinct numbers of the form 2024xxxxxx, shuffled.
  std::vector<std::int32_t> nums(static_cast<std::size_t>(students));
  for (long i = 0; i < students; ++i)
    nums[static_cast<std::size_t>(i)] = 2024000000 + static_cast<std::int32_t>(i);
  std::shuffle(nums.begin(), nums.end(), rng);

  char text[160];
  std::snprintf(text, sizeof text, "1\n%ld\n%d\n", students, courses);
  entry.put(text);
  std::snprintf(text, sizeof text, "%ld\t%d\n", students, courses);
  file.put(text);
  for (long i = 0; i < students; ++i) {
    std::int32_t num = nums[static_cast<std::size_t>(i)];
    std::string name = make_name(rng);
    std::snprintf(text, sizeof text, "%d %s", num, name.c_str());
    entry.put(text);
    std::snprintf(text, sizeof text, "%12d%12s", num, name.c_str());
    file.put(text);
    float sum = 0;
    for (int j = 0; j < courses; ++j) {
      int t = score_tenths(rng);
      if (t % 10 == 0) {
        std::snprintf(text, sizeof text, " %d", t / 10);
      } else {
        std::snprintf(text, sizeof text, " %d.%d", t / 10, t % 10);
      }
      entry.put(text);
      // The program reads a score as strtof does and adds in single precision.
      float score = std::strtof(text, nullptr);
      sum += score;
      std::snprintf(text, sizeof text, "%12.0f", static_cast<double>(score));
      file.put(text);
    }
    entry.put("\n");
    std::snprintf(text, sizeof text, "%12.0f%12.0f\n", static_cast<double>(sum),
                  static_cast<double>(sum / static_cast<float>(courses)));
    file.put(text);
  }
  bool ok = close_out(entry, argv[3]);
  return close_out(file, argv[4]) && ok ? 0 : 1;
}
