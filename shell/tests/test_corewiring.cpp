// The running program reaches what the foundation, the editor, the language
// knowledge and the document windows leave to the subsystems above them: every
// hook those declare for the shell is installed once the main window stands,
// and the flows a user meets through them work end to end.

#include "ProgramSteps.h"
#include "ShellFixture.h"

#include "documents/completion/completion.h"
#include "documents/hooks/dochooks.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/mz_tagdialogs.h"
#include "foundation/stat_actions.h"
#include "foundation/sysprocs.h"
#include "language/validcss.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/commandguard.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

class CoreWiring : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        foundation::TActionUse::Reset();
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        window = std::make_unique<shell::TMirovel>();
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window)
            program_steps::EndProgram(window);
        foundation::TActionUse::Reset();
        ShellFixture::TearDown();
    }

    documents::TChildForm *open(const QString &Name, const QByteArray &Bytes)
    {
        const QString file = writeFile(Name, Bytes);
        EXPECT_TRUE(documents::OpenFile(file, false)) << file.toStdString();
        return documents::GetActiveChild();
    }
    // The document's text, LF between lines and none after the last.
    static QString text(documents::TChildForm *Form)
    {
        return Form->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF).chopped(1);
    }

    std::unique_ptr<shell::TMirovel> window;
};

// Hooks a lower subsystem declares that stay empty in the running program on
// purpose, each with its reason; every other one must be installed.
TEST_F(CoreWiring, EveryHookTheLowerSubsystemsDeclareForTheShellIsInstalled)
{
    const documents::TShellHooks &shellHooks = documents::ShellHooks();
    const foundation::TDocumentServices &docs = foundation::DocumentServices();
    const foundation::TShellServices &services = foundation::ShellServices();
    const foundation::TChildFormServices &forms = foundation::ChildFormServices();
    const documents::TInputHooks &input = documents::InputHooks();
    const documents::TValueChooserHooks &choosers = documents::ValueChooserHooks();
    const std::pair<const char *, bool> installed[] = {
        {"DockDocumentWindow", bool(shellHooks.DockDocumentWindow)},
        {"IsDocked", bool(shellHooks.IsDocked)},
        {"SetPanelCaption", bool(shellHooks.SetPanelCaption)},
        {"ClosePanel", bool(shellHooks.ClosePanel)},
        {"ShowPanel", bool(shellHooks.ShowPanel)},
        {"UpdateAppTitle", bool(shellHooks.UpdateAppTitle)},
        {"ClosedWindow", bool(shellHooks.ClosedWindow)},
        {"CheckBookmarkAction", bool(shellHooks.CheckBookmarkAction)},
        {"ActiveWindowChanged", bool(shellHooks.ActiveWindowChanged)},
        {"SetEditorFocus", bool(shellHooks.SetEditorFocus)},
        {"GetNavBackItemCounter", bool(shellHooks.GetNavBackItemCounter)},
        {"ManageActns", bool(shellHooks.ManageActns)},
        {"HasClosedTabs", bool(shellHooks.HasClosedTabs)},
        {"InvokeCodeFeatures", bool(shellHooks.InvokeCodeFeatures)},
        {"CaretMoved", bool(shellHooks.CaretMoved)},
        {"OpenFilesDialog", bool(shellHooks.OpenFilesDialog)},
        {"SaveAsDialog", bool(shellHooks.SaveAsDialog)},
        {"RefreshVisiblePreviews", bool(shellHooks.RefreshVisiblePreviews)},
        {"SetCommandChecked", bool(shellHooks.SetCommandChecked)},
        {"PrepareWebserverIfNeeded", bool(shellHooks.PrepareWebserverIfNeeded)},
        {"InputQuery", bool(shellHooks.InputQuery)},
        {"OpenFileDialog", bool(shellHooks.OpenFileDialog)},
        {"CssPreviewPages", bool(shellHooks.CssPreviewPages)},
        {"SetStatusPosition", bool(shellHooks.SetStatusPosition)},
        {"SetStatusSize", bool(shellHooks.SetStatusSize)},
        {"SetStatusModified", bool(shellHooks.SetStatusModified)},
        {"SetStatusEncoding", bool(shellHooks.SetStatusEncoding)},
        {"SetStatusMessage", bool(shellHooks.SetStatusMessage)},
        {"SharedParser", bool(shellHooks.SharedParser)},
        {"AddToClosedTabsList", bool(shellHooks.AddToClosedTabsList)},
        {"RemoveFromClosedTabsList", bool(shellHooks.RemoveFromClosedTabsList)},
        {"AddToHistoryList", bool(shellHooks.AddToHistoryList)},
        {"ScaleForDPI", bool(shellHooks.ScaleForDPI)},
        {"AutoReplaceRules", bool(input.AutoReplaceRules)},
        {"TakeKeyUpLock", bool(input.TakeKeyUpLock)},
        {"ShowEditorPopup", bool(input.ShowEditorPopup)},
        {"PickColor", bool(choosers.PickColor)},
        {"SelectFontFamily", bool(choosers.SelectFontFamily)},
        {"EditNumberValue", bool(choosers.EditNumberValue)},
        {"ChooseFile", bool(choosers.ChooseFile)},
        {"CssFontList", bool(documents::CompletionPluginHooks().CssFontList)},
        {"NewDocument", bool(docs.NewDocument)},
        {"GetActiveFileName", bool(docs.GetActiveFileName)},
        {"SaveFileList", bool(docs.SaveFileList)},
        {"LoadFileList", bool(docs.LoadFileList)},
        {"UseXhtmlSyntax", bool(docs.UseXhtmlSyntax)},
        {"GetCurrentHtmlSpec", bool(docs.GetCurrentHtmlSpec)},
        {"InsertMarkup", bool(docs.InsertMarkup)},
        {"WrapWithTags", bool(docs.WrapWithTags)},
        {"UpdateTagAttributes", bool(docs.UpdateTagAttributes)},
        {"UpdateTagAttributesAndContent", bool(docs.UpdateTagAttributesAndContent)},
        {"AllParsers", bool(services.AllParsers)},
        {"InitParserScript", bool(services.InitParserScript)},
        {"SetGeneralColorsDarkOrLight", bool(services.SetGeneralColorsDarkOrLight)},
        {"SetOpenDialogFilter", bool(services.SetOpenDialogFilter)},
        {"SetSaveDialogFilter", bool(services.SetSaveDialogFilter)},
        {"GetFormCount", bool(forms.GetFormCount)},
        {"GetChild", bool(forms.GetChild)},
        {"GetEditor", bool(forms.GetEditor)},
        {"LoadRecoveryLayoutDelayed", bool(forms.LoadRecoveryLayoutDelayed)},
        {"LoadRecoverySession", bool(forms.LoadRecoverySession)},
        {"HideSplashScreen", bool(forms.HideSplashScreen)},
        {"GetAssetsBrowseDir", bool(forms.GetAssetsBrowseDir)},
        {"SetAssetsBrowseDir", bool(forms.SetAssetsBrowseDir)},
        {"InvokeCodeFeatures (tag dialogs)", bool(forms.InvokeCodeFeatures)},
        {"InstalledFontFamilies", bool(language::InstalledFontFamilies)},
    };
    for (const auto &[name, set] : installed)
        EXPECT_TRUE(set) << name << " is left empty";

    // Optional on purpose:
    // - RefreshKeyboard: no keyboard Insert lock to set on this desktop; all
    //   editors share one overwrite state.
    // - BeginBarUpdate, EndBarUpdate: the toolbars repaint once per event anyway.
    // - HistoryListsChanged: the recent-file menus read the lists as they open.
    // - RefreshFileExplorer, ClearInspector, NoteMacroSave, the plug-in, snippet
    //   and assistant hooks, FtpOpenText, SaveFileFtp: installed by the file
    //   explorer, the Inspector, macros, plug-ins, the AI chat, the coding
    //   agents and FTP, which start above the shell.
    // - EditTextShadow, EditBoxShadow, EditCssGradient: the builders of the
    //   web tools, which install them before the main window is made; the
    //   shell has no stand-in that could take their place.
    EXPECT_FALSE(shellHooks.RefreshKeyboard);
}

TEST_F(CoreWiring, AMenuCommandIsRecordedAndSavedAsTheUsageSetting)
{
    EXPECT_TRUE(foundation::TActionUse::GetUsageString().isEmpty());
    QMenu *file = window->findChild<QMenu *>(QStringLiteral("MenuFile"));
    ASSERT_TRUE(file);
    emit file->aboutToShow();
    QAction *newCss = nullptr;
    for (QAction *a : file->actions())
        if (a->menu())
            for (QAction *b : a->menu()->actions())
                if (b->objectName() == QLatin1String("ActFileNewCSS"))
                    newCss = b;
    if (!newCss)
        newCss = shell::TDataActions::Instance()->Action(QStringLiteral("ActFileNewCSS"));
    ASSERT_TRUE(newCss);
    ASSERT_TRUE(newCss->isEnabled());
    newCss->trigger();
    newCss->trigger();
    QApplication::processEvents();

    // ActFileNewCSS is command 3: bit 3 of the first byte, and nothing else.
    const QByteArray bits = foundation::TActionUse::UsageBits();
    ASSERT_FALSE(bits.isEmpty());
    EXPECT_EQ(quint8(bits.at(0)), 1u << 3);
    for (int i = 1; i < bits.size(); ++i)
        EXPECT_EQ(bits.at(i), 0) << "byte " << i;

    const QString usage = foundation::TActionUse::GetUsageString();
    EXPECT_FALSE(usage.isEmpty());
    program_steps::EndProgram(window);
    EXPECT_EQ(foundation::Options.Settings.ActionStat, usage);
}

TEST_F(CoreWiring, ATagDialogSeesTheActiveDocumentAndReplacesItsTextAsOneUndoStep)
{
    documents::TChildForm *form = open("page.html", "<p>one</p>\r\n<p>two</p>\r\n");
    ASSERT_TRUE(form);
    editor::TCustomEasyEdit &e = *form->Editor;
    // "two" selected: linearly it starts after the first line and its CR LF.
    e.SetSelection(editor::TRect{3, 1, 6, 1}, editor::TEasySelType::slStream);
    e.SetSelPoints(QPoint(3, 1), QPoint(6, 1));
    ASSERT_EQ(e.GetSelText(), "two");

    foundation::TGetAppData seen;
    const bool ran = foundation::ExecuteTagDialog(
        [&](QObject *, const foundation::TGetAppData *Get, foundation::TSetAppData *Set) {
            seen = *Get;
            Set->TextBuffA = QStringLiteral("<h1>new</h1>");
            return qint32(foundation::tdReplaceText);
        },
        0, QString());
    ASSERT_TRUE(ran);
    EXPECT_EQ(seen.EditorSelText, "two");
    EXPECT_EQ(seen.EditorText, "<p>one</p>\r\n<p>two</p>\r\n");
    EXPECT_EQ(seen.EditorSelStart, 15);
    EXPECT_EQ(seen.EditorSelLength, 3);
    EXPECT_EQ(seen.DocFileName, form->FName);

    EXPECT_EQ(text(form), "<h1>new</h1>");
    e.Undo();
    EXPECT_EQ(text(form), "<p>one</p>\n<p>two</p>\n");
}

TEST_F(CoreWiring, AFailingDelayedCallIsReportedAndTheNextOneStillRuns)
{
    QStringList reported;
    const shell::TUnhandledErrorReporter old = shell::SetUnhandledErrorReporter(
        [&](const QString &Where, const QString &What) { reported << Where + ": " + What; });
    bool laterRan = false;
    foundation::RunDelayed([] { throw std::runtime_error("the index is gone"); });
    foundation::RunDelayed([&] { laterRan = true; });
    QTRY_VERIFY(laterRan);
    QTRY_COMPARE(reported, QStringList{"A delayed operation: the index is gone"});
    shell::SetUnhandledErrorReporter(old);
}

TEST_F(CoreWiring, WithAnsiAsUtf8OnALegacyDocumentIsSavedAsUtf8)
{
    // "café" in Windows-1252: the é is one byte.
    foundation::Options.Files.AnsiUtf8 = true;
    documents::TChildForm *again = open("legacy2.txt", "caf\xE9 au lait\r\n");
    ASSERT_TRUE(again);
    EXPECT_TRUE(text(again).startsWith(QStringLiteral("caf\u00E9 au lait\n")));
    again->Editor->SetModified(true);
    documents::SaveActiveDocument();
    QFile saved(dir.filePath("legacy2.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // UTF-8 without a byte-order mark.
    EXPECT_TRUE(saved.readAll().startsWith("caf\xC3\xA9 au lait"));
}

} // namespace

// A question about a place on screen stands where it was asked to, kept inside the screen.
TEST_F(CoreWiring, AQuestionAtAPlaceStandsThere)
{
    prompts.reset();
    shell::InstallFoundationHooks(); // the program's own question boxes
    auto ask = [](QPoint At) {
        QRect shown;
        // Looked at once the box has settled after showing.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    shown = box->frameGeometry();
                    box->reject();
                }
            });
        });
        foundation::AskQuestionAt(At, QStringLiteral("Replace this occurence of 'a'?"),
                                  foundation::PromptButtons::YesNoCancelAll);
        return shown;
    };
    EXPECT_EQ(ask(QPoint(40, 50)).topLeft(), QPoint(40, 50));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect far = ask(area.bottomRight() + QPoint(500, 500));
    EXPECT_TRUE(area.contains(far))
        << far.x() << "," << far.y() << " " << far.width() << "x" << far.height() << " in "
        << area.width() << "x" << area.height();
    EXPECT_FALSE(foundation::QuestionPosition());
}
