// SPDX-License-Identifier: GPL-3.0-or-later
// The exported calls that unlock a public-key container: as a recipient, or share by share as
// trustees. Each fills the decrypt key dialog's logic as a user would and leaves the recovery
// to the core.
#include <algorithm>

#include "capi/CallSupport.h"
#include "capi/ContainerHandle.h"
#include "capi/KeyLookup.h"
#include "capi/LastError.h"
#include "container/SessionKeyRecovery.h"
#include "tamrel/tamrel.h"

namespace capi = tamrel::capi;
namespace container = tamrel::container;
namespace app = tamrel::app;
namespace keys = tamrel::keys;
using capi::Usage;

namespace {

// The container a key unlocks: open, of the public-key form, no reader on it. Null (status
// recorded) otherwise.
container::Container* PublicKeyContainer(tamrel_container* h) {
  if (h->reader != nullptr) {
    Usage("an entry reader is open on this container");
    return nullptr;
  }
  container::Container* c = capi::Live(h);
  if (c == nullptr) return nullptr;
  if (c->format.form != container::HeaderForm::PublicKey) {
    Usage("a private-key container is unlocked with its password");
    return nullptr;
  }
  return c;
}

// Encrypted headers are listed once the key is ready.
int ListWaiting(tamrel_container* h) {
  if (h->flow.ListingWaits()) {
    if (app::Status listed = h->flow.ListAfterKey(); !listed) return capi::FlowFailure(h, listed.error());
  }
  return capi::kOk;
}

// Runs the recovery over the answers supplied and forgets them, however it ends. A recovery that
// asked again after an error it showed (a key record that cannot be used) failed for that error.
int Recover(tamrel_container* h, container::Container& c) {
  h->ui.ForgetShown();
  const app::Status recovered = container::RecoverSessionKey(c, h->flow.KeyRequest(), h->ui, h->ui);
  h->ui.ForgetKeyAnswers();
  if (recovered) return ListWaiting(h);
  if (recovered.error().code == app::ErrorCode::Cancelled && h->ui.LastShown())
    return capi::SetError(capi::kDamaged, h->ui.LastShown()->text);
  return capi::FlowFailure(h, recovered.error());
}

}  // namespace

extern "C" {

TAMREL_API int tamrel_container_unlock_recipient(tamrel_container* h, const tamrel_keyring* ring, const char* key_id,
                                                 const char* password) {
  return capi::Guard([&] {
    if (h == nullptr || ring == nullptr || password == nullptr) return Usage("no container, key ring or password");
    container::Container* c = PublicKeyContainer(h);
    if (c == nullptr) return capi::LastStatus();
    if (c->sessionKeyReady) return ListWaiting(h);
    if (*password == '\0') return Usage("no password");
    const auto wanted = capi::TypedKeyId(key_id);
    if (!wanted) return capi::kUsage;
    const auto entry = std::find_if(c->recipients.begin(), c->recipients.end(), [&](const container::KeyEntry& e) {
      return wanted->Matches({e.KeySize, e.KeyID});
    });
    if (entry == c->recipients.end())
      return capi::SetError(capi::kKeyMismatch, "key " + wanted->ToString() + " is not a recipient of this container");
    if (!capi::FindRingKey(*ring, keys::KeyIdPattern{entry->KeySize, entry->KeyID}, entry->KeyIdString()))
      return capi::LastStatus();
    h->ui.ForgetKeyAnswers();
    h->ui.SupplyKeyAnswer({ring->path, false, static_cast<std::size_t>(entry - c->recipients.begin()),
                           tamrel::crypto::SecretString(password)});
    return Recover(h, *c);
  });
}

TAMREL_API int tamrel_container_add_trustee_share(tamrel_container* h, const tamrel_keyring* ring, const char* key_id,
                                                  const char* password, size_t* held) {
  if (held != nullptr) *held = h != nullptr ? h->shares.size() : 0;
  const int status = capi::Guard([&] {
    if (h == nullptr || ring == nullptr || password == nullptr) return Usage("no container, key ring or password");
    container::Container* c = PublicKeyContainer(h);
    if (c == nullptr) return capi::LastStatus();
    if (c->sessionKeyReady) return ListWaiting(h);
    if (c->trustees.empty()) return Usage("the container has no trustees");
    const std::size_t threshold = c->header.threshold;
    if (!container::DecryptKeyRequest::ThresholdReachable(threshold, c->trustees.size()))
      return capi::SetError(capi::kDamaged,
                            container::DecryptKeyRequest::UnreachableThresholdText(threshold, c->trustees.size()));
    if (*password == '\0') return Usage("no password");
    const auto wanted = capi::TypedKeyId(key_id);
    if (!wanted) return capi::kUsage;
    // The first entry of that key not handed in yet.
    const auto given = [&](std::size_t i) {
      return std::any_of(h->shares.begin(), h->shares.end(), [&](const capi::KeyAnswer& s) { return s.entry == i; });
    };
    std::optional<std::size_t> entry;
    std::optional<std::size_t> already;
    for (std::size_t i = 0; i < c->trustees.size() && !entry; ++i) {
      if (!wanted->Matches({c->trustees[i].KeySize, c->trustees[i].KeyID})) continue;
      if (given(i))
        already = i;
      else
        entry = i;
    }
    if (!entry && already)
      return Usage(("Trustee key " + c->trustees[*already].KeyIdString() + " was already selected.").c_str());
    if (!entry)
      return capi::SetError(capi::kKeyMismatch, "key " + wanted->ToString() + " is not a trustee of this container");
    const container::KeyEntry& e = c->trustees[*entry];
    if (!capi::FindRingKey(*ring, keys::KeyIdPattern{e.KeySize, e.KeyID}, e.KeyIdString())) return capi::LastStatus();
    h->shares.push_back({ring->path, true, *entry, tamrel::crypto::SecretString(password)});
    if (h->shares.size() < threshold) return capi::kOk;
    // The threshold is met: the recovery takes every share in the order they came.
    h->ui.ForgetKeyAnswers();
    for (capi::KeyAnswer& share : h->shares) h->ui.SupplyKeyAnswer(std::move(share));
    h->shares.clear();
    return Recover(h, *c);
  });
  if (held != nullptr && h != nullptr) *held = h->shares.size();
  return status;
}

}  // extern "C"
