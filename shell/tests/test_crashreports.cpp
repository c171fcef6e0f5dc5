// Crash reports of the whole program: a child process running the main window
// with the crash reporter installed as start-up installs it dies of a fatal
// signal; the next start offers the report it left, and the report window shows
// it readable and copies it.

#include "DocumentsFixture.h"

#include "foundation/KvBitBtn.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/mz_recovery.h"
#include "language/index/externalLibraryAPI_sqlite.h"
#include "platform/CrashReporter.h"
#include "shell/commands/commandguard.h"
#include "shell/crash/crashreporting.h"
#include "shell/crash/frmCrashReport.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const kChildDirVar = "CORVANE_CRASH_CHILD_DIR";

class CrashReportChild : public WithDocumentsAsChild {
protected:
    CrashReportChild() : WithDocumentsAsChild(kChildDirVar) {}
};

TEST_F(CrashReportChild, RunsUntilKilled)
{
    open("page.css", "a { color: red }\n");
    window->show();
    qWarning("child: the main window is shown");
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exec();
    std::_Exit(0);
}

class CrashReports : public WithDocuments {
protected:
    void TearDown() override
    {
        RemoveCrashReporting();
        platform::uninstallCrashReporter();
        WithDocuments::TearDown();
    }
};

TEST_F(CrashReports, ACrashLeavesAReportTheNextStartOffers)
{
    QProcess child;
    const QByteArray out = testing_support::startChildTest(
        child, "CrashReportChild.RunsUntilKilled", kChildDirVar, dir.path());
    ASSERT_TRUE(out.contains("READY\n")) << out.constData();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGSEGV), 0);
    const bool ended = child.waitForFinished(30000);
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended) << "the program did not end after the fatal signal";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "it ends with the signal it got";

    // The next start, on the same folders.
    UseCrashReportFolderOfAppFolders();
    EXPECT_EQ(platform::crashReportFolder(), foundation::AppFolders.Base + "crashreports");
    const QStringList pending = platform::pendingCrashReports();
    ASSERT_EQ(pending.size(), 1);
    questions.clear();
    EXPECT_EQ(OfferCrashReports(), 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("ended unexpectedly")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("nothing was sent anywhere"));
    // Offered once: the start after that asks nothing.
    questions.clear();
    EXPECT_EQ(OfferCrashReports(), 0);
    EXPECT_TRUE(questions.isEmpty());

    const QStringList kept =
        QDir(platform::crashReportFolder()).entryList({"crash-*.txt"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    TfmCrashReport dialog({platform::crashReportFolder() + "/" + kept[0]});
    const QString text = dialog.ReportText();
    for (const char *part : {"Corvane crash report", "Signal: SIGSEGV", "Thread: main",
                             "test_crashreports.cpp:", "child: the main window is shown"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("_ZN")) << "names are shown readable";
    EXPECT_TRUE(dialog.lbIntro->text().contains("ended unexpectedly"));
    // The buttons carry their pictures.
    EXPECT_FALSE(dialog.btnCopy->CurrentPicture().pixmap.isNull());
    dialog.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST_F(CrashReports, AnErrorDuringACommandAsksWhetherToGoOn)
{
    InstallCrashReporting();
    UseCrashReportFolderOfAppFolders();
    window->show();
    questions.clear();
    TDataActions *actions = TDataActions::Instance();
    ASSERT_TRUE(actions);
    actions->SetHandler("ActSelectAll", [](QAction *) { throw std::out_of_range("no line 12"); });
    QAction *command = actions->Action("ActSelectAll");
    ASSERT_TRUE(command);
    command->setEnabled(true);
    command->trigger(); // the command's failure does not escape the dispatcher
    // The question comes once the failed command has unwound.
    ASSERT_TRUE(questions.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("The command \"Select All\" could not be completed"))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("The program met a fault of its own: no line 12"));
    EXPECT_FALSE(questions[0].contains("std::")) << "the class is for the report";
    // The default answer goes on: the window stays, and the report was seen already.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(platform::pendingCrashReports().isEmpty());
    EXPECT_EQ(QDir(platform::crashReportFolder()).entryList({"exception-*.txt"}).size(), 1);

    // While the session ends, the shutdown filter keeps errors from asking anything.
    const int filter = platform::addCrashReportFilter(foundation::ShutdownReportFilter);
    questions.clear();
    command->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(QDir(platform::crashReportFolder()).entryList({"*exception-*.txt"}).size(), 1);
    platform::removeCrashReportFilter(filter);
}

// An event that fails says what the user was doing and what went wrong, in words: not
// the object name of a widget, nor the class of an exception.
TEST_F(CrashReports, AFailedEventSaysWhatWasTriedAndWhatFailedInWords)
{
    InstallCrashReporting();
    UseCrashReportFolderOfAppFolders();
    QDialog dialog;
    dialog.setWindowTitle("Add Library[*]");
    auto *edName = new QLineEdit(&dialog);
    edName->setObjectName("edName");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    questions.clear();
    try {
        throw language::ELibraryDatabaseError("database is locked");
    } catch (...) {
        ReportFailedEvent(edName, &key);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(questions.size(), 1);
    const QString &text = questions[0];
    EXPECT_TRUE(text.startsWith("Typing in the \"Add Library\" window could not be completed:"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("The database of code-completion libraries could not be read or "
                              "written: database is locked"))
        << text.toStdString();
    for (const char *technical : {"edName", "ELibraryDatabaseError", "language::"})
        EXPECT_FALSE(text.contains(technical)) << technical;
    // The report keeps the class for whoever reads it.
    const QStringList reports =
        QDir(platform::crashReportFolder()).entryList({"exception-*.txt"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(platform::readCrashReport(platform::crashReportFolder() + "/" + reports[0])
                    .contains("language::ELibraryDatabaseError: database is locked"));

    // The place is the panel or window the user sees, whatever the widget's name.
    QDockWidget panel("Files", window.get());
    auto *tree = new QWidget(&panel);
    tree->setObjectName("tvFiles");
    panel.setWidget(tree);
    QWidget untitled;
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QPaintEvent paint(QRect(0, 0, 1, 1));
    QTimerEvent timer(1);
    struct Case {
        const QObject *receiver;
        const QEvent *event;
        const char *where;
    } cases[] = {
        {tree, &click, "A click in the \"Files\" panel"},
        {window.get(), &wheel, "Scrolling in the main window"},
        {&untitled, &paint, "Drawing"},
        {edName, &timer, "An operation in the \"Add Library\" window"},
        {qApp, &timer, "An operation"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DescribeEvent(c.receiver, c.event), c.where);
}

} // namespace
