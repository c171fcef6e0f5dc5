#include "publishing/startup/publishingseam.h"

#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/projects/projects.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/transfer/fmtransfer.h"

#include "shell/services.h"

#include <QCoreApplication>

namespace publishing {

namespace {

// Long enough for a connection to say goodbye, short enough that a server
// that stopped answering does not hold the program open.
constexpr int kShutdownMs = 3000;

void endThreadsAtExit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        // The FTP window may still show (it does not hold the program
        // open): it goes first, detaching its worker.
        delete TfrmMain::Instance();
        TFtpThread::ShutdownAll(kShutdownMs);
    });
}

} // namespace

void InstallPublishing()
{
    shell::TPublishingHooks &h = shell::Hooks().Publishing;
    h.LoadFtpSettings = [](bool UseFile) {
        LoadFtpSettings(FtpSettings, UseFile);
        endThreadsAtExit();
    };
    endThreadsAtExit();
    h.SaveFtpSettings = [](bool UseFile) { SaveFtpSettings(FtpSettings, UseFile); };
    // A save still waiting for its turn counts too: closing now would drop it.
    h.FtpTransferActive = [] {
        if (FtpTransferBusy)
            return true;
        for (TfrmTransfer *w : TfrmTransfer::Windows())
            if (!w->CanCloseNow)
                return true;
        return false;
    };
    h.DeleteFtpTempFiles = [] { DeleteFtpTempFiles(); };
    InstallRemoteDocuments();
    InstallFileExplorer();
    InstallProjectStore();
    InstallFilexProjectPage();
}

} // namespace publishing
