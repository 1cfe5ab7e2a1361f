// SPDX-License-Identifier: GPL-3.0-or-later
// Planning a container: session key, header and entries, local headers and the layout of
// the sections in both forms.
#include "forge/ContainerPlan.h"

#include <algorithm>
#include <cassert>
#include <random>

#include "crypto/ByteOrder.h"
#include "crypto/Crc.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha.h"
#include "forge/ArmorWriter.h"
#include "forge/KeyEntryForge.h"
#include "forge/LzssEncoder.h"
#include "forge/LzssStreamEncoder.h"

namespace tamrel::forge {

namespace {

// Covers magic and method at 0..3, sizes, date and CRC at 4..19, next entry at 20..23, the
// short-name length at 24 and a 12-byte short name at 25..36.
constexpr std::size_t kFixedHeader = 37;  // local header without the long name
constexpr std::size_t kSignatureBytes = 45;
// 37 fixed bytes, plus 1 length byte and a 255-byte long name, come to 293; padded to 8 that is
// 296.
constexpr std::size_t kMaxLocalHeader = 296;

template <std::size_t N>
std::array<std::uint8_t, N> Draw(std::mt19937_64& random) {
  std::array<std::uint8_t, N> bytes{};
  // Each byte is the low 8 bits of one 64-bit draw. The order of draws (salt, session key, IVs,
  // key entries, then each file's IVs) fixes every value for a given seed.
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// File size, stored size and CRC-32; keeps the stored data of in-memory content.
void Measure(PlannedFile& planned) {
  const ForgeFile& file = *planned.file;
  assert(file.method <= 1);
  crypto::Crc crc;
  std::uint64_t storedSize = 0;
  // Generated content is streamed once here. The CRC is taken over the raw bytes, and for LZSS
  // only the output length is kept. WriteFileData later repeats the compression with the same
  // encoder settings.
  if (IsGenerated(file)) {
    LzssStreamEncoder encoder(kStreamMaxChain);
    std::vector<std::uint8_t> out;
    ForEachGeneratedPiece(file, [&](const std::uint8_t* data, std::size_t n) {
      crc.Update({data, n});
      if (file.method == 1) {
        encoder.Feed(data, n, out);
        storedSize += out.size();
        out.clear();
      }
    });
    if (file.method == 1) {
      encoder.Finish(out);
      storedSize += out.size();
    } else {
      // For stored files the stored size is the file size.
      storedSize = file.generatedSize;
    }
    planned.info.fileSize = file.generatedSize;
  } else {
    crc.Update(file.content);
    // In-memory content uses the whole-buffer encoder, and its result is kept for WriteFileData to
    // write.
    planned.stored = file.method == 1 ? LzssEncode(file.content) : file.content;
    storedSize = planned.stored.size();
    planned.info.fileSize = file.content.size();
  }
  // Both sizes must fit in 0x7FFFFFFF before they are narrowed into the 32-bit header fields.
  assert(planned.info.fileSize <= 0x7FFFFFFF && storedSize <= 0x7FFFFFFF);
  planned.info.storedSize = static_cast<std::uint32_t>(storedSize);
  planned.info.crc = crc.Value();
}

void BuildLocalHeader(PlannedFile& planned, bool padToBlocks) {
  const ForgeFile& file = *planned.file;
  const FileDamage& damage = file.damage;
  assert(file.shortName.size() <= 12 && file.longName.size() <= 255);
  std::vector<std::uint8_t>& h = planned.localHeader;
  h.assign(kFixedHeader, 0);
  h[0] = 'T';
  h[1] = 'M';
  // Damage changes only the header bytes; info keeps the true values for tests to compare against.
  h[2] = damage.badMagic ? 'X' : 'R';
  h[3] = damage.methodByte.value_or(file.method);
  crypto::Store32Le(&h[4], static_cast<std::uint32_t>(planned.info.fileSize));
  crypto::Store32Le(&h[8], planned.info.storedSize);
  crypto::Store32Le(&h[12], file.fileDate);
  // badCrc flips only the lowest bit of the stored CRC; info.crc is left unchanged.
  crypto::Store32Le(&h[16], planned.info.crc ^ (damage.badCrc ? 1u : 0u));
  // Bytes 20..23, the next-entry position, are set once the layout is known.
  h[24] = static_cast<std::uint8_t>(file.shortName.size());
  // The short name is copied into the field at 25. Unused bytes stay zero from assign.
  std::copy(file.shortName.begin(), file.shortName.end(), h.begin() + 25);
  // An empty long name adds no length byte, which leaves the header at 37 bytes; otherwise a
  // length byte and the name follow.
  if (!file.longName.empty()) {
    h.push_back(static_cast<std::uint8_t>(file.longName.size()));
    h.insert(h.end(), file.longName.begin(), file.longName.end());
  }
  // Block-cipher headers are zero-padded to whole 8-byte blocks, so 37 bytes become 40.
  if (padToBlocks) h.resize(RoundUp8(h.size()), 0);
}

void BuildHead(ContainerPlan& p, std::mt19937_64& random) {
  const ContainerOptions& o = *p.options;
  const std::uint8_t code = o.formatCode;
  const bool privateForm = code <= 8;
  assert(o.files.size() <= 0xFFFF);
  assert(!(o.signature && (code == 3 || code == 4)));

  std::array<std::uint8_t, 5> salt{};
  if (privateForm) {
    // A salt is drawn only when none is given, so giving one shifts every later draw.
    salt = o.salt ? *o.salt : Draw<5>(random);
    std::string password = o.password;
    if (!o.caseSensitive) {
      // Only ASCII a-z are upper-cased; other bytes pass unchanged.
      for (char& c : password)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    crypto::Sha sha;
    sha.Update({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()});
    sha.Update(salt);
    // The session key is the SHA digest of the password followed by the salt. The local copy of
    // the password is wiped afterwards.
    p.sessionKey = sha.Final();
    crypto::SecureWipe(password.data(), password.size());
  } else {
    p.sessionKey = o.sessionKey ? *o.sessionKey : Draw<20>(random);
  }
  const Iv headerIv = Draw<8>(random);
  p.cipher = std::make_unique<ForgeCipher>(code, p.sessionKey);
  const std::array<std::uint8_t, 2> check = p.cipher->CheckValue(headerIv);
  const auto fileCount = static_cast<std::uint16_t>(o.files.size());

  std::vector<std::uint8_t>& h = p.head;
  if (privateForm) {
    // The private header holds the count at 0..1, the two flags at 2..3, the salt at 4..8, the IV
    // at 9..16 and the check bytes at 17..18. Codes above 4 add a signed flag at 19.
    h.assign(code <= 4 ? 19 : 20, 0);
    crypto::Store16Le(&h[0], fileCount);
    h[2] = o.headersEncrypted ? 1 : 0;
    h[3] = o.caseSensitive ? 1 : 0;
    std::copy(salt.begin(), salt.end(), h.begin() + 4);
    std::copy(headerIv.begin(), headerIv.end(), h.begin() + 9);
    h[17] = check[0];
    h[18] = check[1];
    if (code > 4) h[19] = o.signature ? 1 : 0;
    return;
  }

  assert(o.recipients.size() <= 0xFFFF && o.trustees.size() <= 0xFF);
  // The public header holds the count, a flag, the IV at 3..10, the check bytes at 11..12, the
  // recipient count at 13..14, the trustee count, the threshold and the signed flag, followed by
  // the entries.
  h.assign(18, 0);
  crypto::Store16Le(&h[0], fileCount);
  h[2] = o.headersEncrypted ? 1 : 0;
  std::copy(headerIv.begin(), headerIv.end(), h.begin() + 3);
  h[11] = check[0];
  h[12] = check[1];
  crypto::Store16Le(&h[13], static_cast<std::uint16_t>(o.recipients.size()));
  h[15] = static_cast<std::uint8_t>(o.trustees.size());
  h[16] = o.threshold;
  h[17] = o.signature ? 1 : 0;

  // How many key bytes each entry hides depends on the format code.
  const std::size_t n = ForgeCipher::KeyBytes(code);
  for (const keys::TPubKeyRecord& key : o.recipients) {
    const std::vector<std::uint8_t> entry = ForgeKeyEntry(key, p.sessionKey.data(), n, random);
    Append(h, entry);
  }
  // The trustee entries follow the recipient entries; trustee t hides shares[t].
  const auto shares = ShareSecret(p.sessionKey, o.trustees.size(), o.threshold, random);
  for (std::size_t t = 0; t < o.trustees.size(); ++t) {
    const std::vector<std::uint8_t> entry = ForgeKeyEntry(o.trustees[t], shares[t].data(), n, random);
    Append(h, entry);
  }
}

void BuildSignature(ContainerPlan& p) {
  if (!p.options->signature) return;
  const ForgeSignature& s = *p.options->signature;
  // Key size at 0, key id little-endian at 1..4, r at 5..24 and s at 25..44.
  p.signature.assign(kSignatureBytes, 0);
  p.signature[0] = s.keySize;
  crypto::Store32Le(&p.signature[1], s.keyId);
  std::copy(s.r.begin(), s.r.end(), p.signature.begin() + 5);
  std::copy(s.s.begin(), s.s.end(), p.signature.begin() + 25);
}

// Where each record begins in both forms, its split part, and the next-entry fields.
void LayOut(ContainerPlan& p) {
  const ContainerOptions& o = *p.options;
  const bool binary = o.form == ContainerForm::Binary;
  // Binary offsets count the 5-byte format head. Armor lines start at 1, and every section begins
  // on a fresh line, so lines are counted per section.
  std::uint64_t offset = 5 + p.head.size() + p.signature.size();
  std::size_t line = 1 + ArmorWriter::LinesFor(p.head.size()) + ArmorWriter::LinesFor(p.signature.size());
  std::vector<std::size_t> splits = o.armor.splitBefore;
  std::sort(splits.begin(), splits.end());
  splits.erase(std::unique(splits.begin(), splits.end()), splits.end());

  for (PlannedFile& f : p.files) {
    f.info.binaryOffset = offset;
    f.info.armorLine = line;
    f.info.part = 1 + static_cast<std::size_t>(std::upper_bound(splits.begin(), splits.end(), line) - splits.begin());
    // A data section is the 8-byte IV plus the stored data padded to 8, exactly as
    // DataWriter::Finish writes it.
    const std::size_t dataLength = 8 + RoundUp8(f.info.storedSize);
    offset += f.recordLength + dataLength;
    line += ArmorWriter::LinesFor(f.recordLength) + ArmorWriter::LinesFor(dataLength);
  }
  // The last file's value is never used; it names where a following record would begin.
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const bool last = i + 1 == p.files.size();
    const std::uint64_t next =
        binary ? (last ? offset : p.files[i + 1].info.binaryOffset) : (last ? line : p.files[i + 1].info.armorLine);
    assert(next <= 0xFFFFFFFFu);
    // A damage value, when set, replaces the computed position.
    crypto::Store32Le(&p.files[i].localHeader[20],
                      p.files[i].file->damage.nextEntry.value_or(static_cast<std::uint32_t>(next)));
  }
}

}  // namespace

ContainerPlan PlanContainer(const ContainerOptions& options) {
  assert(options.formatCode >= 3 && options.formatCode <= 12);
  ContainerPlan p;
  p.options = &options;
  std::mt19937_64 random(options.seed);
  BuildHead(p, random);
  BuildSignature(p);
  // Headers are padded to blocks only when they are encrypted with a block cipher.
  const bool padToBlocks = options.headersEncrypted && p.cipher->IsBlockCipher();
  for (const ForgeFile& file : options.files) {
    PlannedFile& f = p.files.emplace_back();
    f.file = &file;
    Measure(f);
    // A header IV is drawn only when headers are encrypted, so this option changes every draw that
    // follows.
    if (options.headersEncrypted) f.headerIv = Draw<8>(random);
    f.dataIv = Draw<8>(random);
    BuildLocalHeader(f, padToBlocks);
    assert(f.localHeader.size() <= kMaxLocalHeader);
    // A record is an 8-byte IV when headers are encrypted, then the 2-byte length, then the
    // header.
    f.recordLength = (options.headersEncrypted ? 10 : 2) + f.localHeader.size();
  }
  LayOut(p);
  return p;
}

}  // namespace tamrel::forge
