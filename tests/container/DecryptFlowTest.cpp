// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt page's flows end to end on forged containers: opening every format code in
// every form, listing, recovering the session key and decrypting to disk, editor and
// clipboard, with the exact messages a user sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/DecryptFlow.h"
#include "container/DecryptRun.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"

namespace tamrel::container {
namespace {

// A request for the page's selection, as the Decrypt button makes it, with what a test sets.
DecryptRequest SelectionRequest(const DecryptFlow& page, Target target) {
  // Rows are the indexes of the selected entries in list order, as the Decrypt button would send
  // them; the target is the only other field set, so a test fills in destination, decipher options
  // or a descriptor itself.
  DecryptRequest request;
  request.target = target;
  for (std::size_t i = 0; i < page.selected.size(); ++i)
    if (page.selected[i]) request.rows.push_back(i);
  return request;
}

using forge::ContainerForm;
using forge::ContainerOptions;
using forge::ForgeFile;
using test::ScriptedContainerDialogs;
using test::ScriptedInteraction;
using test::TempDir;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  // A linear congruential generator seeded from the seed, keeping the top 8 bits of each step, so
  // the same seed always gives the same bytes and a test can rebuild expected output rather than
  // keep a copy.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

// The short name is fixed for every file. Method 1 is the default and is used for compressible
// text; the tests pass 0 for random data and sizes that must be kept byte for byte.
ForgeFile File(std::string name, std::vector<std::uint8_t> content, std::uint8_t method = 1) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "SHORT.TXT";
  f.content = std::move(content);
  f.method = method;
  return f;
}

const forge::ForgedKey& RecipientKey() {
  // Forged once on first use and shared by every test. Its key ID 0x0000A11C is what the progress
  // text later shows as "-0000A11C".
  static const forge::ForgedKey key =
      forge::ForgeKey("Rita Recipient <rita@x>", 0, 0x0000A11Cu, "rita's pw", {2099, 1, 1}, 11);
  return key;
}

// The order matters: CaseName indexes its names by these values, and the EveryFormat seed adds the
// value.
enum class Where {
  BinaryFile,
  ArmorFile,
  EditorText,
  ClipboardText,
};

// page is built from the members declared before it, so it must stay declared after settings, ui,
// dialogs and editor.
struct Fixture : ::testing::Test {
  TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  ScriptedContainerDialogs dialogs;
  app::TextBuffer editor;
  DecryptFlow page{settings, ui, dialogs, editor};
  std::filesystem::path out;

  void SetUp() override {
    out = dir / "out";
    std::filesystem::create_directory(out);
    // Every destination dialog is answered with the out directory unless a test changes it.
    dialogs.destination = out.string();
  }

  std::string Output(const std::string& name) { return test::ReadFileBytes(out / name); }

  // Puts the container where the test wants it and opens it from there.
  std::string OpenFrom(const ContainerOptions& options, Where where, const std::string& name = "box.tmr") {
    ContainerOptions o = options;
    // Only a binary file is forged in binary form; the armor file, the editor and the clipboard
    // all get armor text.
    o.form = where == Where::BinaryFile ? ContainerForm::Binary : ContainerForm::Armor;
    const forge::ForgedContainer forged = forge::ForgeContainer(o);
    switch (where) {
      case Where::BinaryFile:
        forge::WriteBinaryFile(dir / name, forged);
        // With pendingContainer set, the open uses this path and shows no file dialog; a later
        // open without a new path shows the dialog instead.
        page.pendingContainer = (dir / name).string();
        page.OpenContainer(Source::TmrFile);
        return name;
      case Where::ArmorFile:
        forge::WriteArmorFile(dir / name, forged);
        page.pendingContainer = (dir / name).string();
        page.OpenContainer(Source::TmrFile);
        return name;
      case Where::EditorText:
        editor.SetText(forged.ArmorText());
        page.OpenContainer(Source::Editor);
        // The returned name is what the labels and the progress caption use: the file name, or
        // Editor or Clipboard.
        return "Editor";
      case Where::ClipboardText:
        ui.clipboard = forged.ArmorText();
        page.OpenContainer(Source::Clipboard);
        return "Clipboard";
    }
    return {};
  }

  void ExpectRecipientDialog(const std::string& ring, const std::string& password) {
    // Queued for the next key dialog: it loads the ring, picks the first public key, types the
    // password and answers as recipient.
    dialogs.keyDialogSteps.push_back([ring, password](DecryptKeyRequest& d) {
      d.LoadKeyRing(ring);
      d.publicKeys.itemIndex = 0;
      d.password = crypto::SecretString(password);
      return d.DecryptAsRecipient();
    });
  }
};

// ---- every format code from every source -------------------------------------------------

struct CodeAndSource {
  int code;
  Where where;
};

class EveryFormat : public Fixture, public ::testing::WithParamInterface<CodeAndSource> {};

TEST_P(EveryFormat, OpensListsAndDecryptsToDisk) {
  const auto [code, where] = GetParam();
  ContainerOptions o;
  o.formatCode = static_cast<std::uint8_t>(code);
  // The seed differs for each code and source, so each of the 40 cases forges its own bytes.
  o.seed = static_cast<std::uint64_t>(code) * 10 + static_cast<std::uint64_t>(where);
  o.password = "Open Sesame";
  const std::string text = "Dear reader,\r\nthis is a letter that repeats: repeats, repeats, repeats.\r\n";
  // Three kinds of content in one container: compressed text, 20000 random bytes stored with
  // method 0, and an empty file.
  o.files = {File("letter.txt", Bytes(text)), File("data.bin", RandomBytes(20000, 3), 0), File("empty.txt", {})};
  std::string ring;
  // Codes 9 and up are public-key containers, as the key-form label below expects. They need the
  // recipient's record written to a ring file and listed as the recipient.
  if (code >= 9) {
    ring = (dir / "mine.tpk").string();
    forge::WriteKeyRingFile(ring, {RecipientKey().record});
    o.recipients = {RecipientKey().record};
  }

  const std::string name = OpenFrom(o, where);
  // The count and the name come from OpenFrom: "3 files in box.tmr", or "3 files in Clipboard".
  EXPECT_EQ(page.containerLabel, "3 files in " + name);
  EXPECT_EQ(page.cipherLabel, LookupFormat(code)->cipherName);
  EXPECT_EQ(page.encodingLabel, where == Where::BinaryFile ? "Binary format" : "ASCII format");
  EXPECT_EQ(page.keyFormLabel, code >= 9 ? "Public Key" : "Private Key");
  EXPECT_EQ(page.signatureLabel, "Not signed");
  ASSERT_EQ(page.lines.size(), 3u);
  // The listing pads the stored name to 20 columns.
  EXPECT_EQ(page.lines[0].substr(0, 20), "letter.txt          ");
  EXPECT_TRUE(page.closeEnabled && page.selectAllEnabled);
  // Nothing is selected after opening, so Decrypt stays off until SelectAllFiles.
  EXPECT_FALSE(page.decryptEnabled);

  page.SelectAllFiles();
  EXPECT_TRUE(page.decryptEnabled);
  if (code >= 9) {
    ExpectRecipientDialog(ring, "rita's pw");
    // The public-key path asks for no password. Recovering the session key shows a big-number
    // progress with the key ID before the byte progress.
    ui.ExpectBigNumProgress("Decrypting private session key", "Public Key ID = -0000A11C");
  } else {
    dialogs.passwords.push_back("Open Sesame");
  }
  // Expectations are queued in the order the run raises them: progress first, then the closing
  // count.
  ui.ExpectByteProgress("Decrypting from " + name);
  ui.ExpectInformation("3 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);

  EXPECT_EQ(Output("letter.txt"), text);
  // The same seed rebuilds the 20000 bytes written into the container.
  const auto data = RandomBytes(20000, 3);
  EXPECT_TRUE(Output("data.bin") == std::string(data.begin(), data.end())) << "data.bin differs";
  EXPECT_EQ(Output("empty.txt"), "");
  // Only the private-key path asks a password. Its dialog is captioned with the container's name
  // and shows whether case matters.
  if (code < 9) {
    ASSERT_EQ(dialogs.passwordRequests.size(), 1u);
    EXPECT_EQ(dialogs.passwordRequests[0].caption, name);
    EXPECT_EQ(dialogs.passwordRequests[0].caseLabel, "Case sensitivity is ON");
  }
}

// Ten codes, 3 to 12, times four sources gives 40 cases.
std::vector<CodeAndSource> AllCodesAndSources() {
  std::vector<CodeAndSource> all;
  for (int code = 3; code <= 12; ++code)
    for (Where w : {Where::BinaryFile, Where::ArmorFile, Where::EditorText, Where::ClipboardText})
      all.push_back({code, w});
  return all;
}

std::string CaseName(const ::testing::TestParamInfo<CodeAndSource>& param) {
  static const char* kWhere[] = {"Binary", "Armor", "Editor", "Clipboard"};
  // The array follows the order of Where, so a new source needs a name here in the same place.
  return "Code" + std::to_string(param.param.code) + kWhere[static_cast<int>(param.param.where)];
}

INSTANTIATE_TEST_SUITE_P(Codes, EveryFormat, ::testing::ValuesIn(AllCodesAndSources()), CaseName);

// ---- opening ------------------------------------------------------------------------------

ContainerOptions PrivateBox(std::vector<ForgeFile> files, std::uint8_t code = 7) {
  ContainerOptions o;
  o.formatCode = code;
  o.password = "pw";
  o.files = std::move(files);
  return o;
}

TEST_F(Fixture, OpenDialogIsSetUpAndCancelLeavesTheListAlone) {
  OpenFrom(PrivateBox({File("a.txt", Bytes("a"))}), Where::BinaryFile);
  // Kept to show that cancelling the file dialog leaves the listed container as it was.
  const auto lines = page.lines;
  settings.LastDir = "/last";
  // A nullopt answer is the cancelled file dialog; the filter, the start directory and the default
  // extension it was opened with are checked below.
  ui.ExpectFileDialog("Select a TMR file to decrypt", std::nullopt);
  page.OpenContainer(Source::TmrFile);
  EXPECT_EQ(page.lines, lines);
  EXPECT_EQ(page.containerLabel, "1 file in box.tmr");
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].filter, "Tamrel files (*.tmr,*.p01)|*.tmr;*.p01|All files (*.*)|*.*");
  EXPECT_EQ(ui.fileDialogs[0].initialDirectory, "/last");
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "");
}

TEST_F(Fixture, WhatIsNotAContainerIsNamed) {
  // Text with no "Begin TMRX" line is not a container at all.
  test::WriteFileBytes(dir / "notes.txt", "just some text\nno armor here\n");
  ui.ExpectError("notes.txt is not a valid TMR file.");
  page.pendingContainer = (dir / "notes.txt").string();
  page.OpenContainer(Source::TmrFile);
  EXPECT_EQ(page.containerLabel, "No file selected");

  // Three bytes are too short for the binary magic, so this is "not valid" rather than
  // "unrecognized".
  test::WriteFileBytes(dir / "tiny.tmr", "TMR");
  ui.ExpectError("tiny.tmr is not a valid TMR file.");
  page.pendingContainer = (dir / "tiny.tmr").string();
  page.OpenContainer(Source::TmrFile);

  // The four magic bytes and a fifth byte make it binary, but that fifth byte names no known
  // format, which gives the other message.
  test::WriteFileBytes(dir / "odd.tmr", std::string("TMRX") + char(13) + std::string(40, '\0'));
  ui.ExpectError("Unrecognized format in odd.tmr");
  page.pendingContainer = (dir / "odd.tmr").string();
  page.OpenContainer(Source::TmrFile);

  // A path that does not exist gives the open error, not the "not valid" one.
  ui.ExpectError("Error opening gone.tmr");
  page.pendingContainer = (dir / "gone.tmr").string();
  page.OpenContainer(Source::TmrFile);

  editor.SetText("Dear friend,\nnothing to decrypt.");
  ui.ExpectError("Editor does not contain a valid ASCII TMR file.");
  page.OpenContainer(Source::Editor);
  // An empty clipboard gets the same message as text without armor.
  ui.clipboard.reset();
  ui.ExpectError("Clipboard does not contain a valid ASCII TMR file.");
  page.OpenContainer(Source::Clipboard);
  EXPECT_TRUE(page.lines.empty());
}

TEST_F(Fixture, ZeroAndOneFileLabels) {
  // An empty container opens with "0 files": there is nothing to select, and Decrypt stays off
  // after SelectAllFiles.
  OpenFrom(PrivateBox({}), Where::BinaryFile);
  EXPECT_EQ(page.containerLabel, "0 files in box.tmr");
  EXPECT_FALSE(page.selectAllEnabled);
  page.SelectAllFiles();
  EXPECT_FALSE(page.decryptEnabled);
  OpenFrom(PrivateBox({File("one.txt", Bytes("1"))}), Where::ArmorFile, "one.tmr");
  // One file takes the singular "file".
  EXPECT_EQ(page.containerLabel, "1 file in one.tmr");
}

TEST_F(Fixture, EncryptedHeadersAskFirstAndCancelLeavesNothing) {
  ContainerOptions o = PrivateBox({File("secret-name.txt", Bytes("x"))});
  o.headersEncrypted = true;
  // Cancel on the question about encrypted headers ends the open with no container and no list.
  ui.ExpectMessage(app::MessageKind::Information, "box.tmr headers are encrypted, select OK to decrypt.",
                   app::Button::Cancel);
  OpenFrom(o, Where::BinaryFile);
  EXPECT_EQ(page.containerLabel, "No file selected");
  EXPECT_TRUE(page.lines.empty());

  ui.ExpectMessage(app::MessageKind::Information, "box.tmr headers are encrypted, select OK to decrypt.",
                   app::Button::Ok);
  // The password is asked once, at opening, to read the encrypted headers.
  dialogs.passwords.push_back("pw");
  OpenFrom(o, Where::BinaryFile);
  ASSERT_EQ(page.lines.size(), 1u);
  EXPECT_EQ(page.lines[0].substr(0, 15), "secret-name.txt");
  // The key is known now: decrypting asks no password.
  page.SelectAllFiles();
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("1 file decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("secret-name.txt"), "x");
}

TEST_F(Fixture, WrongPasswordAndCaseInsensitivePassword) {
  ContainerOptions o = PrivateBox({File("a.txt", Bytes("alpha"))});
  // A case-insensitive container: "mixed" opens a box made with "MiXeD", and the dialog's label
  // says case sensitivity is off.
  o.password = "MiXeD";
  o.caseSensitive = false;
  OpenFrom(o, Where::BinaryFile);
  page.SelectAllFiles();
  dialogs.passwords.push_back("wrong");
  ui.ExpectError("Password is incorrect");
  page.DecryptSelected(Target::DiskFiles);
  // A wrong password ends the run before any output file is made.
  EXPECT_FALSE(std::filesystem::exists(out / "a.txt"));

  dialogs.passwords.push_back("mixed");
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("1 file decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("a.txt"), "alpha");
  EXPECT_EQ(dialogs.passwordRequests.back().caseLabel, "Case sensitivity is OFF");
}

TEST_F(Fixture, WithRetriesAWrongPasswordIsToldThenAskedForAgainUpToThreeTimes) {
  ContainerOptions o = PrivateBox({File("a.txt", Bytes("alpha"))});
  o.password = "right";
  OpenFrom(o, Where::BinaryFile);
  page.SelectAllFiles();
  // With three tries, each wrong password gets its own error and a new dialog. Without this call,
  // the first wrong password ends the run, as in the test above.
  page.SetPasswordTries(3);
  for (const char* typed : {"wrong", "also wrong", "right"}) dialogs.passwords.push_back(typed);
  ui.ExpectError("Password is incorrect").ExpectError("Password is incorrect");
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("1 file decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("a.txt"), "alpha");
  EXPECT_EQ(dialogs.passwordRequests.size(), 3u);

  // The third wrong password ends the run; Cancel in a retry ends it without a word.
  page.CloseContainer();
  OpenFrom(o, Where::BinaryFile);
  page.SelectAllFiles();
  for (const char* typed : {"one", "two", "three"}) dialogs.passwords.push_back(typed);
  ui.ExpectError("Password is incorrect").ExpectError("Password is incorrect").ExpectError("Password is incorrect");
  // The third wrong password ends the run as WrongKey after three errors.
  const DecryptOutcome failed = page.DecryptSelected(Target::DiskFiles);
  ASSERT_TRUE(failed.stop.has_value());
  EXPECT_EQ(failed.stop->code, app::ErrorCode::WrongKey);
  dialogs.passwords.push_back("wrong");
  // nullopt is Cancel in the retry dialog: only the first wrong password is told, and the run ends
  // as Cancelled.
  dialogs.passwords.push_back(std::nullopt);
  ui.ExpectError("Password is incorrect");
  const DecryptOutcome cancelled = page.DecryptSelected(Target::DiskFiles);
  ASSERT_TRUE(cancelled.stop.has_value());
  EXPECT_EQ(cancelled.stop->code, app::ErrorCode::Cancelled);
}

TEST_F(Fixture, SplitContainerWithALocalHeaderOnTheFirstLineOfAPart) {
  ContainerOptions o = PrivateBox({File("one.txt", Bytes(std::string(300, 'a'))),
                                   File("two.txt", RandomBytes(500, 2), 0), File("three.txt", Bytes("third"))});
  o.form = ContainerForm::Armor;
  const auto plain = forge::ForgeContainer(o);
  // Break before the second and the third file's local header: each begins a part.
  o.armor.splitBefore = {plain.files[1].armorLine, plain.files[2].armorLine};
  // The text before each part's armor: none for the first part, two lines (one of them empty) for
  // the second, one line for the third.
  o.armor.partPreambles = {{}, {"Part two follows", ""}, {"Part three"}};
  const auto split = forge::ForgeContainer(o);
  ASSERT_EQ(split.parts.size(), 3u);
  const auto paths = forge::WriteSplitParts(dir / "BOX.P01", split);
  page.pendingContainer = paths[0].string();
  page.OpenContainer(Source::TmrFile);
  EXPECT_EQ(page.encodingLabel, "ASCII format (split)");
  ASSERT_EQ(page.lines.size(), 3u);
  page.SelectAllFiles();
  dialogs.passwords.push_back("pw");
  ui.ExpectByteProgress("Decrypting from BOX.P01");
  ui.ExpectInformation("3 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("one.txt"), std::string(300, 'a'));
  EXPECT_EQ(Output("three.txt"), "third");
  // The progress caption moves on to the second part's name while decrypting.
  EXPECT_NE(std::find(ui.progressTexts.begin(), ui.progressTexts.end(), "Caption: Decrypting from BOX.P02"),
            ui.progressTexts.end());
}

TEST_F(Fixture, MissingSplitPartEndsTheListingKeepingWhatWasListed) {
  ContainerOptions o = PrivateBox({File("one.txt", Bytes("1")), File("two.txt", Bytes("2"))});
  o.form = ContainerForm::Armor;
  o.armor.splitBefore = {forge::ForgeContainer(o).files[1].armorLine};
  const auto paths = forge::WriteSplitParts(dir / "BOX.P01", forge::ForgeContainer(o));
  // With the second part gone, the listing stops at the break. The message joins its text and the
  // path with "\r", and the first file stays listed and can still be decrypted.
  std::filesystem::remove(paths[1]);
  ui.ExpectError("Error opening split file:\r" + paths[1].string());
  page.pendingContainer = paths[0].string();
  page.OpenContainer(Source::TmrFile);
  EXPECT_EQ(page.lines.size(), 1u);
  page.SelectAllFiles();
  EXPECT_TRUE(page.decryptEnabled);
}

// A next-entry position that points back, or into the file's own data, would have the listing
// repeat files (up to 1000 times from one small container) and the decryption redo them. Such a
// container is damaged: it is listed as far as it goes and nothing of it is decrypted.
TEST_F(Fixture, OverlappingEntriesEndTheListingAndRefuseDecryption) {
  for (const Where where : {Where::BinaryFile, Where::ArmorFile}) {
    for (const bool ownRecord : {true, false}) {
      SCOPED_TRACE(std::string(where == Where::BinaryFile ? "binary, " : "armor, ") +
                   (ownRecord ? "its own record" : "its own data"));
      ContainerOptions o = PrivateBox({File("a.bin", RandomBytes(200, 1), 0), File("b.bin", RandomBytes(200, 2), 0),
                                       File("c.bin", RandomBytes(200, 3), 0)});
      o.form = where == Where::BinaryFile ? ContainerForm::Binary : ContainerForm::Armor;
      const forge::ForgedContainer clean = forge::ForgeContainer(o);
      const bool binary = where == Where::BinaryFile;
      // The position of file 0's own entry: a byte offset in binary, a line number in armor.
      const std::uint64_t self = binary ? clean.files[0].binaryOffset : clean.files[0].armorLine;
      // 200 bytes and the IV take five armor lines; the last line or the last 16 bytes are data.
      const std::uint64_t next = binary ? clean.files[1].binaryOffset : clean.files[1].armorLine;
      // The next-entry field of file 0 points either at its own record or just before file 1's
      // entry, into file 0's data: 16 bytes back in binary, one line back in armor.
      o.files[0].damage.nextEntry = static_cast<std::uint32_t>(ownRecord ? self : next - (binary ? 16 : 1));

      ui.ExpectError("box.tmr is damaged: two file entries overlap.");
      OpenFrom(o, where);
      // The listing keeps the entry read before the overlap was found: only a.bin.
      ASSERT_EQ(page.lines.size(), 1u);
      EXPECT_EQ(page.lines[0].substr(0, 5), "a.bin");

      // Each case gets its own empty directory, so "nothing written" is checked per case.
      const std::filesystem::path caseOut = out / (std::to_string(static_cast<int>(where)) + (ownRecord ? "r" : "d"));
      std::filesystem::create_directory(caseOut);
      dialogs.destination = caseOut.string();
      ui.ExpectError("box.tmr is damaged: two file entries overlap.");
      page.SelectAllFiles();
      const DecryptOutcome outcome = page.DecryptSelected(Target::DiskFiles);
      // Decrypting is refused as Corrupt before any file is started: no outcomes and an empty
      // directory.
      ASSERT_TRUE(outcome.stop);
      EXPECT_EQ(outcome.stop->code, app::ErrorCode::Corrupt);
      EXPECT_TRUE(outcome.files.empty());
      EXPECT_TRUE(std::filesystem::is_empty(caseOut));
    }
  }
}

// Hostile input: every cut of a container and random damage give messages, never a crash
// or a read out of bounds (the sanitizer build runs this too).
void OpenAndDecryptLeniently(const std::filesystem::path& path, const std::filesystem::path& out,
                             std::vector<std::string>& log) {
  // A fresh page and fresh test doubles on each call, so nothing from one cut or round carries
  // into the next; the log is copied out for the caller to judge.
  app::SettingsState settings;
  ScriptedInteraction ui;
  ui.lenient = true;
  ScriptedContainerDialogs dialogs;
  dialogs.lenientPassword = "pw";
  dialogs.destination = out.string();
  app::TextBuffer editor;
  DecryptFlow page{settings, ui, dialogs, editor};
  page.pendingContainer = path.string();
  page.OpenContainer(Source::TmrFile);
  page.SelectAllFiles();
  // Decrypt runs only when the listing left something selectable.
  if (page.decryptEnabled) page.DecryptSelected(Target::DiskFiles);
  log = ui.log;
}

TEST_F(Fixture, TruncatedContainersGiveMessagesNotCrashes) {
  const auto forged =
      forge::ForgeContainer(PrivateBox({File("a.txt", RandomBytes(5000, 9), 0), File("b.txt", Bytes("b"))}));
  // Every cut from 5 to 119 bytes, then steps of 97 up to the full size.
  for (std::size_t cut = 5; cut < forged.binary.size(); cut += cut < 120 ? 1 : 97) {
    SCOPED_TRACE(cut);
    test::WriteFileBytes(dir / "cut.tmr",
                         std::string(forged.binary.begin(), forged.binary.begin() + static_cast<std::ptrdiff_t>(cut)));
    std::vector<std::string> log;
    OpenAndDecryptLeniently(dir / "cut.tmr", out, log);
    // Each cut must log at least one line beginning with "Error: ".
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }));
    // b.txt is the last entry, so every cut shorter than the whole container removes part of it.
    EXPECT_FALSE(std::filesystem::exists(out / "b.txt"));
  }
}

// The same cuts, judged by the values a run returns: the cut is named as the end of the file
// (by the listing or by the run), every file listed has a status, and only a file whose data
// is whole is kept, with its bytes.
TEST_F(Fixture, TruncatedContainersEndWithTheCutNamedAndEachFilesStatus) {
  const std::vector<std::uint8_t> aBytes = RandomBytes(5000, 9);
  const auto forged = forge::ForgeContainer(PrivateBox({File("a.txt", aBytes, 0), File("b.txt", Bytes("b"))}));
  std::size_t runs = 0;
  std::size_t kept = 0;
  // Every cut near the start and the end (b.txt's header and data), some between.
  for (std::size_t cut = 5; cut < forged.binary.size(); cut += cut < 120 || cut + 80 > forged.binary.size() ? 1 : 97) {
    SCOPED_TRACE(cut);
    test::WriteFileBytes(dir / "cut.tmr",
                         std::string(forged.binary.begin(), forged.binary.begin() + static_cast<std::ptrdiff_t>(cut)));
    app::SettingsState cutSettings;
    ScriptedInteraction cutUi;
    cutUi.lenient = true;
    ScriptedContainerDialogs cutDialogs;
    cutDialogs.lenientPassword = "pw";
    const std::filesystem::path caseOut = dir / ("out" + std::to_string(cut));
    std::filesystem::create_directory(caseOut);
    app::TextBuffer cutEditor;
    DecryptFlow cutPage{cutSettings, cutUi, cutDialogs, cutEditor};
    cutPage.pendingContainer = (dir / "cut.tmr").string();
    cutPage.OpenContainer(Source::TmrFile);
    // Open() gives null when the open failed. A container cut inside the first entry can also open
    // with no files.
    const Container* c = cutPage.Open();
    if (c == nullptr || c->files.empty()) {
      EXPECT_FALSE(cutPage.decryptEnabled) << "nothing listed, nothing to decrypt";
      continue;
    }
    DecryptRequest request;
    request.target = Target::DiskFiles;
    request.destination = caseOut;
    // All listed rows go straight to Decrypt, without the dialogs, and into the case's own
    // directory.
    for (std::size_t i = 0; i < c->files.size(); ++i) request.rows.push_back(i);
    const DecryptOutcome outcome = cutPage.Decrypt(request);
    ++runs;
    // A cut may already be named by the listing, when it stopped early, or only by the run; one of
    // the two must be Truncated.
    const std::optional<app::Error>& named = outcome.stop ? outcome.stop : c->listingStop;
    ASSERT_TRUE(named) << "a cut container never ends as if whole";
    EXPECT_EQ(named->code, app::ErrorCode::Truncated) << named->message;
    EXPECT_FALSE(std::filesystem::exists(caseOut / "b.txt"));
    for (const FileOutcome& file : outcome.files) {
      SCOPED_TRACE(file.storedName);
      // A cut file is never reported as a CRC failure or a refusal: it is kept whole or stopped.
      ASSERT_TRUE(file.status == FileStatus::Decrypted || file.status == FileStatus::Stopped);
      if (file.status == FileStatus::Decrypted) {
        ASSERT_EQ(file.storedName, "a.txt");
        ++kept;
        EXPECT_EQ(test::ReadFileBytes(caseOut / "a.txt"), std::string(aBytes.begin(), aBytes.end()));
      } else {
        // A stopped file leaves nothing under its output name.
        EXPECT_FALSE(std::filesystem::exists(caseOut / file.outputName));
      }
    }
  }
  // Most cuts fall inside a.txt's 5000 bytes, where the listing still shows a file.
  EXPECT_GT(runs, 10u) << "most cuts list a file to decrypt";
  EXPECT_GT(kept, 0u) << "cuts after a.txt's data keep it";
}

// Sizes a container states are only read against what is there: a file of 2 GiB stated in a
// container of some hundred bytes ends at the end of the file, with nothing written.
TEST_F(Fixture, StatedSizeOf2GiBInATinyContainerEndsAtItsEnd) {
  forge::ForgedContainer forged = forge::ForgeContainer(PrivateBox({File("a.bin", RandomBytes(40, 1), 0)}));
  ASSERT_LT(forged.binary.size(), 200u);
  for (const std::size_t field : {4u, 8u})  // file size, stored size
    for (std::size_t i = 0; i < 4; ++i)
      forged.binary[forged.files[0].binaryOffset + 2 + field + i] = i == 3 ? 0x7F : 0xFF;
  test::WriteFileBytes(dir / "box.tmr", std::string(forged.binary.begin(), forged.binary.end()));
  page.pendingContainer = (dir / "box.tmr").string();
  page.OpenContainer(Source::TmrFile);
  ASSERT_EQ(page.lines.size(), 1u);
  EXPECT_EQ(page.lines[0].substr(20, 11), "2147483647 ");
  page.SelectAllFiles();
  dialogs.passwords.push_back("pw");
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectError("Unexpected end of file reached.");
  // The stated size is read only until the file ends: the run reports the end of file, counts 0
  // files and leaves out empty.
  ui.ExpectInformation("0 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// What a damaged container may end in: the messages below, exactly (NAME is a stored file
// name, which damage may change), and files whose bytes are the plaintext unless a CRC-32
// warning named them.
bool IsDefinedOutcome(const std::string& entry, const std::string& container) {
  // Entries matched whole; the NAME-bearing messages are matched by their head and tail below.
  const std::string exact[] = {
      "Error: " + container + " is not a valid TMR file.",
      "Error: Unrecognized format in " + container,
      "Error: " + container + " is damaged: it claims more than 1000 files.",
      "Error: " + container + " is damaged: two file entries overlap.",
      "Error: Password is incorrect",
      "Error: File has a corrupted local header",
      "Error: Unexpected end of file reached.",
      "Information: " + container + " headers are encrypted, select OK to decrypt.",
      "Byte progress: Decrypting from " + container,
      "Information: 1 file decrypted.",
  };
  if (std::find(std::begin(exact), std::end(exact), entry) != std::end(exact)) return true;
  // True when the entry starts with head and ends with tail without the two overlapping; an empty
  // tail matches any ending.
  const auto between = [&](const std::string& head, const std::string& tail) {
    return entry.size() >= head.size() + tail.size() && entry.rfind(head, 0) == 0 &&
           entry.compare(entry.size() - tail.size(), tail.size(), tail) == 0;
  };
  return between("Information: ", " files decrypted.") || between("Warning: CRC-32 failure for ", "") ||
         (between("Warning: ", ".crc-failed.") &&
          entry.find(" failed the CRC-32 check and was kept as ") != entry.npos) ||
         (between("Warning: ",
                  " files failed the CRC-32 check and were kept with \".crc-failed\" added to their names.")) ||
         between("Error: Unknown compression method for ", "") || between("Error: Error creating ", "") ||
         between("Confirmation: ", " already exists.  Overwrite?");
}

TEST_F(Fixture, RandomDamageEndsInThePlaintextOrADefinedMessage) {
  const std::string a(3000, 'q');
  const auto b = RandomBytes(3000, 4);
  const std::map<std::string, std::string> plaintext = {{"a.txt", a}, {"b.bin", std::string(b.begin(), b.end())}};
  std::uint32_t x = 12345;
  // A fixed seed, so each of the 200 rounds damages the same bytes on every run.
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ContainerOptions o = PrivateBox({File("a.txt", Bytes(a)), File("b.bin", b, 0)});
    // Headers are encrypted in rounds 2 and 3 of every four, and armor is used in odd rounds, so
    // all four combinations come up.
    o.headersEncrypted = round % 4 >= 2;
    o.form = round % 2 ? ContainerForm::Armor : ContainerForm::Binary;
    const forge::ForgedContainer forged = forge::ForgeContainer(o);
    std::string bytes = round % 2 ? forged.ArmorText() : std::string(forged.binary.begin(), forged.binary.end());
    // Two rounds in three hit the headers and the first file, where most decisions are made.
    const std::size_t span = round % 3 == 0 ? bytes.size() - 5 : std::min<std::size_t>(bytes.size() - 5, 400);
    // One to five bytes are changed, none of the first five. For example, round 7 changes 3 bytes
    // inside the first 405, since 7 % 3 is 1.
    for (int k = 0; k < 1 + round % 5; ++k) bytes[5 + next() % span] = static_cast<char>(next());
    test::WriteFileBytes(dir / "bad.tmr", bytes);
    const std::filesystem::path roundOut = out / std::to_string(round);
    std::filesystem::create_directory(roundOut);
    std::vector<std::string> log;
    OpenAndDecryptLeniently(dir / "bad.tmr", roundOut, log);

    for (const std::string& entry : log) EXPECT_TRUE(IsDefinedOutcome(entry, "bad.tmr")) << entry;
    for (const auto& written : std::filesystem::directory_iterator(roundOut)) {
      const std::string name = written.path().filename().string();
      const std::string content = test::ReadFileBytes(written.path());
      // A file that failed its check is kept under its name and the suffix that says so.
      const bool failedName = name.ends_with(kCrcFailedSuffix);
      // The suffix is removed to find the name the warning must have used.
      const std::string good = failedName ? name.substr(0, name.size() - std::strlen(kCrcFailedSuffix)) : name;
      const bool warned = std::find(log.begin(), log.end(), "Warning: CRC-32 failure for " + good) != log.end();
      if (failedName) {
        EXPECT_TRUE(warned) << name << " is named as a failure that was never told";
      }
      // Names carry no check value in the format: damage to one may rename a correct file.
      const bool isPlaintext = plaintext.count(name)
                                   ? plaintext.at(name) == content
                                   : content == plaintext.at("a.txt") || content == plaintext.at("b.bin");
      EXPECT_TRUE(isPlaintext || warned) << name << " holds wrong bytes without a CRC-32 warning";
    }
  }
}

// ---- decrypting -----------------------------------------------------------------------------

struct RunFixture : Fixture {
  // Opens a private-key container with these files, selects all and queues the password.
  void OpenBox(std::vector<ForgeFile> files, Where where = Where::BinaryFile) {
    // The password is queued after selecting, for the dialog that DecryptSelected opens.
    OpenFrom(PrivateBox(std::move(files)), where);
    page.SelectAllFiles();
    dialogs.passwords.push_back("pw");
  }
};

// The editor and the clipboard hold a file's text in memory: more than a million lines or
// 16 MiB end the run with a message, however little container it took (LZSS packs a million
// empty lines into some 120 KB), and the editor and the clipboard keep what they held.
TEST_F(RunFixture, TextTargetsRefuseFilesBeyondTheirLimits) {
  struct Case {
    const char* name;
    Target target;
    std::string unit;
    std::uint64_t size;
    std::string error;
  };
  // One more than each limit: 1,000,001 newlines for the editor, and 16 MiB + 1 = 16,777,217 bytes
  // for the clipboard.
  const Case cases[] = {
      {"lines", Target::Editor, "\n", 1'000'001, "Error placing text into editor.\rFile may be too large."},
      {"bytes", Target::Clipboard, "x", (16u << 20) + 1, "Error placing text onto clipboard.\rFile may be too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgeFile big = File("big.txt", {}, 1);
    // The content comes from the generator up to generatedSize bytes, with no content vector in
    // the file.
    big.generator = forge::RepeatingTextContent(c.unit);
    big.generatedSize = c.size;
    OpenBox({big});
    editor.SetText("old text");
    ui.clipboard = "old clip";
    ui.ExpectByteProgress("Decrypting from box.tmr");
    ui.ExpectError(c.error);
    page.DecryptSelected(c.target);
    // After the refusal, neither the editor nor the clipboard holds anything of big.txt.
    EXPECT_TRUE(editor.Text() == "old text") << "the editor's text changed";
    EXPECT_TRUE(ui.clipboard == "old clip") << "the clipboard changed";
  }
}

TEST_F(RunFixture, EditorTargetTakesLfAndCrLfLinesAndTheLastLineWithoutBreak) {
  struct Case {
    std::string plaintext;
    std::vector<std::string> paragraphs;
  };
  // LF lines, CRLF lines ending in a break (no empty last paragraph), and a tab expanded to the
  // next 8-column stop ("tab" plus five spaces) beside an empty line.
  const Case cases[] = {
      {"one\ntwo\nthree", {"one", "two", "three"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"tab\there\r\n\r\nend", {"tab     here", "", "end"}},
  };
  for (const Case& c : cases) {
    OpenBox({File("note.txt", Bytes(c.plaintext))});
    editor.SetText("old text that is replaced without a question");
    ui.ExpectByteProgress("Decrypting from box.tmr");
    ui.ExpectInformation("note.txt decrypted into editor.");
    page.DecryptSelected(Target::Editor);
    std::vector<std::string> got;
    for (std::size_t n = 1; n <= editor.ParagraphCount(); ++n) got.push_back(editor.Paragraph(n));
    EXPECT_EQ(got, c.paragraphs) << c.plaintext;
    EXPECT_EQ(ui.editorFileName, "note.txt");
    // The editor takes the stored name as its file name and is marked modified.
    EXPECT_TRUE(editor.Modified());
  }
}

TEST_F(RunFixture, ClipboardTargetAndItsRefusal) {
  OpenBox({File("clip.txt", Bytes("a\r\nb\n"))});
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("clip.txt decrypted onto clipboard.");
  page.DecryptSelected(Target::Clipboard);
  // The final line break is dropped; the CRLF between the lines is kept.
  EXPECT_EQ(ui.clipboard, "a\r\nb");

  // A clipboard that will not take the text gives the same message as a file over the limit.
  ui.clipboardRefuses = true;
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectError("Error placing text onto clipboard.\rFile may be too large.");
  page.DecryptSelected(Target::Clipboard);
}

TEST_F(RunFixture, TheEditorsOwnerIsAskedBeforeItsTextIsReplacedAndCanStopTheRun) {
  OpenBox({File("note.txt", Bytes("decrypted\n"))});
  editor.SetText("unsaved work");
  int asked = 0;
  page.SetEditorGuard([&] {
    ++asked;
    return false;
  });
  // The guard says no before anything else happens: the run ends as Cancelled with no password,
  // progress or message, and the editor keeps its text.
  const DecryptOutcome stopped = page.DecryptSelected(Target::Editor);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(editor.Text(), "unsaved work");
  ASSERT_TRUE(stopped.stop.has_value());
  EXPECT_EQ(stopped.stop->code, app::ErrorCode::Cancelled);
  EXPECT_TRUE(ui.log.empty()) << "nothing asked: no password, no progress, no message";

  page.SetEditorGuard([&] {
    ++asked;
    return true;
  });
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("note.txt decrypted into editor.");
  page.DecryptSelected(Target::Editor);
  EXPECT_EQ(asked, 2);
  // The text has replaced the editor's text, without its final line break.
  EXPECT_EQ(editor.Text(), "decrypted");

  // Other targets leave the editor alone and ask nothing.
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("note.txt decrypted onto clipboard.");
  // A clipboard run does not call the guard, so the count stays at 2.
  page.DecryptSelected(Target::Clipboard);
  EXPECT_EQ(asked, 2);
}

TEST_F(RunFixture, ACancelledRunIntoTheEditorSaysSoAndKeepsTheText) {
  OpenBox({File("big.txt", Bytes(std::string(100000, 'x')), 0)});
  editor.SetText("kept");
  // The count given to the progress expectation is where the scripted progress cancels the run, as
  // the cancelled message shows; the editor is left untouched and nothing counts as decrypted.
  ui.ExpectByteProgress("Decrypting from box.tmr", 1);
  ui.ExpectInformation("Decryption was cancelled.");
  const DecryptOutcome outcome = page.DecryptSelected(Target::Editor);
  EXPECT_EQ(editor.Text(), "kept");
  EXPECT_EQ(outcome.decrypted, 0u);
}

TEST_F(RunFixture, OnlyOneFileAtATimeIntoTheEditor) {
  OpenFrom(PrivateBox({File("a", Bytes("a")), File("b", Bytes("b"))}), Where::BinaryFile);
  page.SelectAllFiles();
  // Two rows into the editor are refused before anything is decrypted; a stream gets the same
  // message, with BadArgument.
  ui.ExpectError("Only 1 file at a time can be decrypted\rinto the editor or clipboard.");
  page.DecryptSelected(Target::Editor);
}

TEST_F(RunFixture, OverwriteNoAllAndCancel) {
  std::vector<ForgeFile> files = {File("a.txt", Bytes("new a")), File("b.txt", Bytes("new b")),
                                  File("c.txt", Bytes("new c"))};
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) test::WriteFileBytes(out / name, "old");

  OpenBox(files);
  ui.ExpectByteProgress("Decrypting from box.tmr");
  // No skips a.txt. All answers b.txt and also covers c.txt, which is not asked about. Only the
  // two written files are counted.
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion,
                   "a.txt already exists.  Overwrite?", app::Button::No);
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion,
                   "b.txt already exists.  Overwrite?", app::Button::All);
  ui.ExpectMessage(app::MessageKind::Information, app::MessageId::FilesDecrypted, "2 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("a.txt"), "old");
  EXPECT_EQ(Output("b.txt"), "new b");
  EXPECT_EQ(Output("c.txt"), "new c");

  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion,
                   "a.txt already exists.  Overwrite?", app::Button::Cancel);
  // Cancel at the first question: the count and the cancel note come in one message joined by
  // "\r".
  ui.ExpectInformation("0 files decrypted.\rDecryption was cancelled.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("a.txt"), "old");
}

TEST_F(RunFixture, CancelDuringTheSecondFileKeepsTheExistingFileAndLeavesNoPartialFile) {
  const auto big = RandomBytes(100000, 5);
  test::WriteFileBytes(out / "two.bin", "precious original");
  OpenBox({File("one.bin", RandomBytes(100, 1), 0), File("two.bin", big, 0), File("three.bin", Bytes("3"), 0)});
  // The second file is cancelled after its overwrite was allowed.
  ui.ExpectByteProgress("Decrypting from box.tmr", 4);  // one.bin's piece, then into two.bin
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion,
                   "two.bin already exists.  Overwrite?", app::Button::Yes);
  ui.ExpectInformation("1 file decrypted.\rDecryption was cancelled.");
  page.DecryptSelected(Target::DiskFiles);
  // The existing two.bin keeps its bytes although Yes was answered, because the run was cancelled
  // before two.bin was complete.
  EXPECT_EQ(Output("two.bin"), "precious original");
  EXPECT_FALSE(std::filesystem::exists(out / "three.bin"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out)) ++entries;
  // Only one.bin and the original two.bin may remain.
  EXPECT_EQ(entries, 2u) << "a partial or temporary file was left behind";
}

TEST_F(RunFixture, CrcFailureWarnsAndKeepsTheFileUnknownMethodWritesNothing) {
  ForgeFile damaged = File("crc.txt", Bytes("content"));
  damaged.damage.badCrc = true;
  ForgeFile unknown = File("odd.txt", Bytes("odd"));
  // A method byte of 7 gives the unknown-method error and then a CRC warning for odd.txt, which is
  // left empty on disk.
  unknown.damage.methodByte = 7;
  OpenBox({damaged, unknown});
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectMessage(app::MessageKind::Warning, app::MessageId::CrcFailure, "CRC-32 failure for crc.txt");
  ui.ExpectError("Unknown compression method for odd.txt");
  ui.ExpectMessage(app::MessageKind::Warning, app::MessageId::CrcFailure, "CRC-32 failure for odd.txt");
  // Both files count as decrypted, but the closing warning names only crc.txt, the file kept under
  // the suffix.
  ui.ExpectMessage(app::MessageKind::Information, app::MessageId::FilesDecrypted, "2 files decrypted.");
  // The count reads like success: the failure is counted after it, with where the data went.
  ui.ExpectMessage(app::MessageKind::Warning, app::MessageId::CrcFailuresKept,
                   "1 of 2 files failed the CRC-32 check and was kept as crc.txt.crc-failed.");
  const DecryptOutcome outcome = page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("crc.txt.crc-failed"), "content");
  EXPECT_FALSE(std::filesystem::exists(out / "crc.txt")) << "damaged data never takes the good file's name";
  EXPECT_EQ(Output("odd.txt"), "");
  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_EQ(outcome.files[0].status, FileStatus::CrcFailure);
  // The outcome names the file by the name it was written under.
  EXPECT_EQ(outcome.files[0].outputName, "crc.txt.crc-failed");
}

TEST_F(RunFixture, StoredNamesAreWrittenAsBareNamesInsideTheDestination) {
  // Parent steps, Windows and Unix directories and a drive prefix are all removed, so each file
  // lands in out under its last name component.
  OpenBox({File("../../escape.txt", Bytes("1")), File("C:\\WINDOWS\\win.ini", Bytes("2")),
           File("/etc/x.conf", Bytes("3")), File("D:drive.txt", Bytes("4"))});
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("4 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(Output("escape.txt"), "1");
  EXPECT_EQ(Output("win.ini"), "2");
  EXPECT_EQ(Output("x.conf"), "3");
  EXPECT_EQ(Output("drive.txt"), "4");
  // Nothing was written above the destination.
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
}

TEST_F(RunFixture, NamesThatCannotBeFileNamesAreRefused) {
  // Names that leave no file name once reduced: "..", a path ending in "..", and a bare drive.
  // After this single-file run the page shows no container.
  for (const std::string& bad : std::vector<std::string>{"..", "dir/..", "C:"}) {
    SCOPED_TRACE(bad);
    OpenBox({File(bad, Bytes("x"))});
    ui.ExpectByteProgress("Decrypting from box.tmr");
    ui.ExpectError("Error creating " + bad + ": not a valid file name.");
    ui.ExpectInformation("0 files decrypted.");
    page.DecryptSelected(Target::DiskFiles);
    EXPECT_EQ(page.containerLabel, "No file selected");
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out)) ++entries;
  EXPECT_EQ(entries, 0u);
}

TEST_F(RunFixture, NamesWithControlCharactersAreRefusedAndTheOtherFilesGoOn) {
  OpenBox({File(std::string("nul\0byte", 8), Bytes("1")), File("ok.txt", Bytes("2")),
           File("esc\x1b[1m\r.txt", Bytes("3"))});
  ui.ExpectByteProgress("Decrypting from box.tmr");
  // Control bytes are escaped in the message as \x00, \x1b and \r.
  ui.ExpectError("Error creating nul\\x00byte: not a valid file name.");
  ui.ExpectError("Error creating esc\\x1b[1m\\r.txt: not a valid file name.");
  ui.ExpectInformation("1 file decrypted.");
  const container::DecryptOutcome outcome = page.DecryptSelected(Target::DiskFiles);
  // Unlike the single-file refusals above, this container stays open, and the valid file between
  // the refused ones is still written.
  EXPECT_EQ(page.containerLabel, "3 files in box.tmr");
  ASSERT_EQ(outcome.files.size(), 3u);
  EXPECT_EQ(outcome.files[0].status, container::FileStatus::Refused);
  EXPECT_EQ(outcome.files[2].status, container::FileStatus::Refused);
  EXPECT_FALSE(outcome.stop);
  EXPECT_EQ(test::EntryNames(out), std::vector<std::string>{"ok.txt"});
}

TEST_F(RunFixture, SizesAtThePieceBoundariesAndALargeCompressedFile) {
  // 8193 bytes is one byte past a full piece; the empty file has no piece at all; the text reaches
  // about 3 MB.
  const auto stored = RandomBytes(8193, 8);
  std::string text;
  while (text.size() < 3'000'000)
    text += "A large file compresses well when it repeats itself. " + std::to_string(text.size() % 977) + "\r\n";
  OpenBox({File("stored.bin", stored, 0), File("empty.bin", {}, 0), File("large.txt", Bytes(text))});
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectInformation("3 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_TRUE(Output("stored.bin") == std::string(stored.begin(), stored.end()));
  EXPECT_EQ(Output("empty.bin"), "");
  EXPECT_TRUE(Output("large.txt") == text);
  // The byte meter's last report is 100 of 100.
  EXPECT_EQ(ui.byteMeters.back(), std::make_pair(100, 100));
}

TEST_F(RunFixture, DestinationDialogCancelDecryptsNothingButRemembersTheDirectory) {
  OpenBox({File("a.txt", Bytes("a"))});
  // A cancelled destination dialog still saves the directory that was chosen in LastDir, but no
  // file is written.
  dialogs.destinationOk = false;
  dialogs.destination = "/somewhere";
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(settings.LastDir, "/somewhere");
  EXPECT_FALSE(std::filesystem::exists(out / "a.txt"));
  ASSERT_EQ(dialogs.destinationRequests.size(), 1u);
  // The dialog starts in the directory the container was opened from.
  EXPECT_EQ(dialogs.destinationRequests[0], dir.path().string());  // the container's directory
}

TEST_F(RunFixture, CorruptedLocalHeaderClosesTheContainer) {
  ForgeFile bad = File("bad.txt", Bytes("x"));
  // A bad magic in the second entry closes the whole container at listing, so good.txt is not
  // listed either.
  bad.damage.badMagic = true;
  ui.ExpectError("File has a corrupted local header");
  OpenFrom(PrivateBox({File("good.txt", Bytes("g")), bad}), Where::BinaryFile);
  EXPECT_EQ(page.containerLabel, "No file selected");
  EXPECT_TRUE(page.lines.empty());
}

// ---- where the plaintext goes -------------------------------------------------------------

std::vector<std::filesystem::path> Entries(const std::filesystem::path& directory) {
  // Sorted, so that two listings of the same tree compare equal.
  std::vector<std::filesystem::path> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(directory)) all.push_back(e.path());
  std::sort(all.begin(), all.end());
  return all;
}

TEST_F(RunFixture, TestingChecksEveryFileAndWritesNothingAnywhere) {
  const auto data = RandomBytes(50000, 8);
  ForgeFile bad = File("bad.txt", Bytes("the stored CRC-32 is wrong"));
  bad.damage.badCrc = true;
  OpenBox({File("a.txt", Bytes("aaa")), File("data.bin", data, 0), bad});
  const auto before = Entries(dir.path());
  ui.ExpectByteProgress("Decrypting from box.tmr");
  ui.ExpectWarning("CRC-32 failure for bad.txt");
  ui.ExpectInformation("3 files decrypted.");
  ui.ExpectWarning("1 of 3 files failed the CRC-32 check.");
  // The Test target asks for no destination and writes nothing. The CRC failure is still counted
  // among the 3 decrypted, and the warning names no kept file.
  const DecryptOutcome outcome = page.DecryptSelected(Target::Test);
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_TRUE(dialogs.destinationRequests.empty());
  ASSERT_EQ(outcome.files.size(), 3u);
  EXPECT_EQ(outcome.files[0].status, FileStatus::Decrypted);
  EXPECT_EQ(outcome.files[2].status, FileStatus::CrcFailure);
  EXPECT_EQ(outcome.decrypted, 3u);
  EXPECT_TRUE(outcome.CrcFailures());
}

TEST_F(RunFixture, AStreamGetsTheSameBytesAsTheFileAndNoFileIsMade) {
  const auto data = RandomBytes(3 * 8192 + 17, 9);
  for (const std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}}) {
    OpenBox({File("data.bin", data, method)});
    const auto before = Entries(dir.path());
    // A temporary file whose descriptor is handed to the run; it is read back through the same
    // FILE after a rewind.
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    DecryptRequest request = SelectionRequest(page, Target::Stream);
    request.outputDescriptor = ::fileno(sink);
    ui.ExpectByteProgress("Decrypting from box.tmr");
    ui.ExpectInformation("1 file decrypted.");
    const DecryptOutcome outcome = page.Decrypt(request);
    EXPECT_EQ(Entries(dir.path()), before);
    // Room for 10 more bytes than expected, so bytes written past the data would make the
    // comparison fail.
    std::string streamed(data.size() + 10, '\0');
    std::rewind(sink);
    streamed.resize(std::fread(streamed.data(), 1, streamed.size(), sink));
    std::fclose(sink);
    // Both the stored and the compressed method must stream the same bytes as a file.
    EXPECT_TRUE(streamed == std::string(data.begin(), data.end())) << "method " << int(method);
    EXPECT_EQ(outcome.decrypted, 1u);
  }
}

TEST_F(RunFixture, AStreamTakesOneFileOnly) {
  OpenFrom(PrivateBox({File("a", Bytes("a")), File("b", Bytes("b"))}), Where::BinaryFile);
  page.SelectAllFiles();
  ui.ExpectError("Only 1 file at a time can be decrypted\rinto the editor or clipboard.");
  const DecryptOutcome outcome = page.DecryptSelected(Target::Stream);
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->code, app::ErrorCode::BadArgument);
}

// Deciphering on worker threads, forced onto small files: the same files and messages as on
// one thread, for every format code and both forms.
class ParallelRun : public Fixture, public ::testing::WithParamInterface<CodeAndSource> {};

TEST_P(ParallelRun, DecryptsWhatOneThreadDecrypts) {
  const auto [code, where] = GetParam();
  ContainerOptions o;
  o.formatCode = static_cast<std::uint8_t>(code);
  o.seed = static_cast<std::uint64_t>(code) * 31 + 5;
  o.password = "pw";
  // Seven full pieces and 300 bytes, so the last piece is partial.
  const auto stored = RandomBytes(7 * 8192 + 300, static_cast<std::uint32_t>(code));
  std::string text;
  while (text.size() < 60000) text += "parallel pieces arrive in order " + std::to_string(text.size()) + "\r\n";
  o.files = {File("stored.bin", stored, 0), File("text.txt", Bytes(text)), File("tiny", Bytes("t"), 0)};
  std::string ring;
  if (code >= 9) {
    ring = (dir / "mine.tpk").string();
    forge::WriteKeyRingFile(ring, {RecipientKey().record});
    o.recipients = {RecipientKey().record};
  }
  const std::string name = OpenFrom(o, where);
  page.SelectAllFiles();
  DecryptRequest request = SelectionRequest(page, Target::DiskFiles);
  // Two threads with chunk 1, the first two fields as the chain test names them.
  request.decipher = {2, 1, 0};
  if (code >= 9) {
    ExpectRecipientDialog(ring, "rita's pw");
    ui.ExpectBigNumProgress("Decrypting private session key", "Public Key ID = -0000A11C");
  } else {
    dialogs.passwords.push_back("pw");
  }
  ui.ExpectByteProgress("Decrypting from " + name);
  ui.ExpectInformation("3 files decrypted.");
  const DecryptOutcome outcome = page.Decrypt(request);
  EXPECT_TRUE(Output("stored.bin") == std::string(stored.begin(), stored.end()));
  EXPECT_TRUE(Output("text.txt") == text);
  EXPECT_EQ(Output("tiny"), "t");
  EXPECT_EQ(outcome.decrypted, 3u);
  EXPECT_FALSE(outcome.CrcFailures());
}

std::vector<CodeAndSource> AllCodesInFiles() {
  std::vector<CodeAndSource> all;
  for (int code = 3; code <= 12; ++code)
    for (Where w : {Where::BinaryFile, Where::ArmorFile}) all.push_back({code, w});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Codes, ParallelRun, ::testing::ValuesIn(AllCodesInFiles()), CaseName);

TEST_F(RunFixture, CancelInTheMiddleOfAParallelRunLeavesNoPartialFile) {
  const auto big = RandomBytes(400000, 6);
  OpenBox({File("big.bin", big, 0), File("after.bin", Bytes("after"), 0)});
  DecryptRequest request = SelectionRequest(page, Target::DiskFiles);
  request.decipher = {2, 1, 0};
  // The cancel comes in big.bin: its partial output is removed, after.bin is never reached, and
  // the only outcome is Stopped.
  ui.ExpectByteProgress("Decrypting from box.tmr", 10);
  ui.ExpectInformation("0 files decrypted.\rDecryption was cancelled.");
  const DecryptOutcome outcome = page.Decrypt(request);
  EXPECT_TRUE(Entries(out).empty());
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->code, app::ErrorCode::Cancelled);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].status, FileStatus::Stopped);
}

TEST_F(RunFixture, AContainerCutShortInTheMiddleOfAParallelRunReportsTheEnd) {
  const auto big = RandomBytes(300000, 4);
  const forge::ForgedContainer forged = forge::ForgeContainer(PrivateBox({File("big.bin", big, 0)}));
  // The last 100000 bytes of big.bin's data are cut, so reading fails during the parallel run. The
  // failure is Truncated and no file remains.
  std::vector<std::uint8_t> cut(forged.binary.begin(), forged.binary.end() - 100000);
  test::WriteFileBytes(dir / "cut.tmr", std::string(cut.begin(), cut.end()));
  page.pendingContainer = (dir / "cut.tmr").string();
  page.OpenContainer(Source::TmrFile);
  page.SelectAllFiles();
  DecryptRequest request = SelectionRequest(page, Target::DiskFiles);
  request.decipher = {2, 2, 0};
  dialogs.passwords.push_back("pw");
  ui.ExpectByteProgress("Decrypting from cut.tmr");
  ui.ExpectError("Unexpected end of file reached.");
  ui.ExpectInformation("0 files decrypted.");
  const DecryptOutcome outcome = page.Decrypt(request);
  EXPECT_TRUE(Entries(out).empty());
  ASSERT_TRUE(outcome.stop.has_value());
  EXPECT_EQ(outcome.stop->code, app::ErrorCode::Truncated);
}

// Memory stays flat however large the container: run with TAMREL_LARGE_CONTAINER_MB=200 and
// compare the peak resident size with a small run (the figure goes to the closing report).
TEST_F(RunFixture, LargeContainerStreamsThroughFixedBuffers) {
  const char* megabytes = std::getenv("TAMREL_LARGE_CONTAINER_MB");
  // Skipped unless the variable gives a size in MiB; std::stoull throws if it is not a number.
  if (megabytes == nullptr) GTEST_SKIP() << "set TAMREL_LARGE_CONTAINER_MB to run";
  ContainerOptions o = PrivateBox({});
  ForgeFile big = File("big.bin", {}, 0);
  big.generator = forge::PseudoRandomContent(99);
  big.generatedSize = std::stoull(megabytes) * 1024 * 1024;
  ForgeFile text = File("big.txt", {}, 1);
  text.generator = forge::RepeatingTextContent("streamed text, compressed on the way\r\n");
  // The compressed text file is a quarter of the random file's size.
  text.generatedSize = big.generatedSize / 4;
  o.files = {big, text};
  // The container is written straight to disk rather than built in memory.
  forge::ForgeContainerToDisk(o, dir / "big.tmr");
  page.pendingContainer = (dir / "big.tmr").string();
  page.OpenContainer(Source::TmrFile);
  page.SelectAllFiles();
  dialogs.passwords.push_back("pw");
  ui.ExpectByteProgress("Decrypting from big.tmr");
  ui.ExpectInformation("2 files decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(std::filesystem::file_size(out / "big.bin"), big.generatedSize);
  EXPECT_EQ(std::filesystem::file_size(out / "big.txt"), text.generatedSize);
}

}  // namespace
}  // namespace tamrel::container
