// Text encodings the companion command converts between: UTF-8, in which
// spreadsheets write by default, and GBK, in which the score file keeps names.
#pragma once

#include <string>
#include <string_view>

// utf8_to_gbk: `utf8` as GBK bytes in `gbk`. False, with `gbk` unspecified,
// when the text is not UTF-8 or holds a character GBK cannot hold.
bool utf8_to_gbk(std::string_view utf8, std::string& gbk);

// gbk_to_utf8: `gbk` as UTF-8 in `utf8`. False, with `utf8` unspecified, when
// the bytes are not GBK text.
bool gbk_to_utf8(std::string_view gbk, std::string& utf8);
