// SPDX-License-Identifier: GPL-3.0-or-later
// The open descriptors of the test process, to check that the ones the code opens are
// close-on-exec (a program it starts must not inherit a plaintext file or a container).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tamrel::test {

std::set<int> OpenDescriptors();

// The descriptors open now but not in `before` that lack FD_CLOEXEC, each as "N -> target".
std::vector<std::string> NewInheritableDescriptors(const std::set<int>& before);

}  // namespace tamrel::test
