// SPDX-License-Identifier: GPL-3.0-or-later
// Building and printing the --json documents.
#include "cli/JsonReport.h"

#include <algorithm>
#include <cstdio>

#include "app/DosDate.h"
#include "app/ErrorKind.h"
#include "cli/ExitStatus.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"

namespace tamrel::cli::json {

namespace {

// Upper-case and zero-padded to eight digits, so 0x1A2B becomes "00001A2B"; nine bytes hold the
// digits and the terminator.
std::string Hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// A DOS date that does not decode becomes JSON null rather than a made-up time.
Json IsoDate(std::uint32_t dosDate) {
  const std::optional<app::DosDateTime> t = app::DecodeDosDate(dosDate);
  if (!t) return nullptr;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute,
                t->second);
  return text;
}

Json KeyIds(const std::vector<container::KeyEntry>& entries) {
  Json ids = Json::array();
  for (const container::KeyEntry& e : entries) ids.push_back(e.KeyIdString());
  return ids;
}

// Stopped, and any value not named in the switch, is reported as "stopped".
std::string FileStatusName(container::FileStatus status) {
  switch (status) {
    case container::FileStatus::Decrypted:
      return "ok";
    case container::FileStatus::CrcFailure:
      return "crc-failure";
    case container::FileStatus::UnsupportedMethod:
      return "unsupported-method";
    case container::FileStatus::Skipped:
      return "skipped";
    case container::FileStatus::Refused:
      return "refused";
    case container::FileStatus::Stopped:
      break;
  }
  return "stopped";
}

}  // namespace

std::string ErrorKind(app::ErrorCode code) { return app::ErrorKindName(code); }

Json Error(const app::Error& error) {
  std::string message = error.message;
  // Carriage returns become line feeds, so every line break in the message reaches the document as
  // one kind of break.
  std::replace(message.begin(), message.end(), '\r', '\n');
  // A Cancel carries no message of its own: a document still says what ended the run.
  if (message.empty() && error.code == app::ErrorCode::Cancelled) message = Interrupted() ? "interrupted" : "cancelled";
  Json out;
  out["kind"] = ErrorKind(error.code);
  out["message"] = message;
  // A system error of 0 means none was recorded and is written as null.
  out["errno"] = error.systemError != 0 ? Json(error.systemError) : Json(nullptr);
  return out;
}

Json Document(const std::string& command, int status, const std::optional<app::Error>& error) {
  Json out;
  out["schema"] = kSchema;
  out["command"] = command;
  // A stop signal ends the tool with 128 + its number whatever else happened, and that is
  // what decided the status (a read the signal broke off may have failed on its account).
  if (Interrupted()) {
    out["status"] = InterruptedStatus();
    // The deciding error is kept only if it is itself the cancel; any other error is replaced by a
    // plain Cancel, so the kind agrees with the status.
    out["error"] = Error(error && error->code == app::ErrorCode::Cancelled ? *error : app::Error::Cancel());
    return out;
  }
  out["status"] = status;
  out["error"] = error ? Error(*error) : Json(nullptr);
  return out;
}

Json Container(const container::Container& c) {
  // Recipients, trustees and threshold apply only to public-key containers, and case sensitivity
  // only to the others; a field that does not apply is null, so every document has all the keys.
  const bool publicKey = c.format.form == container::HeaderForm::PublicKey;
  Json out;
  out["name"] = c.displayName;
  out["formatCode"] = c.format.code;
  out["cipher"] = c.format.cipherName;
  out["keyForm"] = publicKey ? "public" : "private";
  out["encoding"] = c.reader.Form() == container::ReaderForm::Armor ? "armor" : "binary";
  out["split"] = c.split;
  out["headersEncrypted"] = c.header.headersEncrypted;
  out["caseSensitive"] = publicKey ? Json(nullptr) : Json(c.header.caseSensitive);
  out["recipients"] = publicKey ? KeyIds(c.recipients) : Json(nullptr);
  out["trustees"] = publicKey ? KeyIds(c.trustees) : Json(nullptr);
  out["threshold"] = publicKey ? Json(c.header.threshold) : Json(nullptr);
  out["signer"] = c.signature ? Json(c.signature->KeyIdString()) : Json(nullptr);
  out["fileCount"] = c.files.size();
  out["statedFileCount"] = c.statedFileCount;
  // A recorded listing stop means the file list ended early, so fileCount may be below
  // statedFileCount.
  out["listingComplete"] = !c.listingStop.has_value();
  return out;
}

Json ListedFile(const container::FileRow& row, std::size_t index) {
  const container::LocalHeader& h = row.header;
  const std::int64_t size = h.fileSize;
  Json f;
  f["index"] = index;
  f["name"] = h.Name();
  f["shortName"] = h.shortName;
  f["size"] = size;
  f["storedSize"] = h.storedSize;
  // Whole percent saved, truncated toward zero: size 1000 stored as 250 gives 75, and stored as
  // 1200 gives -20; an empty file gives 0 instead of dividing by zero.
  f["ratio"] = size == 0 ? 0 : (size - h.storedSize) * 100 / size;
  f["date"] = IsoDate(h.fileDate);
  f["crc32"] = Hex32(h.crc);
  // Methods 0 and 1 are named; any other number is "unknown".
  f["method"] = h.method == 0 ? "stored" : h.method == 1 ? "lzss" : "unknown";
  f["line"] = row.displayLine;
  return f;
}

void AddOutcome(Json& file, const container::FileOutcome& outcome, const std::string& sink) {
  file["output"] = outcome.outputName;
  file["sink"] = sink;
  file["status"] = FileStatusName(outcome.status);
  file["crc32Found"] = outcome.crcFound ? Json(Hex32(*outcome.crcFound)) : Json(nullptr);
}

// Unusable, and any value not named in the switch, becomes "unusable-key"; NoKey is reported as
// "not-verified".
std::string SignatureVerdict(container::SignatureVerdict verdict) {
  switch (verdict) {
    case container::SignatureVerdict::Authentic:
      return "authentic";
    case container::SignatureVerdict::Invalid:
      return "invalid";
    case container::SignatureVerdict::NotPerformed:
      return "not-performed";
    case container::SignatureVerdict::Cancelled:
      return "cancelled";
    case container::SignatureVerdict::NoKey:
      return "not-verified";
    case container::SignatureVerdict::Unusable:
      break;
  }
  return "unusable-key";
}

Json Key(const keys::TPubKeyRecord& record, const keys::CivilDate& today, bool isDefault) {
  char date[16];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(record.ExpYear()),
                static_cast<unsigned>(record.ExpMonth()), static_cast<unsigned>(record.ExpDay()));
  Json k;
  k["keyId"] = keys::KeyIdString(record);
  k["userId"] = record.UserName();
  // From size code to bits: 0 gives 512, 1 gives 1024, and each step adds 512.
  k["bits"] = 512 * (record.KeySize() + 1);
  k["expires"] = date;
  k["expired"] = keys::IsExpired(record, today);
  k["default"] = isDefault;
  k["line"] = keys::DisplayLine(record);
  return k;
}

int PrintUsageError(const std::string& command, const std::string& text) {
  // The head alone, with a BadArgument error carrying the text; it is printed on standard output
  // like any other document.
  Print(Document(command, kExitBadInput, app::Error::Make(app::ErrorCode::BadArgument, text)));
  return kExitBadInput;
}

namespace {

constexpr int kIndent = 2;

// PrintStreamed dumps both the whole document and each element through here, so their indentation
// and escaping always match.
std::string Dumped(const Json& value) {
  // 8-bit names that are not UTF-8 are shown with the replacement character, never dropped.
  // Every character beyond ASCII is written as an escape, so C1 controls never reach a terminal.
  return value.dump(kIndent, ' ', true, Json::error_handler_t::replace);
}

}  // namespace

bool Print(const Json& document) { return WriteOut(Dumped(document) + "\n"); }

bool PrintStreamed(Json document, const std::string& key, const std::function<std::optional<Json>()>& next) {
  // The first element is fetched before any layout: when there is none, the array prints as []
  // through Print, since the marker layout needs an element line.
  std::optional<Json> first = next();
  if (!first) {
    document[key] = Json::array();
    return Print(document);
  }
  // The document around one marker element: the text before it and after it, as dump writes
  // them; each element is dumped alone and indented to the marker's depth.
  document[key] = Json::array({Json("\x01")});
  const std::string whole = Dumped(document) + "\n";
  // With every non-ASCII character escaped, the one-character marker string is dumped as this
  // escape, which is what is searched for.
  const std::string marker = "\"\\u0001\"";
  const std::size_t at = whole.find(marker);
  // The marker's line starts after the last line break before it; its column is the indentation
  // every element must get.
  const std::size_t lineStart = whole.rfind('\n', at) + 1;
  const std::string indent(at - lineStart, ' ');
  // Everything before the marker line is kept as the opening; the marker itself is never written.
  std::string out = whole.substr(0, lineStart);
  bool written = true;
  bool more = false;
  for (std::optional<Json> element = std::move(first); element; element = next()) {
    if (more) out += ",\n";
    more = true;
    std::string text = Dumped(*element);
    // A line break inside the element gets the indent inserted after it, and the next search
    // starts past the inserted spaces; with a four-space indent, each later line of the element
    // gains four spaces, and its first line gets them when it is appended.
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1 + indent.size()))
      text.insert(p + 1, indent);
    out += indent + text;
    // Buffered text goes out once it reaches 64 KiB, so memory stays bounded however many elements
    // come; a failed write is remembered, but later writes still happen.
    if (out.size() >= (std::size_t{64} << 10)) {
      written = WriteOut(out) && written;
      out.clear();
    }
  }
  // The tail after the marker closes the array and the document and ends with the final line
  // break.
  out += whole.substr(at + marker.size());
  return WriteOut(out) && written;
}

}  // namespace tamrel::cli::json
