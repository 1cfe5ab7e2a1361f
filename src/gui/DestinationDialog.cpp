// SPDX-License-Identifier: GPL-3.0-or-later
// The destination directory dialog's window.
#include "gui/DestinationDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "gui/DialogFrame.h"

namespace tamrel::gui {

namespace {

constexpr int kPathRole = Qt::UserRole;

// Paths travel as the file system's own bytes, so any name the system can hold survives.
std::string ToNativePath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromNativePath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace

TDestDirForm::TDestDirForm(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("DestDirForm"));
  setWindowTitle(QStringLiteral("Select Destination Directory"));

  m_label1 = new QLabel(this);
  m_label1->setObjectName(QStringLiteral("Label1"));
  MakeBold(*m_label1);
  m_label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_directoryListBox1 = new QTreeWidget(this);
  m_directoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  m_directoryListBox1->setHeaderHidden(true);
  m_directoryListBox1->setRootIsDecorated(false);
  m_directoryListBox1->setItemsExpandable(false);
  m_directoryListBox1->setIndentation(12);
  m_directoryListBox1->setExpandsOnDoubleClick(false);
  m_directoryListBox1->installEventFilter(this);
  m_driveComboBox1 = new QComboBox(this);
  m_driveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  m_driveComboBox1->setEditable(false);

  m_bitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  m_bitBtn1->setDefault(true);
  m_bitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  m_bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  m_bitBtn2->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitBtn1);
  buttons->addWidget(m_bitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label1);
  layout->addWidget(m_directoryListBox1, 1);
  layout->addWidget(m_driveComboBox1);
  layout->addLayout(buttons);
  resize(366, 281);

  connect(m_directoryListBox1, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { OpenItem(item); });
  connect(m_driveComboBox1, &QComboBox::activated, this,
          [this](int index) { OpenDirectory(m_driveComboBox1->itemData(index).toString()); });
  connect(m_bitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_bitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

container::DestinationReply TDestDirForm::Ask(const std::string& directory) {
  OpenDirectory(FromNativePath(directory));
  FillDrives();
  m_bitBtn1->setFocus();
  container::DestinationReply reply;
  reply.ok = exec() == QDialog::Accepted;
  reply.directory = ToNativePath(m_openDirectory);
  return reply;
}

void TDestDirForm::OpenDirectory(const QString& directory) {
  QString candidate = QDir::cleanPath(QDir(directory.isEmpty() ? QDir::currentPath() : directory).absolutePath());
  // An unreadable or vanished directory: its nearest parent that can be opened.
  while (!TryOpen(candidate)) {
    const QString parent = QFileInfo(candidate).absolutePath();
    if (parent == candidate) return;
    candidate = parent;
  }
}

bool TDestDirForm::TryOpen(const QString& directory) {
  const QFileInfo info(directory);
  if (!info.isDir() || !info.isReadable()) return false;
  std::error_code error;
  std::filesystem::current_path(std::filesystem::path(ToNativePath(directory)), error);
  if (error) return false;
  m_openDirectory = directory;
  FillList();
  ShowDrive();
  return true;
}

void TDestDirForm::FillList() {
  m_directoryListBox1->clear();
  const QStyle* style = this->style();
  const QIcon closedIcon = style->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon openIcon = style->standardIcon(QStyle::SP_DirOpenIcon);

  // The parents root first, each inside the one before, down to the open directory.
  QStringList chain;
  for (QDir dir(m_openDirectory);;) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  QTreeWidgetItem* open = nullptr;
  for (const QString& path : chain) {
    const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
    auto* item = open ? new QTreeWidgetItem(open, {name}) : new QTreeWidgetItem(m_directoryListBox1, {name});
    item->setData(0, kPathRole, path);
    item->setIcon(0, openIcon);
    open = item;
  }
  const QDir openDir(m_openDirectory);
  for (const QString& name : openDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QTreeWidgetItem(open, {name});
    item->setData(0, kPathRole, openDir.absoluteFilePath(name));
    item->setIcon(0, closedIcon);
  }
  m_directoryListBox1->expandAll();
  m_directoryListBox1->setCurrentItem(open);
  ScrollToOpen();
  m_label1->setText(QDir::toNativeSeparators(m_openDirectory));
  m_label1->setToolTip(m_label1->text());
}

void TDestDirForm::FillDrives() {
  const QSignalBlocker blocker(m_driveComboBox1);
  m_driveComboBox1->clear();
  QStringList roots{QDir::rootPath()};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
  }
  std::sort(roots.begin() + 1, roots.end());
  if (!roots.contains(QDir::homePath())) roots << QDir::homePath();
  for (const QString& root : roots) m_driveComboBox1->addItem(QDir::toNativeSeparators(root), root);
  ShowDrive();
}

void TDestDirForm::ShowDrive() {
  // The entry that holds the open directory: the longest root it lies under.
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < m_driveComboBox1->count(); ++i) {
    const QString root = m_driveComboBox1->itemData(i).toString();
    const bool under = m_openDirectory == root ||
                       m_openDirectory.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    if (under && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  const QSignalBlocker blocker(m_driveComboBox1);
  m_driveComboBox1->setCurrentIndex(best);
}

void TDestDirForm::ScrollToOpen() {
  // The parents stay in sight above the open directory where there is room.
  m_directoryListBox1->scrollToTop();
  if (QTreeWidgetItem* open = m_directoryListBox1->currentItem()) m_directoryListBox1->scrollToItem(open);
}

void TDestDirForm::OpenItem(QTreeWidgetItem* item) {
  if (item) OpenDirectory(item->data(0, kPathRole).toString());
}

bool TDestDirForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the list opens the highlighted directory instead of pressing OK.
  if (watched == m_directoryListBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenItem(m_directoryListBox1->currentItem());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TDestDirForm::showEvent(QShowEvent* event) {
  FramedDialog::showEvent(event);
  ScrollToOpen();  // the list has its real height only now
}

}  // namespace tamrel::gui
