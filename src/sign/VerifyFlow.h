// SPDX-License-Identifier: GPL-3.0-or-later
// The Verify command of the Keys page: reads a clear-signed message or a detached signature
// from a disk file, the editor or the clipboard, finds and decodes it, hashes the signed
// bytes under the byte-wise progress window, checks r and s with the selected key and shows
// the verdict, with every message the user sees on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "keys/PubKeyRecord.h"
#include "sign/SignatureText.h"

namespace tamrel::sign {

// The Keys page's radio group "Signature"; the settings key of the same name stores it.
enum class SignatureSource {
  DiskFile = 0,
  Editor = 1,
  Clipboard = 2,
};

enum class VerifyOutcome {
  Authentic,  // "VERIFIED: Signature is authentic." was shown
  Invalid,    // "ERROR: Signature is invalid." was shown
  Cancelled,  // the user ended it: no file chosen, Cancel to a question or in a progress window
  Failed,     // an error or information message ended it before a verdict
};

// What one Verify command found and decided.
struct VerifyResult {
  VerifyOutcome outcome = VerifyOutcome::Failed;
  std::optional<app::Error> error;  // Failed: what ended it, with the message shown
  SignatureKind kind = SignatureKind::None;
  std::string signerKeyId;  // as the signature header names it, once found
  bool keyExpired = false;  // the key used had expired (the warning was shown)
};

inline constexpr const char* kHashCaption = "Secure Hash Algorithm";
inline constexpr std::size_t kHashBufferSize = 8192;

// One object serves every Verify of the program's run; it holds the command state that lives
// on between commands (the hidden signature text, Editor2, the source and document names).
class VerifyFlow {
 public:
  // editorText: the editor page's text, one of the three signature sources.
  VerifyFlow(app::SettingsState& settings, app::Interaction& ui, const app::TextBuffer& editorText)
      : m_settings(settings), m_ui(ui), m_editorText(editorText) {}

  // The next command reads the signature of a DiskFile source, or the document of a detached
  // signature, from this open descriptor (standard input) instead of a file chosen in the
  // dialog, and calls it displayName in its messages. The caller keeps the descriptor open.
  void SetSignatureInput(int fd, std::string displayName) { m_signatureInput = NamedInput{fd, std::move(displayName)}; }
  void SetDocumentInput(int fd, std::string displayName) { m_documentInput = NamedInput{fd, std::move(displayName)}; }

  // Runs the command with a copy of `key`; ends with at most one verdict. `today` decides
  // whether the key is expired.
  VerifyResult VerifySignature(const keys::TPubKeyRecord& key, SignatureSource source);
  VerifyResult VerifySignature(const keys::TPubKeyRecord& key, SignatureSource source, const keys::CivilDate& today);

  // The signature text of the last command; emptied by a failure or a cancellation.
  const app::TextBuffer& SignatureText() const { return m_signatureText; }
  const std::string& SourceName() const { return m_sourceName; }
  const std::string& DocumentName() const { return m_documentName; }

 private:
  class Run;
  struct NamedInput {
    int fd = -1;
    std::string displayName;
  };

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  const app::TextBuffer& m_editorText;
  app::TextBuffer m_signatureText;
  std::string m_sourceName;
  std::string m_documentName;
  std::optional<NamedInput> m_signatureInput;
  std::optional<NamedInput> m_documentInput;
};

}  // namespace tamrel::sign
