// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli end to end on password containers made by the forge: list (text and JSON),
// test, decrypt to a directory and to standard output, every password source, overwrite
// modes, standard input, and the exit statuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

using forge::ContainerOptions;
using forge::ForgeFile;

// Copies each character of the text into a byte, with no terminator added, so the forged file
// content is exactly the string's bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// zlib's CRC-32 as the independent reference, in the list's upper-case hexadecimal.
std::string ZlibCrc(const std::string& data) {
  // Starting from 0 gives the plain CRC-32 of the whole buffer, computed apart from the tool so
  // that the listing's CRC column is checked against a second implementation.
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  // Eight hexadecimal digits plus the terminator; %08lX pads with zeros and uses capitals, so a
  // CRC of 0x1A2B becomes "00001A2B", the same form the listing prints.
  char text[9];
  std::snprintf(text, sizeof text, "%08lX", crc);
  return text;
}

// Builds one entry for the forge. Method 1 comes out as "lzss" in the JSON listing and method 0 as
// "stored", as ListJsonGivesTheSameFactsAsData checks.
ForgeFile File(std::string longName, std::string shortName, const std::string& content, std::uint8_t method) {
  ForgeFile f;
  f.longName = std::move(longName);
  f.shortName = std::move(shortName);
  f.content = Bytes(content);
  f.method = method;
  return f;
}

// Every test starts from the same two files: short text notes and 20000 bytes of generated text.
// The listing's size column shows that 20000.
struct CliContainer : CliFixture {
  const std::string notes = "Meeting at noon.\nBring the keys.\n";
  const std::string image = forge::PseudoRandomText(20000, 3);

  // The format code picks the cipher the listing reports: the tests show 5 as "40-bit PC1", 6 as
  // "128-bit CAST", 7 (the default) as "160-bit Blowfish" and 8 as "288-bit Cascade". The file
  // order matters: tests index files[0] as notes and files[1] as the image, both in JSON rows and
  // for damage.
  ContainerOptions Options(int code = 7) const {
    ContainerOptions o;
    o.formatCode = static_cast<std::uint8_t>(code);
    o.password = "open sesame";
    o.files = {File("notes.txt", "NOTES.TXT", notes, 1), File("image.bin", "IMAGE.BIN", image, 0)};
    return o;
  }

  // Writes the container in armored or binary form as o.form says. The file name becomes the
  // container's name in messages and listings, for example "2 files in box.tmr".
  std::filesystem::path Make(const ContainerOptions& o, const std::string& name = "box.tmr") const {
    const std::filesystem::path path = root / name;
    if (o.form == forge::ContainerForm::Armor)
      forge::WriteArmorFile(path, forge::ForgeContainer(o));
    else
      forge::WriteBinaryFile(path, forge::ForgeContainer(o));
    return path;
  }

  // Always writes root/pw.txt, so each call replaces the password of the one before. The file lies
  // outside work, so clearing work does not remove it.
  std::string PasswordFile(const std::string& text) const {
    const std::filesystem::path path = root / "pw.txt";
    WriteFileBytes(path, text);
    return path.string();
  }
};

TEST_F(CliContainer, ListPrintsTheDecryptPageLabelsAndFileLines) {
  const auto box = Make(Options());
  const CliResult r = Run({"list", box.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The stored image compresses by 0%. Its line is known in full: name, size 20000, ratio, date,
  // time and CRC.
  const std::string imageLine = "image.bin              20000  0% 06-19-98 10:22p " + ZlibCrc(image);
  // Only the header and the start of the notes line are fixed. The notes size and ratio depend on
  // the compressor, so the rest of that line is matched by its tail on the next check.
  const std::string expectedStart =
      "2 files in box.tmr\n160-bit Blowfish\nBinary format\nPrivate Key\nNot signed\nnotes.txt ";
  EXPECT_EQ(r.out.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(r.out.find(" 06-19-98 10:22p " + ZlibCrc(notes) + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with(imageLine + "\n")) << r.out;
}

// Armor, format code 6 and a case-insensitive password are combined to show that each fact reaches
// the JSON as data, not only the defaults.
TEST_F(CliContainer, ListJsonGivesTheSameFactsAsData) {
  ContainerOptions o = Options(6);
  o.form = forge::ContainerForm::Armor;
  o.caseSensitive = false;
  const auto box = Make(o, "box.asc");
  const CliResult r = Run({"list", "--json", box.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["schema"], 1);
  EXPECT_EQ(j["command"], "list");
  EXPECT_EQ(j["status"], 0);
  EXPECT_TRUE(j["error"].is_null());
  const nlohmann::json& c = j["container"];
  EXPECT_EQ(c["name"], "box.asc");
  EXPECT_EQ(c["formatCode"], 6);
  EXPECT_EQ(c["cipher"], "128-bit CAST");
  EXPECT_EQ(c["keyForm"], "private");
  EXPECT_EQ(c["encoding"], "armor");
  EXPECT_EQ(c["split"], false);
  EXPECT_EQ(c["caseSensitive"], false);
  EXPECT_TRUE(c["signer"].is_null());
  EXPECT_TRUE(c["recipients"].is_null());
  EXPECT_EQ(c["fileCount"], 2);
  EXPECT_EQ(c["listingComplete"], true);
  ASSERT_EQ(j["files"].size(), 2u);
  const nlohmann::json& notesRow = j["files"][0];
  EXPECT_EQ(notesRow["name"], "notes.txt");
  EXPECT_EQ(notesRow["shortName"], "NOTES.TXT");
  EXPECT_EQ(notesRow["size"], notes.size());
  // The same moment as "06-19-98 10:22p" in the text listing, written as ISO 8601 with a 24-hour
  // clock.
  EXPECT_EQ(notesRow["date"], "1998-06-19T22:22:00");
  EXPECT_EQ(notesRow["crc32"], ZlibCrc(notes));
  EXPECT_EQ(notesRow["method"], "lzss");
  const nlohmann::json& imageRow = j["files"][1];
  EXPECT_EQ(imageRow["crc32"], ZlibCrc(image));
  EXPECT_EQ(imageRow["method"], "stored");
  EXPECT_EQ(imageRow["ratio"], 0);
  // Indexes count from 1, so the second file has index 2.
  EXPECT_EQ(imageRow["index"], 2);
}

// Standard input is read as a stream, binary or armored, from a file or a pipe; files decrypted
// after the listing come from a spool of the ciphertext that nobody can see.
TEST_F(CliContainer, StandardInputIsReadAsItComes) {
  // Both forms are built in memory and passed as standard input text. Different codes (8 armored,
  // 5 binary) let the header lines show which stream was read.
  ContainerOptions armored = Options(8);
  armored.form = forge::ContainerForm::Armor;
  const std::string armor = forge::ForgeContainer(armored).ArmorText();
  const auto bytes = forge::ForgeContainer(Options(5)).binary;
  const std::string binary(bytes.begin(), bytes.end());
  // TMPDIR points at a private folder so the test can prove that any spool the tool keeps there is
  // gone afterwards.
  const std::filesystem::path tmp = root / "tmp";
  std::filesystem::create_directory(tmp);
  // The first pass gives standard input as a file, the second through a pipe. Both must behave the
  // same.
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    CliCall call;
    call.workDir = work;
    call.stdinPipe = pipe;
    call.env = {{"TMPDIR", tmp.string()}};

    // "-" names standard input. list needs no password.
    call.args = {"list", "-"};
    call.stdinText = armor;
    CliResult r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("2 files in standard input\n288-bit Cascade\nASCII format\n")) << r.out;

    // The args still say list; only the stream changes, to the binary container.
    call.stdinText = binary;
    r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("2 files in standard input\n40-bit PC1\nBinary format\n")) << r.out;

    // Standard input is still the binary container set above. The files land in the working
    // directory.
    call.args = {"decrypt", "-", "--password-file", PasswordFile("open sesame\n")};
    r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(work / "notes.txt"), notes);
    EXPECT_EQ(ReadFileBytes(work / "image.bin"), image);
    // Removing them keeps the next run from finding existing files and lets the WorkFiles() check
    // below see an empty folder.
    std::filesystem::remove(work / "notes.txt");
    std::filesystem::remove(work / "image.bin");

    call.args = {"test", "-", "--password-file", PasswordFile("open sesame\n")};
    call.stdinText = armor;
    r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 files decrypted.\n");
    // After a run that reads past the listing, nothing may remain in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// test and --stdout create no file at all, temporary or not, and the stream is the file's bytes.
TEST_F(CliContainer, TestAndStandardOutputWriteNoFile) {
  // Both runs share TMPDIR and the working directory, so the two checks at the end cover both
  // commands.
  const auto box = Make(Options());
  const std::filesystem::path tmp = root / "tmp";
  std::filesystem::create_directory(tmp);
  CliCall call;
  call.workDir = work;
  call.env = {{"TMPDIR", tmp.string()}};
  call.args = {"test", box.string(), "--password-file", PasswordFile("open sesame")};
  CliResult r = RunCli(call);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 files decrypted.\n");
  call.args = {"decrypt", box.string(), "image.bin", "--stdout", "--password-file", PasswordFile("open sesame")};
  r = RunCli(call);
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared with EXPECT_TRUE so that a failure prints a short note instead of 20000 bytes.
  EXPECT_TRUE(r.out == image) << "the stream differs from the file";
  // When standard output carries file data, the count moves to standard error.
  EXPECT_EQ(r.err, "1 file decrypted.\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_TRUE(WorkFiles().empty());
}

// Every password source gives the same result.
TEST_F(CliContainer, DecryptTakesThePasswordFromEverySource) {
  const auto box = Make(Options());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string fdText;
  };
  // The three sources end their text differently: "\r\n" in the file, "\n" on the descriptor,
  // nothing in the variable. Every one must yield the same password, so the line end is not part
  // of it.
  const std::vector<Case> cases = {
      {"file", {"--password-file", PasswordFile("open sesame\r\n")}, {}, ""},
      {"fd", {"--password-fd", "5"}, {}, "open sesame\n"},
      {"env", {"--password-env", "BOX_PW"}, {{"BOX_PW", "open sesame"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty working directory. Otherwise the previous case's files would
    // meet the overwrite rule.
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    CliCall call;
    call.args = {"decrypt", box.string()};
    call.args.insert(call.args.end(), c.args.begin(), c.args.end());
    call.env = c.env;
    // Empty except for the --password-fd case, which names descriptor 5.
    call.fdText = c.fdText;
    call.workDir = work;
    const CliResult r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 files decrypted.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(work / "notes.txt"), notes);
    EXPECT_EQ(ReadFileBytes(work / "image.bin"), image);
  }
}

TEST_F(CliContainer, DecryptNamedFileIntoOutputDirectory) {
  const auto box = Make(Options());
  std::filesystem::create_directory(root / "out");
  const CliResult r = Run({"decrypt", box.string(), "image.bin", "-o", (root / "out").string(), "--password-file",
                           PasswordFile("open sesame")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 file decrypted.\n");
  EXPECT_EQ(ReadFileBytes(root / "out" / "image.bin"), image);
  // Naming one file limits the run to it, and -o keeps the working directory untouched.
  EXPECT_FALSE(std::filesystem::exists(root / "out" / "notes.txt"));
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(CliContainer, WrongPasswordIsACheckFailure) {
  const auto box = Make(Options());
  // Differs only by a capital O. Status 1 marks a failed check, not bad input.
  const CliResult r = Run({"decrypt", box.string(), "--password-file", PasswordFile("Open sesame")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Password is incorrect\n");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(CliContainer, CaseInsensitiveContainerTakesThePasswordInAnyCase) {
  ContainerOptions o = Options();
  o.caseSensitive = false;
  const auto box = Make(o);
  // Mixed case is accepted because the container was forged with caseSensitive off.
  const CliResult r = Run({"test", box.string(), "--password-file", PasswordFile("OPEN Sesame")});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CliContainer, MissingPasswordWithoutTerminalFailsInsteadOfWaiting) {
  const auto box = Make(Options());
  // No source and no terminal: the tool stops with status 2 rather than waiting for a prompt no
  // one can answer.
  const CliResult r = Run({"decrypt", box.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "t3decrypt-cli: a password is needed: use --password-file, --password-fd or --password-env, or run on a "
            "terminal\n");
}

TEST_F(CliContainer, UnsetPasswordVariableIsBadInput) {
  const auto box = Make(Options());
  const CliResult r = Run({"test", box.string(), "--password-env", "TAMREL_NO_SUCH_VARIABLE"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: environment variable TAMREL_NO_SUCH_VARIABLE is not set\n");
}

TEST_F(CliContainer, StdoutCarriesExactlyTheOneFilesBytes) {
  const auto box = Make(Options());
  const CliResult r =
      Run({"decrypt", box.string(), "image.bin", "--stdout", "--password-file", PasswordFile("open sesame")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, image);
  EXPECT_EQ(r.err, "1 file decrypted.\n");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(CliContainer, StdoutRefusesMoreThanOneFile) {
  const auto box = Make(Options());
  // Without a file name both files would go to the stream, so the run is refused before any
  // output, with status 2.
  const CliResult r = Run({"decrypt", box.string(), "--stdout", "--password-file", PasswordFile("open sesame")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Only 1 file at a time can be decrypted to standard output.\n");
}

TEST_F(CliContainer, UnknownFileNameIsBadUsage) {
  const auto box = Make(Options());
  // Status 2: a name that is not in the container is a usage error, and the message names both the
  // file and the container.
  const CliResult r = Run({"decrypt", box.string(), "missing.txt", "--password-file", PasswordFile("open sesame")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: 'missing.txt' is not in 'box.tmr'\n");
}

// Without a terminal "ask" keeps existing files, like "none"; only "all" replaces them.
TEST_F(CliContainer, OverwriteModesDecideAboutExistingFiles) {
  const auto box = Make(Options());
  struct Case {
    std::vector<std::string> mode;
    bool replaced;
    std::string out;
  };
  // notes.txt already exists in each case, so only the image counts unless "all" replaces notes
  // too. No option behaves like "ask".
  const std::vector<Case> cases = {
      {{}, false, "1 file decrypted.\n"},
      {{"--overwrite", "ask"}, false, "1 file decrypted.\n"},
      {{"--overwrite", "none"}, false, "1 file decrypted.\n"},
      {{"--overwrite", "all"}, true, "2 files decrypted.\n"},
  };
  for (const Case& c : cases) {
    // mode[1] is the word after --overwrite.
    SCOPED_TRACE(c.mode.empty() ? "default" : c.mode[1]);
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    WriteFileBytes(work / "notes.txt", "old notes");
    std::vector<std::string> args{"decrypt", box.string(), "--password-file", PasswordFile("open sesame")};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    const CliResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // Tells which cases keep the old notes. The image never existed before, so it is written in
    // every case.
    EXPECT_EQ(ReadFileBytes(work / "notes.txt"), c.replaced ? notes : "old notes");
    EXPECT_EQ(ReadFileBytes(work / "image.bin"), image);
    if (!c.replaced) {
      // Asked without a terminal, the question is answered no; --overwrite none asks nothing.
      const bool asked = c.mode.empty() || c.mode[1] == "ask";
      EXPECT_EQ(r.err, asked ? "notes.txt already exists.  Overwrite? Not overwritten.\n"
                             : "notes.txt already exists.  Not overwritten.\n");
    }
  }
}

TEST_F(CliContainer, TestChecksEveryFileAndWritesNothing) {
  const auto box = Make(Options());
  const CliResult r = Run({"test", box.string(), "--password-file", PasswordFile("open sesame")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 files decrypted.\n");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(CliContainer, TestReportsACrcFailureAsACheckFailure) {
  ContainerOptions o = Options();
  // The second file, the image, gets a wrong stored CRC. Decryption still succeeds, so only the
  // check fails.
  o.files[1].damage.badCrc = true;
  const auto box = Make(o);
  const CliResult r = Run({"test", box.string(), "--password-file", PasswordFile("open sesame")});
  EXPECT_EQ(r.status, 1);
  // The first line reports the file and the second the tally. Status 1, as for a wrong password.
  EXPECT_EQ(r.err, "CRC-32 failure for image.bin\n1 of 2 files failed the CRC-32 check.\n");
  EXPECT_TRUE(WorkFiles().empty());
}

// Each case is either bad input or bad usage. Every one must exit with 2 and print nothing on
// standard output.
TEST_F(CliContainer, InvalidInputAndBadUsageExitWithTwo) {
  WriteFileBytes(root / "plain.txt", "just some text\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // empty: only the status is checked (CLI11's own wording)
  };
  const std::vector<Case> cases = {
      {{"list", (root / "plain.txt").string()}, "plain.txt is not a valid TMR file.\n"},
      {{"list", (root / "absent.tmr").string()},
       "t3decrypt-cli: cannot open '" + (root / "absent.tmr").string() + "': No such file or directory\n"},
      {{"list"}, ""},
      {{"frobnicate"}, ""},
      {{"decrypt", "x.tmr", "--overwrite", "sometimes"}, ""},
      {{"test", "x.tmr", "--password-env", "A", "--password-file", "b"},
       "t3decrypt-cli: give only one of --password-file, --password-fd and --password-env\n"},
  };
  for (const Case& c : cases) {
    // Labels a case by its command and last argument, such as "list plain.txt".
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// Each kind of failure ends with its status, and with --json standard output holds exactly one
// document naming the kind; the status comes from the result's kind, never from a message.
TEST_F(CliContainer, FailureKindsGiveTheirStatusAndOneJsonDocument) {
  // One container per failure kind: a good one, one whose image has a bad CRC, and a copy of the
  // good one without its last 5000 bytes, which the table expects to be "truncated".
  const auto good = Make(Options());
  ContainerOptions withBadCrc = Options();
  withBadCrc.files[1].damage.badCrc = true;
  const auto crc = Make(withBadCrc, "crc.tmr");
  const std::string whole = ReadFileBytes(good);
  WriteFileBytes(root / "cut.tmr", whole.substr(0, whole.size() - 5000));
  WriteFileBytes(root / "plain.txt", "just some text\n");
  // The wrong password again differs only by a capital O.
  WriteFileBytes(root / "wrong.txt", "Open sesame");
  const std::string pw = PasswordFile("open sesame");
  const std::string wrong = (root / "wrong.txt").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string kind;
    int systemError;
  };
  // Check failures (wrong password, CRC) give 1, while input and usage failures give 2. Only the
  // io case carries a system errno, ENOENT for the missing file.
  const std::vector<Case> cases = {
      {{"decrypt", good.string(), "--password-file", wrong}, 1, "wrong-password", 0},
      {{"test", crc.string(), "--password-file", pw}, 1, "crc-failure", 0},
      {{"list", (root / "plain.txt").string()}, 2, "not-recognized", 0},
      {{"list", (root / "absent.tmr").string()}, 2, "io", ENOENT},
      {{"test", (root / "cut.tmr").string(), "--password-file", pw}, 2, "truncated", 0},
      {{"decrypt", good.string(), "missing.txt", "--password-file", pw}, 2, "usage", 0},
      {{"decrypt", good.string(), "-o", (root / "absent").string(), "--password-file", pw}, 2, "usage", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // --json goes right after the command word, so args[0] is still the command the document must
    // name.
    args.insert(args.begin() + 1, "--json");
    SCOPED_TRACE(args[0] + " " + args.back());
    const CliResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    nlohmann::json j;
    // With the default strict parse, any text after the first document makes parse throw, so this
    // also proves there is exactly one.
    ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
    EXPECT_EQ(j["schema"], 1);
    EXPECT_EQ(j["command"], args[0]);
    EXPECT_EQ(j["status"], c.status);
    EXPECT_EQ(j["error"]["kind"], c.kind) << j.dump();
    EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
    // errno is present only for system failures and null otherwise.
    if (c.systemError != 0) {
      EXPECT_EQ(j["error"]["errno"], c.systemError);
    } else {
      EXPECT_TRUE(j["error"]["errno"].is_null());
    }
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// test --json: every file's outcome, checked against zlib's CRC-32, for each container form.
TEST_F(CliContainer, TestJsonGivesEachFilesOutcome) {
  struct Case {
    const char* name;
    int code;
    forge::ContainerForm form;
  };
  // The same damaged container in binary form (code 7) and armored form (code 6): the per-file
  // outcome must not depend on the form.
  for (const Case& c :
       {Case{"box.tmr", 7, forge::ContainerForm::Binary}, Case{"box.asc", 6, forge::ContainerForm::Armor}}) {
    SCOPED_TRACE(c.name);
    ContainerOptions o = Options(c.code);
    o.form = c.form;
    o.files[1].damage.badCrc = true;
    const auto box = Make(o, c.name);
    const CliResult r = Run({"test", "--json", box.string(), "--password-file", PasswordFile("open sesame")});
    EXPECT_EQ(r.status, 1) << r.err;
    // Even with --json, the messages and tallies still go to standard error, while standard output
    // holds the document.
    EXPECT_EQ(r.err, "CRC-32 failure for image.bin\n2 files decrypted.\n1 of 2 files failed the CRC-32 check.\n");
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["command"], "test");
    EXPECT_EQ(j["container"]["encoding"], c.form == forge::ContainerForm::Armor ? "armor" : "binary");
    // Both files count as decrypted even though one fails its CRC check.
    EXPECT_EQ(j["decrypted"], 2);
    ASSERT_EQ(j["files"].size(), 2u);
    const nlohmann::json& notesRow = j["files"][0];
    EXPECT_EQ(notesRow["status"], "ok");
    // test writes each file nowhere, shown as the sink "none".
    EXPECT_EQ(notesRow["sink"], "none");
    EXPECT_EQ(notesRow["crc32Found"], ZlibCrc(notes));
    const nlohmann::json& imageRow = j["files"][1];
    EXPECT_EQ(imageRow["status"], "crc-failure");
    EXPECT_EQ(imageRow["crc32Found"], ZlibCrc(image));
    // crc32 is the value stored in the container and crc32Found is the one computed from the data.
    // The damage makes them differ, and the found value matches zlib's CRC of the real image.
    EXPECT_NE(imageRow["crc32"], imageRow["crc32Found"]);
    EXPECT_TRUE(j["signature"].is_null());
  }
}

TEST_F(CliContainer, HelpAndVersionSucceed) {
  const CliResult help = Run({"decrypt", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--password-file"), std::string::npos);
  const CliResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Both succeed with status 0. The version line is compared exactly, name and number.
  EXPECT_EQ(version.out, "t3decrypt-cli 1.01\n");
}

}  // namespace
}  // namespace tamrel::test
