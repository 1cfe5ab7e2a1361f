// SPDX-License-Identifier: GPL-3.0-or-later
// The password, decrypt key and destination dialogs and the progress windows driven for real:
// each shows its logic's state, hands its events to the logic and closes the way its buttons say.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include <gtest/gtest.h>

#include "DialogFakes.h"
#include "TempDir.h"
#include "container/DecryptKeyRequest.h"
#include "gui/DecryptKeyDialog.h"
#include "gui/GuiInteraction.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"
#include "support/ModalDriver.h"

namespace tamrel::gui {
namespace {

namespace fs = std::filesystem;
using dialogtest::Items;
using dialogtest::Ring;
using dialogtest::Text;
using guitest::Child;
using guitest::WhenShown;
using test::ScriptedInteraction;

// ---- PasswordDialog ----

TEST(DialogsPassword, OkReturnsTheTypedTextAndLeavesOnlyXsInTheField) {
  // One dialog object serves both showings, so the second part checks that Ask resets the field
  // itself rather than relying on a freshly built dialog.
  PasswordDialog form;
  // The handler is set up before Ask because Ask does not return until the dialog closes; the
  // handler's last step is what closes it.
  WhenShown<PasswordDialog>(
      [](PasswordDialog& shown) {
        // The title comes from the first field of Ask's argument and the label from the second.
        EXPECT_EQ(Text(shown.windowTitle()), "secret.tmr");
        EXPECT_EQ(Text(Child<QLabel>(shown, "CSLabel")->text()), "Case sensitivity is OFF");
        auto* field = Child<QLineEdit>(shown, "Password");
        // Focus starts in the password field, so the typed keys land there without a click.
        EXPECT_EQ(shown.focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("Tops3cret"));
        Child<QPushButton>(shown, "OKBtn")->click();
      },
      "password dialog");
  // Ask yields a value only when the dialog was closed by OK.
  const auto password = form.Ask({"secret.tmr", "Case sensitivity is OFF"});
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(password->str(), "Tops3cret");
  // After OK the field holds a run of x's instead of the typed text, so the secret does not stay
  // in the widget.
  EXPECT_EQ(Text(Child<QLineEdit>(form, "Password")->text()), "xxxxxxxxxxxxxxx");

  // The next showing starts empty, and Enter with an empty field is an OK like any other.
  WhenShown<PasswordDialog>(
      [](PasswordDialog& shown) {
        // The same form shown again must not keep the x's left by the previous OK.
        auto* field = Child<QLineEdit>(shown, "Password");
        EXPECT_EQ(Text(field->text()), "");
        EXPECT_EQ(Text(Child<QLabel>(shown, "CSLabel")->text()), "Case sensitivity is ON");
        // Return in the field acts as the default OK button even with nothing typed.
        QTest::keyClick(field, Qt::Key_Return);
      },
      "password dialog again");
  const auto empty = form.Ask({"other.tmr", "Case sensitivity is ON"});
  // An empty password still has a value: it is told apart from Cancel, which gives none.
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->str(), "");
}

TEST(DialogsPassword, CancelAndEscGiveNoPasswordAndClearTheField) {
  // The same script runs once per way of closing; SCOPED_TRACE labels a failure with the way that
  // was used.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel");
    // A fresh dialog on each pass keeps the two runs apart.
    PasswordDialog form;
    WhenShown<PasswordDialog>(
        [escape](PasswordDialog& shown) {
          QTest::keyClicks(Child<QLineEdit>(shown, "Password"), QStringLiteral("typed"));
          // Esc goes to the dialog itself, which treats it as a reject, the same as the Cancel
          // button.
          if (escape)
            QTest::keyClick(&shown, Qt::Key_Escape);
          else
            Child<QPushButton>(shown, "CancelBtn")->click();
        },
        "password dialog");
    // Unlike OK, a cancelled dialog clears the field to empty rather than filling it with x's.
    EXPECT_FALSE(form.Ask({"secret.tmr", "Case sensitivity is ON"}).has_value());
    EXPECT_EQ(Text(Child<QLineEdit>(form, "Password")->text()), "");
  }
}

TEST(DialogsPassword, EchoAsterisksTogglesTheMaskAndKeepsItsStateBetweenShowings) {
  PasswordDialog form;
  WhenShown<PasswordDialog>(
      [](PasswordDialog& shown) {
        // The check box starts checked, and while checked the field is masked.
        auto* box = Child<QCheckBox>(shown, "CheckBox1");
        auto* field = Child<QLineEdit>(shown, "Password");
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        // The mask character is checked through the style hint, so the field must show '*' rather
        // than the platform's own bullet.
        EXPECT_EQ(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), '*');
        // Three clicks toggle the box off, on and off again, so it ends unchecked with the text in
        // plain view.
        box->click();
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
        box->click();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        box->click();
        // reject closes the dialog; only the box's state matters here, so Ask's result is dropped.
        shown.reject();
      },
      "password dialog");
  form.Ask({"a.tmr", "Case sensitivity is ON"});
  WhenShown<PasswordDialog>(
      [](PasswordDialog& shown) {
        // The echo choice survives to the next Ask, while the typed text does not.
        EXPECT_FALSE(Child<QCheckBox>(shown, "CheckBox1")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(shown, "Password")->echoMode(), QLineEdit::Normal);
        shown.reject();
      },
      "password dialog again");
  form.Ask({"a.tmr", "Case sensitivity is ON"});
}

// ---- DecryptKeyDialog ----

container::KeyEntry Entry(std::uint32_t keyId) {
  // Only the ID is set; it shows in the combo boxes as '-' and eight zero-padded digits, so 2
  // appears as -00000002.
  container::KeyEntry entry;
  entry.KeyID = keyId;  // KeySize 0: 512 bits, "-"
  return entry;
}

// Members are built in declaration order, so settings and ui exist before logic, which takes both
// in its initializer.
struct DialogsDecryptKey : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  container::DecryptKeyRequest logic{settings, ui};
  DecryptKeyDialog form;
  // A key ring holding keys 1, 2 and 3, written into the temporary folder; its path is what the
  // scripted file dialog answers with.
  std::string ring = Ring(dir, "mine.tpk", {1, 2, 3});

  DialogsDecryptKey() {
    // Recipient entries 2 and 9, trustee entries 3 and 7; the last argument shows as the 1 in
    // "Trustees: 1/2".
    logic.SetEntries({Entry(2), Entry(9)}, {Entry(3), Entry(7)}, 1);
    // The caption becomes the dialog's window title.
    logic.caption = "Decrypt secret.tmr";
  }
};

TEST_F(DialogsDecryptKey, ShowsTheLogicAndClosesOnlyWhenTheChecksPass) {
  // The handler is registered before Run, which blocks until the dialog closes.
  WhenShown<DecryptKeyDialog>(
      [this](DecryptKeyDialog& shown) {
        EXPECT_EQ(Text(shown.windowTitle()), "Decrypt secret.tmr");
        EXPECT_EQ(Text(Child<QLabel>(shown, "RLabel")->text()), "Recipients: 2");
        EXPECT_EQ(Text(Child<QLabel>(shown, "TrLabel")->text()), "Trustees: 1/2");
        auto* keyIds = Child<QComboBox>(shown, "KeyIDCB");
        // Recipient entries fill KeyIDCB in the order they were given, and the first is selected.
        EXPECT_EQ(Items(*keyIds), QStringList({"-00000002", "-00000009"}));
        EXPECT_EQ(keyIds->currentIndex(), 0);
        EXPECT_TRUE(Child<QPushButton>(shown, "Decrypt2Btn")->isEnabled());
        // No ring has been loaded yet, so there is no public key to pick.
        EXPECT_EQ(Text(Child<QLabel>(shown, "Panel1")->text()), "No key ring selected");
        auto* field = Child<QLineEdit>(shown, "Password");
        EXPECT_EQ(shown.focusWidget(), field);

        // Refused: the dialog stays open.
        ui.ExpectMessage(app::MessageKind::Error, app::MessageId::NoPublicKeySelected, "No public key selected.");
        // The Decrypt1Btn check fails without a key: the scripted error is logged and the dialog
        // stays visible.
        Child<QPushButton>(shown, "Decrypt1Btn")->click();
        EXPECT_EQ(ui.log, std::vector<std::string>{"Error: No public key selected."});
        EXPECT_TRUE(shown.isVisible());

        // The scripted file dialog answers with the ring's path.
        ui.ExpectFileDialog("Select a key ring file to open", ring, dir.path().string());
        Child<QPushButton>(shown, "KRBtn")->click();
        EXPECT_EQ(ui.log.back(), "File: Select a key ring file to open");
        // Loading the ring fills PubKeyCB with each key's ID and name, and Panel1 with the key
        // count and file name.
        EXPECT_EQ(Text(Child<QLabel>(shown, "Panel1")->text()), "3 keys in mine.tpk");
        auto* keys = Child<QComboBox>(shown, "PubKeyCB");
        EXPECT_EQ(Items(*keys), QStringList({"-00000001 Key 1", "-00000002 Key 2", "-00000003 Key 3"}));
        EXPECT_EQ(keys->currentIndex(), 0);
        // Index 1 is key 2, which matches the first recipient entry, Entry(2).
        keys->setCurrentIndex(1);
        QTest::keyClicks(field, QStringLiteral("pass word"));
        // With a key and a password the checks pass, so this click closes the dialog and Run
        // returns true.
        Child<QPushButton>(shown, "Decrypt1Btn")->click();
      },
      "decrypt key dialog");
  EXPECT_TRUE(form.Run(logic));
  EXPECT_EQ(logic.decryptMode, container::DecryptMode::Recipient);
  // Entry 0 is chosen because the picked key 2 matches the first recipient entry.
  EXPECT_EQ(logic.SelectedEntry(), 0);
  EXPECT_EQ(logic.selectedKey.KeyID(), 2u);
  // The folder the ring was picked from is stored as the key folder.
  EXPECT_EQ(settings.KeyDir, dir.path().string());
  EXPECT_EQ(logic.password.str(), "pass word");
  // As in the password dialog, a successful close overwrites the field with x's.
  EXPECT_EQ(Text(Child<QLineEdit>(form, "Password")->text()), "xxxxxxxxxxxxxxx");
}

TEST_F(DialogsDecryptKey, EchoBoxReachesTheLogicAndCancelLeavesNoPassword) {
  WhenShown<DecryptKeyDialog>(
      [this](DecryptKeyDialog& shown) {
        auto* field = Child<QLineEdit>(shown, "Password");
        QTest::keyClicks(field, QStringLiteral("typed"));
        Child<QCheckBox>(shown, "CheckBox1")->click();
        // The box reaches the logic at once, not only when the dialog closes.
        EXPECT_FALSE(logic.echoAsterisks);
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
        Child<QCheckBox>(shown, "CheckBox1")->click();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        Child<QPushButton>(shown, "CancelBtn")->click();
      },
      "decrypt key dialog");
  EXPECT_FALSE(form.Run(logic));
  // Cancel leaves no password in the logic and an empty field.
  EXPECT_TRUE(logic.password.empty());
  EXPECT_EQ(Text(Child<QLineEdit>(form, "Password")->text()), "");
  // The log is empty, so Cancel raised no message and no file dialog.
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(DialogsDecryptKey, DefaultButtonFollowsTheFocusedGroupAndTrusteeDecryptCloses) {
  // With a default ring and key in the settings, the dialog loads the ring and preselects key 3,
  // index 2, on its own.
  settings.DefaultKeyRing = ring;
  settings.DefaultKeyID = "-00000003";
  WhenShown<DecryptKeyDialog>(
      [this](DecryptKeyDialog& shown) {
        // Focus changes take effect only in the active window, so the test waits for activation
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        auto* keys = Child<QComboBox>(shown, "PubKeyCB");
        EXPECT_EQ(keys->currentIndex(), 2);  // the default key
        // Index 0 is the first trustee entry, ID 3.
        EXPECT_EQ(Child<QComboBox>(shown, "TrustIDCB")->currentIndex(), 0);
        auto* decrypt1 = Child<QPushButton>(shown, "Decrypt1Btn");
        auto* decrypt2 = Child<QPushButton>(shown, "Decrypt2Btn");
        // Each step names the widget to focus and which decrypt button should then be the default.
        struct Step {
          const char* focus;
          bool default1;
          bool default2;
        };
        // The recipient combo makes Decrypt1Btn the default and the trustee combo makes
        // Decrypt2Btn the default; the password field clears both; returning to KeyIDCB shows the
        // switch works again. The logic's two flags must mirror the buttons.
        for (const Step step : {Step{"KeyIDCB", true, false}, Step{"TrustIDCB", false, true},
                                Step{"Password", false, false}, Step{"KeyIDCB", true, false}}) {
          SCOPED_TRACE(step.focus);
          // Focus moves only inside the active window; another test's window must not hold it.
          shown.activateWindow();
          // Activation and focus arrive through events, so each is awaited rather than read at
          // once.
          ASSERT_TRUE(tamrel::guitest::WaitFor([&] { return shown.isActiveWindow(); }, 5000));
          QWidget* target = Child<QWidget>(shown, step.focus);
          target->setFocus();
          ASSERT_TRUE(tamrel::guitest::WaitFor([&] { return target->hasFocus(); }, 5000));
          EXPECT_EQ(decrypt1->isDefault(), step.default1);
          EXPECT_EQ(decrypt2->isDefault(), step.default2);
          EXPECT_EQ(logic.recipientDecryptDefault, step.default1);
          EXPECT_EQ(logic.trusteeDecryptDefault, step.default2);
        }
        QTest::keyClicks(Child<QLineEdit>(shown, "Password"), QStringLiteral("trustee"));
        Child<QComboBox>(shown, "TrustIDCB")->setFocus();
        ASSERT_TRUE(tamrel::guitest::WaitFor([&] { return Child<QComboBox>(shown, "TrustIDCB")->hasFocus(); }, 5000));
        // keyClick sends Return straight to the field without moving focus, so TrustIDCB keeps
        // focus, Decrypt2Btn stays the default, and Return presses it.
        QTest::keyClick(Child<QLineEdit>(shown, "Password"), Qt::Key_Return);  // the default: Decrypt2Btn
      },
      "decrypt key dialog");
  EXPECT_TRUE(form.Run(logic));
  // The trustee button sets Trustee mode; entry 0 is trustee entry 3, which matches the
  // preselected key 3.
  EXPECT_EQ(logic.decryptMode, container::DecryptMode::Trustee);
  EXPECT_EQ(logic.SelectedEntry(), 0);
  EXPECT_EQ(logic.selectedKey.KeyID(), 3u);
  EXPECT_EQ(logic.password.str(), "trustee");
}

// ---- The destination folder chooser ----

struct DialogsDestination : ::testing::Test {
  // Declared first, so it is built before the constructor body moves the working directory and
  // destroyed after every other member.
  test::CurrentDirGuard restoreCwd;
  test::TempDir dir;
  QWidget mainWindow;
  // The main window is the parent handed to the interaction layer.
  GuiInteraction ui{&mainWindow};
  // The folder as a QString, for comparing with the dialog's own paths.
  QString root = QString::fromStdString(dir.path().string());

  DialogsDestination() {
    // Two real subfolders for the later tests to type or navigate into.
    for (const char* name : {"beta", "alpha"}) fs::create_directory(dir / name);
    // Moving the working directory away from the test folder means a chooser that changed it would
    // show up as a difference at the end.
    fs::current_path(fs::temp_directory_path());
  }
};

TEST_F(DialogsDestination, OpensInTheGivenFolderAndOkTakesItWithoutChangingTheWorkingDirectory) {
  const fs::path cwd = fs::current_path();
  // The chooser is matched by object name through the predicate form of WhenShown.
  WhenShown([](QWidget* w) { return w->objectName() == QLatin1String("DestDirForm"); },
            [this](QWidget* w) {
              auto& shown = *qobject_cast<QFileDialog*>(w);
              EXPECT_EQ(Text(shown.windowTitle()), "Select Destination Directory");
              EXPECT_EQ(shown.fileMode(), QFileDialog::Directory);
              // The chooser opens in the folder passed to ChooseDestination.
              EXPECT_EQ(Text(shown.directory().absolutePath()), Text(root));
              // A new folder can be made from the dialog.
              auto* newFolder = shown.findChild<QAbstractButton*>(QStringLiteral("newFolderButton"));
              // The button is a child widget of the dialog; ASSERT stops the handler if the dialog
              // has none.
              ASSERT_NE(newFolder, nullptr);
              EXPECT_TRUE(newFolder->isEnabled());
              static_cast<QDialog&>(shown).accept();
            },
            "destination dialog");
  const container::DestinationReply reply = ui.ChooseDestination(dir.path().string());
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.directory, dir.path().string());
  // Choosing a folder must leave the process's working directory where the fixture put it.
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(DialogsDestination, ATypedPathIsTaken) {
  WhenShown([](QWidget* w) { return w->objectName() == QLatin1String("DestDirForm"); },
            [this](QWidget* w) {
              auto& shown = *qobject_cast<QFileDialog*>(w);
              auto* typed = shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
              ASSERT_NE(typed, nullptr);
              // A full path typed into the name field is taken instead of the folder being shown.
              typed->setText(root + QStringLiteral("/beta"));
              static_cast<QDialog&>(shown).accept();
            },
            "destination dialog");
  const container::DestinationReply reply = ui.ChooseDestination(dir.path().string());
  EXPECT_TRUE(reply.ok);
  // The reply carries the typed subfolder, not the folder the dialog opened in.
  EXPECT_EQ(reply.directory, (dir / "beta").string());
}

TEST_F(DialogsDestination, AMissingFolderOpensItsNearestParentAndCancelReportsWhereTheUserWas) {
  WhenShown([](QWidget* w) { return w->objectName() == QLatin1String("DestDirForm"); },
            [this](QWidget* w) {
              auto& shown = *qobject_cast<QFileDialog*>(w);
              // Neither "gone" nor "deeper" exists, so the chooser opens two levels up, at the
              // nearest existing folder.
              EXPECT_EQ(Text(shown.directory().absolutePath()), Text(root));
              shown.setDirectory(root + QStringLiteral("/alpha"));
              // The user moves into alpha and then presses Esc.
              QTest::keyClick(&shown, Qt::Key_Escape);
            },
            "destination dialog");
  const container::DestinationReply reply = ui.ChooseDestination((dir / "gone" / "deeper").string());
  EXPECT_FALSE(reply.ok);
  // A cancelled reply is not ok, yet it still names the folder the user had reached, alpha.
  EXPECT_EQ(reply.directory, (dir / "alpha").string());
}

// The input alternates caption and pattern, separated by '|'. In the output each caption gets its
// patterns in parentheses, with ';' turned into spaces and an upper-case copy of each, so
// *.tmr;*.p01 becomes *.tmr *.p01 *.TMR *.P01. Armor text is inserted after the container filter,
// and *.* becomes *.
TEST(DialogsFilters, ContainerAndTextDialogsOfferArmorTextAndAllFilesKeyRingsAllFiles) {
  EXPECT_EQ(
      GuiInteraction::DialogFilters("Tamrel files (*.tmr,*.p01)|*.tmr;*.p01|All files (*.*)|*.*"),
      (QStringList{QStringLiteral("Tamrel files (*.tmr,*.p01) (*.tmr *.p01 *.TMR *.P01)"),
                   QStringLiteral("Armor text (*.asc *.txt *.ASC *.TXT)"), QStringLiteral("All files (*.*) (*)")}));
  // A trailing empty entry yields no caption of its own; the key ring list gets "All files (*)"
  // added and no Armor text.
  EXPECT_EQ(GuiInteraction::DialogFilters("Key ring files (*.tpk)|*.tpk|"),
            (QStringList{QStringLiteral("Key ring files (*.tpk) (*.tpk *.TPK)"), QStringLiteral("All files (*)")}));
}

// ---- ByteProgressDialog and BigNumProgressDialog ----

struct DialogsProgress : ::testing::Test {
  QWidget mainWindow;
  // The window is shown so that its enabled state can be checked while progress runs.
  DialogsProgress() { mainWindow.show(); }

  // A click that only arrives when the work lets pending events run.
  static void ClickLater(QPushButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }
};

TEST_F(DialogsProgress, GaugeShowsItsMetersAndCancelClosesItAtOnce) {
  ByteProgressDialog byteWindow(&mainWindow);  // owned by the main window, as in the program
  {
    // Constructing the progress object shows the window and disables the main window until the
    // scope ends.
    ByteProgress progress(byteWindow, &mainWindow, "Decrypting from secret.tmr");
    EXPECT_TRUE(byteWindow.isVisible());
    EXPECT_TRUE(byteWindow.isEnabled());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(Text(byteWindow.windowTitle()), "Decrypting from secret.tmr");
    EXPECT_EQ(Text(Child<QLabel>(byteWindow, "Panel1")->text()), "");
    progress.SetDetail("readme.txt");
    // 40 shows as 40%, while 250 shows as 100%: a value above the top stops at full.
    progress.SetMeters(40, 250);
    EXPECT_EQ(Text(Child<QLabel>(byteWindow, "Panel1")->text()), "readme.txt");
    EXPECT_EQ(Text(Child<QProgressBar>(byteWindow, "meter1")->text()), "40%");
    EXPECT_EQ(Text(Child<QProgressBar>(byteWindow, "meter2")->text()), "100%");
    EXPECT_FALSE(progress.CancelRequested());

    // The click waits in the queue until CancelRequested runs the events.
    ClickLater(Child<QPushButton>(byteWindow, "BitBtn1"));
    EXPECT_TRUE(progress.CancelRequested());
    // A byte gauge closes at once on Cancel and re-enables the main window, before the progress
    // object is destroyed.
    EXPECT_FALSE(byteWindow.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
  }
  // Leaving the scope after an early close keeps the main window enabled.
  EXPECT_TRUE(mainWindow.isEnabled());

  // The next run starts afresh.
  ByteProgress again(byteWindow, &mainWindow, "Hashing");
  EXPECT_FALSE(again.CancelRequested());
  EXPECT_EQ(Text(Child<QProgressBar>(byteWindow, "meter1")->text()), "0%");
  EXPECT_EQ(Text(Child<QLabel>(byteWindow, "Panel1")->text()), "");
}

TEST_F(DialogsProgress, BigNumCancelOnlyRequestsAndTheWindowStaysUntilTheWorkEnds) {
  BigNumProgressDialog dhForm(&mainWindow);
  {
    // The second string goes into Panel1 as the detail line.
    BigNumProgress progress(dhForm, &mainWindow, "Decrypting private session key", "Public Key ID = -00000002");
    EXPECT_TRUE(dhForm.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(Text(dhForm.windowTitle()), "Decrypting private session key");
    EXPECT_EQ(Text(Child<QLabel>(dhForm, "Panel1")->text()), "Public Key ID = -00000002");
    // 130 shows as 100%, so values above the top stop at full here too.
    progress.SetMeter(130);
    EXPECT_EQ(Text(Child<QProgressBar>(dhForm, "DHMeter")->text()), "100%");
    EXPECT_FALSE(progress.CancelRequested());

    ClickLater(Child<QPushButton>(dhForm, "BitBtn1"));
    EXPECT_TRUE(progress.CancelRequested());
    // Unlike the byte gauge, Cancel only records the request: the window stays up and the main
    // window stays disabled until the work ends.
    EXPECT_TRUE(dhForm.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
  }
  // Destroying the progress object is what hides this window and re-enables the main window.
  EXPECT_FALSE(dhForm.isVisible());
  EXPECT_TRUE(mainWindow.isEnabled());

  BigNumProgress again(dhForm, &mainWindow, "Decrypting trustee key share", "Public Key ID = -00000003");
  EXPECT_FALSE(again.CancelRequested());
  // A new run starts with the meter back at zero and no cancel request pending.
  EXPECT_EQ(Text(Child<QProgressBar>(dhForm, "DHMeter")->text()), "0%");
}

}  // namespace
}  // namespace tamrel::gui
