// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up of the key ring file dialogs.
#include "keys/KeyRingDialogs.h"

namespace tamrel::keys {

namespace {
// Description and pattern, each ended by "|"; both requests share it, so the open and save dialogs
// list the same files.
constexpr const char* kKeyRingFilter = "Key ring files (*.tpk)|*.tpk|";
}

app::FileDialogRequest OpenKeyRingRequest(const std::string& keyDir) {
  app::FileDialogRequest request;
  request.mode = app::FileDialogRequest::Mode::Open;
  request.title = "Select a key ring file to open";
  request.defaultExtension = "tpk";
  request.filter = kKeyRingFilter;
  request.initialDirectory = keyDir;
  return request;
}

// The same set-up as OpenKeyRingRequest, except for the save mode, the title and the overwrite
// prompt.
app::FileDialogRequest NewKeyRingRequest(const std::string& keyDir) {
  app::FileDialogRequest request;
  request.mode = app::FileDialogRequest::Mode::Save;
  request.title = "Create new key ring file";
  request.defaultExtension = "tpk";
  request.filter = kKeyRingFilter;
  request.initialDirectory = keyDir;
  // Only the save dialog asks before a file is overwritten, since the open dialog writes nothing.
  request.promptOverwrite = true;
  return request;
}

}  // namespace tamrel::keys
