// SPDX-License-Identifier: GPL-3.0-or-later
// Writing decrypted files as archive entries with libarchive.
#include "archive/ArchiveSink.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "app/DosDate.h"
#include "app/PrintableText.h"
#include "app/SystemText.h"

namespace tamrel::archive {

namespace {

constexpr int kEntryMode = 0644;

struct EntryFree {
  void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

}  // namespace

ArchiveSink::ArchiveSink(ArchiveFormat format, int fd, std::function<bool()> stopRequested)
    : m_format(format), m_fd(fd), m_stopRequested(std::move(stopRequested)), m_archive(archive_write_new()) {
  if (format == ArchiveFormat::Zip)
    archive_write_set_format_zip(m_archive);
  else
    archive_write_set_format_pax_restricted(m_archive);
  // Every write goes straight out, unblocked: a zip's data descriptor then arrives as the one
  // record it is, and an archive given up ends where its data ended, cut for every reader,
  // instead of vanishing in a block never written. The end of a tar is not padded to 10240.
  archive_write_set_bytes_per_block(m_archive, 0);
  if (archive_write_open2(m_archive, this, nullptr, &ArchiveSink::WriteCallback, nullptr, nullptr) != ARCHIVE_OK)
    m_abandoned = true;
}

ArchiveSink::~ArchiveSink() {
  // An archive not finished stays as far as it went: freeing would end it as if complete.
  m_abandoned = m_abandoned || !m_finished;
  archive_write_free(m_archive);
}

ssize_t ArchiveSink::WriteCallback(struct archive* /*handle*/, void* self, const void* data, std::size_t length) {
  auto& sink = *static_cast<ArchiveSink*>(self);
  if (sink.m_abandoned) return static_cast<ssize_t>(length);  // swallowed: the archive was given up
  if (sink.m_collectingDirectory) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    sink.m_directory.insert(sink.m_directory.end(), bytes, bytes + length);
    return static_cast<ssize_t>(length);
  }
  if (sink.m_descriptorCorrection) {
    // The data descriptor of an entry whose check failed: the one write while it is finished.
    std::vector<std::uint8_t> record(static_cast<const std::uint8_t*>(data),
                                     static_cast<const std::uint8_t*>(data) + length);
    CorrectDescriptor(record, sink.m_descriptorCorrection->found, sink.m_descriptorCorrection->stored);
    return sink.WriteAll(record.data(), record.size()) ? static_cast<ssize_t>(length) : -1;
  }
  return sink.WriteAll(static_cast<const std::uint8_t*>(data), length) ? static_cast<ssize_t>(length) : -1;
}

bool ArchiveSink::WriteAll(const std::uint8_t* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t written = ::write(m_fd, data + done, length - done);
    if (written < 0 && errno == EINTR) {
      if (m_stopRequested && m_stopRequested()) {
        m_cancelled = true;
        return false;
      }
      continue;
    }
    if (written <= 0) {
      m_writeError = written < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

app::Error ArchiveSink::Failure() {
  // The archive cannot go on after a failed call: what follows would not be readable.
  m_abandoned = true;
  if (m_cancelled) return app::Error::Cancel();
  if (m_writeError != 0) return app::Error::Make(app::ErrorCode::Io, app::SystemErrorText(m_writeError), m_writeError);
  const char* reason = archive_error_string(m_archive);
  return app::Error::Make(app::ErrorCode::Io, reason ? reason : "the archive could not be written", EIO);
}

app::Status ArchiveSink::Begin(const std::string& name) { return BeginEntry(name, container::EntryFacts{}); }

app::Status ArchiveSink::BeginEntry(const std::string& name, const container::EntryFacts& facts) {
  if (m_abandoned) return app::Error::Make(app::ErrorCode::Io, "the archive was given up", EIO);
  m_name = name;
  m_facts = facts;
  m_written = 0;
  m_oversized = false;
  m_crc = crypto::Crc();
  const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_copy_pathname(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), kEntryMode);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(facts.size));
  // A date that names no real moment gives the moment of writing, as a new file would have.
  archive_entry_set_mtime(entry.get(), app::DosLocalTime(facts.dosDate).value_or(std::time(nullptr)), 0);
  // A warning (a name the locale cannot translate) still writes the entry, its name as stored.
  if (archive_write_header(m_archive, entry.get()) < ARCHIVE_WARN) return Failure();
  return app::Ok();
}

app::Status ArchiveSink::Write(std::span<const std::uint8_t> bytes) {
  if (m_abandoned) return app::Error::Make(app::ErrorCode::Io, "the archive was given up", EIO);
  // The header gave the size: bytes beyond it have no place in the entry.
  const std::uint64_t room = m_facts.size - m_written;
  if (bytes.size() > room) {
    m_oversized = true;
    bytes = bytes.first(static_cast<std::size_t>(room));
  }
  if (m_format == ArchiveFormat::Zip) m_crc.Update(bytes);
  while (!bytes.empty()) {
    const la_ssize_t taken = archive_write_data(m_archive, bytes.data(), bytes.size());
    if (taken <= 0) return Failure();
    bytes = bytes.subspan(static_cast<std::size_t>(taken));
    m_written += static_cast<std::uint64_t>(taken);
  }
  return app::Ok();
}

app::Status ArchiveSink::Keep(std::uint32_t /*dosDate*/, bool /*replace*/) {
  if (m_abandoned) return app::Error::Make(app::ErrorCode::Io, "the archive was given up", EIO);
  if (m_oversized || m_written != m_facts.size) {
    // Padding or cutting the entry would pass for its data: the archive is given up instead.
    m_abandoned = true;
    return app::Error::Make(app::ErrorCode::Corrupt,
                            "Error writing " + app::EscapeControls(m_name) +
                                " into the archive: its data is not the size its header gives.");
  }
  if (m_format == ArchiveFormat::Zip && m_crc.Value() != m_facts.crc) {
    m_descriptorCorrection = CrcCorrection{m_entries, m_crc.Value(), m_facts.crc};
    m_corrections.push_back(*m_descriptorCorrection);
  }
  const int finished = archive_write_finish_entry(m_archive);
  m_descriptorCorrection.reset();
  if (finished < ARCHIVE_WARN) return Failure();
  ++m_entries;
  return app::Ok();
}

void ArchiveSink::Drop() { m_abandoned = true; }

app::Status ArchiveSink::Finish() {
  if (m_abandoned) return app::Error::Make(app::ErrorCode::BadArgument, "the archive was given up");
  m_collectingDirectory = m_format == ArchiveFormat::Zip;
  const int closed = archive_write_close(m_archive);
  m_collectingDirectory = false;
  if (closed != ARCHIVE_OK) return Failure();
  if (!m_directory.empty()) {
    CorrectDirectory(m_directory, m_corrections);
    if (!WriteAll(m_directory.data(), m_directory.size())) return Failure();
  }
  m_finished = true;
  return app::Ok();
}

}  // namespace tamrel::archive
