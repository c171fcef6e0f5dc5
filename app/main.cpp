// The corvane executable: the subsystems above the shell install themselves
// into its hooks, then the application shell runs start-up, the message loop
// and shutdown.
#include "ai/startup/aiseam.h"
#include "search/startup/searchseam.h"
#include "shell/startup/startup.h"

int main(int argc, char **argv)
{
    search::InstallSearch();
    ai::InstallAI();
    return shell::RunProgram(argc, argv);
}
