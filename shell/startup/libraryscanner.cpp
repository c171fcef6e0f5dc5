#include "shell/startup/libraryscanner.h"

#include "foundation/services.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "shell/services.h"

namespace shell {

void InstallLibraryScanner()
{
    language::CreateLibraryScanner();
    foundation::ShellServices().SetLibraryScannerLog = [](const QString &LogFile) {
        if (language::LibraryScanner)
            language::LibraryScanner->SetLogFileName(LogFile);
    };
    Hooks().Language.AbortScanningAndWait = [](int TimeoutMs) {
        if (language::LibraryScanner)
            language::LibraryScanner->AbortScanningAndWait(TimeoutMs);
    };
}

void RemoveLibraryScanner()
{
    foundation::ShellServices().SetLibraryScannerLog = nullptr;
    Hooks().Language.AbortScanningAndWait = nullptr;
    language::FreeLibraryScanner();
}

} // namespace shell
