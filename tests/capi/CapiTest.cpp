// SPDX-License-Identifier: GPL-3.0-or-later
// libtamrel through its C interface only, over forged containers: every way in, the facts,
// the password as a status, streamed plaintext, the failure kinds with their messages, and
// the output safety of extraction.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CapiLastError.h"
#include "forge/ContainerForge.h"
#include "support/TempDir.h"
#include "tamrel/tamrel.h"

namespace {

using tamrel::forge::ContainerForm;
using tamrel::forge::ContainerOptions;
using tamrel::forge::ForgeFile;
using tamrel::test::TempDir;

// Copies the characters of text into a byte vector, one byte for each char.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every forged file gets the same short name, FILE.TXT. The method defaults to 1, which the entry
// facts report as TAMREL_METHOD_LZSS. Box passes 0 for the stored file.
ForgeFile File(std::string name, std::vector<std::uint8_t> content, std::uint8_t method = 1) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "FILE.TXT";
  f.content = std::move(content);
  f.method = method;
  return f;
}

// Same seed, same bytes, so a forged container and the content it is compared with always agree.
std::vector<std::uint8_t> Random(std::size_t n, std::uint64_t seed) {
  return Bytes(tamrel::forge::PseudoRandomText(n, seed));
}

// Two files, stored and LZSS, larger than one piece of the reader.
ContainerOptions Box(std::uint8_t code = 7) {
  // Every container from Box carries the password "secret", and each test unlocks with it.
  ContainerOptions o;
  o.formatCode = code;
  o.password = "secret";
  std::string text;
  // 2000 lines that cycle through 37 numbers, so the text is full of repeats. The facts test
  // expects LZSS to store it in fewer bytes than its size.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the report\n";
  // 20000 stored pseudo-random bytes come first. CapiFault keeps only this file, so cutting the
  // end of the container cuts into its data.
  o.files = {File("data.bin", Random(20000, 3), 0), File("notes/report.txt", Bytes(text), 1)};
  return o;
}

// Owns a handle for the test's duration.
struct Handle {
  tamrel_container* c = nullptr;
  // Tests that free the container themselves set c to nullptr first, so it isn't freed twice here.
  ~Handle() { tamrel_container_free(c); }
};

using tamrel::capitest::LastKind;
using tamrel::capitest::LastMessage;

// The whole plaintext of an entry through a reader, in reads of `chunk` bytes; the status of
// the read that ended it.
int ReadAll(tamrel_container* c, std::size_t index, std::size_t chunk, std::vector<std::uint8_t>& out) {
  // A failed open returns its status at once and leaves out untouched.
  tamrel_reader* r = nullptr;
  if (int status = tamrel_reader_open(&r, c, index); status != TAMREL_OK) return status;
  std::vector<std::uint8_t> buffer(chunk);
  int status = TAMREL_OK;
  for (;;) {
    std::size_t got = 0;
    status = tamrel_reader_read(r, buffer.data(), buffer.size(), &got);
    // Ends on the first status that isn't OK or on a read of zero bytes. Bytes read before an
    // error stay in out, which the CRC case relies on.
    if (status != TAMREL_OK || got == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  tamrel_reader_free(r);
  return status;
}

// The five ways into a container: a binary file, an armored file, armor split into parts, a buffer
// in memory and an open descriptor.
enum class Way {
  BinaryPath,
  ArmorPath,
  SplitPath,
  Memory,
  Descriptor,
};

struct OpenCase {
  const char* name;
  Way way;
  std::uint8_t code;
};

class CapiOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(CapiOpen, FactsPasswordAndStreamedPlaintext) {
  const OpenCase& param = GetParam();
  TempDir dir;
  ContainerOptions o = Box(param.code);
  o.form = param.way == Way::ArmorPath || param.way == Way::SplitPath ? ContainerForm::Armor : ContainerForm::Binary;
  // Forges once only to learn the armor line where the second file begins, so the split falls
  // right before it. The container is then forged again with that split.
  if (param.way == Way::SplitPath) o.armor.splitBefore = {tamrel::forge::ForgeContainer(o).files[1].armorLine};
  const tamrel::forge::ForgedContainer forged = tamrel::forge::ForgeContainer(o);

  Handle h;
  // Stays -1 except in the Descriptor case, so the close at the end runs only for a descriptor
  // this test opened.
  int fd = -1;
  switch (param.way) {
    case Way::BinaryPath:
      tamrel::forge::WriteBinaryFile(dir / "box.tmr", forged);
      ASSERT_EQ(tamrel_container_open(&h.c, (dir / "box.tmr").c_str()), TAMREL_OK) << LastMessage();
      break;
    case Way::ArmorPath:
      tamrel::forge::WriteArmorFile(dir / "box.asc", forged);
      ASSERT_EQ(tamrel_container_open(&h.c, (dir / "box.asc").c_str()), TAMREL_OK) << LastMessage();
      break;
    case Way::SplitPath:
      // The split writes exactly two parts, and the container is opened through the name of the
      // first.
      ASSERT_EQ(tamrel::forge::WriteSplitParts(dir / "BOX.P01", forged).size(), 2u);
      ASSERT_EQ(tamrel_container_open(&h.c, (dir / "BOX.P01").c_str()), TAMREL_OK) << LastMessage();
      break;
    case Way::Memory:
      ASSERT_EQ(tamrel_container_open_memory(&h.c, forged.binary.data(), forged.binary.size(), "inbox"), TAMREL_OK)
          << LastMessage();
      break;
    case Way::Descriptor:
      tamrel::forge::WriteBinaryFile(dir / "box.tmr", forged);
      fd = ::open((dir / "box.tmr").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      // The library is given the descriptor but does not own it. The test closes it after the
      // handle is freed.
      ASSERT_EQ(tamrel_container_open_fd(&h.c, fd, "fd box"), TAMREL_OK) << LastMessage();
      break;
  }

  tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
  ASSERT_EQ(tamrel_container_get_info(h.c, &info), TAMREL_OK);
  EXPECT_EQ(info.format_code, param.code);
  EXPECT_EQ(info.key_form, TAMREL_KEY_FORM_PASSWORD);
  EXPECT_EQ(info.armored, o.form == ContainerForm::Armor ? 1 : 0);
  EXPECT_EQ(info.split, param.way == Way::SplitPath ? 1 : 0);
  EXPECT_EQ(info.entry_count, 2u);
  // stated_entry_count is the count the container declares, while entry_count counts entries
  // actually listed. Without header encryption both are 2 from the start.
  EXPECT_EQ(info.stated_entry_count, 2u);
  EXPECT_EQ(info.listing_complete, 1);
  EXPECT_EQ(info.unlocked, 0);
  EXPECT_EQ(info.is_signed, 0);
  EXPECT_EQ(info.signer_key_id, nullptr);
  // Memory and descriptor opens report the name they were given. Path opens report the file name
  // without its directory.
  EXPECT_EQ(std::string(info.display_name), param.way == Way::Memory       ? "inbox"
                                            : param.way == Way::Descriptor ? "fd box"
                                            : param.way == Way::SplitPath  ? "BOX.P01"
                                            : param.way == Way::ArmorPath  ? "box.asc"
                                                                           : "box.tmr");

  tamrel_entry_info entry = TAMREL_ENTRY_INFO_INIT;
  ASSERT_EQ(tamrel_container_entry(h.c, 1, &entry), TAMREL_OK);
  EXPECT_STREQ(entry.name, "notes/report.txt");
  EXPECT_STREQ(entry.short_name, "FILE.TXT");
  EXPECT_EQ(entry.size, static_cast<std::int64_t>(o.files[1].content.size()));
  EXPECT_EQ(entry.stored_size, forged.files[1].storedSize);
  EXPECT_LT(entry.stored_size, entry.size);  // LZSS found the repeats
  EXPECT_EQ(entry.method, TAMREL_METHOD_LZSS);
  // Every forged file bears this DOS timestamp, packed by the same forge helper the container was
  // built with.
  EXPECT_EQ(entry.dos_date, tamrel::forge::DosDate(1998, 6, 19, 22, 22, 0));
  EXPECT_EQ(entry.crc32, forged.files[1].crc);

  // Reading before the password is a status of its own.
  tamrel_reader* early = nullptr;
  // Opening a reader before any unlock fails with LOCKED, and the reader handle is left null.
  EXPECT_EQ(tamrel_reader_open(&early, h.c, 0), TAMREL_ERROR_LOCKED);
  EXPECT_EQ(early, nullptr);
  EXPECT_EQ(LastKind(), "locked");

  // A wrong password is a status, not a failure of the handle. The right one still unlocks on the
  // next call.
  EXPECT_EQ(tamrel_container_unlock_password(h.c, "wrong"), TAMREL_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(LastKind(), "wrong-password");
  EXPECT_EQ(LastMessage(), "Password is incorrect");
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "secret"), TAMREL_OK) << LastMessage();
  ASSERT_EQ(tamrel_container_get_info(h.c, &info), TAMREL_OK);
  EXPECT_EQ(info.unlocked, 1);

  // Odd read sizes cut LZSS references and pieces anywhere.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{777}, std::size_t{65536}}) {
    for (std::size_t i = 0; i < 2; ++i) {
      std::vector<std::uint8_t> plain;
      EXPECT_EQ(ReadAll(h.c, i, chunk, plain), TAMREL_OK) << LastMessage();
      EXPECT_EQ(plain, o.files[i].content) << "entry " << i << " in reads of " << chunk;
    }
  }
  EXPECT_EQ(tamrel_container_test(h.c, 0), TAMREL_OK) << LastMessage();
  EXPECT_EQ(tamrel_container_test(h.c, 1), TAMREL_OK) << LastMessage();
  // The descriptor stays the caller's, open until the handle is gone.
  tamrel_container_free(h.c);
  h.c = nullptr;
  if (fd >= 0) {
    // close succeeds only if the descriptor is still open, which shows that freeing the handle did
    // not close it.
    EXPECT_EQ(::close(fd), 0);
  }
}

// Format codes 3 to 8 across the forms. The lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Forms, CapiOpen,
                         ::testing::Values(OpenCase{"binary_pc1", Way::BinaryPath, 3},
                                           OpenCase{"binary_blowfish", Way::BinaryPath, 7},
                                           OpenCase{"binary_cascade", Way::BinaryPath, 8},
                                           OpenCase{"armor", Way::ArmorPath, 6}, OpenCase{"split", Way::SplitPath, 7},
                                           OpenCase{"memory", Way::Memory, 5},
                                           OpenCase{"descriptor", Way::Descriptor, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// Faults of one container, each with the status, kind and message where it shows.
struct FaultCase {
  const char* name;
  // A plain function pointer; the captureless lambdas in kFaults convert to it.
  void (*damage)(ContainerOptions&);
  std::size_t cut;  // bytes cut off the end of the container
  int openStatus;   // of tamrel_reader_open
  int endStatus;    // of the read that ends the entry (when the reader opened)
  const char* kind;
  const char* message;
};

// In the CRC case the reader opens, and only the read that ends the entry fails. Cutting 5000
// bytes ends the stored data early. Method byte 9 is refused when the reader opens, so its
// endStatus of 0 is never compared.
const FaultCase kFaults[] = {
    {"crc", [](ContainerOptions& o) { o.files[0].damage.badCrc = true; }, 0, TAMREL_OK, TAMREL_ERROR_CRC_FAILURE,
     "crc-failure", "CRC-32 failure for data.bin"},
    {"cut_in_data", [](ContainerOptions&) {}, 5000, TAMREL_OK, TAMREL_ERROR_TRUNCATED, "truncated",
     "Unexpected end of file reached."},
    {"unknown_method", [](ContainerOptions& o) { o.files[0].damage.methodByte = 9; }, 0,
     TAMREL_ERROR_UNSUPPORTED_FORMAT, 0, "unsupported-format", "Unknown compression method for data.bin"},
};

class CapiFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CapiFault, StatusKindAndMessage) {
  const FaultCase& fault = GetParam();
  ContainerOptions o = Box();
  // One file only, so that cutting the end cuts its data.
  o.files.resize(1);
  // Damage is applied before forging, so the container carries it while its other fields stay
  // consistent.
  fault.damage(o);
  std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  // Shrinks the buffer by cut bytes. Cases with a cut of 0 keep it whole.
  bytes.resize(bytes.size() - fault.cut);

  Handle h;
  ASSERT_EQ(tamrel_container_open_memory(&h.c, bytes.data(), bytes.size(), nullptr), TAMREL_OK) << LastMessage();
  // The password check passes even with damaged data. The faults show up only when the entry is
  // read.
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "secret"), TAMREL_OK);
  std::vector<std::uint8_t> plain;
  const int status = ReadAll(h.c, 0, 4096, plain);
  // The expected status is endStatus when the reader opened and openStatus when it didn't,
  // matching what ReadAll returns.
  EXPECT_EQ(status, fault.openStatus == TAMREL_OK ? fault.endStatus : fault.openStatus);
  // The thread's last error holds the same code that was returned.
  EXPECT_EQ(tamrel_last_error(), status);
  EXPECT_EQ(LastKind(), fault.kind);
  EXPECT_EQ(LastMessage(), fault.message);
  if (fault.endStatus == TAMREL_ERROR_CRC_FAILURE) {
    EXPECT_EQ(plain, o.files[0].content);  // every byte came first
  }
  // The test of the entry says the same.
  tamrel_clear_error();
  EXPECT_EQ(tamrel_container_test(h.c, 0), status);
  EXPECT_EQ(LastKind(), fault.kind);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CapiFault, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Capi, OpenFailuresAreStatusesWithKinds) {
  TempDir dir;
  tamrel::test::WriteFileBytes(dir / "plain.txt", "no container here\n");
  // A valid container whose first 12 bytes serve as a header cut short.
  const std::vector<std::uint8_t> head = tamrel::forge::ForgeContainer(Box()).binary;
  ContainerOptions badMagic = Box();
  // Only the second file's local header is damaged, yet opening the whole container fails.
  badMagic.files[1].damage.badMagic = true;
  struct Case {
    std::string path;
    std::vector<std::uint8_t> memory;
    int status;
    const char* kind;
    std::string message;
  } cases[] = {
      {(dir / "missing.tmr").string(), {}, TAMREL_ERROR_IO, "io", "Error opening missing.tmr"},
      {(dir / "plain.txt").string(),
       {},
       TAMREL_ERROR_NOT_RECOGNIZED,
       "not-recognized",
       "plain.txt is not a valid TMR file."},
      {"", {head.begin(), head.begin() + 12}, TAMREL_ERROR_TRUNCATED, "truncated", "Unexpected end of file reached."},
      {"", tamrel::forge::ForgeContainer(badMagic).binary, TAMREL_ERROR_DAMAGED, "damaged",
       "File has a corrupted local header"},
      {"",
       {'T', 'M', 'R', 'X', 99, 0, 0},
       TAMREL_ERROR_UNSUPPORTED_FORMAT,
       "unsupported-format",
       "Unrecognized format in memory"},
  };
  for (const Case& k : cases) {
    tamrel_container* c = reinterpret_cast<tamrel_container*>(&dir);  // must be reset to NULL
    // Memory opens pass no display name, and their messages call the source "memory".
    const int status = k.path.empty() ? tamrel_container_open_memory(&c, k.memory.data(), k.memory.size(), nullptr)
                                      : tamrel_container_open(&c, k.path.c_str());
    EXPECT_EQ(status, k.status) << k.message;
    // Each failing open resets the handle to null, even though it started as a non-null pointer.
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(LastKind(), k.kind);
    EXPECT_EQ(LastMessage(), k.message);
  }
  // The last case failed without a system error, so errno is 0.
  EXPECT_EQ(tamrel_last_error_errno(), 0);
  tamrel_container* c = nullptr;
  EXPECT_EQ(tamrel_container_open(&c, (dir / "missing.tmr").c_str()), TAMREL_ERROR_IO);
  // A missing file keeps its system errno next to the IO status.
  EXPECT_EQ(tamrel_last_error_errno(), ENOENT);
}

TEST(Capi, EncryptedHeadersAreListedOnceUnlocked) {
  ContainerOptions o = Box();
  o.headersEncrypted = true;
  const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  Handle h;
  ASSERT_EQ(tamrel_container_open_memory(&h.c, bytes.data(), bytes.size(), nullptr), TAMREL_OK) << LastMessage();
  tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
  ASSERT_EQ(tamrel_container_get_info(h.c, &info), TAMREL_OK);
  EXPECT_EQ(info.headers_encrypted, 1);
  // Before the unlock nothing is listed: the declared count of 2 is known, but listing_complete
  // stays 0.
  EXPECT_EQ(info.entry_count, 0u);
  EXPECT_EQ(info.stated_entry_count, 2u);
  EXPECT_EQ(info.listing_complete, 0);
  // A wrong password leaves the headers encrypted. The right one then lists both entries.
  EXPECT_EQ(tamrel_container_unlock_password(h.c, "nope"), TAMREL_ERROR_WRONG_PASSWORD);
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "secret"), TAMREL_OK) << LastMessage();
  ASSERT_EQ(tamrel_container_get_info(h.c, &info), TAMREL_OK);
  EXPECT_EQ(info.entry_count, 2u);
  EXPECT_EQ(info.listing_complete, 1);
  std::vector<std::uint8_t> plain;
  EXPECT_EQ(ReadAll(h.c, 1, 500, plain), TAMREL_OK);
  EXPECT_EQ(plain, o.files[1].content);
}

TEST(Capi, ExtractKeepsTheToolsOutputRules) {
  TempDir dir;
  ContainerOptions o = Box();
  // Four names: a path that climbs out, a name with a control character, one that already exists
  // in out, and "..".
  o.files = {File("../../up/evil.txt", Bytes("bare name only")), File("bell\a.txt", Bytes("refused")),
             File("plain.txt", Bytes("new content")), File("..", Bytes("no name"))};
  const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  const auto out = dir / "out";
  std::filesystem::create_directory(out);
  tamrel::test::WriteFileBytes(out / "plain.txt", "old content");
  Handle h;
  ASSERT_EQ(tamrel_container_open_memory(&h.c, bytes.data(), bytes.size(), nullptr), TAMREL_OK);
  // Extraction, like reading, needs the unlock first.
  EXPECT_EQ(tamrel_container_extract(h.c, 0, out.c_str(), 0), TAMREL_ERROR_LOCKED);
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "secret"), TAMREL_OK);

  EXPECT_EQ(tamrel_container_extract(h.c, 0, out.c_str(), 0), TAMREL_OK) << LastMessage();
  // The climbing path is cut to its last component, so the file lands inside out as evil.txt.
  EXPECT_EQ(tamrel::test::ReadFileBytes(out / "evil.txt"), "bare name only");
  EXPECT_EQ(tamrel_container_extract(h.c, 1, out.c_str(), 0), TAMREL_ERROR_REFUSED_NAME);
  EXPECT_EQ(LastKind(), "refused-name");
  // The control character is written as \x07 in the message. The entry is refused, and the
  // container stays usable.
  EXPECT_EQ(LastMessage(), "Error creating bell\\x07.txt: not a valid file name.");
  // An existing file is kept unless TAMREL_EXTRACT_OVERWRITE is passed.
  EXPECT_EQ(tamrel_container_extract(h.c, 2, out.c_str(), 0), TAMREL_ERROR_EXISTS);
  EXPECT_EQ(LastMessage(), "plain.txt already exists.  Not overwritten.");
  EXPECT_EQ(tamrel::test::ReadFileBytes(out / "plain.txt"), "old content");
  EXPECT_EQ(tamrel_container_extract(h.c, 2, out.c_str(), TAMREL_EXTRACT_OVERWRITE), TAMREL_OK);
  EXPECT_EQ(tamrel::test::ReadFileBytes(out / "plain.txt"), "new content");
  EXPECT_EQ(tamrel::test::EntryNames(out), (std::vector<std::string>{"evil.txt", "plain.txt"}));
  // The temporary directory holds only out, so nothing was written next to it.
  EXPECT_EQ(tamrel::test::EntryNames(dir.path()), (std::vector<std::string>{"out"}));

  // A name that can be no file name is damage: the container closes, and says so afterwards.
  EXPECT_EQ(tamrel_container_extract(h.c, 3, out.c_str(), 0), TAMREL_ERROR_DAMAGED);
  EXPECT_EQ(LastMessage(), "Error creating ..: not a valid file name.");
  // Entry 2 extracted fine before, but after the damage even a test of it fails: the container as
  // a whole has closed.
  EXPECT_EQ(tamrel_container_test(h.c, 2), TAMREL_ERROR_DAMAGED);
  EXPECT_EQ(tamrel::test::EntryNames(out), (std::vector<std::string>{"evil.txt", "plain.txt"}));
}

TEST(Capi, ExtractToDescriptorAndMisuse) {
  TempDir dir;
  const ContainerOptions o = Box();
  const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  Handle h;
  ASSERT_EQ(tamrel_container_open_memory(&h.c, bytes.data(), bytes.size(), nullptr), TAMREL_OK);
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "secret"), TAMREL_OK);
  ASSERT_EQ(tamrel_container_unlock_password(h.c, "anything"), TAMREL_OK);  // unlocked stays unlocked

  // The target file is created by the test. extract_fd only writes into the descriptor, and the
  // test closes it.
  const int fd = ::open((dir / "copy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tamrel_container_extract_fd(h.c, 1, fd), TAMREL_OK) << LastMessage();
  ::close(fd);
  EXPECT_EQ(Bytes(tamrel::test::ReadFileBytes(dir / "copy")), o.files[1].content);

  // One reader at a time; runs wait for it; a reader outliving its container fails cleanly.
  tamrel_reader* r = nullptr;
  ASSERT_EQ(tamrel_reader_open(&r, h.c, 0), TAMREL_OK);
  tamrel_reader* second = nullptr;
  // While a reader is open, a second reader and a test of an entry are both refused as usage
  // errors.
  EXPECT_EQ(tamrel_reader_open(&second, h.c, 1), TAMREL_ERROR_USAGE);
  EXPECT_EQ(tamrel_container_test(h.c, 1), TAMREL_ERROR_USAGE);
  EXPECT_EQ(LastKind(), "usage");
  // Frees the container while its reader is still open.
  tamrel_container_free(h.c);
  h.c = nullptr;
  char buffer[16];
  std::size_t got = 99;
  // A read on a reader whose container is gone fails as a usage error and sets got to 0.
  EXPECT_EQ(tamrel_reader_read(r, buffer, sizeof buffer, &got), TAMREL_ERROR_USAGE);
  EXPECT_EQ(got, 0u);
  tamrel_reader_free(r);

  tamrel_entry_info entry = TAMREL_ENTRY_INFO_INIT;
  // A null container handle is a usage error rather than a crash, and so is a null handle pointer
  // for open.
  EXPECT_EQ(tamrel_container_entry(nullptr, 0, &entry), TAMREL_ERROR_USAGE);
  EXPECT_EQ(tamrel_container_open(nullptr, "x"), TAMREL_ERROR_USAGE);
  EXPECT_STREQ(tamrel_status_kind(TAMREL_ERROR_CRC_FAILURE), "crc-failure");
  // An unknown status code maps to the kind "internal".
  EXPECT_STREQ(tamrel_status_kind(12345), "internal");
  EXPECT_EQ(tamrel_version_number(), 10000);
  EXPECT_STREQ(tamrel_version(), "1.0.0");
}

}  // namespace
