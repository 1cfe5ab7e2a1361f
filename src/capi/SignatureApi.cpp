// SPDX-License-Identifier: GPL-3.0-or-later
// The exported signature calls: the embedded signature of a signed container checked after a
// test of every entry, and clear-signed texts and detached signatures verified by the Keys
// page's Verify flow, with the key the caller names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "app/TextBuffer.h"
#include "app/TextFile.h"
#include "capi/CallSupport.h"
#include "capi/ContainerHandle.h"
#include "capi/KeyLookup.h"
#include "capi/LastError.h"
#include "capi/QuietInteraction.h"
#include "sign/SignatureCheck.h"
#include "sign/SignatureText.h"
#include "sign/VerifyFlow.h"
#include "tamrel/tamrel.h"

namespace capi = tamrel::capi;
namespace container = tamrel::container;
namespace app = tamrel::app;
namespace keys = tamrel::keys;
namespace sign = tamrel::sign;
using capi::Usage;

namespace {

// Reads the facts of a signature's text: its kind and the signer it names.
int ReadFacts(tamrel_signature& s) {
  // The descriptor is rewound first because earlier reads may have moved it; any result other than
  // offset 0, including failure, is reported as a read error with errno.
  if (::lseek(s.fd, 0, SEEK_SET) != 0) return capi::SetError(capi::kIo, "Error reading " + s.displayName, errno);
  app::TextFile file;
  app::TextBuffer text;
  app::Status read = file.Attach(s.fd);
  // The text is loaded only if attaching succeeded, so `read` holds the first failure of the two
  // steps.
  if (read) read = text.Load(file, app::kTextInMemory);
  // An oversized text gets its own status (kLimitExceeded) rather than the generic I/O one.
  if (!read && read.error().code == app::ErrorCode::LimitExceeded)
    return capi::SetError(capi::kLimitExceeded, "Error reading " + s.displayName + ": more than a text may hold");
  if (!read) return capi::SetError(capi::kIo, "Error reading " + s.displayName, read.error().systemError);
  const sign::SignatureLocation found = sign::FindSignature(text);
  switch (found.kind) {
    case sign::SignatureKind::None:
      return capi::SetError(capi::kNotRecognized, "No signature found in " + s.displayName + ".");
    // This case means text was found that has no signature following it, so it is reported as
    // damaged rather than as unrecognized.
    case sign::SignatureKind::NoSignatureAfterMessage:
      return capi::SetError(capi::kDamaged, "No signature found in source document.");
    case sign::SignatureKind::Detached:
      s.kind = TAMREL_SIGNATURE_DETACHED;
      break;
    case sign::SignatureKind::ClearSigned:
    // A signed text with an empty body still counts as clear-signed.
    case sign::SignatureKind::EmptySignedText:
      s.kind = TAMREL_SIGNATURE_CLEAR_SIGNED;
      break;
  }
  // The signer's key identity is kept as text; Verify parses it when the caller names no key.
  s.signerKeyId = sign::ReadSignatureBlock(text, found.signatureHeader).keyId;
  return capi::kOk;
}

// A memory file with what a stream gives until its end; -1 (status recorded) on failure or
// beyond the text limit.
int CopyOfStream(int fd, const std::string& name) {
  std::string text;
  char buffer[8192];
  // The stream is read in 8 KiB chunks until read returns 0; an EINTR interruption retries the
  // read instead of failing.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      capi::SetError(capi::kIo, "Error reading " + name, errno);
      return -1;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The limit is checked after each append, so at most one chunk beyond the limit is held before
    // the copy is refused. For example, a stream one byte longer than the limit fails on its last
    // chunk.
    if (text.size() > app::kTextInMemory.bytes) {
      capi::SetError(capi::kLimitExceeded, "Error reading " + name + ": more than a text may hold");
      return -1;
    }
  }
  return capi::MemoryFile(text.data(), text.size());
}

// The handle reaches the caller only if its facts can be read; otherwise the unique_ptr deletes it
// here, and its destructor closes the descriptor.
int OpenSignature(tamrel_signature** out, std::unique_ptr<tamrel_signature> s) {
  if (int status = ReadFacts(*s); status != capi::kOk) return status;
  *out = s.release();
  return capi::kOk;
}

// Verifies with the key of the ring that key_id (or the signature itself) names.
int Verify(tamrel_signature* s, const tamrel_keyring* ring, const char* keyId, int documentFd,
           const std::string& documentName, int* verdict) {
  if (s == nullptr || ring == nullptr) return Usage("no signature or no key ring");
  std::optional<keys::KeyIdPattern> wanted;
  // A named key_id takes precedence; otherwise the signer identity read from the signature is
  // used, and text that does not parse as a pattern is reported as a key missing from the ring.
  if (keyId != nullptr) {
    if (!(wanted = capi::TypedKeyId(keyId))) return capi::kUsage;
  } else if (!(wanted = keys::KeyIdPattern::Parse(s->signerKeyId))) {
    return capi::SetError(capi::kUnknownKey, "key " + s->signerKeyId + " is not in " + ring->fileName);
  }
  // The key must be found in the ring; when it is not, FindRingKey records the status and this
  // call returns it.
  const auto key = capi::FindRingKey(*ring, *wanted, wanted->ToString());
  if (!key) return capi::LastStatus();
  // A clear-signed text carries its own message, but a detached signature cannot be checked
  // without the document's descriptor.
  if (s->kind == TAMREL_SIGNATURE_DETACHED && documentFd < 0)
    return Usage("a detached signature needs its signed document");
  // The handle's descriptor is rewound so the flow reads from the start, whether ReadFacts or an
  // earlier verification has read it.
  if (::lseek(s->fd, 0, SEEK_SET) != 0) return capi::SetError(capi::kIo, "Error reading " + s->displayName, errno);

  // The flow runs with fresh settings, a QuietInteraction that asks nothing, and an empty text
  // buffer in place of an editor, so it reads only the inputs set below.
  app::SettingsState settings;
  capi::QuietInteraction ui;
  const app::TextBuffer editor;
  sign::VerifyFlow flow(settings, ui, editor);
  flow.SetSignatureInput(s->fd, s->displayName);
  if (documentFd >= 0) {
    flow.SetDocumentInput(documentFd, documentName);
    // With a document supplied, the standalone-signature question is answered Yes; without one, it
    // keeps its cautious answer.
    ui.Accept(app::MessageId::StandaloneSignature);
  }
  const sign::VerifyResult result = flow.VerifySignature(*key, sign::SignatureSource::DiskFile);
  switch (result.outcome) {
    case sign::VerifyOutcome::Authentic:
      if (verdict != nullptr) *verdict = TAMREL_VERDICT_AUTHENTIC;
      return capi::kOk;
    // An invalid signature both sets the verdict and returns a failing status, so callers learn of
    // it either way.
    case sign::VerifyOutcome::Invalid:
      if (verdict != nullptr) *verdict = TAMREL_VERDICT_INVALID;
      return capi::SetError(capi::kInvalidSignature, sign::kInvalid);
    case sign::VerifyOutcome::Cancelled:
      return capi::SetError(capi::kCancelled, "the verification ended without a verdict");
    // A failed run reports the error it carries, or an internal error if it carries none.
    case sign::VerifyOutcome::Failed:
      break;
  }
  if (result.error) return capi::SetError(*result.error);
  return capi::SetError(capi::kInternal, "the verification ended without a verdict");
}

// The status of the verdict a test run of every entry reached on the embedded signature.
int EmbeddedVerdict(tamrel_container* h, const container::DecryptOutcome& outcome, int* verdict) {
  // The verdict is written before any entry failure is checked, so the caller sees what the
  // signature check found even when the status reports an entry's error.
  if (outcome.signature == container::SignatureVerdict::Authentic && verdict != nullptr)
    *verdict = TAMREL_VERDICT_AUTHENTIC;
  if (outcome.signature == container::SignatureVerdict::Invalid && verdict != nullptr)
    *verdict = TAMREL_VERDICT_INVALID;
  // An entry's failure comes first: the digest covers every entry.
  for (const container::FileOutcome& file : outcome.files)
    if (file.status != container::FileStatus::Decrypted && file.error) return capi::FlowFailure(h, *file.error);
  if (outcome.stop) return capi::FlowFailure(h, *outcome.stop);
  // A run that set no signature verdict at all is treated as an internal error.
  if (!outcome.signature) return capi::SetError(capi::kInternal, "the run did not check the signature");
  switch (*outcome.signature) {
    case container::SignatureVerdict::Authentic:
      return capi::kOk;
    case container::SignatureVerdict::Invalid:
    case container::SignatureVerdict::Unusable:
      if (outcome.signatureError) return capi::SetError(*outcome.signatureError);
      break;
    case container::SignatureVerdict::Cancelled:
      return capi::SetError(capi::kCancelled, "the verification ended without a verdict");
    case container::SignatureVerdict::NoKey:
      if (outcome.signatureError) return capi::SetError(*outcome.signatureError);
      break;
    // Any verdict that falls through this switch, including NotPerformed, or Invalid, Unusable and
    // NoKey without an error, ends as the internal error below.
    case container::SignatureVerdict::NotPerformed:
      break;
  }
  return capi::SetError(capi::kInternal, "the run did not check the signature");
}

}  // namespace

tamrel_signature::~tamrel_signature() {
  // Only a non-negative descriptor is closed.
  if (fd >= 0) ::close(fd);
}

extern "C" {

TAMREL_API int tamrel_container_verify_signature(tamrel_container* h, const tamrel_keyring* ring, int* verdict) {
  // The verdict is reset before the guarded body, so it is defined however the call ends.
  if (verdict != nullptr) *verdict = TAMREL_VERDICT_NONE;
  return capi::Guard([&] {
    if (h == nullptr || ring == nullptr) return Usage("no container or no key ring");
    if (h->reader != nullptr) return Usage("an entry reader is open on this container");
    container::Container* c = capi::Live(h);
    if (c == nullptr) return capi::kDamaged;
    if (!c->signature) return Usage("the container is not signed");
    if (!c->sessionKeyReady) return capi::SetError(capi::kLocked, c->displayName + " needs its password first");
    // The signer's key is looked up in the ring before the test run, so a missing key fails at
    // once rather than after every entry has been read.
    const keys::KeyId signer{c->signature->KeySize, c->signature->KeyID};
    if (!capi::FindRingKey(*ring, keys::KeyIdPattern{signer.sizeClass, signer.value}, c->signature->KeyIdString()))
      return capi::LastStatus();
    container::DecryptRequest request;
    request.target = container::Target::Test;
    // The rows are 0 to n-1, one per entry; for three files they are {0, 1, 2}. The Test target
    // reads every entry without writing it.
    request.rows.resize(c->files.size());
    std::iota(request.rows.begin(), request.rows.end(), std::size_t{0});
    // The last shown message is cleared so that FlowFailure sees only what this run shows.
    h->ui.ForgetShown();
    // These answers steer the run's key selection dialog to the signer's key in this ring and
    // answer its verify question Yes.
    h->ui.SupplyKeySelection(ring->path, signer);
    h->ui.Accept(app::MessageId::VerifySignatureQuestion);
    const container::DecryptOutcome outcome = h->flow.Decrypt(request);
    // The answers are forgotten afterwards so that a later flow on the same handle does not
    // inherit them.
    h->ui.ForgetKeySelection();
    h->ui.ForgetAccepted();
    return EmbeddedVerdict(h, outcome, verdict);
  });
}

TAMREL_API int tamrel_signature_open(tamrel_signature** out, const char* path) {
  return capi::Guard([&] {
    // `*out` is cleared first, so every failure after this check leaves it null.
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    if (path == nullptr) return Usage("no path");
    auto s = std::make_unique<tamrel_signature>();
    // Only the last path component is shown in messages; for example, "/tmp/a.sig" becomes
    // "a.sig".
    s->displayName = std::filesystem::path(path).filename().string();
    s->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (s->fd < 0) return capi::SetError(capi::kIo, "Error opening " + s->displayName, errno);
    struct stat facts {};
    // A descriptor that fstat cannot inspect is kept as it is.
    if (::fstat(s->fd, &facts) == 0 && !S_ISREG(facts.st_mode)) {
      // A pipe is read once, within the text limit, and kept in memory for every later reading.
      const int copy = CopyOfStream(s->fd, s->displayName);
      // On failure the handle still owns the original descriptor and closes it as it is destroyed.
      if (copy < 0) return capi::LastStatus();
      ::close(s->fd);
      s->fd = copy;
    }
    return OpenSignature(out, std::move(s));
  });
}

TAMREL_API int tamrel_signature_open_memory(tamrel_signature** out, const void* text, size_t size,
                                            const char* display_name) {
  return capi::Guard([&] {
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    // A null text is accepted only with size 0, which gives an empty memory file.
    if (text == nullptr && size > 0) return Usage("no text");
    // The size is checked before anything is copied.
    if (size > app::kTextInMemory.bytes)
      return capi::SetError(capi::kLimitExceeded, "the text is larger than a signature's text may be");
    auto s = std::make_unique<tamrel_signature>();
    s->displayName = display_name != nullptr ? display_name : "memory";
    s->fd = capi::MemoryFile(text, size);
    if (s->fd < 0) return capi::LastStatus();
    return OpenSignature(out, std::move(s));
  });
}

TAMREL_API void tamrel_signature_free(tamrel_signature* s) {
  capi::Guard([&] {
    delete s;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_signature_get_info(const tamrel_signature* s, tamrel_signature_info* info) {
  return capi::Guard([&] {
    if (s == nullptr || info == nullptr) return Usage("no signature or no info");
    // The caller must set struct_size to at least the size of the field itself,
    // sizeof(std::size_t).
    if (info->struct_size < sizeof(std::size_t)) return Usage("struct_size not set");
    // The strings point into the handle, so they are valid only while the handle lives.
    tamrel_signature_info all{};
    all.struct_size = sizeof all;
    all.display_name = s->displayName.c_str();
    all.kind = s->kind;
    all.signer_key_id = s->signerKeyId.c_str();
    // Only the smaller of the two sizes is copied, so a caller with a shorter struct receives its
    // prefix, and struct_size reports the bytes that were written.
    const std::size_t size = std::min(info->struct_size, sizeof all);
    std::memcpy(static_cast<void*>(info), &all, size);
    info->struct_size = size;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_signature_verify(tamrel_signature* s, const tamrel_keyring* ring, const char* key_id,
                                       const char* document_path, int* verdict) {
  if (verdict != nullptr) *verdict = TAMREL_VERDICT_NONE;
  return capi::Guard([&] {
    if (document_path == nullptr) return Verify(s, ring, key_id, -1, {}, verdict);
    const std::string name = std::filesystem::path(document_path).filename().string();
    // The document is opened here and closed after verification; the _fd variant leaves the
    // caller's descriptor open.
    const int fd = ::open(document_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return capi::SetError(capi::kIo, "Error opening " + name, errno);
    const int status = Verify(s, ring, key_id, fd, name, verdict);
    ::close(fd);
    return status;
  });
}

TAMREL_API int tamrel_signature_verify_fd(tamrel_signature* s, const tamrel_keyring* ring, const char* key_id,
                                          int document_fd, int* verdict) {
  if (verdict != nullptr) *verdict = TAMREL_VERDICT_NONE;
  // The caller's descriptor has no name, so messages call it "document".
  return capi::Guard([&] { return Verify(s, ring, key_id, document_fd, "document", verdict); });
}

}  // extern "C"
