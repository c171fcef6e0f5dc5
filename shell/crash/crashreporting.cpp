#include "shell/crash/crashreporting.h"

#include "editor/EasyPopup.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"
#include "platform/CrashReporter.h"
#include "platform/FreezeWatch.h"
#include "shell/crash/frmCrashReport.h"
#include "shell/startup/startup.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSysInfo>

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

// The user decides whether the program goes on after an error it did not expect.
bool askAfterError(const platform::CrashReport &Report, const QString &File)
{
    QString text = QStringLiteral("An error occurred");
    if (!Report.Where.isEmpty())
        text += QStringLiteral(" during ") + Report.Where;
    text += QStringLiteral(":\n\n") + Report.ExceptionClass;
    if (!Report.Message.isEmpty())
        text += QStringLiteral(": ") + Report.Message;
    if (!File.isEmpty())
        text += QStringLiteral("\n\nA report was written to %1.").arg(File);
    text += QStringLiteral("\n\nThe program can go on. Do you want to close it instead? "
                           "Unsaved documents are offered for saving first.");
    return foundation::AskQuestion(text, foundation::PromptButtons::YesNo,
                                   foundation::MessageKind::Error,
                                   foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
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
    platform::setCrashReportNotifier(askAfterError);
    platform::FreezeWatch::instance().setReporter([](int seconds) {
        const QString file = platform::writeFreezeReport(seconds);
        qCritical("The main thread has not responded for %d seconds; report: %s", seconds,
                  qUtf8Printable(file));
    });
    foundation::SetUnhandledExceptionHandler(
        [](std::exception_ptr e) { HandleCaughtException(e, QStringLiteral("a delayed call")); });
    editor::TEasyTimer::ExceptionHandler = [](const std::exception &) {
        HandleCaughtException(std::current_exception(), QStringLiteral("a timer of the editor"));
    };
}

void RemoveCrashReporting()
{
    platform::setCrashReportNotifier({});
    platform::FreezeWatch::instance().setReporter({});
    foundation::SetUnhandledExceptionHandler({});
    editor::TEasyTimer::ExceptionHandler = nullptr;
}

void UseCrashReportFolderOfAppFolders()
{
    if (!foundation::AppFolders.Base.isEmpty())
        platform::setCrashReportFolder(foundation::AppFolders.Base + kReportsFolder);
}

void HandleCaughtException(std::exception_ptr Error, const QString &Where)
{
    const platform::CrashReport r = platform::reportCaughtException(Error, Where);
    if (r.CloseApplication)
        closeProgram();
}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleCaughtException(std::current_exception(), QString());
        return false;
    }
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
