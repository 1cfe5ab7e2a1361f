// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamrel::test {

class TempDir {
 public:
  // preferRam: on a RAM file system where there is one, so that flushing to disk costs
  // nothing (crash tests want the killed process busy writing, not waiting).
  explicit TempDir(bool preferRam = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The names of a directory's entries, sorted.
std::vector<std::string> EntryNames(const std::filesystem::path& directory);

// Restores the current directory when it goes out of scope.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : m_saved(std::filesystem::current_path()) {}
  ~CurrentDirGuard() { std::filesystem::current_path(m_saved); }

 private:
  std::filesystem::path m_saved;
};

}  // namespace tamrel::test
