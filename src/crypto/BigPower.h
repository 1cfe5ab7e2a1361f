// SPDX-License-Identifier: GPL-3.0-or-later
// Modular exponentiation of BigNum values (BigModPower, BigPow2Mod) with the meter and cancel
// protocol of the big-number progress window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "crypto/BigNum.h"

namespace tamrel::crypto {

enum class BigPowerStatus {
  Done,
  Cancelled,   // the callback asked to stop; Result holds an intermediate value
  BadModulus,  // word N-1 of the modulus is zero, or N is outside 1..48; nothing was done
};

// Meter settings of one exponentiation and the callback run after every exponent step.
struct BigPowerProgress {
  bool ShowProgress = false;
  std::uint8_t ProgressBase = 0;
  std::int32_t ProgressSpan = 100;
  // Receives the new meter value (0..255; above 100 shows as 100) when ShowProgress is set,
  // nullopt otherwise; returns true when the user asked to cancel.
  std::function<bool(std::optional<int> meter)> step;
};

// Whether an exponent is a secret (a private exponent, a trustee's key). For a secret exponent
// the sequence of operations and the memory they touch depend only on the exponent's length,
// never on its bits; a public one takes the shortest sequence (sliding windows).
enum class ExponentKind {
  Secret,
  Public,
};

// Result = Base ^ Exponent mod Modulus over N words. Exponent 0 gives 1 without a step; an
// exponent of 1 gives all of Base unchanged, not reduced; otherwise only the low N words of
// the operands count and the words of Result above N are zero. Result may be the same
// object as any operand.
// The meter moves and the callback runs once per exponent bit below the highest, whatever the
// grouping of the work. An even modulus (never a prime) is served by plain square-and-multiply
// with long division.
BigPowerStatus BigModPower(BigNum& Result, const BigNum& Base, const BigNum& Exponent, const BigNum& Modulus,
                           std::size_t N, const BigPowerProgress& progress = {},
                           ExponentKind kind = ExponentKind::Secret);

// Result = 2 ^ Exponent mod Modulus over N words, with the same steps and meter. The exponent
// is public (a key's cofactor): one squaring per bit, and a doubling, which costs next to
// nothing, for each bit that is set.
BigPowerStatus BigPow2Mod(BigNum& Result, const BigNum& Exponent, const BigNum& Modulus, std::size_t N,
                          const BigPowerProgress& progress = {});

}  // namespace tamrel::crypto
