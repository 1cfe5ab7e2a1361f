// SPDX-License-Identifier: GPL-3.0-or-later
// Left-to-right square-and-multiply exponentiation of BigNum values, one meter step and one
// cancel test per exponent bit. Odd moduli (every prime) run on Montgomery arithmetic in
// 64-bit limbs; even moduli fall back to products reduced by long division. Both give the
// exact remainder, so the choice is invisible to callers.
#include "crypto/BigPower.h"

#include <algorithm>
#include <bit>

#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

__extension__ typedef unsigned __int128 U128;
using Limb = std::uint64_t;
constexpr std::size_t MaxLimbs = BigNumWords / 2;

constexpr Limb LowLimb(U128 v) { return static_cast<Limb>(v); }
constexpr Limb HighLimb(U128 v) { return static_cast<Limb>(v >> 64); }

// (step x span) div steps + base with 32-bit signed arithmetic, kept to 8 bits.
int MeterValue(std::uint32_t step, const BigPowerProgress& progress, std::uint32_t steps) {
  const auto span = static_cast<std::uint32_t>(progress.ProgressSpan);
  const auto product = static_cast<std::int32_t>(step * span);
  const std::int32_t quotient = product / static_cast<std::int32_t>(steps);
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(quotient) + progress.ProgressBase);
}

// Products reduced by BigMod after every step. Only for even moduli.
class DivisionEngine {
 public:
  DivisionEngine(const BigNum* base, const BigNum& modulus, std::size_t n) : m_n(n) {
    std::copy_n(modulus.begin(), n, m_modulus.begin());
    if (base != nullptr) {
      std::copy_n(base->begin(), n, m_base.begin());
    } else {
      m_base[0] = 2;
    }
    m_acc = m_base;
    m_baseIsTwo = base == nullptr;
  }
  DivisionEngine(const DivisionEngine&) = delete;
  DivisionEngine& operator=(const DivisionEngine&) = delete;
  ~DivisionEngine() {
    SecureWipeObject(m_acc);
    SecureWipeObject(m_scratch);
  }

  void Square() {
    BigSquare(m_scratch.data(), m_acc.data(), 2 * m_n, m_n);
    Reduce();
  }
  void MultiplyByBase() {
    if (m_baseIsTwo) {
      BigDouble(m_scratch.data(), m_acc.data(), 2 * m_n, m_n);
    } else {
      BigMul(m_scratch.data(), m_acc.data(), m_base.data(), 2 * m_n, m_n, m_n);
    }
    Reduce();
  }
  void Store(BigNum& result) const { result = m_acc; }

 private:
  void Reduce() {
    BigMod(m_scratch.data(), m_modulus.data(), 2 * m_n, m_n);
    std::copy_n(m_scratch.begin(), m_n, m_acc.begin());
  }

  std::size_t m_n;
  bool m_baseIsTwo = false;
  BigNum m_modulus{};
  BigNum m_base{};
  BigNum m_acc{};
  std::array<std::uint32_t, BigDoubleWords> m_scratch{};
};

// Values kept as a R mod m with R = 2^(64 L), so that reducing a product needs no division.
class MontgomeryEngine {
 public:
  MontgomeryEngine(const BigNum* base, const BigNum& modulus, std::size_t n) : m_words(n), m_limbs((n + 1) / 2) {
    Pack(m_modulus.data(), modulus.data(), n);
    // -m^-1 mod 2^64 by Newton's iteration; m x m = 1 mod 8 seeds three correct bits.
    Limb inverse = m_modulus[0];
    for (int i = 0; i < 5; ++i) inverse *= 2 - m_modulus[0] * inverse;
    m_negInverse = 0 - inverse;

    m_baseIsTwo = base == nullptr;
    BigNum plain{};
    if (base != nullptr) {
      std::copy_n(base->begin(), n, plain.begin());
    } else {
      plain[0] = 2;
    }
    ToMontgomery(m_base.data(), plain, modulus);
    SecureWipeObject(plain);
    m_acc = m_base;
  }
  MontgomeryEngine(const MontgomeryEngine&) = delete;
  MontgomeryEngine& operator=(const MontgomeryEngine&) = delete;
  ~MontgomeryEngine() {
    SecureWipeObject(m_acc);
    SecureWipeObject(m_product);
    SecureWipeObject(m_convert);
  }

  void Square() {
    const std::size_t l = m_limbs;
    Limb* t = m_product.data();
    std::fill_n(t, 2 * l, Limb{0});
    // Cross products once, doubled, then the squares on the diagonal.
    for (std::size_t i = 0; i + 1 < l; ++i) {
      Limb carry = 0;
      for (std::size_t j = i + 1; j < l; ++j) {
        const U128 p = static_cast<U128>(m_acc[i]) * m_acc[j] + t[i + j] + carry;
        t[i + j] = LowLimb(p);
        carry = HighLimb(p);
      }
      t[i + l] = carry;
    }
    for (std::size_t i = 2 * l - 1; i > 0; --i) t[i] = (t[i] << 1) | (t[i - 1] >> 63);
    t[0] <<= 1;
    Limb carry = 0;
    for (std::size_t i = 0; i < l; ++i) {
      const U128 sq = static_cast<U128>(m_acc[i]) * m_acc[i];
      U128 s = static_cast<U128>(t[2 * i]) + LowLimb(sq) + carry;
      t[2 * i] = LowLimb(s);
      s = static_cast<U128>(t[2 * i + 1]) + HighLimb(sq) + HighLimb(s);
      t[2 * i + 1] = LowLimb(s);
      carry = HighLimb(s);
    }
    Reduce(m_acc.data());
  }

  void MultiplyByBase() {
    if (m_baseIsTwo) {
      Double();
      return;
    }
    const std::size_t l = m_limbs;
    Limb* t = m_product.data();
    std::fill_n(t, 2 * l, Limb{0});
    for (std::size_t i = 0; i < l; ++i) {
      Limb carry = 0;
      for (std::size_t j = 0; j < l; ++j) {
        const U128 p = static_cast<U128>(m_acc[i]) * m_base[j] + t[i + j] + carry;
        t[i + j] = LowLimb(p);
        carry = HighLimb(p);
      }
      t[i + l] = carry;
    }
    Reduce(m_acc.data());
  }

  // Leaves Montgomery form: a R x R^-1.
  void Store(BigNum& result) {
    std::fill_n(m_product.begin(), 2 * m_limbs, Limb{0});
    std::copy_n(m_acc.begin(), m_limbs, m_product.begin());
    std::array<Limb, MaxLimbs> plain{};
    Reduce(plain.data());
    result = BigNum{};
    for (std::size_t i = 0; i < m_words; ++i) {
      result[i] = static_cast<std::uint32_t>(plain[i / 2] >> (32 * (i % 2)));
    }
    SecureWipeObject(plain);
  }

 private:
  static void Pack(Limb* out, const std::uint32_t* words, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i / 2] |= static_cast<Limb>(words[i]) << (32 * (i % 2));
  }

  // a R mod m, with the remainder of the shifted number taken by long division.
  void ToMontgomery(Limb* out, const BigNum& a, const BigNum& modulus) {
    const std::size_t shift = 2 * m_limbs;  // R in 32-bit words
    m_convert.fill(0);
    std::copy_n(a.begin(), m_words, m_convert.begin() + static_cast<std::ptrdiff_t>(shift));
    BigMod(m_convert.data(), modulus.data(), shift + m_words, m_words);
    Pack(out, m_convert.data(), m_words);
  }

  // out = T R^-1 mod m for the double-length T in m_product (below m R, so the sum below
  // stays under 2 m R and one subtraction finishes).
  void Reduce(Limb* out) {
    const std::size_t l = m_limbs;
    Limb* t = m_product.data();
    // Row i's overflow out of word i + l belongs at word i + l + 1, which row i + 1 is the
    // first to touch: it is carried there instead of rippling upward at once.
    Limb overflow = 0;
    for (std::size_t i = 0; i < l; ++i) {
      const Limb u = t[i] * m_negInverse;
      Limb carry = 0;
      for (std::size_t j = 0; j < l; ++j) {
        const U128 p = static_cast<U128>(u) * m_modulus[j] + t[i + j] + carry;
        t[i + j] = LowLimb(p);
        carry = HighLimb(p);
      }
      const U128 top = static_cast<U128>(t[i + l]) + carry + overflow;
      t[i + l] = LowLimb(top);
      overflow = HighLimb(top);
    }
    FinalSubtract(out, t + l, overflow);
  }

  // 2 a R mod m: a shift and at most one subtraction, as a R is below m.
  void Double() {
    const std::size_t l = m_limbs;
    Limb* t = m_product.data();
    for (std::size_t i = 0; i < l; ++i) t[i] = m_acc[i];
    t[l] = t[l - 1] >> 63;
    for (std::size_t i = l - 1; i > 0; --i) t[i] = (t[i] << 1) | (t[i - 1] >> 63);
    t[0] <<= 1;
    FinalSubtract(m_acc.data(), t, t[l]);
  }

  // out = the (l + 1)-limb value (top, value[l-1..0]), below 2m, made below m.
  void FinalSubtract(Limb* out, const Limb* value, Limb top) const {
    const std::size_t l = m_limbs;
    bool subtract = top != 0;
    if (!subtract) {
      subtract = true;  // equal to m counts as not below
      for (std::size_t i = l; i-- > 0;) {
        if (value[i] != m_modulus[i]) {
          subtract = value[i] > m_modulus[i];
          break;
        }
      }
    }
    Limb borrow = 0;
    for (std::size_t i = 0; i < l; ++i) {
      const Limb sub = subtract ? m_modulus[i] : 0;
      const U128 d = static_cast<U128>(value[i]) - sub - borrow;
      out[i] = LowLimb(d);
      borrow = HighLimb(d) != 0 ? 1 : 0;
    }
  }

  std::size_t m_words;
  std::size_t m_limbs;
  bool m_baseIsTwo = false;
  Limb m_negInverse = 0;
  std::array<Limb, MaxLimbs> m_modulus{};
  std::array<Limb, MaxLimbs> m_base{};
  std::array<Limb, MaxLimbs> m_acc{};
  std::array<Limb, 2 * MaxLimbs> m_product{};
  std::array<std::uint32_t, BigDoubleWords> m_convert{};
};

template <typename Engine>
BigPowerStatus RunSteps(Engine& engine, const BigNum& exponent, std::uint32_t steps, const BigPowerProgress& progress,
                        BigNum& result) {
  for (std::uint32_t step = 1; step <= steps; ++step) {
    const std::uint32_t bit = steps - step;
    engine.Square();
    if ((exponent[bit / 32] >> (bit % 32)) & 1u) engine.MultiplyByBase();

    std::optional<int> meter;
    if (progress.ShowProgress) meter = MeterValue(step, progress, steps);
    if (progress.step && progress.step(meter)) {
      engine.Store(result);
      return BigPowerStatus::Cancelled;
    }
  }
  engine.Store(result);
  return BigPowerStatus::Done;
}

// The shared outline; a null base means the base 2, whose multiplication is a doubling.
BigPowerStatus Exponentiate(BigNum& result, const BigNum* base, const BigNum& exponent, const BigNum& modulus,
                            std::size_t n, const BigPowerProgress& progress) {
  if (n < 1 || n > BigNumWords || modulus[n - 1] == 0) return BigPowerStatus::BadModulus;

  // Result may alias an operand, so the exponent is read from a copy (wiped: it is a
  // private key for one caller).
  BigNum bits{};
  std::copy_n(exponent.begin(), n, bits.begin());
  std::size_t topWord = n;
  while (topWord > 0 && bits[topWord - 1] == 0) --topWord;
  if (topWord == 0) {
    result = BigNum{};
    result[0] = 1;
    return BigPowerStatus::Done;
  }
  const auto topBit = static_cast<std::size_t>(31 - std::countl_zero(bits[topWord - 1]));
  const auto steps = static_cast<std::uint32_t>((topWord - 1) * 32 + topBit);

  BigPowerStatus status = BigPowerStatus::Done;
  if (steps == 0) {
    // Exponent 1: the base as it stands, not reduced.
    if (base != nullptr) {
      result = *base;
    } else {
      result = BigNum{};
      result[0] = 2;
    }
  } else if ((modulus[0] & 1u) != 0) {
    MontgomeryEngine engine(base, modulus, n);
    status = RunSteps(engine, bits, steps, progress, result);
  } else {
    DivisionEngine engine(base, modulus, n);
    status = RunSteps(engine, bits, steps, progress, result);
  }
  SecureWipeObject(bits);
  return status;
}

}  // namespace

BigPowerStatus BigModPower(BigNum& Result, const BigNum& Base, const BigNum& Exponent, const BigNum& Modulus,
                           std::size_t N, const BigPowerProgress& progress) {
  return Exponentiate(Result, &Base, Exponent, Modulus, N, progress);
}

BigPowerStatus BigPow2Mod(BigNum& Result, const BigNum& Exponent, const BigNum& Modulus, std::size_t N,
                          const BigPowerProgress& progress) {
  return Exponentiate(Result, nullptr, Exponent, Modulus, N, progress);
}

}  // namespace tamrel::crypto
