#include "shell/services.h"

#include "foundation/services.h"

#include <QWidget>

namespace shell {

namespace {

TShellHooks makeDefaults()
{
    TShellHooks h;
    h.Documents.Access = [](QWidget *Window) {
        return dynamic_cast<foundation::TChildFormAccess *>(Window);
    };
    h.Documents.CloseWindow = [](QWidget *Window) { return Window->close(); };
    return h;
}

} // namespace

TShellHooks &Hooks()
{
    static TShellHooks hooks = makeDefaults();
    return hooks;
}

void ResetHooks()
{
    Hooks() = makeDefaults();
}

} // namespace shell
