// SPDX-License-Identifier: GPL-3.0-or-later
// KeyRingLock: the advisory lock every change of a key ring holds, from reading the key ring to
// writing its new content, so that two programs changing one key ring at once take turns and
// neither loses the other's keys. Readers take no lock: a key ring is replaced whole, so they
// see the old content or the new one.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/Error.h"

namespace tamrel::keys {

// How long a change waits for another program's change to end, and what it asks meanwhile.
struct LockWait {
  std::chrono::milliseconds limit{10000};
  std::function<bool()> cancelled;  // true ends the wait with Cancelled (Ctrl-C)
  std::function<void()> waiting;    // called once when the key ring turns out to be locked
};

class KeyRingLock {
 public:
  // Locks the key ring at path, waiting as `wait` says. The lock is on the file itself; a key
  // ring replaced while this one waited is locked afresh, so the lock always covers the
  // current file. Errors: "Error opening " + path (Io) when it cannot be opened; Io with
  // "Error writing PATH: another program is changing it" after the limit; Cancelled.
  static app::Result<std::unique_ptr<KeyRingLock>> Acquire(const std::filesystem::path& path, const LockWait& wait);

  ~KeyRingLock();
  KeyRingLock(const KeyRingLock&) = delete;
  KeyRingLock& operator=(const KeyRingLock&) = delete;

 private:
  explicit KeyRingLock(int fd) : m_fd(fd) {}
  int m_fd;
};

}  // namespace tamrel::keys
