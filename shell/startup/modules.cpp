#include "shell/startup/modules.h"

#include "foundation/constants.h"
#include "platform/AppPaths.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"

namespace shell {

void CreateModules()
{
    TDataMain *data = TDataMain::Create();
    TDataActions::Create();
    // The interface language; a missing or unreadable file leaves English.
    try {
        data->Language().Load(platform::programFolder() + QStringLiteral("/lang/Languages.sib"));
        data->Language().SetLanguage(foundation::Options.InterfaceLanguage);
    } catch (...) {
    }
}

void FreeModules()
{
    TDataActions::Free();
    TDataMain::Free();
}

} // namespace shell
