// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted answers for the key selection dialog: each showing runs Prepare, then the next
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
    int preselected = -1;  // itemIndex after Prepare
    std::string cancelText;
  };

  ~ScriptedKeyDialogs() override { EXPECT_TRUE(steps.empty()) << steps.size() << " key selection(s) never shown"; }

  // Picks the entry at this position (-1: leaves the preselection), then OK.
  ScriptedKeyDialogs& Pick(int position = -1) {
    steps.push_back([position](keys::KeySelectionRequest& d) {
      if (position >= 0) d.itemIndex = position;
    });
    return *this;
  }

  // Leaves by the dialog's own way out (the button of cancelText) instead of OK.
  ScriptedKeyDialogs& Cancel() {
    steps.push_back([](keys::KeySelectionRequest& d) {
      EXPECT_FALSE(d.cancelText.empty()) << "the dialog has no way out but OK";
      d.Cancel();
    });
    return *this;
  }

  void RunKeySelectionDialog(keys::KeySelectionRequest& dialog) override {
    dialog.Prepare();
    shown.push_back({dialog.caption, dialog.SelectKeyRing, dialog.SelectKeyID, dialog.itemIndex, dialog.cancelText});
    if (steps.empty()) {
      ADD_FAILURE() << "unexpected key selection dialog";
    } else {
      auto step = std::move(steps.front());
      steps.pop_front();
      step(dialog);
    }
    dialog.Accept();
  }

  std::deque<std::function<void(keys::KeySelectionRequest&)>> steps;
  std::vector<Shown> shown;
};

}  // namespace tamrel::test
