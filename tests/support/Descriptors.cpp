// SPDX-License-Identifier: GPL-3.0-or-later
// Walking /proc/self/fd.
#include "Descriptors.h"

#include <fcntl.h>

#include <filesystem>
#include <system_error>

namespace tamrel::test {

std::set<int> OpenDescriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;  // the listing's own descriptor is closed by now
}

std::vector<std::string> NewInheritableDescriptors(const std::set<int>& before) {
  std::vector<std::string> found;
  for (const int fd : OpenDescriptors()) {
    if (before.count(fd) != 0) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    found.push_back(std::to_string(fd) + " -> " + target.string());
  }
  return found;
}

}  // namespace tamrel::test
