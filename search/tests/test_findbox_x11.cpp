// The "Search string not found." box of a Find Next pressed in the editor while
// the Find window (which stays on top) is open, on a real X display with a
// window manager: the box opens above the Find window, even where the two
// overlap, and a click on its OK button reaches it. A box left under the Find
// window could not be seen, and, being modal, kept every click from the Find
// window too.

#include "ProgramFixture.h"

#include "search/find/frmFind.h"
#include "shell/startup/foundationhooks.h"
#include "testing/TestSupport.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

constexpr const char *kFindBoxChild = "CORVANE_X11_FINDBOX_CHILD";

class FindBoxOnX11 : public RunningProgram {};

TEST_F(FindBoxOnX11, NotFoundBoxOpensAboveTheFindWindowAndTakesTheClick)
{
    if (qEnvironmentVariable(kFindBoxChild) != "1")
        GTEST_SKIP() << "runs on its own X display (FindBoxOnX11Run)";
    shell::InstallFoundationHooks(); // the program's own message boxes
    foundation::Options.Settings.NotifyFind = true;
    foundation::Options.Settings.FindWrap = false;
    documents::TChildForm *f = documents::CreateDocumentWindow(
        QStringLiteral("/tmp/findbox.css"), QString(), QStringLiteral("a { color: red }\n"), false,
        false, nullptr);
    ASSERT_TRUE(f);
    f->Show();
    search::TfmFind *find = search::fmFind();
    ASSERT_TRUE(find);
    find->edFind->setText(QStringLiteral("nowhere-in-the-text"));
    find->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    // The user goes back to the editor and presses F3 there.
    window->activateWindow();
    f->Editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 5000));

    bool clicked = false, covered = false;
    QString clickError;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || clicked || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        clicked = true;
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        const QPoint at = ok->mapToGlobal(ok->rect().center());
        // The Find window over the whole box, as a user may have left it.
        const QRect boxArea = box->frameGeometry();
        find->setGeometry(boxArea.adjusted(-40, -40, 40, 40));
        QTest::qWait(400);
        covered = find->frameGeometry().contains(at);
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            clickError = QString::fromLocal8Bit(xdotool.readAllStandardError());
        // Should the click have missed the box, it is closed after a while,
        // so that the test ends and says so.
        QPointer<QMessageBox> held(box);
        QTimer::singleShot(4000, [held] {
            if (held)
                held->reject();
        });
    });
    watch.start();
    QElapsedTimer took;
    took.start();
    shell::TDataActions::Instance()->Action(QStringLiteral("ActFindNext"))->trigger();
    watch.stop();
    EXPECT_TRUE(clicked) << "no message box was shown";
    EXPECT_TRUE(clickError.isEmpty()) << clickError.toStdString();
    EXPECT_TRUE(covered) << "the Find window did not cover the box's OK button";
    EXPECT_LT(took.elapsed(), 3500) << "the click on OK did not reach the box";
    shell::RemoveFoundationHooks();
}

TEST(FindBoxOnX11Run, NotFoundBoxOpensAboveTheFindWindowAndTakesTheClick)
{
    for (const char *program : {"Xvfb", "xdotool", "openbox"})
        ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
            << program << " is missing (tools/packages.txt installs it)";
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "FindBoxOnX11.NotFoundBoxOpensAboveTheFindWindowAndTakesTheClick", kFindBoxChild, 120000,
        true);
    ASSERT_TRUE(run.Started) << "no X display could be started";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

} // namespace
