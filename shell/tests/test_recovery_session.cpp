// The session a crash must not take away, in the whole program: the program is
// killed outright while the user works in one of two changed documents, and the
// next start's "load the recovery data" brings back the text and the document
// worked in, not merely the one the reopening leaves in front.

#include "SiteProgram.h"

#include "foundation/mz_recovery.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace {

const char *const kSessionChildVar = "CORVANE_RECOVERY_SESSION_CHILD";

// The session before the crash, run as a child process.
class RecoverySessionChild : public SiteProgram {
protected:
    void SetUp() override
    {
        base = qEnvironmentVariable(kSessionChildVar);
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
    QString siteRoot() const override { return base; }
    QString base;
};

// The next start, after the child was killed.
class RecoverySession : public SiteProgram {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QProcess child;
        const QByteArray out = testing_support::startChildTest(
            child, "RecoverySessionChild.WorksUntilTheProgramDies", kSessionChildVar, dir.path());
        ASSERT_TRUE(out.contains("READY\n")) << out.constData();
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(10000);
        page = dir.path() + "/site/index.html";
        sheet = dir.path() + "/site/css/styles.css";
        start();
    }
    static documents::TChildForm *formOf(const QString &Path)
    {
        shell::TChildFormManager &m = shell::ChildFormManager();
        for (int i = 0; i < m.FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(m.Forms(i)); f && f->FName == Path)
                return f;
        return nullptr;
    }
};

} // namespace

// Both files of the site changed, one after the other as the user opens them: the
// page, opened second and worked in last, is the active one when the program dies.
TEST_F(RecoverySessionChild, WorksUntilTheProgramDies)
{
    documents::TChildForm *s = open(sheet);
    ASSERT_TRUE(s);
    caretAt(s, 0, 3);
    type("/* cta */\n");
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    caretAt(p, 0, 8);
    type("<p>x</p>\n");
    // The recovery step runs every few seconds; what the session keeps comes with it.
    // Only the list of documents is waited for: how the rest is kept is the
    // program's business, and the next start shows whether it was.
    const QString tabs = foundation::AppFolders.RecoveryFolder + "tabs.dat";
    ASSERT_TRUE(waitFor(
        [&] {
            QFile f(tabs);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray list = f.readAll();
            return list.contains(QFile::encodeName(sheet)) && list.contains(QFile::encodeName(page));
        },
        15000))
        << "the recovery step wrote no list of the documents";
    QTest::qWait(3500); // one step more: the step after the last change
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    QTest::qWait(60000);
}

TEST_F(RecoverySession, LoadingTheRecoveryDataBringsBackTheDocumentWorkedIn)
{
    EXPECT_TRUE(questions.contains(foundation::strLoadRecovery))
        << questions.join('|').toStdString();
    documents::TChildForm *p = formOf(page);
    documents::TChildForm *s = formOf(sheet);
    ASSERT_TRUE(p && s);
    EXPECT_EQ(lineOf(p, 8).toStdString(), "<p>x</p>");
    EXPECT_EQ(lineOf(s, 3).toStdString(), "/* cta */");
    EXPECT_EQ(shell::ChildFormManager().FormCount(), 2);
    // The sheet reopens first and stays in front as the rest of the list opens
    // behind it: only the session makes the page, the document worked in, the
    // active one again.
    ASSERT_TRUE(waitFor([&] { return activeForm() == p; }, 3000))
        << (activeForm() ? activeForm()->FName.toStdString() : "none");
}
