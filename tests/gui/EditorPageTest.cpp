// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's wiring: edits in the view reach the text buffer paragraph by paragraph,
// the status panels and buttons follow the editor, the context menu opens where it should,
// printing produces pages, and a dropped file or the Open button load into the view.
#include "EditorPageFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "gui/EditorPageWidget.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

namespace tamrel::guitest {
namespace {

// A named run of view actions from a start text, with the buffer text expected at the end.
struct EditScript {
  const char* name;
  const char* start;
  // Each step acts on the view; the buffer is compared with the view after every step.
  std::vector<std::function<void(QTextEdit*)>> steps;
  const char* result;  // the buffer's text at the end, paragraphs joined by "\n"
};

// A function-local static, so both the suite's instantiation and its naming lambda can read the
// list, which is built once.
const std::vector<EditScript>& Scripts() {
  // Positions count each paragraph break as one character. In "one\ntwo\nthree\nfour", selecting
  // from 2 to 10 covers "e\ntwo\nth", so deleting it leaves "onree". Backspace at 3 in
  // "ab\ncd\nef" first removes the break, giving "abcd", then 'b'. Overwrite at 1 in "abcd\nef"
  // replaces b, c and d, and W is added before the break instead of replacing it.
  static const std::vector<EditScript> scripts{
      {"TypingIntoAnEmptyText",
       "",
       {[](QTextEdit* v) { QTest::keyClicks(v, "hello world"); }, [](QTextEdit* v) { Key(v, Qt::Key_Return); },
        [](QTextEdit* v) { QTest::keyClicks(v, "second"); }},
       "hello world\nsecond"},
      {"EnterInTheMiddleOfAParagraph",
       "abcdef\nxyz",
       {[](QTextEdit* v) { Place(v, 3); }, [](QTextEdit* v) { Key(v, Qt::Key_Return); },
        [](QTextEdit* v) { Key(v, Qt::Key_Return); }},
       "abc\n\ndef\nxyz"},
      {"BackspaceJoinsParagraphs",
       "ab\ncd\nef",
       {[](QTextEdit* v) { Place(v, 3); }, [](QTextEdit* v) { Key(v, Qt::Key_Backspace); },
        [](QTextEdit* v) { Key(v, Qt::Key_Backspace); }},
       "acd\nef"},
      {"DeleteAtAParagraphsEndJoinsTheNext",
       "ab\ncd",
       {[](QTextEdit* v) { Place(v, 2); }, [](QTextEdit* v) { Key(v, Qt::Key_Delete); }},
       "abcd"},
      {"DeletingASelectionAcrossParagraphs",
       "one\ntwo\nthree\nfour",
       {[](QTextEdit* v) { Place(v, 10, 2); }, [](QTextEdit* v) { Key(v, Qt::Key_Delete); }},
       "onree\nfour"},
      {"TypingOverASelectionAcrossParagraphs",
       "one\ntwo\nthree",
       {[](QTextEdit* v) { Place(v, 13, 1); }, [](QTextEdit* v) { QTest::keyClicks(v, "X"); }},
       "oX"},
      {"PastingMultiLineText",
       "AB\nCD",
       {[](QTextEdit*) { QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny\nz")); },
        [](QTextEdit* v) { Place(v, 1); }, [](QTextEdit* v) { Key(v, Qt::Key_V, Qt::ControlModifier); }},
       "Ax\ny\nzB\nCD"},
      {"UndoAndRedoAcrossParagraphs",
       "keep\nthis",
       {[](QTextEdit* v) { Place(v, 4); }, [](QTextEdit* v) { Key(v, Qt::Key_Return); },
        [](QTextEdit* v) { QTest::keyClicks(v, "new"); }, [](QTextEdit* v) { Place(v, 7, 2); },
        [](QTextEdit* v) { Key(v, Qt::Key_Delete); }, [](QTextEdit* v) { Key(v, Qt::Key_Z, Qt::ControlModifier); },
        [](QTextEdit* v) { Key(v, Qt::Key_Y, Qt::ControlModifier); },
        [](QTextEdit* v) { Key(v, Qt::Key_Z, Qt::ControlModifier); }},
       "keep\nnew\nthis"},
      {"DeletingEverythingLeavesOneEmptyLine",
       "a\nb",
       {[](QTextEdit* v) { Key(v, Qt::Key_A, Qt::ControlModifier); }, [](QTextEdit* v) { Key(v, Qt::Key_Delete); }},
       ""},
      {"BlanksTypedAtAnEndAreNotStored",
       "",
       {[](QTextEdit* v) { QTest::keyClicks(v, "ab  \t"); }, [](QTextEdit* v) { Key(v, Qt::Key_Return); },
        [](QTextEdit* v) { QTest::keyClicks(v, "  c "); }},
       "ab\n  c"},
      {"ShiftEnterStartsAParagraph",
       "abcd",
       {[](QTextEdit* v) { Place(v, 2); }, [](QTextEdit* v) { Key(v, Qt::Key_Return, Qt::ShiftModifier); }},
       "ab\ncd"},
      // As moving a selection by dragging it: one undo step that changes two places.
      {"OneEditChangingTwoDistantPlaces",
       "one\ntwo\nthree\nfour\nfive",
       {[](QTextEdit* v) {
          // "five" spans positions 19 to 23, counting each break as one, so removing it leaves an
          // empty last paragraph after "four".
          QTextCursor cursor(v->document());
          // The edit block makes both changes a single undo step; Ctrl+Z and Ctrl+Y must then
          // restore and reapply both places.
          cursor.beginEditBlock();
          cursor.setPosition(19);
          cursor.setPosition(23, QTextCursor::KeepAnchor);
          cursor.removeSelectedText();  // "five"
          cursor.setPosition(1);
          // Inserting at 1 splits "one" into "oX" and "Yne".
          cursor.insertText(QStringLiteral("X\nY"));
          cursor.endEditBlock();
        },
        [](QTextEdit* v) { Key(v, Qt::Key_Z, Qt::ControlModifier); },
        [](QTextEdit* v) { Key(v, Qt::Key_Y, Qt::ControlModifier); }},
       "oX\nYne\ntwo\nthree\nfour\n"},
      {"OverwriteMode",
       "abcd\nef",
       {[](QTextEdit* v) { Place(v, 1); }, [](QTextEdit* v) { Key(v, Qt::Key_Insert); },
        [](QTextEdit* v) { QTest::keyClicks(v, "XYZW"); }, [](QTextEdit* v) { Key(v, Qt::Key_Insert); }},
       "aXYZW\nef"},
  };
  // The list lives for the whole run, so returning a reference is valid.
  return scripts;
}

// The parameter is an index into Scripts().
class EditorPageEditing : public EditorPageTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EditorPageEditing, KeepsTheBufferEqualToTheView) {
  const EditScript& script = Scripts()[GetParam()];
  Show(script.start);
  // ASSERT stops the test when the start text did not load, since every later step depends on it.
  ASSERT_EQ(TrimmedView(*view), script.start);
  // Showing a text through the buffer does not mark it modified.
  EXPECT_FALSE(editorText.Modified());
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    script.steps[i](view);
    EXPECT_EQ(editorText.Text("\n"), TrimmedView(*view)) << "after step " << i + 1;
    // The buffer can count no paragraphs for an empty text, while the document always keeps one
    // block, hence the floor of 1.
    EXPECT_EQ(std::max<std::size_t>(editorText.ParagraphCount(), 1),
              static_cast<std::size_t>(view->document()->blockCount()));
  }
  EXPECT_EQ(editorText.Text("\n"), script.result);
  EXPECT_TRUE(editorText.Modified());
  EXPECT_EQ(Panel("EditorPanel4"), "modified");
}

// One instance per script, named after the script so a failure names the case.
INSTANTIATE_TEST_SUITE_P(EditorPageScripts, EditorPageEditing, ::testing::Range<std::size_t>(0, Scripts().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return std::string(Scripts()[param.param].name);
                         });

TEST_F(EditorPageTest, StatusPanelsFollowTheBuffersWrappedLines) {
  // The status panel counts the buffer's wrapped lines, so 100 characters give two lines.
  Show(std::string(100, 'x'));
  EXPECT_EQ(Panel("EditorPanel6"), "L: 1 of 2  C: 1");
  view->moveCursor(QTextCursor::End);
  // At the end the column is 21, so the second line holds 20 characters and the first holds 80.
  EXPECT_EQ(Panel("EditorPanel6"), "L: 2 of 2  C: 21");
  EXPECT_EQ(Panel("EditorPanel4"), "");
  EXPECT_EQ(Panel("EditorPanel5"), "insert");

  QTest::keyClicks(view, " y");
  // The two typed characters move the column from 21 to 23 and mark the text modified.
  EXPECT_EQ(Panel("EditorPanel6"), "L: 2 of 2  C: 23");
  EXPECT_EQ(Panel("EditorPanel4"), "modified");
  // Insert toggles the view's overwrite mode, and panel 5 follows it.
  Key(view, Qt::Key_Insert);
  EXPECT_EQ(Panel("EditorPanel5"), "overwrite");
  EXPECT_TRUE(view->overwriteMode());
  Key(view, Qt::Key_Insert);
  EXPECT_EQ(Panel("EditorPanel5"), "insert");
}

TEST_F(EditorPageTest, EditorChangedShowsTheBufferWithoutMarkingIt) {
  QTest::keyClicks(view, "typed");
  // The buffer is changed directly, so nothing reaches the view until EditorChanged.
  editorText.Clear();
  editorText.AppendParagraph("from a flow   ");
  editorText.AppendParagraph("");
  page->EditorChanged();
  // The trailing blanks are dropped on display, and the empty second paragraph shows as the final
  // line break.
  EXPECT_EQ(view->toPlainText().toStdString(), "from a flow\n");
  // Reloading from the buffer clears the typed edit's modified mark.
  EXPECT_FALSE(editorText.Modified());
  EXPECT_EQ(Panel("EditorPanel4"), "");
  EXPECT_EQ(Panel("EditorPanel6"), "L: 1 of 2  C: 1");

  page->SetFileName("/some/file.txt");
  EXPECT_EQ(Panel("EditorPanel3"), "/some/file.txt");
  // SetFileName updates both panel 3 and the page's flow.
  EXPECT_EQ(page->Flow().fileName, "/some/file.txt");

  // Editing goes on from the reloaded text.
  view->moveCursor(QTextCursor::End);
  QTest::keyClicks(view, "z");
  // The 'z' lands in the empty second paragraph, after the break shown as '|'.
  EXPECT_EQ(editorText.Text("|"), "from a flow|z");
}

TEST_F(EditorPageTest, EditButtonsFollowSelectionAndClipboard) {
  Show("some text");
  QGuiApplication::clipboard()->clear();
  // Called directly, so the states read below reflect the emptied clipboard.
  page->UpdateEditButtons();
  // With no selection cut, copy and delete are off, and an empty clipboard turns paste off in both
  // the toolbar and the menu.
  for (const char* name :
       {"EditorCutSB", "EditorCopySB", "EditorDeleteSB", "EdPop06", "EdPop07", "EditorPasteSB", "EdPop08"})
    EXPECT_FALSE(Enabled(name)) << name;
  for (const char* name : {"EdPop09", "EdPop10", "EditorSelectAllSB"}) EXPECT_TRUE(Enabled(name)) << name;

  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  page->UpdateEditButtons();
  EXPECT_TRUE(Enabled("EditorPasteSB"));
  EXPECT_TRUE(Enabled("EdPop08"));

  // Selecting everything with the button turns on every selection-bound item.
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorSelectAllSB"), Qt::LeftButton);
  for (const char* name : {"EditorCutSB", "EditorCopySB", "EditorDeleteSB", "EdPop06", "EdPop07"})
    EXPECT_TRUE(Enabled(name)) << name;

  // With nothing selected the menu's delete still deletes the character at the caret.
  Place(view, 0);
  // The toolbar Delete needs a selection, but the menu's Delete text item stays usable.
  EXPECT_FALSE(Enabled("EditorDeleteSB"));
  Child<QAction>(window, "EdPop09")->trigger();
  // The menu item removes the character after the caret at 0: "some text" becomes "ome text".
  EXPECT_EQ(editorText.Text(), "ome text");
}

TEST_F(EditorPageTest, MenuHasItsCaptionsAndShortcutsAndButtonsTheirHints) {
  const std::vector<std::pair<const char*, const char*>> items{
      {"EdPop01", "Clear &editor"},   {"EdPop02", "&Open a file"}, {"EdPop03", "&Save file"},
      {"EdPop04", "Setup printe&r"},  {"EdPop05", "Pri&nt file"},  {"EdPop06", "Cu&t text"},
      {"EdPop07", "&Copy text"},      {"EdPop08", "&Paste text"},  {"EdPop09", "&Delete text"},
      {"EdPop10", "Select &all text"}};
  QMenu* menu = Child<QMenu>(window, "EditorMenu");
  // Ten items plus one separator at index 5, between the five file items and the five edit items.
  ASSERT_EQ(menu->actions().size(), 11);
  EXPECT_TRUE(menu->actions().at(5)->isSeparator());
  EXPECT_EQ(menu->actions().at(5)->objectName().toStdString(), "N1");
  for (const auto& [name, caption] : items) EXPECT_EQ(Child<QAction>(window, name)->text().toStdString(), caption);
  const std::vector<std::pair<const char*, QKeySequence>> keys{{"EdPop06", QKeySequence(Qt::CTRL | Qt::Key_X)},
                                                               {"EdPop07", QKeySequence(Qt::CTRL | Qt::Key_C)},
                                                               {"EdPop08", QKeySequence(Qt::CTRL | Qt::Key_V)},
                                                               {"EdPop09", QKeySequence(Qt::Key_Delete)},
                                                               {"EdPop10", QKeySequence(Qt::CTRL | Qt::Key_A)}};
  // Only the edit items carry shortcuts.
  for (const auto& [name, key] : keys) EXPECT_EQ(Child<QAction>(window, name)->shortcut(), key) << name;

  const std::vector<std::pair<const char*, const char*>> hints{{"EditorNewSB", "Clear editor"},
                                                               {"EditorOpenSB", "Open a file"},
                                                               {"EditorSaveSB", "Save file"},
                                                               {"EditorSetupSB", "Setup printer"},
                                                               {"EditorPrintSB", "Print file"},
                                                               {"EditorCutSB", "Cut text on to clipboard"},
                                                               {"EditorCopySB", "Copy text on to clipboard"},
                                                               {"EditorPasteSB", "Paste text from clipboard"},
                                                               {"EditorDeleteSB", "Delete text"},
                                                               {"EditorSelectAllSB", "Select all text"}};
  // Each toolbar button carries its own hint.
  for (const auto& [name, hint] : hints) EXPECT_EQ(Child<QAbstractButton>(window, name)->toolTip().toStdString(), hint);
  EXPECT_NE(Child<QWidget>(window, "EditorPanel1"), nullptr);
  EXPECT_NE(Child<QWidget>(window, "EditorPanel2"), nullptr);
}

TEST_F(EditorPageTest, F10OpensTheMenuAtAFixedPlaceAndTheRightButtonAtTheMouse) {
  Show("line one\nline two");
  view->moveCursor(QTextCursor::End);
  Key(view, Qt::Key_F10);
  QMenu* menu = page->Menu();
  ASSERT_TRUE(menu->isVisible());
  // F10 places the menu at a fixed offset of 75, 120 from the window frame's top-left, whatever
  // the caret's place.
  EXPECT_EQ(menu->pos(), window.frameGeometry().topLeft() + QPoint(75, 120));
  menu->hide();

  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(30, 20));
  ASSERT_TRUE(menu->isVisible());
  // A right click opens the menu at the mouse instead.
  EXPECT_EQ(menu->pos(), view->viewport()->mapToGlobal(QPoint(30, 20)));
  menu->hide();
  // Opening the menu changes no text.
  EXPECT_EQ(editorText.Text("\n"), "line one\nline two");
}

TEST_F(EditorPageTest, PrintingWritesOnePdfPagePerPageFullOfLines) {
  std::string text;
  // 150 lines, each ending in "\n", give 151 paragraphs, the last one empty.
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + "\n";
  Show(text);
  const std::filesystem::path pdf = dir / "out.pdf";
  // The handler for the modal print dialog must be set up before the click that opens it.
  PrintToPdfNext(pdf);
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorPrintSB"), Qt::LeftButton);

  const std::string bytes = test::ReadFileBytes(pdf);
  // A PDF file starts with this header.
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
  // 151 lines at 10 points do not fit on one page, and take no more than four.
  int pages = 0;  // page objects, not the page tree ("/Type /Pages")
  // Each match of "/Type /Page" is counted unless the character right after its 11 characters is
  // 's', which marks "/Type /Pages", the tree.
  for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    pages += bytes.compare(at + 11, 1, "s") != 0;
  EXPECT_GE(pages, 2);
  EXPECT_LE(pages, 4);
}

TEST_F(EditorPageTest, DroppingAFileAsksToSaveThenOpensIt) {
  test::WriteFileBytes(dir / "dropped.txt", "first\r\nsecond\r\n");
  // An unsaved edit, so the drop must ask about saving first.
  QTest::keyClicks(view, "unsaved");
  // The scripted confirmation answers No, so the edit is dropped without saving.
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::EditorSaveQuestion,
                   "The text in the editor has changed.\rDo you want to save the changes?", app::Button::No);

  QMimeData data;
  const QString path = QString::fromStdString((dir / "dropped.txt").string());
  data.setUrls({QUrl::fromLocalFile(path)});
  // A drop reaches the widget that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &enter);
  // Without an accepted entry, the drop would not be taken.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // CR LF pairs become paragraph breaks, and the final one leaves no trailing empty line.
  EXPECT_EQ(view->toPlainText().toStdString(), "first\nsecond");
  EXPECT_EQ(editorText.Text("|"), "first|second");
  EXPECT_EQ(Panel("EditorPanel3"), path.toStdString());
  // A freshly loaded file is not marked modified.
  EXPECT_EQ(Panel("EditorPanel4"), "");
}

TEST_F(EditorPageTest, OpenAndSaveButtonsRunTheFlows) {
  test::WriteFileBytes(dir / "in.txt", "loaded\r\n");
  // The dialog is scripted to answer with in.txt; the third argument is the fixture's LastDir.
  ui.ExpectFileDialog("Select a file to open", (dir / "in.txt").string(), dir.path().string());
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorOpenSB"), Qt::LeftButton);
  EXPECT_EQ(ui.fileDialogs.back().title, "Select a file to open");
  EXPECT_EQ(view->toPlainText().toStdString(), "loaded");
  EXPECT_EQ(Panel("EditorPanel3"), (dir / "in.txt").string());

  view->moveCursor(QTextCursor::End);
  QTest::keyClicks(view, "!");
  ui.ExpectFileDialog("Save As", (dir / "out.txt").string(), dir.path().string());
  // The Save file menu item opens a Save As dialog even for a text that came from a file.
  Child<QAction>(window, "EdPop03")->trigger();
  EXPECT_EQ(ui.fileDialogs.back().title, "Save As");
  // Each paragraph is written with CR LF after it.
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), "loaded!\r\n");
  EXPECT_EQ(Panel("EditorPanel3"), (dir / "out.txt").string());
  // Saving clears the modified panel.
  EXPECT_EQ(Panel("EditorPanel4"), "");

  // Clear asks nothing for a saved text.
  Child<QAction>(window, "EdPop01")->trigger();
  // No message is scripted, so any question at this point would go unanswered.
  EXPECT_EQ(view->toPlainText().toStdString(), "");
  EXPECT_EQ(Panel("EditorPanel3"), "");
}

// The keys for these (Ctrl+Shift+O, Ctrl+S, Ctrl+P) belong to the main window's menu.
TEST_F(EditorPageTest, OpenSaveAndPrintButtonsAndThePrintDialogAlwaysOffersAPdfFile) {
  // No answer means the user cancels, so nothing is opened or saved.
  ui.ExpectFileDialog("Select a file to open", std::nullopt, dir.path().string());
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorOpenSB"), Qt::LeftButton);
  ui.ExpectFileDialog("Save As", std::nullopt, dir.path().string());
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorSaveSB"), Qt::LeftButton);
  // Exactly two file dialogs were recorded, one per button.
  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_EQ(ui.fileDialogs[0].title, "Select a file to open");
  EXPECT_EQ(ui.fileDialogs[1].title, "Save As");

  // Before any set-up, Print asks for a printer first; Cancel prints nothing.
  WhenShown<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); }, "print dialog");
  // Before any set-up, Print first shows the print dialog; the rejecting handler means nothing is
  // printed.
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorPrintSB"), Qt::LeftButton);

  // Set-up offers a PDF file, and so does it again after a printer has been chosen once.
  QStringList printers;
  // Set-up picks the PDF entry and a file name; a later Print then uses them with no dialog.
  const std::filesystem::path first = dir / "first.pdf";
  PrintToPdfNext(first, &printers);
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorSetupSB"), Qt::LeftButton);
  // On failure the offered printers are printed, to show what the dialog listed.
  EXPECT_TRUE(printers.contains(QStringLiteral("Print to File (PDF)"))) << printers.join(u',').toStdString();
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorPrintSB"), Qt::LeftButton);  // no dialog now
  EXPECT_EQ(test::ReadFileBytes(first).substr(0, 5), "%PDF-");

  const std::filesystem::path second = dir / "second.pdf";
  printers.clear();
  // The menu's set-up and print items repeat the toolbar flow, and the PDF entry is still offered
  // after a printer was chosen once.
  PrintToPdfNext(second, &printers);
  Child<QAction>(window, "EdPop04")->trigger();
  EXPECT_TRUE(printers.contains(QStringLiteral("Print to File (PDF)")));
  Child<QAction>(window, "EdPop05")->trigger();
  EXPECT_EQ(test::ReadFileBytes(second).substr(0, 5), "%PDF-");
}

TEST_F(EditorPageTest, AFailedPrintIsReported) {
  Show("text");
  // The folder does not exist, so writing the PDF fails.
  const std::filesystem::path pdf = dir / "no such folder" / "out.pdf";
  PrintToPdfNext(pdf);
  // The scripted error names the target path.
  ui.ExpectMessage(app::MessageKind::Error, app::MessageId::PrintFailed,
                   "The text could not be printed to " + pdf.string() + ".\rThe file cannot be written.");
  QTest::mouseClick(Child<QAbstractButton>(window, "EditorPrintSB"), Qt::LeftButton);
  // A failed print leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace tamrel::guitest
