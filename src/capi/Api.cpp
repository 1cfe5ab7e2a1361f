// SPDX-License-Identifier: GPL-3.0-or-later
// The exported calls of libtamrel: each checks its arguments, runs in the guard that turns any
// exception into a status, and leaves the work to the core.
#include <unistd.h>

#include <cstring>
#include <new>

#include "capi/CallSupport.h"
#include "capi/ContainerHandle.h"
#include "capi/LastError.h"
#include "container/OutputFile.h"
#include "container/SessionKeyRecovery.h"
#include "tamrel/tamrel.h"

namespace capi = tamrel::capi;
namespace container = tamrel::container;
namespace app = tamrel::app;
using capi::FlowFailure;
using capi::Live;
using capi::Usage;

namespace {

// Opens the input and keeps the strings its facts hand out.
int OpenInput(tamrel_container** out, const container::ContainerInput& input, int ownedFd) {
  // The handle stays owned here until the open succeeds; any failure frees it on return.
  auto h = std::make_unique<tamrel_container>();
  // -1 unless the handle's input is a memory file opened for it.
  h->ownedFd = ownedFd;
  // The failure is recorded against the handle while it still exists.
  if (app::Status opened = h->flow.OpenContainerInput(input); !opened) return FlowFailure(h.get(), opened.error());
  const container::Container& c = *h->flow.Open();
  // Recipients' key ids come first, then trustees', so a trustee's id sits at recipients.size()
  // plus its index; the strings live in the handle, so the pointers handed out stay valid while it
  // does.
  for (const container::KeyEntry& e : c.recipients) h->keyIds.push_back(e.KeyIdString());
  for (const container::KeyEntry& e : c.trustees) h->keyIds.push_back(e.KeyIdString());
  if (c.signature) h->signerKeyId = c.signature->KeyIdString();
  *out = h.release();
  return capi::kOk;
}

// A decryption run of one entry, and its result as a status.
int RunOne(tamrel_container* h, std::size_t index, container::DecryptRequest request) {
  if (h->reader != nullptr) return Usage("an entry reader is open on this container");
  container::Container* c = Live(h);
  if (c == nullptr) return capi::kDamaged;
  if (!c->sessionKeyReady) return capi::SetError(capi::kLocked, c->displayName + " needs its password first");
  if (index >= c->files.size()) return Usage("no entry of that index");
  // Whatever rows the request held, the run covers only this entry.
  request.rows = {index};
  // Clears the last shown message, so LastShown afterwards can only be one from this run.
  h->ui.ForgetShown();
  const container::DecryptOutcome outcome = h->flow.Decrypt(request);
  // The single file outcome decides: Decrypted is success, Skipped becomes kExists with the
  // message shown for it or else the output name, and any other status reports its own error when
  // it has one.
  if (!outcome.files.empty()) {
    const container::FileOutcome& file = outcome.files.front();
    switch (file.status) {
      case container::FileStatus::Decrypted:
        return capi::kOk;
      case container::FileStatus::Skipped:
        return capi::SetError(capi::kExists, h->ui.LastShown() ? h->ui.LastShown()->text : file.outputName);
      default:
        if (file.error) return FlowFailure(h, *file.error);
        // A file that failed without an error of its own falls through to the run's stop.
        break;
    }
  }
  if (outcome.stop) return FlowFailure(h, *outcome.stop);
  // Reached only when no file outcome decided and there is no stop.
  return capi::SetError(capi::kInternal, "the run ended without an outcome");
}

}  // namespace

extern "C" {

TAMREL_API const char* tamrel_status_kind(int status) { return capi::KindName(status); }

// The last-error calls read what the latest failing call recorded; tamrel_clear_error resets it.
TAMREL_API int tamrel_last_error(void) { return capi::LastStatus(); }
TAMREL_API const char* tamrel_last_error_kind(void) { return capi::LastKind(); }
TAMREL_API const char* tamrel_last_error_message(void) { return capi::LastMessage(); }
TAMREL_API int tamrel_last_error_errno(void) { return capi::LastErrno(); }
TAMREL_API void tamrel_clear_error(void) { capi::ClearError(); }

TAMREL_API const char* tamrel_version(void) { return "1.0.0"; }
TAMREL_API int tamrel_version_number(void) {
  // Two decimal digits each for minor and patch: major 2, minor 5, patch 7 gives 20507.
  return TAMREL_VERSION_MAJOR * 10000 + TAMREL_VERSION_MINOR * 100 + TAMREL_VERSION_PATCH;
}

TAMREL_API int tamrel_container_open(tamrel_container** out, const char* path) {
  return capi::Guard([&] {
    // The handle slot is checked first and then set to null, so every later failure leaves it
    // null.
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    if (path == nullptr) return Usage("no path");
    container::ContainerInput input;
    input.path = path;
    // -1: the handle owns no descriptor for a path.
    return OpenInput(out, input, -1);
  });
}

TAMREL_API int tamrel_container_open_fd(tamrel_container** out, int fd, const char* display_name) {
  return capi::Guard([&] {
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    if (fd < 0) return Usage("no descriptor");
    container::ContainerInput input;
    input.descriptor = fd;
    input.displayName = display_name != nullptr ? display_name : "descriptor";
    // The caller's descriptor is not given to the handle as its owned one.
    return OpenInput(out, input, -1);
  });
}

TAMREL_API int tamrel_container_open_memory(tamrel_container** out, const void* data, size_t size,
                                            const char* display_name) {
  return capi::Guard([&] {
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    // A null pointer is accepted only with size 0, which opens an empty input.
    if (data == nullptr && size > 0) return Usage("no data");
    // The bytes go into a memory file, so the reader sees what it sees in any file.
    const int fd = capi::MemoryFile(data, size);
    // On a negative descriptor, the status returned is the one last recorded.
    if (fd < 0) return capi::LastStatus();
    container::ContainerInput input;
    input.descriptor = fd;
    input.displayName = display_name != nullptr ? display_name : "memory";
    // On success the handle records the memory file's descriptor as its own; on failure it is
    // closed here.
    const int status = OpenInput(out, input, fd);
    if (status != capi::kOk) ::close(fd);
    return status;
  });
}

TAMREL_API void tamrel_container_free(tamrel_container* h) {
  if (h == nullptr) return;
  // A reader left open loses its container: its later calls fail instead of touching freed memory.
  if (h->reader != nullptr) {
    h->reader->entry.reset();
    h->reader->owner = nullptr;
  }
  // Any exception thrown while deleting is caught by the guard; its status is dropped, since the
  // call returns nothing.
  capi::Guard([&] {
    delete h;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_get_info(const tamrel_container* ch, tamrel_container_info* info) {
  return capi::Guard([&] {
    if (ch == nullptr || info == nullptr) return Usage("no container or no info");
    if (info->struct_size < sizeof(std::size_t)) return Usage("struct_size not set");
    auto* h = const_cast<tamrel_container*>(ch);  // Live reports; it changes nothing
    const container::Container* c = Live(h);
    if (c == nullptr) return capi::kDamaged;
    tamrel_container_info all{};
    all.struct_size = sizeof all;
    all.display_name = c->displayName.c_str();
    all.format_code = c->format.code;
    all.cipher = static_cast<int>(c->format.cipher);
    all.cipher_name = c->format.cipherName;
    all.key_form =
        c->format.form == container::HeaderForm::PublicKey ? TAMREL_KEY_FORM_PUBLIC_KEY : TAMREL_KEY_FORM_PASSWORD;
    all.armored = c->reader.Form() == container::ReaderForm::Armor ? 1 : 0;
    all.split = c->split ? 1 : 0;
    all.headers_encrypted = c->header.headersEncrypted ? 1 : 0;
    all.case_sensitive = c->header.caseSensitive ? 1 : 0;
    all.is_signed = c->signature ? 1 : 0;
    // Points into the handle and stays valid while the handle lives; null when the container is
    // unsigned.
    all.signer_key_id = c->signature ? h->signerKeyId.c_str() : nullptr;
    all.recipient_count = c->recipients.size();
    all.trustee_count = c->trustees.size();
    all.threshold = c->header.threshold;
    all.entry_count = c->files.size();
    all.stated_entry_count = c->statedFileCount;
    // Complete only when the listing neither stopped nor still waits for the session key.
    all.listing_complete = !c->listingStop && !h->flow.ListingWaits() ? 1 : 0;
    all.unlocked = c->sessionKeyReady ? 1 : 0;
    all.trustee_shares = h->shares.size();
    // Only as many bytes as both structs hold are copied, and struct_size tells the caller how
    // many: a caller's 40-byte struct against a larger one gets 40 bytes and keeps struct_size 40.
    const std::size_t size = std::min(info->struct_size, sizeof all);
    std::memcpy(static_cast<void*>(info), &all, size);
    info->struct_size = size;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_recipient(const tamrel_container* h, size_t index, const char** key_id) {
  return capi::Guard([&] {
    if (h == nullptr || key_id == nullptr) return Usage("no container or no key_id");
    // Open is null when nothing is open; that case and an index out of range are both usage
    // errors.
    const container::Container* c = h->flow.Open();
    if (c == nullptr || index >= c->recipients.size()) return Usage("no recipient of that index");
    *key_id = h->keyIds[index].c_str();
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_trustee(const tamrel_container* h, size_t index, const char** key_id) {
  return capi::Guard([&] {
    if (h == nullptr || key_id == nullptr) return Usage("no container or no key_id");
    const container::Container* c = h->flow.Open();
    if (c == nullptr || index >= c->trustees.size()) return Usage("no trustee of that index");
    *key_id = h->keyIds[c->recipients.size() + index].c_str();
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_entry(const tamrel_container* h, size_t index, tamrel_entry_info* info) {
  return capi::Guard([&] {
    if (h == nullptr || info == nullptr) return Usage("no container or no info");
    // Same struct_size rule as tamrel_container_get_info.
    if (info->struct_size < sizeof(std::size_t)) return Usage("struct_size not set");
    const container::Container* c = h->flow.Open();
    if (c == nullptr || index >= c->files.size()) return Usage("no entry of that index");
    const container::LocalHeader& header = c->files[index].header;
    tamrel_entry_info all{};
    all.struct_size = sizeof all;
    // The long name when there is one, else the short name; both point into the container's
    // header.
    all.name = header.longName.empty() ? header.shortName.c_str() : header.longName.c_str();
    all.short_name = header.shortName.c_str();
    all.size = header.fileSize;
    all.stored_size = header.storedSize;
    all.method = header.method;
    all.dos_date = header.fileDate;
    all.crc32 = header.crc;
    const std::size_t size = std::min(info->struct_size, sizeof all);
    std::memcpy(static_cast<void*>(info), &all, size);
    info->struct_size = size;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_unlock_password(tamrel_container* h, const char* password) {
  return capi::Guard([&] {
    if (h == nullptr || password == nullptr) return Usage("no container or no password");
    if (h->reader != nullptr) return Usage("an entry reader is open on this container");
    container::Container* c = Live(h);
    if (c == nullptr) return capi::kDamaged;
    // Only the password form takes a password; any other form is refused as a usage error.
    if (c->format.form != container::HeaderForm::PrivateKey)
      return Usage("a public-key container is unlocked with a recipient's or the trustees' keys");
    // An already unlocked container skips recovery, so a repeated call only finishes a waiting
    // listing.
    if (!c->sessionKeyReady) {
      h->ui.ForgetShown();
      // The interaction holds the password for RecoverSessionKey, which is given the interaction
      // twice; the password is forgotten right after, whether or not recovery worked.
      h->ui.SupplyPassword(tamrel::crypto::SecretString(password));
      const app::Status recovered = container::RecoverSessionKey(*c, h->flow.KeyRequest(), h->ui, h->ui);
      h->ui.ForgetPassword();
      if (!recovered) return FlowFailure(h, recovered.error());
    }
    // A listing that waited for the key is completed now that the key is there.
    if (h->flow.ListingWaits()) {
      if (app::Status listed = h->flow.ListAfterKey(); !listed) return FlowFailure(h, listed.error());
    }
    return capi::kOk;
  });
}

TAMREL_API int tamrel_reader_open(tamrel_reader** out, tamrel_container* h, size_t index) {
  return capi::Guard([&] {
    if (out == nullptr) return Usage("no place for the reader");
    *out = nullptr;
    if (h == nullptr) return Usage("no container");
    // One reader per container: the handle keeps a single reader pointer.
    if (h->reader != nullptr) return Usage("an entry reader is already open on this container");
    container::Container* c = Live(h);
    if (c == nullptr) return capi::kDamaged;
    if (!c->sessionKeyReady) return capi::SetError(capi::kLocked, c->displayName + " needs its password first");
    if (index >= c->files.size()) return Usage("no entry of that index");
    auto entry = container::EntryReader::Open(*c, index);
    if (!entry) {
      // When the entry cannot be opened, the container's reader is closed before the error is
      // recorded.
      c->reader.Close();
      return capi::SetError(entry.error());
    }
    auto reader = std::make_unique<tamrel_reader>();
    reader->owner = h;
    reader->entry = std::move(*entry);
    // Linking both ways lets freeing either one detach the other.
    h->reader = reader.get();
    *out = reader.release();
    return capi::kOk;
  });
}

TAMREL_API int tamrel_reader_read(tamrel_reader* r, void* buffer, size_t size, size_t* got) {
  return capi::Guard([&] {
    // got is zeroed first, so every failure reports 0 bytes.
    if (got != nullptr) *got = 0;
    if (r == nullptr || got == nullptr || (buffer == nullptr && size > 0)) return Usage("no reader, buffer or count");
    // The entry is gone once the container has been freed.
    if (!r->entry) return Usage("the reader's container was freed");
    // A zero-size read returns at once without touching the entry.
    if (size == 0) return capi::kOk;
    const app::Result<std::size_t> read = r->entry->Read(static_cast<std::uint8_t*>(buffer), size);
    if (!read) return capi::SetError(read.error());
    *got = *read;
    return capi::kOk;
  });
}

TAMREL_API void tamrel_reader_free(tamrel_reader* r) {
  if (r == nullptr) return;
  capi::Guard([&] {
    // A reader whose container is still alive clears its place there, so a new reader can be
    // opened.
    if (r->owner != nullptr) r->owner->reader = nullptr;
    delete r;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_container_test(tamrel_container* h, size_t index) {
  return capi::Guard([&] {
    if (h == nullptr) return Usage("no container");
    container::DecryptRequest request;
    request.target = container::Target::Test;
    return RunOne(h, index, request);
  });
}

TAMREL_API int tamrel_container_extract(tamrel_container* h, size_t index, const char* directory, unsigned flags) {
  return capi::Guard([&] {
    if (h == nullptr || directory == nullptr) return Usage("no container or no directory");
    container::DecryptRequest request;
    request.target = container::Target::DiskFiles;
    request.destination = std::filesystem::path(directory);
    // Only the TAMREL_EXTRACT_OVERWRITE bit is read: set gives ReplaceAll, clear gives KeepAll;
    // other bits are ignored.
    request.overwrite = (flags & TAMREL_EXTRACT_OVERWRITE) != 0 ? container::OverwriteRule::ReplaceAll
                                                                : container::OverwriteRule::KeepAll;
    return RunOne(h, index, request);
  });
}

TAMREL_API int tamrel_container_extract_fd(tamrel_container* h, size_t index, int fd) {
  return capi::Guard([&] {
    // The entry's decrypted bytes go to this descriptor as a stream.
    if (h == nullptr || fd < 0) return Usage("no container or no descriptor");
    container::DecryptRequest request;
    request.target = container::Target::Stream;
    request.outputDescriptor = fd;
    return RunOne(h, index, request);
  });
}

}  // extern "C"
