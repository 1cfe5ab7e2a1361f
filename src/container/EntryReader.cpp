// SPDX-License-Identifier: GPL-3.0-or-later
// Pulling one file's plaintext.
#include "container/EntryReader.h"

#include <algorithm>
#include <cstring>

#include "app/PrintableText.h"
#include "container/Inflater.h"
#include "container/OutputFile.h"
#include "container/RecordReading.h"

namespace tamrel::container {

namespace {
// The bare output name when the stored name has one, otherwise the stored name, with control
// characters escaped either way.
std::string ShownName(const LocalHeader& header) {
  const std::string stored = header.Name();
  return app::EscapeControls(BareOutputName(stored).value_or(stored));
}
}  // namespace

app::Result<std::unique_ptr<EntryReader>> EntryReader::Open(Container& c, std::size_t row,
                                                            const DecipherOptions& options) {
  return OpenAt(c, row, 0, options);
}

app::Result<std::unique_ptr<EntryReader>> EntryReader::OpenAt(Container& c, std::size_t row, std::uint64_t offset,
                                                              const DecipherOptions& options) {
  if (row >= c.files.size() || !c.sessionKeyReady)
    return app::Error::Make(app::ErrorCode::BadArgument, "no such file, or no session key");
  // The container's one reader is cleared of an earlier failure and set to the file's record
  // before its header is read.
  c.reader.ClearFailure();
  c.reader.SetPosition(c.files[row].position);
  c.reader.StartSection();
  if (c.reader.Failed()) return ReaderError(c);
  LocalHeader header;
  if (app::Status read = ReadLocalHeaderRecord(c, header); !read) return read.error();
  if (!header.magicOk) return CorruptedLocalHeader();
  // The method is checked only when there is stored data, so a file with no stored bytes is never
  // refused for its method.
  if (header.storedSize > 0 && !IsKnownMethod(header.method))
    return app::Error::Make(app::ErrorCode::UnsupportedFormat, app::MessageId::UnknownCompressionMethod,
                            "Unknown compression method for " + ShownName(header));
  // The 8-byte IV directly follows the local header record.
  std::array<std::uint8_t, 8> iv{};
  if (app::Status read = ReadExactly(c, iv.data(), iv.size()); !read) return read.error();

  const std::uint64_t stored = header.storedSize > 0 ? static_cast<std::uint64_t>(header.storedSize) : 0;
  const std::uint64_t block = offset / 8;
  // The reader enters at the 8-byte block that holds the offset. Example: offset 20 is block 2, so
  // ciphertext bytes 8 to 15 are read as the chaining value, leaving the reader at byte 16, where
  // the reader starts. Offsets under 8, offsets past the stored data, and files that cannot be
  // entered midway start at 0.
  if (block > 0 && offset < stored && CanEnterMidway(c, header)) {
    // The block before the one holding the offset chains into it.
    const ReaderPosition data = c.reader.Position();
    c.reader.SetPosition({data.value + 8 * (block - 1), data.part, data.line});
    std::array<std::uint8_t, 8> previous{};
    if (app::Status read = ReadExactly(c, previous.data(), previous.size()); !read) return read.error();
    iv = c.cipher.ChainAfter(previous.data());
    return std::unique_ptr<EntryReader>(new EntryReader(c, header, iv, 8 * block, options));
  }
  return std::unique_ptr<EntryReader>(new EntryReader(c, header, iv, 0, options));
}

bool EntryReader::CanEnterMidway(const Container& c, const LocalHeader& header) {
  return header.method == 0 && c.cipher.IsBlockCipher() && c.reader.Form() == ReaderForm::Binary;
}

EntryReader::EntryReader(Container& container, const LocalHeader& header, const std::array<std::uint8_t, 8>& iv,
                         std::uint64_t start, const DecipherOptions& options)
    : m_c(container), m_header(header), m_start(start) {
  // When nothing is left to read, no source or decipher is built, and the first Read goes straight
  // to Finish.
  const std::uint64_t stored = header.storedSize > 0 ? static_cast<std::uint64_t>(header.storedSize) : 0;
  m_stored = stored > start ? stored - start : 0;
  if (m_stored == 0) return;
  m_source = std::make_unique<CipherSource>(m_c.reader, m_stored);
  m_decipher = std::make_unique<DataDecipher>(m_c.cipher, iv, *m_source, m_stored, options);
  if (header.method == 1) m_inflater = std::make_unique<crypto::LzssInflater>();
}

EntryReader::~EntryReader() {
  // The workers stop before the reader they read from is closed.
  m_decipher.reset();
  m_c.reader.Close();
}

bool EntryReader::NextPiece() {
  if (!m_decipher) return false;
  m_piece = m_decipher->Next();
  return !m_piece.empty();
}

// A deciphering failure takes precedence over the CRC-32. A reader that started midway ends with 0
// and no verdict. Clearing the decipher here ends its workers once the data is done.
app::Result<std::size_t> EntryReader::Finish() {
  if (m_decipher && m_decipher->Failure()) {
    m_final = *m_decipher->Failure();
  } else if (m_start == 0 && Crc() != m_header.crc) {
    m_final = app::Error::Make(app::ErrorCode::CrcMismatch, app::MessageId::CrcFailure,
                               "CRC-32 failure for " + ShownName(m_header));
  } else {
    m_final = std::size_t{0};
  }
  m_decipher.reset();
  return *m_final;
}

// The CRC-32 is updated over each byte delivered. A call that delivers nothing runs Finish, so the
// verdict comes on the call after the last bytes, and that result is kept in m_final for every
// later call.
app::Result<std::size_t> EntryReader::Read(std::uint8_t* out, std::size_t n) {
  if (m_final) return *m_final;
  std::size_t done = 0;
  while (done < n) {
    if (m_inflater) {
      const auto step = m_inflater->Step(m_piece, {out + done, n - done});
      m_piece = m_piece.subspan(step.consumed);
      done += step.produced;
      // With LZSS, inflating goes on as long as output room remains and the inflater still has
      // input or held-back output; only then is the next piece fetched.
      if (done == n || !m_piece.empty() || m_inflater->HasPending()) continue;
    } else {
      const std::size_t take = std::min(n - done, m_piece.size());
      if (take > 0) std::memcpy(out + done, m_piece.data(), take);
      m_piece = m_piece.subspan(take);
      done += take;
      if (done == n) break;
    }
    // The piece is used up: the next one, or the end once nothing more comes out.
    if (!NextPiece()) break;
  }
  m_crc.Update({out, done});
  if (done > 0) return done;
  return Finish();
}

}  // namespace tamrel::container
