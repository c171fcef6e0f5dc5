// The View and Options commands acting on every open document, and the
// settings export/import gate.

#include "DocumentsFixture.h"

#include "documents/open/mz_documents.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/stringsu.h"
#include "shell/browsers/browsers.h"
#include "shell/commands/viewcmds.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/startup/startup.h"

#include <QTabBar>
#include <QUrl>

namespace {

using documents::TChildForm;

class ViewOptionCommands : public WithDocuments {
protected:
    QAction *action(const char *Name) { return TDataActions::Instance()->Action(Name); }
    // Three documents of different kinds, the style sheet with its caret
    // in the middle of a line.
    QList<TChildForm *> openThree()
    {
        QList<TChildForm *> forms = {open("a.css", "a {\n  color: red;\n}\n"),
                                     open("b.html", "<p>some text</p>\n<p>more</p>\n"),
                                     open("c.txt", "one two three\nfour\n")};
        for (TChildForm *f : forms)
            EXPECT_TRUE(f && f->Editor);
        return forms;
    }
};

TEST_F(ViewOptionCommands, WordWrapReachesEveryDocumentAndLiftsTheLongLineBan)
{
    foundation::Options.Settings.WordWrap = false;
    QList<TChildForm *> forms = openThree();
    for (TChildForm *f : forms) {
        ASSERT_FALSE(f->Editor->WordWrap());
        f->Editor->SetCurrentPosition(QPoint(3, 1));
    }
    // The style sheet had wrap turned off for a very long line.
    forms[0]->HugeDisableWordWrap = true;

    QAction *wrap = action("ActWordWrap");
    ASSERT_TRUE(wrap->isEnabled());
    wrap->trigger();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_TRUE(foundation::Options.Settings.WordWrap);
    for (TChildForm *f : forms) {
        EXPECT_TRUE(f->Editor->WordWrap()) << f->FName.toStdString();
        EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 1)) << f->FName.toStdString();
        EXPECT_FALSE(f->HugeDisableWordWrap);
    }
    // A later settings refresh keeps the wrap.
    documents::RefreshAllEditors();
    EXPECT_TRUE(forms[0]->Editor->WordWrap());

    forms[1]->Editor->SetCurrentPosition(QPoint(2, 0));
    wrap->trigger();
    EXPECT_FALSE(foundation::Options.Settings.WordWrap);
    for (TChildForm *f : forms)
        EXPECT_FALSE(f->Editor->WordWrap());
    // Switching off leaves the caret alone.
    EXPECT_EQ(forms[1]->Editor->CurrentPosition(), QPoint(2, 0));
}

TEST_F(ViewOptionCommands, OptionTogglesReachEveryOpenDocument)
{
    using O = editor::TEasyEditorOption;
    using O2 = editor::TEasyEditorOption2;
    const struct {
        const char *Command;
        std::function<bool(editor::TEasyEdit &)> Shows;
    } cases[] = {
        {"ActURL",
         [](editor::TEasyEdit &e) { return (e.SourceOptions() & editor::srHighlightUrls) != 0; }},
        {"ActHiddenCharacters",
         [](editor::TEasyEdit &e) { return e.Options().has(O::eoPaintFormattingMarks); }},
        {"ActAutoSpellCheck",
         [](editor::TEasyEdit &e) { return (e.SourceOptions() & editor::srLiveSpell) != 0; }},
        {"ActBlockSelect",
         [](editor::TEasyEdit &e) {
             return e.BlockSelMode() == editor::TEasyBlockSelMode::bsBlock;
         }},
        {"ActMinimap", [](editor::TEasyEdit &e) { return e.Options2().has(O2::eoMinimap); }},
    };
    QList<TChildForm *> forms = openThree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        QAction *toggle = action(c.Command);
        ASSERT_TRUE(toggle->isEnabled());
        for (int round = 0; round < 2; ++round) {
            toggle->trigger();
            for (TChildForm *f : forms)
                EXPECT_EQ(c.Shows(*f->Editor), toggle->isChecked()) << f->FName.toStdString();
        }
    }
    // A document opened afterwards takes the options as they are now.
    action("ActBlockSelect")->trigger();
    TChildForm *late = open("d.css", "b {}\n");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Editor->BlockSelMode(), editor::TEasyBlockSelMode::bsBlock);
    action("ActBlockSelect")->trigger();
    EXPECT_FALSE(documents::ShellHooks().BlockSelectMode);
}

TEST_F(ViewOptionCommands, ViewsStepThroughTheTabsTheDocumentOffers)
{
    foundation::Options.Tools.PreviewTabs = true;
    TChildForm *css = open("a.css", "a {}\n");
    ASSERT_TRUE(css && css->TabSet);
    css->SetTabVisibility();
    QTabBar *tabs = css->TabSet;
    ASSERT_FALSE(tabs->isHidden());
    // Only the code view and one other: stepping alternates between them,
    // passing over the views the type does not offer.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabVisible(i, i == documents::kTabCode || i == documents::kTabVSplit);
    ASSERT_EQ(tabs->currentIndex(), documents::kTabCode);
    NextCodeView();
    EXPECT_EQ(tabs->currentIndex(), documents::kTabVSplit);
    NextCodeView();
    EXPECT_EQ(tabs->currentIndex(), documents::kTabCode);
    PreviousCodeView();
    EXPECT_EQ(tabs->currentIndex(), documents::kTabVSplit);
    PreviousCodeView();
    EXPECT_EQ(tabs->currentIndex(), documents::kTabCode);

    // With the tab bar hidden nothing moves.
    tabs->hide();
    NextCodeView();
    EXPECT_EQ(tabs->currentIndex(), documents::kTabCode);
}

TEST_F(ViewOptionCommands, TheFileManagerOpensOnTheDocumentsFolderOrHome)
{
    QStringList opened;
    foundation::ShellServices().OpenUrl = [&](const QString &Url) {
        opened << Url;
        return true;
    };
    QAction *explore = action("ActWinExplore");
    ASSERT_TRUE(explore->isEnabled()); // it needs no document
    explore->trigger();
    open("sub dir/x.css", "a {}\n");
    explore->trigger();
    documents::NewDefaultDocument();
    explore->trigger();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(QUrl(opened[0]).toLocalFile(), QDir::homePath());
    EXPECT_EQ(QUrl(opened[1]).toLocalFile(), dir.filePath("sub dir"));
    EXPECT_EQ(QUrl(opened[2]).toLocalFile(), QDir::homePath());
}

// The browser commands start the program of their option with the file as
// an argument of its own (a name with blanks and quotes stays one word);
// Preview without a chosen browser goes to the desktop's default.
TEST_F(ViewOptionCommands, BrowserPreviewsStartTheirProgramOnTheFile)
{
    QList<QStringList> started;
    TProgramStarter old = SetProgramStarter([&](const QString &Program, const QStringList &Args) {
        started << (QStringList{Program} + Args);
        return true;
    });
    QStringList opened;
    foundation::ShellServices().OpenUrl = [&](const QString &Url) {
        opened << Url;
        return true;
    };
    foundation::Options.Tools.FireFox = "\"/opt/fire fox/firefox\" --new-window %u";
    foundation::Options.Tools.Chrome.clear();
    foundation::Options.DefPreview.clear();
    const QString file = dir.filePath("it's \"here\".html");
    TChildForm *page = open("it's \"here\".html", "<p>x</p>\n");
    ASSERT_TRUE(page);

    action("ActPreviewFireFox")->trigger();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], (QStringList{"/opt/fire fox/firefox", "--new-window", file}));

    // No program for Chrome: said, and nothing started in its place.
    action("ActPreviewChrome")->trigger();
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("Google Chrome"));

    // A bare program path with a blank, as Preferences stores a picked file.
    foundation::Options.Tools.Chrome = writeFile("my $browser", "#!/bin/sh\n");
    action("ActPreviewChrome")->trigger();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1], (QStringList{foundation::Options.Tools.Chrome, file}));

    action("ActPreview")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QUrl(opened[0]).toLocalFile(), file);
    SetProgramStarter(old);
}

// Export and import exclude each other for the rest of the run, whatever
// the documents do to the other commands; a run that took over imported
// settings offers neither.
TEST_F(ViewOptionCommands, ExportAndImportGateEachOther)
{
    InstallSettingsTransfer();
    TDataActions &actions = *TDataActions::Instance();
    QAction *exportAction = actions.Action("ActExportSettings");
    QAction *importAction = actions.Action("ActImportSettings");
    ASSERT_TRUE(exportAction->isEnabled());
    ASSERT_TRUE(importAction->isEnabled());

    open("a.css", "a {}\n");
    window->show();
    SettingsArchiveDialogs().ChooseExportFile = [this] { return dir.filePath("out.szip"); };
    {
        foundation::ScopedPromptHandlers yes(
            [](const QString &, foundation::MessageKind, const QString &) {},
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer, const QString &) {
                questions << Text;
                return foundation::PromptAnswer::Yes;
            });
        exportAction->trigger();
    }
    EXPECT_TRUE(ExportSettingsOnExit);
    EXPECT_EQ(questions.value(0), foundation::strSettingsExportClose);
    EXPECT_FALSE(RestartOnExit);
    // "Close now?" answered Yes closed the main window.
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(importAction->isEnabled());
    actions.EnableActions();
    EXPECT_FALSE(importAction->isEnabled());
    actions.DisableActions();
    EXPECT_FALSE(importAction->isEnabled());
    EXPECT_TRUE(exportAction->isEnabled());

    // An import run offers neither command.
    ExportSettingsOnExit = false;
    SettingsArchiveDialogs() = {};
    foundation::SettingsImportRun = true;
    actions.InitActionsBySettings();
    InstallSettingsTransferCommands(actions);
    EXPECT_FALSE(exportAction->isEnabled());
    EXPECT_FALSE(importAction->isEnabled());
    foundation::SettingsImportRun = false;
}

} // namespace
