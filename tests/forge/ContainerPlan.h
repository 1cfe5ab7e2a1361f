// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerPlan: every byte of a container decided before any is written: the session key
// and cipher, the header with its recipient and trustee entries, the signature block, each
// file's sizes, CRC-32, IVs and plaintext local header, and where each record lands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "forge/ContainerForge.h"
#include "forge/ForgeCipher.h"

namespace tamrel::forge {

inline constexpr unsigned kStreamMaxChain = 16;           // matching effort for streamed LZSS
inline constexpr std::size_t kGeneratorPiece = 1u << 16;  // content asked of a generator at once

inline std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

inline bool IsGenerated(const ForgeFile& file) { return static_cast<bool>(file.generator); }

// Calls visit(data, n) with a generated file's content in pieces.
template <typename Visit>
void ForEachGeneratedPiece(const ForgeFile& file, Visit visit) {
  std::vector<std::uint8_t> piece(kGeneratorPiece);
  for (std::uint64_t offset = 0; offset < file.generatedSize; offset += piece.size()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), file.generatedSize - offset));
    file.generator(offset, std::span<std::uint8_t>(piece.data(), n));
    visit(piece.data(), n);
  }
}

struct PlannedFile {
  const ForgeFile* file = nullptr;
  std::vector<std::uint8_t> stored;  // in-memory content: the stored data
  ForgedFileInfo info;
  Iv headerIv{};  // local header IV, when the headers are encrypted
  Iv dataIv{};
  std::vector<std::uint8_t> localHeader;  // plaintext, L bytes, next-entry position set
  std::size_t recordLength = 0;           // the record as written: [IV], L, L bytes
};

struct ContainerPlan {
  const ContainerOptions* options = nullptr;
  SessionKey sessionKey{};
  std::unique_ptr<ForgeCipher> cipher;  // keyed; the check value is done
  std::vector<std::uint8_t> head;       // container header and all entries
  std::vector<std::uint8_t> signature;  // empty when not signed
  std::vector<PlannedFile> files;
};

// Reads generated content once (for its CRC-32 and stored size); options must outlive the plan.
ContainerPlan PlanContainer(const ContainerOptions& options);

}  // namespace tamrel::forge
