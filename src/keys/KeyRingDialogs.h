// SPDX-License-Identifier: GPL-3.0-or-later
// What the key flows need of the window layer beyond the common interaction interface:
// the key selection dialog and the key ring file dialogs' set-up.
#pragma once

#include "app/Interaction.h"

namespace tamrel::keys {

class PubKeySelect;

class KeyDialogs {
 public:
  virtual ~KeyDialogs() = default;
  // Shows the key selection dialog modally over its logic: the window calls FormShow when
  // it appears, BitBtn1Click for "Key Ring", sets ItemIndex as the user picks and calls
  // BitBtn2Click for OK, which closes it.
  virtual void RunPubKeySelect(PubKeySelect& dialog) = 0;
};

// The open dialog every key ring choice uses ("Select a key ring file to open").
app::FileDialogRequest OpenKeyRingRequest(const std::string& keyDir);
// The save dialog of "New" ("Create new key ring file").
app::FileDialogRequest NewKeyRingRequest(const std::string& keyDir);

}  // namespace tamrel::keys
