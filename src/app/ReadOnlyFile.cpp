// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files and streams through one fixed buffer.
#include "app/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/AtomicFile.h"
#include "app/StopRequest.h"

namespace tamrel::app {

namespace {

// The largest offset pread can take; PreadFully keeps offset + done within it.
constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

Error OpenError(int error) { return Error::Make(ErrorCode::Io, SystemErrorText(error), error); }

// Reads up to n bytes of a stream; fewer only at the end, on an error or after a stop request.
std::size_t ReadFully(int fd, std::uint8_t* out, std::size_t n, int& error) {
  // ReadWaiting may return fewer bytes than asked, so it is called until n arrive; a negative
  // result keeps errno and stops, 0 is the end.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ReadWaiting(fd, out + done, n - done);
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t PreadFully(int fd, std::uint8_t* out, std::size_t n, std::uint64_t offset, int& error) {
  if (offset >= kMaxOffset) return 0;  // beyond what the system can address: past the end
  // Example: offset kMaxOffset - 10 with n 64 asks for only 10 bytes.
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, kMaxOffset - offset));
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

// A descriptor that can only be read forward, optionally kept in a spool file.
class ReadOnlyFile::Stream {
 public:
  // Only the spool belongs to the stream and is closed here; fd is closed by ReadOnlyFile when it
  // owns it.
  Stream(int fd, int spool) : m_fd(fd), m_spool(spool) {}
  ~Stream() {
    if (m_spool >= 0) ::close(m_spool);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // With a spool any offset already pulled is read back from it; without one, only the current
  // stream position or a later one can be reached.
  std::size_t ReadAt(std::uint8_t* out, std::size_t n, std::uint64_t offset, int& error, int& spoolError) {
    if (m_spool >= 0) {
      // Pull takes whole chunks: end 10 leaves m_consumed at 65536 unless the stream ends first.
      if (offset + n > m_consumed) Pull(offset + n, error, spoolError);
      if (offset >= m_consumed) return 0;
      const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_consumed - offset));
      return PreadFully(m_spool, out, available, offset, error);
    }
    if (offset < m_consumed) return 0;  // gone: only the caller's buffer still holds it
    // A gap that cannot be read fully means the stream ended before offset.
    if (offset > m_consumed && !Discard(offset - m_consumed, error)) return 0;
    const std::size_t got = ReadFully(m_fd, out, n, error);
    m_consumed += got;
    return got;
  }

 private:
  // Reads from the stream into the spool until `end` bytes were read in all, or the end.
  void Pull(std::uint64_t end, int& error, int& spoolError) {
    if (!m_scratch) m_scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    while (m_consumed < end && !m_ended) {
      const std::size_t got = ReadFully(m_fd, m_scratch.get(), kBufferSize, error);
      // A short chunk means the end, an error or a stop request; each ends pulling.
      if (got < kBufferSize) m_ended = true;
      std::size_t written = 0;
      while (written < got) {
        const ssize_t w =
            ::pwrite(m_spool, m_scratch.get() + written, got - written, static_cast<off_t>(m_consumed + written));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          // m_consumed grows only by what was written, so later reads end where the spool ends.
          spoolError = w < 0 ? errno : EIO;
          m_ended = true;
          break;
        }
        written += static_cast<std::size_t>(w);
      }
      m_consumed += written;
    }
  }

  // False when the stream gave fewer than count bytes; m_consumed still counts those that arrived.
  bool Discard(std::uint64_t count, int& error) {
    if (!m_scratch) m_scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    while (count > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize));
      const std::size_t got = ReadFully(m_fd, m_scratch.get(), want, error);
      m_consumed += got;
      count -= got;
      if (got < want) return false;
    }
    return true;
  }

  int m_fd;
  int m_spool;
  std::uint64_t m_consumed = 0;  // bytes taken from the stream so far
  bool m_ended = false;
  std::unique_ptr<std::uint8_t[]> m_scratch;
};

ReadOnlyFile::ReadOnlyFile() = default;

ReadOnlyFile::~ReadOnlyFile() { Close(); }

std::string ReadOnlyFile::TemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int ReadOnlyFile::CreateTemporaryFile() {
  const std::string directory = TemporaryDirectory();
#ifdef O_TMPFILE
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errno values mean the kernel or file system cannot make an anonymous file, so a named
  // one is tried; any other failure returns -1.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  // File systems without anonymous files: a named one, unlinked at once.
  std::string name = directory + "/t3decrypt-spool-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // Unlinking at once leaves only the descriptor, created by mkostemp with mode 0600.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

Error ReadOnlyFile::TemporaryFileError(int error) {
  return Error::Make(ErrorCode::Io, MessageId::TemporaryFileFailed,
                     "Error writing a temporary file in " + TemporaryDirectory() + ": " + SystemErrorText(error),
                     error);
}

Status ReadOnlyFile::Open(const std::filesystem::path& path, bool keepForRereading) {
  // Close first, so a reused object keeps no offset, buffered bytes or error of the previous file.
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpenError(errno);
  Status begun = Begin(fd, /*owned=*/true, keepForRereading);
  // Begin took no ownership on failure, so the descriptor opened here is closed here.
  if (!begun) ::close(fd);
  return begun;
}

Status ReadOnlyFile::Attach(int fd, bool keepForRereading) {
  Close();
  return Begin(fd, /*owned=*/false, keepForRereading);
}

Status ReadOnlyFile::Begin(int fd, bool owned, bool keepForRereading) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return OpenError(errno);
  // Linux opens a directory read-only; its reads would only fail later.
  if (S_ISDIR(info.st_mode)) return OpenError(EISDIR);
  // A regular file already read from becomes a stream, so reading goes on from its position, which
  // counts as offset 0.
  if (S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0) {
    m_size = static_cast<std::uint64_t>(info.st_size);
  } else {
    // A pipe, a device, or a descriptor already read from: read once, from where it stands.
    int spool = -1;
    if (keepForRereading && (spool = CreateTemporaryFile()) < 0) return TemporaryFileError(errno);
    m_stream = std::make_unique<Stream>(fd, spool);
  }
  // m_fd is set only on success, so a failed Begin leaves the object closed.
  m_fd = fd;
  m_ownsFd = owned;
  return Ok();
}

void ReadOnlyFile::Close() {
  m_stream.reset();
  if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
  m_fd = -1;
  m_ownsFd = false;
  m_size.reset();
  m_start = 0;
  // m_buffer stays allocated for the next file; m_length 0 makes its bytes unused.
  m_length = 0;
  m_offset = 0;
  m_readError = 0;
  m_spoolError = 0;
}

void ReadOnlyFile::NoteError(int error) {
  // Only the first error is kept; later ones are dropped.
  if (error != 0 && m_readError == 0) m_readError = error;
}

std::size_t ReadOnlyFile::ReadFromSource(std::uint8_t* out, std::size_t n, std::uint64_t offset) {
  if (m_fd < 0) return 0;
  int error = 0;
  int spoolError = 0;
  const std::size_t got =
      m_stream ? m_stream->ReadAt(out, n, offset, error, spoolError) : PreadFully(m_fd, out, n, offset, error);
  NoteError(error);
  if (spoolError != 0 && m_spoolError == 0) m_spoolError = spoolError;
  return got;
}

std::size_t ReadOnlyFile::ReadAt(std::uint8_t* out, std::size_t n, std::uint64_t offset) {
  // What the buffer holds is served from it: a stream may not be able to go back.
  const std::uint64_t bufferEnd = m_start + m_length;
  std::size_t done = 0;
  // Example: 100 bytes buffered at 100, ReadAt of 50 at 180 copies 20 and asks the source for 30
  // at 200.
  if (offset >= m_start && offset < bufferEnd) {
    const auto at = static_cast<std::size_t>(offset - m_start);
    done = std::min(n, m_length - at);
    std::memcpy(out, m_buffer.get() + at, done);
  }
  // An offset before the buffer goes wholly to the source; for a stream without spool that reads
  // as the end.
  if (done < n) done += ReadFromSource(out + done, n - done, offset + done);
  return done;
}

void ReadOnlyFile::Fill(std::size_t wanted) {
  if (!m_buffer) m_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  while (m_length < wanted) {
    const std::size_t got = ReadFromSource(m_buffer.get() + m_length, kBufferSize - m_length, m_start + m_length);
    // 0 is the end or a failed read, whose errno NoteError kept.
    if (got == 0) break;
    m_length += got;
  }
}

std::span<const std::uint8_t> ReadOnlyFile::Peek(std::size_t n) {
  assert(n <= kBufferSize);
  if (m_fd < 0) return {};
  const std::uint64_t bufferEnd = m_start + m_length;
  if (m_offset >= m_start && m_offset <= bufferEnd) {
    const auto have = static_cast<std::size_t>(bufferEnd - m_offset);
    const auto at = static_cast<std::size_t>(m_offset - m_start);
    if (have >= n) return {m_buffer.get() + at, n};
    // Keep the buffered tail and read on behind it.
    if (have > 0) std::memmove(m_buffer.get(), m_buffer.get() + at, have);
    // Example: buffer 0..65535, m_offset 65000, n 4096: 536 bytes move to the front and Fill reads
    // on from 65536, so a stream is never asked again for what it gave.
    m_length = have;
  } else {
    // Offset outside the buffer: everything buffered is dropped and the window starts fresh at
    // m_offset.
    m_length = 0;
  }
  m_start = m_offset;
  Fill(n);
  return {m_buffer.get(), std::min(n, m_length)};
}

std::size_t ReadOnlyFile::Read(std::uint8_t* out, std::size_t n) {
  if (m_fd < 0) return 0;
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t bufferEnd = m_start + m_length;
    if (m_offset >= m_start && m_offset < bufferEnd) {
      const auto at = static_cast<std::size_t>(m_offset - m_start);
      const std::size_t take = std::min(n - done, m_length - at);
      std::memcpy(out + done, m_buffer.get() + at, take);
      done += take;
      m_offset += take;
      continue;
    }
    if (n - done >= kBufferSize) {
      // A large piece goes straight into the caller's memory.
      const std::size_t got = ReadFromSource(out + done, n - done, m_offset);
      done += got;
      m_offset += got;
      // A direct read falls short only at the end or on an error, so nothing more can come.
      break;
    }
    // Fill(1) stops after one byte arrives, but each read asks for the buffer's whole room.
    m_start = m_offset;
    m_length = 0;
    Fill(1);
    if (m_length == 0) break;
  }
  return done;
}

}  // namespace tamrel::app
