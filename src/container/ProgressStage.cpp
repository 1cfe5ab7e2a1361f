// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the meters as plaintext passes, and Cancel.
#include "container/ProgressStage.h"

#include "app/Percent.h"

namespace tamrel::container {

void ProgressStage::Write(std::span<const std::uint8_t> bytes) {
  m_next.Write(bytes);
  m_fileWritten += bytes.size();
  m_meter.runWritten += bytes.size();
  m_window.SetMeters(app::RoundedPercent(m_fileWritten, m_fileSize),
                     app::RoundedPercent(m_meter.runWritten, m_meter.runSum));
  m_window.SetBytes(m_meter.runWritten, m_meter.runSum);
  if (!m_stop.Stopped() && m_window.CancelRequested()) m_stop.Cancel();
}

}  // namespace tamrel::container
