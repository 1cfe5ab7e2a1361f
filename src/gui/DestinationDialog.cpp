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

// Each tree item keeps its absolute path under this role, and OpenItem reads it back. The shown
// names (a bare directory name, or a root in native separators) are never parsed.
constexpr int kPathRole = Qt::UserRole;

// Paths travel as the file system's own bytes, so any name the system can hold survives.
std::string ToNativePath(const QString& path) {
  // The length comes from the array rather than a terminator, so every byte of the encoded name is
  // copied.
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The inverse of ToNativePath: file-system bytes back to a QString through the same file-name
// codec.
QString FromNativePath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace

DestinationDialog::DestinationDialog(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("DestDirForm"));
  setWindowTitle(QStringLiteral("Select Destination Directory"));

  m_directoryLabel = new QLabel(this);
  m_directoryLabel->setObjectName(QStringLiteral("Label1"));
  MakeBold(*m_directoryLabel);
  // An Ignored width keeps a long path from widening the dialog; the full text is still in the
  // tool tip that FillList sets.
  m_directoryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_directories = new QTreeWidget(this);
  m_directories->setObjectName(QStringLiteral("DirectoryListBox1"));
  m_directories->setHeaderHidden(true);
  m_directories->setRootIsDecorated(false);
  m_directories->setItemsExpandable(false);
  // The tree is drawn as one chain of parents, each level indented 12 pixels under the one before.
  m_directories->setIndentation(12);
  m_directories->setExpandsOnDoubleClick(false);
  // The filter catches Enter in the list, which would otherwise press the default OK button.
  m_directories->installEventFilter(this);
  m_drives = new QComboBox(this);
  m_drives->setObjectName(QStringLiteral("DriveComboBox1"));
  m_drives->setEditable(false);

  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setObjectName(QStringLiteral("BitBtn1"));
  m_okButton->setDefault(true);
  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancelButton->setObjectName(QStringLiteral("BitBtn2"));
  // Only OK reacts to Enter as a default button; Enter inside the list is taken by eventFilter
  // first.
  m_cancelButton->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_okButton);
  buttons->addWidget(m_cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_directoryLabel);
  layout->addWidget(m_directories, 1);
  layout->addWidget(m_drives);
  layout->addLayout(buttons);
  resize(366, 281);

  connect(m_directories, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
  // activated fires only on the user's choice, not on the programmatic index changes in ShowDrive.
  // The item data holds the unconverted root path that is opened.
  connect(m_drives, &QComboBox::activated, this,
          [this](int index) { OpenDirectory(m_drives->itemData(index).toString()); });
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// OpenDirectory runs first. FillDrives then rebuilds the volume list and, through ShowDrive,
// selects the entry for the directory just opened. The reply carries the open directory even on
// Cancel, so the caller must check ok. If nothing could be opened, m_openDirectory keeps its
// earlier value, which is empty on first use.
container::DestinationReply DestinationDialog::Ask(const std::string& directory) {
  OpenDirectory(FromNativePath(directory));
  FillDrives();
  m_okButton->setFocus();
  container::DestinationReply reply;
  reply.ok = exec() == QDialog::Accepted;
  reply.directory = ToNativePath(m_openDirectory);
  return reply;
}

void DestinationDialog::OpenDirectory(const QString& directory) {
  // An empty argument means the current directory. cleanPath folds ".." and doubled separators, so
  // "/home/a/../b/" becomes "/home/b".
  QString candidate = QDir::cleanPath(QDir(directory.isEmpty() ? QDir::currentPath() : directory).absolutePath());
  // An unreadable or vanished directory: its nearest parent that can be opened.
  while (!TryOpen(candidate)) {
    const QString parent = QFileInfo(candidate).absolutePath();
    if (parent == candidate) return;
    candidate = parent;
  }
}

// Checks the directory, then makes it the process's current directory. current_path reports
// failure through the error_code instead of throwing. m_openDirectory, the list and the drive
// choice change only after both steps succeed.
bool DestinationDialog::TryOpen(const QString& directory) {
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

void DestinationDialog::FillList() {
  m_directories->clear();
  const QStyle* style = this->style();
  const QIcon closedIcon = style->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon openIcon = style->standardIcon(QStyle::SP_DirOpenIcon);

  // The parents root first, each inside the one before, down to the open directory.
  QStringList chain;
  // Walks up from the open directory, putting each parent in front. "/home/b" gives ["/", "/home",
  // "/home/b"]. The loop also stops where cdUp fails.
  for (QDir dir(m_openDirectory);;) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  QTreeWidgetItem* open = nullptr;
  for (const QString& path : chain) {
    // A root is shown whole in native separators; every other level shows only its last name.
    const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
    // Each item is a child of the previous one, so the chain nests and open ends as the open
    // directory's item. The chain holds at least the open directory, so open is not null
    // afterwards.
    auto* item = open ? new QTreeWidgetItem(open, {name}) : new QTreeWidgetItem(m_directories, {name});
    item->setData(0, kPathRole, path);
    item->setIcon(0, openIcon);
    open = item;
  }
  const QDir openDir(m_openDirectory);
  // Subdirectories are sorted by name, ignoring case. The filter does not include QDir::Hidden, so
  // hidden directories are not listed.
  for (const QString& name : openDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QTreeWidgetItem(open, {name});
    item->setData(0, kPathRole, openDir.absoluteFilePath(name));
    item->setIcon(0, closedIcon);
  }
  // The user cannot expand or collapse items, so everything is expanded once here.
  m_directories->expandAll();
  m_directories->setCurrentItem(open);
  ScrollToOpen();
  m_directoryLabel->setText(QDir::toNativeSeparators(m_openDirectory));
  m_directoryLabel->setToolTip(m_directoryLabel->text());
}

void DestinationDialog::FillDrives() {
  // Signals stay blocked while the combo box is cleared and refilled.
  const QSignalBlocker blocker(m_drives);
  m_drives->clear();
  // The system root comes first, followed by each valid, ready volume root not already listed.
  QStringList roots{QDir::rootPath()};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
  }
  // Sorting starts after the first entry, so the system root stays on top.
  std::sort(roots.begin() + 1, roots.end());
  // The home directory is appended last unless it is already one of the roots.
  if (!roots.contains(QDir::homePath())) roots << QDir::homePath();
  // The text is in native separators, while the item data keeps the Qt path that ShowDrive and the
  // activated handler use.
  for (const QString& root : roots) m_drives->addItem(QDir::toNativeSeparators(root), root);
  ShowDrive();
}

void DestinationDialog::ShowDrive() {
  // The entry that holds the open directory: the longest root it lies under.
  int best = -1;
  // For example, with roots "/" and "/home/u" and the open directory "/home/u/docs", both roots
  // match and the longer "/home/u" wins. "/home/user2" does not match "/home/u", because a
  // separator is appended before startsWith.
  qsizetype bestLength = -1;
  for (int i = 0; i < m_drives->count(); ++i) {
    const QString root = m_drives->itemData(i).toString();
    const bool under = m_openDirectory == root ||
                       m_openDirectory.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    if (under && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  const QSignalBlocker blocker(m_drives);
  // When no root matches, best stays -1 and the combo box shows no entry. The blocker keeps the
  // programmatic change silent.
  m_drives->setCurrentIndex(best);
}

void DestinationDialog::ScrollToOpen() {
  // The parents stay in sight above the open directory where there is room.
  m_directories->scrollToTop();
  if (QTreeWidgetItem* open = m_directories->currentItem()) m_directories->scrollToItem(open);
}

void DestinationDialog::OpenItem(QTreeWidgetItem* item) {
  if (item) OpenDirectory(item->data(0, kPathRole).toString());
}

bool DestinationDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the list opens the highlighted directory instead of pressing OK.
  if (watched == m_directories && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenItem(m_directories->currentItem());
      return true;
    }
  }
  // Every other event takes its normal path.
  return QDialog::eventFilter(watched, event);
}

void DestinationDialog::showEvent(QShowEvent* event) {
  // The base class positions the dialog over its anchor before the list is scrolled.
  FramedDialog::showEvent(event);
  ScrollToOpen();  // the list has its real height only now
}

}  // namespace tamrel::gui
