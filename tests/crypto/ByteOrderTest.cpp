// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ByteOrder.h"

#include <gtest/gtest.h>

namespace tamrel::crypto {
namespace {

// Checks the byte-order helpers on fixed values: bytes 00 01 02 03 load as 0x03020100
// little-endian and 0x00010203 big-endian, each store puts the matching end byte first, and a left
// rotation by one carries the top bit round to bit 0.
TEST(ByteOrder, LoadsAndStoresBothOrders) {
  const std::uint8_t bytes[4] = {0x00, 0x01, 0x02, 0x03};
  EXPECT_EQ(Load32Le(bytes), 0x03020100u);
  EXPECT_EQ(Load32Be(bytes), 0x00010203u);
  EXPECT_EQ(Load16Le(bytes), 0x0100u);

  std::uint8_t out[4] = {};
  Store32Le(out, 0xA1B2C3D4u);
  EXPECT_EQ(out[0], 0xD4);
  EXPECT_EQ(out[3], 0xA1);
  Store32Be(out, 0xA1B2C3D4u);
  EXPECT_EQ(out[0], 0xA1);
  EXPECT_EQ(out[3], 0xD4);
  EXPECT_EQ(Rotl32(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(Rotl32(0x12345678u, 0), 0x12345678u);
}

}  // namespace
}  // namespace tamrel::crypto
