// SPDX-License-Identifier: GPL-3.0-or-later
// The verify command over the core's VerifyFlow.
#include "cli/VerifyCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/Diagnostics.h"
#include "cli/JsonReport.h"
#include "cli/Signals.h"
#include "keys/KeyId.h"
#include "keys/KeyRingFile.h"
#include "sign/SignatureCheck.h"
#include "sign/VerifyFlow.h"

namespace tamrel::cli {

namespace {

// An empty document means --document was not given, which is not the same as "-".
struct VerifyOptions {
  std::string signature;  // a file, or - for standard input
  std::string document;   // the signed file of a detached signature, or - for standard input
  bool json = false;
};

// The three clear-signed variants share one name. None gives nullptr, which finish writes as JSON
// null.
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

// A Failed result takes its status from its error's code, or kExitBadInput when it carries no
// error.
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

// Settings are loaded and the files are named first, so that every failure, even the key lookup's,
// names its file. Then the key is found in the ring, the flow is run, and finish gives the status,
// printing the JSON document first when --json is set.
int RunVerify(const CommonOptions& options, const VerifyOptions& v) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys, options.output);
  // With --json, standard output carries the JSON document, so messages must go to standard error.
  ui.messagesToStderr = v.json;
  if (v.signature != kStandardStream) ui.NameFile(app::MessageId::TextFileOpenFailed, v.signature);
  if (v.document != kStandardStream) ui.NameFile(app::MessageId::DocumentOpenFailed, v.document);
  const keys::CivilDate today = keys::Today();

  // Without --json it only passes the status through. With it, fields that are not known are null:
  // signature when there is no result or the kind is None, key when none was found, and verdict
  // unless the outcome is Authentic or Invalid.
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
  // ui.Fail prints and keeps the failure; the JSON document then carries the error with null
  // signature, key and verdict.
  auto fail = [&](app::Error error) {
    ui.Fail(error);
    return finish(ExitStatusFor(error.code), error, nullptr, nullptr, nullptr);
  };

  // An option given on the command line wins over the setting.
  const std::string ringPath = options.keys.keyRing.empty() ? settings.DefaultKeyRing : options.keys.keyRing;
  const std::string keyId = options.keys.keyId.empty() ? settings.DefaultKeyID : options.keys.keyId;
  if (ringPath.empty() || keyId.empty())
    return fail(app::Error::Make(app::ErrorCode::BadArgument,
                                 "no key: use --keyring and --key, or set DefaultKeyRing and DefaultKeyID"));
  ui.NameFile(app::MessageId::KeyRingOpenFailed, ringPath);
  // Read record by record: only the key asked for is kept (the last, if several match).
  std::optional<keys::TPubKeyRecord> found;
  // --key was checked before the run; a DefaultKeyID that is no key ID matches no key.
  const std::optional<keys::KeyIdPattern> wanted = keys::KeyIdPattern::Parse(keyId);
  // Each matching record overwrites found, so the last match wins and only one record is kept.
  const app::Status read = keys::ForEachKeyRecord(ringPath, [&](std::size_t /*index*/, const keys::TPubKeyRecord& r) {
    if (wanted && wanted->Matches(keys::KeyId::Of(r))) found = r;
  });
  if (!read) return fail(read.error());
  const keys::TPubKeyRecord* key = found ? &*found : nullptr;
  // Only the ring's file name is quoted, not its full path.
  if (key == nullptr)
    return fail(
        app::Error::Make(app::ErrorCode::UnknownKey,
                         "key " + keyId + " is not in " + Quoted(std::filesystem::path(ringPath).filename().string())));

  // Standard input is read as a file is, within the same limits.
  app::TextBuffer editor;
  sign::VerifyFlow command(settings, ui, editor);
  // With no --document nothing is queued for the document, so a detached signature's question
  // about it goes unanswered and the flow cancels, which the check below makes a usage error.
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
  // Only a Cancel that was not an interrupt, on a detached signature with no --document, is
  // recast. Status 2 replaces the cancel status, and ui.Fail records it as the tool's own failure.
  if (result.outcome == sign::VerifyOutcome::Cancelled && !Interrupted() &&
      result.kind == sign::SignatureKind::Detached && v.document.empty()) {
    // The detached signature's question about the document went unanswered.
    error = app::Error::Make(app::ErrorCode::BadArgument, "a detached signature needs --document FILE");
    ui.Fail(*error);
    status = kExitBadInput;
  }
  // An Invalid result may carry no error, so one is made here for the JSON document to report.
  if (result.outcome == sign::VerifyOutcome::Invalid)
    error = app::Error::Make(app::ErrorCode::InvalidSignature, app::MessageId::SignatureInvalid, sign::kInvalid);
  return finish(status, error, &result, key, &command);
}

// The CLI parser fills m_options and the shared options through Declare. Chosen tells whether
// verify was the subcommand given, and Run hands both to RunVerify.
class VerifyCommand final : public Command {
 public:
  void Declare(CLI::App& app, CommonOptions& common) override {
    m_command = app.add_subcommand("verify", "Verify a clear-signed text or a detached signature");
    // type_name("") leaves the value type out of the help text; the signature has no default and
    // must be given.
    m_command->add_option("SIGNATURE", m_options.signature, "Signature file, or - for standard input")
        ->type_name("")
        ->required();
    m_command->add_option("--document", m_options.document, "The signed file of a detached signature, or -")
        ->type_name("FILE");
    // --keyring and --key write into the shared options, where RunVerify reads them and falls back
    // to the settings when they are empty.
    m_command->add_option("--keyring", common.keys.keyRing, "Key ring with the signer's key (default: setting)")
        ->type_name("RING");
    m_command->add_option("--key", common.keys.keyId, "Signer's key ID (default: DefaultKeyID)")->type_name("KEYID");
    m_command->add_flag("--json", m_options.json, kJsonHelp);
  }
  bool Chosen() const override { return m_command->parsed(); }
  // Each "-" is named so that CheckStandardInputUses can refuse a signature and a document both
  // read from standard input.
  void StandardInputUses(std::vector<std::string>& uses) const override {
    if (m_options.signature == kStandardStream) uses.emplace_back("the signature");
    if (m_options.document == kStandardStream) uses.emplace_back("the document");
  }
  int Run(const CommonOptions& common) override { return RunVerify(common, m_options); }

 private:
  CLI::App* m_command = nullptr;
  VerifyOptions m_options;
};

}  // namespace

std::unique_ptr<Command> MakeVerifyCommand() { return std::make_unique<VerifyCommand>(); }

}  // namespace tamrel::cli
