// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in a large font (and, run again with QT_SCALE_FACTOR=2, at twice the scale): no
// label or button is smaller than its text needs, on any page or dialog. Also makes the
// screenshots of each page and dialog when TAMREL_SCREENSHOT_DIR names a folder.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <cstdlib>
#include <filesystem>

#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "gui/DecryptPageWidget.h"
#include "gui/KeysPageWidget.h"
#include "support/ProgramFixture.h"

namespace tamrel::guitest {
namespace {

// The application font for the life of a test.
struct FontScope {
  QFont saved = QApplication::font();
  explicit FontScope(double factor) {
    QFont big = saved;
    big.setPointSizeF(saved.pointSizeF() * factor);
    QApplication::setFont(big);
  }
  ~FontScope() { QApplication::setFont(saved); }
};

// The program's dialogs are windows of their own, created hidden at start.
QWidget* TopLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return w;
  ADD_FAILURE() << "no window " << name;
  return nullptr;
}

// Lets the layouts take in what the last steps changed (texts grow, windows follow).
void Settle() {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
}

constexpr const char* kDialogs[] = {"PW2Form", "PW3Form", "ConfigForm", "PubKeySelect", "gauge", "DHForm"};

void ExpectNothingClipped(QWidget& window, const std::string& where) {
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))) continue;
    // Paths and messages of any length are elided by design, whole in their tooltips.
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
    // Qt's own parts (the tab bar's scroll arrows) are not the program's text.
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("Scroll"))) continue;
    const QSize hint = w->sizeHint();
    EXPECT_GE(w->width(), hint.width()) << where << ": " << w->objectName().toStdString();
    EXPECT_GE(w->height(), hint.height()) << where << ": " << w->objectName().toStdString();
  }
}

struct LargeText : ProgramFixture {
  void StartWithContainerAndKeys() {
    forge::ContainerOptions options;
    options.formatCode = 7;
    options.password = "secret";
    forge::ForgeFile file;
    file.longName = "a rather long file name for the table.txt";
    file.content.assign(1234, 'x');
    options.files = {file, file};
    forge::WriteBinaryFile(dir / "box.tmr", forge::ForgeContainer(options));
    keys::TPubKeyRecord old = forge::SyntheticRecord("Old Key <old@example.org>", 0, 0x11);
    old.SetExpiration(2001, 3, 9);
    forge::WriteKeyRingFile(dir / "ring.tpk", {old, forge::SyntheticRecord("New Key", 1, 0x22)});
    Start({QString::fromStdString((dir / "box.tmr").string())});
    ASSERT_TRUE(WaitFor([&] { return Rows("DecryptListBox") == 2; }));
    form->PageControl()->setCurrentWidget(form->KeysPageView());
    ChooseFileNext(dir / "ring.tpk");
    AnswerMessage("ring.tpk contains 1 expired key.");
    Press("KeyRingOpenBtn");
    form->PageControl()->setCurrentWidget(form->DecryptPageView());
  }
};

TEST_F(LargeText, NoLabelOrButtonIsClippedOnAnyPageOrDialog) {
  const FontScope font(1.75);
  StartWithContainerAndKeys();
  for (int page = 0; page < form->PageControl()->count(); ++page) {
    form->PageControl()->setCurrentIndex(page);
    Settle();
    ExpectNothingClipped(*form, "page " + std::to_string(page));
  }
  for (const char* name : kDialogs) {
    QWidget* dialog = TopLevel(name);
    if (!dialog) continue;
    dialog->show();
    Settle();
    ExpectNothingClipped(*dialog, name);
    dialog->hide();
  }
}

// Not a check: pictures of the windows for people, in light or dark palettes.
TEST_F(LargeText, Screenshots) {
  const char* folder = std::getenv("TAMREL_SCREENSHOT_DIR");
  if (!folder) GTEST_SKIP() << "TAMREL_SCREENSHOT_DIR not set";
  const std::string suffix = std::getenv("TAMREL_SCREENSHOT_SUFFIX") ? std::getenv("TAMREL_SCREENSHOT_SUFFIX") : "";
  if (std::getenv("TAMREL_SCREENSHOT_DARK")) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(70, 130, 200));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    dark.setColor(QPalette::ToolTipBase, QColor(55, 55, 60));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      dark.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    QApplication::setPalette(dark);
  }
  StartWithContainerAndKeys();
  form->EditorText().SetText("Dear reader,\r\n\r\nthe editor shows eighty columns of text.\r\n");
  form->EditorPage()->EditorChanged();
  const std::filesystem::path out(folder);
  std::filesystem::create_directories(out);
  const char* pages[] = {"decrypt", "keys", "editor"};
  for (int page = 0; page < 3; ++page) {
    form->PageControl()->setCurrentIndex(page);
    if (page == 0) SelectRows("DecryptListBox", {0});
    QApplication::processEvents();
    form->grab().save(QString::fromStdString((out / (std::string(pages[page]) + suffix + ".png")).string()));
  }
  for (const char* name : kDialogs) {
    QWidget* dialog = TopLevel(name);
    if (!dialog) continue;
    dialog->show();
    QApplication::processEvents();
    dialog->grab().save(QString::fromStdString((out / (std::string(name) + suffix + ".png")).string()));
    dialog->hide();
  }
}

}  // namespace
}  // namespace tamrel::guitest
