// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt and test commands over the Decrypt page's DecryptSelected.
#include "cli/DecryptCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/PrintableText.h"
#include "cli/ArchiveOutput.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "cli/JsonReport.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "container/DecryptRequest.h"
#include "sign/EmbeddedSignatureVerifier.h"

namespace tamrel::cli {

namespace {

struct DecryptOptions {
  std::string container;
  std::vector<std::string> names;  // empty: every file
  std::string directory = ".";
  bool toStdout = false;
  bool testOnly = false;
  bool json = false;
  container::OverwriteRule overwrite = container::OverwriteRule::Ask;
  ArchiveOptions archive;  // --archive: every chosen file an entry of one archive
};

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
      session.ui.Report().Fail(missing);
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
        if (target == container::Target::Archive)
          what += ", written into the archive as " + app::EscapeControls(f.outputName);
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
    case container::Target::Archive:
      return "archive";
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

// Ends the archive after the run: complete when the run went to its end, CRC-32 failures and
// refused names included, given up otherwise.
void FinishArchive(ArchiveOutput& archive, const container::DecryptOutcome& outcome, TerminalReport& report) {
  const bool complete = !outcome.stop;
  const app::Status closed = archive.Close(complete);
  if (!closed) {
    if (archive.OnStandardOutput() && closed.error().code == app::ErrorCode::Io)
      NoteWriteError(closed.error().systemError);  // told once, as the tool's write error
    else
      report.Fail(closed.error());
  }
  if ((!complete || !closed) && !Interrupted())
    report.Tell(archive.OnStandardOutput() ? "the archive on standard output is incomplete" : "no archive was written");
}

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt) {
  ContainerSession session(options);
  TerminalInteraction& ui = session.ui;
  const bool archiveOnStdout = decrypt.archive.place == kStandardStream;
  ui.Report().messagesToStderr = decrypt.toStdout || archiveOnStdout || decrypt.json;
  ui.Report().dataOnStdout = decrypt.toStdout || archiveOnStdout;
  sign::EmbeddedSignatureVerifier verifier(session.settings, ui, ui);

  // Testing keeps nothing anywhere; standard output takes the bytes as they are decrypted.
  container::Target target = container::Target::DiskFiles;
  if (decrypt.testOnly) {
    target = container::Target::Test;
  } else if (decrypt.toStdout) {
    target = container::Target::Stream;
  } else if (!decrypt.archive.place.empty()) {
    target = container::Target::Archive;
  }
  auto finish = [&](const std::optional<app::Error>& stop, const container::DecryptOutcome* outcome) {
    const StatusTally tally = Judge(session.page.Open(), stop, outcome, ui.Report().Failure());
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
  request.overwrite = decrypt.overwrite;
  std::unique_ptr<ArchiveOutput> archive;
  if (target == container::Target::Stream) {
    request.outputDescriptor = STDOUT_FILENO;
  } else if (target == container::Target::Archive) {
    auto opened = ArchiveOutput::Open(decrypt.archive);
    if (!opened) {
      ui.Report().Fail(opened.error());
      return finish(opened.error(), nullptr);
    }
    archive = std::move(*opened);
    request.sink = &archive->Sink();
  } else if (target == container::Target::DiskFiles) {
    std::error_code ec;
    const std::filesystem::path directory = std::filesystem::absolute(decrypt.directory, ec);
    if (ec || !std::filesystem::is_directory(directory, ec)) {
      app::Error notDirectory =
          app::Error::Make(app::ErrorCode::BadArgument, Quoted(decrypt.directory) + " is not a directory");
      ui.Report().Fail(notDirectory);
      return finish(notDirectory, nullptr);
    }
    request.destination = directory;
    ui.Report().NameFile(app::MessageId::OutputCreateFailed, decrypt.directory);
    ui.Report().NameFile(app::MessageId::WriteFailed, decrypt.directory);
  }

  session.page.SetSignatureCheck(&verifier);
  const bool verbose = ui.Report().Output().verbose;
  ui.Report().holdSuccessLine = target == container::Target::Stream || archiveOnStdout || verbose;
  const container::DecryptOutcome outcome = session.page.Decrypt(request);
  if (verbose) TellOutcomes(outcome, target);
  if (archive) FinishArchive(*archive, outcome, ui.Report());
  if (target == container::Target::Stream || (archive && archive->OnStandardOutput())) {
    // The count of files decrypted is said only once their bytes are out.
    if (outcome.stop && outcome.stop->id == app::MessageId::WriteFailed) NoteWriteError(outcome.stop->systemError);
    if (StandardOutputOk()) ui.Report().ReleaseSuccessLine();
  } else {
    ui.Report().ReleaseSuccessLine();
  }
  TellIncompleteListing(session);
  return finish(outcome.stop, &outcome);
}

// decrypt CONTAINER [NAME...], and test CONTAINER: the same run keeping nothing.
class DecryptCommand final : public Command {
 public:
  explicit DecryptCommand(bool testOnly) { m_options.testOnly = testOnly; }

  void Declare(CLI::App& app, CommonOptions& common) override {
    if (m_options.testOnly) {
      m_command = app.add_subcommand("test", "Check every file's CRC-32, keeping no file");
      m_command->add_option("CONTAINER", m_options.container, kContainerHelp)->type_name("")->required();
      m_command->add_flag("--json", m_options.json, kJsonHelp);
    } else {
      m_command = app.add_subcommand("decrypt", "Decrypt all or the named files of a container");
      m_command->add_option("CONTAINER", m_options.container, kContainerHelp)->type_name("")->required();
      m_command->add_option("NAME", m_options.names, "Files to decrypt (default: all)")->type_name("");
      m_directory =
          m_command->add_option("-o,--output", m_options.directory, "Destination directory (default: the current one)")
              ->type_name("DIR");
      m_command->add_flag("--stdout", m_options.toStdout, "Write the one file to standard output");
      m_archive =
          m_command->add_option("--archive", m_options.archive.place, "Write the files as one archive, - for stdout")
              ->type_name("FILE|-");
      m_command
          ->add_option("--archive-format", m_options.archive.formatWord,
                       "tar or zip (default: by the name; tar on stdout)")
          ->type_name("tar|zip")
          ->check(CLI::IsMember({"tar", "zip"}).description(""));
      m_command->add_flag("--json", m_options.json, kJsonHelp);
      m_command->add_option("--overwrite", m_overwrite, "Existing files: ask (on a terminal), all or none")
          ->type_name("ask|all|none")
          ->check(CLI::IsMember({"ask", "all", "none"}).description(""));
    }
    AddPasswordOptions(*m_command, common.passwords);
    AddKeyOptions(*m_command, common.keys);
    AddVerifyOptions(*m_command, common.keys, m_verifyWith);
  }

  bool Chosen() const override { return m_command->parsed(); }

  std::optional<std::string> Check(CommonOptions& common) override {
    const bool directoryGiven = m_directory != nullptr && m_directory->count() > 0;
    if (m_options.toStdout && directoryGiven)
      return "--stdout and -o/--output exclude each other: the one file goes to standard output";
    if (m_options.toStdout && m_options.json)
      return "--stdout and --json exclude each other: standard output carries one kind of data; the exit status "
             "tells how the run ended";
    if (m_archive && m_archive->count() > 0) {
      if (m_options.toStdout) return "--archive and --stdout exclude each other: the files go into the archive";
      if (directoryGiven) return "--archive and -o/--output exclude each other: the files go into the archive";
      if (m_options.json && m_options.archive.place == kStandardStream)
        return "--archive - and --json exclude each other: standard output carries one kind of data; the exit status "
               "tells how the run ended";
      if (m_options.archive.place.empty()) return "--archive takes a file name, or - for standard output";
      m_options.archive.replace = m_overwrite == "all";
      if (auto wrong = CheckArchiveOptions(m_options.archive)) return wrong;
    } else if (!m_options.archive.formatWord.empty()) {
      return "--archive-format goes with --archive";
    }
    if (directoryGiven && m_options.directory == kStandardStream)
      return "-o/--output takes a directory: give --stdout to write a file to standard output";
    // Testing keeps nothing, so no existing file is in its way.
    m_options.overwrite = m_options.testOnly      ? container::OverwriteRule::KeepAll
                          : m_overwrite == "all"  ? container::OverwriteRule::ReplaceAll
                          : m_overwrite == "none" ? container::OverwriteRule::KeepAll
                                                  : container::OverwriteRule::Ask;
    return TakeVerifyWith(m_verifyWith, common.keys);
  }

  void StandardInputUses(std::vector<std::string>& uses) const override {
    if (m_options.container == kStandardStream) uses.emplace_back("the container");
  }

  int Run(const CommonOptions& common) override { return RunDecrypt(common, m_options); }

 private:
  DecryptOptions m_options;
  CLI::App* m_command = nullptr;
  const CLI::Option* m_directory = nullptr;
  const CLI::Option* m_archive = nullptr;
  std::string m_overwrite = "ask";
  std::string m_verifyWith;  // RING:KEYID
};

}  // namespace

std::unique_ptr<Command> MakeDecryptCommand() { return std::make_unique<DecryptCommand>(false); }

std::unique_ptr<Command> MakeTestCommand() { return std::make_unique<DecryptCommand>(true); }

}  // namespace tamrel::cli
