// SPDX-License-Identifier: GPL-3.0-or-later
// No core dumps and no attaching while secrets may be in memory.
#include "app/ProcessHardening.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/resource.h>

namespace tamrel::app {

void ForbidCoreDumps() {
#if !defined(TAMREL_CORE_DUMPS)
  const struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#endif
}

}  // namespace tamrel::app
