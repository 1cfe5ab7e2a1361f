// SPDX-License-Identifier: GPL-3.0-or-later
// Modular exponentiation against GMP's mpz_powm: a 160-bit exponent (session key recovery,
// signature checks) and 2 to a full-size cofactor (generator creation at key import).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "crypto/BigNum.h"
#include "crypto/BigPower.h"

namespace {

using tamrel::crypto::BigNum;

// Fills the low `words` 32-bit words from the generator; the value-initialized words above them
// stay zero.
BigNum RandomWords(std::mt19937& rng, std::size_t words) {
  BigNum v{};
  for (std::size_t i = 0; i < words; ++i) v[i] = static_cast<std::uint32_t>(rng());
  return v;
}

// An odd modulus of exactly `words` words, like every p the program meets.
BigNum RandomModulus(std::mt19937& rng, std::size_t words) {
  BigNum m = RandomWords(rng, words);
  // The top bit fixes the length at words × 32 bits, so any base of words − 1 words is already
  // below the modulus.
  m[words - 1] |= 0x80000000u;
  m[0] |= 1u;
  return m;
}

// Imports `words` 32-bit words, least significant word first (order −1), each in native byte
// order.
void ToMpz(mpz_t out, const BigNum& v, std::size_t words) {
  mpz_import(out, words, -1, sizeof(std::uint32_t), 0, 0, v.data());
}

struct Operands {
  BigNum base, exponent, modulus;
  std::size_t words;
};

Operands MakeOperands(std::size_t bits, std::size_t exponentWords) {
  // The seed depends only on the size and exponent length, so the tamrel and GMP runs of one case
  // get identical operands: 512 bits with 5 exponent words gives 512 × 31 + 5 = 15877.
  std::mt19937 rng(static_cast<std::uint32_t>(bits * 31 + exponentWords));
  Operands o;
  o.words = bits / 32;
  o.modulus = RandomModulus(rng, o.words);
  o.base = RandomWords(rng, o.words - 1);
  o.exponent = RandomWords(rng, exponentWords);
  // The top bit fixes the exponent length: 5 words give 160 bits, and for the cofactor case 512
  // bits give 11 words, 352 = 512 − 160 bits.
  o.exponent[exponentWords - 1] |= 0x80000000u;
  return o;
}

void ModPowerTamrel(benchmark::State& state, std::size_t bits) {
  const Operands o = MakeOperands(bits, 5);
  BigNum result{};
  for (auto _ : state) {
    tamrel::crypto::BigModPower(result, o.base, o.exponent, o.modulus, o.words);
    benchmark::DoNotOptimize(result);
  }
}

void Pow2ModTamrel(benchmark::State& state, std::size_t bits) {
  // For 512 bits the exponent has 16 − 5 = 11 words; this case leaves the operands' base unused.
  const Operands o = MakeOperands(bits, bits / 32 - 5);
  BigNum result{};
  for (auto _ : state) {
    tamrel::crypto::BigPow2Mod(result, o.exponent, o.modulus, o.words);
    benchmark::DoNotOptimize(result);
  }
}

void PowmGmp(benchmark::State& state, const Operands& o, std::size_t exponentWords, bool two) {
  mpz_t base, exponent, modulus, result;
  mpz_inits(base, exponent, modulus, result, nullptr);
  ToMpz(base, o.base, o.words);
  ToMpz(exponent, o.exponent, exponentWords);
  ToMpz(modulus, o.modulus, o.words);
  // The imported base is overwritten by 2, so mpz_powm does the same work as BigPow2Mod; imports
  // and clears fall outside the timed loop.
  if (two) mpz_set_ui(base, 2);
  for (auto _ : state) {
    mpz_powm(result, base, exponent, modulus);
    benchmark::DoNotOptimize(mpz_limbs_read(result));
  }
  mpz_clears(base, exponent, modulus, result, nullptr);
}

void ModPowerGmp(benchmark::State& state, std::size_t bits) { PowmGmp(state, MakeOperands(bits, 5), 5, false); }

void Pow2ModGmp(benchmark::State& state, std::size_t bits) {
  PowmGmp(state, MakeOperands(bits, bits / 32 - 5), bits / 32 - 5, true);
}

// Names "Work/Bits/who", one registration per size, as the ratio table pairs them.
const bool registered = [] {
  for (const std::size_t bits : {512u, 1024u, 1536u}) {
    const std::string size = std::to_string(bits);
    benchmark::RegisterBenchmark(("BigModPower160/" + size + "/tamrel").c_str(), ModPowerTamrel, bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BigModPower160/" + size + "/gmp").c_str(), ModPowerGmp, bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BigPow2Mod/" + size + "/tamrel").c_str(), Pow2ModTamrel, bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BigPow2Mod/" + size + "/gmp").c_str(), Pow2ModGmp, bits)
        ->Unit(benchmark::kMicrosecond);
  }
  // The value only makes the lambda run at static initialization, before main runs the benchmarks.
  return true;
}();

}  // namespace
