// SPDX-License-Identifier: GPL-3.0-or-later
// What the key flows need of the window layer beyond the common interaction interface:
// the key selection dialog and the key ring file dialogs' set-up.
#pragma once

#include "app/Interaction.h"

namespace tamrel::keys {

class KeySelectionRequest;

class KeyDialogs {
 public:
  virtual ~KeyDialogs() = default;
  // Shows the key selection dialog modally over its logic: the window calls Prepare when
  // it appears, ChooseKeyRing for "Key Ring", sets itemIndex as the user picks and calls
  // Accept for OK, which closes it.
  virtual void RunKeySelectionDialog(KeySelectionRequest& request) = 0;
};

// The open dialog every key ring choice uses ("Select a key ring file to open").
app::FileDialogRequest OpenKeyRingRequest(const std::string& keyDir);
// The save dialog of "New" ("Create new key ring file").
app::FileDialogRequest NewKeyRingRequest(const std::string& keyDir);

}  // namespace tamrel::keys
