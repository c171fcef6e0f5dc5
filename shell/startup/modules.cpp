#include "shell/startup/modules.h"

#include "shell/datamodule/dmMain.h"

namespace shell {

void CreateModules()
{
    TDataMain::Create();
}

void FreeModules()
{
    TDataMain::Free();
}

} // namespace shell
