// SPDX-License-Identifier: GPL-3.0-or-later
// The name of each error code for programs: the "kind" of the tool's JSON documents and of
// the library's last error, one table so both always say the same.
#pragma once

#include "app/Error.h"

namespace tamrel::app {

// "io", "wrong-password", "crc-failure", ...; "internal" for Internal.
const char* ErrorKindName(ErrorCode code);

}  // namespace tamrel::app
