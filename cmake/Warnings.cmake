# SPDX-License-Identifier: GPL-3.0-or-later
# Warning set shared by every target of the project.
function(tamrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror=return-type)
endfunction()
