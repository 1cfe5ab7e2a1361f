// SPDX-License-Identifier: GPL-3.0-or-later
// The Verify command, step by step in the order the user meets its messages.
#include "sign/VerifyFlow.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DateText.h"
#include "app/Percent.h"
#include "app/ReadOnlyFile.h"
#include "app/StopRequest.h"
#include "app/TextFile.h"
#include "crypto/Sha.h"
#include "sign/SignatureCheck.h"
#include "sign/SignatureText.h"
#include "sign/SignedTextReader.h"

namespace tamrel::sign {

namespace {

constexpr const char* kSigFilter = "Signature files (*.sig)|*.sig|All files (*.*)|*.*|";
constexpr const char* kAllFilter = "All files (*.*)|*.*|";
constexpr std::size_t kLineLimit = 255;  // what the signature text keeps of each line
// A signature file is held in memory, within the limits of the editor's text: each line costs
// some 50 bytes besides its characters, so a file of line ends alone would take fifty times its
// size without a bound on lines, and a pipe must be kept until its line end is known.
constexpr app::TextLimits kSignatureLimits = app::kTextInMemory;
// The size of a document read from a pipe: known only at its end.
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
constexpr std::size_t kDateTextLimit = 11;

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// One command: what it has found, read and opened so far. Every early end empties the signature text (Editor2);
// the document file closes with the object.
class VerifyFlow::Run {
 public:
  Run(VerifyFlow& command, const keys::TPubKeyRecord& key) : m_c(command), m_ui(command.m_ui), m_key(key) {}

  VerifyResult Execute(SignatureSource source, const keys::CivilDate& today);

 private:
  enum class Hashed {
    Done,
    Cancelled,
    ReadFailed,
  };

  // Step 3: false when the command ends (the outcome is set).
  bool FillSignatureText(SignatureSource source);
  bool ReadSignatureFile();
  // The file dialog for a file to read, in LastDir (which follows the dialog); nothing, and
  // the command ended as cancelled, when the user cancels.
  std::optional<std::string> ChooseFileToRead(std::string title, std::string defaultExtension, std::string filter);
  void AppendLinesOf(const app::TextBuffer& text);
  // Step 5: the question and the document; false when the command ends.
  bool OpenDocument();
  Hashed Hash(crypto::ShaDigestBytes& digest);
  std::size_t ReadSignedChunk(std::uint8_t* buffer, std::size_t capacity, std::uint64_t left);
  VerifyResult End(VerifyOutcome outcome);
  VerifyResult Fail(app::Error error);
  // The command ends before a verdict with this error (its message shown).
  VerifyResult Fail(app::ErrorCode code, app::MessageId id, std::string text);

  VerifyFlow& m_c;
  app::Interaction& m_ui;
  const keys::TPubKeyRecord m_key;  // a copy taken at the start
  VerifyResult m_result;            // what the command found so far; the steps that end it early set its outcome
  app::ReadOnlyFile m_document;
  std::optional<SignedTextReader> m_signedText;
  std::uint64_t m_byteCount = 0;
};

VerifyResult VerifyFlow::VerifySignature(const keys::TPubKeyRecord& key, SignatureSource source) {
  return VerifySignature(key, source, keys::Today());
}

VerifyResult VerifyFlow::VerifySignature(const keys::TPubKeyRecord& key, SignatureSource source,
                                         const keys::CivilDate& today) {
  Run run(*this, key);
  return run.Execute(source, today);
}

VerifyResult VerifyFlow::Run::End(VerifyOutcome outcome) {
  m_c.m_signatureText.Clear();
  m_document.Close();
  m_result.outcome = outcome;
  return m_result;
}

VerifyResult VerifyFlow::Run::Fail(app::Error error) {
  m_ui.ShowError(error);
  m_result.error = std::move(error);
  return End(VerifyOutcome::Failed);
}

VerifyResult VerifyFlow::Run::Fail(app::ErrorCode code, app::MessageId id, std::string text) {
  return Fail(app::Error::Make(code, id, std::move(text)));
}

VerifyResult VerifyFlow::Run::Execute(SignatureSource source, const keys::CivilDate& today) {
  // A damaged record is refused before the user chooses anything: no arithmetic may run on it.
  if (const auto unusable = UnusableKeyText(m_key))
    return Fail(app::ErrorCode::Corrupt, app::MessageId::KeyRecordUnusable, *unusable);

  const std::string keyId = keys::KeyIdString(m_key);
  if (keys::IsExpired(m_key, today)) {
    const std::string date = app::DateText(m_key.ExpYear(), m_key.ExpMonth(), m_key.ExpDay()).substr(0, kDateTextLimit);
    m_ui.ShowWarning(app::MessageId::KeyExpired, "Key " + keyId + " expired " + date + ".");
    m_result.keyExpired = true;
  }

  m_c.m_signatureText.Clear();
  m_c.m_sourceName.clear();
  m_c.m_documentName.clear();
  if (!FillSignatureText(source)) return m_result;
  m_c.m_documentName = m_c.m_sourceName;

  const SignatureLocation found = FindSignature(m_c.m_signatureText);
  m_result.kind = found.kind;
  switch (found.kind) {
    case SignatureKind::None: {
      const app::Error none = app::Error::Make(app::ErrorCode::NotAContainer, app::MessageId::NoSignatureFound,
                                               "No signature found in " + m_c.m_sourceName + ".");
      m_ui.ShowInformation(none.id, none.message);
      m_result.error = none;
      return End(VerifyOutcome::Failed);
    }
    case SignatureKind::Detached:
      if (!OpenDocument()) return m_result;
      // A pipe is hashed as it comes, to its end; only an empty one is known at once.
      if (const std::optional<std::uint64_t> size = m_document.Size())
        m_byteCount = *size;
      else
        m_byteCount = m_document.Peek(1).empty() ? 0 : kUnknownSize;
      if (m_byteCount == 0 && m_document.ReadError() != 0) {
        if (app::ReadFailureCode(m_document.ReadError()) == app::ErrorCode::Cancelled)
          return End(VerifyOutcome::Cancelled);
        return Fail(app::ErrorCode::Io, app::MessageId::DocumentOpenFailed, "Error reading " + m_c.m_documentName);
      }
      break;
    case SignatureKind::NoSignatureAfterMessage:
      return Fail(app::ErrorCode::Corrupt, app::MessageId::NoSignatureAfterHeader,
                  "No signature found in source document.");
    case SignatureKind::ClearSigned:
    case SignatureKind::EmptySignedText:
      m_signedText.emplace(m_c.m_signatureText, found.messageHeader + 1, found.signatureHeader - 1);
      m_byteCount = m_signedText->ByteCount();
      break;
  }

  if (m_byteCount == 0)
    return Fail(app::ErrorCode::BadArgument, app::MessageId::SignedDocumentEmpty,
                "Signed document is empty, nothing to verify.");
  const SignatureBlockText block = ReadSignatureBlock(m_c.m_signatureText, found.signatureHeader);
  m_result.signerKeyId = block.keyId;
  if (block.keyId != keyId)
    return Fail(app::ErrorCode::KeyMismatch, app::MessageId::SignatureKeyMismatch,
                "Public key mismatch.  Document\rwas signed with key: " + block.keyId + ".");
  const SignatureValues values = DecodeDataLine(block.dataLine);
  if (!block.complete)
    return Fail(app::ErrorCode::Corrupt, app::MessageId::SignatureUnreadable,
                "Error reading signature from " + m_c.m_sourceName + ".");

  crypto::ShaDigestBytes digest{};
  switch (Hash(digest)) {
    case Hashed::Done:
      break;
    case Hashed::Cancelled:
      return End(VerifyOutcome::Cancelled);
    case Hashed::ReadFailed:
      return Fail(app::ErrorCode::Io, app::MessageId::DocumentOpenFailed, "Error reading " + m_c.m_documentName);
  }

  const CheckResult result = CheckSignatureValue(m_key, values.r, values.s, digest, m_c.m_documentName, m_ui);
  if (result.status != CheckStatus::Completed) return End(VerifyOutcome::Cancelled);
  if (result.Authentic(values.r)) {
    m_ui.ShowInformation(app::MessageId::SignatureAuthentic, kAuthentic);
    m_result.outcome = VerifyOutcome::Authentic;
    return m_result;
  }
  m_ui.ShowError(app::MessageId::SignatureInvalid, kInvalid);
  m_result.outcome = VerifyOutcome::Invalid;
  return m_result;
}

bool VerifyFlow::Run::FillSignatureText(SignatureSource source) {
  switch (source) {
    case SignatureSource::DiskFile:
      return ReadSignatureFile();
    case SignatureSource::Editor:
      m_c.m_sourceName = "Editor";
      AppendLinesOf(m_c.m_editorText);
      return true;
    case SignatureSource::Clipboard: {
      m_c.m_sourceName = "Clipboard";
      app::TextBuffer pasted;  // the scratch buffer the clipboard text is pasted into
      pasted.SetText(m_ui.ClipboardText().value_or(std::string()));
      AppendLinesOf(pasted);
      pasted.Clear();
      return true;
    }
  }
  End(VerifyOutcome::Failed);
  return false;
}

void VerifyFlow::Run::AppendLinesOf(const app::TextBuffer& text) {
  // Appending trims again, so the blanks a wrapped line was broken at are not kept.
  const std::size_t lines = text.WrappedLineCount();
  for (std::size_t n = 1; n <= lines; ++n) {
    std::string line = text.WrappedLine(n);
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    m_c.m_signatureText.AppendParagraph(line);
  }
}

std::optional<std::string> VerifyFlow::Run::ChooseFileToRead(std::string title, std::string defaultExtension,
                                                             std::string filter) {
  app::FileDialogRequest request;
  request.mode = app::FileDialogRequest::Mode::Open;
  request.title = std::move(title);
  request.defaultExtension = std::move(defaultExtension);
  request.filter = std::move(filter);
  request.initialDirectory = m_c.m_settings.LastDir;
  app::FileDialogReply reply = m_ui.ChooseFile(request);
  m_c.m_settings.LastDir = reply.directory;
  if (!reply.path) End(VerifyOutcome::Cancelled);
  return std::move(reply.path);
}

bool VerifyFlow::Run::ReadSignatureFile() {
  app::TextFile file;
  app::Status opened = app::Ok();
  if (const std::optional<NamedInput> input = std::exchange(m_c.m_signatureInput, std::nullopt)) {
    m_c.m_sourceName = input->displayName;
    opened = file.Attach(input->fd);
  } else {
    const std::optional<std::string> path = ChooseFileToRead("Select a SIG file to verify", "sig", kSigFilter);
    if (!path) return false;
    m_c.m_sourceName = FileNameOf(*path);
    opened = file.Open(*path);
  }
  if (!opened && opened.error().id == app::MessageId::TemporaryFileFailed) {
    Fail(opened.error());
    return false;
  }
  if (!opened) {
    Fail(app::ErrorCode::Io, app::MessageId::TextFileOpenFailed, "Error opening " + m_c.m_sourceName);
    return false;
  }
  // The limits hold as the text arrives: a pipe that never ends is refused at the limit.
  file.SetByteLimit(kSignatureLimits.bytes);
  std::string line;
  while (file.ReadLine(line, kLineLimit)) {
    if (m_c.m_signatureText.ParagraphCount() == kSignatureLimits.lines) {
      Fail(app::ErrorCode::LimitExceeded, app::MessageId::TextFileTooLong,
           "Error reading " + m_c.m_sourceName + ": more than " + std::to_string(kSignatureLimits.lines) + " lines.");
      return false;
    }
    m_c.m_signatureText.AppendParagraph(line);
  }
  const app::Status& status = file.ReadStatus();
  if (status) return true;
  const app::Error& failure = status.error();
  switch (failure.id) {
    case app::MessageId::TextFileTooLarge:
      Fail(app::ErrorCode::LimitExceeded, app::MessageId::TextFileTooLarge,
           "Error reading " + m_c.m_sourceName + ": more than " + std::to_string(kSignatureLimits.bytes) + " bytes.");
      return false;
    case app::MessageId::TemporaryFileFailed:
      Fail(failure);
      return false;
    default:
      break;
  }
  if (failure.code == app::ErrorCode::Cancelled) {
    End(VerifyOutcome::Cancelled);
    return false;
  }
  Fail(app::ErrorCode::Io, app::MessageId::TextFileReadFailed, "Error reading " + m_c.m_sourceName);
  return false;
}

bool VerifyFlow::Run::OpenDocument() {
  const app::Button answer = m_ui.Ask(app::MessageKind::Information, app::MessageId::StandaloneSignature,
                                      "Standalone signature found.  Click OK\rto specify signed document on disk.",
                                      {app::Button::Ok, app::Button::Cancel});
  if (answer != app::Button::Ok) {
    End(VerifyOutcome::Cancelled);
    return false;
  }
  app::Status opened = app::Ok();
  if (const std::optional<NamedInput> input = std::exchange(m_c.m_documentInput, std::nullopt)) {
    m_c.m_documentName = input->displayName;
    opened = m_document.Attach(input->fd, /*keepForRereading=*/false);
  } else {
    const std::optional<std::string> path = ChooseFileToRead("Select signed file for verification", "", kAllFilter);
    if (!path) return false;
    m_c.m_documentName = FileNameOf(*path);
    opened = m_document.Open(*path);
  }
  if (!opened) {
    Fail(app::ErrorCode::Io, app::MessageId::DocumentOpenFailed, "Error opening " + m_c.m_documentName);
    return false;
  }
  return true;
}

std::size_t VerifyFlow::Run::ReadSignedChunk(std::uint8_t* buffer, std::size_t capacity, std::uint64_t left) {
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left));
  if (m_signedText) return m_signedText->ReadSignedChunk(buffer, wanted);
  // Never more than the size found at opening, should the file grow meanwhile.
  return m_document.Read(buffer, wanted);
}

VerifyFlow::Run::Hashed VerifyFlow::Run::Hash(crypto::ShaDigestBytes& digest) {
  std::vector<std::uint8_t> buffer(kHashBufferSize);
  crypto::Sha sha;
  std::uint64_t hashed = 0;

  std::unique_ptr<app::ByteProgressWindow> window = m_ui.ShowByteProgress(kHashCaption);
  window->SetDetail(m_c.m_documentName);
  window->SetMeters(0, 0);
  bool abort = false;
  bool readFailed = false;
  const bool sized = m_byteCount != kUnknownSize;
  while (hashed < m_byteCount && !abort) {
    const std::size_t n = ReadSignedChunk(buffer.data(), buffer.size(), m_byteCount - hashed);
    if (n == 0) {
      // The end of a pipe; otherwise the document shrank or a read failed: what was counted
      // cannot be hashed.
      readFailed = sized || m_document.ReadError() != 0;
      break;
    }
    sha.Update({buffer.data(), n});
    hashed += n;
    const int percent = sized ? app::RoundedPercent(hashed, m_byteCount) : 0;
    window->SetMeters(percent, percent);
    abort = window->CancelRequested();
  }
  digest = sha.Final();

  m_ui.Pause(500);
  window.reset();
  const bool stopped = app::ReadFailureCode(m_document.ReadError()) == app::ErrorCode::Cancelled;
  m_document.Close();
  if (abort || (readFailed && stopped)) return Hashed::Cancelled;
  return readFailed ? Hashed::ReadFailed : Hashed::Done;
}

}  // namespace tamrel::sign
