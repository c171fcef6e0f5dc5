#pragma once

#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "shell/actions/dmActions.h"
#include "shell/crash/crashreporting.h"
#include "shell/datamodule/dmMain.h"
#include "shell/startup/documentsseam.h"

#include <QApplication>

using namespace shell;

// The main window with the real document windows docked in it.
class WithDocuments : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        TDataMain::Create();
        TDataActions::Create();
        InstallDocumentsSeam();
        window = std::make_unique<TMirovel>();
        confirm = documents::SetSaveConfirmHandler([this](const QString &Name) {
            questions << "confirm " + Name;
            return confirmAnswer;
        });
    }
    void TearDown() override
    {
        // Whatever is still open goes without questions, and is not saved:
        // the test's own answer stays in charge until every document is
        // gone, so a document a test left modified never reaches the real
        // dialog (which would wait for a user).
        documents::ShellHooks().NoToAll = true;
        confirmAnswer = documents::kSaveConfirmNo;
        window->FormCloseQuery();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        documents::SetSaveConfirmHandler(confirm);
        RemoveDocumentsSeam();
        window.reset();
        TDataActions::Free();
        TDataMain::Free();
        ShellFixture::TearDown();
    }
    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString path = writeFile(Name, Text);
        EXPECT_TRUE(Hooks().Documents.OpenFile(path, false)) << path.toStdString();
        return dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    }
    std::unique_ptr<TMirovel> window;
    documents::TSaveConfirmHandler confirm;
    int confirmAnswer = documents::kSaveConfirmCancel;
};

// A test that runs only as the child process of another test
// (testing_support::startChildTest), on the parent's folders, with the crash
// reporter installed as the program's start-up installs it; skipped when run on
// its own. Variable names the environment variable that carries the parent's folder.
class WithDocumentsAsChild : public WithDocuments {
protected:
    explicit WithDocumentsAsChild(const char *Variable) : variable(Variable) {}
    void SetUp() override
    {
        base = qEnvironmentVariable(variable);
        if (base.isEmpty())
            GTEST_SKIP() << "runs only as the child process of another test";
        WithDocuments::SetUp();
        // The parent's folders, so that it finds what this run leaves.
        testing_support::usePrivateUserFolders(*env, base);
        foundation::InitAppFolders();
        InstallCrashReporting();
        UseCrashReportFolderOfAppFolders();
    }
    void TearDown() override
    {
        if (!base.isEmpty())
            WithDocuments::TearDown();
    }
    const char *variable;
    QString base;
};
