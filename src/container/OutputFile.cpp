// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted files written crash-safely, relative to the open destination directory.
#include "container/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "app/AtomicFile.h"
#include "app/DosDate.h"
#include "app/PrintableText.h"

namespace tamrel::container {

namespace {

constexpr std::size_t kBufferSize = 8192;

}  // namespace

// Example: "dir\sub/C:a.txt" keeps "C:a.txt" after the last separator, then loses the drive
// prefix, giving "a.txt". "x/.." gives "..", and so nullopt.
std::optional<std::string> BareOutputName(const std::string& storedName) {
  std::string name = storedName;
  const auto separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name = name.substr(2);
  if (name.empty() || name == "." || name == ".." || app::HasControlCharacters(name)) return std::nullopt;
  return name;
}

OutputFile::OutputFile(std::string name, std::unique_ptr<app::PendingFile> file, mode_t mode)
    : m_name(std::move(name)), m_file(std::move(file)), m_mode(mode), m_buffer(kBufferSize) {}

OutputFile::~OutputFile() { Discard(); }

// Every failure drops the pending file before reporting, so a failed output leaves nothing and
// later calls get EBADF.
app::Status OutputFile::Fail(int error) {
  Discard();
  return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(error), error);
}

app::Status OutputFile::Flush() {
  if (const int error = m_buffer.Flush(m_file->Descriptor()); error != 0) return Fail(error);
  return app::Ok();
}

app::Status OutputFile::Write(const std::uint8_t* data, std::size_t length) {
  // Writes after a failure, or after the data was completed for Commit, are refused.
  if (!m_file || m_completed) return Fail(EBADF);
  if (const int error = m_buffer.Write(m_file->Descriptor(), data, length); error != 0) return Fail(error);
  return app::Ok();
}

app::Status OutputFile::Commit(std::uint32_t dosDate, bool replace) {
  if (!m_file) return Fail(EBADF);
  // A retry after an EEXIST refusal skips this step, since the data is already flushed, dated and
  // synced; only the name is tried again.
  if (!m_completed) {
    if (app::Status flushed = Flush(); !flushed) return flushed;
    const int fd = m_file->Descriptor();
    // The final mode and the sync come before the name, so the target never appears with mode 0600
    // or with unsynced data.
    if (::fchmod(fd, m_mode) != 0) return Fail(errno);
    if (const std::optional<std::time_t> when = app::DosLocalTime(dosDate)) {
      // Sets both the access and the modification time to the packed date, in whole seconds.
      const struct timespec times[2] = {{*when, 0}, {*when, 0}};
      ::futimens(fd, times);  // a date that cannot be set keeps the file's own
    }
    if (::fsync(fd) != 0) return Fail(errno);
    m_completed = true;
  }
  if (app::Status published = m_file->Publish(m_name, replace); !published) {
    if (published.error().systemError == EEXIST && !replace) return published;  // still pending
    return Fail(published.error().systemError);
  }
  m_file.reset();
  return app::Ok();
}

void OutputFile::Discard() noexcept { m_file.reset(); }

}  // namespace tamrel::container
