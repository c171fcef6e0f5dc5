// The corvane executable: the subsystems above the shell install themselves
// into its hooks, then the application shell runs start-up, the message loop
// and shutdown.
#include "agents/startup/agentsseam.h"
#include "ai/startup/aiseam.h"
#include "extensibility/startup/extensibilityseam.h"
#include "publishing/startup/publishingseam.h"
#include "search/startup/searchseam.h"
#include "shell/startup/startup.h"
#include "webtools/codetools/codetoolsseam.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tagdialogs/tagcommands.h"

int main(int argc, char **argv)
{
    search::InstallSearch();
    webtools::InstallInspector();
    publishing::InstallPublishing();
    ai::InstallAI();
    agents::InstallAgents();
    extensibility::InstallExtensibility();
    webtools::InstallCodeTools();
    webtools::InstallPickers();
    webtools::InstallTagDialogs();
    webtools::InstallCssCommands();
    return shell::RunProgram(argc, argv);
}
