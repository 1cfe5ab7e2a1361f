// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt page end to end in the real windows: a container named on the command line,
// the password, decrypt key and destination dialogs, the targets, both progress windows'
// Cancel buttons.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "gui/DecryptKeyDialog.h"
#include "gui/DecryptPageWidget.h"
#include "gui/KeySelectionDialog.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"
#include "sign/SignTestKeys.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

// Builds a text file whose short name equals its long name, with its bytes, CRLFs included, copied
// as they are.
forge::ForgeFile TextFile(const std::string& name, const std::string& text) {
  forge::ForgeFile file;
  file.longName = name;
  file.shortName = name;
  file.content.assign(text.begin(), text.end());
  return file;
}

struct DecryptWindowTest : ProgramFixture {
  std::filesystem::path out = dir / "out";

  void SetUp() override { std::filesystem::create_directories(out); }

  // Forges a format-7 container of two text files under the password "secret". It writes the
  // container under dir/in, away from the out directory the tests inspect, and returns its path.
  std::filesystem::path PasswordContainer() {
    forge::ContainerOptions options;
    options.formatCode = 7;
    options.password = "secret";
    options.files = {TextFile("first.txt", "one\r\ntwo\r\n"), TextFile("second.txt", "second file\r\n")};
    const std::filesystem::path path = dir / "in" / "box.tmr";
    std::filesystem::create_directories(path.parent_path());
    forge::WriteBinaryFile(path, forge::ForgeContainer(options));
    return path;
  }

  // Starts with a container for this one recipient on the command line; the key's ring is the
  // default key ring, so the decrypt key dialog opens on the key.
  void StartWithPublicKeyContainer(const forge::ForgedKey& key, std::uint8_t formatCode, forge::ForgeFile file) {
    // The key ring holds only this key.
    forge::WriteKeyRingFile(dir / "mine.tpk", {key.record});
    // The settings file is written before Start, naming the ring and the key's ID as the defaults
    // the program starts with.
    test::WriteFileBytes(settingsFile, "[Tamrel Options]\r\nDefaultKeyRing=" + (dir / "mine.tpk").string() +
                                           "\r\nDefaultKeyID=" + keys::KeyIdString(key.record) + "\r\n");
    forge::ContainerOptions options;
    options.formatCode = formatCode;
    options.recipients = {key.record};
    options.files = {std::move(file)};
    const std::filesystem::path container = dir / "public.tmr";
    forge::WriteBinaryFile(container, forge::ForgeContainer(options));
    Start({QString::fromStdString(container.string())});
    // Waits until the single file is listed; a failed wait ends the test.
    ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 1; }));
  }

  void AnswerPassword(const char* password) {
    WhenShown<gui::PasswordDialog>(
        [password](gui::PasswordDialog& dialog) {
          TypeIn(dialog, "Password", QString::fromLatin1(password));
          PressIn(dialog, "OKBtn");
        },
        "password dialog");
  }

  // Matches the destination dialog by its object name DestDirForm, points it at the given
  // directory and accepts it.
  void AnswerDestination(const std::filesystem::path& directory) {
    WhenShown([](QWidget* w) { return w->objectName() == QLatin1String("DestDirForm"); },
              [directory](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                dialog->setDirectory(QString::fromStdString(directory.string()));
                static_cast<QDialog*>(dialog)->accept();
              },
              "destination dialog");
  }

  // Selects exactly one row of the decrypt list, by zero-based index.
  void SelectLine(int row) { SelectRows("DecryptListBox", {row}); }
};

TEST_F(DecryptWindowTest, ContainerOnTheCommandLineIsListedAndDecryptedIntoTheChosenDirectory) {
  const std::filesystem::path container = PasswordContainer();
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
  EXPECT_EQ(Text("DecryptLabel"), "2 files in box.tmr");
  // Page 0 is the Decrypt page.
  EXPECT_EQ(form->PageControl()->currentIndex(), 0);

  // Every answer is queued before the Decrypt press that opens its dialog. The summary's count of
  // 2 shows that both lines were decrypted.
  Press("DecryptSelectBtn");
  AnswerPassword("secret");
  AnswerDestination(out);
  AnswerMessage("2 files decrypted.");
  Press("DecryptDecryptBtn");

  EXPECT_EQ(test::ReadFileBytes(out / "first.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(test::ReadFileBytes(out / "second.txt"), "second file\r\n");
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(DecryptWindowTest, ATmrFileDroppedOnTheWindowOpensOnTheDecryptPage) {
  const std::filesystem::path container = PasswordContainer();
  Start();
  // The test starts on another page, so the drop is seen to switch back to Decrypt.
  form->PageControl()->setCurrentIndex(1);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(container.string()))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  // Qt delivers drops only to a widget that accepted the drag enter, so this acceptance is the
  // precondition for the drop below.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_EQ(form->PageControl()->currentIndex(), 0);
  EXPECT_EQ(Text("DecryptLabel"), "2 files in box.tmr");
  EXPECT_EQ(Rows("DecryptListBox"), 2);
}

TEST_F(DecryptWindowTest, AMissingCommandLineContainerIsReportedAndTheProgramGoesOn) {
  // The message answer is queued before Start because the error is shown while the program starts.
  AnswerMessage("Error opening nothing.tmr");
  Start({QString::fromStdString((dir / "nothing.tmr").string())});
  // The label falls back to "No file selected", the list stays empty, and the program keeps
  // running.
  ASSERT_TRUE(WaitFor([&] { return Text("DecryptLabel") == "No file selected"; }));
  EXPECT_EQ(Rows("DecryptListBox"), 0);
}

TEST_F(DecryptWindowTest, OneFileGoesIntoTheEditorAndAnotherOntoTheClipboard) {
  const std::filesystem::path container = PasswordContainer();
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));

  // In the target group, index 1 sends the selected file to the editor and index 2 sends it to the
  // clipboard.
  form->DecryptPageView()->TargetGroup()->SetItemIndex(1);
  SelectLine(0);
  AnswerPassword("secret");
  AnswerMessage("first.txt decrypted into editor.");
  Press("DecryptDecryptBtn");
  // Each line of the file one paragraph; the final line break starts no empty one.
  EXPECT_EQ(form->EditorText().Text("\n"), "one\ntwo");
  // The editor widget shows the same two lines as the editor text.
  EXPECT_EQ(form->EditorPage()->Editor()->toPlainText().toStdString(), "one\ntwo");
  // EditorPanel3 shows the name of the decrypted file.
  EXPECT_EQ(Text("EditorPanel3"), "first.txt");

  form->DecryptPageView()->TargetGroup()->SetItemIndex(2);
  SelectLine(1);
  AnswerMessage("second.txt decrypted onto clipboard.");  // the session key is known by now
  Press("DecryptDecryptBtn");
  // The clipboard gets the text without its final CRLF.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "second file");
}

TEST_F(DecryptWindowTest, DecryptingIntoTheEditorFirstAsksAboutItsUnsavedText) {
  const std::filesystem::path container = PasswordContainer();
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
  // Puts unsaved text in the editor and flags it as modified, so decrypting into the editor first
  // asks the save question.
  form->EditorText().SetText("my unsaved notes");
  form->EditorPage()->EditorChanged();
  form->EditorText().SetModified(true);
  form->DecryptPageView()->TargetGroup()->SetItemIndex(1);
  SelectLine(0);
  const std::string question = "The text in the editor has changed.\nDo you want to save the changes?";

  // Cancel: nothing is asked for and nothing decrypted.
  AnswerMessage(question, QMessageBox::Cancel);
  Press("DecryptDecryptBtn");
  EXPECT_EQ(form->EditorText().Text(), "my unsaved notes");
  EXPECT_TRUE(form->EditorText().Modified());

  // Yes saves the notes first, then the file replaces them.
  AnswerMessages({{question, QMessageBox::Yes}, {"first.txt decrypted into editor."}});
  // Yes opens a save file dialog, answered here with notes.txt. The password is asked only after
  // the save.
  ChooseFileNext(dir / "notes.txt");
  AnswerPassword("secret");
  Press("DecryptDecryptBtn");
  // The saved notes end with CRLF.
  EXPECT_EQ(test::ReadFileBytes(dir / "notes.txt"), "my unsaved notes\r\n");
  EXPECT_EQ(form->EditorText().Text("\n"), "one\ntwo");

  // No lets the file replace them unsaved (the session key is known by now).
  form->EditorText().SetText("more notes");
  form->EditorPage()->EditorChanged();
  form->EditorText().SetModified(true);
  AnswerMessages({{question, QMessageBox::No}, {"first.txt decrypted into editor."}});
  Press("DecryptDecryptBtn");
  EXPECT_EQ(form->EditorText().Text("\n"), "one\ntwo");
  // The No answer leaves notes.txt as the earlier save wrote it.
  EXPECT_EQ(test::ReadFileBytes(dir / "notes.txt"), "my unsaved notes\r\n");
}

TEST_F(DecryptWindowTest, EnterKeepsAnExistingFileRatherThanReplacingIt) {
  const std::filesystem::path container = PasswordContainer();
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
  test::WriteFileBytes(out / "first.txt", "my edits");
  SelectLine(0);
  AnswerPassword("secret");
  AnswerDestination(out);
  // The overwrite question is answered No, so the existing file is kept and the summary counts no
  // file.
  AnswerMessages({{"first.txt already exists.  Overwrite?", QMessageBox::No, true}, {"0 files decrypted."}});
  Press("DecryptDecryptBtn");
  EXPECT_EQ(test::ReadFileBytes(out / "first.txt"), "my edits");
}

TEST_F(DecryptWindowTest, AWrongPasswordIsToldThenMayBeTypedAgain) {
  const std::filesystem::path container = PasswordContainer();
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
  SelectLine(0);
  // The handler types the wrong password, then queues a second password answer before pressing OK.
  // The dialog that opens again after the "Password is incorrect" message is answered with
  // "secret".
  WhenShown<gui::PasswordDialog>(
      [this](gui::PasswordDialog& dialog) {
        TypeIn(dialog, "Password", QStringLiteral("wrong"));
        AnswerPassword("secret");
        PressIn(dialog, "OKBtn");
      },
      "password dialog");
  AnswerDestination(out);
  AnswerMessages({{"Password is incorrect"}, {"1 file decrypted."}});
  Press("DecryptDecryptBtn");
  EXPECT_EQ(test::ReadFileBytes(out / "first.txt"), "one\r\ntwo\r\n");
}

TEST_F(DecryptWindowTest, TheSignersOwnKeyIsOfferedWhenTheDefaultKeyRingHoldsIt) {
  const std::string plaintext = "one\r\ntwo\r\n";
  const forge::SignaturePair pair = forge::SignBytes(test::SignerKey(), plaintext, 8);
  forge::ContainerOptions options;
  options.formatCode = 7;
  options.files = {TextFile("first.txt", plaintext)};
  // The signature names signer key ID 0051A7ED, which the verify question quotes.
  options.signature = forge::ForgeSignature{0, 0x0051A7EDu, pair.r, pair.s};
  forge::WriteBinaryFile(dir / "signed.tmr", forge::ForgeContainer(options));
  // The default key is another one of the same ring.
  forge::WriteKeyRingFile(dir / "mine.tpk", {test::SignerKey().record, test::OtherKey().record});
  // The default key ID is the other key of the ring, not the signer's.
  test::WriteFileBytes(settingsFile, "[Tamrel Options]\r\nDefaultKeyRing=" + (dir / "mine.tpk").string() +
                                         "\r\nDefaultKeyID=-0BADBEEF\r\n");
  Start({QString::fromStdString((dir / "signed.tmr").string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 1; }));
  AnswerPassword("secret");

  std::string offered;
  WhenShown<gui::KeySelectionDialog>(
      [&](gui::KeySelectionDialog& dialog) {
        // Records the key the selection dialog shows preselected, then presses OK.
        offered = dialog.findChild<QComboBox*>(QStringLiteral("KeyRingCB"))->currentText().toStdString();
        PressIn(dialog, "BitBtn2");
      },
      "signer's key selection");
  AnswerDestination(out);
  AnswerMessages(
      {{"Plaintext was signed with public key -0051A7ED.\nWould you like to verify the signature?", QMessageBox::Yes},
       {"1 file decrypted."},
       {"VERIFIED: Signature is authentic."}});
  Press("DecryptSelectBtn");
  Press("DecryptDecryptBtn");
  // The dialog offered the signer's key, not the default key ID set in the settings.
  EXPECT_EQ(offered, "-0051A7ED Sam Signer <sam@x>");
}

TEST_F(DecryptWindowTest, APublicKeyContainerIsOpenedThroughTheDecryptKeyDialog) {
  const forge::ForgedKey& key = test::OtherKey();  // "-0BADBEEF", password "olga's pw"
  // Format code 11 with a recipient key and no password makes a public-key container.
  StartWithPublicKeyContainer(key, 11, TextFile("letter.txt", "for Olga\r\n"));

  WhenShown<gui::DecryptKeyDialog>(
      [](gui::DecryptKeyDialog& dialog) {
        auto* keys = dialog.findChild<QComboBox*>(QStringLiteral("PubKeyCB"));
        // The dialog opens on the default key.
        EXPECT_EQ(keys->currentText().left(9).toStdString(), "-0BADBEEF");
        TypeIn(dialog, "Password", QStringLiteral("olga's pw"));
        PressIn(dialog, "Decrypt1Btn");
      },
      "decrypt key dialog");
  AnswerDestination(out);
  AnswerMessage("1 file decrypted.");
  Press("DecryptSelectBtn");
  Press("DecryptDecryptBtn");
  EXPECT_EQ(test::ReadFileBytes(out / "letter.txt"), "for Olga\r\n");
}

TEST_F(DecryptWindowTest, CancelInTheDecryptionProgressWindowStopsAtOnceAndLeavesNoFile) {
  forge::ContainerOptions options;
  options.formatCode = 5;
  forge::ForgeFile big;
  big.longName = "big.bin";
  big.shortName = "BIG.BIN";
  big.method = 0;
  big.generator = forge::PseudoRandomContent(7);
  big.generatedSize = 24u << 20;
  options.files = {big};
  const std::filesystem::path container = dir / "big.tmr";
  forge::ForgeContainerToDisk(options, container);
  Start({QString::fromStdString(container.string())});
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 1; }));

  AnswerPassword("secret");
  AnswerDestination(out);
  bool mainWindowEnabledAfterCancel = false;
  WhenShown<gui::ByteProgressDialog>(
      [&](gui::ByteProgressDialog& byteWindow) {
        PressIn(byteWindow, "BitBtn1");
        // The window hides at once on Cancel, and the main window is enabled again while the
        // handler still runs.
        EXPECT_FALSE(byteWindow.isVisible());
        mainWindowEnabledAfterCancel = form->isEnabled();
      },
      "decryption progress window");
  AnswerMessage("0 files decrypted.\nDecryption was cancelled.");
  Press("DecryptSelectBtn");
  Press("DecryptDecryptBtn");
  EXPECT_TRUE(mainWindowEnabledAfterCancel);
  // No partial file is left in the destination.
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(DecryptWindowTest, CancelInTheKeyProgressWindowEndsTheRecoveryWithoutDecrypting) {
  const forge::ForgedKey& key = test::SignerKey(2);  // 1536 bits: many steps to cancel in
  // Format code 12 is used here, where the other public-key test uses 11.
  StartWithPublicKeyContainer(key, 12, TextFile("a.txt", "a\r\n"));

  WhenShown<gui::DecryptKeyDialog>(
      [](gui::DecryptKeyDialog& dialog) {
        TypeIn(dialog, "Password", QStringLiteral("hugo's pw"));
        PressIn(dialog, "Decrypt1Btn");
      },
      "decrypt key dialog");
  bool stayedOpen = false;
  WhenShown<gui::BigNumProgressDialog>(
      [&](gui::BigNumProgressDialog& window) {
        PressIn(window, "BitBtn1");
        stayedOpen = window.isVisible();  // its user closes it at the next step
      },
      "key progress window");
  Press("DecryptSelectBtn");
  Press("DecryptDecryptBtn");
  EXPECT_TRUE(stayedOpen);
  // Once the run returns, no key progress window is still shown.
  EXPECT_EQ(FindShown<gui::BigNumProgressDialog>(), nullptr);
  EXPECT_TRUE(form->isEnabled());
  // The cancelled recovery wrote nothing into the destination.
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

}  // namespace
}  // namespace tamrel::guitest
