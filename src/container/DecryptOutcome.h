// SPDX-License-Identifier: GPL-3.0-or-later
// What a decryption run did: one outcome per file it reached, the count of files decrypted,
// what stopped it early, and the verdict on a signed container's signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"

namespace tamrel::container {

enum class FileStatus {
  Decrypted,          // complete, its CRC-32 as stored
  CrcFailure,         // complete and kept, but its CRC-32 differs from the stored one
  UnsupportedMethod,  // compression method unknown: nothing decoded (an empty output is kept)
  Skipped,            // the user kept the existing file
  Stopped,            // the run ended within this file: nothing of it was kept
  Refused,            // its name cannot be a file name here: nothing was written
};

struct FileOutcome {
  std::size_t index = 0;        // its row in the container's file table
  std::string storedName;       // as the container stores it
  std::string outputName;       // the bare name the output got
  std::int64_t size = 0;        // file size as stored (signed 32-bit field)
  std::int64_t storedSize = 0;  // stored size as stored
  std::uint32_t crcExpected = 0;
  std::optional<std::uint32_t> crcFound;  // once all its bytes were decrypted
  FileStatus status = FileStatus::Stopped;
  // What went wrong with this file, as it was told (a CRC-32 failure, an unknown method, a
  // refused name, what stopped the run within it); none for a file that is fine or skipped.
  std::optional<app::Error> error;
};

enum class SignatureVerdict {
  Authentic,     // "VERIFIED: Signature is authentic."
  Invalid,       // "ERROR: Signature is invalid."
  NotPerformed,  // not every file was decrypted
  Cancelled,     // the check was cancelled: no verdict
  Unusable,      // the signer's key record cannot be used (reported)
  NoKey,         // the user asked for the check and no signer's key was picked: not verified (reported)
};

// The verdict on a signed container's signature, and for Invalid and Unusable the error as it
// was shown.
struct SignatureResult {
  SignatureVerdict verdict = SignatureVerdict::NotPerformed;
  std::optional<app::Error> error;
};

struct DecryptOutcome {
  std::vector<FileOutcome> files;
  std::size_t decrypted = 0;
  std::optional<app::Error> stop;             // what ended the run before its end, with the message shown
  std::optional<SignatureVerdict> signature;  // when the signature was to be verified
  std::optional<app::Error> signatureError;   // the signature's failure (invalid, unusable key), as shown

  bool CrcFailures() const {
    for (const FileOutcome& f : files)
      if (f.status == FileStatus::CrcFailure) return true;
    return false;
  }
};

}  // namespace tamrel::container
