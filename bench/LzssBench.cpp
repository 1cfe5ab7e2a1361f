// SPDX-License-Identifier: GPL-3.0-or-later
// LZSS decoding throughput against zlib's inflate of the same plaintext, both fed and
// drained in 8192-byte pieces.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "crypto/Lzss.h"
#include "forge/LzssEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPiece = 8192;

// Built once on first call and shared by both benchmarks, so each decodes identical bytes.
const Bytes& Plaintext() {
  static const Bytes data = [] {
    // About 1 MiB of text-like data: a small vocabulary with some noise, compresses ~3:1.
    std::mt19937 rng(1);
    const std::string words[] = {"the ", "container ", "holds ",  "files ", "encrypted ", "with ",
                                 "a ",   "session ",   "key\r\n", "and ",   "checks "};
    Bytes out;
    // Words are appended until at least 1 << 20 = 1048576 bytes exist, so the size may overshoot
    // by a word and a digit; every check uses Plaintext().size().
    while (out.size() < (1u << 20)) {
      const std::string& w = words[rng() % 11];
      out.insert(out.end(), w.begin(), w.end());
      // About one word in 16 is followed by a decimal digit.
      if (rng() % 16 == 0) out.push_back(static_cast<std::uint8_t>('0' + rng() % 10));
    }
    return out;
  }();
  return data;
}

class MemoryStream : public tamrel::crypto::LzssStream {
 public:
  explicit MemoryStream(const Bytes& compressed) : LzssStream(m_in, m_out), m_compressed(compressed) {}
  // Copies at most 8192 bytes from where the last call stopped, returning 0 once the compressed
  // bytes are used up.
  std::size_t Fill() override {
    const std::size_t count = std::min(kPiece, m_compressed.size() - m_taken);
    std::copy_n(m_compressed.data() + m_taken, count, m_in.data());
    m_taken += count;
    return count;
  }
  // Only counts decoded bytes; m_total is public so the benchmark can compare it with the
  // plaintext size.
  void Flush(std::size_t count) override {
    m_total += count;
    benchmark::DoNotOptimize(m_out.data());
  }
  std::size_t m_total = 0;

 private:
  std::array<std::uint8_t, kPiece> m_in{};
  std::array<std::uint8_t, kPiece> m_out{};
  // Held by reference: the compressed vector must outlive the stream.
  const Bytes& m_compressed;
  std::size_t m_taken = 0;
};

void LzssDecodeTamrel(benchmark::State& state) {
  // Encoding happens once, before the timing loop, so only decoding is measured.
  const Bytes compressed = tamrel::forge::LzssEncode(Plaintext());
  for (auto _ : state) {
    // A fresh stream each iteration restarts input at offset 0 and the count at 0.
    MemoryStream stream(compressed);
    tamrel::crypto::LzssDecode(stream);
    if (stream.m_total != Plaintext().size()) state.SkipWithError("wrong output size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Plaintext().size()));
}

void LzssDecodeZlib(benchmark::State& state) {
  const Bytes& plain = Plaintext();
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  Bytes compressed(bound);
  // compress2 replaces bound with the real compressed length, which resize then keeps.
  compress2(compressed.data(), &bound, plain.data(), static_cast<uLong>(plain.size()), 6);
  compressed.resize(bound);
  std::array<std::uint8_t, kPiece> in{};
  std::array<std::uint8_t, kPiece> out{};
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    std::size_t taken = 0;
    std::size_t total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // Input is refilled only once zlib has consumed all of it, in pieces of at most 8192 bytes.
      if (z.avail_in == 0) {
        const std::size_t count = std::min(kPiece, compressed.size() - taken);
        std::copy_n(compressed.data() + taken, count, in.data());
        taken += count;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(count);
      }
      z.next_out = out.data();
      z.avail_out = kPiece;
      rc = inflate(&z, Z_NO_FLUSH);
      // Any other return ends the loop; total then falls short and the iteration reports an error.
      if (rc != Z_OK && rc != Z_STREAM_END) break;
      total += kPiece - z.avail_out;
      benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    if (total != plain.size()) state.SkipWithError("zlib failed");
  }
  // Both benchmarks count plaintext bytes per iteration, so their rates compare decoded output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

}  // namespace

BENCHMARK(LzssDecodeTamrel)->Name("LzssDecode/1MiB/tamrel");
BENCHMARK(LzssDecodeZlib)->Name("LzssDecode/1MiB/zlib");
