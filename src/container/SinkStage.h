// SPDX-License-Identifier: GPL-3.0-or-later
// SinkStage: the end of the chain: plaintext into the run's OutputSink. Once the data has
// stopped nothing more is written; a failed write stops it, keeping the sink's error.
#pragma once

#include "container/DataStage.h"
#include "container/DataStop.h"
#include "container/OutputSink.h"

namespace tamrel::container {

class SinkStage : public PlainSink {
 public:
  SinkStage(OutputSink& sink, DataStop& stop) : m_sink(sink), m_stop(stop) {}

  void Write(std::span<const std::uint8_t> bytes) override {
    if (m_stop.Stopped()) return;
    if (app::Status written = m_sink.Write(bytes); !written) m_stop.Fail(written.error());
  }

 private:
  OutputSink& m_sink;
  DataStop& m_stop;
};

}  // namespace tamrel::container
