// SPDX-License-Identifier: GPL-3.0-or-later
// EntryReader: one listed file's plaintext pulled by the caller in pieces of any size, for a
// program that reads a file as a stream instead of choosing a sink: the same stages as a
// decryption run (local header record, data IV, deciphering, LZSS or stored), with memory
// bounded whatever the file's size, and the CRC-32 checked when the data ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Error.h"
#include "container/CipherSource.h"
#include "container/Container.h"
#include "container/DataDecipher.h"
#include "crypto/Crc.h"
#include "crypto/Lzss.h"

namespace tamrel::container {

class EntryReader {
 public:
  // Goes to the file's local header record and stands at its data. The container's session
  // key must be ready, and nothing else may use its reader while this one lives. Error: the
  // reader's failure, "File has a corrupted local header" (Corrupt), or "Unknown compression
  // method for " + name (UnsupportedFormat).
  static app::Result<std::unique_ptr<EntryReader>> Open(Container& container, std::size_t row,
                                                        const DecipherOptions& options = {});
  // The same, starting as near `offset` in the plaintext as the data allows: a stored file of a
  // binary container under a block cipher is entered at the 8-byte block holding the offset
  // (CBC needs only the ciphertext block before it), costing no more than the bytes read; any
  // other file starts at 0. StartOffset() tells where it started. A reader that did not start
  // at 0 cannot check the CRC-32: it ends without a verdict.
  static app::Result<std::unique_ptr<EntryReader>> OpenAt(Container& container, std::size_t row, std::uint64_t offset,
                                                          const DecipherOptions& options = {});
  // Whether OpenAt can enter this file's data midway: stored, binary form, a block cipher.
  static bool CanEnterMidway(const Container& container, const LocalHeader& header);
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Up to n bytes of plaintext; 0 only at the end of the data. The call that reaches the end
  // checks the CRC-32: "CRC-32 failure for " + name (CrcMismatch) when it differs, after every
  // byte was delivered. Error: the reader's failure (Truncated, Io, ...). After an error or the
  // end, every call gives the same result again.
  app::Result<std::size_t> Read(std::uint8_t* out, std::size_t n);

  const LocalHeader& Header() const { return m_header; }
  std::uint64_t StartOffset() const { return m_start; }
  // The CRC-32 of the bytes delivered so far.
  std::uint32_t Crc() const { return m_crc.Value(); }

 private:
  EntryReader(Container& container, const LocalHeader& header, const std::array<std::uint8_t, 8>& iv,
              std::uint64_t start, const DecipherOptions& options);
  // The next deciphered piece into m_piece; false at the end of the data or a failure.
  bool NextPiece();
  app::Result<std::size_t> Finish();

  Container& m_c;
  LocalHeader m_header;
  std::uint64_t m_start = 0;   // plaintext offset of the first byte delivered
  std::uint64_t m_stored = 0;  // stored bytes from there to the end
  std::unique_ptr<CipherSource> m_source;
  std::unique_ptr<DataDecipher> m_decipher;
  std::unique_ptr<crypto::LzssInflater> m_inflater;
  std::span<const std::uint8_t> m_piece;  // deciphered bytes not yet used
  crypto::Crc m_crc;
  std::optional<app::Result<std::size_t>> m_final;  // the end or the error, once reached
};

}  // namespace tamrel::container
