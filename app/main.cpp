// The corvane executable: the application shell runs start-up, the message
// loop and shutdown.
#include "shell/startup/startup.h"

int main(int argc, char **argv)
{
    return shell::RunProgram(argc, argv);
}
