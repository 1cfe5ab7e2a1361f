// SPDX-License-Identifier: GPL-3.0-or-later
// The C interface's statuses and the calling thread's last failure: the one table from the
// core's error codes to tamrel_status, and the guard every exported call runs its body in, so
// no exception crosses into a C caller.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "app/Error.h"

namespace tamrel::capi {

// tamrel_status values, as the header numbers them.
inline constexpr int kOk = 0;
inline constexpr int kIo = 1;
inline constexpr int kNotRecognized = 2;
inline constexpr int kUnsupportedFormat = 3;
inline constexpr int kTruncated = 4;
inline constexpr int kDamaged = 5;
inline constexpr int kWrongPassword = 6;
inline constexpr int kKeyMismatch = 7;
inline constexpr int kCrcFailure = 8;
inline constexpr int kInvalidSignature = 9;
inline constexpr int kCancelled = 10;
inline constexpr int kUsage = 11;
inline constexpr int kLimitExceeded = 12;
inline constexpr int kUnknownKey = 13;
inline constexpr int kRefusedName = 14;
inline constexpr int kLocked = 15;
inline constexpr int kExists = 16;
inline constexpr int kNoMemory = 17;
inline constexpr int kInternal = 18;

int StatusFor(app::ErrorCode code);
const char* KindName(int status);

// Records the failure as the thread's last error and returns its status.
int SetError(int status, std::string message, int systemError = 0);
int SetError(const app::Error& error);
void ClearError();

int LastStatus();
const char* LastKind();
const char* LastMessage();
int LastErrno();

// Runs body (returning a status) with every exception turned into a status.
template <typename Body>
int Guard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return SetError(kNoMemory, "out of memory");
  } catch (const std::exception& e) {
    try {
      return SetError(kInternal, e.what());
    } catch (...) {
      return kInternal;
    }
  } catch (...) {
    return SetError(kInternal, "unknown failure");
  }
}

}  // namespace tamrel::capi
