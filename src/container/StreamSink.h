// SPDX-License-Identifier: GPL-3.0-or-later
// StreamSink: decrypted bytes written to an open descriptor, such as standard output, as they
// come. Nothing is written anywhere else; a stream cannot take back what it already passed on.
#pragma once

#include "container/OutputSink.h"

namespace tamrel::container {

class StreamSink : public OutputSink {
 public:
  explicit StreamSink(int fd) : m_fd(fd) {}

  app::Status Begin(const std::string& /*name*/) override { return app::Ok(); }
  // Error: code Io with the system's errno (EPIPE when the reader went away).
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  app::Status Keep(std::uint32_t /*dosDate*/) override { return app::Ok(); }
  void Drop() override {}

 private:
  int m_fd;
};

}  // namespace tamrel::container
