// SPDX-License-Identifier: GPL-3.0-or-later
// The open descriptors of the test process, to check that the ones the code opens are
// close-on-exec (a program it starts must not inherit a plaintext file or a container).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tamrel::test {

std::set<int> OpenDescriptors();

// The descriptors open now but not in `before` that lack FD_CLOEXEC, each as "N -> target".
std::vector<std::string> NewInheritableDescriptors(const std::set<int>& before);

// The files a process (the test process itself with 0) holds open in the directory that have
// no name there: files made unnamed that have not been given one yet. Each as its /proc link,
// which can be opened or stat'ed.
std::vector<std::filesystem::path> UnnamedFilesIn(pid_t pid, const std::filesystem::path& directory);

}  // namespace tamrel::test
