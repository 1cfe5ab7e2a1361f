// SPDX-License-Identifier: GPL-3.0-or-later
// Both table models under Qt's model tester, through their life in the real main window:
// filled, filled again with other rows, cleared and filled once more, their rows selected and
// sorted by every column. The tester is fatal: a broken rule of Qt's model contract ends the
// test program. The rows are checked as well, so each step is known to have happened, and a
// selection change or a sort never resets a model (that would drop the user's selection).
#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QSignalSpy>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "gui/FileTableModel.h"
#include "gui/KeyTableModel.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

forge::ForgeFile DatedFile(const std::string& name, std::size_t size, std::uint32_t date) {
  forge::ForgeFile file;
  file.longName = name;
  file.shortName = name.substr(0, 12);
  file.content.assign(size, static_cast<std::uint8_t>('a' + size % 26));
  file.method = 0;
  file.fileDate = date;
  return file;
}

keys::TPubKeyRecord Record(const std::string& name, std::uint8_t keySize, std::uint32_t keyId, int expiryYear) {
  keys::TPubKeyRecord record = forge::SyntheticRecord(name, keySize, keyId);
  record.SetExpiration(static_cast<std::uint16_t>(expiryYear), 12, 31);
  return record;
}

struct TableModelTest : ProgramFixture {
  // Puts the model tester on a table's own model and on the sorted view of it the table shows.
  // The testers belong to the models, so they watch until the window is gone.
  template <class Model>
  Model* Watch(const char* tableName) {
    auto* table = Find<gui::RowTable>(tableName);
    if (!table) return nullptr;
    auto* model = table->findChild<Model*>();
    EXPECT_NE(model, nullptr) << tableName;
    if (!model) return nullptr;
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    new QAbstractItemModelTester(model, Mode::Fatal, model);
    new QAbstractItemModelTester(table->model(), Mode::Fatal, table->model());
    return model;
  }

  // Sorts by every column both ways, selecting the top row each time as the user would.
  void SortAndSelectEach(const char* tableName, int columns) {
    auto* table = Find<gui::RowTable>(tableName);
    for (int column = 0; column < columns; ++column) {
      for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        table->sortByColumn(column, order);
        SelectRows(tableName, {0});
        EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1) << column;
      }
    }
  }

  void OpenContainer(const std::filesystem::path& path) {
    ChooseFileNext(path);
    Press("DecryptOpenBtn");
  }

  void OpenKeyRing(const std::filesystem::path& path) {
    ChooseFileNext(path);
    Press("KeyRingOpenBtn");
  }

  static QStringList Column(const QAbstractItemModel& model, int column) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) cells << model.index(row, column).data().toString();
    return cells;
  }
};

TEST_F(TableModelTest, FileTableKeepsTheModelContractWhenFilledRefilledClearedSelectedAndSorted) {
  forge::ContainerOptions options;
  options.formatCode = 7;
  options.password = "secret";
  options.files = {DatedFile("beta.txt", 300, forge::DosDate(2001, 1, 2, 3, 4, 6)),
                   DatedFile("alpha.txt", 20, forge::DosDate(1998, 6, 19, 22, 22, 0)),
                   DatedFile("gamma.txt", 1000, forge::DosDate(1999, 12, 31, 23, 59, 58))};
  forge::WriteBinaryFile(dir / "three.tmr", forge::ForgeContainer(options));
  // A 30 February names no real moment: its date cell stays empty and sorts before all others.
  options.files = {DatedFile("late.txt", 5, forge::DosDate(2003, 4, 5, 6, 7, 8)),
                   DatedFile("nodate.txt", 7, forge::DosDate(2001, 2, 30, 12, 0, 0))};
  forge::WriteBinaryFile(dir / "two.tmr", forge::ForgeContainer(options));

  Start();
  auto* files = Watch<gui::FileTableModel>("DecryptListBox");
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->rowCount(), 0);
  QSignalSpy resets(files, &QAbstractItemModel::modelReset);

  OpenContainer(dir / "three.tmr");
  ASSERT_EQ(files->rowCount(), 3);
  EXPECT_EQ(Column(*files, gui::FileTableModel::Name), (QStringList{"beta.txt", "alpha.txt", "gamma.txt"}));
  EXPECT_EQ(resets.count(), 1);

  SelectRows("DecryptListBox", {1});
  EXPECT_EQ(form->DecryptLogic().selected, (std::vector<bool>{false, true, false}));
  SortAndSelectEach("DecryptListBox", gui::FileTableModel::ColumnCount);
  Press("DecryptSelectBtn");
  EXPECT_EQ(form->DecryptLogic().selected, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(resets.count(), 1);

  // Filled again while sorted by date, newest first.
  Find<gui::RowTable>("DecryptListBox")->sortByColumn(gui::FileTableModel::Date, Qt::DescendingOrder);
  OpenContainer(dir / "two.tmr");
  ASSERT_EQ(files->rowCount(), 2);
  EXPECT_EQ(resets.count(), 2);
  EXPECT_TRUE(files->index(0, gui::FileTableModel::Date).data().toString().contains(QStringLiteral("2003")));
  EXPECT_EQ(files->index(1, gui::FileTableModel::Date).data().toString(), QString());
  EXPECT_TRUE(Lines("DecryptListBox").front().startsWith(QStringLiteral("late.txt")));
  Find<gui::RowTable>("DecryptListBox")->sortByColumn(gui::FileTableModel::Date, Qt::AscendingOrder);
  EXPECT_TRUE(Lines("DecryptListBox").front().startsWith(QStringLiteral("nodate.txt")));

  Press("DecryptCloseBtn");
  EXPECT_EQ(files->rowCount(), 0);
  EXPECT_EQ(Rows("DecryptListBox"), 0);
  EXPECT_EQ(resets.count(), 3);

  OpenContainer(dir / "three.tmr");
  ASSERT_EQ(files->rowCount(), 3);
  EXPECT_EQ(resets.count(), 4);
  EXPECT_TRUE(Lines("DecryptListBox").front().startsWith(QStringLiteral("alpha.txt")));  // oldest first
}

TEST_F(TableModelTest, KeyTableKeepsTheModelContractWhenFilledRefilledClearedSelectedAndSorted) {
  forge::WriteKeyRingFile(dir / "three.tpk", {Record("Ann Key", 0, 0x11, 2099), Record("My Key", 2, 0x22, 2098),
                                              Record("Zed Key", 1, 0x33, 2097)});
  forge::WriteKeyRingFile(dir / "other.tpk", {Record("New Key", 0, 0x55, 2099), Record("Old Key", 0, 0x44, 2001)});
  test::WriteFileBytes(settingsFile, "[Tamrel Options]\r\nDefaultKeyRing=" + (dir / "three.tpk").string() +
                                         "\r\nDefaultKeyID=*00000022\r\n");

  Start();
  form->PageControl()->setCurrentIndex(1);
  auto* keyTable = Watch<gui::KeyTableModel>("KeyListBox");
  ASSERT_NE(keyTable, nullptr);
  ASSERT_EQ(keyTable->rowCount(), 0);
  QSignalSpy resets(keyTable, &QAbstractItemModel::modelReset);

  // Filled with the default key marked and selected.
  Press("KeyRingDefaultBtn");
  ASSERT_EQ(keyTable->rowCount(), 3);
  EXPECT_EQ(Column(*keyTable, gui::KeyTableModel::Default), (QStringList{"", "Default", ""}));
  EXPECT_EQ(form->KeyRingLogic().selected, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(resets.count(), 1);

  SelectRows("KeyListBox", {0, 2});
  EXPECT_EQ(form->KeyRingLogic().selected, (std::vector<bool>{true, false, true}));
  SelectRows("KeyListBox", {2});
  // Deleting a key fills the table again with the rows left.
  AnswerMessage("1 key selected.  Delete from key ring?\n+00000033", QMessageBox::Ok);
  Press("KeyDeleteBtn");
  ASSERT_EQ(keyTable->rowCount(), 2);
  EXPECT_EQ(Lines("KeyListBox"), (QStringList{"-00000011 Ann Key", "*00000022 My Key"}));
  EXPECT_EQ(resets.count(), 2);

  SortAndSelectEach("KeyListBox", gui::KeyTableModel::ColumnCount);
  EXPECT_EQ(resets.count(), 2);

  // Another key ring, with an expired key, while sorted by user ID backwards.
  Find<gui::RowTable>("KeyListBox")->sortByColumn(gui::KeyTableModel::UserId, Qt::DescendingOrder);
  AnswerMessage("other.tpk contains 1 expired key.");
  OpenKeyRing(dir / "other.tpk");
  ASSERT_EQ(keyTable->rowCount(), 2);
  EXPECT_EQ(resets.count(), 3);
  EXPECT_TRUE(keyTable->Expired(1));
  EXPECT_EQ(Lines("KeyListBox"), (QStringList{"-00000044 Old Key", "-00000055 New Key"}));

  Press("KeyRingCloseBtn");
  EXPECT_EQ(keyTable->rowCount(), 0);
  EXPECT_EQ(Rows("KeyListBox"), 0);
  EXPECT_EQ(resets.count(), 4);

  Press("KeyRingDefaultBtn");
  ASSERT_EQ(keyTable->rowCount(), 2);
  EXPECT_EQ(resets.count(), 5);
}

}  // namespace
}  // namespace tamrel::guitest
