// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypting the selected files of the open container to disk files, the editor or the
// clipboard: reading and deciphering the data in pieces, LZSS, CRC-32, the signature digest,
// the progress window and the final messages.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "container/DecryptFlow.h"
#include "container/OutputFile.h"
#include "container/RecordReading.h"
#include "container/SessionKeyRecovery.h"
#include "crypto/Crc.h"
#include "crypto/Lzss.h"
#include "crypto/Sha.h"

namespace tamrel::container {

namespace {

// round(part / whole * 100), ties to even; a whole of 0 counts as done.
int Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 100;
  return static_cast<int>(std::nearbyint(static_cast<double>(part) * 100.0 / static_cast<double>(whole)));
}

std::uint64_t SizeOf(const LocalHeader& header) {
  return header.fileSize > 0 ? static_cast<std::uint64_t>(header.fileSize) : 0;
}

}  // namespace

// One run of DecryptSelected. Also the LZSS decoder's source and sink.
class DecryptRun : public crypto::LzssStream {
 public:
  DecryptRun(DecryptFlow& page, Target target)
      : LzssStream(m_input, m_output), m_page(page), m_ui(page.m_ui), m_c(*page.m_container), m_target(target) {}

  void Run();

  std::size_t LzssFill() override { return ReadBlock(); }
  void LzssFlush(std::size_t count) override { WriteBlock(m_output.data(), count); }

 private:
  bool Prepare();
  // Decrypts one selected file; false when the run must stop.
  bool DecryptFile(const FileRow& row);
  std::size_t ReadBlock();
  void WriteBlock(const std::uint8_t* data, std::size_t n);
  void AppendPendingLine();
  void FinishTextTarget(const std::string& name);

  DecryptFlow& m_page;
  app::Interaction& m_ui;
  Container& m_c;
  Target m_target;

  std::array<std::uint8_t, crypto::kLzssBufferSize> m_input{};
  std::array<std::uint8_t, crypto::kLzssBufferSize> m_output{};
  std::unique_ptr<app::ByteProgressWindow> m_progress;
  std::unique_ptr<OutputFile> m_file;
  app::TextBuffer m_editor2;
  std::string m_pendingLine;
  crypto::Crc m_crc;
  crypto::Sha m_sha;
  bool m_verify = false;
  bool m_overwriteAll = false;
  bool m_closeContainer = false;
  std::filesystem::path m_directory;

  std::uint64_t m_remaining = 0;
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_fileWritten = 0;
  std::uint64_t m_runSum = 0;
  std::uint64_t m_runWritten = 0;
  std::size_t m_decrypted = 0;
  std::string m_lastName;
};

void DecryptFlow::DecryptSelected(Target target) {
  if (!m_container) return;
  DecryptRun run(*this, target);
  run.Run();
}

bool DecryptRun::Prepare() {
  const std::size_t selected =
      static_cast<std::size_t>(std::count(m_page.selected.begin(), m_page.selected.end(), true));
  if (m_target != Target::DiskFiles && selected > 1) {
    m_ui.ShowError("Only 1 file at a time can be decrypted\rinto the editor or clipboard.");
    return false;
  }
  if (!m_c.sessionKeyReady && !RecoverSessionKey(m_c, m_page.m_keyDialog, m_ui, m_page.m_dialogs)) return false;

  if (m_c.signature && m_page.m_signatureCheck && selected == m_c.files.size()) {
    const app::Button answer = m_ui.Message({app::MessageKind::Confirmation,
                                             "Plaintext was signed with public key " + m_c.signature->KeyIdString() +
                                                 ".\rWould you like to verify the signature?",
                                             {app::Button::Yes, app::Button::No}});
    std::uint8_t keySize = 0;
    std::uint32_t keyId = 0;
    if (answer == app::Button::Yes && m_page.m_signatureCheck->SelectSignerKey(keySize, keyId)) {
      if (keySize != m_c.signature->KeySize || keyId != m_c.signature->KeyID) {
        m_ui.ShowError("Selected key id does not match signer's key id.");
        return false;
      }
      m_verify = true;
    }
  }

  if (m_target == Target::DiskFiles) {
    const DestinationReply reply = m_page.m_dialogs.ChooseDestination(m_page.m_destination);
    m_page.m_settings.LastDir = reply.directory;
    m_page.m_destination = reply.directory;
    if (!reply.ok) return false;
    m_directory = reply.directory;
  }
  for (std::size_t i = 0; i < m_c.files.size() && i < m_page.selected.size(); ++i)
    if (m_page.selected[i]) m_runSum += SizeOf(m_c.files[i].header);
  return true;
}

void DecryptRun::Run() {
  if (!Prepare()) return;
  m_c.abortFlag = false;
  m_progress = m_ui.ShowByteProgress("Decrypting from " + m_c.displayName);
  m_progress->SetDetail("");
  m_progress->SetMeters(0, 0);
  if (m_verify) m_sha.ShaInit();

  for (std::size_t i = 0; i < m_c.files.size() && i < m_page.selected.size(); ++i) {
    if (!m_page.selected[i]) continue;
    if (!DecryptFile(m_c.files[i]) || m_c.abortFlag) break;
  }
  if (m_verify) m_sha.ShaFinal();
  m_c.reader.Close();
  m_ui.Pause(250);
  m_progress.reset();

  const bool aborted = m_c.abortFlag;
  if (m_target == Target::DiskFiles)
    m_ui.ShowInformation(app::CountText(static_cast<long long>(m_decrypted), "file") + " decrypted.");
  else if (!aborted && m_decrypted > 0)
    m_ui.ShowInformation(m_lastName +
                         (m_target == Target::Editor ? " decrypted into editor." : " decrypted onto clipboard."));

  if (m_verify) {
    if (m_decrypted == m_c.files.size())
      m_page.m_signatureCheck->VerifyEmbeddedSignature(*m_c.signature, m_sha.ShaDigest);
    else
      m_ui.ShowInformation("Signature verification was not performed\rbecause not all of the files were decrypted.");
  }
  if (m_closeContainer) m_page.CloseContainer();
}

bool DecryptRun::DecryptFile(const FileRow& row) {
  if (m_c.split)
    m_progress->SetCaption("Decrypting from " +
                           ContainerReader::PartPath(m_c.path, row.position.part).filename().string());
  m_c.reader.SetPosition(row.position);
  m_c.reader.StartSection();
  if (m_c.reader.Aborted()) {
    if (m_c.reader.Failure()) m_ui.ShowError(m_c.reader.Failure()->message);
    return false;
  }
  LocalHeader header;
  if (!ReadLocalHeaderRecord(m_c, m_ui, header)) return false;
  if (!header.magicOk) {
    m_ui.ShowError("File has a corrupted local header");
    m_closeContainer = true;
    return false;
  }
  const std::string storedName = header.Name();
  const std::optional<std::string> bareName = BareOutputName(storedName);
  const std::string name = bareName.value_or(storedName);

  std::filesystem::path target;
  if (m_target == Target::DiskFiles) {
    if (!bareName) {
      m_ui.ShowError("Error creating " + storedName + ": not a valid file name.");
      m_closeContainer = true;
      return false;
    }
    target = m_directory / *bareName;
    std::error_code ec;
    if (!m_overwriteAll && std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
      const app::Button answer =
          m_ui.Message({app::MessageKind::Confirmation,
                        name + " already exists.  Overwrite?",
                        {app::Button::Yes, app::Button::No, app::Button::Cancel, app::Button::All}});
      if (answer == app::Button::Cancel) return false;
      if (answer == app::Button::No) {
        m_runSum -= std::min(m_runSum, SizeOf(header));
        return true;
      }
      if (answer == app::Button::All) m_overwriteAll = true;
    }
  }

  std::array<std::uint8_t, 8> iv{};
  if (!ReadExactly(m_c, m_ui, iv.data(), iv.size())) return false;
  m_c.cipher.StartRun(iv.data());
  m_progress->SetDetail(name);
  m_fileWritten = 0;
  m_fileSize = SizeOf(header);
  m_progress->SetMeters(0, 0);

  if (m_target == Target::DiskFiles) {
    auto created = OutputFile::Create(target);
    if (!created) {
      m_ui.ShowError("Error creating " + name);
      m_closeContainer = true;
      return false;
    }
    m_file = std::move(*created);
  } else {
    m_editor2.Clear();
  }
  m_remaining = header.storedSize > 0 ? static_cast<std::uint64_t>(header.storedSize) : 0;
  m_crc.CrcValue = 0xFFFFFFFFu;
  m_pendingLine.clear();

  if (m_remaining > 0) {
    if (header.method == 0) {
      while (m_remaining > 0 && !m_c.abortFlag) {
        const std::size_t n = ReadBlock();
        WriteBlock(m_input.data(), n);
      }
    } else if (header.method == 1) {
      crypto::LzssDecode(*this);
    } else {
      m_ui.ShowError("Unknown compression method for " + name);
    }
  }
  m_c.reader.StartSection();
  const std::uint32_t crc = ~m_crc.CrcValue;

  if (m_file) {
    if (!m_c.abortFlag) {
      if (app::Status committed = m_file->Commit(header.fileDate); !committed) {
        m_ui.ShowError("Write error, disk may be full.");
        m_c.abortFlag = true;
      }
    }
    if (m_c.abortFlag) m_file->Discard();
    m_file.reset();
  }
  if (m_c.abortFlag) return false;

  if (m_target != Target::DiskFiles) {
    if (!m_pendingLine.empty()) AppendPendingLine();
    FinishTextTarget(name);
    if (m_c.abortFlag) return false;
  }
  ++m_decrypted;
  m_lastName = name;
  if (crc != header.crc) m_ui.ShowWarning("CRC-32 failure for " + name);
  return true;
}

std::size_t DecryptRun::ReadBlock() {
  if (m_remaining == 0 || m_c.abortFlag) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m_remaining, m_input.size()));
  const std::size_t m = (n + 7) / 8 * 8;
  if (!ReadExactly(m_c, m_ui, m_input.data(), m)) return 0;
  m_c.cipher.Decrypt(m_input.data(), m);
  m_remaining -= n;
  return m_c.abortFlag ? 0 : n;
}

void DecryptRun::WriteBlock(const std::uint8_t* data, std::size_t n) {
  if (n == 0) return;
  if (m_file) {
    if (!m_c.abortFlag && !m_file->Write(data, n)) {
      m_ui.ShowError("Write error, disk may be full.");
      m_c.abortFlag = true;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (data[i] != '\n') {
        m_pendingLine.push_back(static_cast<char>(data[i]));
        continue;
      }
      if (!m_pendingLine.empty() && m_pendingLine.back() == '\r') m_pendingLine.pop_back();
      AppendPendingLine();
    }
  }
  m_crc.CrcUpdate(data, n);
  if (m_verify) m_sha.ShaUpdate(data, n);
  m_fileWritten += n;
  m_runWritten += n;
  m_progress->SetMeters(Percent(m_fileWritten, m_fileSize), Percent(m_runWritten, m_runSum));
  if (m_progress->CancelRequested()) m_c.abortFlag = true;
}

void DecryptRun::AppendPendingLine() {
  // A line longer than a paragraph may be is kept whole as several paragraphs.
  std::string_view rest = m_pendingLine;
  do {
    m_editor2.AppendParagraph(rest.substr(0, app::kMaxParagraphLength));
    rest.remove_prefix(std::min(rest.size(), app::kMaxParagraphLength));
  } while (!rest.empty());
  m_pendingLine.clear();
}

void DecryptRun::FinishTextTarget(const std::string& name) {
  if (m_target == Target::Editor) {
    m_page.m_editor.Clear();
    for (std::size_t n = 1; n <= m_editor2.WrappedLineCount(); ++n)
      m_page.m_editor.AppendParagraph(m_editor2.WrappedLine(n));
    m_editor2.Clear();
    m_page.m_editor.SetModified(true);
    m_ui.SetEditorFileName(name);
    m_ui.EditorChanged();
    return;
  }
  if (!m_ui.SetClipboardText(m_editor2.Text())) {
    m_ui.ShowError("Error placing text onto clipboard.\rFile may be too large.");
    m_c.abortFlag = true;
  }
  m_editor2.Clear();
}

}  // namespace tamrel::container
