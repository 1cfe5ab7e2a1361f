// SPDX-License-Identifier: GPL-3.0-or-later
// The test-only container writer read back by hand, following the container format rather
// than the product's reader: keys and check values per format code, recipient entries opened
// with GMP, trustee shares combined, files decrypted with the primitives and decompressed,
// CRC-32 against zlib, the armor's lines, split parts and next-entry positions.
#include <gmp.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "crypto/BfCast.h"
#include "crypto/ByteOrder.h"
#include "crypto/Lzss.h"
#include "crypto/Pc1.h"
#include "crypto/Radix64.h"
#include "crypto/Sha.h"
#include "crypto/Trustee.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/LzssEncoder.h"
#include "forge/LzssStreamEncoder.h"

namespace tamrel::forge {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Key20 = std::array<std::uint8_t, 20>;

// Forges containers with ContainerForge and reads them back by hand with the crypto primitives, so
// each byte the forge writes is checked against the layout the tests spell out. TestKey lends real
// forged keys, which lets OpenEntry recover a recipient's or trustee's session key with GMP;
// ReaderCipher keys Blowfish, CAST, their cascade or Pc1 by format code; ReadFiles walks a stream
// through ByteCursor, decrypting each local header and data block and expanding compressed data
// through VectorLzss. The tests cover format codes 3 to 12, trustee shares, damage knobs, armor
// sections and line offsets, split parts, streaming to disk and streamed LZSS.
Bytes TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Rebuilds a generator's content in memory with one call given 0 and a buffer of size bytes, to
// compare against what the reader decrypts.
Bytes Generated(const ContentGenerator& generator, std::size_t size) {
  Bytes out(size);
  generator(0, out);
  return out;
}

// crc32(0, nullptr, 0) yields zlib's initial value, so this is the plain CRC-32 of data.
std::uint32_t ZlibCrc(const Bytes& data) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
}

// Rounds up to a whole 8-byte cipher block: 0 stays 0, 1 and 8 give 8, 13 gives 16.
std::size_t RoundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

// Session-key bytes per recipient or trustee entry: 5 for the Pc1 codes 3, 5 and 9, 16 for the
// CAST-only codes 6 and 10, and 20 for the rest.
std::size_t KeyFieldBytes(int code) {
  if (code == 3 || code == 5 || code == 9) return 5;
  if (code == 6 || code == 10) return 16;
  return 20;
}

// Keys made once per program: real keys, so that entries can be opened with the password.
const ForgedKey& TestKey(std::size_t index) {
  // Key sizes 0, 1 and 2 give ephemeral values of 64, 128 and 192 bytes, 64 × (size + 1).
  struct KeyPlan {
    const char* name;
    std::uint8_t keySize;
    std::uint32_t keyId;
    const char* password;
  };
  static constexpr KeyPlan kPlans[] = {{"Ann Lee <alee>", 0, 0x0A11CE00u, "ann's pw"},
                                       {"Bob", 1, 0x00B0B001u, "bob's pw"},
                                       {"Carl Zed", 0, 0xC0FFEE02u, "carl's pw"},
                                       {"Dora", 0, 0xD0D0D003u, "dora's pw"},
                                       {"Eve", 2, 0xE0E0E004u, "eve's pw"}};
  // Made on first use only: each test runs in a process of its own.
  static std::optional<ForgedKey> keys[std::size(kPlans)];
  // index must be below the five plans.
  std::optional<ForgedKey>& key = keys[index];
  if (!key) {
    const KeyPlan& plan = kPlans[index];
    key = ForgeKey(plan.name, plan.keySize, plan.keyId, plan.password, {2099, 1, 1}, 101 + index);
  }
  return *key;
}

// The reading side of a cipher, keyed the way a reader keys it for each header form.
class ReaderCipher {
 public:
  ReaderCipher(int code, const Key20& sessionKey) : m_code(code) {
    // Codes up to 8 are the private-key form; codes 9 and up carry recipient entries.
    const bool privateForm = code <= 8;
    // The private-key form's Blowfish key: the digest's 4-byte groups in reverse order.
    static constexpr int kReversedGroups[20] = {16, 17, 18, 19, 12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3};
    std::array<std::uint8_t, 20> blowfishKey;
    std::array<std::uint8_t, 20> castKey = sessionKey;
    // Private form example: Blowfish key bytes 0 to 3 are session bytes 16 to 19 and bytes 16 to
    // 19 are session bytes 0 to 3; the public form copies in order.
    for (int i = 0; i < 20; ++i) blowfishKey[i] = sessionKey[privateForm ? kReversedGroups[i] : i];
    // Pc1 keeps the first five session bytes; Start joins them to five IV bytes for each block.
    for (int i = 0; i < 5; ++i) m_pc1Key[i] = sessionKey[i];
    // The cascade codes 8 and 12 key CAST with the digest of the Blowfish key as arranged, so the
    // private form's reordering reaches CAST too; other codes use the session key's first 16
    // bytes.
    if (Cascade()) castKey = crypto::Sha::Digest(blowfishKey);
    // Variant is 1 for codes 3 and 4 only.
    m_bf.SetBlowfishKey(blowfishKey, Variant());
    m_bf.SetCastKey(std::span(castKey).first<16>());
  }

  // Called before every header and data block, so each block is decrypted on its own: Pc1 is
  // rekeyed from the block's first 5 IV bytes plus the saved key bytes, and the block ciphers
  // reload their 8-byte CBC IV.
  void Start(const std::uint8_t* iv) {
    if (Pc1()) {
      std::array<std::uint8_t, 10> key;
      std::copy_n(iv, 5, key.begin());
      std::copy_n(m_pc1Key.begin(), 5, key.begin() + 5);
      m_pc1.SetKey(key);
    } else {
      std::copy_n(iv, 8, m_bf.CipherIV.begin());
    }
  }

  // Codes map to ciphers: 3, 5 and 9 Pc1; 6 and 10 CAST; 8 and 12 the cascade; 4, 7 and 11
  // Blowfish alone.
  void Decrypt(std::uint8_t* data, std::size_t n) {
    if (Pc1())
      m_pc1.Crypt({data, n});
    else if (m_code == 6 || m_code == 10)
      m_bf.CastDecryptCBC({data, n});
    else if (Cascade())
      m_bf.CascadeDecryptCBC({data, n});
    else
      m_bf.BlowfishDecryptCBC({data, n});
  }

  // Check value: Pc1 drops 10000 keystream bytes and returns the next two; the block ciphers
  // encrypt a zero block under the header IV and return bytes 7 and 6. It calls Start itself, so
  // it can run before any file is read.
  std::array<std::uint8_t, 2> Check(const std::uint8_t* headerIv) {
    Start(headerIv);
    if (Pc1()) {
      for (int i = 0; i < 10000; ++i) m_pc1.NextByte();
      const std::uint8_t b0 = m_pc1.NextByte();
      return {b0, m_pc1.NextByte()};
    }
    std::uint8_t o[8] = {};
    if (m_code == 6 || m_code == 10)
      m_bf.CastEncryptCBC({o, 8});
    else if (Cascade())
      m_bf.CascadeEncryptCBC({o, 8});
    else
      m_bf.BlowfishEncryptCBC({o, 8});
    return {o[7], o[6]};
  }

  bool Pc1() const { return m_code == 3 || m_code == 5 || m_code == 9; }

 private:
  bool Cascade() const { return m_code == 8 || m_code == 12; }
  std::uint8_t Variant() const { return m_code == 3 || m_code == 4 ? 1 : 0; }

  int m_code;
  std::array<std::uint8_t, 5> m_pc1Key{};
  crypto::Pc1 m_pc1;
  crypto::BfCast m_bf;
};

// Reads forward through a borrowed vector that must outlive the cursor. A read past the end
// records a failure and returns zeros without moving, so a broken stream ends in failed
// comparisons rather than an out-of-range access.
class ByteCursor {
 public:
  ByteCursor(const Bytes& bytes, std::size_t pos) : m_bytes(bytes), m_pos(pos) {}
  Bytes Take(std::size_t n) {
    EXPECT_LE(m_pos + n, m_bytes.size());
    if (m_pos + n > m_bytes.size()) return Bytes(n, 0);
    Bytes out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
              m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
    m_pos += n;
    return out;
  }
  std::uint16_t U16() { return crypto::Load16Le(Take(2).data()); }
  std::size_t pos() const { return m_pos; }
  void seek(std::size_t pos) { m_pos = pos; }

 private:
  const Bytes& m_bytes;
  std::size_t m_pos;
};

class VectorLzss final : public crypto::LzssStream {
 public:
  explicit VectorLzss(const Bytes& in) : LzssStream(m_inBuf, m_outBuf), m_in(in) {}
  // Fill copies up to one buffer of the remaining input and returns 0 once it is used up; Flush
  // appends the decoder's n output bytes to out.
  std::size_t Fill() override {
    const std::size_t n = std::min(m_in.size() - m_at, m_inBuf.size());
    std::copy_n(m_in.begin() + static_cast<std::ptrdiff_t>(m_at), n, m_inBuf.begin());
    m_at += n;
    return n;
  }
  void Flush(std::size_t n) override {
    out.insert(out.end(), m_outBuf.begin(), m_outBuf.begin() + static_cast<std::ptrdiff_t>(n));
  }
  Bytes out;

 private:
  std::array<std::uint8_t, crypto::kLzssBufferSize> m_inBuf{};
  std::array<std::uint8_t, crypto::kLzssBufferSize> m_outBuf{};
  // A reference: the input must outlive the decoder.
  const Bytes& m_in;
  std::size_t m_at = 0;
};

struct ReadFile {
  // Stream position where the entry starts, compared with the forge's binaryOffset.
  std::size_t offset = 0;
  Bytes localHeader;  // decrypted
  Bytes content;      // decrypted and decompressed
};

// Reads `count` files from pos on: each local header record (decrypted when encrypted), its
// data IV and data, following the next-entry positions of the binary form.
std::vector<ReadFile> ReadFiles(const Bytes& stream, std::size_t pos, std::size_t count, bool encrypted,
                                ReaderCipher& cipher) {
  std::vector<ReadFile> files;
  ByteCursor in(stream, pos);
  for (std::size_t i = 0; i < count; ++i) {
    ReadFile f;
    f.offset = in.pos();
    // Only encrypted headers have an IV of their own, ahead of the length.
    const Bytes iv = encrypted ? in.Take(8) : Bytes{};
    // The length L stays in the clear even when the header is encrypted.
    const std::size_t length = in.U16();
    f.localHeader = in.Take(length);
    if (encrypted) {
      if (!cipher.Pc1()) {
        // Block-cipher headers are padded to whole blocks while Pc1 works byte by byte, which is
        // why the same headers measure 37 and 62 bytes under Pc1 but 40 and 64 otherwise.
        EXPECT_EQ(length % 8, 0u);
      }
      cipher.Start(iv.data());
      cipher.Decrypt(f.localHeader.data(), f.localHeader.size());
    }
    const Bytes& h = f.localHeader;
    // Fields read below: method at 3, original size 4, stored size 8, date 12, CRC 16, next entry
    // 20, short-name length 24 with the name from 25, long-name length 37; a header under 37 bytes
    // cannot hold them.
    if (h.size() < 37 || h[0] != 'T' || h[1] != 'M' || h[2] != 'R') {
      ADD_FAILURE() << "no local header at " << f.offset;
      break;
    }
    const std::size_t stored = crypto::Load32Le(&h[8]);
    // Checked before Take so a bad stored size ends the loop with one failure; the data is an
    // 8-byte IV plus the stored size rounded up to 8.
    if (in.pos() + 8 + RoundUp8(stored) > stream.size()) {
      ADD_FAILURE() << "data of the file at " << f.offset << " runs past the end";
      break;
    }
    const Bytes dataIv = in.Take(8);
    Bytes data = in.Take(RoundUp8(stored));
    // Data is decrypted even when headers are plain, then cut back from its padded length to the
    // stored size.
    cipher.Start(dataIv.data());
    cipher.Decrypt(data.data(), data.size());
    data.resize(stored);
    // Method 1 is LZSS; any other method is taken as stored.
    if (f.localHeader[3] == 1) {
      VectorLzss lzss(data);
      crypto::LzssDecode(lzss);
      f.content = lzss.out;
    } else {
      f.content = data;
    }
    // The next-entry field is an absolute stream offset; following it tests that field, and the
    // last file's field is not followed.
    if (i + 1 < count) in.seek(crypto::Load32Le(&f.localHeader[20]));
    files.push_back(std::move(f));
  }
  return files;
}

// The session key a recipient or trustee entry hides, opened with the key's private exponent.
Key20 OpenEntry(const ForgedKey& key, const Bytes& masked, const Bytes& ephemeral) {
  // 64 × (KeySize + 1) bytes: the ephemeral value and the shared secret both have this length.
  const std::size_t bytes = 64u * (key.record.KeySize() + 1u);
  EXPECT_EQ(ephemeral.size(), bytes);
  std::uint8_t pBytes[crypto::BigNumBytes], xBytes[crypto::BigNumBytes];
  crypto::BigNumToBytes(key.record.P(), pBytes, sizeof pBytes);
  crypto::BigNumToBytes(key.x, xBytes, sizeof xBytes);
  mpz_t base, x, p, shared;
  mpz_inits(base, x, p, shared, nullptr);
  // Order -1 with one-byte words reads the bytes little-endian.
  mpz_import(base, ephemeral.size(), -1, 1, 0, 0, ephemeral.data());
  mpz_import(x, sizeof xBytes, -1, 1, 0, 0, xBytes);
  mpz_import(p, sizeof pBytes, -1, 1, 0, 0, pBytes);
  mpz_powm(shared, base, x, p);
  Bytes sharedBytes(bytes, 0);
  // Exported little-endian into a zeroed buffer of the full length, so a shorter value keeps high
  // zero bytes before hashing.
  mpz_export(sharedBytes.data(), nullptr, -1, 1, 0, 0, shared);
  mpz_clears(base, x, p, shared, nullptr);
  Key20 s = crypto::Sha::Digest(sharedBytes);
  // Only masked.size() bytes are unmasked; the rest of s stays digest output.
  for (std::size_t i = 0; i < masked.size(); ++i) s[i] ^= masked[i];
  return s;
}

struct Entry {
  std::uint8_t keySize;
  std::uint32_t keyId;
  Bytes masked;
  Bytes ephemeral;
};

// Each entry is a key-size byte, a 4-byte key ID, n masked bytes, then 64 × (size + 1) ephemeral
// bytes.
std::vector<Entry> ReadEntries(ByteCursor& in, std::size_t count, std::size_t n) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    Entry e;
    e.keySize = in.Take(1)[0];
    e.keyId = crypto::Load32Le(in.Take(4).data());
    e.masked = in.Take(n);
    e.ephemeral = in.Take(64u * (e.keySize + 1u));
    entries.push_back(std::move(e));
  }
  return entries;
}

ForgeFile MakeFile(std::string longName, std::string shortName, Bytes content, std::uint8_t method) {
  ForgeFile f;
  f.longName = std::move(longName);
  f.shortName = std::move(shortName);
  f.content = std::move(content);
  f.method = method;
  return f;
}

// A compressible 60-line text (method 1), 1001 random bytes stored (method 0), a size not a
// multiple of 8, and an empty file with no long name.
std::vector<ForgeFile> ThreeFiles() {
  std::string letter;
  for (int i = 0; i < 60; ++i) letter += "Line " + std::to_string(i) + ": the quick brown fox, again and again.\r\n";
  return {MakeFile("letter to the editor.txt", "LETTER~1.TXT", TextBytes(letter), 1),
          MakeFile("data.bin", "DATA.BIN", Generated(PseudoRandomContent(7), 1001), 0),
          MakeFile("", "EMPTY.TXT", {}, 1)};
}

// ---- every format code ------------------------------------------------------------------

class ContainerForgeFormatCode : public ::testing::TestWithParam<int> {};

TEST_P(ContainerForgeFormatCode, ForgedFilesDecryptBackWithThePrimitives) {
  const int code = GetParam();
  // Codes 9 and up carry recipient entries; 3 to 8 derive the key from the password and a salt.
  const bool publicForm = code >= 9;
  const std::size_t n = KeyFieldBytes(code);
  ContainerOptions o;
  o.formatCode = static_cast<std::uint8_t>(code);
  o.seed = 40u + static_cast<std::uint64_t>(code);
  o.headersEncrypted = true;
  o.password = "Open Sesame";
  // Even codes are case-sensitive, so both cases occur among the password codes 3 to 8.
  o.caseSensitive = code % 2 == 0;
  o.files = ThreeFiles();
  // One recipient of each key size.
  const std::size_t recipientKeys[3] = {0, 1, 4};
  if (publicForm) o.recipients = {TestKey(0).record, TestKey(1).record, TestKey(4).record};
  const ForgedContainer forged = ForgeContainer(o);
  const Bytes& bin = forged.binary;

  ByteCursor in(bin, 0);
  EXPECT_EQ(in.Take(5), (Bytes{'T', 'M', 'R', 'X', static_cast<std::uint8_t>(code)}));
  Key20 sessionKey{};
  Bytes headerIv, check;
  if (!publicForm) {
    EXPECT_EQ(in.U16(), 3);
    EXPECT_EQ(in.Take(1)[0], 1);  // headers encrypted
    EXPECT_EQ(in.Take(1)[0] != 0, o.caseSensitive);
    const Bytes salt = in.Take(5);
    headerIv = in.Take(8);
    check = in.Take(2);
    // Codes 5 to 8 carry a signed flag after the check value; 3 and 4 do not.
    if (code > 4) {
      EXPECT_EQ(in.Take(1)[0], 0);
    }  // not signed
    // A case-insensitive container is keyed by the upper-cased password.
    crypto::Sha sha;
    const Bytes typed = TextBytes(o.caseSensitive ? "Open Sesame" : "OPEN SESAME");
    sha.Update(typed);
    sha.Update(salt);
    // The session key is the SHA digest of the typed password followed by the 5-byte salt.
    sessionKey = sha.Final();
    EXPECT_EQ(sessionKey, forged.sessionKey);
  } else {
    EXPECT_EQ(in.U16(), 3);
    EXPECT_EQ(in.Take(1)[0], 1);
    headerIv = in.Take(8);
    check = in.Take(2);
    EXPECT_EQ(in.U16(), 3);                   // recipients
    EXPECT_EQ(in.Take(3), (Bytes{0, 0, 0}));  // trustees, threshold, signed
    const std::vector<Entry> entries = ReadEntries(in, 3, n);
    for (std::size_t r = 0; r < 3; ++r) {
      const ForgedKey& key = TestKey(recipientKeys[r]);
      EXPECT_EQ(entries[r].keySize, key.record.KeySize());
      EXPECT_EQ(entries[r].keyId, key.record.KeyID());
      const Key20 opened = OpenEntry(key, entries[r].masked, entries[r].ephemeral);
      // Only the first n bytes are compared: that is all an entry masks.
      EXPECT_TRUE(
          std::equal(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(n), forged.sessionKey.begin()))
          << "recipient " << r;
      if (r == 2) sessionKey = opened;  // bytes past n are the digest's, as a reader gets them
    }
  }

  ReaderCipher cipher(code, sessionKey);
  const std::array<std::uint8_t, 2> expected = cipher.Check(headerIv.data());
  // The check value shows the reader's key matches before any file is read.
  EXPECT_EQ(check, (Bytes{expected[0], expected[1]}));

  const std::vector<ReadFile> files = ReadFiles(bin, in.pos(), 3, true, cipher);
  ASSERT_EQ(files.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const ForgeFile& want = o.files[i];
    const Bytes& h = files[i].localHeader;
    // Each entry lies where the forge recorded it.
    EXPECT_EQ(files[i].offset, forged.files[i].binaryOffset);
    EXPECT_EQ(Bytes(h.begin(), h.begin() + 3), TextBytes("TMR"));
    EXPECT_EQ(h[3], want.method);
    EXPECT_EQ(crypto::Load32Le(&h[4]), want.content.size());
    EXPECT_EQ(crypto::Load32Le(&h[8]), forged.files[i].storedSize);
    // Every file carries the same fixed DOS date.
    EXPECT_EQ(crypto::Load32Le(&h[12]), DosDate(1998, 6, 19, 22, 22, 0));
    EXPECT_EQ(crypto::Load32Le(&h[16]), ZlibCrc(want.content));
    EXPECT_EQ(std::string(h.begin() + 25, h.begin() + 25 + h[24]), want.shortName);
    const std::string longName = h.size() > 37 ? std::string(h.begin() + 38, h.begin() + 38 + h[37]) : "";
    EXPECT_EQ(longName, want.longName);
    EXPECT_EQ(files[i].content, want.content);
  }
  // Unpadded, an empty long name leaves the fixed fields alone.
  EXPECT_EQ(files[2].localHeader.size(), cipher.Pc1() ? 37u : 40u);
  EXPECT_EQ(files[0].localHeader.size(), cipher.Pc1() ? 62u : 64u);
  // The 60-line letter must shrink below a quarter of its size.
  EXPECT_LT(forged.files[0].storedSize, o.files[0].content.size() / 4);  // really compressed
  // The empty file ends the stream: header IV, L, the header, and a data IV with no data.
  EXPECT_EQ(bin.size(), forged.files[2].binaryOffset + 8 + 2 + files[2].localHeader.size() + 8);
}

// Range(3, 13) runs codes 3 to 12, named Code3 to Code12.
INSTANTIATE_TEST_SUITE_P(Codes, ContainerForgeFormatCode, ::testing::Range(3, 13),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Code" + std::to_string(param.param);
                         });

// ---- trustees ---------------------------------------------------------------------------

TEST(ContainerForge, AnyTwoOfThreeTrusteeSharesCombineToTheSessionKey) {
  ContainerOptions o;
  o.formatCode = 12;
  o.seed = 77;
  o.trustees = {TestKey(0).record, TestKey(2).record, TestKey(3).record};
  o.threshold = 2;
  o.files = {MakeFile("a.txt", "A.TXT", TextBytes("shared secret"), 0)};
  const ForgedContainer forged = ForgeContainer(o);

  // Offset 18 is 5 bytes of magic and code plus 13 of header (16-bit field, flag, 8-byte IV,
  // 2-byte check), as in the public form above; the recipient count follows, 0 here.
  ByteCursor in(forged.binary, 5 + 13);
  EXPECT_EQ(in.U16(), 0);
  // Three trustees, threshold 2, not signed.
  EXPECT_EQ(in.Take(3), (Bytes{3, 2, 0}));
  // Code 12 masks 20 session bytes per entry.
  const std::vector<Entry> entries = ReadEntries(in, 3, 20);
  const std::size_t keyOf[3] = {0, 2, 3};
  std::array<Key20, 3> shares{};
  for (std::size_t t = 0; t < 3; ++t) shares[t] = OpenEntry(TestKey(keyOf[t]), entries[t].masked, entries[t].ephemeral);

  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    crypto::Trustee trustee;
    trustee.clearSelected();
    for (const int t : {a, b}) {
      // Slots are 1-based; CombineShares writes its result to slot 0.
      trustee.TrusteeShares[static_cast<std::size_t>(t) + 1] = shares[static_cast<std::size_t>(t)];
      trustee.TrusteeSelected[static_cast<std::size_t>(t) + 1] = true;
    }
    trustee.CombineShares(2);
    EXPECT_EQ(trustee.TrusteeShares[0], forged.sessionKey) << "trustees " << a + 1 << " and " << b + 1;
  }
  // One share alone is not the key.
  EXPECT_NE(shares[0], forged.sessionKey);
  ReaderCipher cipher(12, forged.sessionKey);
  // Plain headers, so no header IV is read; the data is still decrypted with the session key.
  const std::vector<ReadFile> files = ReadFiles(forged.binary, forged.files[0].binaryOffset, 1, false, cipher);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].content, TextBytes("shared secret"));
}

// ---- damage -----------------------------------------------------------------------------

TEST(ContainerForge, DamageKnobsChangeOnlyTheirLocalHeaderField) {
  ContainerOptions o;
  o.formatCode = 6;
  o.files = ThreeFiles();
  const ForgedContainer clean = ForgeContainer(o);
  struct Case {
    const char* name;
    FileDamage damage;
    std::size_t field;  // offset of the bytes that change
    Bytes expected;
  };
  // The true CRC with its low bit flipped, expected little-endian.
  const std::uint32_t crc = ZlibCrc(o.files[1].content) ^ 1u;
  FileDamage magic, method, wrongCrc, next;
  magic.badMagic = true;
  method.methodByte = 7;
  wrongCrc.badCrc = true;
  next.nextEntry = 0x04030201;
  const Case cases[] = {
      {"magic", magic, 0, TextBytes("TMX")},
      {"method", method, 3, {7}},
      {"crc",
       wrongCrc,
       16,
       {std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16), std::uint8_t(crc >> 24)}},
      {"next entry", next, 20, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerOptions damagedOptions = o;
    damagedOptions.files[1].damage = c.damage;
    const ForgedContainer damaged = ForgeContainer(damagedOptions);
    // Damage changes bytes only, never the stream's length.
    ASSERT_EQ(damaged.binary.size(), clean.binary.size());
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t i = 0; i < clean.binary.size(); ++i) {
      if (clean.binary[i] == damaged.binary[i]) continue;
      // first is set at the first difference; count only records that it has been.
      if (count++ == 0) first = i;
      last = i;
    }
    // Plain headers: the changed bytes lie in file 2's header at the field, after L.
    const std::size_t at = clean.files[1].binaryOffset + 2 + c.field;
    // All changed bytes must fall inside the field's expected bytes.
    EXPECT_GE(first, at);
    EXPECT_LT(last, at + c.expected.size());
    EXPECT_EQ(Bytes(damaged.binary.begin() + static_cast<std::ptrdiff_t>(at),
                    damaged.binary.begin() + static_cast<std::ptrdiff_t>(at + c.expected.size())),
              c.expected);
  }
}

// ---- armor ------------------------------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  EXPECT_EQ(start, text.size()) << "text ends without a terminator";
  return lines;
}

TEST(ContainerForge, ArmorCarriesTheBinaryStreamSectionBySectionInLinesOf64) {
  ContainerOptions o;
  o.formatCode = 8;
  o.seed = 5;
  o.headersEncrypted = true;
  // Only r[0] and s[19] are set; the signature section takes 45 bytes: size byte, 4-byte ID,
  // 20-byte r and 20-byte s.
  o.signature = ForgeSignature{1, 0x00B0B001u, {}, {}};
  o.signature->r[0] = 0x11;
  o.signature->s[19] = 0x22;
  o.files = ThreeFiles();
  // 40 stored bytes plus the 8-byte data IV make a 48-byte data section, exactly one line.
  o.files.push_back(MakeFile("forty-eight.bin", "48.BIN", Generated(PseudoRandomContent(2), 48 - 8), 0));
  o.armor.preamble = {"From: someone", "", "Begin TMR"};
  o.armor.crlf = true;
  // The same options are forged binary and then armored, to compare them section by section.
  const ForgedContainer binary = ForgeContainer(o);
  o.form = ContainerForm::Armor;
  const ForgedContainer armor = ForgeContainer(o);
  ASSERT_EQ(armor.parts.size(), 1u);

  const std::vector<std::string> lines = SplitLines(armor.ArmorText(), "\r\n");
  EXPECT_EQ(lines, armor.parts[0]);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), o.armor.preamble);
  // The first Begin line names the format code in two digits.
  EXPECT_EQ(lines[3], "Begin TMRX08");
  EXPECT_EQ(lines.back(), "End TMR");

  ReaderCipher cipher(8, binary.sessionKey);

  // The binary stream cut into its sections: header, signature, then record and data per file.
  std::vector<std::size_t> sections = {20, 45};
  for (std::size_t i = 0; i < binary.files.size(); ++i) {
    // A record section is the gap to the next entry less the data section, an 8-byte IV and the
    // padded stored size.
    const std::uint64_t next = i + 1 < binary.files.size() ? binary.files[i + 1].binaryOffset : binary.binary.size();
    const std::size_t data = 8 + RoundUp8(binary.files[i].storedSize);
    sections.push_back(static_cast<std::size_t>(next - binary.files[i].binaryOffset) - data);
    sections.push_back(data);
  }
  // The magic and code travel in the Begin line, not as data; the first data line follows three
  // preamble lines and Begin.
  std::size_t byteAt = 5, lineAt = 4;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    SCOPED_TRACE("section " + std::to_string(s));
    if (s >= 2 && s % 2 == 0) {
      // armorLine counts Begin as 0, three lines after the start here.
      EXPECT_EQ(armor.files[(s - 2) / 2].armorLine, lineAt - 3);
    }
    // Each section starts a new line of at most 48 bytes: 45 bytes take one line, 100 would take
    // three.
    const std::size_t lineCount = (sections[s] + 47) / 48;
    Bytes decoded;
    for (std::size_t k = 0; k < lineCount; ++k) {
      const std::string& line = lines.at(lineAt + k);
      const std::size_t carried = k + 1 < lineCount ? 48 : sections[s] - 48 * k;
      // Radix-64 length rounds up to whole groups: 48 bytes give 64 characters, 40 give 56, 45
      // give 60.
      EXPECT_EQ(line.size(), (carried + 2) / 3 * 4);
      std::uint8_t out[48];
      decoded.insert(decoded.end(), out, out + crypto::Radix64Decode(line, out, carried));
    }
    Bytes expected(binary.binary.begin() + static_cast<std::ptrdiff_t>(byteAt),
                   binary.binary.begin() + static_cast<std::ptrdiff_t>(byteAt + sections[s]));
    const bool record = s >= 2 && s % 2 == 0;
    if (record) {
      // The forms differ only in the next-entry position: a byte offset or a line offset.
      const std::size_t file = (s - 2) / 2;
      for (Bytes* r : {&decoded, &expected}) {
        // The first 8 bytes are the header IV and the next 2 are L, so decryption starts at 10.
        cipher.Start(r->data());
        cipher.Decrypt(r->data() + 10, r->size() - 10);
      }
      // The next-entry field sits 20 bytes into the header.
      const std::size_t next = 10 + 20;
      EXPECT_EQ(crypto::Load32Le(&expected[next]),
                file + 1 < binary.files.size() ? binary.files[file + 1].binaryOffset : binary.binary.size());
      if (file + 1 < armor.files.size()) {
        EXPECT_EQ(crypto::Load32Le(&decoded[next]), armor.files[file + 1].armorLine);
      }
      // Zeroed in both copies so the rest of the record compares byte for byte.
      std::fill_n(decoded.begin() + next, 4, 0);
      std::fill_n(expected.begin() + next, 4, 0);
    }
    EXPECT_EQ(decoded, expected);
    byteAt += sections[s];
    lineAt += lineCount;
  }
  EXPECT_EQ(byteAt, binary.binary.size());
  // Only the End TMR line follows the last section.
  EXPECT_EQ(lineAt + 1, lines.size());
  // The 48-byte data section fills its one line exactly.
  EXPECT_EQ(sections.back(), 48u);
}

TEST(ContainerForge, SplitPartsHaveTheirBeginAndEndLinesAndLineOffsetsRunAcrossThem) {
  test::TempDir dir;
  ContainerOptions o;
  o.formatCode = 5;
  o.form = ContainerForm::Armor;
  o.files = {MakeFile("one.bin", "ONE.BIN", Generated(PseudoRandomContent(1), 200), 0),
             MakeFile("two.bin", "TWO.BIN", Generated(PseudoRandomContent(2), 150), 0),
             MakeFile("three.bin", "THREE.BIN", Generated(PseudoRandomContent(3), 50), 0)};
  const ForgedContainer whole = ForgeContainer(o);
  // The second split part starts with file 2's local header, the third inside file 3's data.
  o.armor.splitBefore = {whole.files[1].armorLine, whole.files[2].armorLine + 2};
  o.armor.preamble = {"Subject: box"};
  o.armor.partPreambles = {{"Subject: box (2/3)", ""}};
  const ForgedContainer split = ForgeContainer(o);
  ASSERT_EQ(split.parts.size(), 3u);

  const auto& p1 = split.parts[0];
  const auto& p2 = split.parts[1];
  const auto& p3 = split.parts[2];
  EXPECT_EQ(p1[0], "Subject: box");
  EXPECT_EQ(p1[1], "Begin TMRX05");
  // Part 2 opens with its own preamble and a Begin line without the code; part 3 has no preamble
  // entry and opens with Begin.
  EXPECT_EQ(std::vector<std::string>(p2.begin(), p2.begin() + 3),
            (std::vector<std::string>{"Subject: box (2/3)", "", "Begin TMR"}));
  EXPECT_EQ(p3[0], "Begin TMR");
  for (const auto& part : split.parts) {
    EXPECT_EQ(part.back(), "End TMR");
    EXPECT_EQ(std::count(part.begin(), part.end(), "End TMR"), 1);
  }

  // Line numbering as a reader counts: Begin TMRX is 0; End TMR, the next part's own lines and
  // its Begin TMR line are left out. Splitting moves no line of the unsplit armor.
  std::vector<std::string> numbered(p1.begin() + 1, p1.end() - 1);
  numbered.insert(numbered.end(), p2.begin() + 3, p2.end() - 1);
  numbered.insert(numbered.end(), p3.begin() + 1, p3.end() - 1);
  std::vector<std::string> unsplit(whole.parts[0].begin(), whole.parts[0].end() - 1);
  EXPECT_EQ(numbered, unsplit);
  EXPECT_EQ(numbered.at(split.files[1].armorLine), p2[3]);  // the first data line of part 2
  EXPECT_EQ(split.files[1].part, 2u);
  EXPECT_EQ(split.files[2].part, 2u);
  EXPECT_EQ(numbered.at(split.files[2].armorLine + 2), p3[1]);

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    std::uint8_t record[48];
    // Each header starts a line, so one line decodes to its first 48 bytes: L, then 'TMR'.
    ASSERT_EQ(crypto::Radix64Decode(numbered.at(split.files[i].armorLine), record, 48), 48u);
    EXPECT_EQ(std::string(record + 2, record + 5), "TMR");
    // Plain, unpadded headers: L = 37 + 1 + long name length, 45 for 'one.bin'.
    EXPECT_EQ(crypto::Load16Le(record), 37u + 1 + o.files[i].longName.size());
    if (i < 2) {
      // In armor the next-entry field holds the next file's armor line.
      EXPECT_EQ(crypto::Load32Le(record + 2 + 20), split.files[i + 1].armorLine);
    }
  }

  const std::filesystem::path first = dir / "BOX.P01";
  const auto paths = WriteSplitParts(first, split);
  ASSERT_EQ(paths.size(), 3u);
  // Parts follow the first path's numbering, so the third is BOX.P03.
  EXPECT_EQ(paths[2], dir / "BOX.P03");
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(test::ReadFileBytes(paths[k]), split.ArmorText(k + 1));
  // Streaming to disk writes the same parts.
  const std::filesystem::path streamed = dir / "s.p01";
  ForgeContainerToDisk(o, streamed);
  EXPECT_EQ(test::ReadFileBytes(streamed), split.ArmorText(1));
  EXPECT_EQ(test::ReadFileBytes(dir / "s.p03"), split.ArmorText(3));
}

// ---- large files ------------------------------------------------------------------------

TEST(ContainerForge, GeneratedContentStreamedToDiskDecryptsToTheGeneratorsBytes) {
  test::TempDir dir;
  ContainerOptions o;
  o.formatCode = 11;
  o.seed = 9;
  o.recipients = {TestKey(0).record};
  ForgeFile text;
  text.longName = "big.txt";
  text.generator = RepeatingTextContent("All work and no play makes a dull test. 0123456789\n");
  // 300001 and 100003 are odd sizes, so the last data blocks need padding.
  text.generatedSize = 300'001;
  ForgeFile noise = text;
  noise.longName = "noise.bin";
  noise.generator = PseudoRandomContent(3);
  noise.generatedSize = 100'003;
  noise.method = 0;
  o.files = {text, noise};
  const std::filesystem::path path = dir / "big.tmr";
  const ForgedContainer onDisk = ForgeContainerToDisk(o, path);
  // Streaming to disk keeps no binary in memory.
  EXPECT_TRUE(onDisk.binary.empty());
  const std::string written = test::ReadFileBytes(path);
  const Bytes bin(written.begin(), written.end());
  // Disk and memory forging give the same bytes.
  EXPECT_EQ(bin, ForgeContainer(o).binary);

  ReaderCipher cipher(11, onDisk.sessionKey);
  // Code 11 is Blowfish alone, and headers are plain here.
  const std::vector<ReadFile> files = ReadFiles(bin, onDisk.files[0].binaryOffset, 2, false, cipher);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].content, Generated(text.generator, text.generatedSize));
  EXPECT_EQ(files[1].content, Generated(noise.generator, noise.generatedSize));
  EXPECT_EQ(crypto::Load32Le(&files[0].localHeader[16]), ZlibCrc(files[0].content));
  EXPECT_LT(onDisk.files[0].storedSize, text.generatedSize / 4);
}

TEST(ContainerForge, StreamedLzssEqualsWholeInputCompressionForAnySplit) {
  Bytes input = Generated(RepeatingTextContent("abcabcabd, zero runs follow."), 30'000);
  input.resize(input.size() + 9'000, 0);
  const Bytes noise = Generated(PseudoRandomContent(4), 20'000);
  input.insert(input.end(), noise.begin(), noise.end());
  input.insert(input.end(), input.begin(), input.begin() + 5'000);  // repeats beyond the window
  const Bytes whole = LzssEncode(input, {.maxChain = 16});

  // Pieces of 1, 7, 4096 and 70000 bytes, the last more than the whole 64000-byte input, must all
  // give LzssEncode's output with the same chain limit of 16.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{70'000}}) {
    LzssStreamEncoder encoder(16);
    Bytes out;
    for (std::size_t at = 0; at < input.size(); at += piece)
      encoder.Feed(input.data() + at, std::min(piece, input.size() - at), out);
    encoder.Finish(out);
    EXPECT_EQ(out, whole) << "pieces of " << piece;
  }
  // Decoding the whole-input encoding must give the input back.
  VectorLzss decoder(whole);
  crypto::LzssDecode(decoder);
  EXPECT_EQ(decoder.out, input);
}

}  // namespace
}  // namespace tamrel::forge
