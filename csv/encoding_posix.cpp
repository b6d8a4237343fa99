// The text encodings through iconv.
#include <iconv.h>

#include <cerrno>

#include "encoding.h"

namespace {

// The whole of `in` converted, or false at the first byte that cannot be.
bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 2 + 16, '\0');  // GBK to UTF-8 grows at most 3/2
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  // Ends any shift state; neither encoding has one, but iconv asks for it.
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) return false;
  out.resize(out.size() - dst_left);
  return true;
}

}  // namespace

bool utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  return convert("GBK", "UTF-8", utf8, gbk);
}

bool gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  return convert("UTF-8", "GBK", gbk, utf8);
}
