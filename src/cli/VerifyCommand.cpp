// SPDX-License-Identifier: GPL-3.0-or-later
// The verify command over the core's VerifyFlow.
#include "cli/VerifyCommand.h"

#include <unistd.h>

#include "cli/JsonReport.h"
#include "cli/UsageCheck.h"
#include "keys/KeyRingFile.h"
#include "sign/SignatureCheck.h"
#include "sign/VerifyFlow.h"

namespace tamrel::cli {

namespace {

const char* KindName(sign::SignatureKind kind) {
  switch (kind) {
    case sign::SignatureKind::Detached:
      return "detached";
    case sign::SignatureKind::ClearSigned:
    case sign::SignatureKind::EmptySignedText:
    case sign::SignatureKind::NoSignatureAfterMessage:
      return "clear-signed";
    case sign::SignatureKind::None:
      break;
  }
  return nullptr;
}

int VerdictStatus(const sign::VerifyResult& result) {
  switch (result.outcome) {
    case sign::VerifyOutcome::Authentic:
      return kExitOk;
    case sign::VerifyOutcome::Invalid:
      return ExitStatusFor(app::ErrorCode::InvalidSignature);
    case sign::VerifyOutcome::Cancelled:
      return ExitStatusFor(app::ErrorCode::Cancelled);
    case sign::VerifyOutcome::Failed:
      break;
  }
  return result.error ? ExitStatusFor(result.error->code) : kExitBadInput;
}

}  // namespace

int RunVerify(const CommonOptions& options, const VerifyOptions& v) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys, options.output);
  ui.messagesToStderr = v.json;
  if (v.signature != kStandardStream) ui.NameFile(app::MessageId::TextFileOpenFailed, v.signature);
  if (v.document != kStandardStream) ui.NameFile(app::MessageId::DocumentOpenFailed, v.document);
  const keys::CivilDate today = keys::Today();

  auto finish = [&](int status, const std::optional<app::Error>& error, const sign::VerifyResult* result,
                    const keys::TPubKeyRecord* key, const sign::VerifyFlow* flow) {
    if (!v.json) return status;
    json::Json out = json::Document("verify", status, error);
    json::Json signature = nullptr;
    if (result && result->kind != sign::SignatureKind::None) {
      signature = json::Json::object();
      const char* kind = KindName(result->kind);
      signature["kind"] = kind ? json::Json(kind) : json::Json(nullptr);
      signature["signer"] = result->signerKeyId.empty() ? json::Json(nullptr) : json::Json(result->signerKeyId);
      signature["source"] = flow ? json::Json(flow->SourceName()) : json::Json(nullptr);
      signature["document"] = flow ? json::Json(flow->DocumentName()) : json::Json(nullptr);
    }
    out["signature"] = signature;
    out["key"] = key ? json::Key(*key, today, false) : json::Json(nullptr);
    json::Json verdict = nullptr;
    if (result && result->outcome == sign::VerifyOutcome::Authentic) verdict = "authentic";
    if (result && result->outcome == sign::VerifyOutcome::Invalid) verdict = "invalid";
    out["verdict"] = verdict;
    json::Print(out);
    return status;
  };
  auto fail = [&](app::Error error) {
    ui.Fail(error);
    return finish(ExitStatusFor(error.code), error, nullptr, nullptr, nullptr);
  };

  const std::string ringPath = options.keys.keyRing.empty() ? settings.DefaultKeyRing : options.keys.keyRing;
  const std::string keyId = options.keys.keyId.empty() ? settings.DefaultKeyID : options.keys.keyId;
  if (ringPath.empty() || keyId.empty())
    return fail(app::Error::Make(app::ErrorCode::BadArgument,
                                 "no key: use --keyring and --key, or set DefaultKeyRing and DefaultKeyID"));
  ui.NameFile(app::MessageId::KeyRingOpenFailed, ringPath);
  // Read record by record: only the key asked for is kept (the last, if several match).
  std::optional<keys::TPubKeyRecord> found;
  const app::Status read = keys::ForEachKeyRecord(ringPath, [&](std::size_t /*index*/, const keys::TPubKeyRecord& r) {
    if (SameKeyId(keys::KeyIdString(r), keyId)) found = r;
  });
  if (!read) return fail(read.error());
  const keys::TPubKeyRecord* key = found ? &*found : nullptr;
  if (key == nullptr)
    return fail(
        app::Error::Make(app::ErrorCode::UnknownKey,
                         "key " + keyId + " is not in " + Quoted(std::filesystem::path(ringPath).filename().string())));

  // Standard input is read as a file is, within the same limits.
  app::TextBuffer editor;
  sign::VerifyFlow command(settings, ui, editor);
  if (v.signature == kStandardStream)
    command.SetSignatureInput(STDIN_FILENO, kStandardInputName);
  else
    ui.chosenFiles.push_back(v.signature);
  if (v.document == kStandardStream)
    command.SetDocumentInput(STDIN_FILENO, kStandardInputName);
  else if (!v.document.empty())
    ui.chosenFiles.push_back(v.document);
  const sign::VerifyResult result = command.VerifySignature(*key, sign::SignatureSource::DiskFile);
  std::optional<app::Error> error = result.error;
  int status = VerdictStatus(result);
  if (result.outcome == sign::VerifyOutcome::Cancelled && !Interrupted() &&
      result.kind == sign::SignatureKind::Detached && v.document.empty()) {
    // The detached signature's question about the document went unanswered.
    error = app::Error::Make(app::ErrorCode::BadArgument, "a detached signature needs --document FILE");
    ui.Fail(*error);
    status = kExitBadInput;
  }
  if (result.outcome == sign::VerifyOutcome::Invalid)
    error = app::Error::Make(app::ErrorCode::InvalidSignature, app::MessageId::SignatureInvalid, sign::kInvalid);
  return finish(status, error, &result, key, &command);
}

}  // namespace tamrel::cli
