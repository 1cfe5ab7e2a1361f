// SPDX-License-Identifier: GPL-3.0-or-later
// Small password containers the CLI tests share, made by the forge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"

namespace tamrel::test {

// The password the sample containers are made with.
inline constexpr const char* kSamplePassword = "open sesame";

// A file of the container: method 0 stored, 1 LZSS.
forge::ForgeFile SampleFile(const std::string& longName, const std::string& shortName, const std::string& content,
                            std::uint8_t method);

// A 160-bit Blowfish container (format code 7) with kSamplePassword, holding the files.
forge::ContainerOptions PasswordContainer(std::vector<forge::ForgeFile> files);

// The container's bytes in its binary form.
std::string BinaryBytes(const forge::ContainerOptions& options);

// The keys the CLI tests share, each forged once per test program. Ann's password is "ann's pw".
const forge::ForgedKey& Ann();
const forge::ForgedKey& Signer();
const forge::ForgedKey& Other();

}  // namespace tamrel::test
