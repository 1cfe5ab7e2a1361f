// SPDX-License-Identifier: GPL-3.0-or-later
// Forges the container of the end-to-end decryption benchmark with the test writer: one stored
// file of SIZE MiB in a Blowfish public-key container (format code 11), the recipient's key ring
// and password, and, for the reference, the file's raw ciphertext with the key and IV that
// `openssl enc -d -bf-cbc` needs to decrypt it to the same plaintext.
//   forge_bench_container DIR SIZE_MIB
// The session key repeats one 4-byte group, so the container's 160-bit Blowfish key schedule
// equals that of a 128-bit key OpenSSL accepts (our key words are little-endian, OpenSSL's
// big-endian: the group is reversed for it).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/ByteOrder.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"

namespace {

using namespace tamrel;

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  char digits[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: forge_bench_container DIR SIZE_MIB\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  std::filesystem::create_directories(dir);

  const std::string password = "bench recipient";
  const forge::ForgedKey key =
      forge::ForgeKey("Bench Recipient <bench@example.org>", 0, 0x0000BE01u, password, {2099, 12, 31}, 301);
  forge::WriteKeyRingFile(dir / "ring.tpk", {key.record});
  std::ofstream(dir / "password") << password << '\n';
  std::filesystem::permissions(dir / "password",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::array<std::uint8_t, 4> group = {0x3a, 0x91, 0x5c, 0xe7};
  std::array<std::uint8_t, 20> sessionKey{};
  for (std::size_t i = 0; i < sessionKey.size(); ++i) sessionKey[i] = group[i % 4];

  forge::ForgeFile file;
  file.longName = "payload.bin";
  file.shortName = "PAYLOAD.BIN";
  file.method = 0;
  file.generator = forge::PseudoRandomContent(7);
  file.generatedSize = size;

  forge::ContainerOptions options;
  options.formatCode = 11;
  options.seed = 302;
  options.recipients = {key.record};
  options.sessionKey = sessionKey;
  options.files = {file};
  const forge::ForgedContainer forged = forge::ForgeContainerToDisk(options, dir / "big.tmr");

  // The data IV and ciphertext follow the local header record: length, header, IV, data.
  std::ifstream in(dir / "big.tmr", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(forged.files[0].binaryOffset));
  std::uint8_t lengthBytes[2];
  in.read(reinterpret_cast<char*>(lengthBytes), 2);
  in.seekg(crypto::Load16Le(lengthBytes), std::ios::cur);
  std::uint8_t iv[8];
  in.read(reinterpret_cast<char*>(iv), 8);
  std::ofstream cipher(dir / "cipher.bin", std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::uint64_t left = (forged.files[0].storedSize + 7u) / 8u * 8u;
  while (left > 0 && in) {
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
    in.read(buffer.data(), n);
    cipher.write(buffer.data(), in.gcount());
    left -= static_cast<std::uint64_t>(in.gcount());
  }
  if (left != 0 || !cipher) {
    std::fprintf(stderr, "forge_bench_container: could not copy the ciphertext\n");
    return 1;
  }
  std::uint8_t opensslKey[16];
  for (std::size_t i = 0; i < 16; ++i) opensslKey[i] = group[3 - i % 4];
  // The chaining value is two little-endian words as well: OpenSSL takes each word's bytes the
  // other way round.
  std::uint8_t opensslIv[8];
  for (std::size_t i = 0; i < 8; ++i) opensslIv[i] = iv[i / 4 * 4 + 3 - i % 4];
  std::ofstream(dir / "openssl-key") << Hex(opensslKey, 16) << '\n' << Hex(opensslIv, 8) << '\n';
  return 0;
}
