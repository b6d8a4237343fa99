// SPDX-License-Identifier: MIT
// Import reads its file in blocks: whatever the blocks, a character, a
// byte-order mark or a quoted cell cut between two of them is read as if
// the file came whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert.h"
#include "gbk.h"

namespace {

// A file handed over `piece` bytes at a time.
class PieceInput : public CsvInput {
 public:
  PieceInput(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  long read(char* data, std::size_t n) override {
    n = std::min({n, piece_, bytes_.size() - pos_});
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  bool restart() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

struct Record {
  int num;
  std::string name;
  float first;
  bool operator==(const Record&) const = default;
};

std::vector<Record> records_of(const Imported& c) {
  std::vector<Record> out;
  for (const Student* s = c.records.head(); s != nullptr; s = s->next)
    out.push_back({s->num, s->name, s->score[0]});
  return out;
}

TEST(ImportInPieces, GivesWhatTheWholeFileGives) {
  std::string utf8 = "\xEF\xBB\xBF学号,姓名,语文,数学\r\n";
  for (int i = 1; i <= 40; ++i)
    utf8 += std::to_string(i) + (i % 3 == 0 ? ",\"五个汉,字名\"," : ",张三丰,") +
            std::to_string(i) + ".5,9\r\n";
  const std::string gbk_file = gbk(utf8.substr(3));
  // Without its mark this would be GBK (陇 for the UTF-8 sign ¤).
  const std::string marked_sign =
      "\xEF\xBB\xBF"
      "1,\xC2\xA4,60,1\n";
  for (const auto& [file, encoding] :
       {std::pair<std::string, std::optional<Encoding>>{utf8, std::nullopt},
        {gbk_file, std::nullopt},
        {gbk_file, Encoding::gbk},
        {marked_sign, std::nullopt}}) {
    Imported whole;
    ASSERT_FALSE(import_csv(file, encoding, whole).has_value());
    ASSERT_EQ(whole.records.size(), file == marked_sign ? 1u : 40u);
    for (std::size_t piece : {1, 2, 3, 5, 7, 64}) {
      PieceInput in(file, piece);
      Imported pieces;
      std::optional<Problem> p = import_csv(in, encoding, pieces);
      ASSERT_FALSE(p.has_value()) << "pieces of " << piece << ": line " << p->line;
      EXPECT_EQ(records_of(pieces), records_of(whole)) << "pieces of " << piece;
      EXPECT_EQ(pieces.courses, 2);
      EXPECT_EQ(pieces.guessed, whole.guessed) << "pieces of " << piece;
    }
  }
}

// A fault is found on its line whatever the pieces.
TEST(ImportInPieces, FindsTheFaultOnItsLine) {
  const std::string file = gbk("1,张三,5\n2,李四,6\n") + "3,\xFF\xFF,7\n";
  for (std::size_t piece : {1, 2, 3, 64}) {
    PieceInput in(file, piece);
    Imported c;
    std::optional<Problem> p = import_csv(in, std::nullopt, c);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->fault, Fault::not_text);
    EXPECT_EQ(p->line, 3) << "pieces of " << piece;
  }
}

}  // namespace
