// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the exported calls.
#include "capi/CallSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capi/LastError.h"

namespace tamrel::capi {

int Usage(const char* what) { return SetError(kUsage, what); }

// The handle is used without a null check, so callers must test it first. A null result has
// already recorded kDamaged, so a caller can return that status as it stands.
container::Container* Live(tamrel_container* h) {
  container::Container* c = h->flow.Open();
  if (c == nullptr) SetError(kDamaged, "the container was closed after damage was found in it");
  return c;
}

int FlowFailure(const tamrel_container* h, const app::Error& error) {
  // The code and the system error are kept; only an empty message is filled in, from the last
  // error or warning the interaction showed. An error that arrives with text keeps that text.
  if (error.message.empty() && h->ui.LastShown()) {
    app::Error shown = error;
    shown.message = h->ui.LastShown()->text;
    return SetError(shown);
  }
  return SetError(error);
}

int MemoryFile(const void* data, std::size_t size) {
  const int fd = memfd_create("tamrel", MFD_CLOEXEC);
  if (fd < 0) {
    SetError(kIo, std::strerror(errno), errno);
    return -1;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Partial writes move on from where they stopped. For example, 10 bytes written as 4 and then 6
  // end with done equal to 10. A write cut short by EINTR is tried again, and a zero-byte write
  // ends the loop as ENOSPC so it cannot spin.
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      SetError(kIo, std::strerror(error), error);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  // The descriptor's offset sits at the end after writing. It is rewound so whoever reads the
  // memory file starts at its first byte.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(fd);
    SetError(kIo, std::strerror(error), error);
    return -1;
  }
  return fd;
}

std::optional<keys::KeyIdPattern> TypedKeyId(const char* text) {
  std::optional<keys::KeyIdPattern> pattern;
  if (text != nullptr) pattern = keys::KeyIdPattern::Parse(text);
  // A null text and an unparsable text both land here, so either way the usage failure is recorded
  // and nullopt is returned.
  if (!pattern) Usage("not a key ID (\"+0000002F\" or eight hexadecimal digits)");
  return pattern;
}

}  // namespace tamrel::capi
