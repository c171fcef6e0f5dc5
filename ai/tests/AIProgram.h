#pragma once

// The program with its AI assistant, as main() wires it for these flows: the
// AI seams installed before the shell's start-up, the real main window shown
// offscreen with a document and the AI commands, and the AI service fixture
// on 127.0.0.1 (trusted for the test). No service address is set until a
// test sets one: the program starts as a new user's does.

#include "AIServiceFixture.h"

#include "ai/chat/pnAIChat.h"
#include "ai/service/aiconfig.h"
#include "ai/service/mz_ai.h"
#include "ai/startup/aiseam.h"
#include "documents/preview/pagehost.h"
#include "documents/tests/PageWaits.h"
#include "search/startup/searchseam.h"
#include "shell/actions/dmActions.h"
#include "shell/tests/ProgramSteps.h"
#include "shell/tests/ShellFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <memory>

class AIProgram : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString error;
        ASSERT_TRUE(service.Start(true, 0, QString(), &error))
            << "the AI service fixture did not start: " << error.toStdString();
        ai::SetExtraTrustedCertificates(service.CaCertificates());
        service.AddAccount({"ann@example.com", "pw", true, 20});
        ai::TAITimings &t = ai::Timings();
        t = ai::TAITimings{};
        t.WaitScale = 0.001;
        start();
    }
    void TearDown() override
    {
        EXPECT_TRUE(ai::TServiceThread::StopAll(10000)) << "a request thread did not end";
        QCoreApplication::processEvents();
        if (window)
            program_steps::EndProgram(window);
        // The program ends after its window closed; the chat panels of later
        // tests in this process must not take themselves for a closing one.
        shell::ClosedByMessage = false;
        service.Stop();
        ai::SetExtraTrustedCertificates({});
        ai::Timings() = ai::TAITimings{};
        ShellFixture::TearDown();
    }

    void start()
    {
        ai::InstallAI();
        search::InstallSearch();
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        window = std::make_unique<shell::TMirovel>();
        shell::CallHook(shell::Hooks().Search.CreateFindDialogs);
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
    }

    // Preferences > General with both service addresses set to the fixture,
    // and the user logged in.
    void useService()
    {
        foundation::Options.Settings.AIServiceURL = service.BaseUrl();
        foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
        foundation::Options.Tools.AccountToken = service.IssueToken("ann@example.com");
        shell::CallHook(shell::Hooks().AI.SettingsChanged);
    }

    QAction *menuItem(const QString &Name) const
    {
        for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (a->objectName() == Name)
                    return a;
        return nullptr;
    }

    // View > AI Chat, and its page loaded.
    ai::TpnAIChat *showChat()
    {
        QAction *chat = shell::TDataActions::Instance()->Action(QStringLiteral("ActAIChat"));
        if (!chat->isChecked())
            chat->trigger();
        ai::TpnAIChat *panel = nullptr;
        page_waits::waitUntil(
            [&] {
                panel = ai::ChatPanel();
                return panel && panel->PageReady() &&
                       page_waits::eval(panel->Browser(), "typeof Mirovel_OnData") ==
                           QVariant("function");
            },
            30000);
        return panel && panel->PageReady() ? panel : nullptr;
    }

    aifixture::TAIServiceFixture service;
    std::unique_ptr<shell::TMirovel> window;
};
