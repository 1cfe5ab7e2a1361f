// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a text file of key text blocks for the key import benchmark: real keys of one size
// class, made by the test-only forge (deterministic), each block after an empty line.
//
//   forge_key_blocks OUTPUT COUNT [SIZE [FIRST]]
//
// SIZE 0, 1 or 2 (512, 1024, 1536 bits; default 2). Key i (from FIRST, default 0) is the same
// whichever run makes it, so that several processes can each make a share.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forge/KeyForge.h"
#include "keys/KeyBlocks.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s OUTPUT COUNT [SIZE [FIRST]]\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  const long size = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 2;
  const long first = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
  if (count < 1 || count > 100000 || size < 0 || size > 2 || first < 0 || first > 100000) {
    std::fprintf(stderr, "%s: COUNT must be 1..100000, SIZE 0..2 and FIRST 0..100000\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (long i = first; i < first + count; ++i) {
    const auto key = tamrel::forge::ForgeKey("Bench Key " + std::to_string(i) + " <key" + std::to_string(i) + "@bench>",
                                             static_cast<std::uint8_t>(size), static_cast<std::uint32_t>(0xB0000 + i),
                                             "bench", {2040, 6, 30}, static_cast<std::uint64_t>(i));
    const auto lines = tamrel::keys::KeyBlockLines(key.record);
    if (!lines) {
      std::fprintf(stderr, "%s\n", lines.error().message.c_str());
      return 1;
    }
    out << "\n";
    for (const std::string& line : *lines) out << line << "\n";
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
