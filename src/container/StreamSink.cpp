// SPDX-License-Identifier: GPL-3.0-or-later
// Writing decrypted bytes to a descriptor.
#include "container/StreamSink.h"

#include <unistd.h>

#include <cerrno>

#include "app/AtomicFile.h"

namespace tamrel::container {

app::Status StreamSink::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // write may take fewer bytes than asked. `done` counts the bytes taken, so a short write resumes
  // at the first byte not yet written.
  while (done < bytes.size()) {
    const ssize_t written = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, unless a stop callback exists and asks to stop. Without a
    // callback it is always retried.
    if (written < 0 && errno == EINTR) {
      if (m_stopRequested && m_stopRequested()) return app::Error::Make(app::ErrorCode::Cancelled, std::string());
      continue;
    }
    // A return of 0 with bytes still left sets no errno, so it is reported as EIO.
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(error), error);
    }
    done += static_cast<std::size_t>(written);
  }
  return app::Ok();
}

}  // namespace tamrel::container
