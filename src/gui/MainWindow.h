// SPDX-License-Identifier: GPL-3.0-or-later
// The main window "Tamrel 3 Decryption Module 1.01": owns the settings, the editor's text, the
// logic of the three pages and every dialog and progress window, and runs start-up (settings,
// launch state, the container named on the command line) and the orderly end.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "container/DecryptFlow.h"
#include "gui/GuiInteraction.h"
#include "keys/ConfigurationRequest.h"
#include "keys/KeyRingFlow.h"
#include "sign/EmbeddedSignatureVerifier.h"
#include "sign/VerifyFlow.h"

class QLabel;

namespace tamrel::gui {

class DecryptPageWidget;
class KeysPageWidget;
class EditorPageWidget;
class BigNumProgressDialog;
class ByteProgressDialog;
class PasswordDialog;
class DecryptKeyDialog;
class ConfigurationDialog;
class KeySelectionDialog;
class MainMenus;

enum class LaunchState {
  Normal,
  Minimized,
  Maximized,
};

struct LaunchOptions {
  std::filesystem::path settingsFile;
  QStringList arguments;  // the command line after the program's name; the first is a container
  LaunchState launchState = LaunchState::Normal;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The creation step: builds the pages, loads the settings, applies the launch state.
  explicit MainWindow(LaunchOptions options);
  ~MainWindow() override;

  // The dialogs and progress windows, created hidden in their start-up order.
  void CreateDialogs();

  // Brings the window to the front, restoring it when minimised (a second start asks this).
  void BringToFront();
  // A later start's file: opened on the Decrypt page as Open does, as soon as no dialog or
  // run is in progress (the latest request wins while one is).
  void OpenFromAnotherStart(const QByteArray& path);

  // The command-line argument as a full path (the container opened at the first activation).
  static std::filesystem::path LongPathName(const QString& argument);

  app::SettingsState& Settings() { return m_settings; }
  // The Editor page's text, which the other pages' flows read and write too.
  app::TextBuffer& EditorText() { return m_editorText; }
  container::DecryptFlow& DecryptLogic() { return m_decryptFlow; }
  keys::KeyRingFlow& KeyRingLogic() { return m_keyRingFlow; }
  QTabWidget* PageControl() const { return m_pages; }
  EditorPageWidget* EditorPage() const { return m_editorPage; }
  DecryptPageWidget* DecryptPageView() const { return m_decryptView; }
  KeysPageWidget* KeysPageView() const { return m_keysView; }
  bool NarrowScreen() const { return m_narrowScreen; }
  MainMenus* Menus() const { return m_menus; }
  // Where the window's size and position are kept between runs, beside the settings file
  // (tamrel.ini keeps its classic keys only).
  std::filesystem::path WindowStateFile() const;

 public slots:
  void onConfigureClicked();
  void onActivated();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Initialize();
  void OpenPendingContainer(const std::filesystem::path& path);
  void OpenRequestedWhenIdle();
  void UpdateTabWidth();
  void BuildStatusBar();
  void UpdateStatusBar();
  void ShowResult(const app::MessageRequest& message);
  void PlaceAtStart();
  void SaveWindowState();

  LaunchOptions m_options;
  app::SettingsState m_settings;
  app::TextBuffer m_editorText;
  GuiInteraction m_ui;
  container::DecryptFlow m_decryptFlow;
  keys::KeyRingFlow m_keyRingFlow;
  sign::VerifyFlow m_verifyFlow;
  sign::EmbeddedSignatureVerifier m_signatureVerifier;
  keys::ConfigurationRequest m_configuration;

  QTabWidget* m_pages = nullptr;
  DecryptPageWidget* m_decryptView = nullptr;
  KeysPageWidget* m_keysView = nullptr;
  EditorPageWidget* m_editorPage = nullptr;
  MainMenus* m_menus = nullptr;
  QLabel* m_containerStatus = nullptr;
  QLabel* m_keyRingStatus = nullptr;
  QLabel* m_resultStatus = nullptr;

  std::unique_ptr<BigNumProgressDialog> m_bigNumProgressDialog;
  std::unique_ptr<ByteProgressDialog> m_byteProgressDialog;
  std::unique_ptr<PasswordDialog> m_passwordDialog;
  std::unique_ptr<DecryptKeyDialog> m_decryptKeyDialog;
  std::unique_ptr<ConfigurationDialog> m_configurationDialog;
  std::unique_ptr<KeySelectionDialog> m_keySelectionDialog;

  bool m_narrowScreen = false;
  bool m_startMinimized = false;
  bool m_activated = false;                              // the first activation has run
  std::optional<std::filesystem::path> m_requestedOpen;  // from a later start, not opened yet
  bool m_openWaiting = false;                            // a look at whether it can be opened is due
};

inline constexpr const char* kApplicationTitle = "T3Decrypt";
inline constexpr const char* kMainCaption = "Tamrel 3 Decryption Module 1.01";

}  // namespace tamrel::gui
