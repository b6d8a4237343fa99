// SPDX-License-Identifier: MIT
// The console's buffers: output leaves a full buffer at a time and arrives
// whole and in order; input read from a descriptor in blocks gives exactly
// the values that the same text gives in one piece, wherever a block ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "program.h"

namespace {

// Bytes that can be read from `fd` right now, without waiting.
std::string readable_now(int fd) {
  std::string got;
  char block[4096];
  for (;;) {
    long n = read(fd, block, sizeof block);
    if (n <= 0) break;
    got.append(block, static_cast<std::size_t>(n));
  }
  return got;
}

class Pipe {
 public:
  Pipe() {
    EXPECT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    // Room for a few buffers, so that writing never waits in the test.
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int in() const { return fds_[0]; }
  int out() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(Writer, WritesOnlyFullBuffersUntilFlushed) {
  Pipe pipe;
  Writer w = Writer::to_fd(pipe.out());
  std::string sent;
  std::string arrived;
  // Pieces of many sizes: some fill the buffer exactly, some overflow it and
  // one spans several buffers.
  std::mt19937 rng(5);
  const std::size_t lengths[] = {1, 3, 17, Writer::kSize - 21, 1, 0, 2 * Writer::kSize + 5, 40};
  for (std::size_t length : lengths) {
    std::string piece(length, '\0');
    for (char& c : piece) c = static_cast<char>('a' + rng() % 26);
    w.put(piece);
    sent += piece;
    std::string now = readable_now(pipe.in());
    EXPECT_EQ(now.size() % Writer::kSize, 0u) << "only whole buffers leave before a flush";
    arrived += now;
    EXPECT_EQ(arrived.size(), sent.size() / Writer::kSize * Writer::kSize)
        << "a full buffer leaves at once, after " << sent.size() << " bytes";
  }
  EXPECT_TRUE(w.flush());
  arrived += readable_now(pipe.in());
  EXPECT_TRUE(arrived == sent);
}

TEST(Writer, EverythingPutArrivesInOrder) {
  std::string sink;
  Writer w = Writer::to_string(&sink);
  std::string expected;
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    switch (rng() % 5) {
      case 0: {
        std::string s(rng() % 300, static_cast<char>('A' + i % 26));
        w.put(s);
        expected += s;
        break;
      }
      case 1:
        w.put('\t');
        expected += '\t';
        break;
      case 2:
        w.put_int(i - 10000);
        expected += std::to_string(i - 10000);
        break;
      case 3:
        w.put_right("Wang", 12);
        expected += "        Wang";
        break;
      case 4:
        w.put_fixed(i + 0.25, 2);
        expected += std::to_string(i) + ".25";
        break;
    }
  }
  w.put(std::string(3 * Writer::kSize + 7, 'z'));
  expected += std::string(3 * Writer::kSize + 7, 'z');
  w.flush();
  ASSERT_EQ(sink.size(), expected.size());
  EXPECT_TRUE(sink == expected);
}

// Numbers written into a descriptor's buffer, as a listing and a save write
// them, give printf's texts, also when the buffer has room for only part of
// one: each is put with 1 to 24 bytes of room left.
TEST(Writer, NumbersMeetingTheBuffersEndAsPrintfWritesThem) {
  const std::int64_t ints[] = {0,         -1,        7,        -99, 12345678, -123456789012,
                               INT32_MIN, INT64_MAX, INT64_MIN};
  const double fixed[] = {0.0,           -0.0, -0.4,   2.5,    -2.5,     85.4,
                          99999999999.5, 1e15, 0x1p53, -1e300, INFINITY, -NAN};
  Pipe pipe;
  Writer w = Writer::to_fd(pipe.out());
  char text[400];
  for (int width : {0, 12}) {
    for (std::size_t room = 1; room <= 24; ++room) {
      auto check = [&](auto put, const char* printed) {
        const std::string fill(Writer::kSize - room, '.');
        w.put(fill);
        ASSERT_EQ(w.buf.size() - w.used, room);
        put();
        EXPECT_TRUE(w.flush());
        const std::string got = readable_now(pipe.in());
        EXPECT_EQ(got.substr(0, fill.size()), fill);
        EXPECT_EQ(got.substr(std::min(fill.size(), got.size())), printed)
            << "width " << width << ", " << room << " bytes of room";
      };
      for (std::int64_t v : ints) {
        std::snprintf(text, sizeof text, "%*" PRId64, width, v);
        check([&] { w.put_int(v, width); }, text);
      }
      for (double v : fixed) {
        std::snprintf(text, sizeof text, "%*.0f", width, v);
        check([&] { w.put_fixed(v, 0, width); }, text);
      }
    }
  }
}

TEST(Writer, AWriterOfAFewWordsStaysSmall) {
  // The score file formats each field with a Writer of its own.
  std::string text;
  Writer w = Writer::to_string(&text);
  w.put_fixed(85.4, 0);
  EXPECT_LE(w.buf.size(), 15u) << "no more than a string holds without the heap";
  w.flush();
  EXPECT_EQ(text, "85");
}

TEST(Writer, AFailedWriteIsRemembered) {
  Pipe pipe;
  int fd = dup(pipe.out());
  Writer w = Writer::to_fd(fd);
  w.put("text");
  close(fd);  // the descriptor is gone: the write fails
  EXPECT_FALSE(w.flush());
  EXPECT_TRUE(w.failed);
  w.put("more");
  EXPECT_FALSE(w.flush());
}

// A long run of values of every kind, separated by all sorts of white space,
// with a word longer than a block now and then; and the kind of each value:
// 'i' whole number, 'f' decimal, 'w' word.
struct Values {
  std::string text;
  std::string kinds;
};

Values many_values() {
  std::mt19937 rng(3);
  const char* spaces[] = {" ",    "\n",     "\t",         "  ",
                          "\r\n", "\n\n\t", "          ", "\n                 "};
  Values v;
  while (v.text.size() < 5 * Writer::kSize) {
    switch (rng() % 4) {
      case 0:
        v.text += std::to_string(static_cast<int>(rng() % 2000000) - 1000000);
        v.kinds += 'i';
        break;
      case 1:
        v.text += std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100);
        v.kinds += 'f';
        break;
      case 2:
        v.text += std::string(1 + rng() % 11, static_cast<char>('a' + rng() % 26));
        v.kinds += 'w';
        break;
      case 3:
        if (rng() % 1000 == 0) {
          v.text += std::string(70000, 'w');
          v.kinds += 'w';
        } else {
          v.text += "-1.5e" + std::to_string(rng() % 20);
          v.kinds += 'f';
        }
        break;
    }
    v.text += spaces[rng() % 8];
  }
  return v;
}

// Reads values of the given kinds from `in`, each as text, then the end.
std::vector<std::string> read_all(Reader& in, const std::string& kinds) {
  std::vector<std::string> values;
  for (char kind : kinds) {
    if (kind == 'i') {
      std::int32_t v = 0;
      EXPECT_EQ(read_int(in, v), Got::value);
      values.push_back(std::to_string(v));
    } else if (kind == 'f') {
      float v = 0;
      EXPECT_EQ(read_float(in, v), Got::value);
      char bits[32];
      std::snprintf(bits, sizeof bits, "%a", static_cast<double>(v));
      values.push_back(bits);
    } else {
      std::string word;
      std::size_t length = 0;
      EXPECT_EQ(read_word(in, word, length, 0, 12), Got::value);
      values.push_back(word + "/" + std::to_string(length));
    }
  }
  std::int32_t none = 0;
  EXPECT_EQ(read_int(in, none), Got::end);
  return values;
}

TEST(Reader, BlocksFromADescriptorReadAsOnePiece) {
  const Values v = many_values();
  ASSERT_GT(v.kinds.size(), 5000u);
  Reader whole = Reader::from_string(v.text);
  std::vector<std::string> expected = read_all(whole, v.kinds);

  // The same text from a file, a block at a time, shifted by a few bytes so
  // that values of every kind and length meet a block's end.
  for (std::size_t shift = 0; shift < 24; ++shift) {
    SCOPED_TRACE(shift);
    TempDir dir;
    write_file(dir.file("input"), std::string(shift, ' ') + v.text);
    int fd = open(dir.file("input").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Reader in = Reader::from_fd(fd);
    EXPECT_EQ(read_all(in, v.kinds), expected);
    close(fd);
  }
}

TEST(Reader, AValueCutByTheFieldWidthAtABlocksEnd) {
  // Twelve-character fields of the score file, one of which is split across
  // the first block's end.
  std::string text(Writer::kSize - 5, ' ');
  text += "000000000101Wang";
  TempDir dir;
  write_file(dir.file("input"), text);
  int fd = open(dir.file("input").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Reader in = Reader::from_fd(fd);
  std::int32_t num = 0;
  EXPECT_EQ(read_int(in, num, 12), Got::value);
  EXPECT_EQ(num, 101);
  std::string name;
  std::size_t length = 0;
  EXPECT_EQ(read_word(in, name, length, 12), Got::value);
  EXPECT_EQ(name, "Wang");
  close(fd);
}

// Values many blocks long, read from a descriptor, are taken as they are
// scanned: the Reader's block stays the one it was made with, and so does the
// Writer's buffer however much goes through it.
TEST(Reader, ValuesLongerThanTheBlockLeaveItsSizeAlone) {
  const std::string digits(5 * Reader::kBlock, '0');
  const std::string text = "-" + digits + "12.5" + digits + "e-" + digits + "1 " + digits + "7 " +
                           std::string(3 * Reader::kBlock, 'w') + " 3.25";
  TempDir dir;
  write_file(dir.file("input"), text);
  int fd = open(dir.file("input").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Reader in = Reader::from_fd(fd);
  const char* block = in.buf.data();
  float f = 0;
  EXPECT_EQ(read_float(in, f), Got::value);
  EXPECT_EQ(f, -1.25f);
  std::int32_t i = 0;
  EXPECT_EQ(read_int(in, i), Got::value);
  EXPECT_EQ(i, 7);
  std::string word;
  std::size_t length = 0;
  EXPECT_EQ(read_word(in, word, length, 0, 12), Got::value);
  EXPECT_EQ(length, 3 * Reader::kBlock);
  EXPECT_EQ(read_float(in, f), Got::value);
  EXPECT_EQ(f, 3.25f);
  EXPECT_EQ(in.buf.size(), Reader::kBlock);
  EXPECT_EQ(in.buf.data(), block) << "the block was never replaced";
  close(fd);

  Pipe pipe;
  Writer w = Writer::to_fd(pipe.out());
  const char* buffer = w.buf.data();
  for (int k = 0; k < 3; ++k) {
    w.put(std::string(Writer::kSize / 2 + 3, 'x'));
    readable_now(pipe.in());
  }
  EXPECT_TRUE(w.flush());
  EXPECT_EQ(w.buf.size(), Writer::kSize);
  EXPECT_EQ(w.buf.data(), buffer);
}

}  // namespace
