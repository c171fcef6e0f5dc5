#include "shell/crash/crashreporting.h"

#include "editor/EasyPopup.h"
#include "foundation/constants.h"
#include "foundation/mz_recovery.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "platform/AppPaths.h"
#include "platform/CrashReporter.h"
#include "platform/FreezeWatch.h"
#include "shell/commands/commandguard.h"
#include "shell/crash/frmCrashReport.h"
#include "shell/startup/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSysInfo>

#include <deque>
#include <mutex>

namespace shell {

namespace {

const QString kReportsFolder = QStringLiteral("crashreports");

// Closing after an error goes the normal way: the windows are asked to close, so
// unsaved documents are offered for saving.
void closeProgram()
{
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
}

// The exceptions recorded where they were caught, waiting for the guard's report,
// which comes once the failed handler has unwound, in the same order.
std::mutex pendingLock;
std::deque<platform::CrashReport> pending;

bool recordCaught(std::exception_ptr Error, const QString &Where)
{
    const platform::CrashReport r = platform::recordCaughtException(Error, Where);
    if (r.Handled) {
        if (r.CloseApplication)
            closeProgram();
        return false;
    }
    std::lock_guard<std::mutex> guard(pendingLock);
    pending.push_back(r);
    return true;
}

// The user decides whether the program goes on after an error it did not expect.
void askAfterError(const QString &Where, const QString &What)
{
    platform::CrashReport r;
    {
        std::lock_guard<std::mutex> guard(pendingLock);
        if (!pending.empty()) {
            r = pending.front();
            pending.pop_front();
        }
    }
    // One question at a time: a handler that fails on every repaint must not stack
    // them up.
    static bool asking = false;
    if (asking)
        return;
    asking = true;
    // In words: the exception's class goes into the report, not to the user.
    QString text = (Where.isEmpty() ? QStringLiteral("An operation") : Where) +
                   QStringLiteral(" could not be completed:\n\n") + What;
    if (!r.File.isEmpty())
        text += QStringLiteral("\n\nA report was written to %1.").arg(r.File);
    else if (!r.FileError.isEmpty())
        text += QStringLiteral("\n\nNo report of it could be written: %1.").arg(r.FileError);
    text += QStringLiteral("\n\nThe program can go on; your documents are as they were. Do you "
                           "want to close it instead? Unsaved documents are offered for saving "
                           "first.");
    const bool close = foundation::AskQuestion(
                           text, foundation::PromptButtons::YesNo, foundation::MessageKind::Error,
                           foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
    asking = false;
    // Seen now: the next start need not offer it again; unless the question was cut
    // short because the program is being ended from outside, unseen.
    if (!r.File.isEmpty() && !foundation::EndingFromOutside())
        platform::markCrashReportOffered(r.File);
    if (close)
        closeProgram();
}

} // namespace

QString CrashReportBuildLine()
{
    return QStringLiteral("%1 %2, Qt %3, %4 %5, GCC %6")
        .arg(QString::fromLatin1(kApplicationTitle), foundation::GetFullVersionText(),
             QString::fromLatin1(qVersion()), QSysInfo::prettyProductName(),
             QSysInfo::currentCpuArchitecture(), QString::fromLatin1(__VERSION__));
}

void InstallCrashReporting()
{
    platform::installCrashReporter(platform::dataFolder() + u'/' + kReportsFolder,
                                   CrashReportBuildLine());
    platform::FreezeWatch::instance().setReporter([](int seconds) {
        const QString file = platform::writeFreezeReport(seconds);
        if (file.isEmpty())
            qCritical("The main thread has not responded for %d seconds; no report could be "
                      "written",
                      seconds);
        else
            qCritical("The main thread has not responded for %d seconds; report: %s", seconds,
                      qUtf8Printable(file));
    });
    // The command and event guard catches; the reporter records and asks.
    SetCaughtErrorObserver(recordCaught);
    SetUnhandledErrorReporter(askAfterError);
    editor::TEasyTimer::ExceptionHandler = [](const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        RunGuarded(QStringLiteral("A timer of the editor"), [&] { std::rethrow_exception(error); });
    };
}

void RemoveCrashReporting()
{
    SetCaughtErrorObserver({});
    SetUnhandledErrorReporter({});
    platform::FreezeWatch::instance().setReporter({});
    editor::TEasyTimer::ExceptionHandler = nullptr;
    std::lock_guard<std::mutex> guard(pendingLock);
    pending.clear();
}

void UseCrashReportFolderOfAppFolders()
{
    if (!foundation::AppFolders.Base.isEmpty())
        platform::setCrashReportFolder(foundation::AppFolders.Base + kReportsFolder);
}

int OfferCrashReports()
{
    const QStringList pending = platform::pendingCrashReports();
    if (pending.isEmpty())
        return 0;
    QString text = CrashReportIntro(pending.last());
    if (pending.size() > 1)
        text = QStringLiteral("The program ended unexpectedly or stopped answering when it last "
                              "ran, and %1 reports were written.")
                   .arg(pending.size());
    text += QStringLiteral(" They stay on this computer; nothing was sent anywhere.\n\n"
                           "Do you want to see the report now? You can copy it from there.");
    if (pending.size() == 1)
        text.replace(QStringLiteral("They stay"), QStringLiteral("It stays"));
    const bool show =
        foundation::AskQuestion(text, foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Information,
                                foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
    // A question closed because the program is being ended from outside (a logout, a
    // kill) was not answered: the reports stay new for the next start.
    if (foundation::EndingFromOutside())
        return 0;
    QStringList offered;
    for (const QString &file : pending)
        offered << platform::markCrashReportOffered(file);
    if (show) {
        TfmCrashReport dialog(offered, QApplication::activeWindow());
        dialog.exec();
    }
    return int(pending.size());
}

} // namespace shell
