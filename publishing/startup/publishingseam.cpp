#include "publishing/startup/publishingseam.h"

#include "publishing/ftp/ftpthread.h"
#include "publishing/sites/ftp_lib.h"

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
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { TFtpThread::ShutdownAll(kShutdownMs); });
}

} // namespace

void InstallPublishing()
{
    shell::TPublishingHooks &h = shell::Hooks().Publishing;
    h.LoadFtpSettings = [](bool UseFile) {
        LoadFtpSettings(FtpSettings, UseFile);
        endThreadsAtExit();
    };
    h.SaveFtpSettings = [](bool UseFile) { SaveFtpSettings(FtpSettings, UseFile); };
    h.FtpTransferActive = [] { return FtpTransferBusy; };
}

} // namespace publishing
