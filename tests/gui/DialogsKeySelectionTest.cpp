// SPDX-License-Identifier: GPL-3.0-or-later
// The key selection dialog and the configuration dialog that uses it, driven for real: they
// show their logic's state, hand their buttons to it and hand back what the caller reads.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "DialogFakes.h"
#include "gui/ConfigurationDialog.h"
#include "gui/KeySelectionDialog.h"
#include "keys/ConfigurationRequest.h"
#include "keys/KeySelectionRequest.h"
#include "support/ModalDriver.h"

namespace tamrel::gui {
namespace {

using dialogtest::Items;
using dialogtest::Ring;
using dialogtest::Text;
using guitest::Child;
using guitest::WhenShown;
using test::ScriptedInteraction;

// ---- KeySelectionDialog ----

struct DialogsKeySelection : ::testing::Test {
  // The members are built in declaration order, so settings and ui already exist when logic is
  // constructed from them.
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  // The request holds the state that the dialog shows and writes back; form.Run drives the dialog
  // with it.
  keys::KeySelectionRequest logic{settings, ui};
  KeySelectionDialog form;
};

TEST_F(DialogsKeySelection, PreselectsTheGivenKeyAndOkHandsBackThePickedOne) {
  // Keys 1, 2 and 3, so the preselected ID -00000002 is at position 1.
  logic.SelectKeyRing = Ring(dir, "friends.tpk", {1, 2, 3});
  logic.SelectKeyID = "-00000002";
  logic.caption = "Select signer's public key";
  WhenShown<KeySelectionDialog>(
      [](KeySelectionDialog& shown) {
        EXPECT_EQ(Text(shown.windowTitle()), "Select signer's public key");
        EXPECT_EQ(Text(Child<QLabel>(shown, "Label1")->text()), "3 keys in friends.tpk");
        auto* list = Child<QComboBox>(shown, "KeyRingCB");
        EXPECT_EQ(Items(*list), QStringList({"-00000001 Key 1", "-00000002 Key 2", "-00000003 Key 3"}));
        EXPECT_EQ(list->currentIndex(), 1);
        // Focus starts on BitBtn2, the OK button.
        EXPECT_EQ(shown.focusWidget(), Child<QPushButton>(shown, "BitBtn2"));
        list->setCurrentIndex(2);
        Child<QPushButton>(shown, "BitBtn2")->click();
      },
      "key selection dialog");
  // Run returns only when the dialog closes; the queued handler does the clicking while the dialog
  // is shown.
  form.Run(logic);
  EXPECT_EQ(logic.SelectKeyID, "-00000003");
  // PickedPosition is zero-based: the third key gives 2.
  EXPECT_EQ(logic.PickedPosition(), 2);
}

// Esc counts as OK: the caller always gets the key ring and the key that were shown.
TEST_F(DialogsKeySelection, KeyRingButtonListsTheChosenRingAndEscHandsItBack) {
  const std::string other = Ring(dir, "other.tpk", {5, 6});
  logic.SelectKeyID = "-00000002";
  // The scripted user expects exactly this file dialog and answers it with the other ring. Its
  // third argument is the directory that settings.KeyDir must hold afterwards.
  ui.ExpectFileDialog("Select a key ring file to open", other, dir.path().string());
  WhenShown<KeySelectionDialog>(
      [](KeySelectionDialog& shown) {
        EXPECT_EQ(Text(Child<QLabel>(shown, "Label1")->text()), "No key ring selected");
        // With no ring selected, focus starts on BitBtn1, the key ring button.
        EXPECT_EQ(shown.focusWidget(), Child<QPushButton>(shown, "BitBtn1"));
        Child<QPushButton>(shown, "BitBtn1")->click();
        EXPECT_EQ(Text(Child<QLabel>(shown, "Label1")->text()), "2 keys in other.tpk");
        // ID -00000002 is not in the new ring, so its first key is selected.
        EXPECT_EQ(Child<QComboBox>(shown, "KeyRingCB")->currentIndex(), 0);
        QTest::keyClick(&shown, Qt::Key_Escape);
      },
      "key selection dialog");
  form.Run(logic);
  EXPECT_EQ(ui.log.back(), "File: Select a key ring file to open");
  EXPECT_EQ(settings.KeyDir, dir.path().string());
  EXPECT_EQ(logic.SelectKeyRing, other);
  EXPECT_EQ(logic.SelectKeyID, "-00000005");
  EXPECT_EQ(logic.PickedPosition(), 0);
}

// The signer's dialog has a way out that says what it does; it and Esc pick no key, whatever is
// selected. Dialogs without one show no such button.
TEST_F(DialogsKeySelection, TheWayOutNamedByTheRequestAndEscPickNoKey) {
  logic.SelectKeyRing = Ring(dir, "friends.tpk", {1, 2});
  logic.SelectKeyID = "-00000002";
  // Both ways out are tried. SelectKeyID is set back after each round, so the next run preselects
  // key 2 again.
  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Esc" : "button");
    logic.cancelText = "Don't Verify";
    WhenShown<KeySelectionDialog>(
        [byEscape](KeySelectionDialog& shown) {
          auto* cancel = Child<QPushButton>(shown, "CancelBtn");
          EXPECT_TRUE(cancel->isVisible());
          EXPECT_EQ(Text(cancel->text()), "Don't Verify");
          EXPECT_EQ(Child<QComboBox>(shown, "KeyRingCB")->currentIndex(), 1);
          if (byEscape)
            QTest::keyClick(&shown, Qt::Key_Escape);
          else
            cancel->click();
        },
        "key selection dialog");
    form.Run(logic);
    EXPECT_EQ(logic.PickedPosition(), -1);
    logic.SelectKeyID = "-00000002";
  }
  // An empty cancelText hides the button.
  logic.cancelText.clear();
  WhenShown<KeySelectionDialog>(
      [](KeySelectionDialog& shown) {
        EXPECT_FALSE(Child<QPushButton>(shown, "CancelBtn")->isVisible());
        Child<QPushButton>(shown, "BitBtn2")->click();
      },
      "key selection dialog");
  form.Run(logic);
  EXPECT_EQ(logic.PickedPosition(), 1);
}

// ---- ConfigurationDialog ----

// The key selection as the program shows it: in its window.
struct WindowKeyDialogs : keys::KeyDialogs {
  // The configuration logic calls RunKeySelectionDialog; this override shows the real selection
  // window for it.
  KeySelectionDialog form;
  void RunKeySelectionDialog(keys::KeySelectionRequest& dialog) override { form.Run(dialog); }
};

struct DialogsConfig : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  WindowKeyDialogs dialogs;
  // The logic needs settings, ui and dialogs, and the form needs the logic; the declaration order
  // builds each before its user.
  keys::ConfigurationRequest logic{settings, ui, dialogs};
  ConfigurationDialog form{logic, nullptr};
  std::string ring = Ring(dir, "mine.tpk", {1, 2, 3});

  // The constructor body runs after every member, ring included, is built. It sets the starting
  // values the tests compare against.
  DialogsConfig() {
    settings.DirStart = true;
    settings.SaveOptions = false;
    settings.DefaultKeyRing = ring;
    settings.DefaultKeyID = "-00000001";
  }
};

TEST_F(DialogsConfig, SelectPicksTheDefaultKeyAndOkWritesTheSettings) {
  WhenShown<ConfigurationDialog>(
      [this](ConfigurationDialog& shown) {
        EXPECT_EQ(Text(shown.windowTitle()), "Tamrel Configuration");
        EXPECT_TRUE(Child<QCheckBox>(shown, "StartDir")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(shown, "SaveExit")->isChecked());
        EXPECT_EQ(Text(Child<QLabel>(shown, "KRPanel")->text()), ring);
        EXPECT_EQ(Text(Child<QLabel>(shown, "KIDPanel")->text()), "-00000001");
        // The handler for the nested key selection is queued before BitBtn1 opens it.
        WhenShown<KeySelectionDialog>(
            [](KeySelectionDialog& select) {
              EXPECT_EQ(Text(select.windowTitle()), "Select default public key");
              auto* list = Child<QComboBox>(select, "KeyRingCB");
              EXPECT_EQ(list->currentIndex(), 0);
              list->setCurrentIndex(2);
              Child<QPushButton>(select, "BitBtn2")->click();
            },
            "key selection dialog");
        Child<QPushButton>(shown, "BitBtn1")->click();
        // The panel shows the newly picked key at once, before the dialog closes.
        EXPECT_EQ(Text(Child<QLabel>(shown, "KIDPanel")->text()), "-00000003");
        Child<QCheckBox>(shown, "StartDir")->click();
        Child<QCheckBox>(shown, "SaveExit")->click();
        EXPECT_TRUE(settings.DirStart);  // only closing writes the settings
        Child<QPushButton>(shown, "BitBtn2")->click();
      },
      "configuration dialog");
  form.Run();
  // After OK, both toggled checkboxes and the new default key are written.
  EXPECT_FALSE(settings.DirStart);
  EXPECT_TRUE(settings.SaveOptions);
  EXPECT_EQ(settings.DefaultKeyRing, ring);
  EXPECT_EQ(settings.DefaultKeyID, "-00000003");
}

TEST_F(DialogsConfig, CancelAndEscLeaveTheSettingsOkWritesTheEmptiedDefaultKey) {
  // The rounds share one form and one set of settings. OK comes last, so Cancel and Esc each start
  // from the constructor's values.
  for (const char* close : {"CancelBtn", "Esc", "BitBtn2"}) {
    WhenShown<ConfigurationDialog>(
        [close](ConfigurationDialog& shown) {
          Child<QCheckBox>(shown, "StartDir")->click();
          // BitBtn4 empties the default key ring and key ID shown in the panels.
          Child<QPushButton>(shown, "BitBtn4")->click();
          EXPECT_EQ(Text(Child<QLabel>(shown, "KRPanel")->text()), "");
          EXPECT_EQ(Text(Child<QLabel>(shown, "KIDPanel")->text()), "");
          if (std::string(close) == "Esc")
            QTest::keyClick(&shown, Qt::Key_Escape);
          else
            Child<QPushButton>(shown, close)->click();
        },
        "configuration dialog");
    form.Run();
    const bool ok = std::string(close) == "BitBtn2";
    EXPECT_EQ(settings.DefaultKeyRing, ok ? "" : ring) << close;
    EXPECT_EQ(settings.DefaultKeyID, ok ? "" : "-00000001") << close;
    // DirStart changes only when the dialog is closed with OK.
    EXPECT_EQ(settings.DirStart, !ok) << close;
  }
}

}  // namespace
}  // namespace tamrel::gui
