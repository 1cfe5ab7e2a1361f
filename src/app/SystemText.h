// SPDX-License-Identifier: GPL-3.0-or-later
// What the operating system says and decides about files, for messages and new files.
#pragma once

#include <sys/types.h>

#include <string>

namespace tamrel::app {

// The system's text for errno, for messages that add the reason.
std::string SystemErrorText(int error);

// The permissions of a new file: 0666 less the process's umask.
mode_t DefaultFileMode();

}  // namespace tamrel::app
