/*
 * Records the look in two flags, then has loaded parsers and open editors follow, unless nothing
 * changed.
 */
#include "shell/mainwindow/mz_themes.h"

#include "foundation/services.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

namespace shell {

bool DarkInterface = false;

void SetDarkOrLight(bool Dark)
{
    if (Dark == DarkInterface)
        return;
    DarkInterface = Dark;
    foundation::ShellServices().DarkThemeFlag = Dark;
    if (CreatingMainWindow)
        return;
    // Parsers reload before the editors refresh, so editors redraw with new colours.
    if (TDataMain *data = TDataMain::Instance())
        data->ReloadLoadedParsers();
    CallHook(Hooks().Documents.RefreshAllEditors);
}

} // namespace shell
