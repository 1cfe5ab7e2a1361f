// SPDX-License-Identifier: GPL-3.0-or-later
// What a tamrel_container handle holds: the Decrypt page's logic over a quiet interaction (so
// opening, listing, unlocking and decryption runs are the tool's own), the memory file of a
// container opened from bytes, the trustee shares handed in so far, and the strings handed out
// to the caller. Also the key ring and signature handles, which are plain values.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "capi/QuietInteraction.h"
#include "container/DecryptFlow.h"
#include "container/EntryReader.h"
#include "sign/EmbeddedSignatureVerifier.h"

struct tamrel_reader;

struct tamrel_container {
  tamrel_container();
  ~tamrel_container();
  tamrel_container(const tamrel_container&) = delete;
  tamrel_container& operator=(const tamrel_container&) = delete;

  tamrel::app::SettingsState settings;
  tamrel::capi::QuietInteraction ui;
  tamrel::app::TextBuffer editor;  // the flow wants one; no run of the library fills it
  tamrel::container::DecryptFlow flow;
  tamrel::sign::EmbeddedSignatureVerifier signatureCheck;
  // Trustee shares handed in, until there are as many as the threshold; their passwords are
  // wiped when they are used or the handle goes.
  std::vector<tamrel::capi::KeyAnswer> shares;
  int ownedFd = -1;                 // a memory file, closed with the handle
  tamrel_reader* reader = nullptr;  // the entry reader open on this container
  std::string signerKeyId;          // strings handed out
  std::deque<std::string> keyIds;   // recipients, then trustees; a deque keeps them in place
  std::deque<std::string> names;    // long and short name of each entry, in pairs
};

struct tamrel_reader {
  tamrel_container* owner = nullptr;
  std::unique_ptr<tamrel::container::EntryReader> entry;
};

// A key ring file, read again at every call: the handle holds its name, never its records, so
// memory does not grow with the file.
struct tamrel_keyring {
  std::string path;
  std::string fileName;
  std::size_t count = 0;  // whole records at the last reading
  std::string keyId;      // strings of the last tamrel_keyring_key
  std::string userName;
  std::string exported;  // text of the last tamrel_keyring_export
};

// A clear-signed text or a detached signature: its file (or a memory file) and its facts.
struct tamrel_signature {
  tamrel_signature() = default;
  ~tamrel_signature();
  tamrel_signature(const tamrel_signature&) = delete;
  tamrel_signature& operator=(const tamrel_signature&) = delete;

  int fd = -1;  // owned
  std::string displayName;
  int kind = 0;  // TAMREL_SIGNATURE_*
  std::string signerKeyId;
};
