// SPDX-License-Identifier: GPL-3.0-or-later
// One run of DecryptSelected: the questions before it, then for each selected file the chain
// that decrypts it (cipher pieces, deciphering, LZSS or stored, checksums, the chosen sink),
// the progress window, and the messages after it. The chain and every message are the same
// whichever sink takes the plaintext.
#include <algorithm>
#include <array>
#include <filesystem>

#include "app/Percent.h"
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
  // Decrypts one selected file; false when the run must stop.
  bool DecryptFile(const FileRow& row);
  void RunChain(const LocalHeader& header, const std::array<std::uint8_t, 8>& iv, FileOutcome& file);
  void Deliver(std::span<const std::uint8_t> bytes);
  // Ends the run with an error that has been shown (or needs none: Cancelled).
  bool Stop(app::Error error);
  // The file's data stops flowing: nothing more is written, the deciphering stage winds down.
  void StopData(app::Error error);
  void DataFailed(const app::Error& error);
  // The reader's failure behind a failed read (already shown by the record reader).
  app::Error ReaderError() const;
  bool ReaderFailed();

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
  const auto selected = static_cast<std::size_t>(std::count(m_flow.selected.begin(), m_flow.selected.end(), true));
  if (OneFileOnly(m_target) && selected > 1) {
    const std::string text = "Only 1 file at a time can be decrypted\rinto the editor or clipboard.";
    m_ui.ShowError(text);
    return Stop(app::Error::Make(app::ErrorCode::BadArgument, text));
  }
  // The editor's text is not replaced before its owner had the chance to keep it.
  if (m_target == Target::Editor && m_flow.m_mayReplaceEditor && !m_flow.m_mayReplaceEditor())
    return Stop(app::Error::Make(app::ErrorCode::Cancelled, std::string()));
  if (!m_c.sessionKeyReady) {
    if (app::Status recovered =
            RecoverSessionKey(m_c, m_flow.m_keyDialog, m_ui, m_flow.m_dialogs, m_flow.m_passwordTries);
        !recovered)
      return Stop(recovered.error());
  }

  if (m_c.signature && m_flow.m_signatureCheck && selected == m_c.files.size()) {
    const app::Button answer = m_ui.Message({app::MessageKind::Confirmation,
                                             "Plaintext was signed with public key " + m_c.signature->KeyIdString() +
                                                 ".\rWould you like to verify the signature?",
                                             {app::Button::Yes, app::Button::No}});
    std::uint8_t keySize = 0;
    std::uint32_t keyId = 0;
    if (answer == app::Button::Yes && m_flow.m_signatureCheck->SelectSignerKey(m_c.signature->KeyIdString(), keySize, keyId)) {
      if (keySize != m_c.signature->KeySize || keyId != m_c.signature->KeyID) {
        const std::string text = "Selected key id does not match signer's key id.";
        m_ui.ShowError(text);
        return Stop(app::Error::Make(app::ErrorCode::KeyMismatch, text));
      }
      m_verify = true;
    }
  }

  if (m_target == Target::DiskFiles) {
    const DestinationReply reply = m_flow.m_dialogs.ChooseDestination(m_flow.m_destination);
    m_flow.m_settings.LastDir = reply.directory;
    m_flow.m_destination = reply.directory;
    if (!reply.ok) return Stop(app::Error::Make(app::ErrorCode::Cancelled, std::string()));
    m_directory = reply.directory;
  }
  for (std::size_t i = 0; i < m_c.files.size() && i < m_flow.selected.size(); ++i)
    if (m_flow.selected[i]) m_runSum += SizeOf(m_c.files[i].header);
  return true;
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
    if (!DecryptFile(m_c.files[i])) break;
  }
  if (m_verify) m_sha.ShaFinal();
  m_c.reader.Close();
  m_ui.Pause(250);
  m_progress.reset();

  const bool aborted = m_c.abortFlag;
  // A run the user stopped never reads as one that ran to its end.
  const bool cancelled = m_outcome.stop && m_outcome.stop->code == app::ErrorCode::Cancelled;
  if (m_target == Target::Editor || m_target == Target::Clipboard) {
    if (!aborted && m_outcome.decrypted > 0)
      m_ui.ShowInformation(m_lastName +
                           (m_target == Target::Editor ? " decrypted into editor." : " decrypted onto clipboard."));
    else if (cancelled)
      m_ui.ShowInformation(kRunCancelled);
  } else {
    std::string text = app::CountText(static_cast<long long>(m_outcome.decrypted), "file") + " decrypted.";
    if (cancelled) text += std::string("\r") + kRunCancelled;
    m_ui.ShowInformation(text);
  }

  if (m_verify) {
    if (m_outcome.decrypted == m_c.files.size()) {
      m_outcome.signature = m_flow.m_signatureCheck->VerifyEmbeddedSignature(*m_c.signature, m_sha.ShaDigest);
    } else {
      m_ui.ShowInformation("Signature verification was not performed\rbecause not all of the files were decrypted.");
      m_outcome.signature = SignatureVerdict::NotPerformed;
    }
  }
  if (m_closeContainer) m_flow.CloseContainer();
  return std::move(m_outcome);
}

app::Error DecryptRun::ReaderError() const {
  return m_c.reader.Failure().value_or(app::Error::Make(app::ErrorCode::Truncated, ContainerReader::kUnexpectedEnd));
}

bool DecryptRun::ReaderFailed() {
  if (!m_c.reader.Aborted()) return false;
  if (const auto& failure = m_c.reader.Failure()) {
    m_ui.ShowError(failure->message);
    Stop(*failure);
  } else {
    Stop(app::Error::Make(app::ErrorCode::Cancelled, std::string()));
  }
  return true;
}

bool DecryptRun::DecryptFile(const FileRow& row) {
  if (m_c.split)
    m_progress->SetCaption("Decrypting from " +
                           ContainerReader::PartPath(m_c.path, row.position.part).filename().string());
  m_c.reader.SetPosition(row.position);
  m_c.reader.StartSection();
  if (ReaderFailed()) return false;
  LocalHeader header;
  if (!ReadLocalHeaderRecord(m_c, m_ui, header)) return Stop(ReaderError());
  if (!header.magicOk) {
    const std::string text = "File has a corrupted local header";
    m_ui.ShowError(text);
    m_closeContainer = true;
    return Stop(app::Error::Make(app::ErrorCode::Corrupt, text));
  }
  const std::string storedName = header.Name();
  const std::optional<std::string> bareName = BareOutputName(storedName);
  const std::string name = bareName.value_or(storedName);

  FileOutcome& file = m_outcome.files.emplace_back();
  file.storedName = storedName;
  file.outputName = name;
  file.size = header.fileSize;
  file.storedSize = header.storedSize;
  file.crcExpected = header.crc;

  if (m_target == Target::DiskFiles) {
    if (!bareName) {
      const std::string text = "Error creating " + storedName + ": not a valid file name.";
      m_ui.ShowError(text);
      m_closeContainer = true;
      return Stop(app::Error::Make(app::ErrorCode::Corrupt, text));
    }
    if (!m_overwriteAll && m_sink->WouldReplace(name)) {
      const app::Button answer =
          m_ui.Message({app::MessageKind::Confirmation,
                        name + " already exists.  Overwrite?",
                        {app::Button::Yes, app::Button::No, app::Button::Cancel, app::Button::All}});
      if (answer == app::Button::Cancel) return Stop(app::Error::Make(app::ErrorCode::Cancelled, std::string()));
      if (answer == app::Button::No) {
        m_runSum -= std::min(m_runSum, SizeOf(header));
        file.status = FileStatus::Skipped;
        return true;
      }
      if (answer == app::Button::All) m_overwriteAll = true;
    }
  }

  std::array<std::uint8_t, 8> iv{};
  if (!ReadExactly(m_c, m_ui, iv.data(), iv.size())) return Stop(ReaderError());
  m_progress->SetDetail(name);
  m_fileWritten = 0;
  m_fileSize = SizeOf(header);
  m_progress->SetMeters(0, 0);

  if (app::Status begun = m_sink->Begin(name); !begun) {
    const std::string text = "Error creating " + name;
    m_ui.ShowError(text);
    m_closeContainer = true;
    return Stop(app::Error::Make(app::ErrorCode::Io, text, begun.error().systemError));
  }

  RunChain(header, iv, file);
  m_c.reader.StartSection();

  if (m_c.abortFlag) {
    m_sink->Drop();
    file.status = FileStatus::Stopped;
    return false;
  }
  if (app::Status kept = m_sink->Keep(header.fileDate); !kept) {
    const std::string text = m_target == Target::Clipboard
                                 ? "Error placing text onto clipboard.\rFile may be too large."
                                 : "Write error, disk may be full.";
    m_ui.ShowError(text);
    m_c.abortFlag = true;
    m_sink->Drop();
    file.status = FileStatus::Stopped;
    return Stop(app::Error::Make(app::ErrorCode::Io, text, kept.error().systemError));
  }
  ++m_outcome.decrypted;
  m_lastName = name;
  if (file.status != FileStatus::UnsupportedMethod)
    file.status = *file.crcFound == header.crc ? FileStatus::Decrypted : FileStatus::CrcFailure;
  if (*file.crcFound != header.crc) m_ui.ShowWarning("CRC-32 failure for " + name);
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
      const std::string text = "Unknown compression method for " + file.outputName;
      m_ui.ShowError(text);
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
  m_ui.ShowError(error.message);
  m_dataStopped = true;
  Stop(error);
}

void DecryptRun::Deliver(std::span<const std::uint8_t> bytes) {
  if (!m_dataStopped) {
    if (app::Status written = m_sink->Write(bytes); !written) {
      const std::string text = "Write error, disk may be full.";
      m_ui.ShowError(text);
      StopData(app::Error::Make(app::ErrorCode::Io, text, written.error().systemError));
    }
  }
  m_fileWritten += bytes.size();
  m_runWritten += bytes.size();
  m_progress->SetMeters(app::RoundedPercent(m_fileWritten, m_fileSize), app::RoundedPercent(m_runWritten, m_runSum));
  if (m_progress->CancelRequested() && !m_dataStopped)
    StopData(app::Error::Make(app::ErrorCode::Cancelled, std::string()));
}

}  // namespace tamrel::container
