// A designer's session ended by a crash (the program killed outright), and
// the next start of the whole program: "load the recovery data" brings the
// session back as it was, the unsaved text, the document worked in, the
// project and the panels, and no new empty document takes the focus.

#include "shell/tests/SiteProgram.h"

#include "foundation/mz_recovery.h"
#include "foundation/stringsu.h"
#include "publishing/projects/projects.h"
#include "publishing/startup/publishingseam.h"
#include "shell/mainwindow/mainservices.h"

#include <QDockWidget>
#include <QProcess>

#include <csignal>

using namespace publishing;

namespace {

const char *const kRecoveryChildVar = "CORVANE_SITE_RECOVERY_CHILD";

// The session before the crash, run as a child process.
class SiteRecoveryChild : public SiteProgram {
protected:
    void SetUp() override
    {
        base = qEnvironmentVariable(kRecoveryChildVar);
        if (base.isEmpty())
            GTEST_SKIP() << "runs only as the session the recovery test kills";
        ShellFixture::SetUp();
        // The parent's folders, so that the next start finds what this run leaves.
        testing_support::usePrivateUserFolders(*env, base);
        foundation::InitAppFolders();
        writeSite();
        start();
    }
    void TearDown() override
    {
        if (!base.isEmpty())
            SiteProgram::TearDown();
    }
    void InstallAbove() override { InstallPublishing(); }
    QString siteRoot() const override { return base; }
    QString base;
};

// The next start, after the child was killed.
class SiteRecovery : public SiteProgram {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QProcess child;
        const QByteArray out = testing_support::startChildTest(
            child, "SiteRecoveryChild.WorksUntilTheProgramDies", kRecoveryChildVar, dir.path());
        ASSERT_TRUE(out.contains("READY\n")) << out.constData();
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(10000);
        page = dir.path() + "/site/index.html";
        sheet = dir.path() + "/site/css/styles.css";
        start();
    }
    void InstallAbove() override { InstallPublishing(); }

    static documents::TChildForm *formOf(const QString &Path)
    {
        shell::TChildFormManager &m = shell::ChildFormManager();
        for (int i = 0; i < m.FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(m.Forms(i)); f && f->FName == Path)
                return f;
        return nullptr;
    }
    static QDockWidget *fileExplorer(shell::TMirovel &W)
    {
        for (QDockWidget *panel : W.findChildren<QDockWidget *>())
            if (panel->windowTitle() == "File Explorer")
                return panel;
        return nullptr;
    }
};

// The session that crashes: a project chosen, the File Explorer shown, both
// files of the site changed, the page being worked in.
TEST_F(SiteRecoveryChild, WorksUntilTheProgramDies)
{
    WriteProject("Landing", QFileInfo(page).absolutePath(), "", "", "", "", "", false);
    shell::SwitchProject("Landing");
    shell::TDataActions::Instance()->Action("ActFileExplorer")->trigger();
    documents::TChildForm *s = open(sheet);
    ASSERT_TRUE(s);
    caretAt(s, 0, 6);
    type("/* cta */\n");
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    caretAt(p, 0, 9);
    type("<p>x</p>\n");
    // The recovery step runs every few seconds.
    const QString session =
        foundation::AppFolders.RecoveryFolder + foundation::kRecoverySessionFile;
    ASSERT_TRUE(waitFor(
        [&] {
            return QFileInfo(session).isFile() &&
                   QFileInfo(foundation::AppFolders.RecoveryFolder + "tabs.dat").isFile();
        },
        15000));
    QTest::qWait(3500); // one step more: the step after the last change
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    QTest::qWait(60000);
}

TEST_F(SiteRecovery, LoadingTheRecoveryDataBringsTheSessionBack)
{
    EXPECT_TRUE(questions.contains(foundation::strLoadRecovery))
        << questions.join('|').toStdString();
    documents::TChildForm *p = formOf(page);
    documents::TChildForm *s = formOf(sheet);
    ASSERT_TRUE(p && s);
    EXPECT_EQ(lineOf(p, 9).toStdString(), "<p>x</p>");
    EXPECT_EQ(lineOf(s, 6).toStdString(), "/* cta */");
    EXPECT_TRUE(p->IsModified() && s->IsModified());
    // Only the recovered documents, and the one worked in has the focus.
    EXPECT_EQ(shell::ChildFormManager().FormCount(), 2);
    ASSERT_TRUE(waitFor([&] { return activeForm() == p; }, 3000))
        << (activeForm() ? activeForm()->FName.toStdString() : "none");
    EXPECT_EQ(foundation::Options.Settings.SelectedProject.toStdString(), "Landing");
    QDockWidget *explorer = fileExplorer(*window);
    ASSERT_TRUE(explorer);
    EXPECT_TRUE(explorer->isVisibleTo(window.get()));
}

} // namespace
