// SPDX-License-Identifier: GPL-3.0-or-later
// The destination directory dialog (DestDirForm): a directory list whose open directory is
// always the process's current directory, a list of mounted volumes, OK and Cancel.
#pragma once

#include <QDialog>

#include <QString>
#include <string>
#include "gui/DialogFrame.h"

#include "container/ContainerDialogs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tamrel::gui {

class DestinationDialog : public FramedDialog {
  Q_OBJECT

 public:
  explicit DestinationDialog(QWidget* parent = nullptr);

  // Opens the directory (or its nearest readable parent), shows the dialog modally with the
  // focus on OK, and hands back the directory open when it closed.
  container::DestinationReply Ask(const std::string& directory);

  QString OpenDirectory() const { return m_openDirectory; }
  // Opens the directory, or the nearest readable parent when it cannot be read; it becomes
  // the current directory. When that fails the list stays where it was.
  void OpenDirectory(const QString& directory);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool TryOpen(const QString& directory);
  void FillList();
  void FillDrives();
  void ShowDrive();
  void ScrollToOpen();
  void OpenItem(QTreeWidgetItem* item);

  QString m_openDirectory;
  QLabel* m_directoryLabel = nullptr;
  QTreeWidget* m_directories = nullptr;
  QComboBox* m_drives = nullptr;
  QPushButton* m_okButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
};

}  // namespace tamrel::gui
