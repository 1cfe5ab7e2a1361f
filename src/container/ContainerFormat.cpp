// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a TMR container and the file list's display line.
#include "container/ContainerFormat.h"

#include "app/DosDate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "crypto/ByteOrder.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::container {

namespace {

using crypto::Load16Le;
using crypto::Load32Le;

// Each row follows FormatInfo's field order: code, header form, cipher, session key bytes,
// Blowfish table variant, header size and Info label. LookupFormat returns the first row whose
// code matches, so each code appears once.
constexpr FormatInfo kFormats[] = {
    {3, HeaderForm::PrivateKey, CipherKind::Pc1, 5, 1, 19, "40-bit PC1"},
    {4, HeaderForm::PrivateKey, CipherKind::Blowfish, 20, 1, 19, "160-bit Blowfish"},
    {5, HeaderForm::PrivateKey, CipherKind::Pc1, 5, 0, 20, "40-bit PC1"},
    {6, HeaderForm::PrivateKey, CipherKind::Cast, 16, 0, 20, "128-bit CAST"},
    {7, HeaderForm::PrivateKey, CipherKind::Blowfish, 20, 0, 20, "160-bit Blowfish"},
    {8, HeaderForm::PrivateKey, CipherKind::Cascade, 20, 0, 20, "288-bit Cascade"},
    {9, HeaderForm::PublicKey, CipherKind::Pc1, 5, 0, 18, "40-bit PC1"},
    {10, HeaderForm::PublicKey, CipherKind::Cast, 16, 0, 18, "128-bit CAST"},
    {11, HeaderForm::PublicKey, CipherKind::Blowfish, 20, 0, 18, "160-bit Blowfish"},
    {12, HeaderForm::PublicKey, CipherKind::Cascade, 20, 0, 18, "288-bit Cascade"},
};

// A short string: a length byte and up to capacity characters, cut to what is available.
std::string ShortString(const std::uint8_t* field, std::size_t available, std::size_t capacity) {
  // With nothing available there is not even a length byte, so the result is empty rather than a
  // read past the field.
  if (available == 0) return {};
  // The stored length is capped by the capacity and by the bytes after the length byte: a length
  // byte of 200, capacity 12 and 13 bytes available give 12 characters.
  const std::size_t length = std::min<std::size_t>({field[0], capacity, available - 1});
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// Text already at or past the width comes back unchanged, so a long name widens the line instead
// of being cut.
std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

// A linear scan over the table; any code without a row yields nullopt.
std::optional<FormatInfo> LookupFormat(int code) {
  for (const FormatInfo& f : kFormats)
    if (f.code == code) return f;
  return std::nullopt;
}

// Both forms share the LE16 file count and the header-encryption flag at bytes 0..2; after that
// the layout depends on the form.
ContainerHeader ParseHeader(const FormatInfo& format, const std::uint8_t* bytes) {
  ContainerHeader h;
  h.fileCount = Load16Le(bytes);
  h.headersEncrypted = bytes[2] != 0;
  if (format.form == HeaderForm::PrivateKey) {
    h.caseSensitive = bytes[3] != 0;
    std::copy_n(bytes + 4, 5, h.salt.begin());
    std::copy_n(bytes + 9, 8, h.headerIV.begin());
    std::copy_n(bytes + 17, 2, h.checkValue.begin());
    // Only headers longer than 19 bytes carry the signed flag, so 19-byte private headers never
    // read bytes[19] and always parse as unsigned.
    h.signedFlag = format.headerSize > 19 && bytes[19] != 0;
  } else {
    // The public form has no case flag or salt: the IV starts at 3 and the check value at 11,
    // followed by the recipient count, trustee count, threshold and signed flag, ending at byte 17
    // of 18.
    std::copy_n(bytes + 3, 8, h.headerIV.begin());
    std::copy_n(bytes + 11, 2, h.checkValue.begin());
    h.recipientCount = Load16Le(bytes + 13);
    h.trusteeCount = bytes[15];
    h.threshold = bytes[16];
    h.signedFlag = bytes[17] != 0;
  }
  return h;
}

std::string KeyEntry::KeyIdString() const { return keys::KeyIdString(KeySize, KeyID); }

std::string SignatureBlock::KeyIdString() const { return keys::KeyIdString(KeySize, KeyID); }

// The 45 bytes are a key size byte, an LE32 key ID at offset 1, then r at 5 and s at 25, 20 bytes
// each.
SignatureBlock ParseSignatureBlock(const std::uint8_t* bytes) {
  SignatureBlock block;
  block.KeySize = bytes[0];
  block.KeyID = Load32Le(bytes + 1);
  std::copy_n(bytes + 5, 20, block.r.begin());
  std::copy_n(bytes + 25, 20, block.s.begin());
  return block;
}

LocalHeader ParseLocalHeader(const std::uint8_t* bytes, std::size_t length) {
  // Copying into a zeroed fixed-size array lets a record shorter than 37 bytes parse: fields past
  // length read as zero instead of past the buffer.
  std::array<std::uint8_t, kLocalHeaderFixed> fixed{};
  std::copy_n(bytes, std::min(length, fixed.size()), fixed.begin());
  LocalHeader h;
  h.magicOk = length >= 3 && fixed[0] == 'T' && fixed[1] == 'M' && fixed[2] == 'R';
  h.method = fixed[3];
  h.fileSize = static_cast<std::int32_t>(Load32Le(&fixed[4]));
  h.storedSize = static_cast<std::int32_t>(Load32Le(&fixed[8]));
  h.fileDate = Load32Le(&fixed[12]);
  h.crc = Load32Le(&fixed[16]);
  h.nextEntry = Load32Le(&fixed[20]);
  // The short name's length byte sits at offset 24, and 13 bytes remain to offset 37, so at most
  // 12 characters are taken.
  h.shortName = ShortString(&fixed[24], kLocalHeaderFixed - 24, 12);
  // The long name exists only when the record goes past the fixed part; its length byte is at
  // offset 37 and it is capped at 255 and at the bytes left.
  if (length > kLocalHeaderFixed) h.longName = ShortString(bytes + kLocalHeaderFixed, length - kLocalHeaderFixed, 255);
  return h;
}

std::string DosDateText(std::uint32_t dosDate) {
  const std::optional<app::DosDateTime> t = app::DecodeDosDate(dosDate);
  if (!t) return "00-00-00 00:00a";
  // Converts to a 12-hour clock: hour 0 shows as 12 with 'a', and hour 13 shows as 01 with 'p'.
  const int hour12 = t->hour % 12 == 0 ? 12 : t->hour % 12;
  char text[24];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d%c", t->month, t->day, t->year % 100, hour12, t->minute,
                t->hour < 12 ? 'a' : 'p');
  return text;
}

std::string FileDisplayLine(const LocalHeader& header) {
  // A long name is shown as stored; only a short name is lowercased.
  std::string name = header.longName;
  if (name.empty()) {
    name = header.shortName;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::int64_t size = header.fileSize;
  // The saving is computed in 64 bits so that multiplying by 100 cannot overflow the 32-bit sizes,
  // and the division truncates: a size of 1000 stored in 250 gives 75. A zero size gives 0 instead
  // of dividing by zero.
  const std::int64_t percent = size == 0 ? 0 : (size - header.storedSize) * 100 / size;
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", header.crc);
  // The name is left-aligned in 20 columns and the size right-aligned in 8.
  std::string line = PadRight(name, 20) + PadLeft(std::to_string(size), 8) + " ";
  // Single-digit percentages get a leading space so the columns line up: 5 prints " 5%" and 75
  // prints "75%".
  if (percent < 10) line += ' ';
  line += std::to_string(percent) + "% " + DosDateText(header.fileDate) + " " + crc;
  return line;
}

}  // namespace tamrel::container
