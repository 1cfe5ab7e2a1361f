// SPDX-License-Identifier: GPL-3.0-or-later
// OutputSink: where the plaintext of decrypted files goes. Files in a destination directory, the
// editor page, the clipboard, nowhere (a test that checks everything and keeps nothing) or a
// stream such as standard output: the decryption run asks the same questions, makes the same
// checks and gives the same messages whichever sink the caller chose.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/Error.h"

namespace tamrel::container {

struct EntryFacts {
  std::uint64_t size = 0;  // as the local header gives it
  std::uint32_t dosDate = 0;
  std::uint32_t crc = 0;  // the CRC-32 the data should have
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Whether an output of this name would replace an existing file (files in a directory only).
  virtual bool WouldReplace(const std::string& /*name*/) { return false; }
  // Starts one file's output. Error: it cannot be created.
  virtual app::Status Begin(const std::string& name) = 0;
  // Begin for a sink that writes a header before the data (an archive's entry): the facts the
  // file's local header gives, size, packed date and CRC-32, are known before its first byte.
  virtual app::Status BeginEntry(const std::string& name, const EntryFacts& /*facts*/) { return Begin(name); }
  // Error: the bytes could not be written; the run stops.
  virtual app::Status Write(std::span<const std::uint8_t> bytes) = 0;
  // The file's output is complete: keep it, dated with the file's MS-DOS date where that means
  // something. replace: it may take the place of an existing file of its name (the user said
  // so); otherwise such a file, also one that appeared since, is kept and the error has
  // systemError EEXIST, the output staying pending for another Keep or a Drop. Error: it could
  // not be kept.
  virtual app::Status Keep(std::uint32_t dosDate, bool replace) = 0;
  // The pending output is to be kept under another name than Begin's (files in a directory only).
  virtual void Rename(const std::string& /*name*/) {}
  // The run stopped within the file: nothing of its output may remain.
  virtual void Drop() = 0;
};

// A test of the container: every byte is checked, nothing is kept anywhere.
class NullSink : public OutputSink {
 public:
  app::Status Begin(const std::string& /*name*/) override { return app::Ok(); }
  app::Status Write(std::span<const std::uint8_t> /*bytes*/) override { return app::Ok(); }
  app::Status Keep(std::uint32_t /*dosDate*/, bool /*replace*/) override { return app::Ok(); }
  void Drop() override {}
};

}  // namespace tamrel::container
