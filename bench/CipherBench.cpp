// SPDX-License-Identifier: GPL-3.0-or-later
// Decryption throughput of the file ciphers over 8192-byte pieces, the piece size of file
// decryption: Blowfish, CAST-128 and the cascade in CBC, and PC1, against OpenSSL's BF-CBC,
// CAST5-CBC, both of those in turn, and RC4.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "OpenSslLegacy.h"
#include "crypto/BfCast.h"
#include "crypto/Pc1.h"

namespace {

constexpr std::size_t kPiece = 8192;

// A linear congruential step keeping the top byte of each state, so each seed names one fixed byte
// sequence: 1 and 2 key the ciphers, 3 sets the IV, 4 fills the data.
std::vector<std::uint8_t> Filled(std::size_t length, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

tamrel::crypto::BfCast KeyedBfCast() {
  tamrel::crypto::BfCast bfcast;
  const auto blowfishKey = Filled(tamrel::crypto::Blowfish::KeySize, 1);
  const auto castKey = Filled(tamrel::crypto::Cast::KeySize, 2);
  const auto iv = Filled(bfcast.CipherIV.size(), 3);
  std::copy(iv.begin(), iv.end(), bfcast.CipherIV.begin());
  // The setters take fixed-extent spans; first<KeySize>() converts vectors that were filled to
  // exactly that size.
  bfcast.SetBlowfishKey(std::span(blowfishKey).first<tamrel::crypto::Blowfish::KeySize>(),
                        tamrel::crypto::BlowfishStandardTables);
  bfcast.SetCastKey(std::span(castKey).first<tamrel::crypto::Cast::KeySize>());
  return bfcast;
}

// An OpenSSL decryption context (no padding), keyed like KeyedBfCast.
class OpenSslDecryptor {
 public:
  OpenSslDecryptor(const char* name, std::size_t keyLength) {
    // In OpenSSL 3 the BF, CAST5 and RC4 ciphers sit in the legacy provider, and EVP_CIPHER_fetch
    // finds them only once it is loaded.
    tamrel::test::LoadOpenSslLegacy();
    const auto key = Filled(keyLength, 1);
    const auto iv = Filled(8, 3);
    m_cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    m_ctx = EVP_CIPHER_CTX_new();
    // The first init selects the cipher without a key so the key length (20 for BF, 16 for CAST5)
    // can be set before the second init supplies key and IV. Padding is off so that DecryptUpdate
    // writes every whole block instead of holding the last one back, which keeps the 8192-byte
    // piece whole. The && chain stops at the first failing step and leaves m_ok false.
    m_ok = m_cipher != nullptr && m_ctx != nullptr &&
           EVP_DecryptInit_ex(m_ctx, m_cipher, nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_key_length(m_ctx, static_cast<int>(keyLength)) == 1 &&
           EVP_DecryptInit_ex(m_ctx, nullptr, nullptr, key.data(), iv.data()) == 1 &&
           EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
  }
  // Copying is deleted because the destructor frees both pointers; this is also why CbcOpenSsl
  // holds decryptors through unique_ptr.
  OpenSslDecryptor(const OpenSslDecryptor&) = delete;
  OpenSslDecryptor& operator=(const OpenSslDecryptor&) = delete;
  ~OpenSslDecryptor() {
    EVP_CIPHER_CTX_free(m_ctx);
    EVP_CIPHER_free(m_cipher);
  }

  bool Ok() const { return m_ok; }

  // Decrypts in place; the context carries its chaining value, or RC4's keystream position, from
  // one call to the next, so pieces continue rather than restart at the IV.
  void Decrypt(std::vector<std::uint8_t>& piece) {
    int length = 0;
    EVP_DecryptUpdate(m_ctx, piece.data(), &length, piece.data(), static_cast<int>(piece.size()));
  }

 private:
  EVP_CIPHER* m_cipher = nullptr;
  EVP_CIPHER_CTX* m_ctx = nullptr;
  bool m_ok = false;
};

void SetThroughput(benchmark::State& state) {
  // Iterations × 8192: 1000 iterations report 8,192,000 bytes, from which the library derives
  // bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void BlowfishTamrel(benchmark::State& state) {
  auto bfcast = KeyedBfCast();
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    // The piece is decrypted in place, so each iteration works on the previous one's output;
    // ClobberMemory keeps the writes from being optimized away.
    bfcast.BlowfishDecryptCBC(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

void CastTamrel(benchmark::State& state) {
  auto bfcast = KeyedBfCast();
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    bfcast.CastDecryptCBC(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

void CascadeTamrel(benchmark::State& state) {
  auto bfcast = KeyedBfCast();
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    bfcast.CascadeDecryptCBC(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

// One or more OpenSSL CBC decryptions in turn over the same piece.
void CbcOpenSsl(benchmark::State& state, std::initializer_list<std::pair<const char*, std::size_t>> ciphers) {
  std::vector<std::unique_ptr<OpenSslDecryptor>> decryptors;
  for (const auto& [name, keyLength] : ciphers) {
    decryptors.push_back(std::make_unique<OpenSslDecryptor>(name, keyLength));
    // A failed setup skips the benchmark before its timing loop starts, so it is reported as an
    // error rather than timed.
    if (!decryptors.back()->Ok()) {
      state.SkipWithError("OpenSSL legacy cipher unavailable");
      return;
    }
  }
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    // Each decryptor runs over the same piece in list order, while throughput still counts 8192
    // bytes per iteration.
    for (auto& decryptor : decryptors) decryptor->Decrypt(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

void BlowfishOpenSsl(benchmark::State& state) { CbcOpenSsl(state, {{"BF-CBC", 20}}); }
void CastOpenSsl(benchmark::State& state) { CbcOpenSsl(state, {{"CAST5-CBC", 16}}); }
// CAST5-CBC decrypts first, then BF-CBC.
void CascadeOpenSsl(benchmark::State& state) { CbcOpenSsl(state, {{"CAST5-CBC", 16}, {"BF-CBC", 20}}); }

void Pc1Tamrel(benchmark::State& state) {
  tamrel::crypto::Pc1 pc1;
  const auto key = Filled(tamrel::crypto::Pc1::KeySize, 1);
  pc1.SetKey(std::span(key).first<tamrel::crypto::Pc1::KeySize>());
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    pc1.Crypt(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

void Pc1OpenSsl(benchmark::State& state) {
  // RC4 takes Pc1::KeySize bytes of the seed-1 sequence as its key; as a stream cipher it uses no
  // IV.
  OpenSslDecryptor rc4("RC4", tamrel::crypto::Pc1::KeySize);
  if (!rc4.Ok()) {
    state.SkipWithError("OpenSSL legacy cipher unavailable");
    return;
  }
  auto piece = Filled(kPiece, 4);
  for (auto _ : state) {
    rc4.Decrypt(piece);
    benchmark::ClobberMemory();
  }
  SetThroughput(state);
}

}  // namespace

// Names follow main.cpp's "Work/Case/who" rule, so each tamrel run is paired with the reference
// sharing its prefix.
BENCHMARK(BlowfishTamrel)->Name("CbcDecrypt/Blowfish/tamrel");
BENCHMARK(BlowfishOpenSsl)->Name("CbcDecrypt/Blowfish/openssl");
BENCHMARK(CastTamrel)->Name("CbcDecrypt/Cast/tamrel");
BENCHMARK(CastOpenSsl)->Name("CbcDecrypt/Cast/openssl");
BENCHMARK(CascadeTamrel)->Name("CbcDecrypt/Cascade/tamrel");
BENCHMARK(CascadeOpenSsl)->Name("CbcDecrypt/Cascade/openssl");
BENCHMARK(Pc1Tamrel)->Name("Stream/Pc1/tamrel");
BENCHMARK(Pc1OpenSsl)->Name("Stream/Pc1/openssl");
