// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh directory for one test.
#include "TempDir.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tamrel::test {

TempDir::TempDir(bool preferRam) {
  std::error_code ec;
  // /dev/shm is used only when it is a directory and this process can write to it. A failed check
  // reports through ec instead of throwing, so the code falls back to the system temp directory.
  const bool ram = preferRam && std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
  const std::filesystem::path base = ram ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  std::string pattern = (base / "tamrel-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer that ends in a
  // null byte. This copy of the pattern provides one.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = name.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Gives the owner full rights on the top directory before removal, so a test that took them away
  // does not make remove_all fail there. Both calls report through ec, so the destructor does not
  // throw.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open and a failed write both leave the stream failed, so this single check after the
  // write covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> EntryNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory)) names.push_back(e.path().filename().string());
  // directory_iterator yields entries in no fixed order, so the names are sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tamrel::test
