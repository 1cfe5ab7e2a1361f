// SPDX-License-Identifier: GPL-3.0-or-later
// Arithmetic modulo an odd number in Montgomery form: residues a R mod m with R = 2^(64 L),
// so that reducing a product needs no division. Products and reductions are built from the
// rows of `Rows` (MontgomeryRows.h); nothing branches on the values.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <utility>

#include "crypto/BigNum.h"
#include "crypto/MontgomeryRows.h"
#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

inline constexpr std::size_t MaxLimbs = BigNumWords / 2;
using Residue = std::array<Limb, MaxLimbs>;

// FixedLimbs, when not 0, is the limb count known at compile time (the key sizes), so that the
// rows unroll into straight-line code.
template <typename Rows, std::size_t FixedLimbs = 0>
class Montgomery {
 public:
  // The low n words of an odd modulus; n in 1..48.
  Montgomery(const BigNum& modulus, std::size_t n) : m_words(n), m_limbs((n + 1) / 2), m_modulusWords(modulus) {
    assert(n >= 1 && n <= BigNumWords && (modulus[0] & 1u) != 0);
    assert(FixedLimbs == 0 || FixedLimbs == m_limbs);
    std::fill(m_modulusWords.begin() + static_cast<std::ptrdiff_t>(n), m_modulusWords.end(), 0u);
    Pack(m_modulus.data(), modulus.data(), n);
    // -m^-1 mod 2^64 by Newton's iteration; m x m = 1 mod 8 seeds three correct bits.
    Limb inverse = m_modulus[0];
    for (int i = 0; i < 5; ++i) inverse *= 2 - m_modulus[0] * inverse;
    m_negInverse = 0 - inverse;
  }
  Montgomery(const Montgomery&) = delete;
  Montgomery& operator=(const Montgomery&) = delete;
  ~Montgomery() {
    SecureWipeObject(m_product);
    SecureWipeObject(m_convert);
  }

  std::size_t Limbs() const { return FixedLimbs != 0 ? FixedLimbs : m_limbs; }

  // a R mod m for the low n words of a (any size below 2^(32 n)).
  void ToMontgomery(Residue& out, const BigNum& a) {
    const std::size_t shift = 2 * m_limbs;  // R in 32-bit words
    m_convert.fill(0);
    std::copy_n(a.begin(), m_words, m_convert.begin() + static_cast<std::ptrdiff_t>(shift));
    BigMod(m_convert.data(), m_modulusWords.data(), shift + m_words, m_words);
    out.fill(0);
    Pack(out.data(), m_convert.data(), m_words);
  }

  // 1 in Montgomery form, R mod m: R - m when m > R / 2, as for every full-size modulus.
  void One(Residue& out) {
    const std::size_t l = Limbs();
    if ((m_modulus[l - 1] >> 63) == 0) {
      BigNum one{};
      one[0] = 1;
      ToMontgomery(out, one);
      return;
    }
    out.fill(0);
    Limb borrow = 0;
    for (std::size_t i = 0; i < l; ++i) {
      const DoubleLimb d = DoubleLimb{0} - m_modulus[i] - borrow;
      out[i] = static_cast<Limb>(d);
      borrow = static_cast<Limb>(d >> 64) & 1;
    }
  }

  // The number a R x R^-1, as a whole BigNum (words above n zero).
  void FromMontgomery(BigNum& result, const Residue& a) {
    std::fill_n(m_product.begin(), 2 * m_limbs + 1, Limb{0});
    std::copy_n(a.begin(), m_limbs, m_product.begin());
    Residue plain{};
    Reduce(plain.data());
    result = BigNum{};
    for (std::size_t i = 0; i < m_words; ++i) result[i] = static_cast<std::uint32_t>(plain[i / 2] >> (32 * (i % 2)));
    SecureWipeObject(plain);
  }

  // out = a b R^-1 mod m; out may be a or b.
  void Multiply(Residue& out, const Residue& a, const Residue& b) {
    const std::size_t l = Limbs();
    Limb* t = m_product.data();
    if constexpr (FixedLimbs != 0) {
      t[l] = Rows::template FirstRow<FixedLimbs>(t, b.data(), a[0]);
    } else {
      std::fill_n(t, 2 * l, Limb{0});
      t[l] = Rows::AddMul(t, b.data(), l, a[0]);
    }
    for (std::size_t i = 1; i < l; ++i) t[i + l] = FullRow(t + i, b.data(), a[i]);
    Reduce(out.data());
  }

  // out = a a R^-1 mod m; out may be a. The cross products once, doubled, then the squares.
  void Square(Residue& out, const Residue& a) {
    if constexpr (FixedLimbs != 0 && FixedLimbs <= 8) {
      // Too short for the saved cross products to pay for the extra pass.
      Multiply(out, a, a);
      return;
    }
    const std::size_t l = Limbs();
    Limb* t = m_product.data();
    if constexpr (FixedLimbs > 1) {
      t[0] = 0;
      t[l] = Rows::template FirstRow<FixedLimbs - 1>(t + 1, a.data() + 1, a[0]);
      CrossRows(t, a.data(), std::make_index_sequence<FixedLimbs - 2>{});
      t[2 * l - 1] = 0;
    } else {
      std::fill_n(t, 2 * l, Limb{0});
      for (std::size_t i = 0; i + 1 < l; ++i) t[i + l] = Rows::AddMul(t + 2 * i + 1, a.data() + i + 1, l - 1 - i, a[i]);
    }
    // Doubled, with the squares added, in one pass.
    Limb carry = 0;
    Limb shifted = 0;
#pragma GCC unroll 24
    for (std::size_t i = 0; i < l; ++i) {
      const DoubleLimb square = static_cast<DoubleLimb>(a[i]) * a[i];
      const Limb low = t[2 * i];
      const Limb high = t[2 * i + 1];
      DoubleLimb s = static_cast<DoubleLimb>((low << 1) | shifted) + static_cast<Limb>(square) + carry;
      t[2 * i] = static_cast<Limb>(s);
      s = static_cast<DoubleLimb>((high << 1) | (low >> 63)) + static_cast<Limb>(square >> 64) +
          static_cast<Limb>(s >> 64);
      t[2 * i + 1] = static_cast<Limb>(s);
      carry = static_cast<Limb>(s >> 64);
      shifted = high >> 63;
    }
    Reduce(out.data());
  }

  // out = 2 a mod m (the same in and out of Montgomery form); out may be a.
  void Double(Residue& out, const Residue& a) {
    const std::size_t l = Limbs();
    Limb* t = m_product.data();
    Limb top = 0;
    for (std::size_t i = 0; i < l; ++i) {
      t[i] = (a[i] << 1) | top;
      top = a[i] >> 63;
    }
    FinalSubtract(out.data(), t, top);
  }

 private:
  // t[0..l-1] += v x b[0..l-1], returning the carry limb.
  [[gnu::always_inline]] Limb FullRow(Limb* t, const Limb* b, Limb v) const {
    if constexpr (FixedLimbs != 0) {
      return Rows::template Row<FixedLimbs>(t, b, v);
    } else {
      return Rows::AddMul(t, b, m_limbs, v);
    }
  }

  // Rows 1..l-2 of the cross products: row i adds a[i] x a[i+1..l-1] at limb 2i+1; its carry
  // is the first write to limb i + l.
  template <std::size_t... I>
  [[gnu::always_inline]] static void CrossRows(Limb* t, const Limb* a, std::index_sequence<I...>) {
    ((t[I + 1 + FixedLimbs] = Rows::template Row<FixedLimbs - 2 - I>(t + 2 * I + 3, a + I + 2, a[I + 1])), ...);
  }

  static void Pack(Limb* out, const std::uint32_t* words, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i / 2] |= static_cast<Limb>(words[i]) << (32 * (i % 2));
  }

  // out = T R^-1 mod m for the double-length T in m_product, below m R: the sum stays under
  // 2 m R, so one subtraction finishes.
  void Reduce(Limb* out) {
    const std::size_t l = Limbs();
    Limb* t = m_product.data();
    // Row i's carry out of limb i + l belongs at limb i + l + 1, which row i + 1 is the first
    // to touch: it is carried there instead of rippling upward at once.
    Limb overflow = 0;
    Limb next = t[0];
    for (std::size_t i = 0; i < l; ++i) {
      Limb carry;
      if constexpr (FixedLimbs > 1) {
        carry = Rows::template ReduceRow<FixedLimbs>(t + i, m_modulus.data(), next * m_negInverse, next);
      } else {
        carry = Rows::AddMul(t + i, m_modulus.data(), l, t[i] * m_negInverse);
      }
      const DoubleLimb top = static_cast<DoubleLimb>(t[i + l]) + carry + overflow;
      t[i + l] = static_cast<Limb>(top);
      overflow = static_cast<Limb>(top >> 64);
    }
    FinalSubtract(out, t + l, overflow);
  }

  // out = the (l + 1)-limb value (top, value[l-1..0]), below 2m, made below m; the choice
  // between value and value - m is made by masks, not by a branch. out must not overlap value.
  void FinalSubtract(Limb* out, const Limb* value, Limb top) const {
    const std::size_t l = Limbs();
    Limb borrow = 0;
#pragma GCC unroll 24
    for (std::size_t i = 0; i < l; ++i) {
      const DoubleLimb d = static_cast<DoubleLimb>(value[i]) - m_modulus[i] - borrow;
      out[i] = static_cast<Limb>(d);
      borrow = static_cast<Limb>(d >> 64) & 1;
    }
    // value >= m unless the subtraction borrowed past a zero top limb.
    const Limb keepDifference = 0 - (top | (borrow ^ 1));
#pragma GCC unroll 24
    for (std::size_t i = 0; i < l; ++i) out[i] = (out[i] & keepDifference) | (value[i] & ~keepDifference);
  }

  std::size_t m_words;
  std::size_t m_limbs;
  BigNum m_modulusWords;
  Limb m_negInverse = 0;
  Residue m_modulus{};
  std::array<Limb, 2 * MaxLimbs + 1> m_product{};
  std::array<std::uint32_t, BigDoubleWords> m_convert{};
};

}  // namespace tamrel::crypto
