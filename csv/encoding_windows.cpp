// The text encodings through the Windows code pages: UTF-8 and 936 (GBK),
// by way of UTF-16.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>

#include "encoding.h"

namespace {

constexpr UINT kGbk = 936;

// `in` decoded from `code_page`; false on bytes that are not of it.
bool to_wide(UINT code_page, std::string_view in, std::wstring& out) {
  out.clear();
  if (in.empty()) return true;
  if (in.size() > INT_MAX) return false;
  int size = static_cast<int>(in.size());
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), n) == n;
}

// `in` encoded in `code_page`; false on a character it cannot hold (no
// best-fit substitutes: a name must come out as it was written).
bool from_wide(UINT code_page, const std::wstring& in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  int size = static_cast<int>(in.size());
  BOOL defaulted = FALSE;
  DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &defaulted;
  int n = WideCharToMultiByte(code_page, flags, in.data(), size, nullptr, 0, nullptr, used_default);
  if (n <= 0 || defaulted) return false;
  out.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(code_page, flags, in.data(), size, out.data(), n, nullptr,
                             used_default) == n &&
         !defaulted;
}

}  // namespace

bool utf8_to_gbk(std::string_view utf8, std::string& gbk) {
  std::wstring wide;
  return to_wide(CP_UTF8, utf8, wide) && from_wide(kGbk, wide, gbk);
}

bool gbk_to_utf8(std::string_view gbk, std::string& utf8) {
  std::wstring wide;
  return to_wide(kGbk, gbk, wide) && from_wide(CP_UTF8, wide, utf8);
}
