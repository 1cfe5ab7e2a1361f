// SPDX-License-Identifier: GPL-3.0-or-later
// The public key record TPubKeyRecord (the same 676 bytes on disk and in memory), the names
// a key is shown by (key ID string, display line), its expiration and the name sort key that
// orders a key ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/BigNum.h"

namespace tamrel::keys {

inline constexpr std::size_t kRecordSize = 676;
inline constexpr std::size_t kMagicSize = 7;  // "TMRKR30"
inline constexpr std::size_t kMaxKeysPerRing = 1000;
inline constexpr std::size_t kMaxUserName = 64;

struct CivilDate {
  int year;
  int month;
  int day;
};

// The current local date.
CivilDate Today();
// A date a key may expire on: a date of the Gregorian calendar with a year from 1 to 9999
// (app::IsCalendarDate takes any year).
bool IsExpirationDate(int year, int month, int day);

// The exact byte image of a key record. Accessors read and write the fields in place
// (little-endian); nothing is validated on reading, since records come from untrusted files.
class TPubKeyRecord {
 public:
  std::array<std::uint8_t, kRecordSize> bytes{};

  // A damaged length byte above 64 is read as 64: the name never reaches past its field.
  std::string UserName() const;
  // Stores the length and the characters; the rest of the field becomes zero.
  void SetUserName(std::string_view name);

  std::uint8_t KeySize() const;
  void SetKeySize(std::uint8_t keySize);
  std::uint32_t KeyID() const;
  void SetKeyID(std::uint32_t keyId);

  std::uint8_t ExpDay() const;
  std::uint8_t ExpMonth() const;
  std::uint16_t ExpYear() const;
  void SetExpiration(std::uint16_t year, std::uint8_t month, std::uint8_t day);

  // All 48 words of the field, whatever the size class.
  crypto::BigNum Y() const;
  crypto::BigNum G() const;
  crypto::BigNum P() const;
  // Write the Words() significant words and zero the rest of the field. Need a valid KeySize.
  void SetY(const crypto::BigNum& value);
  void SetG(const crypto::BigNum& value);
  void SetP(const crypto::BigNum& value);

  std::array<std::uint8_t, 20> Q() const;
  void SetQ(const std::array<std::uint8_t, 20>& q);
  std::uint16_t Counter() const;
  void SetCounter(std::uint16_t counter);
  std::uint32_t CRC() const;
  void SetCRC(std::uint32_t crc);

  // CRC-32 of bytes 0..671, the value a correct record stores in CRC.
  std::uint32_t ComputeCrc() const;
  // KeySize is one of the size classes 0, 1, 2.
  bool ValidKeySize() const;
  // 32-bit words of P, G, Y: 16, 32 or 48; 0 for an invalid size class, so that arithmetic
  // on a damaged record is refused rather than run on a guessed length.
  unsigned Words() const;

 private:
  crypto::BigNum ReadNumber(std::size_t offset) const;
  void WriteNumber(std::size_t offset, const crypto::BigNum& value);
};

// Size mark ("-", "+", "*") and KeyID as 8 upper-case hexadecimal digits, e.g. "+0000002F".
// A size class outside 0..2 (a damaged record) gets the mark "?".
std::string KeyIdString(std::uint8_t keySize, std::uint32_t keyId);
std::string KeyIdString(const TPubKeyRecord& record);
// The line every key list shows: key ID string, one space, UserName.
std::string DisplayLine(const TPubKeyRecord& record);

// Expired when `today` is later than the expiration date; the expiration day itself is not.
// A stored date that is not a calendar date counts as expired: such a key cannot be trusted.
bool IsExpired(const TPubKeyRecord& record, const CivilDate& today);

// The key that orders the records of a key ring: the last word of the name before any
// "<address>", one space, the words before it, A-Z in lower case ("Ann Lee <alee>" gives
// "lee ann "). Keys compare bytewise as unsigned values. The empty name gives a single
// space, which the general rule yields when it finds no word: it sorts before every name
// that starts with a printable character.
std::string NameSortKey(std::string_view userName);

}  // namespace tamrel::keys
