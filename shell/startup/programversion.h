#pragma once

#include <QString>

namespace shell {

// The program's version, "major.minor.release.build", as the build gives it.
QString ProgramVersion();
// The program's icon beside it (data/resources/corvane.png).
QString ProgramIconFile();

} // namespace shell
