// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the secrets of a running program (passwords, session keys, plaintext) out of core
// files and away from other processes of the same user, as key agents do.
#pragma once

namespace tamrel::app {

// Makes the process not dumpable (no core file, no ptrace attach by the same user, /proc
// entries of its memory closed to others) and sets its core size limit to 0. Called first in
// main(). A build configured with TAMREL_CORE_DUMPS keeps dumps for debugging.
void ForbidCoreDumps();

}  // namespace tamrel::app
