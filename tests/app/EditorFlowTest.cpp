// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's flows: the save question and its answers, Clear, Open, Save, opening a
// dropped file, their messages and the last directory; the status texts and printed lines.
#include "app/EditorFlow.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedInteraction.h"
#include "TempDir.h"

namespace tamrel::app {
namespace {

using test::ReadFileBytes;
using test::ScriptedInteraction;
using test::TempDir;
using test::WriteFileBytes;

// The question separates its two lines with a bare CR, as the expected error texts below separate
// the file name from the system message.
constexpr const char* kQuestion = "The text in the editor has changed.\rDo you want to save the changes?";

// LastDir starts as the test's own temporary directory, so a test can tell whether a flow kept it
// or took the scripted dialog's last directory "/ended/here".
struct EditorFixture : ::testing::Test {
  TempDir dir;
  SettingsState settings;
  ScriptedInteraction ui;
  TextBuffer editorText;
  // The page holds the three members above, so they must be declared before it, because members
  // are initialized in declaration order.
  EditorFlow page{settings, ui, editorText};

  EditorFixture() { settings.LastDir = dir.path().string(); }

  // Writes the bytes under the temporary directory and returns the full path, ready for the
  // scripted file dialog or for OpenFile.
  std::string File(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir / name, bytes);
    return (dir / name).string();
  }
  // A modified flag is what makes Clear, Open and OpenFile ask the save question first.
  void TypeModified(const std::string& text) {
    editorText.SetText(text);
    editorText.SetModified(true);
  }
};

// Both an empty paragraph list and one empty paragraph count as blank: no question is asked, the
// name is dropped and the flag cleared, and each Clear still counts one editor change, so the loop
// ends at 2.
TEST_F(EditorFixture, ClearingABlankTextAsksNothingEvenWhenModified) {
  for (const std::vector<std::string>& blank : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    editorText.ReplaceParagraphs(blank);
    editorText.SetModified(true);
    page.fileName = "/x/old.txt";
    page.ClearEditor();
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(page.fileName, "");
    EXPECT_EQ(editorText.ParagraphCount(), 0u);
    EXPECT_FALSE(editorText.Modified());
  }
  EXPECT_EQ(ui.editorChanges, 2);
}

TEST_F(EditorFixture, ClearingAnUnmodifiedTextAsksNothing) {
  editorText.SetText("keep me");
  page.ClearEditor();
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(editorText.ParagraphCount(), 0u);
}

// The save question's answers, seen through Clear: whether the text was cleared and what
// was written.
struct SaveAnswerCase {
  // dialogShown tells whether the answer led to Save As, dialogChoosesFile whether a file was
  // picked there, and cleared whether Clear went on afterwards.
  const char* name;
  Button answer;
  bool dialogShown;
  bool dialogChoosesFile;
  bool cleared;
};

class SaveQuestion : public EditorFixture, public ::testing::WithParamInterface<SaveAnswerCase> {};

// The scripted replies are used in order: the question's answer, then, after Yes, the Save As
// dialog, which returns the target or nothing and ends in "/ended/here".
TEST_P(SaveQuestion, DecidesWhetherClearGoesOn) {
  const SaveAnswerCase& c = GetParam();
  TypeModified("a\nb");
  page.fileName = (dir / "old.txt").string();
  const std::string target = (dir / "saved.txt").string();
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, c.answer);
  if (c.dialogShown)
    ui.ExpectFileDialog("Save As", c.dialogChoosesFile ? std::optional(target) : std::nullopt, "/ended/here");

  page.ClearEditor();

  EXPECT_EQ(editorText.ParagraphCount(), c.cleared ? 0u : 2u);
  EXPECT_EQ(page.fileName, c.cleared ? "" : (dir / "old.txt").string());
  // Only a file picked in the dialog is written, "a\nb" as two CRLF-ended lines, and only then
  // does LastDir take the dialog's directory.
  EXPECT_EQ(std::filesystem::exists(target), c.dialogChoosesFile);
  if (c.dialogChoosesFile) {
    EXPECT_EQ(ReadFileBytes(target), "a\r\nb\r\n");
    EXPECT_EQ(settings.LastDir, "/ended/here");
  } else {
    EXPECT_EQ(settings.LastDir, dir.path().string());
  }
  if (c.dialogShown) {
    const FileDialogRequest& r = ui.fileDialogs.at(0);
    EXPECT_EQ(r.mode, FileDialogRequest::Mode::Save);
    // Here the dialog presets the whole path, while SaveAs of a named text, further down, presets
    // only the base name.
    EXPECT_EQ(r.presetName, (dir / "old.txt").string());  // the full name
    EXPECT_EQ(r.filter, "All files (*.*)|*.*|Text files (*.txt)|*.txt|Tamrel files (*.tmr)|*.tmr");
    EXPECT_EQ(r.defaultExtension, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestion,
                         ::testing::Values(SaveAnswerCase{"YesSaves", Button::Yes, true, true, true},
                                           SaveAnswerCase{"YesThenCancelInDialogStops", Button::Yes, true, false,
                                                          false},
                                           SaveAnswerCase{"NoDiscards", Button::No, false, false, true},
                                           SaveAnswerCase{"CancelStops", Button::Cancel, false, false, false}),
                         [](const ::testing::TestParamInfo<SaveAnswerCase>& c) { return std::string(c.param.name); });

// A failed write after Yes shows the error with the system message and returns an Io error
// carrying ENOENT, unlike the Cancelled code a refused question gives; text, flag, name and
// LastDir stay as they were.
TEST_F(EditorFixture, YesWhoseWriteFailsReportsAndDoesNotGoOn) {
  TypeModified("text");
  const std::string target = (dir / "missing" / "out.txt").string();
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::Yes)
      .ExpectFileDialog("Save As", target)
      .ExpectError("Error writing " + target + "\rNo such file or directory");
  const Status goOn = page.QuerySaveEditor();
  ASSERT_FALSE(goOn);
  EXPECT_EQ(goOn.error().code, ErrorCode::Io) << "a failure, not a Cancel";
  EXPECT_EQ(goOn.error().systemError, ENOENT);
  EXPECT_EQ(editorText.Text(), "text");
  EXPECT_TRUE(editorText.Modified());
  EXPECT_EQ(page.fileName, "");
  EXPECT_EQ(settings.LastDir, dir.path().string());
}

// Cancel to the question ends Open before any dialog, so nothing reaches the editor.
TEST_F(EditorFixture, OpenWhileModifiedAsksFirstAndCancelKeepsEverything) {
  TypeModified("mine");
  page.fileName = "/x/mine.txt";
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::Cancel);
  page.Open();
  EXPECT_EQ(editorText.Text(), "mine");
  EXPECT_TRUE(editorText.Modified());
  EXPECT_EQ(page.fileName, "/x/mine.txt");
  EXPECT_EQ(ui.editorChanges, 0);
}

// Reading splits paragraphs at CRLF and at a lone CR and drops the trailing blanks of "one  ",
// which gives "one|two|three"; the loaded text is unmodified and counts as one editor change.
TEST_F(EditorFixture, OpenWhileModifiedWithNoDiscardsAndReadsTheFile) {
  TypeModified("mine");
  const std::string path = File("in.txt", "one  \r\ntwo\rthree");
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::No)
      .ExpectFileDialog("Select a file to open", path, "/ended/here");
  page.Open();
  EXPECT_EQ(editorText.Text("|"), "one|two|three");
  EXPECT_FALSE(editorText.Modified());
  EXPECT_EQ(page.fileName, path);
  EXPECT_EQ(settings.LastDir, "/ended/here");
  EXPECT_EQ(ui.editorChanges, 1);

  const FileDialogRequest& r = ui.fileDialogs.at(0);
  EXPECT_EQ(r.mode, FileDialogRequest::Mode::Open);
  // With no current file the dialog starts in LastDir and presets no name.
  EXPECT_EQ(r.initialDirectory, dir.path().string());
  EXPECT_EQ(r.presetName, "");
  EXPECT_EQ(r.defaultExtension, "");
  EXPECT_EQ(r.filter, "All files (*.*)|*.*|Text files (*.txt)|*.txt|Tamrel files (*.tmr)|*.tmr");
}

// A failed read changes nothing, not even LastDir, though the dialog ended in "/ended/here"; a
// cancelled dialog, in the next test, does take that directory.
TEST_F(EditorFixture, FailedOpenKeepsTextNameAndFlagAndLastDir) {
  TypeModified("mine");
  editorText.SetModified(false);
  page.fileName = "/x/mine.txt";
  const std::string path = (dir / "absent.txt").string();
  ui.ExpectFileDialog("Select a file to open", path, "/ended/here")
      .ExpectError("Error opening " + path + "\rNo such file or directory");
  page.Open();
  EXPECT_EQ(editorText.Text(), "mine");
  EXPECT_FALSE(editorText.Modified());
  EXPECT_EQ(page.fileName, "/x/mine.txt");
  EXPECT_EQ(settings.LastDir, dir.path().string());
  EXPECT_EQ(ui.editorChanges, 0);
}

TEST_F(EditorFixture, CancelledOpenStillTakesTheDirectoryTheUserEndedIn) {
  ui.ExpectFileDialog("Select a file to open", std::nullopt, "/ended/here");
  page.Open();
  EXPECT_EQ(settings.LastDir, "/ended/here");
  EXPECT_EQ(ui.editorChanges, 0);
}

// The last empty paragraph is not written as an extra line, so {"a", "b", ""} becomes
// "a\r\nb\r\n"; SaveAs shows the dialog even for a text that already has a name.
TEST_F(EditorFixture, SaveWritesCrLfLinesWithoutAFinalEmptyLineAndAlwaysAsks) {
  editorText.ReplaceParagraphs({"a", "b", ""});
  editorText.SetModified(true);
  const std::string path = (dir / "out.txt").string();
  ui.ExpectFileDialog("Save As", path, "/ended/here");
  page.SaveAs();
  EXPECT_EQ(ReadFileBytes(path), "a\r\nb\r\n");
  EXPECT_FALSE(editorText.Modified());
  EXPECT_EQ(page.fileName, path);
  EXPECT_EQ(settings.LastDir, "/ended/here");
  EXPECT_EQ(ui.fileDialogs.at(0).initialDirectory, dir.path().string());  // no file: the last directory

  // A text with a name is still asked for one, starting in the file's directory.
  ui.ExpectFileDialog("Save As", std::nullopt);
  page.SaveAs();
  const FileDialogRequest& r = ui.fileDialogs.at(1);
  // For a named text the dialog presets the base name, starts in that file's directory and asks
  // before overwriting.
  EXPECT_EQ(r.presetName, "out.txt");
  EXPECT_EQ(r.initialDirectory, dir.path().string());
  EXPECT_TRUE(r.promptOverwrite);
  EXPECT_EQ(r.filter, "All files (*.*)|*.*|Text files (*.txt)|*.txt|Tamrel files (*.tmr)|*.tmr");
}

TEST_F(EditorFixture, FailedSaveKeepsTheFileNameAndTheModifiedFlag) {
  TypeModified("x");
  page.fileName = "/x/mine.txt";
  const std::string target = (dir / "missing" / "out.txt").string();
  ui.ExpectFileDialog("Save As", target, "/ended/here")
      .ExpectError("Error writing " + target + "\rNo such file or directory");
  // A failed write keeps the old name, the modified flag and LastDir.
  page.SaveAs();
  EXPECT_EQ(page.fileName, "/x/mine.txt");
  EXPECT_TRUE(editorText.Modified());
  EXPECT_EQ(settings.LastDir, dir.path().string());
}

// OpenFile asks the same question as Open: Cancel returns a Cancelled status, No reads the file
// without touching LastDir because no dialog is shown, and a read error returns a failure and
// keeps the current name.
TEST_F(EditorFixture, OpenFileAsksFirstAndReportsWhetherItRead) {
  const std::string path = File("dropped.txt", "dropped\r\n");
  TypeModified("mine");
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::Cancel);
  const Status cancelled = page.OpenFile(path);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().code, ErrorCode::Cancelled);
  EXPECT_EQ(editorText.Text(), "mine");

  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::No);
  EXPECT_TRUE(page.OpenFile(path));
  EXPECT_EQ(editorText.Text(), "dropped");
  EXPECT_EQ(page.fileName, path);
  EXPECT_EQ(settings.LastDir, dir.path().string());  // no dialog, no directory change

  ui.ExpectError("Error opening " + (dir / "none").string() + "\rNo such file or directory");
  EXPECT_FALSE(page.OpenFile((dir / "none").string()));
  EXPECT_EQ(page.fileName, path);
}

// The line end found when reading is used again when saving: the LF file stays LF, the appended
// paragraph included, the CRLF file stays CRLF, and a new text gets CRLF.
TEST_F(EditorFixture, AFileIsSavedWithTheLineEndItWasReadWithNewTextWithCrLf) {
  const std::string unix = File("unix.txt", "one\ntwo\n");
  ASSERT_TRUE(page.OpenFile(unix));
  EXPECT_EQ(editorText.Text("|"), "one|two");
  editorText.AppendParagraph("three");
  ui.ExpectFileDialog("Save As", unix);
  page.SaveAs();
  EXPECT_EQ(ReadFileBytes(unix), "one\ntwo\nthree\n");

  const std::string classic = File("classic.txt", "a\r\nb\r\n");
  ASSERT_TRUE(page.OpenFile(classic));
  ui.ExpectFileDialog("Save As", classic);
  page.SaveAs();
  EXPECT_EQ(ReadFileBytes(classic), "a\r\nb\r\n");

  // Once cleared, the text is no longer the LF file's.
  ASSERT_TRUE(page.OpenFile(unix));
  // Clearing drops the remembered LF line end together with the name.
  page.ClearEditor();
  editorText.SetText("new");
  const std::string fresh = (dir / "fresh.txt").string();
  ui.ExpectFileDialog("Save As", fresh);
  page.SaveAs();
  EXPECT_EQ(ReadFileBytes(fresh), "new\r\n");
}

// With savesAsUtf8 set, the notice comes after a file is chosen and before writing: Cancel writes
// nothing and keeps the flag, Ok writes the bytes unchanged and clears it, so the last SaveAs
// expects no notice.
TEST_F(EditorFixture, TextThatBecameUtf8SaysSoBeforeItIsWrittenAndCancelWritesNothing) {
  constexpr const char* kNotice =
      "The text holds characters that Windows-1252, the 8-bit encoding of its file, cannot hold.\r"
      "It is saved as UTF-8.";
  TypeModified(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC");
  page.savesAsUtf8 = true;
  const std::string path = (dir / "out.txt").string();
  ui.ExpectFileDialog("Save As", path).ExpectMessage(MessageKind::Information, kNotice, Button::Cancel);
  page.SaveAs();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(page.savesAsUtf8);

  // The save question's Yes goes through the same notice; once written it is not told again.
  ui.ExpectMessage(MessageKind::Confirmation, kQuestion, Button::Yes)
      .ExpectFileDialog("Save As", path)
      .ExpectMessage(MessageKind::Information, kNotice, Button::Ok);
  EXPECT_TRUE(page.QuerySaveEditor());
  EXPECT_EQ(ReadFileBytes(path),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\r\n");
  EXPECT_FALSE(page.savesAsUtf8);
  ui.ExpectFileDialog("Save As", path);
  page.SaveAs();
}

// showBusy is called once with true before the read and once with false after it.
TEST_F(EditorFixture, BusyCursorSpansTheRead) {
  std::string calls;
  page.showBusy = [&](bool busy) { calls += busy ? "on " : "off "; };
  EXPECT_TRUE(page.OpenFile(File("f.txt", "x")));
  EXPECT_EQ(calls, "on off ");
}

TEST_F(EditorFixture, StatusTexts) {
  EXPECT_EQ(page.CaretText(1, "", 0), "L: 1 of 1  C: 1");  // an empty text is one empty line

  const std::string hundred(100, 'x');
  editorText.ReplaceParagraphs({"first", hundred});
  EXPECT_EQ(page.CaretText(2, hundred, 100), "L: 3 of 3  C: 21");
  EXPECT_EQ(page.CaretText(2, hundred, 80), "L: 3 of 3  C: 1");  // on the break: the next line
  EXPECT_EQ(page.CaretText(1, "first", 2), "L: 1 of 3  C: 3");
  // Blanks and a tab typed at the end, not stored, still move the column.
  EXPECT_EQ(page.CaretText(1, "first \t", 7), "L: 1 of 3  C: 9");

  EXPECT_EQ(page.ModifiedText(), "");
  editorText.SetModified(true);
  EXPECT_EQ(page.ModifiedText(), "modified");
  EXPECT_EQ(EditorFlow::InsertModeText(false), "insert");
  EXPECT_EQ(EditorFlow::InsertModeText(true), "overwrite");
}

// Each printed line gets a five-blank margin and tabs expand to 8-column stops ("a\tb" becomes "a"
// plus seven blanks, then "b"); a wrapped line longer than 80 characters is cut at 80, so the ten
// blanks after the first kept one are lost and "y" prints alone.
TEST(PrintLines, MarginExpandedTabsAndEightyCharacterCut) {
  TextBuffer text;
  // 79 letters, 11 blanks, then "y": the break keeps the blanks, so the first wrapped line
  // is 90 characters long.
  text.ReplaceParagraphs({std::string(79, 'x') + std::string(11, ' ') + "y", "a\tb", ""});
  ASSERT_EQ(text.WrappedLine(1).size(), 90u);
  // The trailing empty paragraph prints as a margin-only line, although SaveAs does not write it.
  const std::vector<std::string> expected{"     " + std::string(79, 'x') + " ", "     y", "     a       b", "     "};
  EXPECT_EQ(PrintLines(text), expected);

  // An empty buffer prints no lines at all, not even a margin.
  TextBuffer empty;
  EXPECT_TRUE(PrintLines(empty).empty());
}

}  // namespace
}  // namespace tamrel::app
