// SPDX-License-Identifier: GPL-3.0-or-later
// Errors as values: a code for programs (CLI exit statuses, tests), the message the user sees and
// its identity.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "app/MessageId.h"

namespace tamrel::app {

enum class ErrorCode {
  Io,                 // a file could not be opened, read, written or renamed
  NotAContainer,      // input is not a TMR file
  UnsupportedFormat,  // a format code or record this program does not read
  Truncated,          // input ends before a structure is complete
  Corrupt,            // input is complete but its content is inconsistent
  WrongKey,           // a password or key does not fit
  KeyMismatch,        // the key chosen is not the one the input names
  CrcMismatch,        // a CRC-32 check failed
  InvalidSignature,   // a signature does not verify
  Cancelled,          // the user cancelled
  BadArgument,        // a caller or user supplied an unusable value
  LimitExceeded,      // input asks for more than the program takes (files, entries, sizes)
  UnknownKey,         // a key named is not where it was looked for
  RefusedName,        // a stored name that cannot be an output's name here
  Internal,           // a bug: an exception reached a flow boundary
};

struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string message;  // exact text shown to the user
  int systemError = 0;  // errno of a failed system call, 0 when none
  MessageId id = MessageId::Unspecified;

  static Error Make(ErrorCode code, std::string message, int systemError = 0) {
    return Error{code, std::move(message), systemError, MessageId::Unspecified};
  }
  static Error Make(ErrorCode code, MessageId id, std::string message, int systemError = 0) {
    return Error{code, std::move(message), systemError, id};
  }
  // A stop that needs no message: the user cancelled.
  static Error Cancel() { return Error{ErrorCode::Cancelled, std::string(), 0, MessageId::Unspecified}; }
};

// Either a value or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_data(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : m_data(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(m_data); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(m_data); }
  const T& value() const { return std::get<T>(m_data); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<Error>(m_data); }

 private:
  std::variant<T, Error> m_data;
};

// Result of an operation that has no value.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace tamrel::app
