// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli with hostile names and unwilling outputs: control characters in names and user
// IDs are shown escaped and never become file names, a full standard output is reported, and a
// reader that stops reading ends a decryption quietly.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "TempDir.h"
#include "Utf8Reference.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"

namespace tamrel::test {
namespace {

forge::ForgeFile File(std::string name, const std::string& content) {
  forge::ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "X.TXT";
  f.content.assign(content.begin(), content.end());
  f.method = 0;
  return f;
}

// Nothing a terminal would act on: valid UTF-8 without C0 controls other than the line feed,
// DEL or C1 controls.
bool TerminalSafe(const std::string& text) {
  const std::optional<std::u32string> codes = CodePointsByIconv(text);
  if (!codes) return false;
  for (const char32_t code : *codes)
    if ((code < 0x20 && code != '\n') || (code >= 0x7f && code < 0xa0)) return false;
  return true;
}

struct CliOutputSafety : CliFixture {
  std::filesystem::path password = root / "pw.txt";

  CliOutputSafety() { WriteFileBytes(password, "pw"); }

  std::filesystem::path Make(std::vector<forge::ForgeFile> files) const {
    forge::ContainerOptions o;
    o.password = "pw";
    o.files = std::move(files);
    const std::filesystem::path path = root / "box.tmr";
    forge::WriteBinaryFile(path, forge::ForgeContainer(o));
    return path;
  }
};

TEST_F(CliOutputSafety, ControlCharactersInNamesAreShownEscapedAndNeverBecomeFileNames) {
  const std::string clear = "evil\x1b[2J.txt";
  const std::string forged = "a.txt\nforged line";
  const std::string c1 =
      "csi\xc2\x9b"
      "31m.txt";
  const auto box = Make({File(clear, "1"), File(forged, "2"), File(c1, "3"), File("fine.txt", "4")});

  const CliResult list = RunCli(Call({"list", box.string()}));
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(TerminalSafe(list.out)) << list.out;
  EXPECT_NE(list.out.find("evil\\x1b[2J.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("a.txt\\nforged line"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("csi\\x9b31m.txt"), std::string::npos) << list.out;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 5 + 4) << "five labels and four file lines";

  const CliResult json = RunCli(Call({"list", "--json", box.string()}));
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(TerminalSafe(json.out)) << json.out;
  const nlohmann::json facts = nlohmann::json::parse(json.out);
  EXPECT_EQ(facts["files"][0]["name"], clear);
  EXPECT_EQ(facts["files"][1]["name"], forged);
  EXPECT_EQ(facts["files"][2]["name"], c1);

  const CliResult decrypt =
      RunCli(Call({"decrypt", box.string(), "--overwrite", "all", "--password-file", password.string()}));
  EXPECT_NE(decrypt.status, 0);
  EXPECT_EQ(decrypt.err,
            "Error creating evil\\x1b[2J.txt: not a valid file name.\n"
            "Error creating a.txt\\nforged line: not a valid file name.\n"
            "Error creating csi\\x9b31m.txt: not a valid file name.\n");
  EXPECT_EQ(decrypt.out, "1 file decrypted.\n");
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"fine.txt"});
}

TEST_F(CliOutputSafety, ControlCharactersInUserIdsAreShownEscaped) {
  const std::filesystem::path ring = root / "ring.tpk";
  forge::WriteKeyRingFile(ring, {forge::SyntheticRecord("Mallory\x1b]0;owned\x07 <m>", 0, 0x0000BAD1u)});
  const CliResult r = RunCli(Call({"keys", "list", ring.string()}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 key in ring.tpk\n-0000BAD1 Mallory\\x1b]0;owned\\x07 <m>\n");
}

// As with any tool whose output goes nowhere: the reason on standard error, a failing status,
// and no success line before the data is out.
TEST_F(CliOutputSafety, AFullStandardOutputIsAWriteError) {
  const std::filesystem::path ring = root / "ring.tpk";
  forge::WriteKeyRingFile(ring, {forge::SyntheticRecord("Ann <a>", 0, 0x0000A11Cu)});
  const auto box = Make({File("one.txt", std::string(100000, 'x'))});
  const std::vector<std::vector<std::string>> commands = {
      {"list", box.string()},
      {"list", "--json", box.string()},
      {"keys", "list", ring.string()},
      {"keys", "export", ring.string(), "--", "-0000A11C"},
      {"--help"},
      {"decrypt", box.string(), "--stdout", "--password-file", password.string()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    CliCall call = Call(args);
    call.stdoutFile = "/dev/full";
    const CliResult r = RunCli(call);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.signalled);
    // Told once, and no success line.
    EXPECT_EQ(r.err, "t3decrypt-cli: write error: No space left on device\n");
  }
  EXPECT_TRUE(WorkFiles().empty());
}

// `t3decrypt-cli decrypt --stdout ... | head -c 10`: the reader has what it wanted, and the
// tool ends as quietly as one stopped by SIGPIPE, with that status, after cleaning up.
TEST_F(CliOutputSafety, AReaderThatStopsReadingEndsTheDecryptionQuietly) {
  std::string content(4 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  const auto box = Make({File("big.bin", content)});
  CliCall call = Call({"decrypt", box.string(), "--stdout", "--password-file", password.string()});
  call.stdoutTake = 10;
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.out, content.substr(0, 10));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 141);
  EXPECT_FALSE(r.signalled) << "killed by SIGPIPE instead of stopping";
  EXPECT_TRUE(WorkFiles().empty());
}

}  // namespace
}  // namespace tamrel::test
