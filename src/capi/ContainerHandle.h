// SPDX-License-Identifier: GPL-3.0-or-later
// What a tamrel_container handle holds: the Decrypt page's logic over a quiet interaction (so
// opening, listing, unlocking and decryption runs are the tool's own), the memory file of a
// container opened from bytes, and the strings handed out to the caller.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "capi/QuietInteraction.h"
#include "container/DecryptFlow.h"
#include "container/EntryReader.h"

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
