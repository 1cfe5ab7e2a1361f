// SPDX-License-Identifier: GPL-3.0-or-later
// Statuses and the per-thread last failure.
#include "capi/LastError.h"

#include <algorithm>
#include <array>

#include "app/ErrorKind.h"

namespace tamrel::capi {

namespace {

// A fresh LastFailure is the no-failure state: kOk, an empty message and a system error of 0.
struct LastFailure {
  int status = kOk;
  std::string message;
  int systemError = 0;
};

// Each thread keeps its own last failure, so concurrent calls on different threads do not
// overwrite each other's messages. A success does not clear it; only ClearError does.
thread_local LastFailure t_last;

}  // namespace

// Each core code maps to one status. Internal, and any value outside the listed codes, falls
// through to kInternal.
int StatusFor(app::ErrorCode code) {
  switch (code) {
    case app::ErrorCode::Io:
      return kIo;
    case app::ErrorCode::NotAContainer:
      return kNotRecognized;
    case app::ErrorCode::UnsupportedFormat:
      return kUnsupportedFormat;
    case app::ErrorCode::Truncated:
      return kTruncated;
    case app::ErrorCode::Corrupt:
      return kDamaged;
    case app::ErrorCode::WrongKey:
      return kWrongPassword;
    case app::ErrorCode::KeyMismatch:
      return kKeyMismatch;
    case app::ErrorCode::CrcMismatch:
      return kCrcFailure;
    case app::ErrorCode::InvalidSignature:
      return kInvalidSignature;
    case app::ErrorCode::Cancelled:
      return kCancelled;
    case app::ErrorCode::BadArgument:
      return kUsage;
    case app::ErrorCode::LimitExceeded:
      return kLimitExceeded;
    case app::ErrorCode::UnknownKey:
      return kUnknownKey;
    case app::ErrorCode::RefusedName:
      return kRefusedName;
    case app::ErrorCode::Internal:
      break;
  }
  return kInternal;
}

// kOk, kLocked, kExists and kNoMemory have no core code and get their own names. Any status not
// listed gets the core's Internal name.
const char* KindName(int status) {
  // The core's names where a code of the core has this status, so the tool and the library agree.
  switch (status) {
    case kOk:
      return "ok";
    case kLocked:
      return "locked";
    case kExists:
      return "exists";
    case kNoMemory:
      return "no-memory";
    case kIo:
      return app::ErrorKindName(app::ErrorCode::Io);
    case kNotRecognized:
      return app::ErrorKindName(app::ErrorCode::NotAContainer);
    case kUnsupportedFormat:
      return app::ErrorKindName(app::ErrorCode::UnsupportedFormat);
    case kTruncated:
      return app::ErrorKindName(app::ErrorCode::Truncated);
    case kDamaged:
      return app::ErrorKindName(app::ErrorCode::Corrupt);
    case kWrongPassword:
      return app::ErrorKindName(app::ErrorCode::WrongKey);
    case kKeyMismatch:
      return app::ErrorKindName(app::ErrorCode::KeyMismatch);
    case kCrcFailure:
      return app::ErrorKindName(app::ErrorCode::CrcMismatch);
    case kInvalidSignature:
      return app::ErrorKindName(app::ErrorCode::InvalidSignature);
    case kCancelled:
      return app::ErrorKindName(app::ErrorCode::Cancelled);
    case kUsage:
      return app::ErrorKindName(app::ErrorCode::BadArgument);
    case kLimitExceeded:
      return app::ErrorKindName(app::ErrorCode::LimitExceeded);
    case kUnknownKey:
      return app::ErrorKindName(app::ErrorCode::UnknownKey);
    case kRefusedName:
      return app::ErrorKindName(app::ErrorCode::RefusedName);
    default:
      break;
  }
  return app::ErrorKindName(app::ErrorCode::Internal);
}

int SetError(int status, std::string message, int systemError) {
  // Messages break lines with "\r" for the desktop program's boxes; programs expect "\n".
  std::replace(message.begin(), message.end(), '\r', '\n');
  t_last.status = status;
  t_last.message = std::move(message);
  t_last.systemError = systemError;
  // Returning the status lets callers write return SetError(...) in one step.
  return status;
}

int SetError(const app::Error& error) { return SetError(StatusFor(error.code), error.message, error.systemError); }

void ClearError() { t_last = LastFailure{}; }

int LastStatus() { return t_last.status; }
const char* LastKind() { return KindName(t_last.status); }
// The pointer stays valid until the next SetError or ClearError on the same thread.
const char* LastMessage() { return t_last.message.c_str(); }
int LastErrno() { return t_last.systemError; }

}  // namespace tamrel::capi
