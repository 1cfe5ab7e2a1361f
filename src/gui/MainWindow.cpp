// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's creation, activation, close and drop handling.
#include "gui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/ConfigurationDialog.h"
#include "gui/DecryptKeyDialog.h"
#include "gui/DecryptPageWidget.h"
#include "gui/DestinationDialog.h"
#include "gui/EditorPageWidget.h"
#include "gui/KeySelectionDialog.h"
#include "gui/KeysPageWidget.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"

namespace tamrel::gui {

namespace {
constexpr int kClientWidth = 598;
constexpr int kClientHeight = 426;
}  // namespace

MainWindow::MainWindow(LaunchOptions options)
    : m_options(std::move(options)),
      m_ui(this),
      m_decryptFlow(m_settings, m_ui, m_ui, m_editor1),
      m_keyRingFlow(m_settings, m_ui, m_editor1),
      m_verifyFlow(m_settings, m_ui, m_editor1),
      m_signatureVerifier(m_settings, m_ui, m_ui),
      m_configuration(m_settings, m_ui, m_ui) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  m_decryptFlow.SetSignatureCheck(&m_signatureVerifier);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl1"));
  m_decryptView = new DecryptPageWidget(m_decryptFlow, m_pages);
  m_keysView = new KeysPageWidget(
      m_keyRingFlow, m_verifyFlow,
      [this]() {
        if (m_decryptFlow.closeEnabled) m_decryptView->onCloseClicked();
      },
      m_pages);
  m_editorPage = new EditorPageWidget(m_settings, m_ui, m_editor1, m_pages);
  m_pages->addTab(m_decryptView, QStringLiteral("Decrypt"));
  m_pages->addTab(m_keysView, QStringLiteral("Keys"));
  m_pages->addTab(m_editorPage, QStringLiteral("Editor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pages);
  connect(m_decryptView, &DecryptPageWidget::configureRequested, this, &MainWindow::onConfigureClicked);
  connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::UpdateTabWidth);
  // The pages get their size after the window does: follow them.
  for (QWidget* page :
       {static_cast<QWidget*>(m_decryptView), static_cast<QWidget*>(m_keysView), static_cast<QWidget*>(m_editorPage)})
    page->installEventFilter(this);

  m_ui.SetDialogs({.editorPage = m_editorPage});
  setAcceptDrops(true);
  Initialize();
}

MainWindow::~MainWindow() = default;

void MainWindow::Initialize() {
  resize(kClientWidth, kClientHeight);
  // Editors keep 80 columns on screen: on a narrow screen their font goes down to size 9.
  QFont editorFont(QStringLiteral("Courier New"), 10);
  editorFont.setStyleHint(QFont::TypeWriter);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->geometry().width() : 0;
  m_narrowScreen = screenWidth > 0 && 80 * QFontMetrics(editorFont).horizontalAdvance(QLatin1Char('x')) >= screenWidth;
  if (m_narrowScreen) m_editorPage->SetEditorFontSize(9);

  m_settings = app::LoadOptions(m_options.settingsFile);
  m_decryptView->SourceGroup()->SetItemIndex(m_settings.DecryptSource);
  m_decryptView->TargetGroup()->SetItemIndex(m_settings.DecryptTarget);
  m_keysView->SignatureGroup()->SetItemIndex(m_settings.Signature);

  m_activated = false;
  if (m_options.launchState == LaunchState::Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  m_startMinimized = m_options.launchState == LaunchState::Minimized;
}

void MainWindow::CreateDialogs() {
  m_bigNumProgressDialog = std::make_unique<BigNumProgressDialog>(nullptr);
  m_byteProgressDialog = std::make_unique<ByteProgressDialog>(nullptr);
  m_passwordDialog = std::make_unique<PasswordDialog>(nullptr);
  m_decryptKeyDialog = std::make_unique<DecryptKeyDialog>(nullptr);
  m_configurationDialog = std::make_unique<ConfigurationDialog>(m_configuration, nullptr);
  m_keySelectionDialog = std::make_unique<KeySelectionDialog>(nullptr);
  m_destinationDialog = std::make_unique<DestinationDialog>(nullptr);
  m_ui.SetDialogs({m_bigNumProgressDialog.get(), m_byteProgressDialog.get(), m_passwordDialog.get(),
                   m_decryptKeyDialog.get(), m_keySelectionDialog.get(), m_destinationDialog.get(), m_editorPage});
}

std::filesystem::path MainWindow::LongPathName(const QString& argument) {
  // File names here have no short aliases; a full, normalised path names the same file.
  std::error_code error;
  const std::filesystem::path path(PathFromQt(argument));
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) full = path;
  return full.lexically_normal();
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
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
    if (!m_options.arguments.isEmpty()) OpenPendingContainer(LongPathName(m_options.arguments.front()));
  }
  m_editorPage->UpdateEditButtons();
  if (m_startMinimized) {
    m_startMinimized = false;
    showMinimized();
  }
}

void MainWindow::OpenPendingContainer(const std::filesystem::path& path) {
  m_decryptFlow.pendingContainer = path.string();
  m_pages->setCurrentWidget(m_decryptView);
  m_decryptView->SourceGroup()->SetItemIndex(0);
  m_decryptView->onOpenClicked();
}

void MainWindow::BringToFront() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void MainWindow::onConfigureClicked() {
  if (m_configurationDialog) m_configurationDialog->Run();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!m_editorPage->QuerySaveEditor()) {
    event->ignore();
    return;
  }
  m_settings.DecryptSource = m_decryptView->SourceGroup()->ItemIndex();
  m_settings.DecryptTarget = m_decryptView->TargetGroup()->ItemIndex();
  m_settings.Signature = m_keysView->SignatureGroup()->ItemIndex();
  if (app::Status saved = app::SaveOptions(m_options.settingsFile, m_settings); !saved)
    m_ui.ShowError("Error writing " + m_options.settingsFile.string() + "\r" + saved.error().message);
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateTabWidth();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == m_pages->currentWidget()) UpdateTabWidth();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::UpdateTabWidth() {
  const QWidget* page = m_pages->currentWidget();
  const int width = ((page ? page->width() : m_pages->width()) - 10) / 3;
  if (width > 0) m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(width));
}

namespace {

QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  if (m_pages->currentWidget() == m_editorPage) {
    m_editorPage->OpenFile(file);
    return;
  }
  OpenPendingContainer(LongPathName(file));
}

}  // namespace tamrel::gui
