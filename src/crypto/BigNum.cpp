// SPDX-License-Identifier: GPL-3.0-or-later
// Word-level arithmetic on BigNum: doubling, schoolbook product and square, and the
// remainder by normalised long division.
#include "crypto/BigNum.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

namespace {

using Word = std::uint32_t;
using Wide = std::uint64_t;

constexpr Word Low(Wide v) { return static_cast<Word>(v); }
constexpr Word High(Wide v) { return static_cast<Word>(v >> 32); }

std::size_t SignificantWords(const Word* x, std::size_t len) {
  while (len > 0 && x[len - 1] == 0) --len;
  return len;
}

// Remainder by a single word: plain 64/32 division from the top.
void ModSingleWord(Word* x, Word m, std::size_t xLen, std::size_t used) {
  Wide r = 0;
  for (std::size_t i = used; i-- > 0;) r = ((r << 32) | x[i]) % m;
  x[0] = Low(r);
  std::fill(x + 1, x + xLen, Word{0});
}

// u[j..j+n] -= q x v[0..n-1]; adds v back once if that went below zero (q one too large).
void SubtractMultiple(Word* u, const Word* v, std::size_t n, Wide q) {
  Wide carry = 0;
  Wide borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide p = q * v[i] + carry;
    carry = High(p);
    const Wide t = Wide{u[i]} - Low(p) - borrow;
    u[i] = Low(t);
    borrow = t >> 63;
  }
  const Wide t = Wide{u[n]} - carry - borrow;
  u[n] = Low(t);
  if ((t >> 63) == 0) return;
  Wide c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{u[i]} + v[i] + c;
    u[i] = Low(s);
    c = High(s);
  }
  u[n] = Low(Wide{u[n]} + c);
}

}  // namespace

BigNum BigNumFromBytes(const std::uint8_t* bytes, std::size_t length) {
  assert(length <= BigNumBytes);
  std::array<std::uint8_t, BigNumBytes> image{};
  std::copy(bytes, bytes + length, image.begin());
  BigNum value{};
  for (std::size_t i = 0; i < BigNumWords; ++i) value[i] = Load32Le(image.data() + 4 * i);
  return value;
}

void BigNumToBytes(const BigNum& value, std::uint8_t* bytes, std::size_t length) {
  assert(length <= BigNumBytes);
  std::array<std::uint8_t, BigNumBytes> image{};
  for (std::size_t i = 0; i < BigNumWords; ++i) Store32Le(image.data() + 4 * i, value[i]);
  std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length), bytes);
}

void BigDouble(Word* dest, const Word* src, std::size_t destLen, std::size_t srcLen) {
  assert(destLen > srcLen && srcLen >= 1);
  // Top down, so that dest may be src.
  dest[srcLen] = src[srcLen - 1] >> 31;
  for (std::size_t i = srcLen - 1; i > 0; --i) dest[i] = (src[i] << 1) | (src[i - 1] >> 31);
  dest[0] = src[0] << 1;
  std::fill(dest + srcLen + 1, dest + destLen, Word{0});
}

void BigMul(Word* dest, const Word* a, const Word* b, std::size_t destLen, std::size_t aLen, std::size_t bLen) {
  assert(aLen >= 1 && bLen >= 1);
  std::fill(dest, dest + destLen, Word{0});
  for (std::size_t i = 0; i < aLen; ++i) {
    const Wide ai = a[i];
    if (ai == 0) continue;
    // A product that fits in destLen words has no non-zero term at or above word destLen.
    assert(i < destLen);
    const std::size_t jEnd = std::min(bLen, destLen - i);
    assert(SignificantWords(b, bLen) <= jEnd);
    Wide carry = 0;
    for (std::size_t j = 0; j < jEnd; ++j) {
      const Wide t = ai * b[j] + dest[i + j] + carry;
      dest[i + j] = Low(t);
      carry = High(t);
    }
    for (std::size_t k = i + jEnd; carry != 0 && k < destLen; ++k) {
      const Wide t = Wide{dest[k]} + carry;
      dest[k] = Low(t);
      carry = High(t);
    }
    assert(carry == 0);
  }
}

void BigSquare(Word* dest, const Word* a, std::size_t destLen, std::size_t n) {
  assert(n >= 1 && destLen >= 2 * n);
  std::fill(dest, dest + destLen, Word{0});
  // Each product a[i] x a[j] with i < j once; row i's last carry lands on a fresh word.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Wide ai = a[i];
    Wide carry = 0;
    for (std::size_t j = i + 1; j < n; ++j) {
      const Wide t = ai * a[j] + dest[i + j] + carry;
      dest[i + j] = Low(t);
      carry = High(t);
    }
    dest[i + n] = Low(carry);
  }
  // Twice the cross products, then the squares on the diagonal.
  BigDouble(dest, dest, 2 * n, 2 * n - 1);
  Wide carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide sq = Wide{a[i]} * a[i];
    Wide t = Wide{dest[2 * i]} + Low(sq) + carry;
    dest[2 * i] = Low(t);
    t = Wide{dest[2 * i + 1]} + High(sq) + High(t);
    dest[2 * i + 1] = Low(t);
    carry = High(t);
  }
  assert(carry == 0);
}

void BigMod(Word* x, const Word* m, std::size_t xLen, std::size_t n) {
  assert(n >= 1 && n <= BigNumWords && m[n - 1] != 0 && xLen <= BigDoubleWords);
  const std::size_t used = SignificantWords(x, xLen);
  if (used < n) return;  // fewer significant words than m: already below it
  if (n == 1) {
    ModSingleWord(x, m[0], xLen, used);
    return;
  }

  // Shift so that the top bit of the divisor is set: then each quotient word estimated from
  // the top two words is at most two too large, and one test against the next word brings it
  // to at most one too large.
  const int shift = std::countl_zero(m[n - 1]);
  std::array<Word, BigNumWords> v;
  std::array<Word, BigDoubleWords + 1> u;
  if (shift == 0) {
    std::copy(m, m + n, v.begin());
    std::copy(x, x + used, u.begin());
    u[used] = 0;
  } else {
    for (std::size_t i = n - 1; i > 0; --i) v[i] = (m[i] << shift) | (m[i - 1] >> (32 - shift));
    v[0] = m[0] << shift;
    u[used] = x[used - 1] >> (32 - shift);
    for (std::size_t i = used - 1; i > 0; --i) u[i] = (x[i] << shift) | (x[i - 1] >> (32 - shift));
    u[0] = x[0] << shift;
  }

  const Wide vTop = v[n - 1];
  const Wide vNext = v[n - 2];
  for (std::size_t j = used - n + 1; j-- > 0;) {
    const Wide top = (Wide{u[j + n]} << 32) | u[j + n - 1];
    Wide q = top / vTop;
    Wide r = top % vTop;
    while (q > 0xFFFFFFFFu || q * vNext > ((r << 32) | u[j + n - 2])) {
      --q;
      r += vTop;
      if (r > 0xFFFFFFFFu) break;
    }
    SubtractMultiple(u.data() + j, v.data(), n, q);
  }

  if (shift == 0) {
    std::copy(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n), x);
  } else {
    for (std::size_t i = 0; i + 1 < n; ++i) x[i] = (u[i] >> shift) | (u[i + 1] << (32 - shift));
    x[n - 1] = u[n - 1] >> shift;
  }
  std::fill(x + n, x + xLen, Word{0});
  // The dividend may derive from a private exponent.
  SecureWipeObject(u);
  SecureWipeObject(v);
}

}  // namespace tamrel::crypto
