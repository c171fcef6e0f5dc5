#include "shell/startup/programversion.h"

#include "platform/AppPaths.h"

// The build gives it (shell/CMakeLists.txt), from the project's version.
#ifndef CORVANE_VERSION
#error "CORVANE_VERSION is not defined"
#endif

namespace shell {

QString ProgramVersion()
{
    return QStringLiteral(CORVANE_VERSION);
}

QString ProgramIconFile()
{
    return platform::programFolder() + QStringLiteral("/data/resources/corvane.png");
}

} // namespace shell
