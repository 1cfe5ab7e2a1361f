// SPDX-License-Identifier: GPL-3.0-or-later
// Text as the window shows it: Windows-1252 against the system's iconv, UTF-8 validity, and the
// editor keeping every byte of a file (opened, edited, copied and saved) while showing it as
// what it is; a character the file's encoding cannot hold makes the text UTF-8, said on save.
#include <iconv.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <cstring>

#include "EditorPageFixture.h"
#include "gui/ClipboardText.h"
#include "gui/TextCodec.h"
#include "gui/UntrustedText.h"

namespace tamrel::guitest {
namespace {

using gui::TextEncoding;

// The byte through the C library's CP1252 converter, as UTF-8; nullopt where it has no character.
std::optional<std::string> IconvCp1252(unsigned char byte) {
  // A failed iconv_open returns (iconv_t)-1; it is reported as nullopt, which the test below
  // counts as unassigned.
  iconv_t converter = iconv_open("UTF-8", "CP1252");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  // iconv returns (size_t)-1 when CP1252 has no character for the byte.
  const std::size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return std::nullopt;
  // sizeof out minus outLeft is the number of bytes written, for example 3 for a three-byte UTF-8
  // character.
  return std::string(out, sizeof out - outLeft);
}

TEST(TextCodec, Windows1252IsTheSystemsCodePageAndEveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const QString text = gui::DecodeText(all, TextEncoding::Windows1252);
  // Exactly one QChar per byte, so the index into text equals the byte value.
  ASSERT_EQ(text.size(), 256);
  int unassigned = 0;
  for (int b = 0; b < 256; ++b) {
    const std::optional<std::string> reference = IconvCp1252(static_cast<unsigned char>(b));
    if (reference) {
      EXPECT_EQ(QString(text[b]).toStdString(), *reference) << "byte " << b;
    } else {
      ++unassigned;
      // A byte with no character maps to the code point of the same value, for example 0x81 to
      // U+0081, so decoding loses nothing.
      EXPECT_EQ(text[b].unicode(), b) << "unassigned byte " << b << " keeps its value";
    }
  }
  // These are the five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the editor test shows as
  // U+0081 through U+009D.
  EXPECT_EQ(unassigned, 5);
  // All 256 bytes survive a round trip.
  EXPECT_EQ(gui::EncodeText(text, TextEncoding::Windows1252), all);
  // A character outside the code page gives an empty result.
  EXPECT_FALSE(gui::EncodeText(QStringLiteral("\u65E5"), TextEncoding::Windows1252));
  // Unassigned bytes decode to their own code points, yet U+0080 has no byte, because byte 0x80
  // already decodes to another character.
  EXPECT_FALSE(gui::EncodeText(QString(QChar(0x80)), TextEncoding::Windows1252));  // 0x80 is the euro sign
}

TEST(TextCodec, OnlyValidUtf8IsShownAsUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"ASCII", "plain", true},
      {"two, three and four bytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x94\x91", true},
      {"byte order mark", "\xEF\xBB\xBFtext", true},
      {"Windows-1252 umlaut",
       "Gr\xFC\xDF"
       "e",
       false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
      {"lone continuation", "\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::IsValidUtf8(c.bytes), c.valid) << c.name;
    // Only valid inputs go through the display and encode round trip.
    if (!c.valid) continue;
    const QString shown = gui::ShowBytes(c.bytes);
    EXPECT_EQ(shown.toUtf8().toStdString(), c.bytes) << c.name;  // the byte order mark stays
    EXPECT_EQ(gui::EncodeText(shown, TextEncoding::Utf8), c.bytes) << c.name;
  }
  // Bytes that are not valid UTF-8 are shown as Windows-1252.
  EXPECT_EQ(gui::ShowBytes("Gr\xFC\xDF"
                           "e \x80"),
            QStringLiteral("Grüße €"));
  EXPECT_EQ(gui::ShownName("Gr\xC3\xBC\xC3\x9F"
                           "e.txt"),
            QStringLiteral("Grüße.txt"));
  // ShownName picks UTF-8 when the bytes are valid and falls back to Windows-1252 otherwise, so
  // both spellings show the same name.
  EXPECT_EQ(gui::ShownName("Gr\xFC\xDF"
                           "e.txt"),
            QStringLiteral("Grüße.txt"));
}

using EditorEncoding = EditorPageTest;

// Types text as a keyboard or an input method delivers it: characters, not key codes.
void Type(QTextEdit* view, const QString& text) {
  // Key_unknown carrying text makes the widget insert that text, unlike QTest::keyClicks, which
  // sends key codes.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(view, &press);
  }
}

std::string Encoding(QWidget& window) { return Child<QLabel>(window, "EditorEncoding")->text().toStdString(); }

TEST_F(EditorEncoding, OpenThenSaveGivesTheSameFileAndShowsTheTextAsWhatItIs) {
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;  // the view's text
    const char* encoding;
  };
  // The control-character case gives its length, 20, because the string holds a NUL; private-plane
  // code points such as U+F2029 stand in the view for separators like U+2029, and a final line end
  // adds no empty line.
  const Case cases[] = {
      {"UTF-8 with LF line ends",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xE2\x80\x94\n\xF0\x9F\x94\x91\n",
       QStringLiteral("Grüße € 日本 —\n\U0001F511"), "UTF-8"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFhello\r\n", QStringLiteral("\uFEFFhello"), "UTF-8"},
      {"Windows-1252",
       "Gr\xFC\xDF"
       "e \x80 \x93quoted\x94\r\nunassigned \x81\x8D\x8F\x90\x9D\r\n",
       QStringLiteral("Grüße € “quoted”\nunassigned \u0081\u008D\u008F\u0090\u009D"), "Windows-1252"},
      {"an LF inside a line of a CR LF file", "one\ntwo\r\nthree\r\n", QStringLiteral("one\u240Atwo\nthree"), "UTF-8"},
      {"control characters", std::string("nul \0 bell \x07 esc \x1B\r\n", 20),
       QStringLiteral("nul \0 bell \a esc \x1B"), "UTF-8"},
      {"separators a block cannot hold",
       "a\xE2\x80\xA9"
       "b\xEF\xB7\x90"
       "c\r\n",
       QStringLiteral("a\U000F2029b\U000FFDD0c"), "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(dir / "in.txt", c.bytes);
    ASSERT_TRUE(page->OpenFile(QString::fromStdString((dir / "in.txt").string())));
    EXPECT_EQ(view->toPlainText(), c.shown);
    EXPECT_EQ(Encoding(window), c.encoding);
    // Typing at the end and taking it back leaves every byte as it was read.
    view->moveCursor(QTextCursor::End);
    // The typed x and the backspace mark the text edited, and the save must still write the
    // original bytes.
    QTest::keyClicks(view, "x");
    Key(view, Qt::Key_Backspace);
    // Queues the answer for the Save As dialog that onSaveClicked() opens.
    ui.ExpectFileDialog("Save As", (dir / "out.txt").string(), dir.path().string());
    page->onSaveClicked();
    EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), c.bytes);
  }
}

TEST_F(EditorEncoding, AnEditChangesOnlyTheBytesItTouches) {
  // The bytes 0xE9 and 0x81 make this file Windows-1252; the lone LF belongs to paragraph 1,
  // "one\ntwo".
  test::WriteFileBytes(dir / "in.txt", "caf\xE9 one\ntwo\r\n\x81 end\r\n");
  ASSERT_TRUE(page->OpenFile(QString::fromStdString((dir / "in.txt").string())));
  EXPECT_EQ(view->toPlainText(), QStringLiteral("café one\u240Atwo\n\u0081 end"));
  // Replace "one" by "uno" and type a euro sign after "end".
  Place(view, 8, 5);
  Type(view, QStringLiteral("uno"));
  view->moveCursor(QTextCursor::End);
  Type(view, QStringLiteral(" €"));
  EXPECT_EQ(editorText.Paragraph(1), "caf\xE9 uno\ntwo");
  // While the text fits Windows-1252, a typed € is stored as byte 0x80.
  EXPECT_EQ(editorText.Paragraph(2), "\x81 end \x80");
  EXPECT_EQ(Encoding(window), "Windows-1252");
  // A typed symbol for LF is that symbol, not a line feed.
  Type(view, QStringLiteral("\u240A"));
  // U+240A has no Windows-1252 byte, so every paragraph is re-encoded: 0xE9 becomes C3 A9 and 0x81
  // becomes C2 81, while the real LF inside paragraph 1 stays LF.
  EXPECT_EQ(Encoding(window), "UTF-8");
  EXPECT_EQ(editorText.Paragraph(1), "caf\xC3\xA9 uno\ntwo");
  EXPECT_EQ(editorText.Paragraph(2), "\xC2\x81 end \xE2\x82\xAC\xE2\x90\x8A");

  // A CR inside a paragraph (a decrypted text can hold one) shows as its symbol and stays a CR.
  editorText.ReplaceParagraphs({"a\rb"});
  // EditorChanged() refreshes the view from the replaced paragraphs.
  page->EditorChanged();
  EXPECT_EQ(view->toPlainText(), QStringLiteral("a\u240Db"));
  view->moveCursor(QTextCursor::End);
  Type(view, QStringLiteral("c"));
  // The CR stays a single 0x0D byte after an edit in its paragraph.
  EXPECT_EQ(editorText.Paragraph(1), "a\rbc");
}

TEST_F(EditorEncoding, ACharacterTheFileCannotHoldMakesTheTextUtf8AndSavingSaysSo) {
  test::WriteFileBytes(dir / "letter.txt",
                       "Gr\xFC\xDF"
                       "e\r\n");
  ASSERT_TRUE(page->OpenFile(QString::fromStdString((dir / "letter.txt").string())));
  view->moveCursor(QTextCursor::End);
  view->moveCursor(QTextCursor::PreviousBlock);
  view->moveCursor(QTextCursor::EndOfBlock);
  Type(view, QStringLiteral(" 日本"));
  // These characters have no Windows-1252 bytes, so the text becomes UTF-8.
  EXPECT_EQ(Encoding(window), "UTF-8");
  EXPECT_EQ(Panel("EditorPanel4"), "modified");

  const std::string notice =
      "The text holds characters that Windows-1252, the 8-bit encoding of its file, cannot hold.\r"
      "It is saved as UTF-8.";
  ui.ExpectFileDialog("Save As", (dir / "letter.txt").string(), dir.path().string());
  // Cancel on the notice abandons the save: the file keeps its bytes and the panel still says
  // modified.
  ui.ExpectMessage(app::MessageKind::Information, app::MessageId::TextSavedAsUtf8, notice, app::Button::Cancel);
  page->onSaveClicked();
  EXPECT_EQ(test::ReadFileBytes(dir / "letter.txt"),
            "Gr\xFC\xDF"
            "e\r\n");
  EXPECT_EQ(Panel("EditorPanel4"), "modified");

  ui.ExpectFileDialog("Save As", (dir / "letter.txt").string(), dir.path().string());
  // Ok writes UTF-8 and clears the modified panel.
  ui.ExpectMessage(app::MessageKind::Information, app::MessageId::TextSavedAsUtf8, notice, app::Button::Ok);
  page->onSaveClicked();
  EXPECT_EQ(test::ReadFileBytes(dir / "letter.txt"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE6\x97\xA5\xE6\x9C\xAC\r\n");
  EXPECT_EQ(Panel("EditorPanel4"), "");
}

TEST_F(EditorEncoding, ANewTextIsUtf8AndAReloadOfTheSameTextKeepsItsEncoding) {
  test::WriteFileBytes(dir / "old.txt", "\xE9t\xE9\r\n");
  ASSERT_TRUE(page->OpenFile(QString::fromStdString((dir / "old.txt").string())));
  EXPECT_EQ(Encoding(window), "Windows-1252");
  Key(view, Qt::Key_A, Qt::ControlModifier);
  Key(view, Qt::Key_Delete);
  Type(view, QStringLiteral("ü"));
  editorText.AppendParagraph("appended by a flow");
  // With the same file name, the encoding is kept even though the text was replaced.
  page->EditorChanged();  // still the same file
  EXPECT_EQ(Encoding(window), "Windows-1252");
  // The ü typed into the emptied text is still written as 0xFC.
  EXPECT_EQ(editorText.Paragraph(1), "\xFC");

  // A new file name counts as another text, so the next edit re-encodes it as UTF-8.
  page->SetFileName("decrypted.txt");  // another text, as decrypting into the editor gives
  editorText.SetText("plain");
  page->EditorChanged();
  Type(view, QStringLiteral("ü"));
  EXPECT_EQ(Encoding(window), "UTF-8");
  // The cursor is still at the start, so ü lands before "plain".
  EXPECT_EQ(editorText.Paragraph(1), "\xC3\xBCplain");
}

TEST_F(EditorEncoding, CopiedTextCarriesItsBytesToTheClipboard) {
  test::WriteFileBytes(dir / "in.txt",
                       "Gr\xFC\xDF"
                       "e\r\nline\ttwo\r\n");
  ASSERT_TRUE(page->OpenFile(QString::fromStdString((dir / "in.txt").string())));
  Key(view, Qt::Key_A, Qt::ControlModifier);
  page->onCopyClicked();
  // Qt's clipboard gets Unicode text with LF line ends.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Grüße\nline\ttwo"));
  // ClipboardText() returns the file's own bytes, CR LF included.
  EXPECT_EQ(ui.ClipboardText(),
            "Gr\xFC\xDF"
            "e\r\nline\ttwo");
  // Text from elsewhere comes as UTF-8.
  QGuiApplication::clipboard()->setText(QStringLiteral("Grüße"));
  // Text with no bytes of its own is read as UTF-8.
  EXPECT_EQ(ui.ClipboardText(),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // And what goes onto the clipboard comes back as it went.
  ASSERT_TRUE(ui.SetClipboardText("\x93quoted\x94\r\nnext"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("“quoted”\nnext"));
  // The Windows-1252 bytes and the CR LF come back unchanged.
  EXPECT_EQ(ui.ClipboardText(), "\x93quoted\x94\r\nnext");
}

}  // namespace
}  // namespace tamrel::guitest
