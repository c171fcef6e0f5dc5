#include "DocumentsFixture.h"

#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/shortcuts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

namespace {

// Whatever the test changed goes without a question at the end.
void discardAllChanges()
{
    for (int i = 0; i < ChildFormManager().FormCount(); ++i)
        if (auto *f = dynamic_cast<documents::TChildForm *>(ChildFormManager().Forms(i)))
            f->SetModified(false);
}

QString routeName(TShortcutRoute Route)
{
    switch (Route) {
    case TShortcutRoute::None:
        return "none";
    case TShortcutRoute::FileExplorer:
        return "file explorer";
    case TShortcutRoute::Copy:
        return "copy";
    case TShortcutRoute::Cut:
        return "cut";
    case TShortcutRoute::Paste:
        return "paste";
    case TShortcutRoute::CloseDocument:
        return "close";
    case TShortcutRoute::UserShortcut:
        return "user";
    case TShortcutRoute::Refused:
        return "refused";
    case TShortcutRoute::Command:
        return "command";
    }
    return "?";
}

TEST(ShortcutOrder, EachKeyGoesWhereTheOrderSends)
{
    // Context flags: e editor focused, l completion list shown, x file
    // explorer present (takes F5), p focus in a prompt window; the user's
    // shortcuts take Ctrl+Alt+S and F9; commands have Ctrl+Shift+C, F3, Ctrl+F.
    struct Case {
        QString Key;
        QString Context;
        QString Route;
    } cases[] = {
        {"Ctrl+C", "e", "copy"},
        // Only Ctrl alone copies: Ctrl+Shift+C goes on to the commands.
        {"Ctrl+Shift+C", "e", "command"},
        {"Ctrl+C", "", "none"},
        {"Ctrl+X", "e", "cut"},
        {"Ctrl+V", "l", "paste"},
        {"Ctrl+V", "", "none"},
        {"Ctrl+F4", "", "close"},
        {"Ctrl+F4", "p", "close"},
        {"F5", "x", "file explorer"},
        {"F2", "x", "none"},
        {"F5", "", "none"},
        {"Shift+F5", "x", "none"},
        {"Ctrl+Alt+S", "e", "user"},
        {"F9", "", "user"},
        // The user's assignments come before a prompt window's keys.
        {"F9", "p", "user"},
        // Enter and editing keys stay in a find or prompt window...
        {"Return", "p", "refused"},
        {"Ctrl+A", "p", "refused"},
        {"Ctrl+Z", "p", "refused"},
        // ...other shortcuts still reach the commands.
        {"F3", "p", "command"},
        {"Ctrl+F", "p", "command"},
        {"F3", "", "command"},
        {"Ctrl+Q", "", "none"},
    };
    for (const Case &c : cases) {
        TShortcutContext context;
        context.EditorFocused = c.Context.contains('e');
        context.CompletionShown = c.Context.contains('l');
        context.FileExplorerExists = c.Context.contains('x');
        context.FileExplorerTakes = [](const QKeySequence &K) { return K == QKeySequence("F5"); };
        context.FocusInPromptWindow = c.Context.contains('p');
        context.UserShortcutTakes = [](const QKeySequence &K) {
            return K == QKeySequence("Ctrl+Alt+S") || K == QKeySequence("F9");
        };
        context.FindCommand = [](const QKeySequence &K) {
            for (const char *k : {"Ctrl+Shift+C", "F3", "Ctrl+F"})
                if (K == QKeySequence(k))
                    return QString("Act %1").arg(k);
            return QString();
        };
        QString command;
        EXPECT_EQ(routeName(RouteShortcut(QKeySequence(c.Key), context, &command)), c.Route)
            << c.Key.toStdString() << " [" << c.Context.toStdString() << "]";
        if (c.Route == "command") {
            EXPECT_EQ(command, "Act " + QKeySequence(c.Key).toString());
        }
    }
}

class MainServices : public WithDocuments {
protected:
    void TearDown() override
    {
        discardAllChanges();
        WithDocuments::TearDown();
    }
    void SetUp() override
    {
        WithDocuments::SetUp();
        Hooks().Extensibility.FireSignal = [this](const QString &Name, const QString &) {
            fired << Name;
        };
    }
    documents::TChildForm *openAt(const QString &Name, QString Text)
    {
        const int at = int(Text.indexOf('|'));
        Text.remove(at, 1);
        documents::TChildForm *f = open(Name, Text.toUtf8());
        if (f) {
            f->Editor->SetSelStart(at);
            f->Editor->SetSelLength(0);
        }
        return f;
    }
    QString text(documents::TChildForm *F)
    {
        return F->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
    }
    QStringList fired;
};

TEST_F(MainServices, SwitchingProjectsSendsTheSignalsAroundTheSwitch)
{
    QStringList current;
    Hooks().Publishing.ListProjectNames = [] { return QStringList{"Blog", "Shop"}; };
    Hooks().Publishing.SetCurrentProject = [&](const QString &P) { current << P; };
    Hooks().Publishing.ProjectAssetsDir = [](const QString &P) { return "/web/" + P + "/img"; };
    SwitchProject("Shop");
    EXPECT_EQ(fired, (QStringList{"project_before_select", "project_after_select"}));
    EXPECT_EQ(current, QStringList{"Shop"});
    EXPECT_EQ(window->ProjectListSelection(), "Shop");
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Shop");
    EXPECT_EQ(MainServicesState().AssetsBrowseDir, "/web/Shop/img");
    EXPECT_EQ(window->StatusPanelProject->text(), "Shop");

    // No project: "before" but no "after".
    fired.clear();
    SwitchProject(QString());
    EXPECT_EQ(fired, QStringList{"project_before_select"});
    EXPECT_EQ(window->ProjectListSelection(), "");
    EXPECT_EQ(window->StatusPanelProject->text(), "no project loaded");

    // The project created last is switched to once, when it is listed.
    fired.clear();
    MainServicesState().LastCreatedProject = "Blog";
    ActivateLastCreatedProject();
    EXPECT_EQ(window->ProjectListSelection(), "Blog");
    EXPECT_TRUE(MainServicesState().LastCreatedProject.isEmpty());
    MainServicesState().LastCreatedProject = "Gone";
    ActivateLastCreatedProject();
    EXPECT_EQ(window->ProjectListSelection(), "Blog");

    // The list menu switches too.
    window->LstProjects->aboutToShow();
    QList<QAction *> items = window->LstProjects->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isChecked());
    items[2]->trigger();
    EXPECT_EQ(window->ProjectListSelection(), "Shop");
}

TEST_F(MainServices, TitleColoursAndWebServerAddress)
{
    EXPECT_EQ(window->windowTitle(), "Corvane 2025");
    documents::TChildForm *f =
        openAt("site.css", "a { color: #ff0000; background: red }\r\n"
                           "b { color: #0000ff; border-color: #FF0000 }|\r\n");
    UpdateAppTitle();
    EXPECT_EQ(window->windowTitle(), "Corvane 2025 - [" + f->FCaption + "]");
    // The colours of the text, sorted and each once.
    const QStringList colours = LoadCSSColors(1).split('\n');
    EXPECT_EQ(colours, (QStringList{"#0000FF", "#FF0000"}));
    EXPECT_EQ(LoadCSSColors(0), "");
    // A long sheet offers every colour it uses, not only those near the caret.
    const QString filler = "/*" + QString(1'200'000, u'x') + "*/\r\n";
    openAt("long.css", "a { color: #111111 }|\r\n" + filler + "b { color: #222222 }\r\n" + filler +
                           "c { color: #333333 }\r\n");
    EXPECT_EQ(LoadCSSColors(1), "#111111\n#222222\n#333333");
    open("notes.txt", "red #fff\r\n");
    EXPECT_EQ(LoadCSSColors(1), "");

    // A PHP page without a server shows the page that explains it.
    open("index.php", "<?php echo 1; ?>\r\n");
    foundation::Options.Tools.UseMappings = false;
    QString path = dir.filePath("index.php");
    PrepareWebserverIfNeeded(path);
    EXPECT_TRUE(path.endsWith("/data/preview.htm")) << path.toStdString();
    QString served = "http://localhost/index.php";
    PrepareWebserverIfNeeded(served);
    EXPECT_EQ(served, "http://localhost/index.php");
}

TEST_F(MainServices, CssToolbarWritesToTheRuleTheTagOrASpan)
{
    // In a style sheet: the rule at the caret; "Default" (empty) removes.
    documents::TChildForm *css =
        openAt("a.css", "p {\r\n  color: red;|\r\n  font-family: Arial;\r\n}\r\n");
    EXPECT_TRUE(SetCssToolbarProperty("font-weight", "bold"));
    EXPECT_TRUE(text(css).contains("font-weight: bold"));
    css->Editor->SetSelStart(6);
    EXPECT_TRUE(SetCssToolbarProperty("font-family", ""));
    EXPECT_FALSE(text(css).contains("font-family"));
    // The toolbar shows what was written.
    EXPECT_TRUE(TDataActions::Instance()->Action("ActCSSBold")->isChecked());

    // Inside a tag: its style attribute.
    documents::TChildForm *page =
        openAt("p.html", "<html><body>\r\n<p cl|ass=\"x\">text</p>\r\nplain\r\n</body></html>\r\n");
    EXPECT_TRUE(SetCssToolbarProperty("font-size", "12px"));
    EXPECT_TRUE(text(page).contains("<p class=\"x\" style=\"font-size: 12px"))
        << text(page).toStdString();

    // In text: the selection goes into a styled span; an empty line height
    // is "normal"; an empty font does nothing.
    const QString all = text(page);
    page->Editor->SetSelStart(int(all.indexOf("plain")));
    page->Editor->SetSelLength(5);
    EXPECT_FALSE(SetCssToolbarProperty("font-family", ""));
    EXPECT_TRUE(SetCssToolbarProperty("line-height", ""));
    EXPECT_TRUE(text(page).contains("<span style=\"line-height: normal\">plain</span>"))
        << text(page).toStdString();

    // The font-size box writes to the rule at the caret only.
    EXPECT_FALSE(SetCssToolbarProperty("font-size", "2em", true));
}

TEST_F(MainServices, ToolbarBoxesRelatedStylesAndThePopupsSpellingSlot)
{
    // The boxes sit on their toolbars through named actions.
    for (const char *name :
         {"cbxFind", "cbxURL", "edCSSFont", "ListCSSFont", "edCSSFontSize", "ListCSSFontSize"})
        EXPECT_NE(window->findChild<QWidgetAction *>(name, Qt::FindDirectChildrenOnly), nullptr)
            << name;

    // The find box: Enter searches for its text.
    QStringList searched;
    Hooks().Search.FindText = [&](const QString &T) {
        searched << T;
        return true;
    };
    window->cbxFind->setCurrentText("needle");
    QTest::keyClick(window->cbxFind->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(searched, QStringList{"needle"});

    // Related styles: "(n/a)" alone, disabled, when nothing is found.
    openAt("p.html", "<html><body><p cl|ass=\"none\">x</p></body></html>\r\n");
    FillRelatedStylesMenu(window->cmdRelatedStyles);
    ASSERT_EQ(window->cmdRelatedStyles->actions().size(), 1);
    EXPECT_EQ(window->cmdRelatedStyles->actions()[0]->text(), "(n/a)");
    EXPECT_FALSE(window->cmdRelatedStyles->actions()[0]->isEnabled());

    // The spelling slot fills the suggestions; without entries the popup
    // says there are none; with the option off nothing shows.
    foundation::Options.Tools.SpellAutoCheck = true;
    SpellingWordCheckSlot() = [] { return true; };
    SpellingSuggestionsSlot() = [](QMenu *Parent) {
        return QList<QAction *>{new QAction("class", Parent), new QAction("clash", Parent)};
    };
    PrepareEditorPopup(window->PopupMenu);
    QMenu *suggestions = window->PopupMenu->findChild<QMenu *>("SuggestionsMenu");
    ASSERT_NE(suggestions, nullptr);
    EXPECT_TRUE(suggestions->menuAction()->isVisible());
    EXPECT_EQ(suggestions->actions().size(), 2);
    SpellingSuggestionsSlot() = nullptr;
    PrepareEditorPopup(window->PopupMenu);
    ASSERT_EQ(suggestions->actions().size(), 1);
    EXPECT_EQ(suggestions->actions()[0]->objectName(), "cmdNoSuggestions");
    foundation::Options.Tools.SpellAutoCheck = false;
    PrepareEditorPopup(window->PopupMenu);
    EXPECT_FALSE(suggestions->menuAction()->isVisible());
    SpellingWordCheckSlot() = nullptr;
}

TEST_F(MainServices, ClosedDocumentsReopenLastFirst)
{
    QAction *reopen = TDataActions::Instance()->Action("ActTabReopenClosed");
    documents::TChildForm *a = open("a.css", "a {}\r\n");
    documents::TChildForm *b = open("b.css", "b {}\r\n");
    documents::TChildForm *upper = open("A.CSS", "A {}\r\n");
    const QString aName = a->FName, bName = b->FName, upperName = upper->FName;
    documents::NewDefaultDocument();
    EXPECT_FALSE(TDataActions::Instance()->RuleEnabled(reopen));
    for (documents::TChildForm *f : {a, b, upper})
        ASSERT_TRUE(f->CloseWindow());
    // An untitled document is not remembered.
    ASSERT_TRUE(
        dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild())->CloseWindow());
    TDataMain *data = TDataMain::Instance();
    // Names keep their letter case: A.CSS is a file of its own.
    EXPECT_EQ(data->GetLastClosedTab(), upperName);
    EXPECT_TRUE(TDataActions::Instance()->RuleEnabled(reopen));
    reopen->trigger();
    EXPECT_EQ(documents::GetActiveFileName(), upperName);
    EXPECT_EQ(data->GetLastClosedTab(), bName);
    reopen->trigger();
    reopen->trigger();
    EXPECT_EQ(documents::GetActiveFileName(), aName);
    EXPECT_EQ(data->GetLastClosedTab(), "");
    EXPECT_FALSE(TDataActions::Instance()->RuleEnabled(reopen));
}

} // namespace
