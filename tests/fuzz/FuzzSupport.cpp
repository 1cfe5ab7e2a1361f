// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets' scratch directory and property checks.
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tamrel::fuzz {

namespace {

// A non-empty $TAMREL_FUZZ_SCRATCH wins. /dev/shm is used only if it is a directory and writable.
// temp_directory_path throws when no temporary directory can be found.
std::filesystem::path Base() {
  if (const char* chosen = std::getenv("TAMREL_FUZZ_SCRATCH"); chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// mkdtemp rewrites the XXXXXX in place, so it needs a mutable, NUL-terminated buffer rather than
// the string's own data.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (Base() / "tamrel-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) Fail("cannot make a scratch directory under " + Base().string());
    m_path = name.data();
  }
  // Removal errors are ignored, since there is nothing to do about them at exit.
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace

// A function-local static: created on the first call and removed at normal exit. After Fail's
// abort no destructors run, so the directory of a crashing run stays behind.
const std::filesystem::path& ScratchDir() {
  static const Scratch scratch;
  return scratch.Path();
}

std::filesystem::path WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  return WriteScratchFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

// trunc replaces what a previous input left in the file. The stream is tested after close, so a
// failed flush also ends the run.
std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = ScratchDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + path.string());
  return path;
}

// The message is flushed by hand because abort runs no exit handlers.
void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tamrel::fuzz
