// SPDX-License-Identifier: GPL-3.0-or-later
// One run of DecryptSelected: the questions before it, then for each selected file the chain
// that decrypts it (cipher pieces, deciphering, LZSS or stored, checksums, the chosen sink),
// the progress window, and the messages after it. The chain and every message are the same
// whichever sink takes the plaintext.
#include <cerrno>

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/Percent.h"
#include "app/PrintableText.h"
#include "container/ChecksumTap.h"
#include "container/CipherSource.h"
#include "container/DataDecipher.h"
#include "container/DecryptFlow.h"
#include "container/FileSink.h"
#include "container/Inflater.h"
#include "container/RecordReading.h"
#include "container/SessionKeyRecovery.h"
#include "container/StreamSink.h"
#include "container/TextSink.h"
#include "crypto/Sha.h"

namespace tamrel::container {

namespace {

std::uint64_t SizeOf(const LocalHeader& header) {
  return header.fileSize > 0 ? static_cast<std::uint64_t>(header.fileSize) : 0;
}

constexpr const char* kRunCancelled = "Decryption was cancelled.";

// "Write error, disk may be full.", keeping the system's reason for programs.
app::Error WriteError(const app::Error& cause) {
  return app::Error::Make(app::ErrorCode::Io, app::MessageId::WriteFailed, "Write error, disk may be full.",
                          cause.systemError);
}

bool OneFileOnly(Target target) {
  return target == Target::Editor || target == Target::Clipboard || target == Target::Stream;
}

}  // namespace

class DecryptRun {
 public:
  DecryptRun(DecryptFlow& flow, Target target)
      : m_flow(flow), m_ui(flow.m_ui), m_c(*flow.m_container), m_target(target) {}

  DecryptOutcome Run();

 private:
  // The deciphered data as the chain takes it: a read failure is shown where the pieces end,
  // after the pieces before it went out, as a one-thread reader would have shown it.
  class Watch : public PieceSource {
   public:
    Watch(DecryptRun& run, DataDecipher& decipher) : m_run(run), m_decipher(decipher) {}
    std::span<const std::uint8_t> Next() override {
      const std::span<const std::uint8_t> piece = m_decipher.Next();
      if (piece.empty() && m_decipher.Failure() && !m_run.m_dataStopped) m_run.DataFailed(*m_decipher.Failure());
      return piece;
    }

   private:
    DecryptRun& m_run;
    DataDecipher& m_decipher;
  };

  // The end of the chain: plaintext into the sink, then the meters and a look at Cancel.
  class Delivery : public PlainSink {
   public:
    explicit Delivery(DecryptRun& run) : m_run(run) {}
    void Write(std::span<const std::uint8_t> bytes) override { m_run.Deliver(bytes); }

   private:
    DecryptRun& m_run;
  };

  bool Prepare();
  std::unique_ptr<OutputSink> MakeSink();
  // What the user is told when the sink cannot take or keep the plaintext.
  app::Error SinkFailure(const app::Error& cause) const;
  // Decrypts one selected file; false when the run must stop.
  bool DecryptFile(std::size_t index);
  void RunChain(const LocalHeader& header, const std::array<std::uint8_t, 8>& iv, FileOutcome& file);
  void Deliver(std::span<const std::uint8_t> bytes);
  // Ends the run with an error that has been shown (or needs none: Cancelled).
  bool Stop(app::Error error);
  // The file's data stops flowing: nothing more is written, the deciphering stage winds down.
  void StopData(app::Error error);
  void DataFailed(const app::Error& error);
  // Shows the error and ends the run with it.
  bool Fail(app::Error error);
  // "NAME already exists.  Overwrite?" (All also answers it for the files after this one).
  app::Button AskOverwrite(const std::string& shownName);

  DecryptFlow& m_flow;
  app::Interaction& m_ui;
  Container& m_c;
  Target m_target;

  DecryptOutcome m_outcome;
  std::unique_ptr<OutputSink> m_sink;
  std::unique_ptr<app::ByteProgressWindow> m_progress;
  crypto::Sha m_sha;
  bool m_verify = false;
  bool m_overwriteAll = false;
  bool m_closeContainer = false;
  std::filesystem::path m_directory;

  DataDecipher* m_decipher = nullptr;  // the file's deciphering stage while its data flows
  bool m_dataStopped = false;          // the file's data stopped: write error or Cancel
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_fileWritten = 0;
  std::uint64_t m_runSum = 0;
  std::uint64_t m_runWritten = 0;
  std::string m_lastName;
};

DecryptOutcome DecryptFlow::DecryptSelected(Target target) {
  if (!m_container) return {};
  DecryptRun run(*this, target);
  return run.Run();
}

bool DecryptRun::Stop(app::Error error) {
  if (!m_outcome.stop) m_outcome.stop = std::move(error);
  return false;
}

bool DecryptRun::Prepare() {
  // Entries that overlap make the whole container suspect: it is listed, never decrypted.
  if (m_c.listingStop && m_c.listingStop->code == app::ErrorCode::Corrupt) return Fail(*m_c.listingStop);
  const auto selected = static_cast<std::size_t>(std::count(m_flow.selected.begin(), m_flow.selected.end(), true));
  if (OneFileOnly(m_target) && selected > 1) {
    return Fail(app::Error::Make(app::ErrorCode::BadArgument, app::MessageId::OnlyOneFileForText,
                                 "Only 1 file at a time can be decrypted\rinto the editor or clipboard."));
  }
  // The editor's text is not replaced before its owner had the chance to keep it.
  if (m_target == Target::Editor && m_flow.m_mayReplaceEditor && !m_flow.m_mayReplaceEditor())
    return Stop(app::Error::Cancel());
  if (!m_c.sessionKeyReady) {
    if (app::Status recovered =
            RecoverSessionKey(m_c, m_flow.m_keyDialog, m_ui, m_flow.m_dialogs, m_flow.m_passwordTries);
        !recovered)
      return Stop(recovered.error());
  }

  if (m_c.signature && m_flow.m_signatureCheck && selected == m_c.files.size()) {
    const app::Button answer = m_ui.Ask(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion,
                                        "Plaintext was signed with public key " + m_c.signature->KeyIdString() +
                                            ".\rWould you like to verify the signature?",
                                        {app::Button::Yes, app::Button::No});
    std::uint8_t keySize = 0;
    std::uint32_t keyId = 0;
    if (answer == app::Button::Yes &&
        m_flow.m_signatureCheck->SelectSignerKey(m_c.signature->KeyIdString(), keySize, keyId)) {
      if (keySize != m_c.signature->KeySize || keyId != m_c.signature->KeyID) {
        return Fail(app::Error::Make(app::ErrorCode::KeyMismatch, app::MessageId::SignerKeyMismatch,
                                     "Selected key id does not match signer's key id."));
      }
      m_verify = true;
    }
  }

  if (m_target == Target::DiskFiles) {
    const DestinationReply reply = m_flow.m_dialogs.ChooseDestination(m_flow.m_destination);
    m_flow.m_settings.LastDir = reply.directory;
    m_flow.m_destination = reply.directory;
    if (!reply.ok) return Stop(app::Error::Cancel());
    m_directory = reply.directory;
  }
  for (std::size_t i = 0; i < m_c.files.size() && i < m_flow.selected.size(); ++i)
    if (m_flow.selected[i]) m_runSum += SizeOf(m_c.files[i].header);
  return true;
}

app::Error DecryptRun::SinkFailure(const app::Error& cause) const {
  switch (m_target) {
    case Target::Editor:
      return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::EditorRefused,
                              "Error placing text into editor.\rFile may be too large.");
    case Target::Clipboard:
      return app::Error::Make(app::ErrorCode::LimitExceeded, app::MessageId::ClipboardRefused,
                              "Error placing text onto clipboard.\rFile may be too large.");
    default:
      return WriteError(cause);
  }
}

std::unique_ptr<OutputSink> DecryptRun::MakeSink() {
  switch (m_target) {
    case Target::DiskFiles:
      return std::make_unique<FileSink>(m_directory);
    case Target::Editor:
      return std::make_unique<TextSink>(TextSink::Place::Editor, m_ui, m_flow.m_editor);
    case Target::Clipboard:
      return std::make_unique<TextSink>(TextSink::Place::Clipboard, m_ui, m_flow.m_editor);
    case Target::Test:
      return std::make_unique<NullSink>();
    case Target::Stream:
      return std::make_unique<StreamSink>(m_flow.m_outputStream);
  }
  return std::make_unique<NullSink>();
}

DecryptOutcome DecryptRun::Run() {
  if (!Prepare()) return std::move(m_outcome);
  m_sink = MakeSink();
  m_c.abortFlag = false;
  m_progress = m_ui.ShowByteProgress("Decrypting from " + m_c.displayName);
  m_progress->SetDetail("");
  m_progress->SetMeters(0, 0);
  if (m_verify) m_sha.ShaInit();

  for (std::size_t i = 0; i < m_c.files.size() && i < m_flow.selected.size(); ++i) {
    if (!m_flow.selected[i]) continue;
    if (!DecryptFile(i)) break;
  }
  if (m_verify) m_sha.ShaFinal();
  m_c.reader.Close();
  m_ui.Pause(250);
  m_progress.reset();

  const bool aborted = m_c.abortFlag;
  // A run the user stopped never reads as one that ran to its end.
  const bool cancelled = m_outcome.stop && m_outcome.stop->code == app::ErrorCode::Cancelled;
  if (m_target == Target::Editor || m_target == Target::Clipboard) {
    if (!aborted && m_outcome.decrypted > 0) {
      if (m_target == Target::Editor)
        m_ui.ShowInformation(app::MessageId::DecryptedIntoEditor, m_lastName + " decrypted into editor.");
      else
        m_ui.ShowInformation(app::MessageId::DecryptedOntoClipboard, m_lastName + " decrypted onto clipboard.");
    } else if (cancelled) {
      m_ui.ShowInformation(app::MessageId::RunCancelled, kRunCancelled);
    }
  } else {
    const std::string count = app::CountText(static_cast<long long>(m_outcome.decrypted), "file") + " decrypted.";
    if (cancelled)
      m_ui.ShowInformation(app::MessageId::RunCancelled, count + "\r" + kRunCancelled);
    else
      m_ui.ShowInformation(app::MessageId::FilesDecrypted, count);
  }

  if (m_verify) {
    if (m_outcome.decrypted == m_c.files.size()) {
      SignatureResult result = m_flow.m_signatureCheck->VerifyEmbeddedSignature(*m_c.signature, m_sha.ShaDigest);
      m_outcome.signature = result.verdict;
      m_outcome.signatureError = std::move(result.error);
    } else {
      m_ui.ShowInformation(app::MessageId::VerificationNotPerformed,
                           "Signature verification was not performed\rbecause not all of the files were decrypted.");
      m_outcome.signature = SignatureVerdict::NotPerformed;
    }
  }
  if (m_closeContainer) m_flow.CloseContainer();
  return std::move(m_outcome);
}

app::Button DecryptRun::AskOverwrite(const std::string& shownName) {
  const app::Button answer = m_ui.Ask(app::MessageKind::Confirmation, app::MessageId::OverwriteQuestion,
                                      shownName + " already exists.  Overwrite?",
                                      {app::Button::Yes, app::Button::No, app::Button::Cancel, app::Button::All});
  if (answer == app::Button::All) m_overwriteAll = true;
  return answer;
}

bool DecryptRun::Fail(app::Error error) {
  m_ui.ShowError(error);
  return Stop(std::move(error));
}

bool DecryptRun::DecryptFile(std::size_t index) {
  const FileRow& row = m_c.files[index];
  if (m_c.split)
    m_progress->SetCaption("Decrypting from " +
                           ContainerReader::PartPath(m_c.path, row.position.part).filename().string());
  m_c.reader.SetPosition(row.position);
  m_c.reader.StartSection();
  if (m_c.reader.Aborted()) return Fail(ReaderError(m_c));
  LocalHeader header;
  if (app::Status read = ReadLocalHeaderRecord(m_c, header); !read) return Fail(read.error());
  if (!header.magicOk) {
    m_closeContainer = true;
    return Fail(CorruptedLocalHeader());
  }
  const std::string storedName = header.Name();
  const std::optional<std::string> bareName = BareOutputName(storedName);
  const std::string name = bareName.value_or(storedName);
  const std::string shownName = app::EscapeControls(name);  // the name as messages show it
  bool replace = m_overwriteAll;                            // the user let it replace a file of its name

  FileOutcome& file = m_outcome.files.emplace_back();
  file.index = index;
  file.storedName = storedName;
  file.outputName = name;
  file.size = header.fileSize;
  file.storedSize = header.storedSize;
  file.crcExpected = header.crc;

  if (m_target == Target::DiskFiles) {
    if (!bareName && app::HasControlCharacters(storedName)) {
      // A well-formed name that would drive a terminal or forge lines: this file is refused,
      // the others go on.
      file.error = app::Error::Make(app::ErrorCode::RefusedName, app::MessageId::InvalidOutputName,
                                    "Error creating " + app::EscapeControls(storedName) + ": not a valid file name.");
      m_ui.ShowError(*file.error);
      m_runSum -= std::min(m_runSum, SizeOf(header));
      file.status = FileStatus::Refused;
      return true;
    }
    if (!bareName) {
      m_closeContainer = true;
      return Fail(app::Error::Make(app::ErrorCode::Corrupt, app::MessageId::InvalidOutputName,
                                   "Error creating " + storedName + ": not a valid file name."));
    }
    if (!m_overwriteAll && m_sink->WouldReplace(name)) {
      const app::Button answer = AskOverwrite(shownName);
      if (answer == app::Button::Cancel) return Stop(app::Error::Cancel());
      if (answer == app::Button::No) {
        m_runSum -= std::min(m_runSum, SizeOf(header));
        file.status = FileStatus::Skipped;
        return true;
      }
      replace = true;
    }
  }

  std::array<std::uint8_t, 8> iv{};
  if (app::Status read = ReadExactly(m_c, iv.data(), iv.size()); !read) return Fail(read.error());
  m_progress->SetDetail(shownName);
  m_fileWritten = 0;
  m_fileSize = SizeOf(header);
  m_progress->SetMeters(0, 0);
  m_progress->SetBytes(m_runWritten, m_runSum);

  if (app::Status begun = m_sink->Begin(name); !begun) {
    m_closeContainer = true;
    return Fail(app::Error::Make(app::ErrorCode::Io, app::MessageId::OutputCreateFailed, "Error creating " + shownName,
                                 begun.error().systemError));
  }

  RunChain(header, iv, file);
  m_c.reader.StartSection();

  if (m_c.abortFlag) {
    m_sink->Drop();
    file.status = FileStatus::Stopped;
    file.error = m_outcome.stop;
    return false;
  }
  app::Status kept = m_sink->Keep(header.fileDate, replace);
  if (!kept && kept.error().systemError == EEXIST && !replace) {
    // A file of its name appeared while it was decrypted: the answer given before does not
    // cover it, so the question is asked now.
    const app::Button answer = m_overwriteAll ? app::Button::All : AskOverwrite(shownName);
    if (answer == app::Button::Cancel || answer == app::Button::No) {
      m_sink->Drop();
      file.status = answer == app::Button::No ? FileStatus::Skipped : FileStatus::Stopped;
      if (answer == app::Button::Cancel) return Stop(app::Error::Cancel());
      return true;
    }
    kept = m_sink->Keep(header.fileDate, true);
  }
  if (!kept) {
    m_c.abortFlag = true;
    m_sink->Drop();
    file.status = FileStatus::Stopped;
    file.error = SinkFailure(kept.error());
    return Fail(*file.error);
  }
  ++m_outcome.decrypted;
  m_lastName = shownName;
  if (file.status != FileStatus::UnsupportedMethod)
    file.status = *file.crcFound == header.crc ? FileStatus::Decrypted : FileStatus::CrcFailure;
  if (*file.crcFound != header.crc) {
    const app::Error crcFailure =
        app::Error::Make(app::ErrorCode::CrcMismatch, app::MessageId::CrcFailure, "CRC-32 failure for " + shownName);
    if (!file.error) file.error = crcFailure;
    m_ui.ShowWarning(crcFailure.id, crcFailure.message);
  }
  return true;
}

void DecryptRun::RunChain(const LocalHeader& header, const std::array<std::uint8_t, 8>& iv, FileOutcome& file) {
  Delivery delivery(*this);
  ChecksumTap tap(delivery, m_verify ? &m_sha : nullptr);
  m_dataStopped = false;
  const std::uint64_t stored = header.storedSize > 0 ? static_cast<std::uint64_t>(header.storedSize) : 0;
  if (stored > 0) {
    if (IsKnownMethod(header.method)) {
      CipherSource source(m_c.reader, stored);
      DataDecipher decipher(m_c.cipher, iv, source, stored, m_flow.m_decipherOptions);
      Watch watched(*this, decipher);
      m_decipher = &decipher;
      Inflate(header.method, watched, tap);
      m_decipher = nullptr;
    } else {
      file.error = app::Error::Make(app::ErrorCode::UnsupportedFormat, app::MessageId::UnknownCompressionMethod,
                                    "Unknown compression method for " + app::EscapeControls(file.outputName));
      m_ui.ShowError(*file.error);
      file.status = FileStatus::UnsupportedMethod;
    }
  }
  if (m_dataStopped) m_c.abortFlag = true;
  file.crcFound = tap.Crc();
}

void DecryptRun::StopData(app::Error error) {
  m_dataStopped = true;
  Stop(std::move(error));
  if (m_decipher != nullptr) m_decipher->Stop();
}

void DecryptRun::DataFailed(const app::Error& error) {
  if (error.code != app::ErrorCode::Cancelled) m_ui.ShowError(error);
  m_dataStopped = true;
  Stop(error);
}

void DecryptRun::Deliver(std::span<const std::uint8_t> bytes) {
  if (!m_dataStopped) {
    if (app::Status written = m_sink->Write(bytes); !written) {
      const app::Error error = SinkFailure(written.error());
      // A reader that went away took what it wanted: the run ends without a message.
      if (error.systemError != EPIPE) m_ui.ShowError(error);
      StopData(error);
    }
  }
  m_fileWritten += bytes.size();
  m_runWritten += bytes.size();
  m_progress->SetMeters(app::RoundedPercent(m_fileWritten, m_fileSize), app::RoundedPercent(m_runWritten, m_runSum));
  m_progress->SetBytes(m_runWritten, m_runSum);
  if (m_progress->CancelRequested() && !m_dataStopped) StopData(app::Error::Cancel());
}

}  // namespace tamrel::container
