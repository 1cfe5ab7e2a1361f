// SPDX-License-Identifier: GPL-3.0-or-later
// The inner loop of the multi-precision products: one row t[0..n-1] += v x b[0..n-1] over
// 64-bit limbs, returning the limb that carries out of it. Portable C++, and on x86-64 with
// MULX and the two independent carry chains of ADCX/ADOX. Both run in time independent of the
// values.
//
// The x86-64 rows are straight-line code per row length, so that no loop counter competes
// with the two carry flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamrel::crypto {

using Limb = std::uint64_t;
// Holds a full 64 x 64-bit product plus carries: the widest sum formed below, (2^64-1)^2 +
// 2(2^64-1) = 2^128-1, just fits. __extension__ keeps pedantic builds quiet about the non-standard
// type.
__extension__ typedef unsigned __int128 DoubleLimb;

// The reference rows are plain loops over DoubleLimb that work for any length on any target.
// MulxRows falls back to their AddMul for lengths that have no straight-line code.
struct PortableRows {
  template <std::size_t N>
  static Limb Row(Limb* t, const Limb* b, Limb v) {
    // N is only a loop bound here, so the portable row is the same loop whatever N is; the
    // fixed-length form exists so Montgomery can call either set of rows through one interface.
    return AddMul(t, b, N, v);
  }

  // A row of a reduction: also hands back the new t[1], the next row's input.
  template <std::size_t N>
  static Limb ReduceRow(Limb* t, const Limb* b, Limb v, Limb& second) {
    // This computes the same sum as Row. t[1] is read back only after the whole row is stored, so
    // second is the updated limb.
    const Limb carry = AddMul(t, b, N, v);
    // Montgomery::Reduce passes this in as `next`, the new t[0] of row i + 1, and multiplies it by
    // -m^-1 to get that row's multiplier without reloading it from memory.
    second = t[1];
    return carry;
  }

  // t[0..N-1] = v x b[0..N-1], returning the carry limb.
  template <std::size_t N>
  static Limb FirstRow(Limb* t, const Limb* b, Limb v) {
    // The old contents of t are ignored, so a caller using FirstRow needs no zero fill first. The
    // carry starts at 0 and chains from limb to limb.
    Limb carry = 0;
    for (std::size_t j = 0; j < N; ++j) {
      // The largest value is (2^64-1)^2 + (2^64-1) = 2^128 - 2^64, so p never overflows
      // DoubleLimb.
      const DoubleLimb p = static_cast<DoubleLimb>(v) * b[j] + carry;
      t[j] = static_cast<Limb>(p);
      carry = static_cast<Limb>(p >> 64);
    }
    // The carry is the limb just above the row; Montgomery stores it at t[N].
    return carry;
  }

  // Row of a length known only at run time. With n = 0 it leaves t untouched and returns 0.
  static Limb AddMul(Limb* t, const Limb* b, std::size_t n, Limb v) {
    Limb carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
      // In the worst case, v = b[j] = t[j] = carry = 2^64-1, this gives exactly 2^128-1. The low
      // half goes to t[j] and the high half becomes the next carry.
      const DoubleLimb p = static_cast<DoubleLimb>(v) * b[j] + t[j] + carry;
      t[j] = static_cast<Limb>(p);
      carry = static_cast<Limb>(p >> 64);
    }
    // This is the row's overflow limb. Multiply and Square store it at t[i + l], while Reduce adds
    // it to t[i + l] together with the previous row's overflow.
    return carry;
  }
};

#if defined(__x86_64__)
// Defined only on x86-64, next to MulxRows, so that including code can test at compile time
// whether the MULX rows exist.
#define TAMREL_HAVE_MULX_ROWS 1

// clang-format off
// One limb of a row: the product's low half joins t[j] through the CF chain, the previous
// product's high half through the OF chain. Even and odd limbs trade the two high registers.
#define TAMREL_ROW_STEP(j, next, previous)               \
  "mulx " #j "*8(%[b]), %[low], %[" next "]\n\t"        \
  "adcx " #j "*8(%[t]), %[low]\n\t"                     \
  "adox %[" previous "], %[low]\n\t"                    \
  "mov %[low], " #j "*8(%[t])\n\t"
// The same for a first row, which writes t instead of adding to it: one carry chain.
#define TAMREL_FIRST_STEP(j, next, previous)             \
  "mulx " #j "*8(%[b]), %[low], %[" next "]\n\t"        \
  "adcx %[" previous "], %[low]\n\t"                    \
  "mov %[low], " #j "*8(%[t])\n\t"
// Parity decides the registers. Limb j writes its high half to one register while the other still
// holds limb j-1's high half for the adox, so no high half is overwritten before it is added.
#define TAMREL_ROW_EVEN(j) TAMREL_ROW_STEP(j, "high0", "high1")
// Odd limbs write high1 and read high0, the mirror image of even limbs.
#define TAMREL_ROW_ODD(j) TAMREL_ROW_STEP(j, "high1", "high0")

// TAMREL_ROW_n expands to limbs 0..n-1 in order, starting with an even step at limb 0. Limb 0 adds
// high1 through the OF chain, and the function's opening xor has already set high1 to zero.
#define TAMREL_ROW_1 TAMREL_ROW_EVEN(0)
#define TAMREL_ROW_2 TAMREL_ROW_1 TAMREL_ROW_ODD(1)
#define TAMREL_ROW_3 TAMREL_ROW_2 TAMREL_ROW_EVEN(2)
#define TAMREL_ROW_4 TAMREL_ROW_3 TAMREL_ROW_ODD(3)
#define TAMREL_ROW_5 TAMREL_ROW_4 TAMREL_ROW_EVEN(4)
#define TAMREL_ROW_6 TAMREL_ROW_5 TAMREL_ROW_ODD(5)
#define TAMREL_ROW_7 TAMREL_ROW_6 TAMREL_ROW_EVEN(6)
#define TAMREL_ROW_8 TAMREL_ROW_7 TAMREL_ROW_ODD(7)
#define TAMREL_ROW_9 TAMREL_ROW_8 TAMREL_ROW_EVEN(8)
#define TAMREL_ROW_10 TAMREL_ROW_9 TAMREL_ROW_ODD(9)
#define TAMREL_ROW_11 TAMREL_ROW_10 TAMREL_ROW_EVEN(10)
#define TAMREL_ROW_12 TAMREL_ROW_11 TAMREL_ROW_ODD(11)
#define TAMREL_ROW_13 TAMREL_ROW_12 TAMREL_ROW_EVEN(12)
#define TAMREL_ROW_14 TAMREL_ROW_13 TAMREL_ROW_ODD(13)
#define TAMREL_ROW_15 TAMREL_ROW_14 TAMREL_ROW_EVEN(14)
// Each level adds exactly one step, so TAMREL_ROW_16 is TAMREL_ROW_15 followed by the odd step for
// limb 15.
#define TAMREL_ROW_16 TAMREL_ROW_15 TAMREL_ROW_ODD(15)
#define TAMREL_ROW_17 TAMREL_ROW_16 TAMREL_ROW_EVEN(16)
#define TAMREL_ROW_18 TAMREL_ROW_17 TAMREL_ROW_ODD(17)
#define TAMREL_ROW_19 TAMREL_ROW_18 TAMREL_ROW_EVEN(18)
#define TAMREL_ROW_20 TAMREL_ROW_19 TAMREL_ROW_ODD(19)
#define TAMREL_ROW_21 TAMREL_ROW_20 TAMREL_ROW_EVEN(20)
#define TAMREL_ROW_22 TAMREL_ROW_21 TAMREL_ROW_ODD(21)
#define TAMREL_ROW_23 TAMREL_ROW_22 TAMREL_ROW_EVEN(22)
#define TAMREL_ROW_24 TAMREL_ROW_23 TAMREL_ROW_ODD(23)

// The same ladder for first rows. Limb 0 adds high1, zeroed by the xor, through CF.
#define TAMREL_FIRST_EVEN(j) TAMREL_FIRST_STEP(j, "high0", "high1")
#define TAMREL_FIRST_ODD(j) TAMREL_FIRST_STEP(j, "high1", "high0")
#define TAMREL_FIRST_1 TAMREL_FIRST_EVEN(0)
#define TAMREL_FIRST_2 TAMREL_FIRST_1 TAMREL_FIRST_ODD(1)
#define TAMREL_FIRST_3 TAMREL_FIRST_2 TAMREL_FIRST_EVEN(2)
#define TAMREL_FIRST_4 TAMREL_FIRST_3 TAMREL_FIRST_ODD(3)
#define TAMREL_FIRST_5 TAMREL_FIRST_4 TAMREL_FIRST_EVEN(4)
#define TAMREL_FIRST_6 TAMREL_FIRST_5 TAMREL_FIRST_ODD(5)
#define TAMREL_FIRST_7 TAMREL_FIRST_6 TAMREL_FIRST_EVEN(6)
#define TAMREL_FIRST_8 TAMREL_FIRST_7 TAMREL_FIRST_ODD(7)
#define TAMREL_FIRST_9 TAMREL_FIRST_8 TAMREL_FIRST_EVEN(8)
#define TAMREL_FIRST_10 TAMREL_FIRST_9 TAMREL_FIRST_ODD(9)
#define TAMREL_FIRST_11 TAMREL_FIRST_10 TAMREL_FIRST_EVEN(10)
#define TAMREL_FIRST_12 TAMREL_FIRST_11 TAMREL_FIRST_ODD(11)
#define TAMREL_FIRST_13 TAMREL_FIRST_12 TAMREL_FIRST_EVEN(12)
#define TAMREL_FIRST_14 TAMREL_FIRST_13 TAMREL_FIRST_ODD(13)
#define TAMREL_FIRST_15 TAMREL_FIRST_14 TAMREL_FIRST_EVEN(14)
#define TAMREL_FIRST_16 TAMREL_FIRST_15 TAMREL_FIRST_ODD(15)
#define TAMREL_FIRST_17 TAMREL_FIRST_16 TAMREL_FIRST_EVEN(16)
#define TAMREL_FIRST_18 TAMREL_FIRST_17 TAMREL_FIRST_ODD(17)
#define TAMREL_FIRST_19 TAMREL_FIRST_18 TAMREL_FIRST_EVEN(18)
#define TAMREL_FIRST_20 TAMREL_FIRST_19 TAMREL_FIRST_ODD(19)
#define TAMREL_FIRST_21 TAMREL_FIRST_20 TAMREL_FIRST_EVEN(20)
#define TAMREL_FIRST_22 TAMREL_FIRST_21 TAMREL_FIRST_ODD(21)
#define TAMREL_FIRST_23 TAMREL_FIRST_22 TAMREL_FIRST_EVEN(22)
#define TAMREL_FIRST_24 TAMREL_FIRST_23 TAMREL_FIRST_ODD(23)

// Reduction rows of the key sizes keep their second limb, the next row's input, in a register.
#define TAMREL_REDUCE_8                                                                                 \
  TAMREL_ROW_EVEN(0)                                                                                    \
  TAMREL_ROW_ODD(1)                                                                                     \
  "mov %[low], %[second]\n\t" TAMREL_ROW_EVEN(2) TAMREL_ROW_ODD(3) TAMREL_ROW_EVEN(4) TAMREL_ROW_ODD(5) \
      TAMREL_ROW_EVEN(6) TAMREL_ROW_ODD(7)
// This follows TAMREL_REDUCE_8. The low word of limb 1, which is the row's new t[1], is copied to
// second right after it is stored, while low still holds it.
#define TAMREL_REDUCE_16                                                                                               \
  TAMREL_ROW_EVEN(0)                                                                                                   \
  TAMREL_ROW_ODD(1)                                                                                                    \
  "mov %[low], %[second]\n\t" TAMREL_ROW_EVEN(2) TAMREL_ROW_ODD(3) TAMREL_ROW_EVEN(4) TAMREL_ROW_ODD(5)                \
      TAMREL_ROW_EVEN(6) TAMREL_ROW_ODD(7) TAMREL_ROW_EVEN(8) TAMREL_ROW_ODD(9) TAMREL_ROW_EVEN(10) TAMREL_ROW_ODD(11) \
          TAMREL_ROW_EVEN(12) TAMREL_ROW_ODD(13) TAMREL_ROW_EVEN(14) TAMREL_ROW_ODD(15)
// The same pattern for 24 limbs. Limb 23 is odd, so the carry ends in high1, as
// TAMREL_REDUCE_FUNCTION assumes.
#define TAMREL_REDUCE_24                                                                                               \
  TAMREL_ROW_EVEN(0)                                                                                                   \
  TAMREL_ROW_ODD(1)                                                                                                    \
  "mov %[low], %[second]\n\t" TAMREL_ROW_EVEN(2) TAMREL_ROW_ODD(3) TAMREL_ROW_EVEN(4) TAMREL_ROW_ODD(5)                \
      TAMREL_ROW_EVEN(6) TAMREL_ROW_ODD(7) TAMREL_ROW_EVEN(8) TAMREL_ROW_ODD(9) TAMREL_ROW_EVEN(10) TAMREL_ROW_ODD(11) \
          TAMREL_ROW_EVEN(12) TAMREL_ROW_ODD(13) TAMREL_ROW_EVEN(14) TAMREL_ROW_ODD(15) TAMREL_ROW_EVEN(16)            \
              TAMREL_ROW_ODD(17) TAMREL_ROW_EVEN(18) TAMREL_ROW_ODD(19) TAMREL_ROW_EVEN(20) TAMREL_ROW_ODD(21)         \
                  TAMREL_ROW_EVEN(22) TAMREL_ROW_ODD(23)

// A whole row of n limbs as straight-line code; the carry out ends in the high register of
// the last limb.
#define TAMREL_ROW_FUNCTION(n, last)                                               \
  template <>                                                                      \
  [[gnu::always_inline]] inline Limb MulxRow<n>(Limb* t, const Limb* b, Limb v) { \
    Limb low;                                                                      \
    Limb high0;                                                                    \
    Limb high1;                                                                    \
    __asm__("xor %k[high1], %k[high1]\n\t" /* also clears CF and OF */             \
            TAMREL_ROW_##n                                                         \
            "mov $0, %k[low]\n\t"                                                  \
            "adcx %[low], %[" last "]\n\t"                                         \
            "adox %[low], %[" last "]\n\t"                                         \
            : [low] "=&r"(low), [high0] "=&r"(high0), [high1] "=&r"(high1)         \
            : [t] "r"(t), [b] "r"(b), "d"(v)                                       \
            : "cc", "memory");                                                     \
    return (n) % 2 == 1 ? high0 : high1;                                           \
  }

// The outputs are early-clobber (=&r), so the compiler cannot give them the registers holding t or
// b, which the asm still reads after writing low. v is pinned to rdx, the implicit source of mulx.
// Memory is clobbered because t and b are reached through pointers rather than operands. Only CF
// is folded into the last high half, since first rows never use adox.
#define TAMREL_FIRST_FUNCTION(n, last)                                                  \
  template <>                                                                           \
  [[gnu::always_inline]] inline Limb MulxFirstRow<n>(Limb* t, const Limb* b, Limb v) { \
    Limb low;                                                                           \
    Limb high0;                                                                         \
    Limb high1;                                                                         \
    __asm__("xor %k[high1], %k[high1]\n\t" /* also clears CF */                         \
            TAMREL_FIRST_##n                                                            \
            "mov $0, %k[low]\n\t"                                                       \
            "adcx %[low], %[" last "]\n\t"                                              \
            : [low] "=&r"(low), [high0] "=&r"(high0), [high1] "=&r"(high1)              \
            : [t] "r"(t), [b] "r"(b), "d"(v)                                            \
            : "cc", "memory");                                                          \
    return (n) % 2 == 1 ? high0 : high1;                                                \
  }

// Reduction rows exist only for even n, so the last limb is odd and its high half, with both
// pending carries added, is always in high1. second is an extra early-clobber output that is
// written from low after limb 1.
#define TAMREL_REDUCE_FUNCTION(n)                                                                      \
  template <>                                                                                          \
  [[gnu::always_inline]] inline Limb MulxReduceRow<n>(Limb* t, const Limb* b, Limb v, Limb& second) { \
    Limb low;                                                                                          \
    Limb high0;                                                                                        \
    Limb high1;                                                                                        \
    __asm__("xor %k[high1], %k[high1]\n\t" /* also clears CF and OF */                                 \
            TAMREL_REDUCE_##n                                                                          \
            "mov $0, %k[low]\n\t"                                                                      \
            "adcx %[low], %[high1]\n\t"                                                                \
            "adox %[low], %[high1]\n\t"                                                                \
            : [low] "=&r"(low), [high0] "=&r"(high0), [high1] "=&r"(high1), [second] "=&r"(second)     \
            : [t] "r"(t), [b] "r"(b), "d"(v)                                                           \
            : "cc", "memory");                                                                         \
    return high1;                                                                                      \
  }

// clang-format on

template <std::size_t N>
Limb MulxRow(Limb* t, const Limb* b, Limb v);
// Declared without a body. Only the lengths instantiated by the macros below are defined, so any
// other length fails to link.
template <std::size_t N>
Limb MulxFirstRow(Limb* t, const Limb* b, Limb v);
// Definitions exist only for 8, 16 and 24.
template <std::size_t N>
Limb MulxReduceRow(Limb* t, const Limb* b, Limb v, Limb& second);
// The second argument names the register holding the last limb's high half: high0 for odd n, where
// the last limb is even, and high1 for even n. This matches the return inside TAMREL_ROW_FUNCTION.
TAMREL_ROW_FUNCTION(1, "high0")
TAMREL_ROW_FUNCTION(2, "high1")
TAMREL_ROW_FUNCTION(3, "high0")
TAMREL_ROW_FUNCTION(4, "high1")
TAMREL_ROW_FUNCTION(5, "high0")
TAMREL_ROW_FUNCTION(6, "high1")
TAMREL_ROW_FUNCTION(7, "high0")
TAMREL_ROW_FUNCTION(8, "high1")
TAMREL_ROW_FUNCTION(9, "high0")
TAMREL_ROW_FUNCTION(10, "high1")
TAMREL_ROW_FUNCTION(11, "high0")
TAMREL_ROW_FUNCTION(12, "high1")
TAMREL_ROW_FUNCTION(13, "high0")
TAMREL_ROW_FUNCTION(14, "high1")
TAMREL_ROW_FUNCTION(15, "high0")
TAMREL_ROW_FUNCTION(16, "high1")
TAMREL_ROW_FUNCTION(17, "high0")
TAMREL_ROW_FUNCTION(18, "high1")
TAMREL_ROW_FUNCTION(19, "high0")
TAMREL_ROW_FUNCTION(20, "high1")
TAMREL_ROW_FUNCTION(21, "high0")
TAMREL_ROW_FUNCTION(22, "high1")
TAMREL_ROW_FUNCTION(23, "high0")
TAMREL_ROW_FUNCTION(24, "high1")
TAMREL_FIRST_FUNCTION(1, "high0")
TAMREL_FIRST_FUNCTION(2, "high1")
TAMREL_FIRST_FUNCTION(3, "high0")
TAMREL_FIRST_FUNCTION(4, "high1")
TAMREL_FIRST_FUNCTION(5, "high0")
TAMREL_FIRST_FUNCTION(6, "high1")
TAMREL_FIRST_FUNCTION(7, "high0")
TAMREL_FIRST_FUNCTION(8, "high1")
TAMREL_FIRST_FUNCTION(9, "high0")
TAMREL_FIRST_FUNCTION(10, "high1")
TAMREL_FIRST_FUNCTION(11, "high0")
TAMREL_FIRST_FUNCTION(12, "high1")
TAMREL_FIRST_FUNCTION(13, "high0")
TAMREL_FIRST_FUNCTION(14, "high1")
TAMREL_FIRST_FUNCTION(15, "high0")
TAMREL_FIRST_FUNCTION(16, "high1")
TAMREL_FIRST_FUNCTION(17, "high0")
TAMREL_FIRST_FUNCTION(18, "high1")
TAMREL_FIRST_FUNCTION(19, "high0")
TAMREL_FIRST_FUNCTION(20, "high1")
TAMREL_FIRST_FUNCTION(21, "high0")
TAMREL_FIRST_FUNCTION(22, "high1")
TAMREL_FIRST_FUNCTION(23, "high0")
TAMREL_FIRST_FUNCTION(24, "high1")
TAMREL_REDUCE_FUNCTION(8)
TAMREL_REDUCE_FUNCTION(16)
TAMREL_REDUCE_FUNCTION(24)

// Needs CpuFeatures::mulx. Rows of up to 24 limbs (every size of BigNum).
struct MulxRows {
  // N must be in 1..24, the lengths instantiated above.
  template <std::size_t N>
  [[gnu::always_inline]] static Limb Row(Limb* t, const Limb* b, Limb v) {
    return MulxRow<N>(t, b, v);
  }

  // N must be in 1..24, as for Row. The result overwrites t and does not add to it.
  template <std::size_t N>
  [[gnu::always_inline]] static Limb FirstRow(Limb* t, const Limb* b, Limb v) {
    return MulxFirstRow<N>(t, b, v);
  }

  // For the key sizes (8, 16 and 24 limbs).
  template <std::size_t N>
  [[gnu::always_inline]] static Limb ReduceRow(Limb* t, const Limb* b, Limb v, Limb& second) {
    // Montgomery calls this whenever FixedLimbs > 1. A Montgomery built on MulxRows with a fixed
    // size above 1 must therefore use 8, 16 or 24 limbs.
    return MulxReduceRow<N>(t, b, v, second);
  }

  // Maps a run-time length onto the straight-line rows, with one case per length. Which case runs
  // depends only on n, never on the limb values.
  static Limb AddMul(Limb* t, const Limb* b, std::size_t n, Limb v) {
    // Each case calls a different fully unrolled row, so the code size grows with every case. The
    // switch is what lets Montgomery without FixedLimbs still use MULX.
    switch (n) {
      case 1:
        return MulxRow<1>(t, b, v);
      case 2:
        return MulxRow<2>(t, b, v);
      case 3:
        return MulxRow<3>(t, b, v);
      case 4:
        return MulxRow<4>(t, b, v);
      case 5:
        return MulxRow<5>(t, b, v);
      case 6:
        return MulxRow<6>(t, b, v);
      case 7:
        return MulxRow<7>(t, b, v);
      case 8:
        return MulxRow<8>(t, b, v);
      case 9:
        return MulxRow<9>(t, b, v);
      case 10:
        return MulxRow<10>(t, b, v);
      case 11:
        return MulxRow<11>(t, b, v);
      case 12:
        return MulxRow<12>(t, b, v);
      case 13:
        return MulxRow<13>(t, b, v);
      case 14:
        return MulxRow<14>(t, b, v);
      case 15:
        return MulxRow<15>(t, b, v);
      case 16:
        return MulxRow<16>(t, b, v);
      case 17:
        return MulxRow<17>(t, b, v);
      case 18:
        return MulxRow<18>(t, b, v);
      case 19:
        return MulxRow<19>(t, b, v);
      case 20:
        return MulxRow<20>(t, b, v);
      case 21:
        return MulxRow<21>(t, b, v);
      case 22:
        return MulxRow<22>(t, b, v);
      case 23:
        return MulxRow<23>(t, b, v);
      case 24:
        return MulxRow<24>(t, b, v);
      // Lengths above 24, and 0, take the portable loop, which gives the same sum and carry.
      default:
        return PortableRows::AddMul(t, b, n, v);
    }
  }
};

#undef TAMREL_ROW_FUNCTION
#undef TAMREL_FIRST_FUNCTION
#undef TAMREL_REDUCE_FUNCTION
#undef TAMREL_REDUCE_8
#undef TAMREL_REDUCE_16
#undef TAMREL_REDUCE_24
#undef TAMREL_FIRST_1
#undef TAMREL_FIRST_2
#undef TAMREL_FIRST_3
#undef TAMREL_FIRST_4
#undef TAMREL_FIRST_5
#undef TAMREL_FIRST_6
#undef TAMREL_FIRST_7
#undef TAMREL_FIRST_8
#undef TAMREL_FIRST_9
#undef TAMREL_FIRST_10
#undef TAMREL_FIRST_11
#undef TAMREL_FIRST_12
#undef TAMREL_FIRST_13
#undef TAMREL_FIRST_14
#undef TAMREL_FIRST_15
#undef TAMREL_FIRST_16
#undef TAMREL_FIRST_17
#undef TAMREL_FIRST_18
#undef TAMREL_FIRST_19
#undef TAMREL_FIRST_20
#undef TAMREL_FIRST_21
#undef TAMREL_FIRST_22
#undef TAMREL_FIRST_23
#undef TAMREL_FIRST_24
#undef TAMREL_FIRST_ODD
#undef TAMREL_FIRST_EVEN
#undef TAMREL_FIRST_STEP

#undef TAMREL_ROW_1
#undef TAMREL_ROW_2
#undef TAMREL_ROW_3
#undef TAMREL_ROW_4
#undef TAMREL_ROW_5
#undef TAMREL_ROW_6
#undef TAMREL_ROW_7
#undef TAMREL_ROW_8
#undef TAMREL_ROW_9
#undef TAMREL_ROW_10
#undef TAMREL_ROW_11
#undef TAMREL_ROW_12
#undef TAMREL_ROW_13
#undef TAMREL_ROW_14
#undef TAMREL_ROW_15
#undef TAMREL_ROW_16
#undef TAMREL_ROW_17
#undef TAMREL_ROW_18
#undef TAMREL_ROW_19
#undef TAMREL_ROW_20
#undef TAMREL_ROW_21
#undef TAMREL_ROW_22
#undef TAMREL_ROW_23
#undef TAMREL_ROW_24
#undef TAMREL_ROW_ODD
#undef TAMREL_ROW_EVEN
#undef TAMREL_ROW_STEP
#endif

}  // namespace tamrel::crypto
