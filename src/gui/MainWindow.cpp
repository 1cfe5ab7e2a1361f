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
#include "gui/KeysPageWidget.h"
#include "gui/PasswordDialog.h"
#include "gui/ProgressDialogs.h"
#include "gui/KeySelectionDialog.h"

namespace tamrel::gui {

namespace {
constexpr int kClientWidth = 598;
constexpr int kClientHeight = 426;
}  // namespace

TForm1::TForm1(LaunchOptions options)
    : m_options(std::move(options)),
      m_ui(this),
      m_decryptPage(m_settings, m_ui, m_ui, m_editor1),
      m_keyRingPage(m_settings, m_ui, m_editor1),
      m_verify(m_settings, m_ui, m_editor1),
      m_signatureVerifier(m_settings, m_ui, m_ui),
      m_configuration(m_settings, m_ui, m_ui) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  m_decryptPage.SetSignatureCheck(&m_signatureVerifier);

  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl1"));
  m_decryptView = new DecryptPageWidget(m_decryptPage, m_pages);
  m_keysView = new KeysPageWidget(
      m_keyRingPage, m_verify,
      [this]() {
        if (m_decryptPage.CloseEnabled) m_decryptView->DecryptCloseBtnClick();
      },
      m_pages);
  m_editorPage = new EditorPageWidget(m_settings, m_ui, m_editor1, m_pages);
  m_pages->addTab(m_decryptView, QStringLiteral("Decrypt"));
  m_pages->addTab(m_keysView, QStringLiteral("Keys"));
  m_pages->addTab(m_editorPage, QStringLiteral("Editor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pages);
  connect(m_decryptView, &DecryptPageWidget::MainConfigBtnClick, this, &TForm1::MainConfigBtnClick);
  connect(m_pages, &QTabWidget::currentChanged, this, &TForm1::UpdateTabWidth);
  // The pages get their size after the window does: follow them.
  for (QWidget* page :
       {static_cast<QWidget*>(m_decryptView), static_cast<QWidget*>(m_keysView), static_cast<QWidget*>(m_editorPage)})
    page->installEventFilter(this);

  m_ui.SetForms({.editorPage = m_editorPage});
  setAcceptDrops(true);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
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

void TForm1::CreateForms() {
  m_dhForm = std::make_unique<TDHForm>(nullptr);
  m_gauge = std::make_unique<Tgauge>(nullptr);
  m_pw2Form = std::make_unique<TPW2Form>(nullptr);
  m_pw3Form = std::make_unique<TPW3Form>(nullptr);
  m_configForm = std::make_unique<TConfigForm>(m_configuration, nullptr);
  m_pubKeySelect = std::make_unique<TPubKeySelect>(nullptr);
  m_destDirForm = std::make_unique<TDestDirForm>(nullptr);
  m_ui.SetForms({m_dhForm.get(), m_gauge.get(), m_pw2Form.get(), m_pw3Form.get(), m_pubKeySelect.get(),
                 m_destDirForm.get(), m_editorPage});
}

std::filesystem::path TForm1::LongPathName(const QString& argument) {
  // File names here have no short aliases; a full, normalised path names the same file.
  std::error_code error;
  const std::filesystem::path path(PathFromQt(argument));
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) full = path;
  return full.lexically_normal();
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  // Some window systems never activate a window that starts minimised; the first showing
  // then stands in for the first activation.
  if (event->type() == QEvent::Show && !m_activated)
    QTimer::singleShot(0, this, [this]() {
      if (!m_activated) FormActivate();
    });
  return handled;
}

void TForm1::FormActivate() {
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

void TForm1::OpenPendingContainer(const std::filesystem::path& path) {
  m_decryptPage.PendingContainer = path.string();
  m_pages->setCurrentWidget(m_decryptView);
  m_decryptView->SourceGroup()->SetItemIndex(0);
  m_decryptView->DecryptOpenBtnClick();
}

void TForm1::BringToFront() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void TForm1::MainConfigBtnClick() {
  if (m_configForm) m_configForm->Run();
}

void TForm1::closeEvent(QCloseEvent* event) {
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

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateTabWidth();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == m_pages->currentWidget()) UpdateTabWidth();
  return QWidget::eventFilter(watched, event);
}

void TForm1::UpdateTabWidth() {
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

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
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
