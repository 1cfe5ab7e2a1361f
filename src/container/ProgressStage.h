// SPDX-License-Identifier: GPL-3.0-or-later
// ProgressStage: the stage of the chain that moves the byte progress window: it passes the
// plaintext on, then sets the file's and the run's meters and amounts, and turns the window's
// Cancel into a stop of the data.
#pragma once

#include <cstdint>

#include "app/Interaction.h"
#include "container/DataStage.h"
#include "container/DataStop.h"

namespace tamrel::container {

// The run's byte counts, kept across its files.
struct RunMeter {
  std::uint64_t runSum = 0;      // bytes of all files the run will write
  std::uint64_t runWritten = 0;  // bytes written so far
};

class ProgressStage : public PlainSink {
 public:
  // fileSize: bytes the file will have, for its meter.
  ProgressStage(PlainSink& next, app::ByteProgressWindow& window, RunMeter& meter, std::uint64_t fileSize,
                DataStop& stop)
      : m_next(next), m_window(window), m_meter(meter), m_fileSize(fileSize), m_stop(stop) {}

  void Write(std::span<const std::uint8_t> bytes) override;

 private:
  PlainSink& m_next;
  app::ByteProgressWindow& m_window;
  RunMeter& m_meter;
  std::uint64_t m_fileSize;
  std::uint64_t m_fileWritten = 0;
  DataStop& m_stop;
};

}  // namespace tamrel::container
