// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's creation, activation, status bar, close and drop handling.
#include "gui/MainWindow.h"
#include "gui/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include "archive/ArchiveSaveFlow.h"
#include "gui/ConfigurationDialog.h"
#include "gui/DecryptKeyDialog.h"
#include "gui/DecryptPageWidget.h"
#include "gui/DroppedFile.h"
#include "gui/EditorPageWidget.h"
#include "gui/KeySelectionDialog.h"
#include "gui/KeysPageWidget.h"
#include "gui/MainMenus.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"

namespace tamrel::gui {

// m_settings is passed by reference before it is loaded; Initialize assigns the loaded options
// into that same object.
MainWindow::MainWindow(LaunchOptions options)
    : m_options(std::move(options)),
      m_ui(this),
      m_decryptFlow(m_settings, m_ui, m_ui, m_editorText),
      m_keyRingFlow(m_settings, m_ui, m_editorText),
      m_verifyFlow(m_settings, m_ui, m_editorText),
      m_signatureVerifier(m_settings, m_ui, m_ui),
      m_configuration(m_settings, m_ui, m_ui) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  // Decryption uses the signature verifier for its signature checks; the flow keeps a pointer, so
  // the verifier must outlive it, as both are members here.
  m_decryptFlow.SetSignatureCheck(&m_signatureVerifier);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl1"));
  m_decryptView = new DecryptPageWidget(m_decryptFlow, m_pages);
  m_keysView = new KeysPageWidget(m_keyRingFlow, m_verifyFlow, m_settings, m_pages);
  m_editorPage = new EditorPageWidget(m_settings, m_ui, m_editorText, m_pages);
  m_pages->addTab(m_decryptView, QStringLiteral("Decrypt"));
  m_pages->addTab(m_keysView, QStringLiteral("Keys"));
  m_pages->addTab(m_editorPage, QStringLiteral("Editor"));
  setCentralWidget(m_pages);
  // Built after the three pages because PageAction looks up their buttons by object name.
  m_menus = new MainMenus({.window = this,
                           .pages = m_pages,
                           .decryptPage = m_decryptView,
                           .keysPage = m_keysView,
                           .editorPage = m_editorPage,
                           .saveArchive =
                               [this] {
                                 // The flow has shown what happened; the page shows the state it left.
                                 (void)archive::ArchiveSaveFlow(m_decryptFlow, m_ui, m_settings.LastDir).SaveAll();
                                 // Redraws the Decrypt page, since the archive save may have
                                 // changed the flow's state.
                                 m_decryptView->Refresh();
                               }},
                          *menuBar());
  BuildStatusBar();
  connect(m_decryptView, &DecryptPageWidget::configureRequested, this, &MainWindow::onConfigureClicked);
  connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::UpdateTabWidth);
  // The pages get their size after the window does: follow them.
  for (QWidget* page :
       {static_cast<QWidget*>(m_decryptView), static_cast<QWidget*>(m_keysView), static_cast<QWidget*>(m_editorPage)})
    page->installEventFilter(this);

  // A person at the keyboard may mistype a password; and the editor's text is not replaced by
  // a decrypted file before the editor page has asked about keeping it.
  m_decryptFlow.SetPasswordTries(3);
  // The guard returns the editor page's answer; false keeps the editor's text untouched.
  m_decryptFlow.SetEditorGuard([this] { return m_editorPage->QuerySaveEditor(); });
  // Only the editor page for now; CreateDialogs later passes the full set of dialogs.
  m_ui.SetDialogs({.editorPage = m_editorPage});
  m_ui.SetMessageObserver([this](const app::MessageRequest& message) { ShowResult(message); });
  setAcceptDrops(true);
  Initialize();
}

MainWindow::~MainWindow() = default;

void MainWindow::Initialize() {
  // Editors keep 80 columns on screen: on a narrow screen their font goes down to size 9.
  QFont editorFont(QStringLiteral("Courier New"), 10);
  editorFont.setStyleHint(QFont::TypeWriter);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->geometry().width() : 0;
  // Narrow when 80 widths of 'x' fill the screen. Example: at 8 px per 'x', 640 px of text on a
  // 640 px wide screen counts as narrow. With no primary screen the width is 0 and the screen is
  // never narrow.
  m_narrowScreen = screenWidth > 0 && 80 * QFontMetrics(editorFont).horizontalAdvance(QLatin1Char('x')) >= screenWidth;
  if (m_narrowScreen) m_editorPage->SetEditorFontSize(9);

  m_settings = app::LoadOptions(m_options.settingsFile);
  // Restores the radio choices saved by closeEvent.
  m_decryptView->SourceGroup()->SetItemIndex(m_settings.DecryptSource);
  m_decryptView->TargetGroup()->SetItemIndex(m_settings.DecryptTarget);
  m_keysView->SignatureGroup()->SetItemIndex(m_settings.Signature);

  PlaceAtStart();
  // Minimizing is delayed until the first activation in onActivated, so the window is first shown
  // normally.
  m_activated = false;
  if (m_options.launchState == LaunchState::Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  m_startMinimized = m_options.launchState == LaunchState::Minimized;
}

void MainWindow::CreateDialogs() {
  // The dialogs have no parent; the unique_ptr members own and delete them.
  m_bigNumProgressDialog = std::make_unique<BigNumProgressDialog>(nullptr);
  m_byteProgressDialog = std::make_unique<ByteProgressDialog>(nullptr);
  m_passwordDialog = std::make_unique<PasswordDialog>(nullptr);
  m_decryptKeyDialog = std::make_unique<DecryptKeyDialog>(nullptr);
  m_configurationDialog = std::make_unique<ConfigurationDialog>(m_configuration, nullptr);
  m_keySelectionDialog = std::make_unique<KeySelectionDialog>(nullptr);
  // Not owned by the main window, which is disabled during long work; shown over it.
  for (FramedDialog* dialog : std::initializer_list<FramedDialog*>{
           m_bigNumProgressDialog.get(), m_byteProgressDialog.get(), m_passwordDialog.get(), m_decryptKeyDialog.get(),
           m_configurationDialog.get(), m_keySelectionDialog.get()})
    dialog->SetAnchor(this);
  // Replaces the editor-only set given in the constructor.
  m_ui.SetDialogs({m_bigNumProgressDialog.get(), m_byteProgressDialog.get(), m_passwordDialog.get(),
                   m_decryptKeyDialog.get(), m_keySelectionDialog.get(), m_editorPage});
}

std::filesystem::path MainWindow::LongPathName(const QString& argument) {
  // File names here have no short aliases; a full, normalised path names the same file.
  std::error_code error;
  const std::filesystem::path path(PathFromQt(argument));
  std::filesystem::path full = std::filesystem::absolute(path, error);
  // If absolute fails, the path is kept as given. lexically_normal then folds "a/./b/../c" to
  // "a/c" without touching the disk.
  if (error) full = path;
  return full.lexically_normal();
}

bool MainWindow::event(QEvent* event) {
  // The base class handles the event first; activation work follows it.
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::WindowActivate) onActivated();
  // Some window systems never activate a window that starts minimised; the first showing
  // then stands in for the first activation.
  if (event->type() == QEvent::Show && !m_activated)
    QTimer::singleShot(0, this, [this]() {
      if (!m_activated) onActivated();
    });
  return handled;
}

void MainWindow::onActivated() {
  if (!m_activated) {
    m_activated = true;
    // Only on the first activation, and only the first command-line argument is opened.
    if (!m_options.arguments.isEmpty()) OpenPendingContainer(LongPathName(m_options.arguments.front()));
  }
  m_editorPage->UpdateEditButtons();
  if (m_startMinimized) {
    // Cleared before showMinimized, so later activations do not minimize again.
    m_startMinimized = false;
    showMinimized();
  }
}

void MainWindow::OpenPendingContainer(const std::filesystem::path& path) {
  // The flow opens this path on the next Open; the first source option is checked so the Open
  // press uses it.
  m_decryptFlow.pendingContainer = path.string();
  m_pages->setCurrentWidget(m_decryptView);
  m_decryptView->SourceGroup()->SetItemIndex(0);
  m_decryptView->onOpenClicked();
}

void MainWindow::OpenFromAnotherStart(const QByteArray& path) {
  // A second request before the first is opened replaces it.
  m_requestedOpen = std::filesystem::path(path.toStdString());
  OpenRequestedWhenIdle();
}

void MainWindow::OpenRequestedWhenIdle() {
  if (!m_requestedOpen) return;
  // A dialog, a menu or a run owns the window now; the file waits until it is done.
  if (!isEnabled() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    // At most one retry timer runs at a time; it checks again every 200 ms until the window is
    // free.
    if (!m_openWaiting) {
      m_openWaiting = true;
      QTimer::singleShot(200, this, [this] {
        m_openWaiting = false;
        OpenRequestedWhenIdle();
      });
    }
    return;
  }
  // The request is cleared before it is opened, so a request made during the open is kept for a
  // later call.
  OpenPendingContainer(*std::exchange(m_requestedOpen, std::nullopt));
}

void MainWindow::BringToFront() {
  // Clears only the minimized bit, keeping a maximized state.
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void MainWindow::onConfigureClicked() {
  // Before CreateDialogs has run there is no dialog and nothing happens.
  if (m_configurationDialog) m_configurationDialog->Run();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // If the user cancels keeping the editor's text, the window stays open and no settings are
  // saved.
  if (!m_editorPage->QuerySaveEditor()) {
    event->ignore();
    return;
  }
  m_settings.DecryptSource = m_decryptView->SourceGroup()->ItemIndex();
  m_settings.DecryptTarget = m_decryptView->TargetGroup()->ItemIndex();
  m_settings.Signature = m_keysView->SignatureGroup()->ItemIndex();
  // A failed write is reported, but the close still goes on.
  if (app::Status saved = app::SaveOptions(m_options.settingsFile, m_settings); !saved)
    m_ui.ShowError(app::MessageId::SettingsWriteFailed,
                   "Error writing " + m_options.settingsFile.string() + "\r" + saved.error().message);
  SaveWindowState();
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  UpdateTabWidth();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only the shown page's resizes matter, since tab widths follow the current page.
  if (event->type() == QEvent::Resize && watched == m_pages->currentWidget()) UpdateTabWidth();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::UpdateTabWidth() {
  const QWidget* page = m_pages->currentWidget();
  // Three tabs share the page width less 10 px. Example: a 610 px page gives (610 - 10) / 3 = 200
  // px per tab. A page 10 px wide or less gives no width and leaves the style sheet unchanged.
  const int width = ((page ? page->width() : m_pages->width()) - 10) / 3;
  if (width > 0) m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(width));
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  const auto label = [bar](const char* name, const char* role) {
    auto* status = new QLabel(bar);
    status->setObjectName(QString::fromLatin1(name));
    status->setAccessibleName(QString::fromLatin1(role));
    return status;
  };
  m_containerStatus = label("ContainerStatus", "Open container");
  m_keyRingStatus = label("KeyRingStatus", "Open key ring");
  m_resultStatus = label("ResultStatus", "Last result");
  // A long message must not widen the window; the whole text is in the tooltip.
  m_resultStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The result label takes the free space on the left; the container and key ring labels stay on
  // the right.
  bar->addWidget(m_resultStatus, 1);
  bar->addPermanentWidget(m_containerStatus);
  bar->addPermanentWidget(m_keyRingStatus);
  connect(m_decryptView, &DecryptPageWidget::changed, this, &MainWindow::UpdateStatusBar);
  connect(m_keysView, &KeysPageWidget::changed, this, &MainWindow::UpdateStatusBar);
  UpdateStatusBar();
}

void MainWindow::UpdateStatusBar() {
  const container::Container* open = m_decryptFlow.Open();
  m_containerStatus->setText(ToQt(m_decryptFlow.containerLabel));
  // Only a container opened from a file has a path to show; any other source clears the tooltip.
  m_containerStatus->setToolTip(open && open->source == container::Source::TmrFile ? PathToQt(open->path.string())
                                                                                   : QString());
  m_keyRingStatus->setText(ToQt(m_keyRingFlow.keyRingLabel));
  m_keyRingStatus->setToolTip(PathToQt(m_keyRingFlow.keyRingPath));
}

void MainWindow::ShowResult(const app::MessageRequest& message) {
  // Questions are no result; what the user was told last stays in sight.
  if (message.kind == app::MessageKind::Confirmation) return;
  QString text = MessageText(message.text);
  // Newlines become spaces so a message fits the one-line label.
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  m_resultStatus->setText(text);
  m_resultStatus->setToolTip(text);
}

std::filesystem::path MainWindow::WindowStateFile() const {
  // Kept beside the settings file, so a different settings file also keeps its own window
  // geometry.
  return m_options.settingsFile.parent_path() / "t3decrypt-window.ini";
}

void MainWindow::PlaceAtStart() {
  const QSettings state(PathToQt(WindowStateFile().string()), QSettings::IniFormat);
  // restoreGeometry fails on empty or invalid data, as on the first start, and then the default
  // size below is used.
  if (restoreGeometry(state.value(QStringLiteral("geometry")).toByteArray())) return;
  // The first size shows the editor's 80 columns where the screen has room; centred.
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    // The minimum size hint wins over the screen's free area when the screen is smaller.
    size = size.boundedTo(free.size()).expandedTo(minimumSizeHint());
    resize(size);
    move(free.center() - QPoint(size.width() / 2, size.height() / 2));
    return;
  }
  resize(size);
}

void MainWindow::SaveWindowState() {
  QSettings state(PathToQt(WindowStateFile().string()), QSettings::IniFormat);
  state.setValue(QStringLiteral("geometry"), saveGeometry());
  // Written at once.
  state.sync();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only a drag that carries a usable file is accepted.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // On the Editor page a dropped file is opened as text; on any other page it is opened as a
  // container on the Decrypt page.
  if (m_pages->currentWidget() == m_editorPage) {
    m_editorPage->OpenFile(file);
    return;
  }
  OpenPendingContainer(LongPathName(file));
}

}  // namespace tamrel::gui
