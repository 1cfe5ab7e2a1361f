// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the fuzz targets with the test writer: OUT/<target>/<case> for
// every target, small well-formed inputs (and a few near misses) from which the fuzzer starts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "FuzzKeys.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/LzssEncoder.h"
#include "forge/Signer.h"
#include "keys/KeyBlocks.h"

namespace {

using namespace tamrel;
using Bytes = std::vector<std::uint8_t>;

// The output root, set by main before any seeds are written.
std::filesystem::path g_out;

// The target's directory is made on demand. A failed write throws, and main reports the error and
// exits with 1.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = g_out / target;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

// The flags byte in front of a target's input.
std::string Flag(int flags) { return std::string(1, static_cast<char>(flags)); }

// Plain byte-for-byte conversions between strings and byte vectors.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A linear congruential sequence keeping the top byte of each state, so a seed always gives the
// same bytes. With seed 1 the first state is 1103527590, whose top byte is 65.
Bytes Noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// CR LF lines with repeated words, a tab and one line longer than 80 characters.
const std::string kLetter =
    "Dear reader,\r\nthis letter repeats itself: it repeats, it repeats, it repeats.\r\n"
    "\tIndented by a tab, and a line that is long enough to be wrapped at column eighty by the word wrap rule.\r\n";

// Every file gets the same short name; method is passed through, 1 for the letter and 0 for the
// noise in SmallBox.
forge::ForgeFile File(const std::string& name, Bytes content, std::uint8_t method) {
  forge::ForgeFile f;
  f.longName = name;
  f.shortName = "SHORT.TXT";
  f.content = std::move(content);
  f.method = method;
  return f;
}

// The code serves as format code, seed and noise seed alike, so each code gives its own box, the
// same on every run.
forge::ContainerOptions SmallBox(std::uint8_t code) {
  forge::ContainerOptions o;
  o.formatCode = code;
  o.seed = code;
  o.password = "pw";
  o.files = {File("letter.txt", ToBytes(kLetter), 1), File("noise.bin", Noise(100, code), 0)};
  return o;
}

// An empty input, the letter, long runs of one byte, and noise encoded with maxChain 0.
void LzssSeeds() {
  Write("fuzz_lzss", "empty", "");
  Write("fuzz_lzss", "letter", Text(forge::LzssEncode(ToBytes(kLetter))));
  Write("fuzz_lzss", "runs", Text(forge::LzssEncode(ToBytes(std::string(600, 'a') + std::string(300, '\0')))));
  Write("fuzz_lzss", "literals", Text(forge::LzssEncode(Noise(300, 1), {.maxChain = 0})));
}

// Flags byte, four bytes seeding the reads, then the content (see fuzz_armor.cpp).
std::string ArmorInput(std::uint8_t flags, std::uint32_t seed, const std::string& content) {
  std::string input(1, static_cast<char>(flags));
  // The seed goes in low byte first, as fuzz_armor rebuilds it from data[1] to data[4]; seed 3
  // gives 03 00 00 00.
  for (int i = 0; i < 4; ++i) input += static_cast<char>(seed >> (8 * i));
  return input + content;
}

// One set of options is changed step by step. A binary box, then armor with a preamble, then CR LF
// armor split before file 1's armor line and the line after it, with preambles for the later
// parts.
void ArmorSeeds() {
  forge::ContainerOptions o = SmallBox(7);
  const forge::ForgedContainer binary = forge::ForgeContainer(o);
  o.form = forge::ContainerForm::Armor;
  o.armor.preamble = {"From: someone", ""};
  const forge::ForgedContainer armor = forge::ForgeContainer(o);
  o.armor.crlf = true;
  o.armor.splitBefore = {armor.files[1].armorLine, armor.files[1].armorLine + 1};
  o.armor.partPreambles = {{"Part two"}, {}};
  const forge::ForgedContainer split = forge::ForgeContainer(o);
  std::string parts;
  // The separator goes only between parts, as fuzz_armor's SplitParts expects, and it keeps at
  // most 8 parts.
  for (std::size_t k = 1; k <= split.parts.size(); ++k) parts += (k > 1 ? "<<part>>" : "") + split.ArmorText(k);

  // In fuzz_armor, flag 1 reads from a text buffer, 2 reads split parts from files, and 4 reads
  // through a pipe. The same binary and armor are used both ways.
  Write("fuzz_armor", "binary", ArmorInput(0, 1, Text(binary.binary)));
  Write("fuzz_armor", "armor-file", ArmorInput(0, 2, armor.ArmorText()));
  Write("fuzz_armor", "armor-text", ArmorInput(1, 3, armor.ArmorText()));
  Write("fuzz_armor", "split-file", ArmorInput(2, 4, parts));
  Write("fuzz_armor", "binary-pipe", ArmorInput(4, 5, Text(binary.binary)));
  Write("fuzz_armor", "armor-pipe", ArmorInput(4, 6, armor.ArmorText()));
}

// WriteKeyRingFile writes to a path, so each ring goes through a temporary file under the output
// root and is read back. That file is removed at the end.
void KeyRingSeeds() {
  std::vector<keys::TPubKeyRecord> records = {forge::SyntheticRecord("Ann Lee <alee@example.org>", 0, 0xA1),
                                              forge::SyntheticRecord("Bob", 1, 0xB2),
                                              forge::SyntheticRecord("Carl Zed <cz>", 2, 0xC3)};
  const std::filesystem::path scratch = g_out / "ring.tmp";
  auto ring = [&](const std::vector<keys::TPubKeyRecord>& rs) {
    forge::WriteKeyRingFile(scratch, rs);
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Write("fuzz_keyring", "empty-ring", ring({}));
  Write("fuzz_keyring", "one-key", ring({records[0]}));
  // All three records, followed by 100 bytes that belong to no record.
  Write("fuzz_keyring", "three-keys-and-a-tail", ring(records) + std::string(100, 'x'));
  std::filesystem::remove(scratch);
}

void SettingsSeeds() {
  Write("fuzz_settings", "full",
        "[Tamrel Options]\r\nDirStart=false\r\nLastDir=\r\nKeyDir=/home/ann/keys\r\nSaveOptions=true\r\n"
        "DefaultKeyRing=/home/ann/keys/ring.tpk\r\nDefaultKeyID=+0000002F\r\nDecryptSource=1\r\n"
        "DecryptTarget=7\r\nSignature=-3\r\n");
  // A comment line, another section with the same key, the section name in other case and padded,
  // spaces around key and value, a quoted value, and LF line ends.
  Write("fuzz_settings", "other-sections",
        "; comment\n[Other]\nKeyDir=elsewhere\n\n[ tamrel options ]\n  keydir = \"quoted dir\" \nSaveOptions=TRUE\n");
}

void TextSeeds() {
  Write("fuzz_text", "letter", kLetter);
  Write("fuzz_text", "lf-only", "one\ntwo\nthree\n");
  // Fourteen tab-separated fields, a run of 85 hyphens, a hyphenated word before 70 letters, a
  // line of spaces, and text after the \x1A byte.
  Write("fuzz_text", "tabs-and-hyphens",
        "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\r\n" + std::string(85, '-') + "\r\nwell-known-hyphen-" +
            std::string(70, 'x') + "\r\n   \r\n\x1A after the end");
  // Words of 200 and 90 characters, both longer than a line of 80.
  Write("fuzz_text", "long-words", std::string(200, 'w') + " " + std::string(90, 'v') + "\r\n");
}

// The key is forged here with its own seed, not taken from the fixed ring. Seeds 5 and 6 keep the
// signatures the same on every run.
void SignatureSeeds() {
  const forge::ForgedKey key = forge::ForgeKey("Sam Signer <sam@x>", 0, 0x5161, "signer pw", {2099, 1, 1}, 3);
  const std::vector<std::string> lines = {"First line of the message.", "", "\tThird line, after a tab."};
  const std::string clear = forge::JoinLines(forge::ClearSign(key, lines, 5));
  const std::string detached = forge::JoinLines(forge::DetachedSignature(key, "document bytes", 6));
  Write("fuzz_signature_text", "clear-from-file", std::string(1, '\1') + "Header line\r\n" + clear);
  Write("fuzz_signature_text", "clear-from-clipboard", std::string(1, '\0') + clear);
  Write("fuzz_signature_text", "detached", std::string(1, '\1') + detached);
  // The whole clear-signed text twice in a row.
  Write("fuzz_signature_text", "two-blocks", std::string(1, '\0') + clear + clear);
}

// Flags byte, files byte, then the container or its parts (see fuzz_container.cpp).
std::string ContainerInput(std::uint8_t flags, const forge::ForgedContainer& c, std::uint8_t files = 0x80) {
  // The flags byte, then the files byte (0x80 unless given). A binary container follows as it is;
  // armor parts are joined by the separator.
  std::string input{static_cast<char>(flags), static_cast<char>(files)};
  if (c.form == forge::ContainerForm::Binary) return input + Text(c.binary);
  for (std::size_t k = 1; k <= c.parts.size(); ++k) input += (k > 1 ? "<<part>>" : "") + c.ArmorText(k);
  return input;
}

// Each private case builds SmallBox from its code, with the first container password, the form and
// the header encryption the case sets.
void ContainerSeeds() {
  const auto& keys = fuzz::FuzzKeys();
  struct Case {
    const char* name;
    std::uint8_t flags;  // source, target, password, trustees
    std::uint8_t code;
    forge::ContainerForm form;
    bool encryptedHeaders;
  };
  const Case privateCases[] = {
      {"private-blowfish-binary", 0x00, 7, forge::ContainerForm::Binary, false},
      {"private-cascade-armor-to-editor", 0x04, 8, forge::ContainerForm::Armor, true},
      {"private-pc1-from-editor", 0x01, 5, forge::ContainerForm::Armor, false},
      {"private-pc1-variant-clipboard", 0x02 | 0x08, 3, forge::ContainerForm::Armor, false},
      {"private-blowfish-variant-binary", 0x00, 4, forge::ContainerForm::Binary, true},
      {"private-cast-binary", 0x00, 6, forge::ContainerForm::Binary, false},
  };
  for (const Case& c : privateCases) {
    forge::ContainerOptions o = SmallBox(c.code);
    o.password = fuzz::ContainerPasswords().front();
    o.form = c.form;
    o.headersEncrypted = c.encryptedHeaders;
    Write("fuzz_container", c.name, ContainerInput(c.flags, forge::ForgeContainer(o)));
  }

  // Public-key form: Rita as recipient, Trudy and Tom as trustees (2 of 2), signed by Sam.
  forge::ContainerOptions o = SmallBox(11);
  o.recipients = {keys[fuzz::kRecipient].key.record};
  o.trustees = {keys[fuzz::kFirstTrustee].key.record, keys[fuzz::kFirstTrustee + 1].key.record};
  o.threshold = 2;
  std::string plaintext;
  // The signed bytes are the contents of all files joined in order, with nothing between them.
  for (const forge::ForgeFile& f : o.files) plaintext += Text(f.content);
  const forge::SignaturePair pair = forge::SignBytes(keys[fuzz::kSigner].key, plaintext, 9);
  const keys::TPubKeyRecord& signer = keys[fuzz::kSigner].key.record;
  // The signature names the signer's key size and ID from its record, so a reader can find the key
  // in the fixed ring.
  o.signature = forge::ForgeSignature{signer.KeySize(), signer.KeyID(), pair.r, pair.s};
  Write("fuzz_container", "public-signed-binary", ContainerInput(0x00, forge::ForgeContainer(o)));
  // The same container under other flags and files bytes: 0xC0 for files, then flags 0x0C and
  // 0x40.
  Write("fuzz_container", "public-signed-binary-piped", ContainerInput(0x00, forge::ForgeContainer(o), 0xC0));
  Write("fuzz_container", "public-signed-binary-tested", ContainerInput(0x0C, forge::ForgeContainer(o)));
  Write("fuzz_container", "public-trustees-binary", ContainerInput(0x40, forge::ForgeContainer(o)));
  o.formatCode = 12;
  o.form = forge::ContainerForm::Armor;
  // Forged once whole only to learn where file 1's armor starts, then again split there.
  const forge::ForgedContainer whole = forge::ForgeContainer(o);
  o.armor.splitBefore = {whole.files[1].armorLine};
  Write("fuzz_container", "public-split-armor", ContainerInput(0x03, forge::ForgeContainer(o)));
  // Recipients, trustees and threshold carry over; the armor settings are cleared and the
  // signature dropped before the binary form with encrypted headers.
  o.formatCode = 9;
  o.form = forge::ContainerForm::Binary;
  o.armor = {};
  o.signature.reset();
  o.headersEncrypted = true;
  Write("fuzz_container", "public-pc1-encrypted-headers", ContainerInput(0x00, forge::ForgeContainer(o)));
}

// Each record's block is preceded by an empty CR LF line.
std::string KeyBlockText(const std::vector<keys::TPubKeyRecord>& records) {
  std::string text;
  for (const keys::TPubKeyRecord& record : records) {
    text += "\r\n";
    const auto lines = keys::KeyBlockLines(record);
    for (const std::string& line : *lines) text += line + "\r\n";
  }
  return text;
}

void KeyImportSeeds() {
  const auto& keys = fuzz::FuzzKeys();
  // Two more keys of sizes 1 and 2, with seeds of their own, so three key sizes appear together.
  const keys::TPubKeyRecord bigger = forge::ForgeKey("Bea Bigger <bea@x>", 1, 0xBEA, "bea", {2030, 2, 28}, 21).record;
  const keys::TPubKeyRecord biggest = forge::ForgeKey("Bo Biggest", 2, 0xB0, "bo", {2031, 3, 9}, 22).record;
  Write("fuzz_key_import", "one-key", KeyBlockText({keys[fuzz::kRecipient].key.record}));
  Write("fuzz_key_import", "three-sizes",
        "Some text before.\r\n" + KeyBlockText({keys[1].key.record, bigger, biggest}));
  Write("fuzz_key_import", "two-keys",
        KeyBlockText({keys[fuzz::kFirstTrustee].key.record, keys[fuzz::kFirstTrustee + 1].key.record}));
  std::string lower = KeyBlockText({keys[fuzz::kSigner].key.record});
  // Only the first occurrence of each marker is lowered, by byte and in place.
  for (const char* upper : {"Begin TmrKey30", "End TmrKey"}) {
    const std::size_t at = lower.find(upper);
    for (std::size_t i = at; i < at + std::string(upper).size(); ++i)
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  }
  Write("fuzz_key_import", "lower-case", lower);
}

// The same clear-signed text, with a header line in front, goes under four flag values; the
// detached signature is over fixed document bytes.
void VerifySeeds() {
  const forge::ForgedKey& signer = fuzz::FuzzKeys()[fuzz::kSigner].key;
  const std::vector<std::string> lines = {"A message of two lines,", "    the second indented."};
  const std::string clear = "Received: somewhere\r\n" + forge::JoinLines(forge::ClearSign(signer, lines, 7));
  Write("fuzz_verify", "clear-signed-file", Flag(0) + clear);
  Write("fuzz_verify", "clear-signed-editor", Flag(1) + clear);
  Write("fuzz_verify", "clear-signed-clipboard", Flag(2) + clear);
  Write("fuzz_verify", "clear-signed-other-key", Flag(4) + clear);
  Write("fuzz_verify", "detached", Flag(0) + forge::JoinLines(forge::DetachedSignature(signer, "document bytes", 8)));
}

}  // namespace

// Exit code 2 means wrong usage and 1 a thrown error. Seeds already written by then stay in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds OUTPUT_DIRECTORY\n";
    return 2;
  }
  g_out = argv[1];
  try {
    LzssSeeds();
    ArmorSeeds();
    KeyRingSeeds();
    SettingsSeeds();
    TextSeeds();
    SignatureSeeds();
    ContainerSeeds();
    KeyImportSeeds();
    VerifySeeds();
  } catch (const std::exception& e) {
    std::cerr << "fuzz_make_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
