// SPDX-License-Identifier: GPL-3.0-or-later
// Trustee: the share table of one trustee decryption and CombineShares, which rebuilds the
// 20-byte session secret from k Shamir shares over GF(257) by Lagrange interpolation at 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

inline constexpr std::size_t TrusteeMax = 10;
inline constexpr std::size_t TrusteeShareBytes = 20;

class Trustee {
 public:
  Trustee() = default;
  Trustee(const Trustee&) = delete;
  Trustee& operator=(const Trustee&) = delete;
  ~Trustee();  // wipes the shares and the secret

  // Clears every flag and wipes every slot: the start of a trustee decryption.
  void clearSelected();

  // Slot 0 receives the combined secret; slot t (1..10) holds the share of the trustee at
  // position t in the container's trustee list.
  std::array<std::array<std::uint8_t, TrusteeShareBytes>, TrusteeMax + 1> TrusteeShares{};
  // Flag t (1..10) is set when slot t holds a share; index 0 is not used.
  std::array<bool, TrusteeMax + 1> TrusteeSelected{};

  // Interpolates the first Count (1..10) selected shares at x = 0 into slot 0, taking each
  // share's position as its x. Needs at least Count flags set.
  void CombineShares(std::size_t Count);
};

}  // namespace tamrel::crypto
