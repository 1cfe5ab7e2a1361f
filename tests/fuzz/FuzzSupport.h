// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a scratch directory of the process's own (on a RAM file system
// when there is one) for the readers that take files, and a check that stops the run with a
// message when a property of a reader does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamrel::fuzz {

// $TAMREL_FUZZ_SCRATCH, else /dev/shm, else the temporary directory; a fresh subdirectory of
// it for this process, removed at exit.
const std::filesystem::path& ScratchDir();

// Writes the bytes to a file of that name in the scratch directory and returns its path.
std::filesystem::path WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes);

// Reports a broken property and aborts, which libFuzzer records as a crash with this input.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

// A small deterministic generator for the choices a target makes from a few input bytes.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  // Uniform enough in [low, high].
  std::size_t Between(std::size_t low, std::size_t high) { return low + Next() % (high - low + 1); }

 private:
  std::uint64_t m_state;
};

}  // namespace tamrel::fuzz
