// SPDX-License-Identifier: GPL-3.0-or-later
// EntryReader over forged containers: the plaintext of stored and LZSS files pulled in pieces of
// every size, the CRC-32 verdict as the status of the read that ends a file, and containers
// damaged between listing and reading, which end in an error kind and never in a crash; and
// the listing that waits for the session key (ListAfterKey).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/DecryptFlow.h"
#include "container/EntryReader.h"
#include "container/SessionKeyRecovery.h"
#include "forge/ContainerForge.h"

namespace tamrel::container {
namespace {

using forge::ContainerOptions;
using forge::ForgeFile;
using test::TempDir;

constexpr const char* kPassword = "pw";

ForgeFile File(std::string name, std::vector<std::uint8_t> content, std::uint8_t method) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "SHORT.TXT";
  f.content = std::move(content);
  f.method = method;
  return f;
}

std::vector<std::uint8_t> Text(std::size_t n, std::uint64_t seed) {
  const std::string text = forge::PseudoRandomText(n, seed);
  return {text.begin(), text.end()};
}

// Repeats, so that LZSS references reach across pieces and reads.
std::vector<std::uint8_t> Repetitive(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>("abcabcabd-xyz\n"[i % 14] + (i / 5000));
  return out;
}

ContainerOptions Box(std::vector<ForgeFile> files) {
  ContainerOptions o;
  o.formatCode = 7;
  o.password = kPassword;
  o.files = std::move(files);
  return o;
}

// A container opened from a file and unlocked, as a program that supplies the password would.
struct Opened {
  TempDir dir;
  app::SettingsState settings;
  test::ScriptedInteraction ui;
  test::ScriptedContainerDialogs dialogs;
  app::TextBuffer editor;
  DecryptFlow page{settings, ui, dialogs, editor};
  forge::ForgedContainer forged;

  std::filesystem::path Path() const { return dir / "box.tmr"; }

  // Writes and opens the container; the listing of encrypted headers waits for the key.
  app::Status Open(const ContainerOptions& options) {
    forged = forge::ForgeContainer(options);
    forge::WriteBinaryFile(Path(), forged);
    page.SetListingWaitsForKey(true);
    ContainerInput input;
    input.path = Path();
    return page.OpenContainerInput(input);
  }

  app::Status Unlock(const std::string& password = kPassword) {
    dialogs.passwords.push_back(password);
    return RecoverSessionKey(*page.Open(), page.KeyRequest(), ui, dialogs);
  }

  // Changes bytes of the container file in place, as another program might after the listing.
  void Overwrite(std::uint64_t offset, const std::string& bytes) {
    std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good());
  }
};

// Every byte of a file in reads of `chunk`; the result of the read that ended it, and the
// result of one more read after that.
struct Drained {
  std::vector<std::uint8_t> bytes;
  app::Result<std::size_t> end = std::size_t{0};
  app::Result<std::size_t> again = std::size_t{0};
};

Drained Drain(EntryReader& reader, std::size_t chunk) {
  Drained d;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    d.end = reader.Read(buffer.data(), buffer.size());
    if (!d.end || *d.end == 0) break;
    EXPECT_LE(*d.end, chunk);
    d.bytes.insert(d.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*d.end));
  }
  d.again = reader.Read(buffer.data(), buffer.size());
  return d;
}

TEST(EntryReader, StreamsTheContentOfStoredAndLzssFilesInReadsOfAnySize) {
  // Pieces of the cipher source are 8192 bytes: sizes on both sides of one and several.
  const std::size_t sizes[] = {0, 1, 8191, 8192, 8193, 3 * 8192 + 5};
  std::vector<ForgeFile> files;
  for (const std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}})
    for (const std::size_t size : sizes)
      files.push_back(
          File("f" + std::to_string(files.size()), method == 0 ? Text(size, size + 1) : Repetitive(size), method));
  Opened box;
  ASSERT_TRUE(box.Open(Box(files)));
  ASSERT_TRUE(box.Unlock());
  Container& c = *box.page.Open();
  ASSERT_EQ(c.files.size(), files.size());

  for (std::size_t row = 0; row < files.size(); ++row) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{8192}, std::size_t{100000}}) {
      SCOPED_TRACE("file " + std::to_string(row) + " of " + std::to_string(files[row].content.size()) +
                   " bytes, method " + std::to_string(files[row].method) + ", reads of " + std::to_string(chunk));
      if (chunk == 1 && files[row].content.size() > 9000) continue;  // byte by byte only where it is quick
      auto reader = EntryReader::Open(c, row);
      ASSERT_TRUE(reader) << reader.error().message;
      EXPECT_EQ((*reader)->Header().method, files[row].method);
      const Drained d = Drain(**reader, chunk);
      ASSERT_TRUE(d.end) << d.end.error().message;
      EXPECT_TRUE(d.bytes == files[row].content);
      ASSERT_TRUE(d.again);
      EXPECT_EQ(*d.again, 0u);
      EXPECT_EQ((*reader)->Crc(), box.forged.files[row].crc);
    }
  }
}

TEST(EntryReader, ACrcMismatchIsTheResultOfTheFinalReadAfterEveryByte) {
  for (const std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(method);
    ForgeFile bad = File("bad.txt", Repetitive(20000), method);
    bad.damage.badCrc = true;
    Opened box;
    ASSERT_TRUE(box.Open(Box({bad})));
    ASSERT_TRUE(box.Unlock());
    auto reader = EntryReader::Open(*box.page.Open(), 0);
    ASSERT_TRUE(reader);
    const Drained d = Drain(**reader, 3000);
    EXPECT_TRUE(d.bytes == bad.content);
    ASSERT_FALSE(d.end);
    EXPECT_EQ(d.end.error().code, app::ErrorCode::CrcMismatch);
    EXPECT_EQ(d.end.error().message, "CRC-32 failure for bad.txt");
    ASSERT_FALSE(d.again);
    EXPECT_EQ(d.again.error().code, app::ErrorCode::CrcMismatch);
  }
}

// Damage the listing could not see: the file changed after it, or a method no reader knows.
struct DamageCase {
  const char* name;
  std::uint8_t method;
  void (*forgeDamage)(ForgeFile&);
  void (*fileDamage)(Opened&);  // after the listing
  bool opens;                   // EntryReader::Open succeeds; the reads then fail
  app::ErrorCode code;
  const char* message;
};

std::uint64_t HeaderOffset(const Opened& box) { return box.forged.files[0].binaryOffset; }

void Truncate(Opened& box, std::uint64_t size) { std::filesystem::resize_file(box.Path(), size); }

const DamageCase kDamage[] = {
    {"magic_changed_after_listing", 1, [](ForgeFile&) {},
     [](Opened& box) { box.Overwrite(HeaderOffset(box) + 2, "X"); }, false, app::ErrorCode::Corrupt,
     "File has a corrupted local header"},
    {"cut_inside_the_local_header", 1, [](ForgeFile&) {}, [](Opened& box) { Truncate(box, HeaderOffset(box) + 20); },
     false, app::ErrorCode::Truncated, "Unexpected end of file reached."},
    {"cut_inside_stored_data", 0, [](ForgeFile&) {},
     [](Opened& box) { Truncate(box, std::filesystem::file_size(box.Path()) - 9000); }, true, app::ErrorCode::Truncated,
     "Unexpected end of file reached."},
    {"cut_inside_lzss_data", 1, [](ForgeFile&) {},
     [](Opened& box) { Truncate(box, std::filesystem::file_size(box.Path()) - 100); }, true, app::ErrorCode::Truncated,
     "Unexpected end of file reached."},
    {"lzss_data_scrambled", 1, [](ForgeFile&) {},
     [](Opened& box) { box.Overwrite(HeaderOffset(box) + 200, std::string(64, '\x5A')); }, true,
     app::ErrorCode::CrcMismatch, "CRC-32 failure for data.txt"},
    {"unknown_method", 1, [](ForgeFile& f) { f.damage.methodByte = 7; }, [](Opened&) {}, false,
     app::ErrorCode::UnsupportedFormat, "Unknown compression method for data.txt"},
};

void PrintTo(const DamageCase& k, std::ostream* os) { *os << k.name; }

class EntryReaderDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(EntryReaderDamage, EndsInItsErrorKind) {
  const DamageCase& k = GetParam();
  ForgeFile file = File("data.txt", k.method == 0 ? Text(30000, 4) : Repetitive(30000), k.method);
  k.forgeDamage(file);
  Opened box;
  ASSERT_TRUE(box.Open(Box({file})));
  ASSERT_TRUE(box.Unlock());
  k.fileDamage(box);
  auto reader = EntryReader::Open(*box.page.Open(), 0);
  app::Error error;
  if (k.opens) {
    ASSERT_TRUE(reader) << reader.error().message;
    const Drained d = Drain(**reader, 5000);
    ASSERT_FALSE(d.end);
    error = d.end.error();
    ASSERT_FALSE(d.again);
    EXPECT_EQ(d.again.error().code, k.code);
  } else {
    ASSERT_FALSE(reader);
    error = reader.error();
  }
  EXPECT_EQ(error.code, k.code);
  EXPECT_EQ(error.message, k.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryReaderDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the listing that waits for the session key ------------------------------------------

struct WaitCase {
  const char* name;
  bool headersEncrypted;
  bool unlockFirst;
  bool cutInSecondHeader;  // the container ends inside the second file's local header
  bool waits;              // ListingWaits after opening
  bool lists;              // ListAfterKey succeeds
  std::size_t listed;      // files listed in the end
  const char* error;       // ListAfterKey's message when it fails; "" for none
};

const WaitCase kWaits[] = {
    {"plain_headers_list_at_once", false, true, false, false, false, 2, "no listing waits for a session key"},
    {"encrypted_headers_wait_for_the_key", true, true, false, true, true, 2, ""},
    {"no_listing_before_the_key", true, false, false, true, false, 0, "no listing waits for a session key"},
    {"a_listing_cut_short_keeps_what_it_read", true, true, true, true, true, 1, ""},
};

void PrintTo(const WaitCase& k, std::ostream* os) { *os << k.name; }

class ListAfterKey : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ListAfterKey, ListsOnceTheKeyIsReady) {
  const WaitCase& k = GetParam();
  ContainerOptions o = Box({File("one.txt", Text(3000, 1), 0), File("two.txt", Text(100, 2), 0)});
  o.headersEncrypted = k.headersEncrypted;
  Opened box;
  box.ui.lenient = true;  // the error a failed listing shows is checked below
  box.forged = forge::ForgeContainer(o);
  std::vector<std::uint8_t> bytes = box.forged.binary;
  if (k.cutInSecondHeader) bytes.resize(box.forged.files[1].binaryOffset + 12);
  test::WriteFileBytes(box.Path(), std::string(bytes.begin(), bytes.end()));
  box.page.SetListingWaitsForKey(true);
  ContainerInput input;
  input.path = box.Path();
  ASSERT_TRUE(box.page.OpenContainerInput(input));
  EXPECT_EQ(box.page.ListingWaits(), k.waits);
  if (k.waits) {
    EXPECT_TRUE(box.page.Open()->files.empty());  // nothing was asked and nothing listed
  }
  if (k.unlockFirst) {
    ASSERT_TRUE(box.Unlock());
  }

  const app::Status listed = box.page.ListAfterKey();
  EXPECT_EQ(static_cast<bool>(listed), k.lists);
  if (!listed) {
    EXPECT_EQ(listed.error().message, k.error);
  }
  const Container& c = *box.page.Open();
  EXPECT_EQ(c.files.size(), k.listed);
  EXPECT_EQ(c.statedFileCount, 2u);
  EXPECT_EQ(c.listingStop.has_value(), k.listed < 2 && k.lists);
  EXPECT_EQ(box.page.ListingWaits(), k.waits && !k.lists);
  for (const std::string& line : box.ui.log) EXPECT_EQ(line.rfind("Information: ", 0), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListAfterKey, ::testing::ValuesIn(kWaits),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tamrel::container
