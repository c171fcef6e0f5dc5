#include "shell/startup/libraryscanner.h"

#include "documents/hooks/dochooks.h"
#include "foundation/services.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "language/libraries/externalLibraryAPI_project.h"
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
    Hooks().Language.LoadExternalLibraries = [] { language::LoadExternalLibraries(); };
    // A saved file of the current project is indexed again, so completion sees its new items.
    documents::PublishingHooks().RescanProjectFile = [](const QString &FileName) {
        language::RescanProjectFile(FileName);
    };
}

void RemoveLibraryScanner()
{
    foundation::ShellServices().SetLibraryScannerLog = nullptr;
    Hooks().Language.AbortScanningAndWait = nullptr;
    Hooks().Language.LoadExternalLibraries = nullptr;
    documents::PublishingHooks().RescanProjectFile = nullptr;
    // The project caches and the framework items go before the worker: the
    // worker never reads them, and nothing may ask for them any more.
    language::FreeLibraryItemCaches();
    language::FreeLibraryScanner();
}

} // namespace shell
