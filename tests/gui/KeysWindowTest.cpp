// SPDX-License-Identifier: GPL-3.0-or-later
// The Keys page end to end in the real windows: Open, New, Default, Export to the editor,
// Import from it, Delete, and Verify with the editor as the signature source.
#include <QApplication>

#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "gui/KeysPageWidget.h"
#include "sign/SignTestKeys.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

// Adds Keys-page helpers to ProgramFixture. Each test writes its key ring under dir before Start()
// and then drives the real window through object names.
struct KeysWindowTest : ProgramFixture {
  gui::RowTable* List() { return Find<gui::RowTable>("KeyListBox"); }

  void SelectRows(std::initializer_list<int> rows) { ProgramFixture::SelectRows("KeyListBox", rows); }

  // Page index 1 is the Keys page in these tests, and it is shown before the press. The path is
  // queued with ChooseFileNext before Open is pressed, so it answers the file chooser that Open
  // brings up.
  void OpenKeyRing(const std::filesystem::path& ring) {
    form->PageControl()->setCurrentIndex(1);
    ChooseFileNext(ring);
    Press("KeyRingOpenBtn");
  }
};

TEST_F(KeysWindowTest, OpenListsTheKeysAndTheButtonsFollowTheSelection) {
  // Sorted by name in the file: "Olga Other" before "Sam Signer".
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::OtherKey().record, test::SignerKey().record});
  Start();
  OpenKeyRing(dir / "friends.tpk");
  // The ring was written with two records, so the label counts 2 and names the file without its
  // folder.
  EXPECT_EQ(Text("KeyLabel"), "2 keys in friends.tpk");
  ASSERT_EQ(Rows("KeyListBox"), 2);
  // A row's display line is the key ID followed by the user ID. Row 0 is the first record written.
  EXPECT_EQ(Lines("KeyListBox").front().toStdString(), "-0BADBEEF Olga Other");
  EXPECT_TRUE(Find<QAbstractButton>("KeyRingCloseBtn")->isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("KeyFromEditorBtn")->isEnabled());
  // Verify needs exactly one selected row. Here no row is selected, so it stays off; with rows 0
  // and 1 it also stays off, and with row 1 alone it turns on.
  EXPECT_FALSE(Find<QAbstractButton>("KeyVerifyBtn")->isEnabled());

  SelectRows({0, 1});
  EXPECT_TRUE(Find<QAbstractButton>("KeyToEditorBtn")->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>("KeyVerifyBtn")->isEnabled());
  SelectRows({1});
  EXPECT_TRUE(Find<QAbstractButton>("KeyVerifyBtn")->isEnabled());

  // Closing empties the table and the label and turns Close off again, the same state the page
  // starts in.
  Press("KeyRingCloseBtn");
  EXPECT_EQ(Text("KeyLabel"), "No key ring selected");
  EXPECT_EQ(Rows("KeyListBox"), 0);
  EXPECT_FALSE(Find<QAbstractButton>("KeyRingCloseBtn")->isEnabled());
}

TEST_F(KeysWindowTest, ExportNewImportAndDeleteMoveKeysThroughTheEditor) {
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::OtherKey().record, test::SignerKey().record});
  Start();
  OpenKeyRing(dir / "friends.tpk");
  SelectRows({0, 1});
  // Message answers are queued before the press that shows the modal box. Otherwise the press
  // would block waiting for a reply.
  AnswerMessage("2 keys copied to editor.");
  Press("KeyToEditorBtn");
  // More than 10 paragraphs in the editor shows that the text of both keys arrived. Modified marks
  // it as unsaved.
  EXPECT_GT(form->EditorText().ParagraphCount(), 10u);
  EXPECT_TRUE(form->EditorText().Modified());

  // New asks for a file name. The queued path makes an empty ring named new.tpk.
  ChooseFileNext(dir / "new.tpk");
  Press("KeyRingNewBtn");
  EXPECT_EQ(Text("KeyLabel"), "0 keys in new.tpk");

  AnswerMessage("2 keys added to key ring.");  // each key's generator is rebuilt under a progress window
  Press("KeyFromEditorBtn");
  EXPECT_EQ(Text("KeyLabel"), "2 keys in new.tpk");
  // Exporting both keys and importing them into an empty ring gives a file byte for byte equal to
  // the original, so the editor round trip loses nothing.
  EXPECT_EQ(test::ReadFileBytes(dir / "new.tpk"), test::ReadFileBytes(dir / "friends.tpk"));

  SelectRows({0});
  // Enter keeps the key; the question names it.
  AnswerMessages({{"1 key selected.  Delete from key ring?\n-0BADBEEF", QMessageBox::Cancel, true}});
  Press("KeyDeleteBtn");
  // The count is still 2 after the Cancel answer, so the ring was left untouched.
  EXPECT_EQ(Text("KeyLabel"), "2 keys in new.tpk");
  // Row 0 is -0BADBEEF, so Ok removes it and Sam Signer becomes the first and only line.
  AnswerMessage("1 key selected.  Delete from key ring?\n-0BADBEEF", QMessageBox::Ok);
  Press("KeyDeleteBtn");
  EXPECT_EQ(Text("KeyLabel"), "1 key in new.tpk");
  EXPECT_EQ(Lines("KeyListBox").front().toStdString(), "-0051A7ED Sam Signer <sam@x>");
}

TEST_F(KeysWindowTest, DefaultOpensTheDefaultKeyRingAndSelectsTheDefaultKey) {
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::OtherKey().record, test::SignerKey().record});
  // The settings file is written before Start so the options are read at startup. DefaultKeyID
  // -0051A7ED is Sam Signer's ID, which sits in row 1.
  test::WriteFileBytes(settingsFile, "[Tamrel Options]\r\nDefaultKeyRing=" + (dir / "friends.tpk").string() +
                                         "\r\nDefaultKeyID=-0051A7ED\r\n");
  Start();
  form->PageControl()->setCurrentIndex(1);
  Press("KeyRingDefaultBtn");
  EXPECT_EQ(Text("KeyLabel"), "2 keys in friends.tpk");
  // Only the default key's row is selected, and that single selection turns Verify on.
  EXPECT_EQ(List()->SelectedRows(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(Find<QAbstractButton>("KeyVerifyBtn")->isEnabled());
}

TEST_F(KeysWindowTest, VerifyChecksTheSignedTextInTheEditorWithTheSelectedKey) {
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::OtherKey().record, test::SignerKey().record});
  Start();
  form->EditorText().SetText(forge::JoinLines(forge::ClearSign(test::SignerKey(), {"hello", "world"}, 3)));
  // EditorChanged follows SetText so the editor page reacts to text that was put in directly
  // rather than typed.
  form->EditorPage()->EditorChanged();
  OpenKeyRing(dir / "friends.tpk");
  SelectRows({1});
  // Item 1 of the signature group makes Verify read the signed text from the editor. Item 0 reads
  // it from a chosen file, as the last test shows.
  form->KeysPageView()->SignatureGroup()->SetItemIndex(1);
  AnswerMessage("VERIFIED: Signature is authentic.");
  Press("KeyVerifyBtn");
  // The main window is enabled again after Verify returns.
  EXPECT_TRUE(form->isEnabled());

  SelectRows({0});  // the other key: the text names the signer's key
  // With the wrong key selected, the message names the key the text was actually signed with,
  // -0051A7ED.
  AnswerMessage("Public key mismatch.  Document\nwas signed with key: -0051A7ED.");
  Press("KeyVerifyBtn");
}

TEST_F(KeysWindowTest, VerifyLeavesTheContainerOfTheDecryptPageOpen) {
  WriteSmallContainer(dir / "box.tmr", 1);
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::SignerKey().record});
  // The container is passed as a start argument, so the Decrypt page opens it at launch.
  Start({QString::fromStdString((dir / "box.tmr").string())});
  // Waits for the table to fill before the test goes on.
  ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 1; }));
  form->EditorText().SetText(forge::JoinLines(forge::ClearSign(test::SignerKey(), {"hello"}, 4)));
  form->EditorPage()->EditorChanged();
  OpenKeyRing(dir / "friends.tpk");
  SelectRows({0});
  form->KeysPageView()->SignatureGroup()->SetItemIndex(1);
  AnswerMessage("VERIFIED: Signature is authentic.");
  Press("KeyVerifyBtn");
  // After a Verify on the Keys page, the Decrypt page still lists its one file and still offers
  // Close.
  EXPECT_EQ(Text("DecryptLabel"), "1 file in box.tmr");
  EXPECT_EQ(Rows("DecryptListBox"), 1);
  EXPECT_TRUE(Find<QAbstractButton>("DecryptCloseBtn")->isEnabled());
}

// A signed file gives the same verdict whether Verify reads it from disk or from the editor
// that opened it: the editor holds the file's bytes, whatever their encoding and line ends.
TEST_F(KeysWindowTest, ASignedFileVerifiesAlikeFromDiskAndFromTheEditor) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* lineEnd;
  };
  const Case cases[] = {
      {"UTF-8 with LF",
       {"Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln \xE2\x82\xAC 5",
        "\xE6\x97\xA5\xE6\x9C\xAC"},
       "\n"},
      {"Windows-1252 with CR LF",
       {"Gr\xFC\xDF"
        "e aus K\xF6ln \x80 5",
        "\x93quoted\x94"},
       "\r\n"},
  };
  forge::WriteKeyRingFile(dir / "friends.tpk", {test::SignerKey().record});
  Start();
  OpenKeyRing(dir / "friends.tpk");
  SelectRows({0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path signedFile = dir / (std::string(c.name) + ".sig");
    // The same clear-signed lines are joined with the case's line end and written as raw bytes.
    // The signed file therefore carries exactly that encoding and those line ends.
    test::WriteFileBytes(signedFile, forge::JoinLines(forge::ClearSign(test::SignerKey(), c.lines, 5), c.lineEnd));
    // Item 0 makes Verify read a file, chosen by the queued path.
    form->KeysPageView()->SignatureGroup()->SetItemIndex(0);
    ChooseFileNext(signedFile);
    AnswerMessage("VERIFIED: Signature is authentic.");
    Press("KeyVerifyBtn");

    // The file is then opened in the editor. The Keys page is shown again and item 1 is chosen, so
    // the second Verify checks the editor's copy of the same bytes.
    ASSERT_TRUE(form->EditorPage()->OpenFile(QString::fromStdString(signedFile.string())));
    form->PageControl()->setCurrentIndex(1);
    form->KeysPageView()->SignatureGroup()->SetItemIndex(1);
    AnswerMessage("VERIFIED: Signature is authentic.");
    Press("KeyVerifyBtn");
  }
}

}  // namespace
}  // namespace tamrel::guitest
