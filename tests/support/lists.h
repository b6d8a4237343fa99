// SPDX-License-Identifier: MIT
// Record lists built and checked in tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "student.h"

// One record as a test writes it; name in GBK bytes (use gbk() for Chinese).
struct RecordRow {
  int num = 0;
  std::string name = "x";
  std::vector<float> scores;
  float sum = 0;
};

// Owns a list built from rows and releases it at the end of the scope.
class TestList {
 public:
  TestList(std::initializer_list<RecordRow> rows);
  explicit TestList(const std::vector<RecordRow>& rows);
  ~TestList() { Freelist(head); }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

  Student* head = nullptr;
  std::vector<Student*> records;  // in building order, for identity checks
};

// The whole chain: exactly `count` records, each appearing once, the last
// `next` null, and names zero-terminated within 12 bytes without white space.
::testing::AssertionResult IsChain(const Student* head, int count);

// The records of a list in list order.
std::vector<Student*> in_order(Student* head);
