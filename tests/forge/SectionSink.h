// SPDX-License-Identifier: GPL-3.0-or-later
// SectionSink: where the container writer puts the logical stream, section by section, so
// that the binary form and the armor share one writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamrel::forge {

class SectionSink {
 public:
  virtual ~SectionSink() = default;
  // The next bytes of the current section.
  virtual void Write(const std::uint8_t* data, std::size_t length) = 0;
  // The current section is complete; the armor starts the next one on a fresh line.
  virtual void EndSection() = 0;
};

}  // namespace tamrel::forge
