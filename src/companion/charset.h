// SPDX-License-Identifier: MIT
// The text rules both companions keep: what UTF-8 is, how a byte that is no
// character is spelled, and how a name goes between the score file's GBK
// and UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// utf8_length: the length of the well-formed UTF-8 sequence at the front of
// `bytes`, or 0 when there is none (an overlong form, a surrogate, anything
// above U+10FFFF, a sequence cut short).
std::size_t utf8_length(std::string_view bytes);

// valid_utf8: whether `bytes` is well-formed UTF-8 throughout.
bool valid_utf8(std::string_view bytes);

// append_hex: `byte` as the four characters \xNN (upper-case hex), the way
// every message and page shows a byte that is not to be shown as it is.
void append_hex(std::string& out, unsigned char byte);

// name_in_utf8: a name as the score file keeps it (GBK) in UTF-8, into
// `utf8`. A byte that is no part of a GBK character goes in as \xNN and the
// result is false, so that a command which must carry the name back refuses
// it and one that only shows it shows every byte.
bool name_in_utf8(std::string_view gbk, std::string& utf8);

// name_in_gbk: a UTF-8 name as the score file keeps it, into `gbk`; false,
// with `gbk` unspecified, when GBK cannot hold one of its characters.
bool name_in_gbk(std::string_view utf8, std::string& gbk);
