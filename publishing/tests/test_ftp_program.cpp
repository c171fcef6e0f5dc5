// The FTP page of the File Explorer and the FTP window inside the whole
// program: keys typed into their remote lists, with every command of the
// main window in place (its F2 starts the preview, in all its windows).

#include "FtpPageFixture.h"

#include "shell/tests/SiteProgram.h"

#include "foundation/prompts.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/startup/publishingseam.h"
#include "shell/actions/dmActions.h"

#include <QApplication>


namespace {

class FtpInTheProgram : public SiteProgram {
protected:
    void SetUp() override
    {
        SiteProgram::SetUp();
        QString error;
        ASSERT_TRUE(server.Start(publishing_tests::TVsftpdTestServer::None, &error)) << error.toStdString();
        publishing::TFtpSite site = publishing_tests::VsftpdSiteOf(server, publishing::fstFTP, QStringLiteral("vs"));
        site.InitialDir = server.Root();
        publishing::FtpSettings.FtpSites = {site};
        // Delete asks; the answer is Yes.
        keys = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                messages << Text;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer, const QString &) {
                questions << Text;
                return foundation::PromptAnswer::Yes;
            });
        renameInput = foundation::SetInputHandler(
            [this](const QString &, const QString &Prompt, QString &Value) {
                inputs << Prompt + ' ' + Value;
                Value = QStringLiteral("renamed.css");
                return true;
            });
        // The preview the main window's F2 starts, counted.
        QAction *preview = shell::TDataActions::Instance()->Action(QStringLiteral("ActPreview"));
        ASSERT_TRUE(preview);
        QObject::connect(preview, &QAction::triggered, [this] { ++previews; });
    }
    void TearDown() override
    {
        delete publishing::TfrmMain::Instance();
        foundation::SetInputHandler(renameInput);
        keys.reset();
        SiteProgram::TearDown();
        server.Stop();
        publishing::ResetFtpSettings();
    }
    void InstallAbove() override { publishing::InstallPublishing(); }

    // F2, Delete and Backspace typed into Page's remote list, as the user
    // types them into the window that holds it.
    void typeKeys(publishing::TFilexFtpPage *Page)
    {
        server.Put("old.css", "a {}");
        server.Put("gone.css", "b {}");
        QDir().mkpath(server.Root() + "/sub");
        ::chown(QFile::encodeName(server.Root() + "/sub").constData(), server.Uid(), server.Uid());
        ASSERT_TRUE(publishing_tests::ConnectPage(Page, 0, "old.css")) << Page->LastError.toStdString();
        // The last command posted is done and its events handled: a command that asks for
        // a listing when it ends posts it from those events, and until the page hears that
        // the listing started it looks idle (and a key typed then is refused as busy).
        const auto idle = [&] {
            return publishing_tests::WaitUntil([&] {
                return Page->MyFtp->Finished(Page->MyFtp->LastPosted()) && !Page->Busy() &&
                       !Page->MyFtp->VeryBusy();
            });
        };
        const auto focusOn = [&](const QString &Name) {
            Page->RefreshFtpSiteList();
            publishing_tests::SelectRemote(Page, Name);
            QApplication::setActiveWindow(Page->window());
            Page->RemoteFileList->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(Page->RemoteFileList->hasFocus());
        };
        focusOn("old.css");
        press(Qt::Key_F2);
        EXPECT_EQ(inputs, QStringList{"Type the name of the file: old.css"});
        EXPECT_TRUE(publishing_tests::WaitUntil([&] { return QFileInfo::exists(server.Root() + "/renamed.css"); }));
        ASSERT_TRUE(idle());
        ASSERT_TRUE(
            publishing_tests::WaitUntil([&] { return Page->MyListHelper->ShownNames().contains("gone.css"); }));
        focusOn("gone.css");
        press(Qt::Key_Delete);
        EXPECT_EQ(questions.size(), 1);
        EXPECT_TRUE(publishing_tests::WaitUntil([&] { return !QFileInfo::exists(server.Root() + "/gone.css"); }));
        ASSERT_TRUE(idle());
        Page->ChangeInto(QStringLiteral("sub"));
        ASSERT_TRUE(publishing_tests::WaitForFolder(Page, QStringLiteral("/sub")));
        ASSERT_TRUE(idle());
        QApplication::setActiveWindow(Page->window());
        Page->RemoteFileList->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Backspace);
        EXPECT_TRUE(publishing_tests::WaitForFolder(Page, server.Root()));
        EXPECT_EQ(previews, 0) << "F2 went to the main window's preview";
    }

    publishing_tests::TVsftpdTestServer server;
    std::unique_ptr<foundation::ScopedPromptHandlers> keys;
    foundation::InputHandler renameInput;
    QStringList inputs;
    int previews = 0;
};

TEST_F(FtpInTheProgram, TheExplorersRemoteListTakesItsKeysFirst)
{
    // A document is open, so the preview command is there to take F2.
    ASSERT_TRUE(open(page));
    shell::TDataActions::Instance()->Action(QStringLiteral("ActFileExplorer"))->trigger();
    publishing::TpnFilex *panel = publishing::TpnFilex::Instance();
    ASSERT_TRUE(panel);
    panel->cmdLocalClick(publishing::TpnFilex::pgFtp, true);
    ASSERT_TRUE(panel->FtpPage());
    typeKeys(panel->FtpPage());
}

TEST_F(FtpInTheProgram, TheFtpWindowsRemoteListTakesItsKeysFirst)
{
    ASSERT_TRUE(open(page));
    publishing::TfrmMain *w = publishing::TfrmMain::ShowFtpManager();
    ASSERT_TRUE(w);
    typeKeys(w->Remote);
}

} // namespace
