// SPDX-License-Identifier: GPL-3.0-or-later
// The library's last error of this thread as strings, for the C interface tests.
#pragma once

#include <string>

#include "tamrel/tamrel.h"

namespace tamrel::capitest {

inline std::string LastMessage() { return tamrel_last_error_message(); }
inline std::string LastKind() { return tamrel_last_error_kind(); }

}  // namespace tamrel::capitest
