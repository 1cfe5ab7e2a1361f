// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the README's demo files into a directory, reproducibly: a password container, a
// signed public-key container, the demo key ring and a clear-signed message.
//   make_cli_examples DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "crypto/Sha.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"

namespace {

using namespace tamrel;

// Builds a fixed set of demo files in the directory named on the command line: a key ring of two
// forged keys, a password container, an armored public-key container addressed to the recipient
// key and carrying the signer's signature, and a clear-signed message. Every forge call is given
// its own fixed number, 101 to 204. TextFile packs a text string into a ForgeFile under a long and
// a short name.
forge::ForgeFile TextFile(const std::string& longName, const std::string& shortName, const std::string& text) {
  forge::ForgeFile f;
  f.longName = longName;
  f.shortName = shortName;
  f.content.assign(text.begin(), text.end());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is accepted; anything else prints usage and exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cli_examples DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  const forge::ForgedKey recipient =
      forge::ForgeKey("Demo Recipient <recipient@example.org>", 0, 0x0000DE01u, "recipient demo", {2099, 12, 31}, 101);
  const forge::ForgedKey signer =
      forge::ForgeKey("Demo Signer <signer@example.org>", 0, 0x0000DE02u, "signer demo", {2099, 12, 31}, 102);
  forge::WriteKeyRingFile(dir / "demo.tpk", {recipient.record, signer.record});

  const std::string readme = "Welcome to the Tamrel 3 demo.\nThis file was decrypted by t3decrypt-cli.\n";
  const std::string plan = "1. list\n2. test\n3. decrypt\n4. verify\n";

  forge::ContainerOptions password;
  password.formatCode = 7;
  password.seed = 201;
  password.password = "demo password";
  password.files = {TextFile("readme.txt", "README.TXT", readme), TextFile("plan.txt", "PLAN.TXT", plan)};
  forge::WriteBinaryFile(dir / "demo-password.tmr", forge::ForgeContainer(password));

  forge::ContainerOptions publicKey;
  publicKey.formatCode = 12;
  publicKey.seed = 202;
  publicKey.recipients = {recipient.record};
  // The public-key container reuses the same two files, so the signature over readme + plan
  // matches its plaintext.
  publicKey.files = password.files;
  publicKey.form = forge::ContainerForm::Armor;
  // The embedded signature covers all plaintext in file order.
  const forge::SignaturePair pair = forge::SignBytes(signer, readme + plan, 203);
  publicKey.signature = forge::ForgeSignature{signer.record.KeySize(), signer.record.KeyID(), pair.r, pair.s};
  forge::WriteArmorFile(dir / "demo-public.asc", forge::ForgeContainer(publicKey));

  // The temporary stream is closed at the end of the statement, flushing the message before main
  // returns.
  std::ofstream(dir / "demo-message.sig", std::ios::binary)
      << forge::JoinLines(forge::ClearSign(signer, {"The demo key ring holds two keys.", "", "Demo Signer"}, 204));
  return 0;
}
