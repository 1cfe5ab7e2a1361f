// SPDX-License-Identifier: GPL-3.0-or-later
// The CLI tests' sample containers.
#include "CliSamples.h"

namespace tamrel::test {

forge::ForgeFile SampleFile(const std::string& longName, const std::string& shortName, const std::string& content,
                            std::uint8_t method) {
  forge::ForgeFile f;
  f.longName = longName;
  f.shortName = shortName;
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
  const std::vector<std::uint8_t> bytes = forge::ForgeContainer(options).binary;
  return {bytes.begin(), bytes.end()};
}

}  // namespace tamrel::test
