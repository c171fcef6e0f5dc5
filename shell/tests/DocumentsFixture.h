#pragma once

#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "shell/actions/dmActions.h"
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

