// SPDX-License-Identifier: GPL-3.0-or-later
// A container handle's parts.
#include "capi/ContainerHandle.h"

#include <unistd.h>

tamrel_container::tamrel_container() : flow(settings, ui, ui, editor), signatureCheck(settings, ui, ui) {
  // Nothing may ask: encrypted headers wait for the caller's unlock instead of a dialog.
  flow.SetListingWaitsForKey(true);
  flow.SetSignatureCheck(&signatureCheck);
}

tamrel_container::~tamrel_container() {
  // The container (its cipher's keys) goes first, then the file it read from.
  flow.CloseContainer();
  ui.ForgetPassword();
  ui.ForgetKeyAnswers();
  shares.clear();
  if (ownedFd >= 0) ::close(ownedFd);
}
