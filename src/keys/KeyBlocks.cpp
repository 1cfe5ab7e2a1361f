// SPDX-License-Identifier: GPL-3.0-or-later
// Public key text blocks: export and import.
#include "keys/KeyBlocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>

#include "app/DateText.h"
#include "crypto/BigPower.h"
#include "crypto/ByteOrder.h"
#include "crypto/Pow2ModWorkers.h"
#include "crypto/Prime.h"
#include "crypto/Radix64.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {

namespace {

// One body line's 64 Radix64 characters decode to these 48 bytes.
constexpr std::size_t kWindowBytes = crypto::kRadix64LineBytes;  // one body line: 48 bytes
// Three date bytes, a 2-byte counter and the 20 bytes of Q; Y starts at byte 25 of the first body
// line.
constexpr std::size_t kHeadBytes = 25;                           // date, counter, Q

// Only the first count characters are uppercased, which makes the marker tests case-insensitive; a
// shorter text gives a shorter string and so never matches.
std::string Upper(std::string_view text, std::size_t count) {
  std::string out(text.substr(0, std::min(count, text.size())));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The body stream: date, counter, Q, the significant bytes of Y, CRC; padded to whole groups.
std::vector<std::uint8_t> BodyStream(const TPubKeyRecord& record) {
  // Y takes four bytes per word. Example: 16 words give 25 + 64 + 4 = 93 bytes, already a multiple
  // of three; 32 words give 157, padded with zeros to 159.
  const std::size_t yBytes = std::size_t{record.Words()} * 4;
  std::vector<std::uint8_t> body(kHeadBytes + yBytes + 4, 0);
  const std::uint16_t year = record.ExpYear();
  // The year takes 12 bits: eight in byte 0 and four in the high half of byte 1, beside the month.
  // Year 2030 (0x7EE) gives 0x7E, then 0xE0 plus the month. KeyBlockLines refuses years above 4095
  // before this is reached.
  body[0] = static_cast<std::uint8_t>(year >> 4);
  body[1] = static_cast<std::uint8_t>(((year & 0x0F) << 4) | (record.ExpMonth() & 0x0F));
  body[2] = record.ExpDay();
  crypto::Store16Le(&body[3], record.Counter());
  const auto q = record.Q();
  std::copy(q.begin(), q.end(), body.begin() + 5);
  const crypto::BigNum y = record.Y();
  for (std::size_t w = 0; w < record.Words(); ++w) crypto::Store32Le(&body[kHeadBytes + 4 * w], y[w]);
  crypto::Store32Le(&body[kHeadBytes + yBytes], record.CRC());
  // Padding to a multiple of three lets the encoder work in whole three-byte groups.
  body.resize((body.size() + 2) / 3 * 3, 0);
  return body;
}

// Reads the body of a block line by line through a 48-byte window.
class BodyReader {
 public:
  // The line counter is held by reference, so every line this reader consumes also advances the
  // caller's position.
  BodyReader(const app::TextBuffer& text, std::size_t& line) : m_text(text), m_line(line) {}

  // Decodes the next line into the window; false when the text has no more lines.
  bool NextLine() {
    // Lines are numbered from 1. The counter holds the last line read and is increased before
    // reading.
    if (m_line >= m_text.WrappedLineCount()) return false;
    ++m_line;
    const std::string content = m_text.WrappedLine(m_line);
    // Only the first 64 characters count; anything after them on the line is ignored.
    crypto::Radix64Decode(std::string_view(content).substr(0, std::min<std::size_t>(content.size(), 64)),
                          m_window.data(), m_window.size());
    m_position = 0;
    return true;
  }

  // The next count bytes, refilling the window from the next line when it is used up.
  bool Take(std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // A used-up window is refilled before the next byte, so a field may span two body lines. On
      // false, the bytes already taken stay in out.
      if (m_position == kWindowBytes && !NextLine()) return false;
      out[i] = m_window[m_position++];
    }
    return true;
  }

  // Exposes the raw window so the head can be read in place; Skip then moves past it.
  const std::array<std::uint8_t, kWindowBytes>& Window() const { return m_window; }
  void Skip(std::size_t count) { m_position += count; }

 private:
  const app::TextBuffer& m_text;
  std::size_t& m_line;
  std::array<std::uint8_t, kWindowBytes> m_window{};
  // Starting at the end makes the first Take load a line; ImportBlocks calls NextLine first
  // instead, so that it can read the head.
  std::size_t m_position = kWindowBytes;
};

// LookAhead and the import both derive the prime this way, so a job queued ahead computes with the
// same X and P that Compute later asks for.
crypto::Prime DerivePrime(const std::array<std::uint8_t, 20>& q, std::uint16_t counter, std::size_t words) {
  crypto::Prime prime;
  prime.PrimeQ = q;
  prime.PrimeCounter = counter;
  prime.HashExpand(words - 5);
  prime.AddCounter();
  prime.FormPrime(words);
  return prime;
}

// The generators of the blocks further on are computed on the other cores while the import
// goes through the text in order; each key's steps are then replayed on its own progress
// window, so the user sees what computing it there and then would show.
class Generators {
 public:
  explicit Generators(const app::TextBuffer& text) : m_text(text) {}
  Generators(const Generators&) = delete;
  Generators& operator=(const Generators&) = delete;
  // Jobs still queued or running are cancelled so that none outlives the import.
  ~Generators() {
    for (const auto& entry : m_jobs) entry.second->Cancel();
  }

  // Queues the blocks whose first lines come after `line`, up to kAhead of them.
  void LookAhead(std::size_t line) {
    const std::size_t lineCount = m_text.WrappedLineCount();
    // Blocks passed over (dropped, or read as another block's last line) need no generator.
    const auto passed = m_jobs.upper_bound(line);
    for (auto it = m_jobs.begin(); it != passed; ++it) it->second->Cancel();
    m_jobs.erase(m_jobs.begin(), passed);
    // m_scanned ensures each line is scanned at most once, and no more than kAhead jobs are
    // pending at a time.
    for (std::size_t b = std::max(m_scanned, line) + 1; b <= lineCount && m_jobs.size() < kAhead; ++b) {
      m_scanned = b;
      const std::string first = m_text.WrappedLine(b);
      // The head is on line b + 2, after the first line and the user name, so a block that lacks
      // it is skipped. The size test comes before the mark at index 15 is read.
      if (Upper(first, 14) != "BEGIN TMRKEY30" || first.size() < 16 || b + 2 > lineCount) continue;
      const char mark = first[15];
      // The marks '-', '+' and '*' give 16, 32 and 48 words, matching the import's key sizes 0, 1
      // and 2.
      const std::size_t words = mark == '-' ? 16 : mark == '+' ? 32 : mark == '*' ? 48 : 0;
      if (words == 0) continue;
      const std::string body = m_text.WrappedLine(b + 2);
      std::array<std::uint8_t, kWindowBytes> head{};
      crypto::Radix64Decode(std::string_view(body).substr(0, std::min<std::size_t>(body.size(), 64)), head.data(),
                            head.size());
      std::array<std::uint8_t, 20> q{};
      std::copy_n(head.begin() + 5, q.size(), q.begin());
      // The prime is worked out from the text as it stands; a damaged head only yields a job whose
      // X and P the import will not ask for.
      const crypto::Prime prime = DerivePrime(q, crypto::Load16Le(&head[3]), words);
      m_jobs[b] = m_workers.Submit(prime.PrimeX, prime.PrimeP, words, kMeter);
    }
  }

  // g = 2^X mod P for the block whose first line is `line`, with progress and cancel.
  crypto::BigPowerStatus Compute(std::size_t line, const crypto::Prime& prime, std::size_t words,
                                 const crypto::BigPowerProgress& progress, crypto::BigNum& g) {
    std::shared_ptr<crypto::Pow2ModJob> job;
    // The job queued ahead is used only when it computes exactly this X, P and size; otherwise a
    // new job is submitted for this key.
    if (const auto found = m_jobs.find(line);
        found != m_jobs.end() && found->second->Computes(prime.PrimeX, prime.PrimeP, words, kMeter)) {
      job = found->second;
    } else {
      job = m_workers.Submit(prime.PrimeX, prime.PrimeP, words, kMeter, /*first=*/true);
    }
    // Whether the job was queued ahead or just submitted, its steps go through progress, whose
    // step result carries the cancel request.
    return job->Replay(progress, g);
  }

 private:
  static constexpr std::size_t kAhead = 8;
  static constexpr crypto::MeterSettings kMeter{true, 0, 100};

  const app::TextBuffer& m_text;
  crypto::Pow2ModWorkers m_workers;
  std::map<std::size_t, std::shared_ptr<crypto::Pow2ModJob>> m_jobs;  // by first line
  std::size_t m_scanned = 0;                                          // the last line looked at
};

}  // namespace

// The prefix is 15 characters. The import reads the character at index 15 as the size mark and the
// eight characters after it as the hex key ID, so the key ID string must supply those.
app::Result<std::vector<std::string>> KeyBlockLines(const TPubKeyRecord& record) {
  const std::string id = KeyIdString(record);
  if (!record.ValidKeySize())
    return app::Error::Make(app::ErrorCode::Corrupt, "Key " + id + " has an invalid key size and cannot be exported.");
  // The body packs the year into 12 bits, so 4095 is the highest year it can carry.
  if (record.ExpYear() > 4095)
    return app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::KeyNotExportable,
                            "Key " + id + " cannot be exported: its expiration year is above 4095.");
  std::vector<std::string> lines;
  lines.push_back("Begin TmrKey30 " + id);
  lines.push_back(record.UserName());
  const std::vector<std::uint8_t> body = BodyStream(record);
  for (std::string& line : crypto::Radix64EncodeLines(body.data(), body.size())) lines.push_back(std::move(line));
  // The import only checks that this line begins with END TMRKEY, in any case; it does not read
  // the date back.
  lines.push_back("End TmrKey " + app::DateText(record.ExpYear(), record.ExpMonth(), record.ExpDay()));
  return lines;
}

ExportOutcome ExportKeyBlocks(const std::filesystem::path& keyRing, const std::vector<std::size_t>& indexes,
                              app::TextBuffer& text, app::Interaction& ui) {
  ExportOutcome outcome;
  std::size_t& exported = outcome.exported;
  // An unreadable record stops the whole export. A record that cannot be exported is reported,
  // listed as refused and skipped.
  for (std::size_t index : indexes) {
    const auto record = ReadKeyRecord(keyRing, index);
    if (!record) {
      ui.ShowError(record.error());
      outcome.stop = record.error();
      break;
    }
    const auto lines = KeyBlockLines(*record);
    if (!lines) {
      ui.ShowError(lines.error());
      outcome.refused.push_back({KeyIdString(*record), lines.error()});
      continue;
    }
    // An empty paragraph goes before each block, the first included.
    text.AppendParagraph("");
    for (const std::string& line : *lines) text.AppendParagraph(line);
    ++exported;
  }
  // The text is marked modified only when at least one block was appended.
  if (exported > 0) {
    text.SetModified(true);
    ui.EditorChanged();
  }
  return outcome;
}

namespace {

// The steps of Import over the text; the keys accepted go into `insertion`, begun at the
// first of them.
ImportOutcome ImportBlocks(const app::TextBuffer& text, const std::filesystem::path& keyRing, std::size_t& recordCount,
                           app::Interaction& ui, const LockWait& wait, std::unique_ptr<KeyRingInsertion>& insertion) {
  ImportOutcome outcome;
  const std::size_t lineCount = text.WrappedLineCount();
  Generators generators(text);
  // Lines are numbered from 1, so j == lineCount means every line has been read.
  std::size_t j = 0;  // the last line read
  // Shows the error, records it as the reason for stopping and returns the outcome; keys already
  // added stay in insertion and are committed by ImportKeyBlocks.
  auto stop = [&](app::Error error) {
    ui.ShowError(error);
    outcome.stop = std::move(error);
    return outcome;
  };
  // A refused key is reported and listed, and the import goes on with the next block.
  auto refuse = [&](const std::string& id, app::ErrorCode code, app::MessageId message, std::string why) {
    app::Error reason = app::Error::Make(code, message, std::move(why));
    ui.ShowError(reason);
    outcome.refused.push_back({id, std::move(reason)});
  };

  while (recordCount < kMaxKeysPerRing && j < lineCount) {
    // Find the next first line of a block.
    std::string first;
    while (j < lineCount) {
      first = text.WrappedLine(++j);
      if (Upper(first, 14) == "BEGIN TMRKEY30") break;
      first.clear();
    }
    if (first.empty()) break;
    const std::size_t beginLine = j;

    TPubKeyRecord record;
    const char mark = first.size() < 16 ? '\0' : first[15];
    // A missing or unknown mark gives 3. Such a block is counted as dropped and no message is
    // shown.
    const std::uint8_t keySize = mark == '-' ? 0 : mark == '+' ? 1 : mark == '*' ? 2 : 3;
    if (keySize > 2) {
      ++outcome.dropped;
      continue;
    }
    record.SetKeySize(keySize);

    // The mark check guarantees at least 16 characters; with exactly 16, the hex is empty and the
    // import stops. Example: "0A1B2C3D" gives 0x0A1B2C3D.
    const std::string hex = first.substr(16, 8);
    std::uint32_t keyId = 0;
    bool hexOk = !hex.empty();
    for (char c : hex) {
      const int digit = HexDigit(c);
      if (digit < 0) hexOk = false;
      // An invalid digit counts as 0 here so the shift stays defined; the value is then unused
      // because hexOk is false.
      keyId = (keyId << 4) | static_cast<std::uint32_t>(std::max(digit, 0));
    }
    // A bad key ID stops the whole import, whereas a bad date or CRC only refuses that one key.
    if (!hexOk)
      return stop(app::Error::Make(
          app::ErrorCode::Corrupt, app::MessageId::KeyBlockUnreadable,
          "Key block at line " + std::to_string(beginLine) + " has an invalid key ID: \"" + hex + "\"."));
    record.SetKeyID(keyId);
    const std::string id = KeyIdString(keySize, keyId);
    // Built once, and shared by every truncation check below.
    const app::Error cutOff = app::Error::Make(
        app::ErrorCode::Truncated, app::MessageId::KeyBlockUnreadable,
        "Key block for " + id + " at line " + std::to_string(beginLine) + " is cut off by the end of the text.");

    if (j >= lineCount) return stop(cutOff);
    const std::string name = text.WrappedLine(++j);
    // The user name is cut to 64 bytes.
    record.SetUserName(std::string_view(name).substr(0, std::min<std::size_t>(name.size(), 64)));

    BodyReader body(text, j);
    if (!body.NextLine()) return stop(cutOff);
    const auto& head = body.Window();
    // The inverse of BodyStream's packing: bytes 0x7E and 0xE3 give year 0x7E * 16 + 0xE = 2030
    // and month 3.
    const int year = head[0] * 16 + (head[1] >> 4);
    const int month = head[1] & 0x0F;
    const int day = head[2];
    if (!IsExpirationDate(year, month, day)) {
      refuse(id, app::ErrorCode::Corrupt, app::MessageId::KeyBlockBadDate,
             "Key: " + id + " has invalid expiration date.");
      // The search for the next block resumes after the first body line, which is the last line
      // read.
      continue;
    }
    record.SetExpiration(static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                         static_cast<std::uint8_t>(day));
    record.SetCounter(crypto::Load16Le(&head[3]));
    std::array<std::uint8_t, 20> q{};
    std::copy_n(head.begin() + 5, q.size(), q.begin());
    record.SetQ(q);
    // Y follows the 25 head bytes in the same window.
    body.Skip(kHeadBytes);

    const std::size_t words = record.Words();
    std::array<std::uint8_t, 192> yBytes{};
    // Example: 16 words are 64 bytes, 23 from the rest of this window and 41 from the next line.
    // The buffer's 192 bytes fit 48 words, the largest size.
    if (!body.Take(yBytes.data(), words * 4)) return stop(cutOff);
    crypto::BigNum y{};
    for (std::size_t w = 0; w < words; ++w) y[w] = crypto::Load32Le(&yBytes[w * 4]);
    record.SetY(y);

    // P is derived from Q and the counter, not read from the block, and g is computed from it
    // below.
    const crypto::Prime prime = DerivePrime(q, record.Counter(), words);
    record.SetP(prime.PrimeP);
    // Cancels the jobs for blocks passed so far and queues blocks further on, keeping the current
    // block's job.
    generators.LookAhead(beginLine - 1);

    crypto::BigNum g{};
    crypto::BigPowerStatus status;
    {
      // The progress window exists only for this computation and closes before the result is
      // handled.
      auto window = ui.ShowBigNumProgress("Creating generator for key: " + std::to_string(outcome.added.size() + 1),
                                          std::to_string(words * 32) + "-bit g");
      crypto::BigPowerProgress progress;
      progress.ShowProgress = true;
      progress.ProgressBase = 0;
      progress.ProgressSpan = 100;
      progress.step = [&](std::optional<int> meter) {
        if (meter) window->SetMeter(*meter);
        // Returning true asks the computation to cancel.
        return window->CancelRequested();
      };
      status = generators.Compute(beginLine, prime, words, progress, g);
    }
    if (status == crypto::BigPowerStatus::Cancelled) {
      outcome.cancelled = true;
      // Cancelling ends the import, but the keys accepted before it are still committed by
      // ImportKeyBlocks.
      break;
    }
    if (status == crypto::BigPowerStatus::BadModulus) {
      // Only a damaged Q gives a prime shorter than its size class.
      refuse(id, app::ErrorCode::Corrupt, app::MessageId::KeyBlockBadPrime,
             "Key: " + id + " has an invalid prime modulus.");
      continue;
    }
    record.SetG(g);

    std::array<std::uint8_t, 4> crc{};
    // The CRC follows Y in the body, and it is checked only once every field, G included, is set.
    if (!body.Take(crc.data(), crc.size())) return stop(cutOff);
    record.SetCRC(crypto::Load32Le(crc.data()));
    if (record.ComputeCrc() != record.CRC()) {
      refuse(id, app::ErrorCode::CrcMismatch, app::MessageId::KeyBlockCrcFailure, "CRC failure for key: " + id);
      continue;
    }

    // The line after the CRC's line must be the block's last line; a line read here is not
    // searched again for a block start.
    if (j >= lineCount) return stop(cutOff);
    if (Upper(text.WrappedLine(++j), 10) != "END TMRKEY") {
      ++outcome.dropped;
      continue;
    }
    // The ring is locked only at the first accepted key, so a text without valid blocks never
    // locks or writes it.
    if (!insertion) {
      auto begun = KeyRingInsertion::Begin(keyRing, wait);
      if (!begun) {
        // Giving up the wait for the lock cancels the import with nothing added.
        if (begun.error().code == app::ErrorCode::Cancelled) {
          outcome.cancelled = true;
          return outcome;
        }
        return stop(begun.error());
      }
      insertion = std::move(*begun);
      // Read again under the lock: keys another program added meanwhile count as well.
      recordCount = insertion->Count();
      // If the ring is already full under the lock, the import ends before this key is added, and
      // the insertion begun is still committed.
      if (recordCount >= kMaxKeysPerRing) break;
    }
    insertion->Add(record);
    outcome.added.push_back({id, record.UserName()});
    // Reading the count back after each add keeps the loop within kMaxKeysPerRing.
    recordCount = insertion->Count();
  }
  return outcome;
}

}  // namespace

ImportOutcome ImportKeyBlocks(const app::TextBuffer& text, const std::filesystem::path& keyRing,
                              std::size_t& recordCount, app::Interaction& ui, const LockWait& wait) {
  // Kept so the caller's count can be restored if the write fails.
  const std::size_t countBefore = recordCount;
  std::unique_ptr<KeyRingInsertion> insertion;
  ImportOutcome outcome = ImportBlocks(text, keyRing, recordCount, ui, wait, insertion);
  // One write for the whole import, also when it stopped early: the keys accepted until then
  // stay.
  if (insertion) {
    if (app::Status written = insertion->Commit(); !written) {
      ui.ShowError(written.error());
      // A failed write keeps none of the keys, so the whole outcome is replaced by the error and
      // the count is set back.
      outcome = ImportOutcome{};
      outcome.stop = written.error();
      recordCount = countBefore;
    }
  }
  return outcome;
}

}  // namespace tamrel::keys
