// The program as main() wires it, with publishing, the plug-ins, the AI
// assistant and the coding agents installed before the shell starts: what
// these subsystems leave to each other is installed once the main window
// stands, and the flows a user meets through it work end to end.

#include "agents/startup/agentsseam.h"
#include "agents/tools/AITools.h"
#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aiseams.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/reply/aireply.h"
#include "ai/service/aiprotocol.h"
#include "ai/startup/aiseam.h"
#include "ai/tests/AIFakes.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "extensibility/startup/extensibilityseam.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/projects/projects.h"
#include "publishing/startup/publishingseam.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/startup/libraryscanner.h"
#include "shell/tests/ProgramSteps.h"
#include "shell/tests/ShellFixture.h"
#include "webtools/codetools/codetoolsseam.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tagdialogs/tagcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

class ProgramWiring : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The assistant's state as a new process has it: earlier tests of
        // this program leave fakes behind.
        aitest::resetAIState();
        ai::ResetDocumentAccess();
        // As main() does: the subsystems above the shell first.
        search::InstallSearch();
        webtools::InstallInspector();
        publishing::InstallPublishing();
        ai::InstallAI();
        agents::InstallAgents();
        extensibility::InstallExtensibility();
        webtools::InstallCodeTools();
        webtools::InstallPickers();
        webtools::InstallTagDialogs();
        webtools::InstallCssCommands();
        shell::InstallLibraryScanner();
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        window = std::make_unique<shell::TMirovel>();
        shell::CallHook(shell::Hooks().Search.CreateFindDialogs);
        shell::CallHook(shell::Hooks().Documents.CreateSmartTagPopup);
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        shell::CallHook(shell::Hooks().Agents.InstallCommands);
        window->resize(1100, 750);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window)
            program_steps::EndProgram(window);
        shell::RemoveLibraryScanner();
        aitest::resetAIState();
        publishing::SetCurrentProject(QString());
        language::CurrentProjectHook = nullptr;
        ShellFixture::TearDown();
    }

    // A project over a folder of the test, made current as the project box does.
    QString selectProject(const QString &Name, const QString &Context)
    {
        const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/' + Name;
        QDir().mkpath(root);
        publishing::WriteProject(Name, root, QStringLiteral("*.*"), QString(), QString(), root,
                                 publishing::EncodeProjectContext(Context), false);
        shell::SwitchProject(Name);
        return root;
    }
    documents::TChildForm *open(const QString &Name, const QByteArray &Bytes)
    {
        const QString file = writeFile(Name, Bytes);
        EXPECT_TRUE(documents::OpenFile(file, false)) << file.toStdString();
        return documents::GetActiveChild();
    }
    static QString text(documents::TChildForm *Form)
    {
        return Form->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF);
    }
    // The service's answer to "modify the selection", with its code block.
    static ai::THttpRequestResult modifyAnswer(const QString &Code)
    {
        const nlohmann::ordered_json body = {
            {"response", "Here it is."},
            {"history",
             {{{"role", "user"}, {"content", "make it blue"}},
              {{"role", "assistant"}, {"content", ("```css\n" + Code + "\n```").toStdString()}}}},
            {"remaining_credits", 40}};
        return {200, QString::fromStdString(body.dump())};
    }

    std::unique_ptr<shell::TMirovel> window;
};

// Each hook the four subsystems leave to one another, or that the shell's
// table names for them, holds something once the program stands.
TEST_F(ProgramWiring, TheHooksOfPublishingPluginsAssistantAndAgentsAreInstalled)
{
    const shell::TShellHooks &h = shell::Hooks();
    const documents::TShellHooks &docs = documents::ShellHooks();
    const std::pair<const char *, bool> installed[] = {
        {"Publishing.FtpTransferActive", bool(h.Publishing.FtpTransferActive)},
        {"Publishing.LoadFtpSettings", bool(h.Publishing.LoadFtpSettings)},
        {"Publishing.SaveFtpSettings", bool(h.Publishing.SaveFtpSettings)},
        {"Publishing.DeleteFtpTempFiles", bool(h.Publishing.DeleteFtpTempFiles)},
        {"Publishing.SetCurrentProject", bool(h.Publishing.SetCurrentProject)},
        {"Publishing.ListProjectNames", bool(h.Publishing.ListProjectNames)},
        {"Publishing.ProjectAssetsDir", bool(h.Publishing.ProjectAssetsDir)},
        {"Publishing.SetProjectBrowseDir", bool(h.Publishing.SetProjectBrowseDir)},
        {"Publishing.FileExplorerActivateProject", bool(h.Publishing.FileExplorerActivateProject)},
        {"Publishing.LoadProjectColors", bool(h.Publishing.LoadProjectColors)},
        {"Publishing.ScanProjectColors", bool(h.Publishing.ScanProjectColors)},
        {"Publishing.InstallCommands", bool(h.Publishing.InstallCommands)},
        {"Extensibility.LoadKeyboardShortcuts", bool(h.Extensibility.LoadKeyboardShortcuts)},
        {"Extensibility.SaveKeyboardShortcuts", bool(h.Extensibility.SaveKeyboardShortcuts)},
        {"Extensibility.CreateSnippetLibrary", bool(h.Extensibility.CreateSnippetLibrary)},
        {"Extensibility.FreeSnippetLibrary", bool(h.Extensibility.FreeSnippetLibrary)},
        {"Extensibility.LoadPlugins", bool(h.Extensibility.LoadPlugins)},
        {"Extensibility.InstallPendingPlugins", bool(h.Extensibility.InstallPendingPlugins)},
        {"Extensibility.FireReadySignal", bool(h.Extensibility.FireReadySignal)},
        {"Extensibility.FireExitSignal", bool(h.Extensibility.FireExitSignal)},
        {"Extensibility.FreeAllPlugins", bool(h.Extensibility.FreeAllPlugins)},
        {"Extensibility.FireSignal", bool(h.Extensibility.FireSignal)},
        {"Extensibility.RunUserShortcut", bool(h.Extensibility.RunUserShortcut)},
        {"Extensibility.InitMacroPlayer", bool(h.Extensibility.InitMacroPlayer)},
        {"Extensibility.MacroLastUsed", bool(h.Extensibility.MacroLastUsed)},
        {"Extensibility.UserShortcutConflict", bool(h.Extensibility.UserShortcutConflict)},
        {"Extensibility.InstallCommands", bool(h.Extensibility.InstallCommands)},
        {"AI.CheckTokenRequest", bool(h.AI.CheckTokenRequest)},
        {"AI.SilentLoginRequest", bool(h.AI.SilentLoginRequest)},
        {"AI.InstallCommands", bool(h.AI.InstallCommands)},
        {"AI.SettingsChanged", bool(h.AI.SettingsChanged)},
        {"AI.LoginRequest", bool(h.AI.LoginRequest)},
        {"AI.RegisterRequest", bool(h.AI.RegisterRequest)},
        {"AI.LogoutRequest", bool(h.AI.LogoutRequest)},
        {"AI.AccountServiceProblem", bool(h.AI.AccountServiceProblem)},
        {"AI.RequestRemainingCredits", bool(h.AI.RequestRemainingCredits)},
        {"AI.ModelListWithoutThinking", bool(h.AI.ModelListWithoutThinking)},
        {"AI.ModelWithThinking", bool(h.AI.ModelWithThinking)},
        {"Agents.ShutdownCodexServers", bool(h.Agents.ShutdownCodexServers)},
        {"Agents.ShutdownAgentBridges", bool(h.Agents.ShutdownAgentBridges)},
        {"Agents.UpdateClaudeCodeAvailability", bool(h.Agents.UpdateClaudeCodeAvailability)},
        {"Agents.InstallCommands", bool(h.Agents.InstallCommands)},
        {"the file explorer's refresh", bool(docs.RefreshFileExplorer)},
        {"the remote document opener", bool(documents::PublishingHooks().FtpOpenText)},
        {"the remote document saver", bool(documents::PublishingHooks().SaveFileFtp)},
        {"the plug-ins' document signals", bool(documents::PluginHooks().FireDocumentSignal)},
        {"the plug-ins' gutter pictures", bool(documents::PluginHooks().FireGutterImageSignal)},
        {"the snippet library's templates", bool(documents::PluginHooks().GetTemplateSnippets)},
        {"the snippet prompts", bool(documents::PluginHooks().ExpandSnippetPrompts)},
        {"the selection ping of the agents",
         bool(documents::AssistantHooks().ClaudeCodeSelectionPing)},
        {"the chat's selection update", bool(documents::AssistantHooks().SelectionUpdated)},
        {"the project of the index", bool(language::CurrentProjectHook)},
    };
    for (const auto &[name, set] : installed)
        EXPECT_TRUE(set) << name << " is left empty";
    // Optional on purpose: the chat panel is a tool panel that the shell
    // frees with its dock, so AI.FreeChatPanel stays empty.
    EXPECT_FALSE(h.AI.FreeChatPanel);
}

// The assistant's prompts carry the selected project's instructions, and the
// agents' tools work below its root: both read the project the user chose in
// the main window.
TEST_F(ProgramWiring, TheAssistantAndTheAgentToolsWorkInTheSelectedProject)
{
    EXPECT_FALSE(ai::CurrentAIProject()) << "no project yet";
    const QString root = selectProject("Bakery", "Bakery orders in PHP\r\nPSR-12");
    const std::optional<ai::TAIProject> p = ai::CurrentAIProject();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Name, "Bakery");
    EXPECT_EQ(p->RootFolder, root);
    EXPECT_EQ(p->ProjectContext, "Bakery orders in PHP\r\nPSR-12");
    EXPECT_TRUE(p->LibraryPaths.contains(root));
    EXPECT_EQ(agents::GetToolRootFolder(), root + u'/');

    // Another project, and the find-in-files window that searches "the
    // project" follows it.
    search::TfmFindInFiles *find = search::fmFindInFiles();
    ASSERT_TRUE(find);
    find->rbProject->setChecked(true);
    find->ApplyFindInProject(false);
    EXPECT_EQ(find->edDirectory->currentText(), root);
    const QString other = selectProject("Florist", QString());
    EXPECT_EQ(ai::CurrentAIProject()->Name, "Florist");
    EXPECT_EQ(find->edDirectory->currentText(), other);

    shell::SwitchProject(QString());
    EXPECT_FALSE(ai::CurrentAIProject());
}

// "Modify the selection": the code of the answer goes through the change
// preview into the document, as one step the user can undo.
TEST_F(ProgramWiring, ModifiedCodeReplacesTheSelectionThroughTheChangePreview)
{
    foundation::Options.Tools.AIPreviewPreferDiff = false;
    documents::TChildForm *form = open("site.css", "a { color: red; }\r\n");
    ASSERT_TRUE(form);
    const auto selectAll = [&] {
        form->Editor->SelectAll();
        ASSERT_FALSE(form->Editor->GetSelText().isEmpty());
    };

    // Without the preview the code goes in at once.
    foundation::Options.Tools.AIShowPreview = false;
    selectAll();
    ai::HandleAIResponse(ai::aiModify, modifyAnswer("a { color: blue; }"), false);
    EXPECT_TRUE(text(form).contains("color: blue;")) << text(form).toStdString();

    // With it, the dialog decides: Cancel leaves the document, OK applies.
    foundation::Options.Tools.AIShowPreview = true;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        selectAll();
        bool shown = false;
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
            if (!preview || shown)
                return;
            shown = true;
            EXPECT_TRUE(preview->EditorExample->toPlainText().contains("green"));
            (ok ? preview->btnOK : preview->btnCancel)->click();
        });
        driver.start();
        ai::HandleAIResponse(ai::aiModify, modifyAnswer("a { color: green; }"), false);
        driver.stop();
        EXPECT_TRUE(shown) << "the preview never showed";
        EXPECT_EQ(text(form).contains("color: green;"), ok) << text(form).toStdString();
    }
    form->Editor->Undo();
    EXPECT_TRUE(text(form).contains("color: blue;")) << text(form).toStdString();
}

} // namespace
