// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerForge: the test-only TMR container writer. Makes containers of every format code,
// header form and option in the binary form or the ASCII armor (whole or in split parts), in
// memory or streamed to disk, with the damage tests need, and reports where each file's local
// header record landed. Deterministic for a given seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forge/ArmorWriter.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::forge {

// Content made on demand for large files: fills out with the file's bytes from offset on.
// Must give the same bytes every time (the writer reads the content twice).
using ContentGenerator = std::function<void(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Pseudo-random bytes that depend only on the seed and the offset.
ContentGenerator PseudoRandomContent(std::uint64_t seed);
// The first n bytes of PseudoRandomContent(seed), for small files and test data.
std::string PseudoRandomText(std::size_t n, std::uint64_t seed);
// The text repeated without end.
ContentGenerator RepeatingTextContent(std::string text);

// MS-DOS packed date and time (seconds in steps of 2).
std::uint32_t DosDate(int year, int month, int day, int hour, int minute, int second);

enum class ContainerForm {
  Binary,
  Armor,
};

// Deliberate faults in one file's local header; the data stays correct.
struct FileDamage {
  bool badMagic = false;                   // "TMR" written as "TMX"
  std::optional<std::uint8_t> methodByte;  // written as the compression method instead
  bool badCrc = false;                     // CRC-32 field with its lowest bit flipped
  std::optional<std::uint32_t> nextEntry;  // written as the next-entry position
};

struct ForgeFile {
  std::string longName = "readme.txt";   // empty: L = 37 (unless block padding adds bytes)
  std::string shortName = "README.TXT";  // at most 12 characters
  std::vector<std::uint8_t> content;
  // Large files: when set, generatedSize bytes come from the generator, piece by piece, and
  // content is ignored.
  ContentGenerator generator;
  std::uint64_t generatedSize = 0;
  std::uint8_t method = 1;  // 0 stored, 1 LZSS
  std::uint32_t fileDate = DosDate(1998, 6, 19, 22, 22, 0);
  FileDamage damage;
};

// The 45-byte signature block, values as given (r and s little-endian).
struct ForgeSignature {
  std::uint8_t keySize = 1;
  std::uint32_t keyId = 0;
  std::array<std::uint8_t, 20> r{};
  std::array<std::uint8_t, 20> s{};
};

struct ContainerOptions {
  std::uint8_t formatCode = 7;  // 3..8 private-key form, 9..12 public-key form
  std::uint64_t seed = 1;
  bool headersEncrypted = false;

  // Private-key form.
  std::string password = "secret";
  bool caseSensitive = true;                        // when false, a-z of the password are upper-cased before hashing
  std::optional<std::array<std::uint8_t, 5>> salt;  // drawn from the seed when absent

  // Public-key form: each entry hides the session key (recipient) or its share (trustee, x =
  // the 1-based position) under that public key. The threshold is written as given.
  std::vector<keys::TPubKeyRecord> recipients;
  std::vector<keys::TPubKeyRecord> trustees;
  std::uint8_t threshold = 0;
  std::optional<std::array<std::uint8_t, 20>> sessionKey;  // drawn from the seed when absent

  std::optional<ForgeSignature> signature;  // sets the signed flag; not for codes 3 and 4
  std::vector<ForgeFile> files;

  ContainerForm form = ContainerForm::Binary;
  ArmorOptions armor;
};

// Where a file's local header record begins, and what its header says.
struct ForgedFileInfo {
  std::uint64_t binaryOffset = 0;  // binary form: bytes from the start of the file
  std::size_t armorLine = 0;       // armor: line offset from "Begin TMRX", counted across parts
  std::size_t part = 1;            // armor: the split part (1-based) holding that line
  std::uint64_t fileSize = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t crc = 0;  // of the content (also when the header carries a damaged value)
};

struct ForgedContainer {
  ContainerForm form = ContainerForm::Binary;
  std::vector<std::uint8_t> binary;             // binary form in memory: the whole file
  std::vector<std::vector<std::string>> parts;  // armor in memory: each part's lines
  std::string lineEnd = "\n";
  std::array<std::uint8_t, 20> sessionKey{};  // private-key form: the password digest
  std::vector<ForgedFileInfo> files;

  // One part's lines, each followed by the line terminator.
  std::string ArmorText(std::size_t part = 1) const;
};

// The container in memory.
ForgedContainer ForgeContainer(const ContainerOptions& options);

// The same bytes written to disk piece by piece, never holding a file's data in memory:
// the binary form or a one-part armor to path; split armor to path (which should end in
// ".P01") and the parts after it (SplitPartPath). binary and parts stay empty.
ForgedContainer ForgeContainerToDisk(const ContainerOptions& options, const std::filesystem::path& path);

// Part k's name: the first part's name with its last two characters replaced by k as two
// decimal digits.
std::filesystem::path SplitPartPath(const std::filesystem::path& firstPart, std::size_t part);

// Writing an in-memory container. Throw std::runtime_error when a file cannot be written.
void WriteBinaryFile(const std::filesystem::path& path, const ForgedContainer& container);
void WriteArmorFile(const std::filesystem::path& path, const ForgedContainer& container);  // part 1
// Every part, to firstPart and the names after it; returns the paths written.
std::vector<std::filesystem::path> WriteSplitParts(const std::filesystem::path& firstPart,
                                                   const ForgedContainer& container);

}  // namespace tamrel::forge
