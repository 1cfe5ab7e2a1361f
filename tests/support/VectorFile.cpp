// SPDX-License-Identifier: GPL-3.0-or-later
// Reader for published test vectors kept as data under tests/data/vectors.
#include "VectorFile.h"

#include <fstream>
#include <stdexcept>

namespace tamrel::test {

namespace {
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  // A line of only blanks trims to empty, and the loader treats that as the end of a case.
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}
}  // namespace

const std::string& VectorCase::Text(const std::string& key) const {
  const auto it = values.find(key);
  if (it == values.end()) throw std::out_of_range("vector at line " + std::to_string(line) + " has no key " + key);
  return it->second;
}

Bytes VectorCase::HexBytes(const std::string& key) const { return FromHex(Text(key)); }

std::vector<VectorCase> LoadVectors(const std::string& name) {
  const std::string path = std::string(TAMREL_TEST_DATA_DIR) + "/vectors/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open vector file " + path);

  std::vector<VectorCase> cases;
  VectorCase current;
  std::string section;
  std::string source;
  std::string raw;
  int lineNo = 0;
  // Stores the current case only if it has keys, so repeated blank lines or a header after a blank
  // line add no empty case. It then resets the case for the next one.
  auto finish = [&] {
    if (!current.values.empty()) cases.push_back(current);
    current = VectorCase{};
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty()) {
      finish();
      continue;
    }
    // A comment line does not end a case. Only a line that begins with "# source:" changes source,
    // and the new source applies from the next case started.
    if (line[0] == '#') {
      const std::string tag = "# source:";
      if (line.rfind(tag, 0) == 0) source = Trim(line.substr(tag.size()));
      continue;
    }
    // Closes the open case first, so its keys keep the old section.
    if (line.front() == '[' && line.back() == ']') {
      finish();
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": expected Key = Value");
    // Section, source and line are taken at a case's first key, so a "# source:" line in the
    // middle of a case leaves that case unchanged.
    if (current.values.empty()) {
      current.section = section;
      current.source = source;
      current.line = lineNo;
    }
    // The line is split at the first '=' only, so "K = a=b" gives key "K" and value "a=b". A
    // repeated key overwrites the earlier value.
    current.values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  // Stores the last case when the file does not end with a blank line.
  finish();
  // A file holding only comments or section headers yields no cases, and that also throws.
  if (cases.empty()) throw std::runtime_error("no vectors in " + path);
  return cases;
}

}  // namespace tamrel::test
