// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 and CRC-32 throughput over 8192-byte pieces, the piece size of file decryption,
// against OpenSSL's SHA-1 and zlib's crc32.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "crypto/Crc.h"
#include "crypto/Sha.h"

namespace {

constexpr std::size_t kPiece = 8192;

// One fixed seed, so every run and every hash benchmark sees the same 8192 bytes.
std::vector<std::uint8_t> Piece() {
  std::vector<std::uint8_t> piece(kPiece);
  std::uint32_t x = 0x9E3779B9u;
  for (auto& b : piece) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return piece;
}

void Sha1Tamrel(benchmark::State& state) {
  const auto piece = Piece();
  tamrel::crypto::Sha sha;
  for (auto _ : state) {
    // The state runs on across iterations, so the digest covers iterations × 8192 bytes; Final is
    // called once, after the loop, and is not timed.
    sha.Update(piece);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sha.Final());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void Sha1OpenSsl(benchmark::State& state) {
  const auto piece = Piece();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  for (auto _ : state) {
    EVP_DigestUpdate(ctx, piece.data(), piece.size());
    benchmark::ClobberMemory();
  }
  // The OpenSSL digest is finished after the loop as well, so neither side times finalization.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, md, &length);
  benchmark::DoNotOptimize(md);
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void Crc32Tamrel(benchmark::State& state) {
  const auto piece = Piece();
  tamrel::crypto::Crc crc;
  for (auto _ : state) {
    crc.Update(piece);
    // Unlike the SHA-1 digest, the CRC value is read each iteration; it carries on from the
    // previous piece.
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void Crc32Zlib(benchmark::State& state) {
  const auto piece = Piece();
  // With a null buffer crc32 returns zlib's starting CRC value, which the loop then chains piece
  // by piece.
  uLong crc = crc32(0, nullptr, 0);
  for (auto _ : state) {
    crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

}  // namespace

BENCHMARK(Sha1Tamrel)->Name("Sha1/Piece8192/tamrel");
BENCHMARK(Sha1OpenSsl)->Name("Sha1/Piece8192/openssl");
BENCHMARK(Crc32Tamrel)->Name("Crc32/Piece8192/tamrel");
BENCHMARK(Crc32Zlib)->Name("Crc32/Piece8192/zlib");
