// SPDX-License-Identifier: GPL-3.0-or-later
// Error codes as names for programs.
#include "app/ErrorKind.h"

namespace tamrel::app {

// Looks up each code's fixed name in a switch with no default case, so a compiler that checks
// switches can warn about a code added to ErrorCode without a name here.
const char* ErrorKindName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Io:
      return "io";
    case ErrorCode::NotAContainer:
      return "not-recognized";
    case ErrorCode::UnsupportedFormat:
      return "unsupported-format";
    case ErrorCode::Truncated:
      return "truncated";
    case ErrorCode::Corrupt:
      return "damaged";
    case ErrorCode::WrongKey:
      return "wrong-password";
    case ErrorCode::KeyMismatch:
      return "key-mismatch";
    case ErrorCode::CrcMismatch:
      return "crc-failure";
    case ErrorCode::InvalidSignature:
      return "invalid-signature";
    case ErrorCode::Cancelled:
      return "cancelled";
    case ErrorCode::BadArgument:
      return "usage";
    case ErrorCode::LimitExceeded:
      return "limit-exceeded";
    case ErrorCode::UnknownKey:
      return "unknown-key";
    case ErrorCode::RefusedName:
      return "refused-name";
    case ErrorCode::Internal:
      // Internal leaves the switch instead of returning, so it shares the final return with any
      // value outside the enumerators (an integer cast to ErrorCode), which also gets "internal".
      break;
  }
  return "internal";
}

}  // namespace tamrel::app
