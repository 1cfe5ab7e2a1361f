// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start and end in the real windows: the main window as it first shows, the
// configuration dialog and the settings written on close, the save question on close, the
// minimised start and a second start handing over to the running copy.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QTabBar>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "gui/ConfigurationDialog.h"
#include "gui/DecryptPageWidget.h"
#include "gui/KeySelectionDialog.h"
#include "gui/SingleInstance.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

using StartAndCloseTest = ProgramFixture;

// Start() runs without a settings file written first, so every value checked here is a first-start
// default: the title, the three tabs in order, the decrypt label and each button's caption, tool
// tip and enabled flag.
TEST_F(StartAndCloseTest, TheMainWindowShowsItsPagesAndInitialStates) {
  Start();
  EXPECT_EQ(form->windowTitle().toStdString(), "Tamrel 3 Decryption Module 1.01");
  ASSERT_EQ(form->PageControl()->count(), 3);
  EXPECT_EQ(form->PageControl()->tabText(0).toStdString(), "Decrypt");
  EXPECT_EQ(form->PageControl()->tabText(1).toStdString(), "Keys");
  EXPECT_EQ(form->PageControl()->tabText(2).toStdString(), "Editor");
  EXPECT_EQ(Text("DecryptLabel"), "No file selected");
  // In the table below, only the buttons that need no open container or key ring start enabled:
  // the two Open buttons, Configure, Default and New.
  struct ButtonState {
    const char* name;
    const char* caption;
    const char* hint;
    bool enabled;
  };
  for (const ButtonState& b : std::initializer_list<ButtonState>{
           {"DecryptOpenBtn", "Open", "Load source to decrypt", true},
           {"DecryptSelectBtn", "Select All", "Select all files for decryption", false},
           {"DecryptDecryptBtn", "Decrypt", "Decrypt selected files", false},
           {"DecryptCloseBtn", "Close", "Cancel decryption", false},
           {"MainConfigBtn", "Configure", "Configure Tamrel", true},
           {"KeyRingOpenBtn", "Open", "Open a key ring", true},
           {"KeyRingCloseBtn", "Close", "Close current key ring", false},
           {"KeyRingDefaultBtn", "Default", "Open default key ring", true},
           {"KeyRingNewBtn", "New", "Create a new key ring", true},
           {"KeyFromEditorBtn", "Import", "Add new keys from editor", false},
           {"KeyToEditorBtn", "Export", "Copy selected keys to editor", false},
           {"KeyDeleteBtn", "Delete", "Delete selected keys", false},
           {"KeyVerifyBtn", "Verify", "Verify signature with selected key", false},
       }) {
    auto* button = Find<QAbstractButton>(b.name);
    // ASSERT ends the test at a missing button, because the three checks below dereference it.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), b.caption) << b.name;
    EXPECT_EQ(button->toolTip().toStdString(), b.hint) << b.name;
    EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
  }
  // Tabs share the page's width in three.
  const int expected = (form->PageControl()->currentWidget()->width() - 10) / 3;
  // Worked example: a page 610 pixels wide gives (610 - 10) / 3 = 200, so a first tab from 199 to
  // 201 pixels wide passes.
  EXPECT_NEAR(form->PageControl()->tabBar()->tabRect(0).width(), expected, 1);
}

TEST_F(StartAndCloseTest, RadioGroupsComeFromTheSettingsAndGoBackOnClose) {
  // The file is written before Start() so the groups have to take their indexes from it;
  // Signature=1 matches no group checked here, yet it must still be in the file after the close.
  test::WriteFileBytes(settingsFile,
                       "[Tamrel Options]\r\nSaveOptions=true\r\nDecryptSource=2\r\nDecryptTarget=1\r\nSignature=1\r\n");
  Start();
  EXPECT_EQ(form->DecryptPageView()->SourceGroup()->ItemIndex(), 2);
  EXPECT_EQ(form->DecryptPageView()->TargetGroup()->ItemIndex(), 1);
  form->DecryptPageView()->TargetGroup()->SetItemIndex(0);
  // The file is read only after an accepted close, because that is when the settings are written
  // back.
  ASSERT_TRUE(form->close());
  const std::string written = test::ReadFileBytes(settingsFile);
  EXPECT_NE(written.find("DecryptSource=2"), std::string::npos);
  EXPECT_NE(written.find("DecryptTarget=0"), std::string::npos);
  EXPECT_NE(written.find("Signature=1"), std::string::npos);
  // Destroys the closed window here, inside the test body.
  form.reset();
}

TEST_F(StartAndCloseTest, ConfigurationSelectAndClearReachTheSettingsFileOnClose) {
  forge::WriteKeyRingFile(dir / "friends.tpk",
                          {forge::SyntheticRecord("Ann", 0, 0xA1), forge::SyntheticRecord("Bob", 1, 0xB2)});
  Start();
  std::string panelAfterSelect;
  // Starts non-empty so that a handler that never ran cannot pass for a cleared panel.
  std::string panelAfterClear = "not cleared";
  WhenShown<gui::ConfigurationDialog>(
      [&](gui::ConfigurationDialog& config) {
        // Registered inside the configuration handler, so it waits for the key selection dialog
        // that the configuration's BitBtn1 opens.
        WhenShown<gui::KeySelectionDialog>(
            [&](gui::KeySelectionDialog& select) {
              EXPECT_EQ(select.windowTitle().toStdString(), "Select default public key");
              // The file answer is queued before the selection dialog's BitBtn1, which asks for
              // the key ring to load.
              ChooseFileNext(dir / "friends.tpk");
              PressIn(select, "BitBtn1");
              auto* keys = select.findChild<QComboBox*>(QStringLiteral("KeyRingCB"));
              // friends.tpk holds two records, so index 1 is Bob, with key ID 0xB2.
              EXPECT_EQ(keys->count(), 2);
              keys->setCurrentIndex(1);
              PressIn(select, "BitBtn2");
            },
            "key selection dialog");
        PressIn(config, "BitBtn1");
        // The panel is read while the dialog is still open; the result is checked only after
        // Press("MainConfigBtn") returns.
        panelAfterSelect = config.findChild<QLabel*>(QStringLiteral("KIDPanel"))->text().toStdString();
        PressIn(config, "BitBtn4");
        panelAfterClear = config.findChild<QLabel*>(QStringLiteral("KIDPanel"))->text().toStdString();
        config.findChild<QCheckBox*>(QStringLiteral("StartDir"))->setChecked(true);
        PressIn(config, "BitBtn2");
      },
      "configuration dialog");
  Press("MainConfigBtn");
  EXPECT_EQ(panelAfterSelect, "+000000B2");
  EXPECT_EQ(panelAfterClear, "");
  EXPECT_TRUE(form->Settings().DirStart);
  EXPECT_EQ(form->Settings().DefaultKeyID, "");
  ASSERT_TRUE(form->close());
  const std::string written = test::ReadFileBytes(settingsFile);
  EXPECT_NE(written.find("DirStart=true"), std::string::npos) << written;
  // The search includes the leading newline so that it only matches the key at the start of a
  // line.
  const std::size_t key = written.find("\nDefaultKeyID=");
  ASSERT_NE(key, std::string::npos) << written;
  // "\nDefaultKeyID=" is 14 characters long, so written[key + 14] is the first byte of the value;
  // a line end there means the key was written with an empty value.
  EXPECT_TRUE(written[key + 14] == '\r' || written[key + 14] == '\n') << written;
  form.reset();
}

TEST_F(StartAndCloseTest, CloseAsksAboutChangedTextCancelKeepsTheWindowNoDiscardsYesSaves) {
  Start();
  form->EditorText().SetText("changed text");
  form->EditorText().SetModified(true);
  // The flag is set again after EditorChanged(), so it holds when close() runs, whatever
  // EditorChanged() leaves behind.
  form->EditorPage()->EditorChanged();
  form->EditorText().SetModified(true);
  const std::string question = "The text in the editor has changed.\nDo you want to save the changes?";

  AnswerMessage(question, QMessageBox::Cancel);
  // Cancel refuses the close, and no settings file is written, so the settings are written only
  // when a close is accepted.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(std::filesystem::exists(settingsFile));

  AnswerMessage(question, QMessageBox::Yes);
  // Yes opens a save dialog, and this queued answer names its file; the saved text ends in CR LF
  // even though none was typed.
  ChooseFileNext(dir / "saved.txt");
  EXPECT_TRUE(form->close());
  EXPECT_EQ(test::ReadFileBytes(dir / "saved.txt"), "changed text\r\n");
  EXPECT_TRUE(std::filesystem::exists(settingsFile));
}

TEST_F(StartAndCloseTest, CloseWithNoDiscardsTheText) {
  Start();
  form->EditorText().SetText("changed text");
  form->EditorPage()->EditorChanged();
  form->EditorText().SetModified(true);
  AnswerMessage("The text in the editor has changed.\nDo you want to save the changes?", QMessageBox::No);
  // No accepts the close without saving, so no text file appears beside the settings.
  EXPECT_TRUE(form->close());
  // Only the settings and the window's place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  // Besides the two entries counted in dir, the window's state file must exist.
  EXPECT_TRUE(std::filesystem::exists(form->WindowStateFile()));
}

TEST_F(StartAndCloseTest, AMinimisedStartShowsTheWindowThenMinimisesItOnce) {
  Start({}, gui::LaunchState::Minimized);
  // WaitFor polls, because the window becomes minimised only after events have run.
  ASSERT_TRUE(WaitFor([&] { return form->isMinimized(); }));
  form->BringToFront();
  QApplication::processEvents();
  // onActivated() after BringToFront() must leave the window restored, so the minimised start is
  // not applied a second time.
  form->onActivated();
  EXPECT_FALSE(form->isMinimized());
}

// The program binary is run a second time against a window started inside this test process.
struct SecondStart : ProgramFixture {
  std::unique_ptr<gui::SingleInstance> first;

  // The window under test answers later starts, as main() wires it.
  void StartFirst() {
    Start();
    // The key comes from the settings file path, which is the same path the second process gets
    // through TAMREL_SETTINGS.
    first = std::make_unique<gui::SingleInstance>(gui::SingleInstance::KeyFor(settingsFile));
    // This copy is the first, so the claim must succeed.
    ASSERT_TRUE(first->Claim());
    QObject::connect(first.get(), &gui::SingleInstance::Activated, form.get(), &gui::MainWindow::BringToFront);
    QObject::connect(first.get(), &gui::SingleInstance::OpenRequested, form.get(),
                     &gui::MainWindow::OpenFromAnotherStart);
  }

  // Runs the program again with these arguments in this working directory; it must end at once.
  void RunSecond(const QStringList& arguments, const std::filesystem::path& workDir) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAMREL_SETTINGS"), QString::fromStdString(settingsFile.string()));
    // The offscreen platform means the second process needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(workDir.string()));
    second.start(QStringLiteral(TAMREL_GUI_PATH), arguments);
    // Allows up to 30000 ms; the second copy has to exit by itself after handing over instead of
    // staying up.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Exit code 0 means the handover counts as success and not as an error.
    EXPECT_EQ(second.exitCode(), 0);
  }

  // Two files per container, which is the count the tests wait for in DecryptListBox.
  static std::filesystem::path Container(const std::filesystem::path& path) { return WriteSmallContainer(path, 2); }
};

TEST_F(SecondStart, BringsTheRunningCopyToTheFrontAndEnds) {
  StartFirst();
  form->showMinimized();
  ASSERT_TRUE(form->isMinimized());
  RunSecond({}, dir.path());
  // The window is restored by the Activated signal from the second start, which is connected to
  // BringToFront.
  EXPECT_TRUE(WaitFor([&] { return !form->isMinimized(); }));
  EXPECT_FALSE(std::filesystem::exists(settingsFile));  // the second copy wrote nothing
}

TEST_F(SecondStart, HandsItsFileToTheRunningCopyWhichOpensItOnTheDecryptPage) {
  // A name relative to the second start's own working directory, in UTF-8.
  const std::filesystem::path container = Container(dir / "in" /
                                                    "Gr\xC3\xBC\xC3\x9F"
                                                    "e \xE2\x9C\x93.tmr");
  StartFirst();
  form->PageControl()->setCurrentWidget(form->EditorPage());
  form->DecryptPageView()->SourceGroup()->SetItemIndex(2);
  // "--" makes the next argument a file name even if it starts with '-'; the name is only the file
  // name, relative to the second process's working directory.
  RunSecond({QString::fromUtf8("--"), QString::fromStdString(container.filename().string())}, container.parent_path());
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
  EXPECT_EQ(form->PageControl()->currentWidget(), form->DecryptPageView());
  // The running copy opened the full path, not the bare name resolved against its own directory.
  EXPECT_EQ(form->DecryptLogic().Open()->path, container);
  EXPECT_EQ(Text("DecryptLabel"), "2 files in Grüße ✓.tmr");
}

TEST_F(SecondStart, AFileArrivingWhileADialogIsOpenWaitsForIt) {
  const std::filesystem::path container = Container(dir / "box.tmr");
  StartFirst();
  bool openedMeanwhile = true;
  WhenShown<QMessageBox>(
      [&](QMessageBox& box) {
        // Called directly while the modal box is open, in the same way the OpenRequested signal
        // from a second start would call it.
        form->OpenFromAnotherStart(QByteArray::fromStdString(container.string()));
        QTest::qWait(500);
        // After 500 ms of events the table is still empty, so the open waits for the box.
        openedMeanwhile = Rows("DecryptListBox") != 0;
        box.accept();
      },
      "message box");
  // Blocks until the handler accepts the box.
  QMessageBox::information(form.get(), QStringLiteral("Busy"), QStringLiteral("A question of the user's"));
  EXPECT_FALSE(openedMeanwhile);
  // Once the box is closed, the deferred open fills the table with the container's two files.
  EXPECT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
}

}  // namespace
}  // namespace tamrel::guitest
