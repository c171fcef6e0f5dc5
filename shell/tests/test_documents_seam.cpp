#include "DocumentsFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "platform/ColorPalette.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/startup/documentsseam.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace shell;

TEST_F(WithDocuments, OpenedFilesDockAsTabsHighlightedByTheSharedHighlighter)
{
    documents::TChildForm *page = open("site/page.html", "<p class=\"a\">Hi</p>\n");
    documents::TChildForm *css = open("site/style.css", "a { color: #fff; }\n");
    ASSERT_TRUE(page && css);
    TDocumentTabGroup *group = window->DockSite->FirstTabGroup();
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(group->tabText(0), "page.html");
    EXPECT_EQ(group->tabText(1), "style.css");
    EXPECT_EQ(ChildFormManager().Children(), (QList<QWidget *>{page, css}));
    EXPECT_EQ(css->Editor->Parser(), TDataMain::Instance()->CSSParser);
    EXPECT_GT(TDataMain::Instance()->CSSParser->Rules().size(), 1);
    // A document is open: its commands work.
    EXPECT_TRUE(TDataActions::Instance()->Action("ActFileSave")->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Corvane 2025 - [" + css->FCaption + "]");
}

TEST_F(WithDocuments, TheCloseQueryStopsAtTheFirstDocumentTheUserKeeps)
{
    documents::TChildForm *a = open("a.css", "a {}\n");
    documents::TChildForm *b = open("b.css", "b {}\n");
    documents::TChildForm *c = open("c.css", "c {}\n");
    a->Editor->KeyPressChar('x');
    b->Editor->KeyPressChar('y');
    ASSERT_TRUE(a->IsModified() && b->IsModified());
    Q_UNUSED(c);
    confirmAnswer = documents::kSaveConfirmCancel;
    EXPECT_FALSE(window->FormCloseQuery());
    // The last document had nothing to ask; the one before it was kept.
    EXPECT_EQ(questions, QStringList{"confirm b.css"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildFormManager().Children(), (QList<QWidget *>{a, b}));
    EXPECT_EQ(window->DockSite->FirstTabGroup()->count(), 2);
    EXPECT_FALSE(documents::ShellHooks().MainWindowClosing);

    // With one modified document left the question is a plain message box.
    confirmAnswer = documents::kSaveConfirmNo;
    questions.clear();
    foundation::ScopedPromptHandlers no({}, [this](const QString &Text, foundation::MessageKind,
                                                   foundation::PromptButtons,
                                                   foundation::PromptAnswer, const QString &) {
        questions << Text;
        return foundation::PromptAnswer::No;
    });
    EXPECT_TRUE(window->FormCloseQuery());
    EXPECT_EQ(questions,
              (QStringList{"confirm b.css", "Do you want to save the changes you made to a.css?"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildFormManager().FormCount(), 0);
    EXPECT_EQ(window->DockSite->DocumentCount(), 0);
}

TEST_F(WithDocuments, ClosingTheLastTabSwitchesTheDocumentCommandsOff)
{
    open("a.css", "a {}\n");
    QAction *save = TDataActions::Instance()->Action("ActFileSave");
    EXPECT_TRUE(save->isEnabled());
    emit window->DockSite->FirstTabGroup()->tabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->DockSite->DocumentCount(), 0);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(TDataActions::Instance()->Action("ActFileNew")->isEnabled());
}

// Opening a document switches the document commands on, and its own state
// and the caret's context then decide the rest: a file just opened has
// nothing to undo or redo, and with the caret before any rule the rule's
// formatting commands stay off.
TEST_F(WithDocuments, AnOpenedDocumentKeepsItsOwnCommandStates)
{
    window->show();
    TDataActions &a = *TDataActions::Instance();
    for (const char *name : {"a.css", "b.css"}) {
        SCOPED_TRACE(name);
        documents::TChildForm *form = open(name, "a { color: red }\n");
        ASSERT_TRUE(form);
        QCoreApplication::processEvents();
        EXPECT_TRUE(a.Action("ActFileSave")->isEnabled());
        EXPECT_FALSE(a.Action("ActUndo")->isEnabled());
        EXPECT_FALSE(a.Action("ActRedo")->isEnabled());
        EXPECT_FALSE(a.Action("ActLineComment")->isEnabled()) << "no line comments in CSS";
        EXPECT_FALSE(a.Action("ActCSSTextColor")->isEnabled()) << "no rule at the caret";
    }
}

TEST_F(WithDocuments, EditingCommandsActOnTheActiveDocumentAndFoldModesExcludeEachOther)
{
    documents::TChildForm *css = open("a.css", "a {\n  color: red;\n}\n");
    ASSERT_TRUE(css);
    TDataActions &actions = *TDataActions::Instance();
    auto text = [&] {
        return css->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF).toStdString();
    };
    css->Editor->SetCurrentPosition(QPoint(0, 1));
    actions.Action("ActDuplicateLine")->trigger();
    EXPECT_EQ(text(), "a {\r\n  color: red;\r\n  color: red;\r\n}\r\n\r\n");
    css->Editor->SetCurrentPosition(QPoint(0, 1));
    css->Editor->SetSelection(editor::TRect{0, 1, 0, 3}, editor::TEasySelType::slStream);
    actions.Action("ActBlockComment")->trigger();
    EXPECT_EQ(text(), "a {\r\n/*  color: red;\r\n  color: red;*/\r\n}\r\n\r\n");
    css->Editor->Undo();

    // Numbered bookmarks tick their commands.
    QAction *mark3 = actions.Action("Bookmark3Act");
    css->Editor->SetCurrentPosition(QPoint(0, 2));
    mark3->trigger();
    QPoint at;
    EXPECT_TRUE(css->EditSource().FindBookMark(3, at) && at.y() == 2);
    EXPECT_TRUE(mark3->isChecked());

    // Word folding on: the window folds its blocks; selection folding then
    // takes its place.
    foundation::Options.Settings.CodeCollapse = foundation::Options.Settings.CodeCollapse2 = false;
    QAction *words = actions.Action("ActCodeCollapse2");
    QAction *selection = actions.Action("ActCodeCollapse");
    words->setChecked(false);
    selection->setChecked(false);
    words->trigger();
    EXPECT_TRUE(foundation::Options.Settings.CodeCollapse2);
    EXPECT_TRUE(css->Editor->Lines()->GetExpanded(0));
    selection->trigger();
    EXPECT_TRUE(foundation::Options.Settings.CodeCollapse);
    EXPECT_FALSE(foundation::Options.Settings.CodeCollapse2);
    EXPECT_FALSE(words->isChecked());
    EXPECT_FALSE(css->Editor->Lines()->GetExpanded(0));
    selection->trigger();
    EXPECT_FALSE(foundation::Options.Settings.CodeCollapse);
}

TEST_F(WithDocuments, TheSaveAsDialogStartsAtTheDocumentsTypeAndEncoding)
{
    Environment().SaveDialogFilter = "HTML document (*.html)|*.html|CSS style sheet "
                                     "(*.css)|*.css|Sass style sheet (*.scss)|*.scss|All files|*";
    const QString folder = writeFile("site/keep.txt").section('/', 0, -2);
    const struct {
        const char *suggested;
        const char *filter;
        const char *typed;
        const char *chosen;
    } cases[] = {
        {"style.css", "CSS style sheet (*.css)", "other", "other.css"},
        {"deck.scss", "Sass style sheet (*.scss)", "deck2.scss", "deck2.scss"},
        {"notes", "All files (*)", "notes2", "notes2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suggested);
        QString filter;
        int encodingShown = -1;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            filter = dialog->selectedNameFilter();
            auto *encodings = dialog->findChild<QComboBox *>("cbxEncoding");
            ASSERT_TRUE(encodings);
            encodingShown = encodings->currentIndex();
            encodings->setCurrentIndex(3);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(c.typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        int encoding = 2;
        const QString chosen = documents::ShellHooks().SaveAsDialog(
            "Save As", folder + "/" + c.suggested, QString(), encoding);
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(encodingShown, 2);
        EXPECT_EQ(encoding, 3);
        EXPECT_EQ(chosen, folder + "/" + c.chosen);
    }
}

TEST_F(WithDocuments, TheWindowsCommandsTakeTheirKeysFromAFocusedEditor)
{
    documents::TChildForm *css = open("a.css", "a {\n  color: red;\n}\n");
    ASSERT_TRUE(css);
    const QString other = writeFile("b.css", "b {}\n");
    window->resize(1000, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    css->Editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), css->Editor);

    // Ctrl+O is a prefix in the editor's key map; the File menu's Open comes first.
    QStringList asked;
    auto &dialog = documents::ShellHooks().OpenFilesDialog;
    const auto keep = dialog;
    dialog = [&](const QString &Folder) {
        asked << Folder;
        return QStringList{other};
    };
    const int before = ChildFormManager().FormCount();
    QTest::keyClick(css->Editor, Qt::Key_O, Qt::ControlModifier);
    dialog = keep;
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(ChildFormManager().FormCount(), before + 1);
    EXPECT_EQ(documents::GetActiveFileName(), other);
    EXPECT_EQ(css->Editor->KeyState(), 0);

    // A key no enabled command holds still reaches the key map: Ctrl+K, B marks a block start.
    css->Editor->setFocus();
    QApplication::processEvents();
    css->Editor->SetCurrentPosition(QPoint(2, 1));
    QTest::keyClick(css->Editor, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(css->Editor->KeyState(), 1);
    QTest::keyClick(css->Editor, Qt::Key_B);
    EXPECT_EQ(css->Editor->KeyState(), 0);
    EXPECT_EQ(css->Editor->Lines()->GetStr(1), "  color: red;");
}

TEST_F(WithDocuments, TheWordAtTheCaretOfAStyleSheetStopsAtItsPunctuation)
{
    documents::TChildForm *css = open("a.css", "a {\n  font-size: 12px;\n  color:red;\n}\n");
    ASSERT_TRUE(css);
    const struct {
        QPoint at;
        const char *word; // what the copy of the word at the caret and the word mark take
    } cases[] = {
        {{2, 1}, "font-size"}, {{10, 1}, "font-size"}, {{2, 2}, "color"},
        {{6, 2}, "color"},     {{8, 2}, "red"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        css->Editor->SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
        css->Editor->SetCurrentPosition(c.at);
        QString word;
        EXPECT_TRUE(documents::GetWordAtPoint(*css->Editor, c.at, false, word));
        EXPECT_EQ(word, c.word);
        css->Editor->MarkWord();
        EXPECT_EQ(css->Editor->GetSelText(), c.word);
    }
}

TEST_F(WithDocuments, ASelectionStaysVisibleWhileAnotherControlHasTheFocus)
{
    documents::TChildForm *css = open("a.css", "a {\n  color: red;\n  font-size: 12px;\n}\n");
    ASSERT_TRUE(css);
    window->show();
    QApplication::setActiveWindow(window.get());
    css->Editor->SetCurrentPosition(QPoint(2, 2));
    css->Editor->MarkWord();
    ASSERT_EQ(css->Editor->GetSelText(), "font-size");
    auto *findText = new QLineEdit(window.get()); // as the find bar's text box
    findText->show();
    findText->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(css->Editor->hasFocus());

    // The selected word, on the current line, shows in the selection colour.
    const QImage img = css->Editor->Render();
    const QPoint inWord = css->Editor->TextToPixelPoint(QPoint(4, 2)) + QPoint(1, 1); // no glyph
    const QRgb selection = platform::toQColor(css->Editor->Colors().SelBackColor()).rgb();
    EXPECT_EQ(img.pixel(inWord) | 0xFF000000u, selection | 0xFF000000u);
}

// The main window installs the shell's commands by itself, from every area
// of the menus: nothing else needs to run for them to work.
TEST_F(ShellFixture, TheMainWindowGivesEveryAreasCommandsTheirWork)
{
    TDataMain::Create();
    TDataActions *actions = TDataActions::Create();
    {
        TMirovel window;
        for (const char *name :
             {"ActFileSave", "ActUpperCaseText", "ActBookmark", "ActCodeCollapse",
              "ActAutoSpellCheck", "ActEditThisTag", "ActExtClip", "ActPreferences", "ActTabRows2",
              "ActWordWrap", "ActCustomizePopup", "ActExportSettings"})
            EXPECT_TRUE(actions->Available(actions->Action(QString::fromLatin1(name)))) << name;
        // The editor popup holds the clipboard commands by default.
        EXPECT_TRUE(window.PopupMenu->actions().contains(actions->Action("ActPaste")));
    }
    TDataActions::Free();
    TDataMain::Free();
}

// A test that leaves its documents modified still ends: whatever is open
// closes unsaved, without the real save question waiting for a user.
TEST_F(WithDocuments, DocumentsLeftModifiedCloseWithoutTheRealQuestion)
{
    for (const char *name : {"a.css", "b.css"}) {
        documents::TChildForm *f = open(name, "a {}\n");
        ASSERT_TRUE(f);
        f->Editor->KeyPressChar('x');
        ASSERT_TRUE(f->IsModified());
    }
    confirmAnswer = documents::kSaveConfirmCancel;
}

// Leaving the menu bar gives focus back to the editor that had it before the
// menu was entered, even when another tab came forward meanwhile (Escape on a
// menu keeps the bar in keyboard mode while the user clicks a tab). The
// command chosen next and the keys typed next belong to the document shown.
TEST_F(WithDocuments, FocusReturningToAHiddenEditorStaysWithTheShownDocument)
{
    documents::TChildForm *a = open("a.css", "a {\n  user-select: none;\n}\n");
    documents::TChildForm *b = open("b.css", "b {\n  color: red;\n}\n");
    ASSERT_TRUE(a && b);
    window->resize(1000, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *tabs = qobject_cast<QTabWidget *>(a->parentWidget()->parentWidget());
    ASSERT_TRUE(tabs);
    tabs->setCurrentWidget(a);
    a->Editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(documents::GetActiveChild(), a);

    window->menuBar()->setFocus(Qt::MenuBarFocusReason);
    tabs->setCurrentWidget(b);
    QApplication::processEvents();
    ASSERT_EQ(documents::GetActiveChild(), b);
    ASSERT_FALSE(a->Editor->isVisible());
    a->Editor->setFocus(Qt::MenuBarFocusReason);
    QApplication::processEvents();

    EXPECT_EQ(documents::GetActiveChild(), b);
    EXPECT_EQ(QApplication::focusWidget(), b->Editor);
    b->Editor->SetCurrentPosition(QPoint(0, 1));
    TDataActions::Instance()->Action("ActDuplicateLine")->trigger();
    EXPECT_EQ(b->Editor->Lines()->GetStr(2), "  color: red;");
    EXPECT_EQ(a->Editor->Lines()->Count(), 4);
}
