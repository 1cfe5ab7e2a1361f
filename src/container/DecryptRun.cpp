// SPDX-License-Identifier: GPL-3.0-or-later
// One decryption run: each chosen file step by step, then the messages after it and the
// signature check.
#include "container/DecryptRun.h"

#include <cerrno>

#include <algorithm>

#include "app/Percent.h"
#include "app/PrintableText.h"
#include "container/FileChain.h"
#include "container/FileSink.h"
#include "container/Inflater.h"
#include "container/RecordReading.h"
#include "container/StreamSink.h"
#include "container/TextSink.h"

namespace tamrel::container {

namespace {

std::uint64_t SizeOf(const LocalHeader& header) {
  // The size field is signed, so a zero or negative size counts as no bytes toward the progress
  // total.
  return header.fileSize > 0 ? static_cast<std::uint64_t>(header.fileSize) : 0;
}

constexpr const char* kRunCancelled = "Decryption was cancelled.";

// "Write error, disk may be full.", keeping the system's reason for programs.
app::Error WriteError(const app::Error& cause) {
  return app::Error::Make(app::ErrorCode::Io, app::MessageId::WriteFailed, "Write error, disk may be full.",
                          cause.systemError);
}

}  // namespace

// Overwrite questions are skipped from the start only under ReplaceAll; an All answer during the
// run sets the same flag later.
DecryptRun::DecryptRun(Container& container, RunPlan plan, RunServices services)
    : m_c(container),
      m_plan(std::move(plan)),
      m_services(services),
      m_overwriteAll(m_plan.overwrite == OverwriteRule::ReplaceAll) {}

DecryptRun::~DecryptRun() = default;

// Only the first error is recorded, so a later failure never replaces the reason the run ended.
// Returning false lets callers end the file loop with "return Stop(...)".
bool DecryptRun::Stop(app::Error error) {
  if (!m_outcome.stop) m_outcome.stop = std::move(error);
  return false;
}

bool DecryptRun::Fail(app::Error error) {
  m_services.ui.ShowError(error);
  return Stop(std::move(error));
}

// Editor and clipboard failures are all reported as a size limit. An archive passes through non-Io
// causes, such as a size mismatch, unchanged. Other targets report a write error.
app::Error DecryptRun::SinkFailure(const app::Error& cause) const {
  switch (m_plan.target) {
    case Target::Editor:
      return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::EditorRefused,
                              "Error placing text into editor.\rFile may be too large.");
    case Target::Clipboard:
      return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::ClipboardRefused,
                              "Error placing text onto clipboard.\rFile may be too large.");
    case Target::Archive:
      // An archive also refuses data that is not the size its entry was given.
      return cause.code == app::ErrorCode::Io ? WriteError(cause) : cause;
    default:
      return WriteError(cause);
  }
}

std::unique_ptr<OutputSink> DecryptRun::MakeSink() const {
  switch (m_plan.target) {
    case Target::DiskFiles:
      return std::make_unique<FileSink>(m_plan.directory);
    case Target::Editor:
      return std::make_unique<TextSink>(TextSink::Place::Editor, m_services.ui, m_services.editor);
    case Target::Clipboard:
      return std::make_unique<TextSink>(TextSink::Place::Clipboard, m_services.ui, m_services.editor);
    case Target::Test:
      return std::make_unique<NullSink>();
    case Target::Stream:
      return std::make_unique<StreamSink>(m_plan.outputDescriptor);
    case Target::Archive:
      // With no owned sink, Run falls back to the sink the request supplied.
      return nullptr;  // the caller's
  }
  return std::make_unique<NullSink>();
}

DecryptOutcome DecryptRun::Run() {
  // The progress total is summed before any byte is read. Rows beyond the file table are ignored
  // both here and in the loop below.
  for (const std::size_t row : m_plan.rows)
    if (row < m_c.files.size()) m_meter.runSum += SizeOf(m_c.files[row].header);
  m_ownSink = MakeSink();
  m_sink = m_ownSink ? m_ownSink.get() : m_plan.sink;
  m_c.reader.ClearFailure();  // a listing cut short does not stop the files listed
  m_progress = m_services.ui.ShowByteProgress("Decrypting from " + m_c.displayName);
  m_progress->SetDetail("");
  m_progress->SetMeters(0, 0);

  // The loop ends at the first file whose DecryptFile returns false. Skipped and refused files
  // return true, so the files after them still run.
  for (const std::size_t row : m_plan.rows)
    if (row < m_c.files.size() && !DecryptFile(row)) break;
  // The digest covers only the bytes the file chains fed into m_sha. CheckSignature uses it only
  // when every file was decrypted.
  if (m_plan.verifySignature) m_digest = m_sha.Final();
  m_c.reader.Close();
  m_services.ui.Pause(250);
  m_progress.reset();

  // The end messages come before the signature verdict, so the file count is told first.
  ShowEndMessages();
  if (m_plan.verifySignature) {
    CheckSignature();
  } else if (m_plan.signatureUnchecked) {
    TellSignatureUnchecked();
  }
  return std::move(m_outcome);
}

void DecryptRun::ShowEndMessages() {
  app::Interaction& ui = m_services.ui;
  // A run the user stopped never reads as one that ran to its end.
  const bool cancelled = m_outcome.stop && m_outcome.stop->code == app::ErrorCode::Cancelled;
  if (m_plan.target == Target::Editor || m_plan.target == Target::Clipboard) {
    // The editor and clipboard hold one text, so only the last file's name is reported. A run
    // stopped by a failure adds nothing here, because the failure was shown where it happened.
    if (!m_outcome.stop && m_outcome.decrypted > 0) {
      if (m_plan.target == Target::Editor)
        ui.ShowInformation(app::MessageId::DecryptedIntoEditor, m_lastName + " decrypted into editor.");
      else
        ui.ShowInformation(app::MessageId::DecryptedOntoClipboard, m_lastName + " decrypted onto clipboard.");
    } else if (cancelled) {
      ui.ShowInformation(app::MessageId::RunCancelled, kRunCancelled);
    }
    return;
  }
  // Disk, test, stream and archive runs always report the count, with the cancellation appended
  // when the user stopped the run.
  const std::string count = app::CountText(static_cast<long long>(m_outcome.decrypted), "file") + " decrypted.";
  if (cancelled)
    ui.ShowInformation(app::MessageId::RunCancelled, count + "\r" + kRunCancelled);
  else
    ui.ShowInformation(app::MessageId::FilesDecrypted, count);
  TellCrcFailures();
}

void DecryptRun::TellCrcFailures() {
  // The denominator counts every outcome recorded, including skipped, refused and stopped files.
  // For example, 2 CRC failures among 5 outcomes gives "2 of" followed by the count text for 5
  // files.
  std::size_t failed = 0;
  const FileOutcome* last = nullptr;
  for (const FileOutcome& f : m_outcome.files) {
    if (f.status != FileStatus::CrcFailure) continue;
    ++failed;
    last = &f;
  }
  if (failed == 0) return;
  // The count above reads like success: the failures are counted where the run ends.
  std::string text = std::to_string(failed) + " of " +
                     app::CountText(static_cast<long long>(m_outcome.files.size()), "file") +
                     " failed the CRC-32 check";
  if (m_plan.target == Target::DiskFiles) {
    // A single failure names its kept file; several failures name the suffix instead.
    text += failed == 1 ? " and was kept as " + app::EscapeControls(last->outputName)
                        : std::string(" and were kept with \"") + kCrcFailedSuffix + "\" added to their names";
  }
  m_services.ui.ShowWarning(app::MessageId::CrcFailuresKept, text + ".");
}

void DecryptRun::CheckSignature() {
  // A run over only some rows, or with any file skipped, refused or stopped, falls short of the
  // container's file count and gets NotPerformed.
  if (m_outcome.decrypted == m_c.files.size()) {
    SignatureResult result = m_services.signatureCheck->VerifyEmbeddedSignature(*m_c.signature, m_digest);
    m_outcome.signature = result.verdict;
    m_outcome.signatureError = std::move(result.error);
    return;
  }
  m_services.ui.ShowInformation(
      app::MessageId::VerificationNotPerformed,
      "Signature verification was not performed\rbecause not all of the files were decrypted.");
  m_outcome.signature = SignatureVerdict::NotPerformed;
}

void DecryptRun::TellSignatureUnchecked() {
  // A run the user stopped says so already; its signature was never going to be checked.
  if (m_outcome.stop && m_outcome.stop->code == app::ErrorCode::Cancelled) return;
  app::Error unchecked = app::Error::Make(
      app::ErrorCode::UnknownKey, app::MessageId::SignatureNotVerified,
      "The signature was not verified: no signer's key was selected.\rThe files were decrypted without it.");
  m_services.ui.ShowWarning(unchecked.id, unchecked.message);
  m_outcome.signature = SignatureVerdict::NoKey;
  m_outcome.signatureError = std::move(unchecked);
}

std::optional<LocalHeader> DecryptRun::ReadRecord(std::size_t row) {
  const FileRow& record = m_c.files[row];
  // For a split container, the caption names the part file that holds this record.
  if (m_c.split)
    m_progress->SetCaption("Decrypting from " +
                           ContainerReader::PartPath(m_c.path, record.position.part).filename().string());
  m_c.reader.SetPosition(record.position);
  // StartSection is called before the header is read, and DecryptData calls it again after the
  // data, so each file's header and data are read as separate sections.
  m_c.reader.StartSection();
  LocalHeader header;
  std::optional<app::Error> failed;
  // A reader failure left from earlier is checked first, then the header read, then its magic.
  // Each failure is shown and ends the run, because Fail returns false.
  if (m_c.reader.Failed()) {
    failed = ReaderError(m_c);
  } else if (app::Status read = ReadLocalHeaderRecord(m_c, header); !read) {
    failed = read.error();
  } else if (!header.magicOk) {
    m_damaged = true;
    failed = CorruptedLocalHeader();
  }
  if (failed) {
    Fail(std::move(*failed));
    return std::nullopt;
  }
  return header;
}

app::Button DecryptRun::AskOverwrite(const std::string& shownName) {
  // Once All has been answered, or under ReplaceAll, no further question is asked.
  if (m_overwriteAll) return app::Button::All;
  // KeepAll warns for each existing file and answers No without asking.
  if (m_plan.overwrite == OverwriteRule::KeepAll) {
    m_services.ui.ShowWarning(app::MessageId::ExistingFileKept, shownName + " already exists.  Not overwritten.");
    return app::Button::No;
  }
  const app::Button answer = m_services.ui.Ask(
      app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion, shownName + " already exists.  Overwrite?",
      {app::Button::Yes, app::Button::No, app::Button::Cancel, app::Button::All});
  if (answer == app::Button::All) m_overwriteAll = true;
  return answer;
}

DecryptRun::Decision DecryptRun::ChooseOutput(const std::string& storedName, FileOutcome& file, bool& replace) {
  // Starts from the All state; only a Yes or All answer below turns it on for this file.
  replace = m_overwriteAll;
  // An archive's entries are named as files would be: a name refused there is refused here.
  if (m_plan.target != Target::DiskFiles && m_plan.target != Target::Archive) return Decision::Decrypt;
  const std::optional<std::string> bareName = BareOutputName(storedName);
  // A stored name with control characters refuses only this file and the run goes on. Any other
  // invalid name is treated as container damage and stops the run.
  if (!bareName && app::HasControlCharacters(storedName)) {
    // A well-formed name that would drive a terminal or forge lines: this file is refused, the
    // others go on.
    file.error = app::Error::Make(app::ErrorCode::RefusedName, app::MessageId::InvalidOutputName,
                                  "Error creating " + app::EscapeControls(storedName) + ": not a valid file name.");
    m_services.ui.ShowError(*file.error);
    file.status = FileStatus::Refused;
    return Decision::Skip;
  }
  if (!bareName) {
    m_damaged = true;
    Fail(app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::InvalidOutputName,
                          "Error creating " + storedName + ": not a valid file name."));
    return Decision::Stop;
  }
  // The sink decides whether an output of this name already exists in its destination.
  if (m_overwriteAll || !m_sink->WouldReplace(file.outputName)) return Decision::Decrypt;
  switch (AskOverwrite(app::EscapeControls(file.outputName))) {
    case app::Button::Cancel:
      Stop(app::Error::Cancel());
      return Decision::Stop;
    case app::Button::No:
      file.status = FileStatus::Skipped;
      return Decision::Skip;
    default:
      replace = true;
      return Decision::Decrypt;
  }
}

bool DecryptRun::DecryptFile(std::size_t row) {
  const std::optional<LocalHeader> header = ReadRecord(row);
  if (!header) return false;
  const std::string storedName = header->Name();
  // The outcome is appended only after the header was read, so a header failure leaves no
  // FileOutcome for that row.
  FileOutcome& file = m_outcome.files.emplace_back();
  file.index = row;
  file.storedName = storedName;
  // A name with no valid bare form keeps its stored name, which is what the refusal path reports.
  file.outputName = BareOutputName(storedName).value_or(storedName);
  file.size = header->fileSize;
  file.storedSize = header->storedSize;
  file.crcExpected = header->crc;

  bool replace = false;
  switch (ChooseOutput(storedName, file, replace)) {
    case Decision::Stop:
      return false;
    case Decision::Skip:
      // A skipped file's bytes leave the progress total. The min keeps the unsigned sum from
      // wrapping below zero.
      m_meter.runSum -= std::min(m_meter.runSum, SizeOf(*header));
      return true;
    case Decision::Decrypt:
      break;
  }
  if (!DecryptData(*header, file)) return false;
  return KeepOutput(*header, file, replace);
}

bool DecryptRun::DecryptData(const LocalHeader& header, FileOutcome& file) {
  const std::string shownName = app::EscapeControls(file.outputName);
  std::array<std::uint8_t, 8> iv{};
  // Each file's data starts with an 8-byte IV, read before anything is shown for the file.
  if (app::Status read = ReadExactly(m_c, iv.data(), iv.size()); !read) return Fail(read.error());
  m_progress->SetDetail(shownName);
  m_progress->SetMeters(0, 0);
  m_progress->SetBytes(m_meter.runWritten, m_meter.runSum);

  const bool hasData = header.storedSize > 0;
  // A file of an unknown method is kept empty: a sink that writes its size first hears so.
  const bool decodable = !hasData || IsKnownMethod(header.method);
  const EntryFacts facts{decodable ? SizeOf(header) : 0, header.fileDate, header.crc};
  if (app::Status begun = m_sink->BeginEntry(file.outputName, facts); !begun) {
    m_damaged = true;
    return Fail(app::Error::Make(app::ErrorCode::Io, app::MessageId::OutputCreateFailed, "Error creating " + shownName,
                                 begun.error().systemError));
  }

  DataStop stop;
  ChainResult chain;
  if (!decodable) {
    file.error = app::Error::Make(app::ErrorCode::UnsupportedFormat, app::MessageId::UnknownCompressionMethod,
                                  "Unknown compression method for " + shownName);
    m_services.ui.ShowError(*file.error);
    file.status = FileStatus::UnsupportedMethod;
  } else {
    const ChainParts parts{m_c.reader,     m_c.cipher, *m_sink,
                           *m_progress,    m_meter,    m_plan.verifySignature ? &m_sha : nullptr,
                           m_plan.decipher};
    chain = RunFileChain(parts, header, iv, stop);
  }
  file.crcFound = chain.crc;
  // Starts a new section after the data, so that KeepOutput's later reads and the next row begin
  // fresh.
  m_c.reader.StartSection();

  // Why the data stopped, told where it stopped; a reader that went away (EPIPE) took what it
  // wanted and needs no message.
  std::optional<app::Error> stopped;
  // A sink failure takes precedence over a cancellation, which takes precedence over a reader
  // failure. A cancellation is recorded without a message.
  if (stop.Failure()) {
    stopped = SinkFailure(*stop.Failure());
    if (stopped->systemError != EPIPE) m_services.ui.ShowError(*stopped);
  } else if (stop.Cancelled()) {
    stopped = app::Error::Cancel();
  } else if (chain.readerFailure) {
    stopped = chain.readerFailure;
    if (stopped->code != app::ErrorCode::Cancelled) m_services.ui.ShowError(*stopped);
  }
  if (!stopped) return true;
  // The partial output is discarded; the file is marked Stopped and its error ends the run.
  m_sink->Drop();
  file.status = FileStatus::Stopped;
  file.error = stopped;
  return Stop(std::move(*stopped));
}

bool DecryptRun::KeepOutput(const LocalHeader& header, FileOutcome& file, bool replace) {
  const bool crcFailed = file.status != FileStatus::UnsupportedMethod && *file.crcFound != header.crc;
  const std::string goodName = app::EscapeControls(file.outputName);
  // Only disk files are renamed. Other targets keep the data under its own name, and the CRC
  // warning below still reports the failure.
  if (crcFailed && m_plan.target == Target::DiskFiles) {
    // The data is kept, under a name that cannot pass for the good file; the answer about the
    // good name's file does not cover another one.
    file.outputName += kCrcFailedSuffix;
    m_sink->Rename(file.outputName);
    // The earlier answer was about the good name, so an existing file under the new name is asked
    // about again.
    replace = false;
  }
  const std::string shownName = app::EscapeControls(file.outputName);
  app::Status kept = m_sink->Keep(header.fileDate, replace);
  // EEXIST while replacing was not allowed means the file appeared during decryption, so the user
  // is asked now rather than relying on the earlier answer.
  if (!kept && kept.error().systemError == EEXIST && !replace) {
    // A file of its name appeared while it was decrypted: the answer given before does not
    // cover it, so the question is asked now.
    const app::Button answer = AskOverwrite(shownName);
    if (answer == app::Button::Cancel || answer == app::Button::No) {
      m_sink->Drop();
      if (answer == app::Button::Cancel) {
        file.status = FileStatus::Stopped;
        return Stop(app::Error::Cancel());
      }
      file.status = FileStatus::Skipped;
      return true;
    }
    // After a Yes or All answer, the keep is tried once more, this time replacing.
    kept = m_sink->Keep(header.fileDate, true);
  }
  if (!kept) {
    m_sink->Drop();
    file.status = FileStatus::Stopped;
    file.error = SinkFailure(kept.error());
    return Fail(*file.error);
  }
  // Files with a CRC failure or an unknown method are kept and count as decrypted.
  ++m_outcome.decrypted;
  m_lastName = shownName;
  if (file.status != FileStatus::UnsupportedMethod)
    file.status = crcFailed ? FileStatus::CrcFailure : FileStatus::Decrypted;
  // The warning is shown for every target and names the file by its original name, not the
  // suffixed one.
  if (*file.crcFound != header.crc) {
    const app::Error crcFailure =
        app::Error::Make(app::ErrorCode::CrcMismatch, app::MessageId::CrcFailure, "CRC-32 failure for " + goodName);
    // An error already recorded for the file is not replaced by the CRC failure.
    if (!file.error) file.error = crcFailure;
    m_services.ui.ShowWarning(crcFailure.id, crcFailure.message);
  }
  return true;
}

}  // namespace tamrel::container
