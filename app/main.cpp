// The corvane executable: the subsystems above the shell install themselves
// into its hooks, then the application shell runs start-up, the message loop
// and shutdown.
#include "app/subsystems.h"
#include "shell/startup/startup.h"

int main(int argc, char **argv)
{
    InstallSubsystems();
    return shell::RunProgram(argc, argv);
}
