// SPDX-License-Identifier: GPL-3.0-or-later
// `verify SIGNATURE [--document FILE]`: the Keys page's Verify on a clear-signed message or a
// detached signature, with the key chosen by --keyring and --key.
#pragma once

#include <string>

#include "cli/ContainerSession.h"

namespace tamrel::cli {

struct VerifyOptions {
  std::string signature;  // a file, or - for standard input
  std::string document;   // the signed file of a detached signature, or - for standard input
  bool json = false;
};

int RunVerify(const CommonOptions& options, const VerifyOptions& verify);

}  // namespace tamrel::cli
