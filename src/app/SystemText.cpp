// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for errors, and the mode of new files.
#include "app/SystemText.h"

#include <sys/stat.h>

#include <cstring>

namespace tamrel::app {

std::string SystemErrorText(int error) { return std::strerror(error); }

mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace tamrel::app
