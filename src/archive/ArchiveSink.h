// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveSink: decrypted files as the entries of one tar or zip archive written to an open
// descriptor (standard output, or the archive's file), streamed: each entry's header from the
// file's local header (name, size, date, mode 0644), then its bytes as they are decrypted, so
// memory stays the same whatever the size of the files. A stream cannot take back what it
// passed on: a run that stops within a file gives the archive up, leaving it visibly incomplete
// (a tar cut within an entry, a zip without its central directory). A zip entry whose CRC-32
// check failed keeps the CRC-32 the container stored, so every unzip tool sees the damage too.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveFormat.h"
#include "archive/ZipCrcRecords.h"
#include "container/OutputSink.h"
#include "crypto/Crc.h"

struct archive;

namespace tamrel::archive {

class ArchiveSink : public container::OutputSink {
 public:
  // fd: kept open by the caller. stopRequested is asked when a signal interrupts a write that
  // waits for the reader: true ends the write with Cancelled, false waits on.
  ArchiveSink(ArchiveFormat format, int fd, std::function<bool()> stopRequested = {});
  ~ArchiveSink() override;
  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;

  // An entry of size 0 dated now: the facts come with BeginEntry.
  app::Status Begin(const std::string& name) override;
  // Error: code Io (the archive could not be written: it is given up).
  app::Status BeginEntry(const std::string& name, const container::EntryFacts& facts) override;
  // Error: code Io, or Cancelled.
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  // Completes the entry. Error: Corrupt when its data was not the size its header gave (the
  // archive is given up), or Io.
  app::Status Keep(std::uint32_t dosDate, bool replace) override;
  void Drop() override;

  // Ends a complete archive: a tar's end blocks, a zip's central directory. Error: code Io; or
  // BadArgument when the archive was given up before.
  app::Status Finish();
  // Gives the archive up: nothing more is written to the descriptor.
  void Abandon() { m_abandoned = true; }
  bool Abandoned() const { return m_abandoned; }
  std::size_t Entries() const { return m_entries; }

 private:
  static ssize_t WriteCallback(struct archive* handle, void* self, const void* data, std::size_t length);
  // All of the bytes to the descriptor; false with m_writeError (or m_cancelled) set.
  bool WriteAll(const std::uint8_t* data, std::size_t length);
  // The error of a failed libarchive call: the descriptor's, or libarchive's own.
  app::Error Failure();

  ArchiveFormat m_format;
  int m_fd;
  std::function<bool()> m_stopRequested;
  struct archive* m_archive = nullptr;
  bool m_abandoned = false;
  bool m_finished = false;
  int m_writeError = 0;
  bool m_cancelled = false;

  // The entry being written.
  std::string m_name;
  container::EntryFacts m_facts;
  std::uint64_t m_written = 0;
  bool m_oversized = false;  // more bytes came than its header gave
  crypto::Crc m_crc;         // zip: of its bytes, as the writer computes it
  std::size_t m_entries = 0;

  // Zip: what the descriptor of the entry being finished, and the directory, must say.
  std::optional<CrcCorrection> m_descriptorCorrection;
  std::vector<CrcCorrection> m_corrections;
  bool m_collectingDirectory = false;
  std::vector<std::uint8_t> m_directory;
};

}  // namespace tamrel::archive
