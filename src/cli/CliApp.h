// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: commands, options and their help, dispatch to the commands.
#pragma once

namespace tamrel::cli {

int RunCli(int argc, char** argv);

}  // namespace tamrel::cli
