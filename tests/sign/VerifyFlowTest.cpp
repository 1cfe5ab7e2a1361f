// SPDX-License-Identifier: GPL-3.0-or-later
// The Verify command end to end with a scripted user: the three sources, clear-signed
// messages and detached signatures made by the test signer, every message of the failure
// table, the bytes that are hashed, the progress windows and Cancel.
#include "sign/VerifyFlow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>

#include "Hex.h"
#include "ScriptedInteraction.h"
#include "SignTestKeys.h"
#include "TempDir.h"
#include "TextFileCases.h"
#include "forge/Signer.h"

namespace tamrel::sign {
namespace {

using forge::JoinLines;
using test::OtherKey;
using test::ScriptedInteraction;
using test::SignerKey;

const std::string kMsg = "-----BEGIN TAMREL SIGNED MESSAGE-----";
const std::string kEnd = "-----END TAMREL SIGNATURE-----";
const std::string kHash = "Secure Hash Algorithm";
// The '\r' inside this text splits the message into two lines, and the scripted UI compares it
// byte for byte.
const std::string kStandalone = "Standalone signature found.  Click OK\rto specify signed document on disk.";
const std::string kAuthenticText = "VERIFIED: Signature is authentic.";
const std::string kInvalidText = "ERROR: Signature is invalid.";

// A blank line and an indented line make the hashed text depend on how empty lines and leading
// blanks are kept.
const std::vector<std::string> kLetter = {"Dear Bob,", "", "  the meeting is at noon,", "in room 4-B.", "Sam"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Ten words of 9 letters separated by single blanks: 99 characters.
std::string NinetyNine() {
  std::string words;
  for (char c = 'a'; c < 'k'; ++c) words += (words.empty() ? "" : " ") + std::string(9, c);
  return words;
}

// Copies the byte container into a std::string byte for byte, NULs included.
std::string Bytes(const test::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The command keeps the settings, ui and editorText it is built with, so it is declared after
// them. today is the date every Verify call passes, and the expiry cases are measured against it.
struct VerifyFlowTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  app::TextBuffer editorText;
  VerifyFlow command{settings, ui, editorText};
  keys::CivilDate today{2024, 5, 1};

  void SetUp() override {
    // Separate sigs and docs directories make it visible which directory each dialog ended in.
    std::filesystem::create_directory(dir / "sigs");
    std::filesystem::create_directory(dir / "docs");
  }

  // Returns the full path, which is what a scripted file dialog hands back.
  std::string Write(const std::string& relative, const std::string& bytes) {
    test::WriteFileBytes(dir / relative, bytes);
    return (dir / relative).string();
  }

  // Puts the text where the source reads it (scripting the file dialog for a disk file) and
  // returns the source name the messages will use.
  std::string Place(SignatureSource source, const std::vector<std::string>& lines,
                    const std::string& name = "msg.sig") {
    // A disk file is reported by its file name alone, the editor as "Editor" and the clipboard as
    // "Clipboard". The clipboard text gets "\n" line ends, the other two JoinLines' default.
    switch (source) {
      case SignatureSource::DiskFile:
        // The dialog is scripted to return the written path and to end in the sigs directory.
        ui.ExpectFileDialog("Select a SIG file to verify", Write("sigs/" + name, JoinLines(lines)),
                            (dir / "sigs").string());
        return name;
      case SignatureSource::Editor:
        editorText.SetText(JoinLines(lines));
        return "Editor";
      case SignatureSource::Clipboard:
        ui.clipboard = JoinLines(lines, "\n");
        return "Clipboard";
    }
    return {};
  }

  // Fixes the order of a verdict: hash progress, then big-number progress naming the document,
  // then an information or an error message.
  void ExpectVerdict(const std::string& document, bool authentic) {
    ui.ExpectByteProgress(kHash);
    ui.ExpectBigNumProgress("Verifying signed document", document);
    if (authentic)
      ui.ExpectInformation(kAuthenticText);
    else
      ui.ExpectError(kInvalidText);
  }

  // The document dialog of a detached signature, after the question was answered with OK.
  void ExpectDocument(const std::optional<std::string>& path) {
    // Answering OK to the standalone notice leads to the second dialog, which returns path, or
    // nothing when path is nullopt.
    ui.ExpectMessage(app::MessageKind::Information, kStandalone, app::Button::Ok);
    ui.ExpectFileDialog("Select signed file for verification", path, (dir / "docs").string());
  }

  // The signer's record is the default key. Only the outcome is returned, and the command is then
  // inspected directly.
  VerifyOutcome Verify(SignatureSource source, const keys::TPubKeyRecord& key = SignerKey().record) {
    return command.VerifySignature(key, source, today).outcome;
  }

  // Failed and cancelled runs are expected to clear the command's text. A verified text stays
  // until the next command.
  bool SignatureTextEmpty() const { return command.SignatureText().ParagraphCount() == 0; }
};

// ---- good and changed messages from every source ------------------------------------------

class FromEverySource : public VerifyFlowTest, public ::testing::WithParamInterface<SignatureSource> {};

TEST_P(FromEverySource, GoodClearSignedMessageIsAuthentic) {
  // Lines before and after the clear-signed part show that the surrounding text is neither hashed
  // nor needed.
  const auto text = Concat({{"Forwarded message:", ""}, forge::ClearSign(SignerKey(), kLetter, 1), {"", "-- end"}});
  const std::string name = Place(GetParam(), text);
  ExpectVerdict(name, true);
  EXPECT_EQ(Verify(GetParam()), VerifyOutcome::Authentic);

  EXPECT_EQ(command.SourceName(), name);
  EXPECT_EQ(command.DocumentName(), name);
  EXPECT_GE(command.SignatureText().ParagraphCount(), text.size()) << "the text stays until the next command";
  ASSERT_FALSE(ui.byteMeters.empty());
  // The byte meter starts at (0, 0) and ends at (100, 100), and "Detail: " plus the name is the
  // only progress text.
  EXPECT_EQ(ui.byteMeters.front(), std::make_pair(0, 0));
  EXPECT_EQ(ui.byteMeters.back(), std::make_pair(100, 100));
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{"Detail: " + name});
}

TEST_P(FromEverySource, OneChangedCharacterIsInvalid) {
  auto text = forge::ClearSign(SignerKey(), kLetter, 2);
  // Index 0 is the message header, so index 3 is "  the meeting is at noon,"; one letter changes
  // after signing.
  text[3] = "  the meeting is at moon,";
  const std::string name = Place(GetParam(), text);
  ExpectVerdict(name, false);
  EXPECT_EQ(Verify(GetParam()), VerifyOutcome::Invalid);
}

// Gives each parameter a readable name in the test listing.
std::string SourceCaseName(const ::testing::TestParamInfo<SignatureSource>& param) {
  return param.param == SignatureSource::DiskFile ? "DiskFile"
         : param.param == SignatureSource::Editor ? "Editor"
                                                  : "Clipboard";
}

INSTANTIATE_TEST_SUITE_P(Sources, FromEverySource,
                         ::testing::Values(SignatureSource::DiskFile, SignatureSource::Editor,
                                           SignatureSource::Clipboard),
                         SourceCaseName);

TEST_F(VerifyFlowTest, SignatureFileDialogIsSetUpAndItsDirectoryBecomesLastDir) {
  // The dialog must open in LastDir and then move LastDir to the directory where it ended.
  settings.LastDir = "/start";
  Place(SignatureSource::DiskFile, forge::ClearSign(SignerKey(), kLetter, 3));
  ExpectVerdict("msg.sig", true);
  Verify(SignatureSource::DiskFile);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  const app::FileDialogRequest& r = ui.fileDialogs[0];
  EXPECT_EQ(r.mode, app::FileDialogRequest::Mode::Open);
  EXPECT_EQ(r.defaultExtension, "sig");
  EXPECT_EQ(r.presetName, "");
  EXPECT_EQ(r.filter, "Signature files (*.sig)|*.sig|All files (*.*)|*.*|");
  EXPECT_EQ(r.initialDirectory, "/start");
  EXPECT_EQ(settings.LastDir, (dir / "sigs").string());
}

TEST_F(VerifyFlowTest, NoSignatureFileChosenEndsSilentlyInTheDirectoryTheDialogEndedIn) {
  // nullopt means no file was chosen. LastDir still follows the dialog, and the single log entry
  // shows nothing else was shown.
  ui.ExpectFileDialog("Select a SIG file to verify", std::nullopt, "/elsewhere");
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Cancelled);
  EXPECT_EQ(settings.LastDir, "/elsewhere");
  EXPECT_EQ(ui.log.size(), 1u);
}

TEST_F(VerifyFlowTest, SignatureFileThatCannotBeOpened) {
  ui.ExpectFileDialog("Select a SIG file to verify", (dir / "missing.sig").string());
  // The error names only the file, not its full path.
  ui.ExpectError("Error opening missing.sig");
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Failed);
}

// A signature file is read whole; one of line ends alone would otherwise take some fifty times
// its size in memory.
TEST_F(VerifyFlowTest, SignatureFileOfMoreThanAMillionLinesIsRefused) {
  const std::string signedLetter = JoinLines(forge::ClearSign(SignerKey(), kLetter, 4));
  ui.ExpectFileDialog("Select a SIG file to verify",
                      Write("sigs/long.sig", signedLetter + std::string(1'000'000, '\r')));
  ui.ExpectError("Error reading long.sig: more than 1000000 lines.");
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());
}

// ---- texts without a usable signature -----------------------------------------------------

TEST_F(VerifyFlowTest, TextsWithoutASignatureHeaderInTheirFirst100Lines) {
  const auto signedLetter = forge::ClearSign(SignerKey(), kLetter, 4);
  std::vector<std::string> filler(100, "filler");
  struct Case {
    const char* name;
    SignatureSource source;
    std::function<void()> place;
    std::string message;
  };
  // The cases run in turn on one fixture, each ending with a cleared text, so no case depends on
  // the one before.
  const Case cases[] = {
      {"empty editor", SignatureSource::Editor, [&] { editorText.Clear(); }, "No signature found in Editor."},
      {"clipboard without text", SignatureSource::Clipboard, [&] { ui.clipboard.reset(); },
       "No signature found in Clipboard."},
      {"message header on line 101", SignatureSource::Editor,
       [&] {
         editorText.SetText(JoinLines(Concat({filler, signedLetter})));
       },
       "No signature found in Editor."},
      {"plain text file", SignatureSource::DiskFile, [&] { Place(SignatureSource::DiskFile, kLetter, "plain.sig"); },
       "No signature found in plain.sig."},
      // A file with a CR is read by the classic rule, where an LF alone is part of a line.
      {"file with line feeds and one CR is one line", SignatureSource::DiskFile,
       [&] {
         // Lines joined by LF with a single trailing CR; by the rule above this is one line.
         ui.ExpectFileDialog("Select a SIG file to verify", Write("sigs/lf.sig", JoinLines(signedLetter, "\n") + "\r"));
       },
       "No signature found in lf.sig."},
  };
  for (const Case& c : cases) {
    c.place();
    ui.ExpectInformation(c.message);
    EXPECT_EQ(Verify(c.source), VerifyOutcome::Failed) << c.name;
    EXPECT_TRUE(SignatureTextEmpty()) << c.name;
  }
}

TEST_F(VerifyFlowTest, ASignatureFileIsReadInEveryLineEndFormUnderEveryName) {
  const auto lines = Concat({{"From: Sam", "Re: the letter"}, forge::ClearSign(SignerKey(), kLetter, 21)});
  // Every line-end form is tried under every file name, and each run is expected to verify and to
  // keep the first line as c.lines[0] gives it.
  for (const test::TextFileCase& c : test::TextFileCases(lines)) {
    for (const std::string& name : test::TextFileNames()) {
      SCOPED_TRACE(c.name + ", " + name);
      ui.ExpectFileDialog("Select a SIG file to verify", Write("sigs/" + name, c.bytes), (dir / "sigs").string());
      ExpectVerdict(name, true);
      EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Authentic);
      // The classic rule keeps an LF alone inside its line: the first two lines of the mixed form are one.
      EXPECT_EQ(command.SignatureText().Paragraph(1), c.lines[0]);
    }
  }
}

TEST_F(VerifyFlowTest, MessageHeaderWithoutALaterSignatureHeader) {
  auto text = forge::ClearSign(SignerKey(), kLetter, 5);
  // A block ends with header, data line and end line, so the header is third from the end.
  text.erase(text.end() - 3);  // the signature header
  Place(SignatureSource::Editor, text);
  ui.ExpectError("No signature found in source document.");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());
}

TEST_F(VerifyFlowTest, EmptySignedTextIsRefusedBeforeHashing) {
  // With no lines to sign, the signature header directly follows the message header:
  // EmptySignedText.
  Place(SignatureSource::Editor, forge::ClearSign(SignerKey(), {}, 6));
  ui.ExpectError("Signed document is empty, nothing to verify.");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());
}

TEST_F(VerifyFlowTest, SignatureByAnotherKeyIsAMismatchAndNothingIsHashed) {
  // Only an error is scripted, no progress window, so the key ID is compared before any hashing.
  Place(SignatureSource::Editor, forge::ClearSign(OtherKey(), kLetter, 7));
  ui.ExpectError("Public key mismatch.  Document\rwas signed with key: -0BADBEEF.");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());

  // Lower-case hexadecimal digits never match.
  auto text = forge::ClearSign(SignerKey(), kLetter, 7);
  // The ID is the signer's in lower case. The error repeats it as written, so the comparison is
  // exact text.
  text[text.size() - 3] = "-----BEGIN TMRSIG30 -0051a7ed";
  Place(SignatureSource::Editor, text);
  ui.ExpectError("Public key mismatch.  Document\rwas signed with key: -0051a7ed.");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
}

TEST_F(VerifyFlowTest, MalformedSignatureBlocks) {
  const auto good = forge::ClearSign(SignerKey(), kLetter, 8);
  struct Case {
    const char* name;
    std::vector<std::string> text;
  };
  auto wrongEnd = good;
  // One dash short.
  wrongEnd.back() = "-----END TAMREL SIGNATURE----";
  const Case cases[] = {
      {"wrong end line", wrongEnd},
      {"header is the next-to-last line", {good.begin(), good.end() - 1}},
      {"header is the last line", {good.begin(), good.end() - 2}},
  };
  for (const Case& c : cases) {
    Place(SignatureSource::DiskFile, c.text, "bad.sig");
    ui.ExpectError("Error reading signature from bad.sig.");
    EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Failed) << c.name;
    EXPECT_TRUE(SignatureTextEmpty()) << c.name;
  }
}

TEST_F(VerifyFlowTest, DamagedDataLinesGiveAnInvalidVerdict) {
  const auto good = forge::ClearSign(SignerKey(), kLetter, 9);
  // The data line is second to last.
  const std::string data = good[good.size() - 2];
  // Cut to 53 characters (byte 40 lost), cut to 20, emptied, led by foreign characters, or with
  // one character replaced. Each still goes through hashing and exponentiation and ends Invalid,
  // not Failed.
  for (const std::string& line : {data.substr(0, 53), data.substr(0, 20), std::string(),
                                  "~!@#$%^&*()" + data.substr(11), data.substr(0, 30) + "|" + data.substr(31)}) {
    auto text = good;
    text[text.size() - 2] = line;
    Place(SignatureSource::Editor, text);
    ExpectVerdict("Editor", false);
    EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Invalid) << line;
  }
  // 54 characters carry all 40 bytes.
  auto text = good;
  // The first 54 characters carry all 40 bytes, so the verdict is Authentic.
  text[text.size() - 2] = data.substr(0, 54);
  Place(SignatureSource::Editor, text);
  ExpectVerdict("Editor", true);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Authentic);
}

// ---- which lines are signed ---------------------------------------------------------------

TEST_F(VerifyFlowTest, TwoSignatureBlocksUseTheSecondAndHashTheFirst) {
  // An inner block under another key ID, with a default pair, sits inside the signed lines. Only
  // the last signature header is used, so the inner block is hashed as plain text.
  const auto inner = forge::SignatureBlockLines("+DEADBEEF", {});
  const auto signedLines = Concat({{"first part"}, inner, {"second part"}});
  Place(SignatureSource::Clipboard, forge::ClearSign(SignerKey(), signedLines, 10));
  ExpectVerdict("Clipboard", true);
  EXPECT_EQ(Verify(SignatureSource::Clipboard), VerifyOutcome::Authentic);
}

TEST_F(VerifyFlowTest, HeadersAndEndLineInLowerCaseAreRecognised) {
  auto text = forge::ClearSign(SignerKey(), kLetter, 11);
  // Lower case and blanks after the message header still count.
  text.front() = "-----begin tamrel signed message-----   ";
  text[text.size() - 3] = "-----begin tmrsig30 -0051A7ED";
  text.back() = "-----end tamrel signature-----";
  Place(SignatureSource::DiskFile, text);
  ExpectVerdict("msg.sig", true);
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Authentic);
}

// With a leading blank the first line is not a message header, so the signature header comes first
// and the detached path asks its question; Cancel ends it.
TEST_F(VerifyFlowTest, MessageHeaderWithALeadingBlankLeavesTheSignatureHeaderToBeFoundFirst) {
  auto text = forge::ClearSign(SignerKey(), kLetter, 12);
  text.front() = " " + kMsg;
  Place(SignatureSource::Editor, text);
  ui.ExpectMessage(app::MessageKind::Information, kStandalone, app::Button::Cancel);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Cancelled);
  EXPECT_TRUE(SignatureTextEmpty());
}

// From disk the first wrapped line keeps its break blank (80 characters); from the editor it does
// not (79). Each variant is signed separately, and only the matching form verifies. The clipboard
// is tested only in the editor form.
TEST_F(VerifyFlowTest, The99CharacterLineIsHashedWithItsBreakBlankFromDiskAndWithoutFromTheEditor) {
  const std::string words = NinetyNine();
  const std::vector<std::string> asFromDisk = {words.substr(0, 80), words.substr(80)};
  const std::vector<std::string> asFromEditor = {words.substr(0, 79), words.substr(80)};
  struct Case {
    SignatureSource source;
    const std::vector<std::string>& signedAs;
    bool authentic;
  };
  const Case cases[] = {
      {SignatureSource::DiskFile, asFromDisk, true},    {SignatureSource::DiskFile, asFromEditor, false},
      {SignatureSource::Editor, asFromEditor, true},    {SignatureSource::Editor, asFromDisk, false},
      {SignatureSource::Clipboard, asFromEditor, true},
  };
  for (const Case& c : cases) {
    const forge::SignaturePair pair = forge::SignBytes(SignerKey(), JoinLines(c.signedAs), 13);
    // The placed text holds the 99-character line unwrapped, so the verdict depends only on how
    // the source wraps it.
    const std::string name = Place(c.source, Concat({{kMsg, words}, forge::SignatureBlockLines("-0051A7ED", pair)}));
    ExpectVerdict(name, c.authentic);
    // The row's index names the failing case.
    EXPECT_EQ(Verify(c.source), c.authentic ? VerifyOutcome::Authentic : VerifyOutcome::Invalid)
        << "case " << (&c - cases);
  }
}

TEST_F(VerifyFlowTest, DiskLinesAreCutTo255AndLongWrappedLinesAreHashedWhole) {
  // 300 letters keep 255, wrapped at 80; 40 tabs expand into one 320-character wrapped line.
  const std::string letters(300, 'q');
  const std::string tabs = "x" + std::string(40, '\t') + "y";
  // 255 letters make 80 + 80 + 80 + 15. The tab line is one 320-character wrapped line, hashed
  // whole, followed by "y".
  const std::vector<std::string> hashed = {std::string(80, 'q'), std::string(80, 'q'),        std::string(80, 'q'),
                                           std::string(15, 'q'), "x" + std::string(319, ' '), "y"};
  const forge::SignaturePair pair = forge::SignBytes(SignerKey(), JoinLines(hashed), 14);
  Place(SignatureSource::DiskFile, Concat({{kMsg, letters, tabs}, forge::SignatureBlockLines("-0051A7ED", pair)}));
  ExpectVerdict("msg.sig", true);
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Authentic);
}

// ---- detached signatures ------------------------------------------------------------------

TEST_F(VerifyFlowTest, DetachedSignatureOverABinaryFileVerifiesAndItsDialogsAreSetUp) {
  std::mt19937 rng(15);
  std::string document = Bytes(test::RandomBytes(rng, 20000));
  // The explicit length of 6 keeps the embedded NUL. CR, LF, 0x1A and NUL at offset 100 must be
  // hashed as raw bytes.
  document.replace(100, 6, "\r\n\n\r\x1A\x00", 6);
  const std::string path = Write("docs/data.bin", document);
  settings.LastDir = "/start";
  Place(SignatureSource::DiskFile, forge::DetachedSignature(SignerKey(), document, 16), "data.sig");
  ExpectDocument(path);
  ExpectVerdict("data.bin", true);
  EXPECT_EQ(Verify(SignatureSource::DiskFile), VerifyOutcome::Authentic);

  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  const app::FileDialogRequest& r = ui.fileDialogs[1];
  EXPECT_EQ(r.defaultExtension, "");
  EXPECT_EQ(r.presetName, "");
  EXPECT_EQ(r.filter, "All files (*.*)|*.*|");
  // The second dialog starts in sigs, where the first ended; LastDir then becomes docs, where it
  // ended.
  EXPECT_EQ(r.initialDirectory, (dir / "sigs").string()) << "opens where the first dialog ended";
  EXPECT_EQ(settings.LastDir, (dir / "docs").string());
  EXPECT_EQ(command.SourceName(), "data.sig");
  EXPECT_EQ(command.DocumentName(), "data.bin");
  // 8192 and 16384 of 20000 bytes: 40.96 and 81.92 percent.
  const std::vector<std::pair<int, int>> meters = {{0, 0}, {41, 41}, {82, 82}, {100, 100}};
  EXPECT_EQ(ui.byteMeters, meters);
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{"Detail: data.bin"});
}

TEST_F(VerifyFlowTest, DetachedSignatureOverAChangedFileIsInvalid) {
  std::string document = "The contract, version 2.\r\n";
  Place(SignatureSource::Editor, forge::DetachedSignature(SignerKey(), document, 17));
  // Index 22 is the '2' of "version 2.", changed after signing.
  document[22] = '3';
  ExpectDocument(Write("docs/contract.txt", document));
  ExpectVerdict("contract.txt", false);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Invalid);
}

TEST_F(VerifyFlowTest, DetachedSignatureOverAnEmptyFile) {
  Place(SignatureSource::Clipboard, forge::DetachedSignature(SignerKey(), "", 18));
  // An empty document is refused before any hashing, so no progress window is scripted.
  ExpectDocument(Write("docs/empty.txt", ""));
  ui.ExpectError("Signed document is empty, nothing to verify.");
  EXPECT_EQ(Verify(SignatureSource::Clipboard), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());
}

TEST_F(VerifyFlowTest, DetachedSignatureEndsSilentlyOnCancelOrWithoutADocument) {
  const auto block = forge::DetachedSignature(SignerKey(), "doc", 19);
  Place(SignatureSource::Editor, block);
  ui.ExpectMessage(app::MessageKind::Information, kStandalone, app::Button::Cancel);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Cancelled);
  EXPECT_TRUE(SignatureTextEmpty());

  // The second run answers OK and then chooses no file. It too is cancelled, and LastDir follows
  // the dialog to docs.
  ExpectDocument(std::nullopt);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Cancelled);
  EXPECT_TRUE(SignatureTextEmpty());
  EXPECT_EQ(settings.LastDir, (dir / "docs").string());
}

TEST_F(VerifyFlowTest, DetachedSignatureWithADocumentThatCannotBeOpened) {
  Place(SignatureSource::Editor, forge::DetachedSignature(SignerKey(), "doc", 20));
  // gone.bin is never written.
  ExpectDocument((dir / "docs" / "gone.bin").string());
  ui.ExpectError("Error opening gone.bin");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
  EXPECT_TRUE(SignatureTextEmpty());
}

TEST_F(VerifyFlowTest, DetachedSignatureByAnotherKeyIsAMismatchAfterTheDocumentIsChosen) {
  // For a detached signature the key ID is compared only after the document is chosen, unlike the
  // clear-signed case.
  Place(SignatureSource::Editor, forge::DetachedSignature(OtherKey(), "doc", 21));
  ExpectDocument(Write("docs/doc.txt", "doc"));
  ui.ExpectError("Public key mismatch.  Document\rwas signed with key: -0BADBEEF.");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
}

TEST_F(VerifyFlowTest, MegabyteDocumentMetersRiseFrom0To100) {
  std::mt19937 rng(22);
  const std::string document = Bytes(test::RandomBytes(rng, 1 << 20));
  Place(SignatureSource::Editor, forge::DetachedSignature(SignerKey(), document, 22));
  ExpectDocument(Write("docs/big.bin", document));
  ExpectVerdict("big.bin", true);
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Authentic);
  // 1 << 20 bytes is 128 pieces of 8192. Index 64 follows 524288 bytes, exactly half.
  ASSERT_EQ(ui.byteMeters.size(), 129u) << "one setting at the start and one per 8192 bytes";
  EXPECT_TRUE(std::is_sorted(ui.byteMeters.begin(), ui.byteMeters.end()));
  EXPECT_EQ(ui.byteMeters[64], std::make_pair(50, 50));
  EXPECT_EQ(ui.byteMeters.back(), std::make_pair(100, 100));
}

TEST_F(VerifyFlowTest, DirectoryChosenAsTheDocumentCannotBeOpened) {
  Place(SignatureSource::Editor, forge::DetachedSignature(SignerKey(), "doc", 27));
  // A directory path passes the dialog but fails to open as a document.
  ExpectDocument((dir / "docs").string());
  ui.ExpectError("Error opening docs");
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Failed);
}

// A user whose document loses its tail the moment hashing starts.
class ShrinkingDocumentUser : public ScriptedInteraction {
 public:
  std::filesystem::path document;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override {
    // Cuts the file to 8292 bytes when the hash window opens, so the first 8192-byte piece is full
    // and the second comes up short.
    std::filesystem::resize_file(document, 8192 + 100);
    return ScriptedInteraction::ShowByteProgress(caption);
  }
};

// A separate test builds its own objects, because it needs the shrinking user in place of the
// plain scripted one.
TEST(VerifyDocument, ADocumentThatShrinksWhileBeingHashedIsAReadError) {
  test::TempDir dir;
  app::SettingsState settings;
  ShrinkingDocumentUser ui;
  app::TextBuffer editorText;
  VerifyFlow command(settings, ui, editorText);
  const std::string document(20000, 'd');
  ui.document = dir / "doc.bin";
  test::WriteFileBytes(ui.document, document);
  editorText.SetText(JoinLines(forge::DetachedSignature(SignerKey(), document, 28)));
  ui.ExpectMessage(app::MessageKind::Information, kStandalone, app::Button::Ok);
  ui.ExpectFileDialog("Select signed file for verification", ui.document.string());
  ui.ExpectByteProgress(kHash);
  ui.ExpectError("Error reading doc.bin");
  EXPECT_EQ(command.VerifySignature(SignerKey().record, SignatureSource::Editor, {2024, 5, 1}).outcome,
            VerifyOutcome::Failed);
  // The meter is set at the start and after the full piece; the short read then ends the run with
  // an error.
  EXPECT_EQ(ui.byteMeters.size(), 3u) << "the start, 8192 bytes, then the short read";
  EXPECT_EQ(command.SignatureText().ParagraphCount(), 0u);
}

// ---- Cancel -------------------------------------------------------------------------------

TEST_F(VerifyFlowTest, CancelWhileHashingEndsWithoutAVerdict) {
  std::mt19937 rng(23);
  const std::string document = Bytes(test::RandomBytes(rng, 30000));
  Place(SignatureSource::Editor, forge::DetachedSignature(SignerKey(), document, 23));
  ExpectDocument(Write("docs/doc.bin", document));
  // The scripted window cancels after its second meter setting.
  ui.ExpectByteProgress(kHash, 2);  // the start and the first piece
  EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Cancelled);
  EXPECT_EQ(ui.byteMeters.size(), 2u);
  EXPECT_TRUE(SignatureTextEmpty());
}

TEST_F(VerifyFlowTest, CancelDuringEitherExponentiationEndsWithoutAVerdict) {
  const auto text = forge::ClearSign(SignerKey(), kLetter, 24);
  Place(SignatureSource::Editor, text);
  ExpectVerdict("Editor", true);
  Verify(SignatureSource::Editor);
  // An uncancelled run records every meter setting. first counts them up to and including the
  // first 67.
  const auto firstEnd = std::find(ui.meters.begin(), ui.meters.end(), 67);
  ASSERT_NE(firstEnd, ui.meters.end());
  const int first = static_cast<int>(firstEnd - ui.meters.begin()) + 1;

  // 2 cancels early in the first exponentiation; first + 10 cancels partway into the second.
  for (const int cancelAfter : {2, first + 10}) {
    ui.meters.clear();
    ui.ExpectByteProgress(kHash);
    ui.ExpectBigNumProgress("Verifying signed document", "Editor", cancelAfter);
    EXPECT_EQ(Verify(SignatureSource::Editor), VerifyOutcome::Cancelled) << cancelAfter;
    // No meter is set after Cancel, and no verdict message is shown.
    EXPECT_EQ(ui.meters.size(), static_cast<std::size_t>(cancelAfter));
    EXPECT_TRUE(SignatureTextEmpty());
  }
}

// ---- the key ------------------------------------------------------------------------------

TEST_F(VerifyFlowTest, ExpiredKeyIsWarnedAboutAndThenUsed) {
  struct Case {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::string warning;  // empty: none
  };
  // The key expires on each date while today stays 2024-05-01. A day before today warns, today or
  // later does not, and verification goes on either way.
  const Case cases[] = {
      {2024, 4, 30, "Key -0051A7ED expired Apr-30-2024."},
      {2024, 5, 1, ""},  // the day of expiry itself
      {2024, 5, 2, ""},
      {65535, 12, 31, "Key -0051A7ED expired Dec-31-6553."},  // date text cut to 11 characters
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so earlier expiry dates do not carry over.
    keys::TPubKeyRecord key = SignerKey().record;
    key.SetExpiration(c.year, c.month, c.day);
    Place(SignatureSource::Editor, forge::ClearSign(SignerKey(), kLetter, 25));
    if (!c.warning.empty()) ui.ExpectWarning(c.warning);
    ExpectVerdict("Editor", true);
    EXPECT_EQ(Verify(SignatureSource::Editor, key), VerifyOutcome::Authentic) << c.warning;
  }
}

// The parameter selects the signer key size 0, 1 or 2, and the warning's key ID is built from each
// record.
class VerifyWithEveryKeySize : public VerifyFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(VerifyWithEveryKeySize, SignatureVerifies) {
  const forge::ForgedKey& signer = SignerKey(static_cast<std::uint8_t>(GetParam()));
  keys::TPubKeyRecord key = signer.record;
  key.SetExpiration(2024, 4, 30);
  Place(SignatureSource::Editor, forge::ClearSign(signer, kLetter, 26));
  ui.ExpectWarning("Key " + keys::KeyIdString(key) + " expired Apr-30-2024.");
  ExpectVerdict("Editor", true);
  EXPECT_EQ(Verify(SignatureSource::Editor, key), VerifyOutcome::Authentic);
}

INSTANTIATE_TEST_SUITE_P(Sizes, VerifyWithEveryKeySize, ::testing::Values(0, 1, 2));

TEST_F(VerifyFlowTest, DamagedKeyIsRefusedBeforeTheUserIsAskedAnything) {
  keys::TPubKeyRecord key = SignerKey().record;
  auto q = key.Q();
  // Zeroing Q from byte 16 on damages the record. The error comes before any dialog, even for a
  // disk source, since no file dialog is scripted.
  std::fill(q.begin() + 16, q.end(), 0);
  key.SetQ(q);
  ui.ExpectError("Key -0051A7ED cannot be used to verify: its subgroup order Q in the record is damaged.");
  EXPECT_EQ(Verify(SignatureSource::DiskFile, key), VerifyOutcome::Failed);
}

}  // namespace
}  // namespace tamrel::sign
