// SPDX-License-Identifier: MIT
// Expected texts are written in UTF-8 so a reader can review them; the
// program speaks GBK. These convert between the two.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// UTF-8 text as GBK bytes; fails the test on text GBK cannot hold.
std::string gbk(std::string_view utf8);

// GBK bytes as UTF-8 for a readable message; undecodable bytes as \xNN.
std::string readable(std::string_view gbk_bytes);

// Byte-for-byte comparison that, on a mismatch, shows where and what differs
// in readable form.
::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);
