// SPDX-License-Identifier: GPL-3.0-or-later
// Walking /proc/self/fd.
#include "Descriptors.h"

#include <fcntl.h>

#include <filesystem>
#include <system_error>

namespace tamrel::test {

// Each entry in /proc/self/fd is named by a descriptor number, which std::stoi turns into that
// number. The iterator is built without an error_code, so a directory that cannot be opened throws
// instead of giving an empty set.
std::set<int> OpenDescriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;  // the listing's own descriptor is closed by now
}

std::vector<std::string> NewInheritableDescriptors(const std::set<int>& before) {
  std::vector<std::string> found;
  for (const int fd : OpenDescriptors()) {
    // Descriptors already in `before` are skipped, so only those opened since are checked. A
    // listed descriptor that is closed by now, such as the listing's own, makes fcntl return -1
    // and is skipped too.
    if (before.count(fd) != 0) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
    std::error_code ec;
    // With the error_code overload a link that cannot be read gives an empty path, and the entry
    // reads "N -> " instead of throwing.
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    found.push_back(std::to_string(fd) + " -> " + target.string());
  }
  return found;
}

std::vector<std::filesystem::path> UnnamedFilesIn(pid_t pid, const std::filesystem::path& directory) {
  const std::filesystem::path fds =
      pid == 0 ? std::filesystem::path("/proc/self/fd") : std::filesystem::path("/proc") / std::to_string(pid) / "fd";
  // weakly_canonical turns a relative or symlinked directory into the resolved absolute form that
  // /proc link targets show, so the prefix test can match them.
  const std::string prefix = std::filesystem::weakly_canonical(directory).string() + "/#";
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // If the fd directory cannot be opened, for example because the process has exited, ec is set
  // and the loop runs zero times, so the result is empty.
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    // rfind(prefix, 0) == 0 is a starts-with test. Links that cannot be read are skipped.
    if (!linkError && target.rfind(prefix, 0) == 0 && target.ends_with(" (deleted)")) found.push_back(entry.path());
  }
  return found;
}

}  // namespace tamrel::test
