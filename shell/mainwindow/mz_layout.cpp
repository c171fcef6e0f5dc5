/*
 * Builds the layout record on first call; callers share it by reference.
 */
#include "shell/mainwindow/mz_layout.h"

namespace shell {

TLayoutSettings &LayoutSettings()
{
    static TLayoutSettings settings;
    return settings;
}

} // namespace shell
