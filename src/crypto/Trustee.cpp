// SPDX-License-Identifier: GPL-3.0-or-later
// Trustee share combination: Lagrange interpolation at 0 in GF(257), byte by byte.
#include "crypto/Trustee.h"

#include <array>
#include <cassert>

#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

constexpr int Field = 257;

// INV: the inverse modulo 257 of each difference -9..9 of two positions (0 has none),
// computed at compile time.
constexpr std::array<int, 19> MakeInv() {
  std::array<int, 19> inv{};
  for (int d = -9; d <= 9; ++d) {
    const int residue = (d + Field) % Field;
    const int offset = d + 9;  // 0 .. 18
    const auto slot = static_cast<std::size_t>(offset);
    for (int candidate = 1; d != 0 && candidate < Field; ++candidate) {
      if (residue * candidate % Field == 1) inv[slot] = candidate;
    }
  }
  return inv;
}

constexpr std::array<int, 19> Inv = MakeInv();
static_assert(Inv[1 + 9] == 1 && Inv[2 + 9] == 129 && Inv[-1 + 9] == 256 && Inv[-9 + 9] == 57);

constexpr int InvOf(int difference) {
  const int slot = difference + 9;
  return Inv[static_cast<std::size_t>(slot)];
}

}  // namespace

Trustee::~Trustee() { SecureWipeObject(TrusteeShares); }

void Trustee::clearSelected() {
  TrusteeSelected.fill(false);
  SecureWipeObject(TrusteeShares);
}

void Trustee::CombineShares(std::size_t Count) {
  assert(Count >= 1 && Count <= TrusteeMax);
  int x[TrusteeMax] = {};
  std::size_t used = 0;
  for (std::size_t t = 1; t <= TrusteeMax && used < Count; ++t) {
    if (TrusteeSelected[t]) x[used++] = static_cast<int>(t);
  }
  assert(used == Count);

  for (std::size_t i = 0; i < TrusteeShareBytes; ++i) {
    int acc = 0;
    for (std::size_t k = 0; k < used; ++k) {
      int b = TrusteeShares[static_cast<std::size_t>(x[k])][i];
      for (std::size_t m = 0; m < used; ++m) {
        if (m != k) b = (b * x[m]) % Field;
      }
      for (std::size_t m = 0; m < used; ++m) {
        if (m != k) b = (b * InvOf(x[m] - x[k])) % Field;
      }
      acc = (acc + b) % Field;
    }
    // Consistent shares never give 256; kept to a byte it becomes 0.
    TrusteeShares[0][i] = static_cast<std::uint8_t>(acc);
  }
}

}  // namespace tamrel::crypto
