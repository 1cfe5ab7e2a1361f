// SPDX-License-Identifier: GPL-3.0-or-later
// CBC chaining of Blowfish, CAST-128 and their cascade over buffers, in place, with the
// chaining value kept in `CipherIV`.
#include "crypto/BfCast.h"

#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

enum class WordOrder {
  BigEndian,
  LittleEndian,
};

// The byte order is chosen at compile time, so the CBC loops contain no branch on it.
template <WordOrder Order>
std::uint32_t LoadWord(const std::uint8_t* p) {
  if constexpr (Order == WordOrder::BigEndian) {
    return Load32Be(p);
  } else {
    return Load32Le(p);
  }
}

template <WordOrder Order>
void StoreWord(std::uint8_t* p, std::uint32_t v) {
  if constexpr (Order == WordOrder::BigEndian) {
    Store32Be(p, v);
  } else {
    Store32Le(p, v);
  }
}

// The chaining words are always the little-endian readings of `CipherIV`, whatever the data order.
template <WordOrder Order, typename Cipher>
void EncryptCbc(std::array<std::uint8_t, 8>& iv, std::span<std::uint8_t> data, const Cipher& cipher) {
  std::uint8_t* buffer = data.data();
  std::uint32_t iv0 = Load32Le(iv.data());
  std::uint32_t iv1 = Load32Le(iv.data() + 4);
  // Each block is XORed with the previous ciphertext (the IV for the first block), enciphered and
  // stored back. With 20 bytes, two blocks are processed and the last 4 bytes stay as they are.
  for (std::size_t blocks = data.size() / 8; blocks > 0; --blocks, buffer += 8) {
    iv0 ^= LoadWord<Order>(buffer);
    iv1 ^= LoadWord<Order>(buffer + 4);
    cipher(iv0, iv1);
    StoreWord<Order>(buffer, iv0);
    StoreWord<Order>(buffer + 4, iv1);
  }
  // iv0/iv1 now hold the last ciphertext block. It is stored back as the IV, so the next call
  // continues the same chain.
  Store32Le(iv.data(), iv0);
  Store32Le(iv.data() + 4, iv1);
}

// CBC decryption of one block needs only ciphertext, so blocks go in fours whose rounds overlap.
template <WordOrder Order, typename Inverse, typename InverseFour>
void DecryptCbc(std::array<std::uint8_t, 8>& iv, std::span<std::uint8_t> data, const Inverse& inverse,
                const InverseFour& inverseFour) {
  std::uint8_t* buffer = data.data();
  std::uint32_t iv0 = Load32Le(iv.data());
  std::uint32_t iv1 = Load32Le(iv.data() + 4);
  std::size_t blocks = data.size() / 8;
  for (; blocks >= 4; blocks -= 4, buffer += 32) {
    // The ciphertext words are saved before the buffer is overwritten, because block k's plaintext
    // needs ciphertext k-1, and decrypting in place would destroy it.
    std::uint32_t c0[4];
    std::uint32_t c1[4];
    for (int k = 0; k < 4; ++k) {
      c0[k] = LoadWord<Order>(buffer + std::ptrdiff_t{8} * k);
      c1[k] = LoadWord<Order>(buffer + std::ptrdiff_t{8} * k + 4);
    }
    std::uint32_t p0[4] = {c0[0], c0[1], c0[2], c0[3]};
    std::uint32_t p1[4] = {c1[0], c1[1], c1[2], c1[3]};
    inverseFour(p0, p1);
    // The first block of a group uses the chaining value from before the group; blocks 1..3 use
    // the saved ciphertext of the block just before them.
    StoreWord<Order>(buffer, p0[0] ^ iv0);
    StoreWord<Order>(buffer + 4, p1[0] ^ iv1);
    for (int k = 1; k < 4; ++k) {
      StoreWord<Order>(buffer + std::ptrdiff_t{8} * k, p0[k] ^ c0[k - 1]);
      StoreWord<Order>(buffer + std::ptrdiff_t{8} * k + 4, p1[k] ^ c1[k - 1]);
    }
    // The group's last ciphertext block becomes the chaining value for what follows.
    iv0 = c0[3];
    iv1 = c1[3];
  }
  // Whatever the groups leave, 0 to 3 blocks, goes one at a time: 7 blocks make one group of four,
  // then three single blocks.
  for (; blocks > 0; --blocks, buffer += 8) {
    const std::uint32_t c0 = LoadWord<Order>(buffer);
    const std::uint32_t c1 = LoadWord<Order>(buffer + 4);
    std::uint32_t p0 = c0;
    std::uint32_t p1 = c1;
    inverse(p0, p1);
    StoreWord<Order>(buffer, p0 ^ iv0);
    StoreWord<Order>(buffer + 4, p1 ^ iv1);
    // The chaining value is the ciphertext just read, not the plaintext written.
    iv0 = c0;
    iv1 = c1;
  }
  Store32Le(iv.data(), iv0);
  Store32Le(iv.data() + 4, iv1);
}

}  // namespace

// Only CipherIV is wiped here; the key schedules are left to the Blowfish and Cast members.
BfCast::~BfCast() { SecureWipeObject(CipherIV); }

void BfCast::SetBlowfishKey(std::span<const std::uint8_t, Blowfish::KeySize> key, std::uint8_t variant) {
  m_blowfish.SetKey(key, variant);
  // The variant is stored because the CBC operations pick the word order from it.
  m_blowfishVariant = variant;
}

void BfCast::SetCastKey(std::span<const std::uint8_t, Cast::KeySize> key) { m_cast.SetKey(key); }

void BfCast::BlowfishEncryptCBC(std::span<std::uint8_t> buffer) {
  const auto cipher = [this](std::uint32_t& l, std::uint32_t& r) { m_blowfish.EncryptBlock(l, r); };
  // BlowfishStandardTables selects big-endian data words; every other variant uses little-endian.
  if (m_blowfishVariant == BlowfishStandardTables) {
    EncryptCbc<WordOrder::BigEndian>(CipherIV, buffer, cipher);
  } else {
    EncryptCbc<WordOrder::LittleEndian>(CipherIV, buffer, cipher);
  }
}

void BfCast::BlowfishDecryptCBC(std::span<std::uint8_t> buffer) {
  const auto inverse = [this](std::uint32_t& l, std::uint32_t& r) { m_blowfish.DecryptBlock(l, r); };
  const auto inverseFour = [this](std::uint32_t(&l)[4], std::uint32_t(&r)[4]) { m_blowfish.DecryptFourBlocks(l, r); };
  if (m_blowfishVariant == BlowfishStandardTables) {
    DecryptCbc<WordOrder::BigEndian>(CipherIV, buffer, inverse, inverseFour);
  } else {
    DecryptCbc<WordOrder::LittleEndian>(CipherIV, buffer, inverse, inverseFour);
  }
}

void BfCast::CastEncryptCBC(std::span<std::uint8_t> buffer) {
  EncryptCbc<WordOrder::BigEndian>(CipherIV, buffer,
                                   [this](std::uint32_t& l, std::uint32_t& r) { m_cast.EncryptBlock(l, r); });
}

void BfCast::CastDecryptCBC(std::span<std::uint8_t> buffer) {
  DecryptCbc<WordOrder::BigEndian>(
      CipherIV, buffer, [this](std::uint32_t& l, std::uint32_t& r) { m_cast.DecryptBlock(l, r); },
      [this](std::uint32_t(&l)[4], std::uint32_t(&r)[4]) { m_cast.DecryptFourBlocks(l, r); });
}

void BfCast::CascadeEncryptCBC(std::span<std::uint8_t> buffer) {
  // Both ciphers run inside one CBC chain: a single chaining value is used for the pair, not one
  // chain per cipher. The cascade always uses big-endian words, whatever Blowfish variant was set.
  EncryptCbc<WordOrder::BigEndian>(CipherIV, buffer, [this](std::uint32_t& l, std::uint32_t& r) {
    m_blowfish.EncryptBlock(l, r);
    m_cast.EncryptBlock(l, r);
  });
}

void BfCast::CascadeDecryptCBC(std::span<std::uint8_t> buffer) {
  DecryptCbc<WordOrder::BigEndian>(
      CipherIV, buffer,
      [this](std::uint32_t& l, std::uint32_t& r) {
        // Decryption undoes the outer layer first, so CAST-128 comes before Blowfish.
        m_cast.DecryptBlock(l, r);
        m_blowfish.DecryptBlock(l, r);
      },
      [this](std::uint32_t(&l)[4], std::uint32_t(&r)[4]) {
        m_cast.DecryptFourBlocks(l, r);
        m_blowfish.DecryptFourBlocks(l, r);
      });
}

}  // namespace tamrel::crypto
