// SPDX-License-Identifier: GPL-3.0-or-later
// The CLI tests' sample containers.
#include "CliSamples.h"

namespace tamrel::test {

forge::ForgeFile SampleFile(const std::string& longName, const std::string& shortName, const std::string& content,
                            std::uint8_t method) {
  forge::ForgeFile f;
  f.longName = longName;
  f.shortName = shortName;
  // assign copies every char of the string, embedded NUL bytes included, so tests can give binary
  // content.
  f.content.assign(content.begin(), content.end());
  f.method = method;
  return f;
}

forge::ContainerOptions PasswordContainer(std::vector<forge::ForgeFile> files) {
  forge::ContainerOptions o;
  o.formatCode = 7;
  o.password = kSamplePassword;
  o.files = std::move(files);
  return o;
}

std::string BinaryBytes(const forge::ContainerOptions& options) {
  // Forges the container and copies its binary form byte for byte into a std::string, so tests can
  // slice it and write it with string tools.
  const std::vector<std::uint8_t> bytes = forge::ForgeContainer(options).binary;
  return {bytes.begin(), bytes.end()};
}

const forge::ForgedKey& Ann() {
  // The function-local static is forged on the first call only; later calls return the same
  // object. The ID 0x0A11CE00 is printed by the CLI as -0A11CE00.
  static const forge::ForgedKey key = forge::ForgeKey("Ann Lee <alee>", 0, 0x0A11CE00u, "ann's pw", {2099, 1, 1}, 21);
  return key;
}

const forge::ForgedKey& Signer() {
  static const forge::ForgedKey key = forge::ForgeKey("Sam Signer <sam>", 0, 0x005161E5u, "s", {2099, 1, 1}, 41);
  return key;
}

const forge::ForgedKey& Other() {
  static const forge::ForgedKey key = forge::ForgeKey("Olga Other <olga>", 0, 0x00000A1Au, "o", {2099, 1, 1}, 42);
  return key;
}

}  // namespace tamrel::test
