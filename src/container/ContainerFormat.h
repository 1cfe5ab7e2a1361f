// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a TMR container as plain values: format codes, the two header forms,
// recipient and trustee entries, the signature block and local headers; parsing them from
// bytes already read, and the file list's display line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "crypto/BigNum.h"

namespace tamrel::container {

enum class CipherKind {
  Pc1,
  Cast,
  Blowfish,
  Cascade,
};

enum class HeaderForm {
  PrivateKey,
  PublicKey,
};

struct FormatInfo {
  int code = 0;
  HeaderForm form = HeaderForm::PrivateKey;
  CipherKind cipher = CipherKind::Pc1;
  std::size_t keyBytes = 0;          // session key bytes the cipher uses: 5, 16 or 20
  std::uint8_t blowfishVariant = 0;  // non-zero: generated tables (codes 3 and 4)
  std::size_t headerSize = 0;        // 19, 20 or 18 bytes
  const char* cipherName = "";       // the Info label: "160-bit Blowfish", ...
};

// Codes 3..12; nullopt for any other value.
std::optional<FormatInfo> LookupFormat(int code);

inline constexpr std::size_t kPrivateHeaderSize = 20;
inline constexpr std::size_t kPublicHeaderSize = 18;
inline constexpr std::size_t kSignatureBlockSize = 45;
inline constexpr std::size_t kMaxRecipients = 250;
inline constexpr std::size_t kMaxTrustees = 10;
inline constexpr std::size_t kMaxFiles = 1000;
inline constexpr std::size_t kMaxLocalHeader = 296;
inline constexpr std::size_t kLocalHeaderFixed = 37;

struct ContainerHeader {
  std::uint16_t fileCount = 0;
  bool headersEncrypted = false;
  bool signedFlag = false;
  std::array<std::uint8_t, 8> headerIV{};
  std::array<std::uint8_t, 2> checkValue{};
  // Private-key form.
  bool caseSensitive = false;
  std::array<std::uint8_t, 5> salt{};
  // Public-key form.
  std::uint16_t recipientCount = 0;
  std::uint8_t trusteeCount = 0;
  std::uint8_t threshold = 0;
};

// bytes holds format.headerSize bytes.
ContainerHeader ParseHeader(const FormatInfo& format, const std::uint8_t* bytes);

// A recipient or trustee entry: the fixed part is 5 bytes plus the masked field; the
// ephemeral value follows with (KeySize + 1) x 64 bytes.
struct KeyEntry {
  std::uint8_t KeySize = 0;
  std::uint32_t KeyID = 0;
  std::array<std::uint8_t, 20> masked{};  // bytes after the cipher's key length are zero
  crypto::BigNum ephemeral{};

  std::string KeyIdString() const;
  // Bytes of the ephemeral value; 0 for a KeySize above 2 (refused by the reader's caller).
  std::size_t EphemeralBytes() const { return KeySize <= 2 ? (KeySize + 1u) * 64u : 0u; }
};

struct SignatureBlock {
  std::uint8_t KeySize = 0;
  std::uint32_t KeyID = 0;
  std::array<std::uint8_t, 20> r{};
  std::array<std::uint8_t, 20> s{};

  std::string KeyIdString() const;
};

SignatureBlock ParseSignatureBlock(const std::uint8_t* bytes);

struct LocalHeader {
  bool magicOk = false;  // begins with "TMR"
  std::uint8_t method = 0;
  std::int32_t fileSize = 0;
  std::int32_t storedSize = 0;
  std::uint32_t fileDate = 0;
  std::uint32_t crc = 0;
  std::uint32_t nextEntry = 0;
  std::string shortName;
  std::string longName;

  // The long name, or the short name as stored when the long name is empty.
  std::string Name() const { return longName.empty() ? shortName : longName; }
};

// Parses the L bytes of a local header; fields beyond L read as zero and names are cut to
// what L covers, so any L (0..296) is safe.
LocalHeader ParseLocalHeader(const std::uint8_t* bytes, std::size_t length);

// "mm-dd-yy hh:nna" from an MS-DOS packed date; "00-00-00 00:00a" when it is no real date.
std::string DosDateText(std::uint32_t dosDate);

// The file list's line for a file.
std::string FileDisplayLine(const LocalHeader& header);

}  // namespace tamrel::container
