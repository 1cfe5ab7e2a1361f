// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a desktop window of today: sortable tables whose copied rows are the
// classic lines, the key table's expiry and default marks, the menu bar, Help and About, the
// status bar, the remembered geometry, the first size, and accessible names.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "gui/DecryptPageWidget.h"
#include "gui/EditorPageWidget.h"
#include "gui/FileTableModel.h"
#include "gui/KeyTableModel.h"
#include "gui/KeysPageWidget.h"
#include "gui/MainMenus.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

// Builds a stored file for the container. shortName keeps at most the first 12 characters, and
// content is size copies of one letter picked by size mod 26. For example, 300 % 26 = 14 gives
// 'o', and 20 gives 'u'.
forge::ForgeFile File(const std::string& name, std::size_t size, std::uint32_t date) {
  forge::ForgeFile file;
  file.longName = name;
  file.shortName = name.substr(0, 12);
  file.content.assign(size, static_cast<std::uint8_t>('a' + size % 26));
  file.method = 0;
  file.fileDate = date;
  return file;
}

struct MainWindowTest : ProgramFixture {
  // Three files whose names, sizes and dates sort in different orders.
  void StartWithThreeFiles() {
    forge::ContainerOptions options;
    options.formatCode = 7;
    options.password = "secret";
    options.files = {File("beta.txt", 300, forge::DosDate(2001, 1, 2, 3, 4, 6)),
                     File("alpha.txt", 20, forge::DosDate(1998, 6, 19, 22, 22, 0)),
                     File("gamma.txt", 1000, forge::DosDate(1999, 12, 31, 23, 59, 58))};
    forge::WriteBinaryFile(dir / "three.tmr", forge::ForgeContainer(options));
    Start({QString::fromStdString((dir / "three.tmr").string())});
    ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 3; }));
  }

  gui::RowTable* Files() { return Find<gui::RowTable>("DecryptListBox"); }
  QAction* Action(const char* name) { return form->Menus()->Find(name); }
  // Keeps the text before the first space of each line, which is the file name because display
  // lines begin with it.
  static QStringList Names(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines) names << line.section(QLatin1Char(' '), 0, 0);
    return names;
  }
};

TEST_F(MainWindowTest, FileTableShowsColumnsAndSortsByEachWithoutLosingTheRowsFiles) {
  StartWithThreeFiles();
  gui::RowTable* table = Files();
  const QAbstractItemModel* model = table->model();
  ASSERT_EQ(model->columnCount(), 6);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
  // Container order until a column is chosen.
  EXPECT_EQ(Names(Lines("DecryptListBox")), (QStringList{"beta.txt", "alpha.txt", "gamma.txt"}));
  // The CRC column holds eight characters. Row 2 is gamma.txt in container order.
  EXPECT_EQ(model->index(2, gui::FileTableModel::Crc).data().toString().size(), 8);
  EXPECT_TRUE(model->index(0, gui::FileTableModel::Date).data().toString().contains(QStringLiteral("2001")));
  // The Size column is right-aligned, as numbers are.
  EXPECT_EQ(
      model->index(0, gui::FileTableModel::Size).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
      Qt::AlignRight);

  // Sorts the view and returns the names in the order the rows now appear.
  const auto sortedBy = [&](int column, Qt::SortOrder order) {
    table->sortByColumn(column, order);
    return Names(Lines("DecryptListBox"));
  };
  EXPECT_EQ(sortedBy(gui::FileTableModel::Name, Qt::AscendingOrder),
            (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));
  EXPECT_EQ(sortedBy(gui::FileTableModel::Size, Qt::DescendingOrder),
            (QStringList{"gamma.txt", "beta.txt", "alpha.txt"}));
  // By number, not by text: 20 < 300 < 1000.
  EXPECT_EQ(sortedBy(gui::FileTableModel::Size, Qt::AscendingOrder),
            (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));
  // Dates sort by time, not by text: 1998, then 1999, then 2001.
  EXPECT_EQ(sortedBy(gui::FileTableModel::Date, Qt::AscendingOrder),
            (QStringList{"alpha.txt", "gamma.txt", "beta.txt"}));

  // The top row of a sorted table is still its own file for the flow.
  table->sortByColumn(gui::FileTableModel::Size, Qt::DescendingOrder);
  SelectRows("DecryptListBox", {0});
  // After a descending size sort, view row 0 is gamma.txt, which is container index 2. The logic's
  // selection therefore follows the file, not the view row.
  EXPECT_EQ(form->DecryptLogic().selected, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(Find<QAbstractButton>("DecryptDecryptBtn")->isEnabled());
  // Select All selects every row, whatever the order.
  Press("DecryptSelectBtn");
  // All three rows end up selected.
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 3);
}

TEST_F(MainWindowTest, CopyingRowsGivesTheirClassicDisplayLines) {
  StartWithThreeFiles();
  gui::RowTable* table = Files();
  // Sorting by name puts alpha, beta and gamma in view rows 0 to 2. Rows 0 and 2 are alpha and
  // gamma, which are container indexes 1 and 2.
  table->sortByColumn(gui::FileTableModel::Name, Qt::AscendingOrder);
  SelectRows("DecryptListBox", {0, 2});
  const std::vector<std::string>& lines = form->DecryptLogic().lines;  // container order
  const QString expected = QString::fromStdString(lines[1] + "\n" + lines[2]);
  // A display line pads the name to a fixed width: "alpha.txt" plus 11 spaces makes 20 characters.
  EXPECT_EQ(expected.left(20), QStringLiteral("alpha.txt           "));

  QApplication::clipboard()->clear();
  table->setFocus();
  // Ctrl+C on the table and the Edit menu's Copy must put the same text on the clipboard. The
  // clipboard is cleared before each so a stale value can't pass.
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), expected);

  QApplication::clipboard()->clear();
  ASSERT_TRUE(Action("EditCopy")->isEnabled());
  Action("EditCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(MainWindowTest, KeyTableMarksExpiredKeysAndTheDefaultKey) {
  keys::TPubKeyRecord old = forge::SyntheticRecord("Old Key", 0, 0x11);
  old.SetExpiration(2001, 3, 9);
  keys::TPubKeyRecord mine = forge::SyntheticRecord("My Key", 2, 0x22);
  mine.SetExpiration(2099, 12, 31);
  forge::WriteKeyRingFile(dir / "ring.tpk", {old, mine});
  test::WriteFileBytes(settingsFile, "[Tamrel Options]\r\nDefaultKeyRing=" + (dir / "ring.tpk").string() +
                                         "\r\nDefaultKeyID=*00000022\r\n");
  Start();
  // Opening this ring reports its one expired key. The answer is queued before the action that
  // shows it.
  AnswerMessage("ring.tpk contains 1 expired key.", QMessageBox::Ok);
  Action("KeysDefault")->trigger();
  EXPECT_EQ(form->PageControl()->currentWidget(), form->KeysPageView());
  const QAbstractItemModel* model = Find<gui::RowTable>("KeyListBox")->model();
  ASSERT_EQ(model->rowCount(), 2);
  using Column = gui::KeyTableModel::Column;
  EXPECT_EQ(model->index(0, Column::KeyId).data().toString(), QStringLiteral("-00000011"));
  EXPECT_EQ(model->index(0, Column::UserId).data().toString(), QStringLiteral("Old Key"));
  EXPECT_EQ(model->index(1, Column::Size).data().toString(), QStringLiteral("1536 bits"));
  EXPECT_TRUE(model->index(0, Column::Expires).data().toString().contains(QStringLiteral("2001")));
  // The 2001 expiry is past, so the cell ends with "(expired)". The 2099 key carries no such mark.
  EXPECT_TRUE(model->index(0, Column::Expires).data().toString().endsWith(QStringLiteral("(expired)")));
  EXPECT_FALSE(model->index(1, Column::Expires).data().toString().contains(QStringLiteral("expired")));
  // An expired row also shows an icon in its Expires cell.
  EXPECT_FALSE(model->index(0, Column::Expires).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(model->index(0, Column::Default).data().toString(), QString());
  EXPECT_EQ(model->index(1, Column::Default).data().toString(), QStringLiteral("Default"));
  // The lines keep the classic form of key ID then user ID, with no expiry or default text.
  EXPECT_EQ(Lines("KeyListBox"), (QStringList{"-00000011 Old Key", "*00000022 My Key"}));
}

TEST_F(MainWindowTest, MenuBarHoldsThePageActionsWithStandardShortcutsAndFollowsTheButtons) {
  StartWithThreeFiles();
  QStringList menus;
  for (QAction* menu : form->menuBar()->actions()) menus << menu->text();
  // The top-level menus appear in this order, each with a mnemonic.
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Keys", "&Help"}));
  EXPECT_EQ(Action("FileOpen")->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(Action("FileSaveText")->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(Action("FilePrint")->shortcut(), QKeySequence(QKeySequence::Print));
  EXPECT_EQ(Action("FileQuit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(Action("HelpManual")->shortcut(), QKeySequence(Qt::Key_F1));
  // Every item names a mnemonic.
  for (QAction* menu : form->menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      // Separators have no text, so they are skipped.
      if (item->isSeparator()) continue;
      EXPECT_TRUE(item->text().contains(QLatin1Char('&'))) << item->text().toStdString();
    }
  }

  // Enabled exactly when the page's button is.
  EXPECT_FALSE(Action("FileDecrypt")->isEnabled());
  EXPECT_TRUE(Action("FileClose")->isEnabled());
  EXPECT_FALSE(Action("KeysClose")->isEnabled());
  SelectRows("DecryptListBox", {1});
  EXPECT_TRUE(Action("FileDecrypt")->isEnabled());

  // An item presses its button on its page.
  form->PageControl()->setCurrentWidget(form->EditorPage());
  // The action is fired from the Editor page. It switches to the Decrypt page and closes the
  // container there.
  Action("FileClose")->trigger();
  EXPECT_EQ(form->PageControl()->currentWidget(), form->DecryptPageView());
  EXPECT_EQ(Rows("DecryptListBox"), 0);
  EXPECT_FALSE(Action("FileClose")->isEnabled());

  forge::WriteKeyRingFile(dir / "friends.tpk", {forge::SyntheticRecord("Ann", 0, 0xA1)});
  // The path is queued before the action, which opens the ring on the Keys page.
  ChooseFileNext(dir / "friends.tpk");
  Action("KeysOpen")->trigger();
  EXPECT_EQ(form->PageControl()->currentWidget(), form->KeysPageView());
  EXPECT_EQ(Text("KeyLabel"), "1 key in friends.tpk");
  EXPECT_TRUE(Action("KeysClose")->isEnabled());
}

TEST_F(MainWindowTest, StandardKeysReachTheEditorsFileActionsFromTheWindow) {
  Start();
  form->PageControl()->setCurrentWidget(form->EditorPage());
  QTextEdit* editor = form->EditorPage()->Editor();
  for (const auto& [keys, title] :
       {std::pair{QKeySequence(QKeySequence::Save), "Save As"},
        std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "Select a file to open"}}) {
    // A closed modal dialog leaves the window to be activated again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor->setFocus();
    std::string shown;
    // The handler is registered before the key sequence, since the file dialog is modal. It
    // records the title and rejects, which lets the loop go on to the next shortcut.
    WhenShown<QFileDialog>(
        [&shown](QFileDialog& dialog) {
          shown = dialog.windowTitle().toStdString();
          dialog.reject();
        },
        title);
    // Save must reach Save As, and Ctrl+Shift+O must reach the open dialog, while the editor has
    // focus.
    QTest::keySequence(editor, keys);
    EXPECT_EQ(shown, title);
  }
}

TEST_F(MainWindowTest, HelpOpensTheManualAndAboutShowsVersionAndLicense) {
  Start();
  Action("HelpManual")->trigger();
  auto* manual = form->findChild<QWidget*>(QStringLiteral("ManualWindow"));
  ASSERT_NE(manual, nullptr);
  EXPECT_TRUE(manual->isVisible());
  const QString text = manual->findChild<QTextBrowser*>(QStringLiteral("ManualText"))->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Decrypt page")));
  EXPECT_TRUE(text.contains(QStringLiteral("GPL-3.0-or-later")));

  QString about;
  // The about box is modal, so its handler is set before the action runs. It joins the main and
  // informative text so both can be searched.
  WhenShown<QMessageBox>(
      [&about](QMessageBox& box) {
        about = box.text() + box.informativeText();
        box.accept();
      },
      "about box");
  Action("HelpAbout")->trigger();
  EXPECT_TRUE(about.contains(QStringLiteral("Tamrel 3 Decryption Module")));
  EXPECT_TRUE(about.contains(QStringLiteral("1.01")));
  EXPECT_TRUE(about.contains(QStringLiteral("GPL-3.0-or-later")));
}

TEST_F(MainWindowTest, StatusBarShowsWhatIsOpenAndTheLastResult) {
  StartWithThreeFiles();
  EXPECT_EQ(Text("ContainerStatus"), "3 files in three.tmr");
  EXPECT_EQ(Text("KeyRingStatus"), "No key ring selected");
  EXPECT_EQ(Text("ResultStatus"), "");

  // A message box stays as it was; its text is also left in the status bar.
  form->PageControl()->setCurrentWidget(form->KeysPageView());
  AnswerMessage("You must specify a default key with the\nConfigure button on the Main page.");
  Press("KeyRingDefaultBtn");
  // The status bar keeps the message on one line, with its line break turned into a space.
  EXPECT_EQ(Text("ResultStatus"), "You must specify a default key with the Configure button on the Main page.");
  Press("DecryptCloseBtn");
  // Closing the container resets the container part of the status bar.
  EXPECT_EQ(Text("ContainerStatus"), "No file selected");
}

TEST_F(MainWindowTest, FirstSizeShowsTheEditorsEightyColumnsAndTheGeometryIsRemembered) {
  Start();
  QTextEdit* editor = form->EditorPage()->Editor();
  form->PageControl()->setCurrentWidget(form->EditorPage());
  QApplication::processEvents();
  // At the first size, the viewport is at least as wide as the editor's wrap setting.
  EXPECT_GE(editor->viewport()->width(), editor->lineWrapColumnOrWidth());

  // Growing the window by 40 by 30 makes the saved size differ from the first size. Closing and
  // destroying the window lets it write its geometry.
  form->resize(form->width() + 40, form->height() + 30);
  const QSize size = form->size();
  form->close();
  form.reset();
  // Geometry goes to its own file in dir, and tamrel.ini holds no geometry key.
  EXPECT_TRUE(std::filesystem::exists(dir / "t3decrypt-window.ini"));
  // tamrel.ini keeps its classic keys only.
  EXPECT_EQ(test::ReadFileBytes(settingsFile).find("geometry"), std::string::npos);
  Start();
  // A fresh start restores the size from before the close.
  EXPECT_EQ(form->size(), size);
}

// Every control can be told apart by assistive tools.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
  StartWithThreeFiles();
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    // Only these widget kinds count as controls.
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                         qobject_cast<QTextEdit*>(widget);
    // Qt's own parts (scroll buttons, header views, corner buttons) name themselves.
    const QString name = widget->objectName();
    if (!control || name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("Scroll")))
      continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // Every named control must have an accessibility interface and a name in it. The class and
    // object name in the message identify any that fails.
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
}

}  // namespace
}  // namespace tamrel::guitest
