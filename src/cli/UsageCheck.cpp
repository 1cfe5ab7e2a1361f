// SPDX-License-Identifier: GPL-3.0-or-later
// Checking the parsed options before any work starts.
#include "cli/UsageCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keys/KeyId.h"

namespace tamrel::cli {

// Stops at the first ID that does not parse and names the option that gave it, so a later
// malformed ID goes unreported until this one is corrected; an empty list passes.
std::optional<std::string> CheckKeyIds(const std::vector<GivenKeyId>& ids) {
  for (const GivenKeyId& given : ids)
    if (!keys::KeyIdPattern::Parse(given.id))
      return "malformed key ID " + Quoted(given.id) + " (" + given.option +
             "): give 8 hexadecimal digits, with or without the sign, such as -0A11CE00";
  return std::nullopt;
}

// O_NONBLOCK keeps the check from waiting on a FIFO that has no writer yet. The descriptor is
// closed again at once: only whether it can be opened is tested.
std::optional<std::string> CheckReadableFile(const std::string& what, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat info {};
    // A directory opens read-only without error, so fstat is what turns it into EISDIR and the
    // message "Is a directory".
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    ::close(fd);
  }
  if (error == 0) return std::nullopt;
  return "cannot open " + what + " " + Quoted(path) + ": " + std::strerror(error);
}

// Each of the three sources counts once, so two given together fail before any of them is checked.
std::optional<std::string> CheckPasswordSource(const PasswordOptions& passwords) {
  const int sources = static_cast<int>(!passwords.file.empty()) + static_cast<int>(passwords.fdGiven) +
                      static_cast<int>(!passwords.env.empty());
  if (sources > 1) return "give only one of --password-file, --password-fd and --password-env";
  // "-" is not opened by name: it stands for standard input and is checked below as descriptor 0.
  if (!passwords.file.empty() && passwords.file != kStandardStream)
    return CheckReadableFile("password file", passwords.file);
  if (passwords.fdGiven || passwords.file == kStandardStream) {
    const int fd = passwords.fdGiven ? passwords.fd : STDIN_FILENO;
    const std::string named = passwords.fdGiven ? "--password-fd " + std::to_string(fd) : "--password-file -";
    if (fd < 0) return named + ": not a file descriptor";
    // F_GETFL fails on a descriptor that is not open, and its errno becomes the message. Only
    // write-only is refused; read-write passes.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return named + ": " + std::strerror(errno);
    if ((flags & O_ACCMODE) == O_WRONLY) return named + ": not open for reading";
  }
  return std::nullopt;
}

// Both spellings of standard input count, so CheckStandardInputUses can weigh them against other
// uses of "-".
bool PasswordsFromStandardInput(const PasswordOptions& passwords) {
  return passwords.file == kStandardStream || (passwords.fdGiven && passwords.fd == STDIN_FILENO);
}

std::optional<std::string> CheckStandardInputUses(const std::vector<std::string>& uses) {
  // Zero or one use passes; with more, only the first two are named.
  if (uses.size() < 2) return std::nullopt;
  return "standard input can carry only one thing, not both " + uses[0] + " and " + uses[1];
}

}  // namespace tamrel::cli
