// SPDX-License-Identifier: GPL-3.0-or-later
// The flows' progress windows on a terminal: both draw on one progress line, erase it when they
// close, and take a stop signal as the Cancel button.
#pragma once

#include <memory>
#include <string>

#include "app/Interaction.h"
#include "cli/ProgressLine.h"

namespace tamrel::cli {

std::unique_ptr<app::BigNumProgressWindow> MakeBigNumProgress(ProgressLine& line, const std::string& caption,
                                                              const std::string& detail);

// One bar for the whole run, from the bytes written. The file named in the detail line is kept
// in currentFile for the messages about it.
std::unique_ptr<app::ByteProgressWindow> MakeByteProgress(ProgressLine& line, const std::string& caption,
                                                          std::string& currentFile);

}  // namespace tamrel::cli
