// SPDX-License-Identifier: GPL-3.0-or-later
// CombineShares: the inverses it uses, the worked two-share example, and random Shamir
// sharings over GF(257) made here, from which every k-subset must give the secret back.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "crypto/Trustee.h"

namespace tamrel::crypto {
namespace {

using Share = std::array<std::uint8_t, TrusteeShareBytes>;

Share Filled(std::uint8_t value) {
  Share s;
  s.fill(value);
  return s;
}

struct InvCase {
  int inverseOf;        // the difference whose inverse the case exposes
  std::size_t a, b;     // positions, a < b
  std::uint8_t ya, yb;  // one of them zero, so a single Lagrange term remains
  std::uint8_t secret;  // that term: y x (other x) x INV[difference] mod 257
};

// With k = 2 and one share zero, the secret is y_a x b x INV[b - a] or y_b x a x INV[a - b].
TEST(Trustee, TwoSharesExposeEachListedInverse) {
  const InvCase cases[] = {
      {1, 1, 2, 1, 0, 2},     // 2 x INV[1] = 2 x 1
      {2, 1, 3, 1, 0, 130},   // 3 x INV[2] = 3 x 129 = 387
      {3, 1, 4, 1, 0, 87},    // 4 x INV[3] = 4 x 86 = 344
      {9, 1, 10, 1, 0, 201},  // 10 x INV[9] = 10 x 200 = 2000
      {-1, 2, 3, 0, 1, 255},  // 2 x INV[-1] = 2 x 256 = 512
      {-2, 1, 3, 0, 1, 128},  // 1 x INV[-2] = 128
      {-9, 1, 10, 0, 1, 57},  // 1 x INV[-9] = 57
  };
  for (const InvCase& c : cases) {
    Trustee trustee;
    trustee.TrusteeShares[c.a] = Filled(c.ya);
    trustee.TrusteeShares[c.b] = Filled(c.yb);
    trustee.TrusteeSelected[c.a] = trustee.TrusteeSelected[c.b] = true;
    trustee.CombineShares(2);
    EXPECT_EQ(trustee.TrusteeShares[0], Filled(c.secret)) << "INV[" << c.inverseOf << "]";
  }
}

TEST(Trustee, OneShareIsTheSecret) {
  Trustee trustee;
  Share share;
  for (std::size_t i = 0; i < share.size(); ++i) share[i] = static_cast<std::uint8_t>(13 * i + 250);
  trustee.TrusteeShares[7] = share;
  trustee.TrusteeSelected[7] = true;
  trustee.CombineShares(1);
  EXPECT_EQ(trustee.TrusteeShares[0], share);
}

TEST(Trustee, PositionsTwoAndFiveFollowTheWorkedFormula) {
  std::mt19937 rng(21);
  Trustee trustee;
  for (auto& byte : trustee.TrusteeShares[2]) byte = static_cast<std::uint8_t>(rng());
  for (auto& byte : trustee.TrusteeShares[5]) byte = static_cast<std::uint8_t>(rng());
  trustee.TrusteeSelected[2] = trustee.TrusteeSelected[5] = true;
  trustee.CombineShares(2);
  for (std::size_t i = 0; i < TrusteeShareBytes; ++i) {
    const int y2 = trustee.TrusteeShares[2][i];
    const int y5 = trustee.TrusteeShares[5][i];
    const int expected = (5 * 86 * y2 + 2 * 171 * y5) % 257;
    EXPECT_EQ(trustee.TrusteeShares[0][i], static_cast<std::uint8_t>(expected)) << i;
  }
}

TEST(Trustee, InconsistentSharesGiving256StoreZero) {
  // Positions 1 and 2, y1 = 0, y2 = 1: 1 x INV[-1] = 256.
  Trustee trustee;
  trustee.TrusteeShares[2] = Filled(1);
  trustee.TrusteeSelected[1] = trustee.TrusteeSelected[2] = true;
  trustee.CombineShares(2);
  EXPECT_EQ(trustee.TrusteeShares[0], Filled(0));
}

// A degree k-1 polynomial per byte with the secret as constant term, redrawn until all ten
// shares fit in a byte, as the encrypting side must do.
std::array<Share, TrusteeMax + 1> MakeSharing(std::mt19937& rng, std::size_t k) {
  std::array<Share, TrusteeMax + 1> slots{};
  for (std::size_t i = 0; i < TrusteeShareBytes; ++i) {
    for (;;) {
      std::vector<int> coefficients(k);
      coefficients[0] = static_cast<int>(rng() % 256);
      for (std::size_t c = 1; c < k; ++c) coefficients[c] = static_cast<int>(rng() % 257);
      bool fits = true;
      for (int x = 1; x <= 10 && fits; ++x) {
        int y = 0;
        for (std::size_t c = k; c-- > 0;) y = (y * x + coefficients[c]) % 257;
        fits = y < 256;
        slots[static_cast<std::size_t>(x)][i] = static_cast<std::uint8_t>(y);
      }
      if (fits) {
        slots[0][i] = static_cast<std::uint8_t>(coefficients[0]);
        break;
      }
    }
  }
  return slots;
}

TEST(Trustee, EveryKSubsetOfARandomSharingGivesTheSecret) {
  std::mt19937 rng(22);
  for (std::size_t k = 1; k <= TrusteeMax; ++k) {
    const auto sharing = MakeSharing(rng, k);
    for (unsigned subset = 1; subset < (1u << TrusteeMax); ++subset) {
      if (static_cast<std::size_t>(std::popcount(subset)) != k) continue;
      Trustee trustee;
      for (std::size_t t = 1; t <= TrusteeMax; ++t) {
        if ((subset >> (t - 1)) & 1u) {
          trustee.TrusteeShares[t] = sharing[t];
          trustee.TrusteeSelected[t] = true;
        }
      }
      trustee.CombineShares(k);
      ASSERT_EQ(trustee.TrusteeShares[0], sharing[0]) << "k=" << k << " subset=" << subset;
    }
  }
}

TEST(Trustee, OnlyTheFirstCountSelectedSharesAreUsed) {
  std::mt19937 rng(23);
  const auto sharing = MakeSharing(rng, 3);
  Trustee trustee;
  for (const std::size_t t : {2u, 4u, 9u}) {
    trustee.TrusteeShares[t] = sharing[t];
    trustee.TrusteeSelected[t] = true;
  }
  trustee.TrusteeShares[10] = Filled(0x5A);  // a fourth, wrong share after them
  trustee.TrusteeSelected[10] = true;
  trustee.CombineShares(3);
  EXPECT_EQ(trustee.TrusteeShares[0], sharing[0]);
}

TEST(Trustee, ClearSelectedForgetsFlagsAndShares) {
  Trustee trustee;
  trustee.TrusteeShares[3] = Filled(9);
  trustee.TrusteeSelected[3] = true;
  trustee.clearSelected();
  for (std::size_t t = 0; t <= TrusteeMax; ++t) {
    EXPECT_FALSE(trustee.TrusteeSelected[t]);
    EXPECT_EQ(trustee.TrusteeShares[t], Filled(0));
  }
}

}  // namespace
}  // namespace tamrel::crypto
