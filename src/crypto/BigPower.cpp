// SPDX-License-Identifier: GPL-3.0-or-later
// Modular exponentiation of BigNum values, one meter step and one cancel test per exponent
// bit. Odd moduli (every prime) run in Montgomery form: fixed windows with lookups that read
// the whole table for secret exponents, sliding windows for public ones, squarings and
// doublings for powers of two. Even moduli fall back to square-and-multiply with long
// division. All give the exact remainder, so the choice is invisible to callers.
#include "crypto/BigPower.h"

#include <algorithm>
#include <bit>

#include "crypto/CpuFeatures.h"
#include "crypto/Montgomery.h"
#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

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

// The meter and cancel protocol: after the work of each step, the meter value (when shown)
// goes to the callback, which may ask to stop.
class StepReporter {
 public:
  StepReporter(const BigPowerProgress& progress, std::uint32_t steps) : m_progress(progress), m_steps(steps) {}

  // True when the user asked to cancel after step `step` (1..steps).
  bool Report(std::uint32_t step) const {
    std::optional<int> meter;
    if (m_progress.ShowProgress) meter = MeterValue(step, m_progress, m_steps);
    return m_progress.step && m_progress.step(meter);
  }

 private:
  const BigPowerProgress& m_progress;
  std::uint32_t m_steps;
};

std::uint32_t Bit(const BigNum& bits, std::uint32_t index) { return (bits[index / 32] >> (index % 32)) & 1u; }

// Square-and-multiply by long division, for even moduli.
BigPowerStatus DivisionSteps(DivisionEngine& engine, const BigNum& exponent, std::uint32_t steps,
                             const BigPowerProgress& progress, BigNum& result) {
  const StepReporter reporter(progress, steps);
  for (std::uint32_t step = 1; step <= steps; ++step) {
    engine.Square();
    if (Bit(exponent, steps - step) != 0) engine.MultiplyByBase();
    if (reporter.Report(step)) {
      engine.Store(result);
      return BigPowerStatus::Cancelled;
    }
  }
  engine.Store(result);
  return BigPowerStatus::Done;
}

// Exponentiation in Montgomery form over an odd modulus. The exponent's highest set bit is bit
// `steps`; step k handles bit steps - k.
template <typename Rows, std::size_t FixedLimbs>
class OddExponentiation {
 public:
  OddExponentiation(const BigNum& modulus, std::size_t n, const BigNum& exponent, std::uint32_t steps,
                    const BigPowerProgress& progress)
      : m_mont(modulus, n), m_exponent(exponent), m_steps(steps), m_reporter(progress, steps) {}
  OddExponentiation(const OddExponentiation&) = delete;
  OddExponentiation& operator=(const OddExponentiation&) = delete;
  ~OddExponentiation() {
    SecureWipeObject(m_acc);
    SecureWipeObject(m_table);
    SecureWipeObject(m_picked);
  }

  // Fixed windows of kFixedWidth bits aligned at bit 0; every window multiplies (by 1 for a
  // window of zeros), and its table entry is picked by masks over all entries.
  BigPowerStatus Secret(const BigNum& base, BigNum& result) {
    BuildPowers(base, kFixedEntries);
    const std::uint32_t topStart = m_steps / kFixedWidth * kFixedWidth;
    Pick(Window(topStart, m_steps - topStart + 1));
    m_acc = m_picked;
    for (std::uint32_t step = 1; step <= m_steps; ++step) {
      const std::uint32_t bit = m_steps - step;
      if (bit < topStart) {
        m_mont.Square(m_acc, m_acc);
        if (bit % kFixedWidth == 0) {
          Pick(Window(bit, kFixedWidth));
          m_mont.Multiply(m_acc, m_acc, m_picked);
        }
      }
      if (m_reporter.Report(step)) return Finish(result, BigPowerStatus::Cancelled);
    }
    return Finish(result, BigPowerStatus::Done);
  }

  // Sliding windows of up to `width` bits that start and end with a set bit, multiplying by
  // an odd power of the base where a window ends.
  BigPowerStatus Public(const BigNum& base, BigNum& result) {
    const std::uint32_t width = m_steps < 256 ? 4 : 5;
    BuildOddPowers(base, std::size_t{1} << (width - 1));
    std::array<std::int8_t, 32 * BigNumWords> windowEnds;
    windowEnds.fill(-1);
    for (std::int64_t i = m_steps; i >= 0;) {
      const auto top = static_cast<std::uint32_t>(i);
      if (Bit(m_exponent, top) == 0) {
        --i;
        continue;
      }
      std::uint32_t end = top + 1 >= width ? top + 1 - width : 0;
      while (Bit(m_exponent, end) == 0) ++end;
      std::uint32_t value = 0;
      for (std::uint32_t b = top + 1; b-- > end;) value = 2 * value + Bit(m_exponent, b);
      windowEnds[end] = static_cast<std::int8_t>(value / 2);
      i = static_cast<std::int64_t>(end) - 1;
    }
    bool started = false;
    for (std::uint32_t step = 0; step <= m_steps; ++step) {
      const std::uint32_t bit = m_steps - step;
      if (started) m_mont.Square(m_acc, m_acc);
      if (windowEnds[bit] >= 0) {
        const auto& power = m_table[static_cast<std::size_t>(windowEnds[bit])];
        if (started) {
          m_mont.Multiply(m_acc, m_acc, power);
        } else {
          m_acc = power;
          started = true;
        }
      }
      if (step > 0 && m_reporter.Report(step)) return Finish(result, BigPowerStatus::Cancelled);
    }
    return Finish(result, BigPowerStatus::Done);
  }

  // 2^e: a squaring per bit and a doubling for each set bit.
  BigPowerStatus PowerOfTwo(BigNum& result) {
    BigNum two{};
    two[0] = 2;
    m_mont.ToMontgomery(m_acc, two);
    for (std::uint32_t step = 1; step <= m_steps; ++step) {
      m_mont.Square(m_acc, m_acc);
      if (Bit(m_exponent, m_steps - step) != 0) m_mont.Double(m_acc, m_acc);
      if (m_reporter.Report(step)) return Finish(result, BigPowerStatus::Cancelled);
    }
    return Finish(result, BigPowerStatus::Done);
  }

 private:
  static constexpr std::uint32_t kFixedWidth = 4;
  static constexpr std::size_t kFixedEntries = std::size_t{1} << kFixedWidth;
  static constexpr std::size_t kTableSize = 16;

  // table[k] = base^k, k < count.
  void BuildPowers(const BigNum& base, std::size_t count) {
    m_mont.One(m_table[0]);
    m_mont.ToMontgomery(m_table[1], base);
    for (std::size_t k = 2; k < count; ++k) m_mont.Multiply(m_table[k], m_table[k - 1], m_table[1]);
  }

  // table[k] = base^(2k+1), k < count.
  void BuildOddPowers(const BigNum& base, std::size_t count) {
    m_mont.ToMontgomery(m_table[0], base);
    Residue square;
    m_mont.Square(square, m_table[0]);
    for (std::size_t k = 1; k < count; ++k) m_mont.Multiply(m_table[k], m_table[k - 1], square);
    SecureWipeObject(square);
  }

  // Bits start .. start+width-1 of the exponent; a fixed window never crosses a word.
  std::uint32_t Window(std::uint32_t start, std::uint32_t width) const {
    return (m_exponent[start / 32] >> (start % 32)) & ((1u << width) - 1u);
  }

  // m_picked = m_table[index], reading every entry whatever the index.
  void Pick(std::uint32_t index) {
    constexpr std::size_t limbs = FixedLimbs != 0 ? FixedLimbs : MaxLimbs;
    Limb masks[kFixedEntries];
    for (std::size_t k = 0; k < kFixedEntries; ++k) {
      const Limb differs = static_cast<Limb>(k ^ index);
      masks[k] = 0 - ((differs - 1) >> 63);  // all ones when k == index
    }
    Limb picked[limbs] = {};
    for (std::size_t k = 0; k < kFixedEntries; ++k) {
#pragma GCC unroll 24
      for (std::size_t i = 0; i < limbs; ++i) picked[i] |= m_table[k][i] & masks[k];
    }
    std::copy_n(picked, limbs, m_picked.begin());
  }

  BigPowerStatus Finish(BigNum& result, BigPowerStatus status) {
    m_mont.FromMontgomery(result, m_acc);
    return status;
  }

  Montgomery<Rows, FixedLimbs> m_mont;
  const BigNum& m_exponent;
  std::uint32_t m_steps;
  StepReporter m_reporter;
  Residue m_acc{};
  Residue m_picked{};
  std::array<Residue, kTableSize> m_table{};
};

enum class Schedule {
  SecretExponent,
  PublicExponent,
  PowerOfTwo,
};

template <typename Rows, std::size_t FixedLimbs>
BigPowerStatus RunOddWith(BigNum& result, const BigNum* base, const BigNum& exponent, const BigNum& modulus,
                          std::size_t n, std::uint32_t steps, Schedule schedule, const BigPowerProgress& progress) {
  OddExponentiation<Rows, FixedLimbs> run(modulus, n, exponent, steps, progress);
  switch (schedule) {
    case Schedule::SecretExponent:
      return run.Secret(*base, result);
    case Schedule::PublicExponent:
      return run.Public(*base, result);
    case Schedule::PowerOfTwo:
      break;
  }
  return run.PowerOfTwo(result);
}

// The key sizes (512, 1024 and 1536 bits) get code unrolled for their length.
template <typename Rows>
BigPowerStatus RunOdd(BigNum& result, const BigNum* base, const BigNum& exponent, const BigNum& modulus, std::size_t n,
                      std::uint32_t steps, Schedule schedule, const BigPowerProgress& progress) {
  switch (n) {
    case 16:
      return RunOddWith<Rows, 8>(result, base, exponent, modulus, n, steps, schedule, progress);
    case 32:
      return RunOddWith<Rows, 16>(result, base, exponent, modulus, n, steps, schedule, progress);
    case 48:
      return RunOddWith<Rows, 24>(result, base, exponent, modulus, n, steps, schedule, progress);
    default:
      return RunOddWith<Rows, 0>(result, base, exponent, modulus, n, steps, schedule, progress);
  }
}

// The shared outline; a null base means the base 2.
BigPowerStatus Exponentiate(BigNum& result, const BigNum* base, const BigNum& exponent, const BigNum& modulus,
                            std::size_t n, const BigPowerProgress& progress, Schedule schedule) {
  if (n < 1 || n > BigNumWords || modulus[n - 1] == 0) return BigPowerStatus::BadModulus;

  // Result may alias an operand, so exponent, base and modulus are read from copies (wiped:
  // the exponent is a private key for one caller).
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
    const BigNum modulusCopy = modulus;
    BigNum baseCopy{};
    if (base != nullptr) baseCopy = *base;
    const BigNum* baseArgument = base != nullptr ? &baseCopy : nullptr;
#ifdef TAMREL_HAVE_MULX_ROWS
    if (ActiveCpuFeatures().mulx) {
      status = RunOdd<MulxRows>(result, baseArgument, bits, modulusCopy, n, steps, schedule, progress);
    } else
#endif
    {
      status = RunOdd<PortableRows>(result, baseArgument, bits, modulusCopy, n, steps, schedule, progress);
    }
    SecureWipeObject(baseCopy);
  } else {
    DivisionEngine engine(base, modulus, n);
    status = DivisionSteps(engine, bits, steps, progress, result);
  }
  SecureWipeObject(bits);
  return status;
}

}  // namespace

BigPowerStatus BigModPower(BigNum& Result, const BigNum& Base, const BigNum& Exponent, const BigNum& Modulus,
                           std::size_t N, const BigPowerProgress& progress, ExponentKind kind) {
  return Exponentiate(Result, &Base, Exponent, Modulus, N, progress,
                      kind == ExponentKind::Secret ? Schedule::SecretExponent : Schedule::PublicExponent);
}

BigPowerStatus BigPow2Mod(BigNum& Result, const BigNum& Exponent, const BigNum& Modulus, std::size_t N,
                          const BigPowerProgress& progress) {
  return Exponentiate(Result, nullptr, Exponent, Modulus, N, progress, Schedule::PowerOfTwo);
}

}  // namespace tamrel::crypto
