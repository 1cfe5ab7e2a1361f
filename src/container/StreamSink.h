// SPDX-License-Identifier: GPL-3.0-or-later
// StreamSink: decrypted bytes written to an open descriptor, such as standard output, as they
// come. Nothing is written anywhere else; a stream cannot take back what it already passed on.
#pragma once

#include <functional>

#include "container/OutputSink.h"

namespace tamrel::container {

class StreamSink : public OutputSink {
 public:
  // stopRequested is asked when a signal interrupts a write that is waiting for the reader:
  // true ends the write with Cancelled, false waits on.
  explicit StreamSink(int fd, std::function<bool()> stopRequested = {})
      : m_fd(fd), m_stopRequested(std::move(stopRequested)) {}

  app::Status Begin(const std::string& /*name*/) override { return app::Ok(); }
  // Error: code Io with the system's errno (EPIPE when the reader went away), or Cancelled.
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  app::Status Keep(std::uint32_t /*dosDate*/, bool /*replace*/) override { return app::Ok(); }
  void Drop() override {}

 private:
  int m_fd;
  std::function<bool()> m_stopRequested;
};

}  // namespace tamrel::container
