// SPDX-License-Identifier: GPL-3.0-or-later
// DataStop: why one file's data stopped flowing before its end, kept apart: the user's Cancel
// (a stop request, not a failure) and a failure of the stage that takes the plaintext (a value
// to report). The reader's own failures stay with the reader.
#pragma once

#include <optional>

#include "app/Error.h"

namespace tamrel::container {

class DataStop {
 public:
  void Cancel() { m_cancelled = true; }
  void Fail(app::Error error) {
    if (!m_failure) m_failure = std::move(error);
  }

  bool Stopped() const { return m_cancelled || m_failure.has_value(); }
  bool Cancelled() const { return m_cancelled; }
  const std::optional<app::Error>& Failure() const { return m_failure; }

 private:
  bool m_cancelled = false;
  std::optional<app::Error> m_failure;
};

}  // namespace tamrel::container
