// SPDX-License-Identifier: GPL-3.0-or-later
// Reader for published test vectors kept as data under tests/data/vectors.
//
// Format: "# ..." lines are comments ("# source: ..." names where a group comes from);
// "[Name]" starts a section; "Key = Value" lines form a case; a blank line ends a case.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Hex.h"

namespace tamrel::test {

struct VectorCase {
  std::string section;
  std::string source;  // the last "# source:" line seen
  int line = 0;        // line of the case's first key, for failure messages
  std::map<std::string, std::string> values;

  const std::string& Text(const std::string& key) const;
  Bytes HexBytes(const std::string& key) const;
  bool Has(const std::string& key) const { return values.count(key) != 0; }
};

// Loads tests/data/vectors/<name>; fails the calling test if the file is missing or empty.
std::vector<VectorCase> LoadVectors(const std::string& name);

}  // namespace tamrel::test
