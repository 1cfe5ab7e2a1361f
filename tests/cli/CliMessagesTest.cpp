// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli tells a failure of the system the way Unix tools do: its name, the file as the
// user named it, and the system's reason; the JSON document keeps the system's own message and
// the error number.
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "CliProcess.h"
#include "TempDir.h"
#include "forge/KeyForge.h"

namespace tamrel::test {
namespace {

TEST(CliMessages, MissingFilesAreToldWithTheNameGivenAndTheSystemsReason) {
  TempDir root;
  const std::filesystem::path work = root / "work";
  std::filesystem::create_directory(work);
  forge::WriteKeyRingFile(root / "empty.tpk", {});
  const std::string absent = (root / "absent").string();
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message names
  };
  const std::vector<Case> cases = {
      {{"list", absent + ".tmr"}, absent + ".tmr"},
      {{"test", "--password-env", "PW", "--", "absent.tmr"}, "absent.tmr"},
      {{"keys", "list", absent + ".tpk"}, absent + ".tpk"},
      {{"keys", "import", (root / "empty.tpk").string(), absent + ".txt"}, absent + ".txt"},
      {{"verify", "letter.sig", "--keyring", "../absent.tpk", "--key", "0A11CE00"}, "../absent.tpk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CliCall call;
    call.args = c.args;
    call.env = {{"PW", "pw"}};
    call.workDir = work;
    const CliResult r = RunCli(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t3decrypt-cli: cannot open '" + c.named + "': No such file or directory\n");
  }

  CliCall call;
  call.args = {"list", "--json", absent + ".tmr"};
  call.workDir = work;
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: cannot open '" + absent + ".tmr': No such file or directory\n");
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["error"]["message"], "Error opening absent.tmr");
  EXPECT_EQ(j["error"]["errno"], ENOENT);
}

}  // namespace
}  // namespace tamrel::test
