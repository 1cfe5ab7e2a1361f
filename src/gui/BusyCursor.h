// SPDX-License-Identifier: GPL-3.0-or-later
// The wait cursor over the whole program while a step the user waits for runs.
#pragma once

namespace tamrel::gui {

// Shows the wait cursor (true) or takes it away again (false); calls come in pairs.
void ShowBusyCursor(bool busy);

}  // namespace tamrel::gui
