// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a key ring record by record.
#include "cli/KeysList.h"

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/PrintableText.h"
#include "app/StopRequest.h"
#include "cli/ExitStatus.h"
#include "cli/JsonReport.h"
#include "cli/StandardOutput.h"
#include "keys/KeyRingFile.h"

namespace tamrel::cli {

namespace {

// What the label, the warning and the default need, from a first pass.
struct Survey {
  std::uint64_t count = 0;
  std::uint64_t expired = 0;
  // When several records carry the default key ID, each match overwrites this, so the last one
  // wins: matches at records 0 and 2 leave it at 2.
  std::optional<std::uint64_t> defaultIndex;  // the last key with the default key ID
};

// Reads the whole ring once without keeping any record, counting records and expired keys and
// noting the default. A stop request ends the pass with a Cancel error, and a read error ends it
// with that error.
app::Result<Survey> SurveyKeyRing(const std::string& path, const std::string& defaultKeyId,
                                  const keys::CivilDate& today) {
  app::Result<std::unique_ptr<keys::KeyRingReader>> reader = keys::KeyRingReader::Open(path);
  if (!reader) return reader.error();
  Survey survey;
  for (;;) {
    if (app::StopRequested()) return app::Error::Cancel();
    const app::Result<std::optional<keys::TPubKeyRecord>> record = (*reader)->Next();
    if (!record) return record.error();
    // A Next that succeeds but yields no record marks the end of the ring; the survey is complete.
    if (!*record) return survey;
    if (keys::KeyIdString(**record) == defaultKeyId) survey.defaultIndex = survey.count;
    if (keys::IsExpired(**record, today)) ++survey.expired;
    ++survey.count;
  }
}

}  // namespace

int ListKeyRing(const app::SettingsState& settings, TerminalInteraction& ui, const std::string& path, bool json) {
  const std::string fileName = std::filesystem::path(path).filename().string();
  const keys::CivilDate today = keys::Today();
  // An error with an empty message is not shown, yet it still sets the exit status. With json, the
  // document gets a null keyRing and an empty keys array.
  auto failed = [&](const app::Error& error) {
    if (!error.message.empty()) ui.ShowError(error);
    const int status = ExitStatusFor(error.code);
    if (json) {
      json::Json out = json::Document("keys list", status, error);
      out["keyRing"] = nullptr;
      out["keys"] = json::Json::array();
      json::Print(out);
    }
    return status;
  };

  const app::Result<Survey> survey = SurveyKeyRing(path, settings.DefaultKeyID, today);
  if (!survey) return failed(survey.error());
  // One expired key gives "1 expired key." and three give "3 expired keys."
  if (const std::uint64_t expired = survey->expired; expired > 0)
    ui.ShowWarning(app::MessageId::ExpiredKeysInRing,
                   fileName + " contains " + std::to_string(expired) + " expired key" + (expired == 1 ? "." : "s."));

  // The second pass prints what the first counted, should the file have grown meanwhile.
  app::Result<std::unique_ptr<keys::KeyRingReader>> reader = keys::KeyRingReader::Open(path);
  if (!reader) return failed(reader.error());
  std::uint64_t index = 0;
  std::optional<app::Error> stop;
  // Yields records until survey->count have been returned, so a ring that grew is cut at the
  // surveyed length and one that shrank just ends early. A read error is kept in stop and ends the
  // listing like the end of the ring. index counts the records handed out.
  auto next = [&]() -> std::optional<keys::TPubKeyRecord> {
    if (index == survey->count || app::StopRequested()) return std::nullopt;
    app::Result<std::optional<keys::TPubKeyRecord>> record = (*reader)->Next();
    if (!record) stop = record.error();
    if (!record || !*record) return std::nullopt;
    ++index;
    return **record;
  };

  if (json) {
    json::Json out = json::Document("keys list", kExitOk, std::nullopt);
    out["keyRing"] = fileName;
    json::PrintStreamed(out, "keys", [&]() -> std::optional<json::Json> {
      const std::optional<keys::TPubKeyRecord> record = next();
      if (!record) return std::nullopt;
      // next has already advanced index, so index - 1 is this record's position; with defaultIndex
      // 2, only the third record is flagged as the default.
      return json::Key(*record, today, survey->defaultIndex == index - 1);
    });
  } else {
    std::string text = app::CountText(static_cast<long long>(survey->count), "key") + " in " + fileName + '\n';
    for (std::optional<keys::TPubKeyRecord> record = next(); record; record = next()) {
      // User IDs come from key blocks: no control character of theirs reaches the terminal.
      text += app::EscapeControls(keys::DisplayLine(*record)) + (keys::IsExpired(*record, today) ? "  (expired)" : "");
      text += '\n';
      // Output is written in chunks of at least 64 KiB (65536 bytes), so the text buffer stays
      // small whatever the size of the ring.
      if (text.size() >= (std::size_t{64} << 10)) {
        WriteOut(text);
        text.clear();
      }
    }
    WriteOut(text);
  }
  // A read error in the second pass is shown after the lines read so far have been written, and it
  // sets the exit status.
  if (stop) {
    ui.ShowError(*stop);
    return ExitStatusFor(stop->code);
  }
  return kExitOk;
}

}  // namespace tamrel::cli
