// SPDX-License-Identifier: GPL-3.0-or-later
// The two links between the stages that decrypt one file: deciphered stored data comes out of a
// PieceSource piece by piece; plaintext goes into a PlainSink.
#pragma once

#include <cstdint>
#include <span>

namespace tamrel::container {

class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // The next piece, valid until the next call; empty at the end of the data, after a failure
  // or once the run was stopped.
  virtual std::span<const std::uint8_t> Next() = 0;
};

class PlainSink {
 public:
  virtual ~PlainSink() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace tamrel::container
