// The AI assistant on the real main window: installed as the program
// installs it, its commands in the menus say why they are off, and the
// first showing checks a stored account token with the account service.

#include "AIFixture.h"

#include "ai/account/mz_account.h"
#include "ai/service/aiconfig.h"
#include "ai/service/servicethread.h"
#include "ai/startup/aiseam.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/tests/MainWindowFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

using aifixture::TStep;

class AIMainWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString error;
        ASSERT_TRUE(service.Start(true, 0, QString(), &error)) << error.toStdString();
        ai::SetExtraTrustedCertificates(service.CaCertificates());
        service.AddAccount({"ann@example.com", "pw", true, 5});
        foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
        ai::InstallAI();
        shell::TDataActions::Create();
    }
    void TearDown() override
    {
        EXPECT_TRUE(ai::TServiceThread::StopAll(10000));
        QCoreApplication::processEvents();
        w.reset();
        shell::ResetToolPanels();
        shell::LayoutSettings() = {};
        shell::TDataActions::Free();
        service.Stop();
        ai::SetExtraTrustedCertificates({});
        ShellFixture::TearDown();
    }
    // As start-up does it: the window, then the commands of the subsystems.
    void start()
    {
        w = std::make_unique<shell::TMirovel>();
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
    }
    QAction *menuItem(const QString &Name) const
    {
        for (QMenu *menu : w->menuBar()->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (a->objectName() == Name)
                    return a;
        return nullptr;
    }

    aifixture::TAIServiceFixture service;
    std::unique_ptr<shell::TMirovel> w;
};

TEST_F(AIMainWindow, AICommandsInTheMenusSayWhyTheyAreOff)
{
    start();
    for (const char *name : {"ActAIAsk", "ActAIExplain", "ActAILoadChat"}) {
        QAction *item = menuItem(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->isEnabled()) << name;
        EXPECT_EQ(item->statusTip(),
                  "No AI service is configured: set its address in Preferences, General.");
    }
    // A menu does not hover over greyed items; the pointer on one still puts
    // the reason into the status bar.
    QAction *ask = menuItem("ActAIAsk");
    QMenu *menu = nullptr;
    for (QMenu *m : w->menuBar()->findChildren<QMenu *>())
        if (m->actions().contains(ask))
            menu = m;
    ASSERT_TRUE(menu);
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    const QPointF at = menu->actionGeometry(ask).center();
    QMouseEvent move(QEvent::MouseMove, at, menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &move);
    EXPECT_EQ(shell::GetStatusMessage(), ask->statusTip());
    menu->hide();
    EXPECT_EQ(service.Count(), 0) << "nothing is sent on its own";
}

TEST_F(AIMainWindow, TheFirstShowingChecksAStoredToken)
{
    ai::SetAccountToken(service.IssueToken("ann@example.com"));
    service.Script("checktoken", {TStep::Answer(200, R"({"response":"Not authenticated"})")});
    start();
    ASSERT_TRUE(service.WaitForCount("checktoken", 1));
    ASSERT_TRUE(aitest::waitFor([] { return foundation::Options.Tools.AccountToken.isEmpty(); }));
    EXPECT_TRUE(messages.isEmpty()) << "the start-up check is silent";
}

} // namespace
