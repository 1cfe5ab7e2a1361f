// SPDX-License-Identifier: GPL-3.0-or-later
// The public key record's layout, names, expiration and sort key; the forged keys later tests
// rely on.
#include "keys/PubKeyRecord.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "crypto/BigPower.h"
#include "crypto/Prime.h"
#include "forge/KeyForge.h"

namespace tamrel::keys {
namespace {

// The image of a 1024-bit key record with a recognisable value in every field.
std::array<std::uint8_t, kRecordSize> HandBuiltImage() {
  // Value-initialised, so every byte not set below is 0; the setter test compares against this
  // image, so a setter that touched any other byte would fail there.
  std::array<std::uint8_t, kRecordSize> b{};
  // Byte 0 holds the name length and bytes 1 onward hold the name itself, with no terminator.
  b[0] = 5;
  for (int i = 0; i < 5; ++i) b[1 + i] = static_cast<std::uint8_t>("Alice"[i]);
  // Byte 65 is the size class. Class 1 means 32 words, so Y, G and P are each read up to their
  // word 31.
  b[65] = 1;
  b[66] = 0x78, b[67] = 0x56, b[68] = 0x34, b[69] = 0x12;                      // KeyID 0x12345678
  b[70] = 9;                                                                   // day
  b[71] = 3;                                                                   // month
  b[72] = 0xD1, b[73] = 0x07;                                                  // 2001
  b[74] = 0x11, b[75] = 0x22, b[76] = 0x33, b[77] = 0x44;                      // Y word 0
  // Y starts at byte 74, so byte 74+127 is the highest byte of word 31 (field bytes 124..127),
  // which reads back as 0xA5000000.
  b[74 + 127] = 0xA5;                                                          // Y: last significant byte (word 31)
  b[266] = 0x66, b[267] = 0x77;                                                // G word 0
  b[458] = 0x01, b[458 + 127] = 0x80;                                          // P: word 0 and top of word 31
  for (int i = 0; i < 20; ++i) b[650 + i] = static_cast<std::uint8_t>(i + 1);  // Q
  b[670] = 0x34, b[671] = 0x12;                                                // Counter
  b[672] = 0xEF, b[673] = 0xBE, b[674] = 0xAD, b[675] = 0xDE;                  // CRC
  return b;
}

TEST(PubKeyRecord, FieldsAreReadAtTheirOffsetsLittleEndian) {
  TPubKeyRecord r;
  r.bytes = HandBuiltImage();
  EXPECT_EQ(r.UserName(), "Alice");
  EXPECT_EQ(r.KeySize(), 1);
  EXPECT_EQ(r.KeyID(), 0x12345678u);
  EXPECT_EQ(r.ExpDay(), 9);
  EXPECT_EQ(r.ExpMonth(), 3);
  EXPECT_EQ(r.ExpYear(), 2001);
  // The four bytes 11 22 33 44 at offset 74 are little-endian, so they read as the word
  // 0x44332211.
  EXPECT_EQ(r.Y()[0], 0x44332211u);
  EXPECT_EQ(r.Y()[31], 0xA5000000u);
  EXPECT_EQ(r.Y()[32], 0u);
  EXPECT_EQ(r.G()[0], 0x7766u);
  EXPECT_EQ(r.P()[0], 1u);
  EXPECT_EQ(r.P()[31], 0x80000000u);
  const std::array<std::uint8_t, 20> q = r.Q();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], i + 1);
  EXPECT_EQ(r.Counter(), 0x1234);
  EXPECT_EQ(r.CRC(), 0xDEADBEEFu);
  EXPECT_TRUE(r.ValidKeySize());
  // Words is 16·(class+1), so class 1 gives 32.
  EXPECT_EQ(r.Words(), 32u);
}

// Comparing the whole array also proves that no setter writes any byte outside its own field.
TEST(PubKeyRecord, SettersOnAZeroRecordWriteExactlyTheHandBuiltImage) {
  TPubKeyRecord r;
  r.SetUserName("Alice");
  r.SetKeySize(1);
  r.SetKeyID(0x12345678u);
  r.SetExpiration(2001, 3, 9);
  crypto::BigNum y{}, g{}, p{};
  y[0] = 0x44332211u, y[31] = 0xA5000000u;
  g[0] = 0x7766u;
  p[0] = 1u, p[31] = 0x80000000u;
  r.SetY(y);
  r.SetG(g);
  r.SetP(p);
  std::array<std::uint8_t, 20> q{};
  for (int i = 0; i < 20; ++i) q[i] = static_cast<std::uint8_t>(i + 1);
  r.SetQ(q);
  r.SetCounter(0x1234);
  r.SetCRC(0xDEADBEEFu);
  EXPECT_EQ(r.bytes, HandBuiltImage());
}

// For each valid class, every word of the value is all ones, so each byte the class keeps reads
// 0xFF and each byte past it must be cleared.
TEST(PubKeyRecord, NumbersKeepOnlyTheSignificantWordsOfTheSizeClass) {
  crypto::BigNum full;
  full.fill(0xFFFFFFFFu);
  for (std::uint8_t size = 0; size <= 2; ++size) {
    TPubKeyRecord r;
    r.bytes.fill(0xEE);  // stale bytes that a setter must clear
    r.SetKeySize(size);
    r.SetY(full);
    r.SetG(full);
    r.SetP(full);
    // Class s keeps 64·(s+1) bytes of each number: 64, 128 or 192. Only class 2 fills the whole
    // 192-byte field.
    const std::size_t significant = 64u * (size + 1u);
    EXPECT_EQ(r.Words() * 4u, significant);
    // Y, G and P start at 74, 266 and 458 and each span 192 bytes. Past the significant part, the
    // setter writes zeros rather than the value's higher words or the stale 0xEE.
    for (const std::size_t field : {74u, 266u, 458u})
      for (std::size_t i = 0; i < 192; ++i)
        ASSERT_EQ(r.bytes[field + i], i < significant ? 0xFF : 0x00) << int{size} << " " << field << " " << i;
    // Byte 73 is the year's high byte just before Y, and byte 650 is the first byte of Q just
    // after P. A setter running past its field would change one of them.
    EXPECT_EQ(r.bytes[73], 0xEE);  // the neighbours are untouched
    EXPECT_EQ(r.bytes[650], 0xEE);
  }
}

// Classes above 2, sampled at 3, 7 and 255, are invalid and give 0 words.
TEST(PubKeyRecord, InvalidSizeClassHasNoWords) {
  TPubKeyRecord r;
  const std::uint8_t sizes[] = {3, 7, 255};
  for (const std::uint8_t size : sizes) {
    r.SetKeySize(size);
    EXPECT_FALSE(r.ValidKeySize());
    EXPECT_EQ(r.Words(), 0u);
  }
}

// A length byte of 200 is read as 64, the size of the name field, so the read stays within bytes
// 1..64.
TEST(PubKeyRecord, NameLengthAbove64IsReadAs64AndTheNameFieldIsCleared) {
  TPubKeyRecord r;
  r.bytes.fill('x');
  r.bytes[0] = 200;
  EXPECT_EQ(r.UserName(), std::string(64, 'x'));
  // SetUserName rewrites the length byte and zeroes the rest of the name field (bytes 4..64 for
  // "Bob"). The size byte at 65 keeps its old value.
  r.SetUserName("Bob");
  EXPECT_EQ(r.bytes[0], 3);
  EXPECT_EQ(r.UserName(), "Bob");
  for (std::size_t i = 4; i < 65; ++i) EXPECT_EQ(r.bytes[i], 0) << i;
  EXPECT_EQ(r.bytes[65], 'x');
  r.SetUserName(std::string(64, '\xE9'));  // 8-bit characters kept as they are
  EXPECT_EQ(r.UserName(), std::string(64, '\xE9'));
}

TEST(PubKeyRecord, ComputeCrcIsZlibCrc32OfTheFirst672Bytes) {
  // A fixed seed makes the 20 random records the same on every run.
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    TPubKeyRecord r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(random());
    // crc32(0, Z_NULL, 0) is zlib's starting value. The CRC covers bytes 0..671, everything in
    // front of the CRC field itself.
    const uLong expected = crc32(crc32(0L, Z_NULL, 0), r.bytes.data(), 672);
    EXPECT_EQ(r.ComputeCrc(), expected);
    r.SetCRC(r.ComputeCrc());
    // SetCRC stores little-endian: the low byte goes to 672 and the high byte to 675.
    EXPECT_EQ(r.bytes[672], expected & 0xFF);
    EXPECT_EQ(r.bytes[675], (expected >> 24) & 0xFF);
  }
}

// The first character names the class: '-' for 0, '+' for 1, '*' for 2 and '?' for any other. Then
// come eight upper-case hex digits with leading zeros, so 47 gives "0000002F".
TEST(PubKeyRecord, KeyIdStringIsSizeMarkAndEightUpperCaseHexDigits) {
  const struct {
    std::uint8_t size;
    std::uint32_t id;
    const char* text;
  } cases[] = {
      {0, 47, "-0000002F"},          {1, 47, "+0000002F"}, {2, 4294967295u, "*FFFFFFFF"}, {1, 0, "+00000000"},
      {0, 0xABCDEF01u, "-ABCDEF01"}, {3, 47, "?0000002F"}, {255, 0x10u, "?00000010"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyIdString(c.size, c.id), c.text);

  TPubKeyRecord r;
  r.SetKeySize(1);
  r.SetKeyID(47);
  r.SetUserName("Ann Lee <alee>");
  EXPECT_EQ(KeyIdString(r), "+0000002F");
  // DisplayLine is the ID string, one space and the name. An empty name still keeps the space.
  EXPECT_EQ(DisplayLine(r), "+0000002F Ann Lee <alee>");
  r.SetUserName("");
  EXPECT_EQ(DisplayLine(r), "+0000002F ");
}

// Months run 1..12, days follow the month's length and years run 1..9999. February 29 follows the
// Gregorian leap rule: 2000 and 2024 have it, 1900 and 2023 do not.
TEST(PubKeyRecord, CalendarDatesAreGregorianWithYears1To9999) {
  const struct {
    int y, m, d;
    bool valid;
  } cases[] = {
      {2001, 3, 9, true},   {2024, 2, 29, true},  {2023, 2, 29, false}, {2000, 2, 29, true},
      {1900, 2, 29, false}, {2001, 2, 31, false}, {2001, 4, 31, false}, {2001, 12, 31, true},
      {2001, 0, 1, false},  {2001, 13, 1, false}, {2001, 1, 0, false},  {0, 1, 1, false},
      {1, 1, 1, true},      {9999, 12, 31, true}, {10000, 1, 1, false}, {4095, 6, 30, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsExpirationDate(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

// A key stays valid through its expiration day and counts as expired from the next day on. A
// stored date that is not a calendar date (month 0 or 13, 2100-02-29, year 0 or 65535) counts as
// expired even when it lies in the future.
TEST(PubKeyRecord, KeyExpiresTheDayAfterItsDateAndDamagedDatesCountAsExpired) {
  const struct {
    CivilDate today;
    int y, m, d;
    bool expired;
  } cases[] = {
      {{2024, 3, 15}, 2024, 3, 15, false},                                     // the expiration day itself
      {{2024, 3, 15}, 2024, 3, 14, true},                                      // yesterday
      {{2024, 3, 15}, 2024, 3, 16, false}, {{2024, 3, 1}, 2024, 2, 29, true},  // yesterday across a month
      {{2025, 1, 1}, 2024, 12, 31, true},                                      // and across a year
      {{2024, 3, 15}, 2024, 4, 1, false},  {{2024, 3, 15}, 2025, 1, 1, false},   {{2024, 3, 15}, 2023, 12, 31, true},
      {{2024, 3, 15}, 2100, 2, 29, true},  // not a date, though in the future
      {{2024, 3, 15}, 2030, 0, 1, true},   {{2024, 3, 15}, 2030, 13, 1, true},   {{2024, 3, 15}, 2030, 2, 31, true},
      {{2024, 3, 15}, 0, 1, 1, true},      {{2024, 3, 15}, 65535, 12, 31, true},
  };
  for (const auto& c : cases) {
    TPubKeyRecord r;
    // The casts fit the values to the record's fields: two bytes for the year, one each for month
    // and day. 65535 is the largest year the field can hold.
    r.SetExpiration(static_cast<std::uint16_t>(c.y), static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.d));
    EXPECT_EQ(IsExpired(r, c.today), c.expired) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Today's result changes from day to day, so only its form and a lower bound on the year can be
// checked.
TEST(PubKeyRecord, TodayIsACalendarDate) {
  const CivilDate today = Today();
  EXPECT_TRUE(IsExpirationDate(today.year, today.month, today.day));
  EXPECT_GE(today.year, 2024);
}

// NameSortKey lowercases A to Z only, puts the last word first and ends with a space. An address
// that ends the name with ">" is dropped first, so "Ann Lee <alee>" becomes "lee ann ". Trailing
// spaces and a ">" that is not the last character change which text counts as the last word.
TEST(PubKeyRecord, NameSortKeyPutsTheLastNameFirst) {
  const struct {
    std::string name, key;
  } cases[] = {
      {"Ann Lee <alee>", "lee ann "},
      {"Ann Lee", "lee ann "},
      {"Bob", "bob "},
      {"Carl Zed", "zed carl "},
      {"", " "},  // no word at all
      {" ", "  "},
      {"Mary Ann Smith-Jones <m@x.org>", "smith-jones mary ann "},
      {"Ann Lee   ", "lee ann "},                // trailing spaces are not a word
      {"Ann Lee <alee>   ", "<alee> ann lee "},  // ">" must be the last character
      {"Ann Lee<alee>", "ann "},                 // the address runs back to the first space
      {"<alee>", "< "},
      {"abc>", "a "},  // ">" without "<" runs back to the start
      {"  Bob", "bob   "},
      {"\xC9MILE Zola", "zola \xC9mile "},  // only A to Z change case
      {"OTTO", "otto "},
  };
  // The name is printed in brackets so that leading and trailing spaces show in a failure message.
  for (const auto& c : cases) EXPECT_EQ(NameSortKey(c.name), c.key) << "[" << c.name << "]";
}

// SHA-1 of password and KeyID by OpenSSL, reversed and bit 159 cleared, as a GMP number.
void ExpectedExponent(mpz_t out, const std::string& password, std::uint32_t keyId) {
  // The message is the password followed by the four bytes of the KeyID, most significant first.
  std::string message = password;
  for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>((keyId >> shift) & 0xFF);
  unsigned char digest[20];
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(message.data(), message.size(), digest, &length, EVP_sha1(), nullptr), 1);
  mpz_import(out, 20, 1, 1, 0, 0, digest);  // the standard digest, big-endian: reversed as a number
  // With bit 159 cleared the exponent is below 2^159. Every 160-bit Q is at least 2^159, so the
  // exponent is always less than Q.
  mpz_clrbit(out, 159);
}

// Order -1 with 4-byte words makes value[0] the least significant word, the same order the
// record's number accessors return.
void ToMpz(mpz_t out, const crypto::BigNum& value) { mpz_import(out, value.size(), -1, 4, 0, 0, value.data()); }

// For each class, ForgeKey must give a working key. Q is a 160-bit prime dividing P−1, G has order
// Q modulo P, the private x is the password digest from ExpectedExponent, and Y = G^x mod P.
TEST(KeyForge, ForgedKeysAreRealKeysThatImportWouldRebuild) {
  const struct {
    std::uint8_t size;
    std::uint64_t seed;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}};
  for (const auto& c : cases) {
    const forge::ForgedKey key =
        forge::ForgeKey("Ann Lee <alee>", c.size, 0x1234ABCDu, "secret Pass", {2031, 7, 4}, c.seed);
    const TPubKeyRecord& r = key.record;
    // n is the number of words: 16, 32 or 48 for classes 0, 1 and 2.
    const std::size_t n = 16u * (c.size + 1u);
    SCOPED_TRACE(n);
    EXPECT_EQ(r.UserName(), "Ann Lee <alee>");
    EXPECT_EQ(r.KeySize(), c.size);
    EXPECT_EQ(r.KeyID(), 0x1234ABCDu);
    EXPECT_EQ(r.ExpYear(), 2031);
    EXPECT_EQ(r.ExpMonth(), 7);
    EXPECT_EQ(r.ExpDay(), 4);
    EXPECT_EQ(r.CRC(), crc32(crc32(0L, Z_NULL, 0), r.bytes.data(), 672));

    mpz_t p, q, g, y, x, expectedX, t;
    mpz_inits(p, q, g, y, x, expectedX, t, nullptr);
    ToMpz(p, r.P());
    ToMpz(g, r.G());
    ToMpz(y, r.Y());
    ToMpz(x, key.x);
    const std::array<std::uint8_t, 20> qBytes = r.Q();
    mpz_import(q, 20, -1, 1, 0, 0, qBytes.data());
    EXPECT_EQ(mpz_sizeinbase(q, 2), 160u);
    EXPECT_NE(mpz_probab_prime_p(q, 25), 0);
    EXPECT_NE(mpz_probab_prime_p(p, 25), 0);
    // P has more than 32·n−32 bits, so its top word is not zero. For n = 16 that means more than
    // 480 bits.
    EXPECT_GT(mpz_sizeinbase(p, 2), 32 * n - 32);  // the top word is in use
    mpz_sub_ui(t, p, 1);
    EXPECT_TRUE(mpz_divisible_p(t, q));
    // G^Q ≡ 1 (mod P) with G ≠ 1 means G has order exactly Q, because Q is prime.
    mpz_powm(t, g, q, p);
    EXPECT_EQ(mpz_cmp_ui(t, 1), 0);
    EXPECT_NE(mpz_cmp_ui(g, 1), 0);
    ExpectedExponent(expectedX, "secret Pass", 0x1234ABCDu);
    EXPECT_EQ(mpz_cmp(x, expectedX), 0);
    mpz_powm(t, g, x, p);
    EXPECT_EQ(mpz_cmp(t, y), 0);
    mpz_clears(p, q, g, y, x, expectedX, t, nullptr);

    // P and G are what the program's own derivation gives from Q and Counter.
    crypto::Prime prime;
    // P is rebuilt from the stored Q and Counter alone by calling HashExpand, AddCounter and
    // FormPrime in that order. The result must equal the stored P word for word.
    prime.PrimeQ = r.Q();
    prime.PrimeCounter = r.Counter();
    prime.HashExpand(n - 5);
    prime.AddCounter();
    prime.FormPrime(n);
    EXPECT_EQ(prime.PrimeP, r.P());
    crypto::BigNum generator{};
    // The generator must come out of the same derivation, so G too can be rebuilt from Q and
    // Counter.
    ASSERT_EQ(crypto::BigPow2Mod(generator, prime.PrimeX, prime.PrimeP, n), crypto::BigPowerStatus::Done);
    EXPECT_EQ(generator, r.G());
  }
}

// Forging depends only on its inputs and the seed. The whole record, not just the public numbers,
// must repeat for an equal seed and differ for another seed.
TEST(KeyForge, SameSeedGivesTheSameKeyAndAnotherSeedAnother) {
  const auto make = [](std::uint64_t seed) {
    return forge::ForgeKey("Bob", 0, 7, "pw", {2030, 1, 1}, seed).record.bytes;
  };
  EXPECT_EQ(make(11), make(11));
  EXPECT_NE(make(11), make(12));
}

// For each class, the record must repeat for equal inputs, change when one letter of the name
// changes, carry a valid CRC, have the top bit of P set and be unexpired at the end of 2099.
TEST(KeyForge, SyntheticRecordsAreDeterministicWithValidCrcAndFullSizeNumbers) {
  for (std::uint8_t size = 0; size <= 2; ++size) {
    const TPubKeyRecord r = forge::SyntheticRecord("Carl Zed", size, 99);
    EXPECT_EQ(r.bytes, forge::SyntheticRecord("Carl Zed", size, 99).bytes);
    EXPECT_NE(r.bytes, forge::SyntheticRecord("Carl Zee", size, 99).bytes);
    EXPECT_EQ(r.CRC(), r.ComputeCrc());
    // Word Words()−1 is the top word of P, and bit 31 set in it means P uses all 32·n bits.
    EXPECT_GE(r.P()[r.Words() - 1], 0x80000000u);
    EXPECT_FALSE(IsExpired(r, {2099, 12, 31}));
  }
}

}  // namespace
}  // namespace tamrel::keys
