// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli on inputs that can be read only once: a named pipe or a process substitution
// (/dev/fd/N) given as the container, the document, the key ring or the signature is read once
// as it comes, like standard input; "-" is standard input or output wherever a file is taken;
// and a temporary directory that is missing or full is named as the cause, not the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <thread>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "keys/KeyBlocks.h"

namespace tamrel::test {
namespace {

// Writes the bytes into a named pipe once, when the tool opens it: a second opening by the tool
// finds no writer and waits, which the test sees as a timeout.
class FifoWriter {
 public:
  FifoWriter(std::filesystem::path path, std::string bytes) : m_path(std::move(path)) {
    if (::mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    m_thread = std::thread([this, bytes = std::move(bytes)] {
      // Not blocking in open, so the writer gives up should the tool never open the pipe.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      int fd = -1;
      while (!m_stop && (fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~FifoWriter() {
    m_stop = true;
    m_thread.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  std::filesystem::path m_path;
  std::atomic<bool> m_stop = false;
  std::thread m_thread;
};

const std::string kNotes = "the notes\n";
const std::string kPlans = "the plans\n";

struct CliPipeInput : CliFixture {
  forge::ContainerOptions options = PasswordContainer(
      {SampleFile("notes.txt", "NOTES.TXT", kNotes, 1), SampleFile("plans.txt", "PLANS.TXT", kPlans, 0)});
  std::filesystem::path pw = root / "pw.txt";
  std::filesystem::path ring = root / "ring.tpk";

  CliPipeInput() {
    WriteFileBytes(pw, std::string(kSamplePassword) + "\n");
    forge::WriteKeyRingFile(ring, {Ann().record});
  }

  std::string Armor() const {
    forge::ContainerOptions o = options;
    o.form = forge::ContainerForm::Armor;
    return forge::ForgeContainer(o).ArmorText();
  }

  // Runs the tool with `input` readable at the path `at` gives: a named pipe in root, or
  // /dev/fd/5 as a process substitution names it. `{}` in args stands for that path.
  CliResult RunWithPipe(std::vector<std::string> args, const std::string& input, bool named,
                        const std::string& fifoName = "input") const {
    const std::string path = named ? (root / fifoName).string() : "/dev/fd/5";
    for (std::string& a : args)
      if (a == "{}") a = path;
    CliCall call = Call(args);
    if (!named) call.fdText = input;
    std::optional<FifoWriter> writer;
    if (named) writer.emplace(root / fifoName, input);
    const CliResult r = CliProcess(call).Finish(std::chrono::seconds(30));
    EXPECT_FALSE(r.timedOut) << "the tool waited: it opened the pipe twice";
    return r;
  }
};

// Test and decrypt read the container once, keeping its ciphertext to go back to each file's
// data after the listing, whatever the form. A pipe named like the first part of a split
// container is no split container: it cannot be opened again, nor its parts beside it.
TEST_F(CliPipeInput, ContainerFromAPipeIsTestedAndDecrypted) {
  const std::string binary = BinaryBytes(options);
  for (const bool named : {true, false}) {
    for (const bool armor : {false, true}) {
      SCOPED_TRACE(std::string(named ? "named pipe" : "/dev/fd/5") + (armor ? ", armor" : ", binary"));
      const std::string bytes = armor ? Armor() : binary;
      const CliResult tested = RunWithPipe({"test", "{}", "--password-file", pw.string()}, bytes, named);
      EXPECT_EQ(tested.status, 0) << tested.err;
      EXPECT_EQ(tested.out, "2 files decrypted.\n");
      std::filesystem::remove(root / "input");

      const std::filesystem::path out = root / "out";
      std::filesystem::remove_all(out);
      std::filesystem::create_directory(out);
      const CliResult decrypted =
          RunWithPipe({"decrypt", "{}", "-o", out.string(), "--password-file", pw.string()}, bytes, named);
      EXPECT_EQ(decrypted.status, 0) << decrypted.err;
      EXPECT_EQ(ReadFileBytes(out / "notes.txt"), kNotes);
      EXPECT_EQ(ReadFileBytes(out / "plans.txt"), kPlans);
      std::filesystem::remove(root / "input");
    }
  }
  const CliResult part = RunWithPipe({"list", "{}"}, Armor(), true, "box.P01");
  EXPECT_EQ(part.status, 0) << part.err;
  EXPECT_TRUE(part.out.starts_with("2 files in box.P01\n160-bit Blowfish\nASCII format\n")) << part.out;
}

// The document of a detached signature is hashed as it comes, to its end; the key ring, read
// again for each key the tool looks up, is read from the pipe once; key blocks to import are
// read as a text file is.
TEST_F(CliPipeInput, DocumentKeyRingAndKeyBlocksFromAPipe) {
  const std::string document = "the signed document\n" + std::string(100000, 'd');
  WriteFileBytes(root / "doc.sig", forge::JoinLines(forge::DetachedSignature(Ann(), document, 7)));
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named pipe" : "/dev/fd/5");
    if (named) {  // a pipe's capacity is less than the document: only a named one is written as it is read
      const CliResult r = RunWithPipe(
          {"verify", (root / "doc.sig").string(), "--document", "{}", "--keyring", ring.string(), "--key=0A11CE00"},
          document, named);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "VERIFIED: Signature is authentic.\n");
      std::filesystem::remove(root / "input");
    }
    const std::string ringBytes = ReadFileBytes(ring);
    const CliResult listed = RunWithPipe({"keys", "list", "{}"}, ringBytes, named);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "1 key in " + std::string(named ? "input" : "5") + "\n-0A11CE00 Ann Lee <alee>\n");
    std::filesystem::remove(root / "input");

    forge::ContainerOptions o = options;
    o.formatCode = 11;
    o.recipients = {Ann().record};
    WriteFileBytes(root / "public.tmr", BinaryBytes(o));
    WriteFileBytes(root / "ann.txt", "ann's pw\n");
    const CliResult decrypted = RunWithPipe({"test", (root / "public.tmr").string(), "--keyring", "{}",
                                             "--key=-0A11CE00", "--password-file", (root / "ann.txt").string()},
                                            ringBytes, named);
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, "2 files decrypted.\n");
    std::filesystem::remove(root / "input");

    forge::WriteKeyRingFile(root / "new.tpk", {});
    std::string blocks = "Ann's key:\r\n";
    const app::Result<std::vector<std::string>> lines = keys::KeyBlockLines(Ann().record);
    for (const std::string& line : *lines) blocks += line + "\r\n";
    const CliResult imported = RunWithPipe({"keys", "import", (root / "new.tpk").string(), "{}"}, blocks, named);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Key for Ann Lee <alee> added to key ring.\n");
    std::filesystem::remove(root / "input");
  }
}

// "-" reads standard input or writes standard output wherever the tool takes a file; what
// comes from standard input is called so in messages.
TEST_F(CliPipeInput, DashIsStandardInputOrOutput) {
  WriteFileBytes(root / "box.tmr", BinaryBytes(options));
  const CliResult passwords = Run({"test", (root / "box.tmr").string(), "--password-file", "-"}, kSamplePassword);
  EXPECT_EQ(passwords.status, 0) << passwords.err;

  const std::string document = "a document";
  WriteFileBytes(root / "doc.sig", forge::JoinLines(forge::DetachedSignature(Ann(), document, 8)));
  const CliResult verified =
      Run({"verify", (root / "doc.sig").string(), "--document", "-", "--keyring", ring.string(), "--key=0A11CE00"},
          document);
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "VERIFIED: Signature is authentic.\n");

  const CliResult exported = Run({"keys", "export", ring.string(), "-o", "-", "0A11CE00"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(exported.out.starts_with("\nBegin TmrKey30 -0A11CE00\nAnn Lee <alee>\n")) << exported.out;
  EXPECT_EQ(exported.err, "1 key exported.\n");
  EXPECT_TRUE(WorkFiles().empty());

  const CliResult unsigned_ = Run({"verify", "-", "--keyring", ring.string(), "--key=0A11CE00"}, "just text\n");
  EXPECT_EQ(unsigned_.status, 2);
  EXPECT_EQ(unsigned_.out, "No signature found in standard input.\n");
}

// Keeping a pipe's input needs the temporary directory: when it is missing or full, the
// message names it and the system's reason, for every input kept there.
TEST_F(CliPipeInput, MissingOrFullTemporaryDirectoryIsNamed) {
  const std::string binary = BinaryBytes(options);
  const std::string signature = forge::JoinLines(forge::ClearSign(Ann(), {"a letter"}, 9));
  const std::filesystem::path missing = root / "no-such-dir";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"container", {"test", "-", "--password-file", pw.string()}, binary},
      {"signature", {"verify", "-", "--keyring", ring.string(), "--key=0A11CE00"}, signature},
      {"key blocks", {"keys", "import", ring.string(), "-"}, "no keys here\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliCall call = Call(c.args, c.input);
    call.stdinPipe = true;
    call.env = {{"TMPDIR", missing.string()}};
    const CliResult r = RunCli(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("t3decrypt-cli: cannot write a temporary file in '" + missing.string() +
                                  "': No such file or directory\n"))
        << r.err;
  }

  // A container larger than the room left: the temporary file fills up while it is read.
  const std::filesystem::path full = root / "full";
  std::filesystem::create_directory(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "no tmpfs could be mounted, so no full temporary directory was tried";
  forge::ContainerOptions large = options;
  large.files[0].generator = forge::PseudoRandomContent(3);
  large.files[0].generatedSize = 300'000;
  CliCall call = Call({"test", "-", "--password-file", pw.string()}, BinaryBytes(large));
  call.stdinPipe = true;
  call.env = {{"TMPDIR", full.string()}};
  const CliResult r = RunCli(call);
  ::umount2(full.c_str(), MNT_DETACH);
  // The listing stops there, and so does the file listed before it: each says why.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("t3decrypt-cli: cannot write a temporary file in '" + full.string() +
                                "': No space left on device\n"))
      << r.err;
  EXPECT_EQ(r.err.find("Unexpected end"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tamrel::test
