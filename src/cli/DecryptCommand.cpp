// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt and test commands over the Decrypt page's DecryptSelected.
#include "cli/DecryptCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/PrintableText.h"
#include "cli/JsonReport.h"
#include "cli/StandardOutput.h"
#include "cli/UsageCheck.h"
#include "sign/EmbeddedSignatureVerifier.h"

namespace tamrel::cli {

namespace {

// Selects the named files, or all; error for a name the container does not hold.
app::Status SelectNames(ContainerSession& session, const std::vector<std::string>& names) {
  container::DecryptFlow& page = session.page;
  const container::Container& c = *page.Open();
  if (names.empty()) {
    page.SelectAllFiles();
    return app::Ok();
  }
  page.selected.assign(page.lines.size(), false);
  for (const std::string& name : names) {
    const auto row = std::find_if(c.files.begin(), c.files.end(), [&](const container::FileRow& r) {
      return r.header.Name() == name || r.header.shortName == name;
    });
    if (row == c.files.end()) {
      app::Error missing =
          app::Error::Make(app::ErrorCode::BadArgument, Quoted(name) + " is not in " + Quoted(c.displayName));
      session.ui.Fail(missing);
      return missing;
    }
    page.selected[static_cast<std::size_t>(row - c.files.begin())] = true;
  }
  page.FileListClicked();
  return app::Ok();
}

// Everything that went wrong, in the order it happened: the listing's early end, the tool's own
// failure, what stopped the run, each file's failure, the signature's. A Cancel the flow saw
// only because of the tool's own failure (a password it cannot have) is not counted again.
StatusTally Judge(const container::Container* c, const std::optional<app::Error>& stop,
                  const container::DecryptOutcome* outcome, const std::optional<app::Error>& own) {
  const bool cancelledByOwnFailure = own && !Interrupted();
  const auto counts = [&](const app::Error& e) {
    return !(cancelledByOwnFailure && e.code == app::ErrorCode::Cancelled);
  };
  StatusTally tally;
  if (c && c->listingStop) tally.Add(*c->listingStop);
  if (own) tally.Add(*own);
  if (stop && counts(*stop)) tally.Add(*stop);
  if (outcome) {
    for (const container::FileOutcome& f : outcome->files)
      if (f.error && counts(*f.error)) tally.Add(*f.error);
    if (outcome->signatureError) tally.Add(*outcome->signatureError);
    if (outcome->signature == container::SignatureVerdict::Cancelled && counts(app::Error::Cancel()))
      tally.Add(app::Error::Cancel());
  }
  return tally;
}

// -v: one line per file the run reached, on standard error, before the count of files.
void TellOutcomes(const container::DecryptOutcome& outcome, container::Target target) {
  for (const container::FileOutcome& f : outcome.files) {
    std::string what;
    switch (f.status) {
      case container::FileStatus::Decrypted:
        what = "OK";
        if (target == container::Target::Stream) what += ", written to standard output";
        if (target == container::Target::DiskFiles && f.outputName != f.storedName)
          what += ", written as " + app::EscapeControls(f.outputName);
        break;
      case container::FileStatus::CrcFailure:
        what = "CRC-32 failure";
        break;
      case container::FileStatus::UnsupportedMethod:
        what = "unknown compression method, nothing decoded";
        break;
      case container::FileStatus::Skipped:
        what = "skipped, the existing file was kept";
        break;
      case container::FileStatus::Stopped:
        what = "stopped, nothing of it was kept";
        break;
      case container::FileStatus::Refused:
        what = "refused, its name cannot be a file name here";
        break;
    }
    std::fprintf(stderr, "%s: %s\n", app::EscapeControls(f.storedName).c_str(), what.c_str());
  }
}

const char* SinkName(container::Target target) {
  switch (target) {
    case container::Target::Test:
      return "none";
    case container::Target::Stream:
      return "stream";
    default:
      break;
  }
  return "file";
}

void PrintJson(const DecryptOptions& decrypt, const ContainerSession& session, int status,
               const std::optional<app::Error>& error, const container::DecryptOutcome* outcome,
               const sign::EmbeddedSignatureVerifier& verifier, container::Target target) {
  json::Json out = json::Document(decrypt.testOnly ? "test" : "decrypt", status, error);
  const container::Container* c = session.page.Open();
  out["container"] = c ? json::Container(*c) : json::Json(nullptr);
  json::Json files = json::Json::array();
  if (c) {
    for (std::size_t i = 0; i < c->files.size(); ++i) {
      json::Json file = json::ListedFile(c->files[i], i + 1);
      file["selected"] = i < session.page.selected.size() && session.page.selected[i];
      file["output"] = nullptr;
      file["sink"] = nullptr;
      file["status"] = file["selected"].get<bool>() ? "not-reached" : "not-selected";
      file["crc32Found"] = nullptr;
      if (outcome)
        for (const container::FileOutcome& f : outcome->files)
          if (f.index == i) json::AddOutcome(file, f, SinkName(target));
      files.push_back(file);
    }
  }
  out["files"] = files;
  out["decrypted"] = outcome ? outcome->decrypted : 0;
  json::Json signature = nullptr;
  if (outcome && outcome->signature) {
    signature = json::Json::object();
    signature["signer"] = c && c->signature ? json::Json(c->signature->KeyIdString()) : json::Json(nullptr);
    signature["verdict"] = json::SignatureVerdict(*outcome->signature);
    signature["keyId"] = keys::KeyIdString(verifier.SelectedPubKey);
    signature["userId"] = verifier.SelectedPubKey.UserName();
  }
  out["signature"] = signature;
  json::Print(out);
}

}  // namespace

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt) {
  ContainerSession session(options);
  TerminalInteraction& ui = session.ui;
  ui.overwrite = decrypt.overwrite;
  ui.messagesToStderr = decrypt.toStdout || decrypt.json;
  ui.dataOnStdout = decrypt.toStdout;
  sign::EmbeddedSignatureVerifier verifier(session.settings, ui, ui);

  // Testing keeps nothing anywhere; standard output takes the bytes as they are decrypted.
  container::Target target = container::Target::DiskFiles;
  if (decrypt.testOnly) {
    target = container::Target::Test;
  } else if (decrypt.toStdout) {
    target = container::Target::Stream;
  }
  auto finish = [&](const std::optional<app::Error>& stop, const container::DecryptOutcome* outcome) {
    const StatusTally tally = Judge(session.page.Open(), stop, outcome, ui.Failure());
    if (decrypt.json) PrintJson(decrypt, session, tally.Status(), tally.Deciding(), outcome, verifier, target);
    return tally.Status();
  };

  if (app::Status opened = session.Open(decrypt.container, true); !opened) return finish(opened.error(), nullptr);
  if (app::Status chosen = SelectNames(session, decrypt.names); !chosen) return finish(chosen.error(), nullptr);
  // A damaged container is listed as far as it goes, and nothing of it is decrypted.
  if (const container::Container* c = session.page.Open();
      c->listingStop && c->listingStop->code == app::ErrorCode::Corrupt) {
    TellIncompleteListing(session);
    return finish(std::nullopt, nullptr);
  }
  container::DecryptRequest request;
  request.target = target;
  for (std::size_t i = 0; i < session.page.selected.size(); ++i)
    if (session.page.selected[i]) request.rows.push_back(i);
  request.overwrite = decrypt.overwrite == Overwrite::All    ? container::OverwriteRule::ReplaceAll
                      : decrypt.overwrite == Overwrite::None ? container::OverwriteRule::KeepAll
                                                             : container::OverwriteRule::Ask;
  if (target == container::Target::Stream) {
    request.outputDescriptor = STDOUT_FILENO;
  } else if (target == container::Target::DiskFiles) {
    std::error_code ec;
    const std::filesystem::path directory = std::filesystem::absolute(decrypt.directory, ec);
    if (ec || !std::filesystem::is_directory(directory, ec)) {
      app::Error notDirectory =
          app::Error::Make(app::ErrorCode::BadArgument, Quoted(decrypt.directory) + " is not a directory");
      ui.Fail(notDirectory);
      return finish(notDirectory, nullptr);
    }
    request.destination = directory;
    ui.NameFile(app::MessageId::OutputCreateFailed, decrypt.directory);
    ui.NameFile(app::MessageId::WriteFailed, decrypt.directory);
  }

  session.page.SetSignatureCheck(&verifier);
  const bool verbose = ui.Output().verbose;
  ui.holdSuccessLine = target == container::Target::Stream || verbose;
  const container::DecryptOutcome outcome = session.page.Decrypt(request);
  if (verbose) TellOutcomes(outcome, target);
  if (target == container::Target::Stream) {
    // The count of files decrypted is said only once their bytes are out.
    if (outcome.stop && outcome.stop->id == app::MessageId::WriteFailed) NoteWriteError(outcome.stop->systemError);
    if (StandardOutputOk()) ui.ReleaseSuccessLine();
  } else {
    ui.ReleaseSuccessLine();
  }
  TellIncompleteListing(session);
  return finish(outcome.stop, &outcome);
}

}  // namespace tamrel::cli
