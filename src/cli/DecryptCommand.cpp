// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt and test commands over the Decrypt page's DecryptSelected.
#include "cli/DecryptCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "app/PrintableText.h"
#include "cli/ArchiveOutput.h"
#include "cli/ContainerBatch.h"
#include "cli/Diagnostics.h"
#include "cli/ExitStatus.h"
#include "cli/JsonReport.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"
#include "container/DecryptRequest.h"
#include "sign/EmbeddedSignatureVerifier.h"

namespace tamrel::cli {

namespace {

// One container's run. RunSeveral copies it for each container and replaces container, armorFrom,
// directory and batch in the copy.
struct DecryptOptions {
  std::string container;
  std::optional<std::uint64_t> armorFrom;  // a block a scan found inside a larger text
  std::vector<std::string> names;          // empty: every file
  // Relative to the current directory. RunDecrypt makes it absolute and checks that it is a
  // directory.
  std::string directory = ".";
  bool toStdout = false;
  bool testOnly = false;
  bool json = false;
  container::OverwriteRule overwrite = container::OverwriteRule::Ask;
  ArchiveOptions archive;  // --archive: every chosen file an entry of one archive
  // One run among several: what it says is kept here, and its status and document too.
  BatchOutcome* batch = nullptr;
};

// The most passwords read for a run over several containers.
constexpr std::size_t kMostBatchPasswords = 1000;

// Selects the named files, or all; error for a name the container does not hold.
app::Status SelectNames(ContainerSession& session, const std::vector<std::string>& names) {
  container::DecryptFlow& page = session.page;
  // Called only after session.Open succeeded, so Open() is dereferenced without a check.
  const container::Container& c = *page.Open();
  if (names.empty()) {
    page.SelectAllFiles();
    return app::Ok();
  }
  // Every row starts unselected. Each name then marks the row at its file's index in c.files.
  page.selected.assign(page.lines.size(), false);
  for (const std::string& name : names) {
    // A name matches a file's full name or its short name, and the first such file wins. Naming
    // the same file twice marks the same row twice.
    const auto row = std::find_if(c.files.begin(), c.files.end(), [&](const container::FileRow& r) {
      return r.header.Name() == name || r.header.shortName == name;
    });
    // The first unknown name reports the error and ends the selection, along with the whole run.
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
  // The tool's own failure without a stop signal. For example, a password missing from
  // --password-file sets own, and the flow's Cancelled is then not counted a second time.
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
    // A signature check that ended in cancelling counts as a Cancel error, unless it came from the
    // tool's own failure.
    if (outcome->signature == container::SignatureVerdict::Cancelled && counts(app::Error::Cancel()))
      tally.Add(app::Error::Cancel());
  }
  return tally;
}

// -v: one line per file the run reached, on standard error, before the count of files.
void TellOutcomes(const container::DecryptOutcome& outcome, container::Target target, TerminalReport& report) {
  for (const container::FileOutcome& f : outcome.files) {
    std::string what;
    switch (f.status) {
      case container::FileStatus::Decrypted:
        what = "OK";
        // A disk file's output name is told only when it differs from the stored name.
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
    report.ToStderr(app::EscapeControls(f.storedName) + ": " + what);
  }
}

// Test gives "none", Stream "stream" and Archive "archive". DiskFiles, and any other target, gives
// "file".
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

json::Json JsonDocument(const DecryptOptions& decrypt, const ContainerSession& session, int status,
                        const std::optional<app::Error>& error, const container::DecryptOutcome* outcome,
                        const sign::EmbeddedSignatureVerifier& verifier, container::Target target) {
  // The document is built even when nothing opened; "container" is then null and "files" empty.
  json::Json out = json::Document(decrypt.testOnly ? "test" : "decrypt", status, error);
  const container::Container* c = session.page.Open();
  out["container"] = c ? json::Container(*c) : json::Json(nullptr);
  json::Json files = json::Json::array();
  if (c) {
    for (std::size_t i = 0; i < c->files.size(); ++i) {
      json::Json file = json::ListedFile(c->files[i], i + 1);
      // The bounds check keeps a row past the end of selected reading as unselected.
      file["selected"] = i < session.page.selected.size() && session.page.selected[i];
      file["output"] = nullptr;
      file["sink"] = nullptr;
      // Defaults are "not-reached" for a selected file and "not-selected" otherwise. An outcome
      // with the same index overwrites them through AddOutcome.
      file["status"] = file["selected"].get<bool>() ? "not-reached" : "not-selected";
      file["crc32Found"] = nullptr;
      if (outcome)
        for (const container::FileOutcome& f : outcome->files)
          if (f.index == i) json::AddOutcome(file, f, SinkName(target));
      files.push_back(file);
    }
  }
  out["files"] = files;
  // The count is 0 when the run never reached decryption.
  out["decrypted"] = outcome ? outcome->decrypted : 0;
  json::Json signature = nullptr;
  // "signature" stays null unless the run gave a verdict. The signer comes from the container and
  // the key from the verifier's selection.
  if (outcome && outcome->signature) {
    signature = json::Json::object();
    signature["signer"] = c && c->signature ? json::Json(c->signature->KeyIdString()) : json::Json(nullptr);
    signature["verdict"] = json::SignatureVerdict(*outcome->signature);
    signature["keyId"] = keys::KeyIdString(verifier.SelectedPubKey);
    signature["userId"] = verifier.SelectedPubKey.UserName();
  }
  out["signature"] = signature;
  return out;
}

// Ends the archive after the run: complete when the run went to its end, CRC-32 failures and
// refused names included, given up otherwise.
void FinishArchive(ArchiveOutput& archive, const container::DecryptOutcome& outcome, TerminalReport& report) {
  // The run counts as complete when nothing stopped it, even if some files failed their CRC-32 or
  // were refused.
  const bool complete = !outcome.stop;
  const app::Status closed = archive.Close(complete);
  if (!closed) {
    // A write error on standard output goes to NoteWriteError, so it is told once as the tool's
    // own. Any other close error is reported here.
    if (archive.OnStandardOutput() && closed.error().code == app::ErrorCode::Io)
      NoteWriteError(closed.error().systemError);  // told once, as the tool's write error
    else
      report.Fail(closed.error());
  }
  // After a stop signal no line about the archive is added.
  if ((!complete || !closed) && !Interrupted())
    report.Tell(archive.OnStandardOutput() ? "the archive on standard output is incomplete" : "no archive was written");
}

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt) {
  ContainerSession session(options);
  TerminalInteraction& ui = session.ui;
  // Inside a batch, everything the run says goes into the outcome's transcript instead of the
  // terminal.
  if (decrypt.batch != nullptr) {
    ui.Report().transcript = &decrypt.batch->transcript;
    // Each line of the password source is tried in turn (trustees take one line each, in order).
    if (options.passwords.lines && options.keys.trustees.empty()) {
      session.page.SetPasswordTries(static_cast<int>(options.passwords.lines->size()));
      ui.Report().wrongTriesUntold = true;
    }
  }
  const bool archiveOnStdout = decrypt.archive.place == kStandardStream;
  // Messages leave standard output whenever it carries data or the JSON document.
  ui.Report().messagesToStderr = decrypt.toStdout || archiveOnStdout || decrypt.json;
  ui.Report().dataOnStdout = decrypt.toStdout || archiveOnStdout;
  sign::EmbeddedSignatureVerifier verifier(session.settings, ui, ui);

  // Testing keeps nothing anywhere; standard output takes the bytes as they are decrypted.
  container::Target target = container::Target::DiskFiles;
  // Test wins over --stdout, and --stdout over --archive; with none of them, files go to disk.
  if (decrypt.testOnly) {
    target = container::Target::Test;
  } else if (decrypt.toStdout) {
    target = container::Target::Stream;
  } else if (!decrypt.archive.place.empty()) {
    target = container::Target::Archive;
  }
  // The tool's own failure comes from the report. In a batch, status, deciding error and document
  // go into the outcome. Otherwise, --json prints the document here. Every exit path below returns
  // through this.
  auto finish = [&](const std::optional<app::Error>& stop, const container::DecryptOutcome* outcome) {
    const StatusTally tally = Judge(session.page.Open(), stop, outcome, ui.Report().Failure());
    if (decrypt.batch != nullptr) {
      decrypt.batch->status = tally.Status();
      decrypt.batch->error = tally.Deciding();
      if (decrypt.json)
        decrypt.batch->document =
            JsonDocument(decrypt, session, tally.Status(), tally.Deciding(), outcome, verifier, target);
    } else if (decrypt.json) {
      json::Print(JsonDocument(decrypt, session, tally.Status(), tally.Deciding(), outcome, verifier, target));
    }
    return tally.Status();
  };

  // true keeps the ciphertext for rereading, since files are decrypted after the listing.
  if (app::Status opened = session.Open(decrypt.container, true, decrypt.armorFrom); !opened)
    return finish(opened.error(), nullptr);
  if (app::Status chosen = SelectNames(session, decrypt.names); !chosen) return finish(chosen.error(), nullptr);
  // A damaged container is listed as far as it goes, and nothing of it is decrypted.
  if (const container::Container* c = session.page.Open();
      c->listingStop && c->listingStop->code == app::ErrorCode::Corrupt) {
    TellIncompleteListing(session);
    return finish(std::nullopt, nullptr);
  }
  container::DecryptRequest request;
  request.target = target;
  // Rows are collected in index order from the selection.
  for (std::size_t i = 0; i < session.page.selected.size(); ++i)
    if (session.page.selected[i]) request.rows.push_back(i);
  request.overwrite = decrypt.overwrite;
  std::unique_ptr<ArchiveOutput> archive;
  if (target == container::Target::Stream) {
    request.outputDescriptor = STDOUT_FILENO;
  } else if (target == container::Target::Archive) {
    // An archive that cannot be opened is reported and ends the run before anything is decrypted.
    auto opened = ArchiveOutput::Open(decrypt.archive);
    if (!opened) {
      ui.Report().Fail(opened.error());
      return finish(opened.error(), nullptr);
    }
    archive = std::move(*opened);
    request.sink = &archive->Sink();
  } else if (target == container::Target::DiskFiles) {
    std::error_code ec;
    // An error from either absolute or is_directory is treated as "not a directory".
    const std::filesystem::path directory = std::filesystem::absolute(decrypt.directory, ec);
    if (ec || !std::filesystem::is_directory(directory, ec)) {
      app::Error notDirectory =
          app::Error::Make(app::ErrorCode::BadArgument, Quoted(decrypt.directory) + " is not a directory");
      ui.Report().Fail(notDirectory);
      return finish(notDirectory, nullptr);
    }
    request.destination = directory;
    // Messages about files that cannot be made or written then name the destination directory.
    ui.Report().NameFile(app::MessageId::OutputCreateFailed, decrypt.directory);
    ui.Report().NameFile(app::MessageId::WriteFailed, decrypt.directory);
  }

  session.page.SetSignatureCheck(&verifier);
  const bool verbose = ui.Report().Output().verbose;
  // The success line is held back when data goes to standard output or verbose lines will be told.
  // This keeps the count from showing before the bytes, or above the per-file lines.
  ui.Report().holdSuccessLine = target == container::Target::Stream || archiveOnStdout || verbose;
  const container::DecryptOutcome outcome = session.page.Decrypt(request);
  if (verbose) TellOutcomes(outcome, target, ui.Report());
  if (archive) FinishArchive(*archive, outcome, ui.Report());
  if (target == container::Target::Stream || (archive && archive->OnStandardOutput())) {
    // The count of files decrypted is said only once their bytes are out.
    if (outcome.stop && outcome.stop->id == app::MessageId::WriteFailed) NoteWriteError(outcome.stop->systemError);
    // The count is said only if standard output took everything. A WriteFailed stop is first noted
    // as the tool's write error.
    if (StandardOutputOk()) ui.Report().ReleaseSuccessLine();
  } else {
    ui.Report().ReleaseSuccessLine();
  }
  // This comes after the success line, so the last word of the command says how far the listing
  // got.
  TellIncompleteListing(session);
  return finish(outcome.stop, &outcome);
}

// decrypt CONTAINER [NAME...], and test CONTAINER: the same run keeping nothing. Both also over
// several containers (test's operands, decrypt --each, or --from-scan), N at a time.
class DecryptCommand final : public Command {
 public:
  // testOnly decides, in Declare, which subcommand this object becomes.
  explicit DecryptCommand(bool testOnly) { m_options.testOnly = testOnly; }

  void Declare(CLI::App& app, CommonOptions& common) override {
    if (m_options.testOnly) {
      m_command = app.add_subcommand("test", "Check every file's CRC-32, keeping no file");
      // test takes any number of operands, which go to m_operands. Decrypt's first operand is the
      // container and the rest are NAMEs.
      m_containers = m_command->add_option("CONTAINER", m_operands, "TMR containers, or - for standard input (one)")
                         ->type_name("")
                         ->required();
      m_command->add_flag("--json", m_options.json, "Print a JSON document (JSON Lines for several)");
    } else {
      m_command = app.add_subcommand("decrypt", "Decrypt all or the named files of a container");
      m_containers = m_command->add_option("CONTAINER", m_options.container, kContainerHelp)->type_name("")->required();
      m_command->add_option("NAME", m_options.names, "Files to decrypt (default: all)")->type_name("");
      m_command->add_flag("--each", m_each, "Every operand is a container; all files of each");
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
      m_command->add_flag("--json", m_options.json, "Print a JSON document (JSON Lines for several)");
      m_command->add_option("--overwrite", m_overwrite, "Existing files: ask (on a terminal), all or none")
          ->type_name("ask|all|none")
          ->check(CLI::IsMember({"ask", "all", "none"}).description(""));
    }
    // The containers a scan found (its --json lines) need no operand.
    m_command->add_option("--from-scan", m_fromScan, "Also every container named in scan --json output")
        ->type_name("FILE")
        ->each([this](const std::string& /*file*/) { m_containers->required(false); });
    // 1 to 64 containers at a time.
    m_command->add_option("-j,--jobs", m_jobs, "Run N containers at a time (default: 1)")
        ->type_name("N")
        ->check(CLI::Range(1U, 64U).description(""));
    // The shared options are written into common, whichever command declares them.
    AddPasswordOptions(*m_command, common.passwords);
    AddKeyOptions(*m_command, common.keys);
    AddVerifyOptions(*m_command, common.keys, m_verifyWith);
  }

  // parsed() is true only when the command line named this subcommand.
  bool Chosen() const override { return m_command->parsed(); }

  std::optional<std::string> Check(CommonOptions& common) override {
    // A single test operand is the one container.
    if (m_options.testOnly && m_operands.size() == 1) m_options.container = m_operands.front();
    // With --each or --from-scan, decrypt's container and NAMEs are all containers. For example,
    // "decrypt --each a.tmr b.tmr" parses as container a.tmr with NAME b.tmr, and becomes operands
    // {a.tmr, b.tmr} with no names.
    if (!m_options.testOnly && (m_each || !m_fromScan.empty())) {
      // Every operand names a container.
      if (!m_options.container.empty()) m_operands.push_back(m_options.container);
      m_operands.insert(m_operands.end(), m_options.names.begin(), m_options.names.end());
      m_options.names.clear();
    }
    // -o is detected by its count, since its default "." cannot be told apart from an explicit "-o
    // .".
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
      // The archive may replace an existing file only with --overwrite all.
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
    // -j above 1 is refused for a single container.
    if (Several()) {
      if (std::optional<std::string> wrong = CheckSeveral(common)) return wrong;
    } else if (m_jobs > 1) {
      return "-j/--jobs is for several containers";
    }
    // The RING:KEYID split comes last, after every other check has passed.
    return TakeVerifyWith(m_verifyWith, common.keys);
  }

  void StandardInputUses(std::vector<std::string>& uses) const override {
    if (m_options.container == kStandardStream) uses.emplace_back("the container");
    // Each "-" adds one use. Both at once give two uses of the one standard input.
    if (m_fromScan == kStandardStream) uses.emplace_back("the scan list");
  }

  int Run(const CommonOptions& common) override {
    return Several() ? RunSeveral(common) : RunDecrypt(common, m_options);
  }

 private:
  // Decrypt has operands only with --each or --from-scan. test is several with two operands, or
  // with --from-scan alone.
  bool Several() const { return !m_fromScan.empty() || m_each || m_operands.size() > 1; }

  std::optional<std::string> CheckSeveral(const CommonOptions& common) const {
    // Reading "-" as one of several containers is refused.
    for (const std::string& container : m_operands)
      if (container == kStandardStream) return "standard input can be one container only, not one of several";
    if (m_options.toStdout) return "--stdout writes one file: it cannot take several containers";
    if (!m_options.archive.place.empty())
      return "--archive writes one container's files: it cannot take several containers";
    const PasswordOptions& p = common.passwords;
    const bool passwordSource = !p.file.empty() || p.fdGiven || !p.env.empty();
    // Several runs at once cannot share the terminal for prompts, so passwords must come from a
    // source.
    if (m_jobs > 1 && !passwordSource)
      return "-j/--jobs above 1 needs --password-file, --password-fd or --password-env: two containers cannot "
             "ask at once";
    if (m_jobs > 1 && m_options.overwrite == container::OverwriteRule::Ask)
      return "-j/--jobs above 1 needs --overwrite all or none: two containers cannot ask at once";
    return std::nullopt;
  }

  int RunSeveral(const CommonOptions& common) {
    std::vector<BatchItem> items;
    // The operands come first, then the scan list's containers in its order.
    for (const std::string& container : m_operands) items.push_back({container, std::nullopt, std::nullopt});
    if (!m_fromScan.empty()) {
      app::Result<std::vector<BatchItem>> listed = ReadScanList(m_fromScan);
      if (!listed) return UsageError(listed.error().message);
      items.insert(items.end(), listed->begin(), listed->end());
    }
    CommonOptions shared = common;
    // A copy for the runs, so common stays as given.
    shared.output.progress = false;  // several runs share the terminal
    const PasswordOptions& p = common.passwords;
    if (!p.file.empty() || p.fdGiven || !p.env.empty()) {
      // Read once: every container tries the lines from the first.
      PasswordSource source(p);
      std::optional<std::vector<crypto::SecretString>> lines = source.AllLines(kMostBatchPasswords);
      if (!lines) return UsageError(source.Failure());
      shared.passwords.lines = std::make_shared<const std::vector<crypto::SecretString>>(std::move(*lines));
    }
    std::vector<std::string> directories;
    // Directory names are only needed for decrypt; test writes nothing.
    if (!m_options.testOnly) directories = ContainerDirectoryNames(items);

    BatchOptions batch{m_options.testOnly ? "test" : "decrypt", m_jobs, m_options.json, common.output.quiet};
    return RunBatch(batch, items, [&](const BatchItem& item) {
      BatchOutcome outcome;
      // Each item gets its own copy of the options, pointing its output at its own outcome.
      DecryptOptions one = m_options;
      one.container = item.path;
      one.armorFrom = item.armorFrom;
      one.batch = &outcome;
      bool made = false;
      if (!m_options.testOnly) {
        // Each container's files in a directory of their own, named after it.
        app::Result<std::string> directory = MakeContainerDirectory(m_options.directory, directories[item.index], made);
        // When the directory fails, the outcome is built here: status from the error code, the
        // diagnostic in its error text, and a minimal document with --json.
        if (!directory) {
          outcome.status = ExitStatusFor(directory.error().code);
          outcome.error = directory.error();
          outcome.transcript.err = Diagnostic(directory.error().message) + "\n";
          if (m_options.json) outcome.document = json::Document("decrypt", outcome.status, outcome.error);
          return outcome;
        }
        one.directory = *directory;
      }
      // The returned status is not used: RunDecrypt writes status, error and document into outcome
      // through one.batch.
      RunDecrypt(shared, one);
      // A container that gave nothing leaves no empty directory of its own behind.
      if (made) ::rmdir(one.directory.c_str());
      return outcome;
    });
  }

  DecryptOptions m_options;
  CLI::App* m_command = nullptr;
  CLI::Option* m_containers = nullptr;
  // Kept to tell whether -o was given at all.
  const CLI::Option* m_directory = nullptr;
  const CLI::Option* m_archive = nullptr;
  std::vector<std::string> m_operands;  // test's operands; decrypt's when each names a container
  std::string m_fromScan;
  unsigned m_jobs = 1;
  bool m_each = false;
  // Stays "ask" unless --overwrite is given. Check maps it to the OverwriteRule.
  std::string m_overwrite = "ask";
  std::string m_verifyWith;  // RING:KEYID
};

}  // namespace

// decrypt: the command writing files.
std::unique_ptr<Command> MakeDecryptCommand() { return std::make_unique<DecryptCommand>(false); }

// test: the same command, keeping nothing.
std::unique_ptr<Command> MakeTestCommand() { return std::make_unique<DecryptCommand>(true); }

}  // namespace tamrel::cli
