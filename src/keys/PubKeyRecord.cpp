// SPDX-License-Identifier: GPL-3.0-or-later
// The public key record: field layout, key ID string, display line, expiration, name sort key.
#include "keys/PubKeyRecord.h"

#include "app/DateText.h"

#include <cassert>
#include <ctime>

#include "crypto/ByteOrder.h"
#include "crypto/Crc.h"

namespace tamrel::keys {

namespace {

// Field offsets of the 676-byte record.
constexpr std::size_t kNameLength = 0;
// The name bytes follow the length byte at 0 and run up to the key size byte at 65.
constexpr std::size_t kNameChars = 1;
constexpr std::size_t kKeySize = 65;
constexpr std::size_t kKeyId = 66;
constexpr std::size_t kExpDay = 70;
constexpr std::size_t kExpMonth = 71;
constexpr std::size_t kExpYear = 72;
// Y, G and P each get 192 bytes (266-74, 458-266, 650-458). Q gets the 20 bytes up to the counter
// at 670.
constexpr std::size_t kY = 74;
constexpr std::size_t kG = 266;
constexpr std::size_t kP = 458;
constexpr std::size_t kQ = 650;
constexpr std::size_t kCounter = 670;
constexpr std::size_t kCrc = 672;
// The 4-byte CRC is the last field and ends exactly at the record size.
static_assert(kCrc + 4 == kRecordSize);

// Indexed by key size 0, 1 or 2. KeyIdString writes '?' for any other size.
constexpr char kSizeMarks[] = {'-', '+', '*'};
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// The local calendar date: tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
CivilDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Besides the calendar check, limits the year to 1..9999 so that it fits the record's 16-bit year
// field.
bool IsExpirationDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && app::IsCalendarDate(year, month, day);
}

// The stored length is clamped to kMaxUserName, so a corrupt length byte never reads past the name
// field.
std::string TPubKeyRecord::UserName() const {
  std::size_t length = bytes[kNameLength];
  if (length > kMaxUserName) length = kMaxUserName;
  return std::string(reinterpret_cast<const char*>(bytes.data() + kNameChars), length);
}

// Zero-fills the rest of the field, so no bytes of a longer earlier name remain, and the CRC
// covers only the current content.
void TPubKeyRecord::SetUserName(std::string_view name) {
  assert(name.size() <= kMaxUserName);
  bytes[kNameLength] = static_cast<std::uint8_t>(name.size());
  for (std::size_t i = 0; i < kMaxUserName; ++i)
    bytes[kNameChars + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
}

std::uint8_t TPubKeyRecord::KeySize() const { return bytes[kKeySize]; }
void TPubKeyRecord::SetKeySize(std::uint8_t keySize) { bytes[kKeySize] = keySize; }

std::uint32_t TPubKeyRecord::KeyID() const { return crypto::Load32Le(bytes.data() + kKeyId); }
void TPubKeyRecord::SetKeyID(std::uint32_t keyId) { crypto::Store32Le(bytes.data() + kKeyId, keyId); }

std::uint8_t TPubKeyRecord::ExpDay() const { return bytes[kExpDay]; }
std::uint8_t TPubKeyRecord::ExpMonth() const { return bytes[kExpMonth]; }
// The year is two little-endian bytes, 72 and 73, after the day byte at 70 and the month byte at
// 71.
std::uint16_t TPubKeyRecord::ExpYear() const { return crypto::Load16Le(bytes.data() + kExpYear); }

void TPubKeyRecord::SetExpiration(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  bytes[kExpDay] = day;
  bytes[kExpMonth] = month;
  crypto::Store16Le(bytes.data() + kExpYear, year);
}

// Always reads crypto::BigNumBytes bytes from the offset, whatever the key size.
crypto::BigNum TPubKeyRecord::ReadNumber(std::size_t offset) const {
  return crypto::BigNumFromBytes(bytes.data() + offset, crypto::BigNumBytes);
}

// Writes Words()*4 bytes and zeroes the rest of the field. Key size 0 gives 16 words, so 64 bytes
// are written and the remainder is zeroed.
void TPubKeyRecord::WriteNumber(std::size_t offset, const crypto::BigNum& value) {
  assert(ValidKeySize());
  const std::size_t significant = std::size_t{Words()} * 4;
  crypto::BigNumToBytes(value, bytes.data() + offset, significant);
  for (std::size_t i = significant; i < crypto::BigNumBytes; ++i) bytes[offset + i] = 0;
}

crypto::BigNum TPubKeyRecord::Y() const { return ReadNumber(kY); }
crypto::BigNum TPubKeyRecord::G() const { return ReadNumber(kG); }
crypto::BigNum TPubKeyRecord::P() const { return ReadNumber(kP); }
void TPubKeyRecord::SetY(const crypto::BigNum& value) { WriteNumber(kY, value); }
void TPubKeyRecord::SetG(const crypto::BigNum& value) { WriteNumber(kG, value); }
void TPubKeyRecord::SetP(const crypto::BigNum& value) { WriteNumber(kP, value); }

std::array<std::uint8_t, 20> TPubKeyRecord::Q() const {
  std::array<std::uint8_t, 20> q{};
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = bytes[kQ + i];
  return q;
}

void TPubKeyRecord::SetQ(const std::array<std::uint8_t, 20>& q) {
  for (std::size_t i = 0; i < q.size(); ++i) bytes[kQ + i] = q[i];
}

std::uint16_t TPubKeyRecord::Counter() const { return crypto::Load16Le(bytes.data() + kCounter); }
void TPubKeyRecord::SetCounter(std::uint16_t counter) { crypto::Store16Le(bytes.data() + kCounter, counter); }

std::uint32_t TPubKeyRecord::CRC() const { return crypto::Load32Le(bytes.data() + kCrc); }
void TPubKeyRecord::SetCRC(std::uint32_t crc) { crypto::Store32Le(bytes.data() + kCrc, crc); }

// Covers bytes 0..671, everything before the CRC field, so storing the CRC with SetCRC does not
// change the value computed here.
std::uint32_t TPubKeyRecord::ComputeCrc() const { return crypto::Crc32({bytes.data(), kCrc}); }

bool TPubKeyRecord::ValidKeySize() const { return KeySize() <= 2; }

// Key sizes 0, 1 and 2 give 16, 32 and 48 words (64, 128 and 192 bytes). An invalid size gives 0.
unsigned TPubKeyRecord::Words() const { return ValidKeySize() ? 16u * (KeySize() + 1u) : 0u; }

// One size mark, then 8 uppercase hex digits, most significant first: size 1 with ID 0x00ABCDEF
// gives "+00ABCDEF", always 9 characters.
std::string KeyIdString(std::uint8_t keySize, std::uint32_t keyId) {
  std::string text(1, keySize <= 2 ? kSizeMarks[keySize] : '?');
  for (int shift = 28; shift >= 0; shift -= 4) text += kHexDigits[(keyId >> shift) & 0xFu];
  return text;
}

std::string KeyIdString(const TPubKeyRecord& record) { return KeyIdString(record.KeySize(), record.KeyID()); }

std::string DisplayLine(const TPubKeyRecord& record) { return KeyIdString(record) + ' ' + record.UserName(); }

// A stored date that is not a valid expiration date counts as expired. Year, month and day are
// compared in that order, so on the expiration day itself this returns false and only the next day
// returns true.
bool IsExpired(const TPubKeyRecord& record, const CivilDate& today) {
  const int year = record.ExpYear();
  const int month = record.ExpMonth();
  const int day = record.ExpDay();
  if (!IsExpirationDate(year, month, day)) return true;
  if (today.year != year) return today.year > year;
  if (today.month != month) return today.month > month;
  return today.day > day;
}

// Builds a key that sorts by the last word of the name before a trailing <...> part, then by the
// rest. "Ab Cd <x>" has 9 characters: e moves from 9 to the '<' at 7, then to the space at 6, and
// is trimmed to 5. b becomes 4, and the key is "Cd" + ' ' + "Ab ", lowered to "cd ab ". An empty
// name gives " ".
std::string NameSortKey(std::string_view userName) {
  // Characters are numbered from 1 as in the rule; at(k) is character k.
  const auto at = [&](std::size_t k) { return userName[k - 1]; };
  std::size_t e = userName.size();
  // A trailing '>' drops the bracketed part: e walks back to the '<', then to the space before it.
  if (e >= 1 && at(e) == '>') {
    while (e > 1 && at(e) != '<') --e;
    while (e > 1 && at(e) != ' ') --e;
  }
  while (e > 1 && at(e) == ' ') --e;
  // b walks back to the first character after a space, the start of the last word.
  std::size_t b = e;
  while (b > 1 && at(b - 1) != ' ') --b;

  // Characters b..e, one space, characters 1..b-1; an empty name has no word (b = e = 0).
  std::string key;
  if (e >= 1) key.append(userName.substr(b - 1, e - b + 1));
  key += ' ';
  if (b >= 2) key.append(userName.substr(0, b - 1));
  // Lowercases only the ASCII letters A-Z. Every other byte is unchanged.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace tamrel::keys
