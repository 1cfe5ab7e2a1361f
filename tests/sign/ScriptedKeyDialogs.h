// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted answers for the key selection dialog: each showing runs FormShow, then the next
// scripted step (which picks an entry, switches key rings, ...), then OK. What the dialog was
// given on each showing is recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "keys/KeyRingDialogs.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::test {

class ScriptedKeyDialogs : public keys::KeyDialogs {
 public:
  struct Shown {
    std::string caption;
    std::string keyRing;
    std::string keyId;
    int preselected = -1;  // ItemIndex after FormShow
  };

  ~ScriptedKeyDialogs() override { EXPECT_TRUE(steps.empty()) << steps.size() << " key selection(s) never shown"; }

  // Picks the entry at this position (-1: leaves the preselection), then OK.
  ScriptedKeyDialogs& Pick(int position = -1) {
    steps.push_back([position](keys::PubKeySelect& d) {
      if (position >= 0) d.ItemIndex = position;
    });
    return *this;
  }

  void RunPubKeySelect(keys::PubKeySelect& dialog) override {
    dialog.FormShow();
    shown.push_back({dialog.Caption, dialog.SelectKeyRing, dialog.SelectKeyID, dialog.ItemIndex});
    if (steps.empty()) {
      ADD_FAILURE() << "unexpected key selection dialog";
    } else {
      auto step = std::move(steps.front());
      steps.pop_front();
      step(dialog);
    }
    dialog.BitBtn2Click();
  }

  std::deque<std::function<void(keys::PubKeySelect&)>> steps;
  std::vector<Shown> shown;
};

}  // namespace tamrel::test
