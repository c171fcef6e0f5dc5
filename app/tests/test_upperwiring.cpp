// Publishing, the plug-ins, the AI assistant and the coding agents in the
// program as main() wires it: what they install into the documents' hooks is
// there once the main window stands, and the flows a user meets through them
// work end to end.

#include "WholeProgram.h"

#include "agents/tools/AITools.h"
#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aiseams.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/reply/aireply.h"
#include "ai/service/aiprotocol.h"
#include "ai/tests/AIFakes.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/projects.h"
#include "search/infiles/frmFindInFiles.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mainservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

class UpperWiring : public WholeProgram {
protected:
    void SetUp() override
    {
        // The assistant's state as a new process has it: earlier tests of
        // this program may leave fakes behind.
        aitest::resetAIState();
        ai::ResetDocumentAccess();
        WholeProgram::SetUp();
    }
    void TearDown() override
    {
        WholeProgram::TearDown();
        aitest::resetAIState();
        publishing::SetCurrentProject(QString());
        language::CurrentProjectHook = nullptr;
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
};

// What the four subsystems install into the document windows' hooks (the
// shell's table and the Set... seams are checked with every other seam).
TEST_F(UpperWiring, TheDocumentHooksOfPublishingPluginsAssistantAndAgentsAreInstalled)
{
    const std::pair<const char *, bool> installed[] = {
        {"the file explorer's refresh", bool(documents::ShellHooks().RefreshFileExplorer)},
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
}

// The assistant's prompts carry the selected project's instructions, and the
// agents' tools work below its root: both read the project the user chose in
// the main window.
TEST_F(UpperWiring, TheAssistantAndTheAgentToolsWorkInTheSelectedProject)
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
TEST_F(UpperWiring, ModifiedCodeReplacesTheSelectionThroughTheChangePreview)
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
            EXPECT_TRUE(preview->PreviewText().contains("green"));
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

// A panel first shown in a later run, on the layout the last run left while
// it was hidden, comes up with room to read, not as a strip under the panel
// it starts out beside: the chat with only the inspector on the right, the
// code explorer under the file explorer, the library under the inspector.
TEST_F(UpperWiring, APanelOpensWithRoomInTheLayoutTheLastRunLeft)
{
    using shell::TToolPanel;
    struct Case {
        const char *What;
        TToolPanel Panel;
        QDockWidget *shell::TMirovel::*Dock;
        bool FileExplorer;
    };
    const Case cases[] = {
        {"the chat", TToolPanel::AIChat, &shell::TMirovel::dockPanelAIChat, false},
        {"the code explorer", TToolPanel::CodeExplorer, &shell::TMirovel::dockPanelCodeExplorer,
         true},
        {"the library", TToolPanel::Library, &shell::TMirovel::dockPanelLibrary, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        if (c.FileExplorer)
            shell::SetToolPanelShown(TToolPanel::FileExplorer, true, false);
        else
            window->dockPanelFileExplorer->close();
        shell::SetToolPanelShown(TToolPanel::Inspector, true, false);
        (window.get()->*c.Dock)->close();
        QApplication::processEvents();
        restart();
        ASSERT_EQ(window->dockPanelFileExplorer->isHidden(), !c.FileExplorer);
        ASSERT_FALSE(window->dockPanelInspector->isHidden());
        if (c.Panel == TToolPanel::AIChat)
            shell::ShowAIChatPanel(true);
        else
            shell::SetToolPanelShown(c.Panel, true, true);
        QApplication::processEvents();
        QDockWidget *dock = window.get()->*c.Dock;
        ASSERT_TRUE(dock->isVisible());
        // Room for some rows, or the chat's prompt, its buttons and some of
        // the conversation.
        EXPECT_GE(dock->height(), 300) << dock->height() << " pixels high";
    }
}

} // namespace

namespace {

// Activate File Explorer gives the keys to the first part of the panel that
// can take them: the folder tree while it shows, else the file list.
TEST_F(UpperWiring, ActivateFileExplorerFocusesItsFolderTreeFirst)
{
    window->show();
    shell::SetToolPanelShown(shell::TToolPanel::FileExplorer, true, false);
    QApplication::processEvents();
    publishing::TpnFilex *filex = publishing::TpnFilex::Instance();
    ASSERT_TRUE(filex);
    QAction *focus = shell::TDataActions::Instance()->Action("ActFileExplorerFocus");
    ASSERT_TRUE(focus);
    focus->trigger();
    EXPECT_EQ(window->focusWidget(), filex->ShellTree);

    filex->ShellTree->hide();
    focus->trigger();
    EXPECT_EQ(window->focusWidget(), filex->FileList);
    filex->ShellTree->show();
}

} // namespace
