// The lists the program records and saves, as the user meets them in the
// running program's menus: recent files and folders, the kinds of new
// document, DOCTYPE and charset, the browsers to preview in, and the
// drop-down menus of the toolbar buttons and the minimap.

#include "ProgramFixture.h"

#include "documents/input/editorinput.h"
#include "editor/EasyEditor.h"
#include "shell/browsers/browsers.h"
#include "shell/environment/mz_environment.h"
#include "shell/layout/barlayout.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Drives the program's menus as a user would and checks what they list and what choosing an entry
// does. Files are written to disk and opened first, which fills the recorded lists; shown() then
// reads a menu's entries as text and item() finds one by its caption so it can be triggered.
// Effects are read back from the active document, from hooks replaced by the test, or from the
// window's own popup menus. Two tests call restart() midway, to see that what was saved comes back
// in the next run.
class ProgramMenus : public RunningProgram {
protected:
    // A failed open is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller then gets whatever document is active.
    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = writeFile(Name, Text);
        EXPECT_TRUE(documents::OpenFile(file, false)) << file.toStdString();
        return activeDocument();
    }
};

TEST_F(ProgramMenus, ReopenListsTheLastFilesAfterARestart)
{
    const QString a = writeFile("site/a.css", "a {}\n");
    const QString b = writeFile("site/sub/b.html", "<p>b</p>\n");
    // Shares its folder with a.css, so three opened files must give only two entries in the folder
    // list checked below.
    const QString gone = writeFile("site/gone.css", "x {}\n");
    // The order of opening decides the numbers: gone, a, b are listed newest first as 3, 2, 1.
    ASSERT_TRUE(documents::OpenFile(gone, false));
    ASSERT_TRUE(documents::OpenFile(a, false));
    ASSERT_TRUE(documents::OpenFile(b, false));
    restart();

    QMenu *reopen = menu("MenuReopen");
    ASSERT_TRUE(reopen);
    // Nothing really pops the File menu up here, so its signal is emitted by hand before the
    // submenu's enabled state is read.
    emit menu("MenuFile")->aboutToShow();
    EXPECT_TRUE(reopen->menuAction()->isEnabled());
    EXPECT_EQ(shown(reopen), (QStringList{"1 " + b, "2 " + a, "3 " + gone}));
    // A file deleted since is dropped when the list opens; a remote one is kept.
    QFile::remove(gone);
    // Appended behind the deleted file, yet expected as number 3: the numbers are given after the
    // dead entry has dropped out, so they leave no gap.
    documents::ShellHooks().ReopenList << "FTP::site\\www|index.html";
    EXPECT_EQ(shown(reopen), (QStringList{"1 " + b, "2 " + a, "3 FTP::site\\www|index.html"}));

    // The folders of the opened files, newest first.
    EXPECT_EQ(shown(menu("MenuOpenFrom")),
              (QStringList{QFileInfo(b).absolutePath() + "/", QFileInfo(a).absolutePath() + "/"}));

    // Choosing an entry opens it.
    item(reopen, "2 " + a)->trigger();
    ASSERT_TRUE(activeDocument());
    EXPECT_EQ(activeDocument()->FName, a);
}

TEST_F(ProgramMenus, TheRecentListsAreGreyedWhileEmptyAndOpenFromStartsTheDialogThere)
{
    ASSERT_TRUE(menu("MenuReopen") && menu("MenuOpenFrom"));
    emit menu("MenuFile")->aboutToShow();
    EXPECT_FALSE(menu("MenuReopen")->menuAction()->isEnabled());
    EXPECT_FALSE(menu("MenuOpenFrom")->menuAction()->isEnabled());

    const QString file = writeFile("docs/x.css", "x {}\n");
    ASSERT_TRUE(documents::OpenFile(file, false));
    emit menu("MenuFile")->aboutToShow();
    EXPECT_TRUE(menu("MenuOpenFrom")->menuAction()->isEnabled());
    QString startedIn;
    // Takes the place of the file dialog: it notes the folder it was asked to start in and returns
    // an empty list, so no file is chosen.
    documents::ShellHooks().OpenFilesDialog = [&](const QString &Folder) {
        startedIn = Folder;
        return QStringList();
    };
    // absolutePath() ends without a slash while the menu's captions carry one; the same text
    // serves as the caption to look up and as the folder expected in the dialog.
    const QString folder = QFileInfo(file).absolutePath() + "/";
    item(menu("MenuOpenFrom"), folder)->trigger();
    EXPECT_EQ(startedIn, folder);
}

TEST_F(ProgramMenus, FileNewOffersTheDocumentTypesOfTheDataFile)
{
    // A separator reads as "-" in this list, so the first one must stand right before "HTML
    // Document": at index 4, say, if that is at 5.
    const QStringList items = shown(menu("NewDocMenu"));
    for (const char *type : {"HTML Document", "CSS Style Sheet", "JavaScript File", "PHP Script",
                             "Markdown Document", "Sass Style Sheet (SCSS)", "LESS Style Sheet"})
        EXPECT_TRUE(items.contains(QLatin1String(type))) << type;
    // The types follow the fixed commands, after a separator.
    EXPECT_EQ(items.indexOf("-"), items.indexOf("HTML Document") - 1);

    item(menu("NewDocMenu"), "Markdown Document")->trigger();
    ASSERT_TRUE(activeDocument());
    // A new document has no path yet; its name is a mask with the extension of the chosen type.
    EXPECT_EQ(activeDocument()->FName, "*.md");
    EXPECT_FALSE(activeDocument()->Editor->Modified());
    item(menu("NewDocMenu"), "Sass Style Sheet (SCSS)")->trigger();
    EXPECT_EQ(activeDocument()->FName, "*.scss");
    // Opening the menu again does not add the types twice.
    EXPECT_EQ(shown(menu("NewDocMenu")).count("Markdown Document"), 1);
}

TEST_F(ProgramMenus, DoctypeAndEncodingMenusEditTheActivePage)
{
    QMenu *doctype = menu("MenuDoctype");
    QMenu *encoding = menu("MenuEncoding");
    ASSERT_TRUE(doctype && encoding);
    // The page starts without a DOCTYPE, so the first choice has to insert one and the second has
    // to replace it.
    open("site/page.html", "<html>\n<head>\n<title>t</title>\n</head>\n<body></body>\n</html>\n");
    EXPECT_TRUE(doctype->menuAction()->isEnabled());
    EXPECT_TRUE(shown(doctype).contains("HTML 5"));
    item(doctype, "HTML 4.01 Strict")->trigger();
    // The two characters "\n" of the data file are a line break.
    EXPECT_TRUE(activeText().startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
                                        "   \"http://www.w3.org/TR/html4/strict.dtd\">"))
        << activeText().toStdString();
    item(doctype, "HTML 5")->trigger();
    EXPECT_TRUE(activeText().startsWith("<!DOCTYPE html>\n")) << activeText().toStdString();
    // A second DOCTYPE put above the old one would pass the startsWith check; the count catches
    // it.
    EXPECT_EQ(activeText().count("<!DOCTYPE"), 1);

    item(encoding, "Western European (ISO-8859-1)")->trigger();
    // Either spelling will do: charset as a quoted attribute of its own, or unquoted inside a
    // longer attribute value.
    EXPECT_TRUE(activeText().contains("charset=\"iso-8859-1\"") ||
                activeText().contains("charset=iso-8859-1"))
        << activeText().toStdString();
}

TEST_F(ProgramMenus, PreviewInListsTheBrowsersAddedInPreferences)
{
    const QString page = writeFile("site/page.html", "<p>x</p>\n");
    ASSERT_TRUE(documents::OpenFile(page, false));
    QStringList started;
    // The previous starter is kept to be put back at the end. The new one starts no browser: it
    // records the command line and reports success.
    const shell::TProgramStarter old =
        shell::SetProgramStarter([&](const QString &Program, const QStringList &Arguments) {
            started << Program + ' ' + Arguments.join(' ');
            return true;
        });
    // What the Preferences' browser list keeps.
    shell::Environment().BrowsersList = {"Nightly=/opt/nightly/firefox --private-window",
                                         "Dev & Test=/opt/dev/browser"};
    const QStringList items = shown(menu("LstPreviewMenu"));
    for (const char *name : {"Mozilla Firefox", "Google Chrome", "Opera", "Edge", "Nightly"})
        EXPECT_TRUE(items.contains(QLatin1String(name))) << name;
    // A name holding "&" shows it, not an accelerator.
    EXPECT_EQ(menu("LstPreviewMenu")->actions().last()->text(), "Dev && Test");
    item(menu("LstPreviewMenu"), "Nightly")->trigger();
    // The entry's own argument must come before the page, all joined by single spaces.
    EXPECT_EQ(started, QStringList{"/opt/nightly/firefox --private-window " + page});
    // The recording starter refers to this test's local list, so it must not outlive the test.
    shell::SetProgramStarter(old);
}

TEST_F(ProgramMenus, ThePopupMenusHoldWhatTheirButtonsOffer)
{
    struct Case {
        // A pointer to member lets each row name a menu field of the window; the loop applies it
        // to the window to get the menu.
        QMenu *shell::TMirovel::*Popup;
        QStringList Holds;
    } cases[] = {
        {&shell::TMirovel::NewDocPopup, {"New from Template...", "Markdown Document"}},
        {&shell::TMirovel::PreviewPopup, {"Mozilla Firefox", "Edge"}},
        {&shell::TMirovel::HeadingPopup, {"Heading 1", "Heading 6"}},
        {&shell::TMirovel::TidyPopup, {"Execute Tidy Task"}},
        {&shell::TMirovel::DebugPopup, {"Refresh Internal Preview", "Developer Tools"}},
        {&shell::TMirovel::MinimapPopup, {"Show Minimap"}},
        {&shell::TMirovel::MRUPopup, {"(empty)"}},
    };
    for (const Case &c : cases) {
        QMenu *popup = (*window).*c.Popup;
        // Only the listed captions are required; a menu may hold more.
        const QStringList items = shown(popup);
        for (const QString &text : c.Holds)
            EXPECT_TRUE(items.contains(text))
                << popup->objectName().toStdString() << " lacks " << text.toStdString() << ": "
                << items.join(" | ").toStdString();
    }
    const QString file = writeFile("site/x.css", "x {}\n");
    ASSERT_TRUE(documents::OpenFile(file, false));
    // Comparing the whole list also shows that the "(empty)" entry is gone once a file is
    // recorded.
    EXPECT_EQ(shown(window->MRUPopup), QStringList{"1 " + file});
}

TEST_F(ProgramMenus, ToolbarButtonsDropTheirMenusDownAlsoAfterTheLayoutIsReloaded)
{
    // Finds the button that a toolbar made for the action and returns its menu. Null means that no
    // bar holds the action as a tool button, or that the button has no menu. It reads the window
    // anew at each call, so it serves after the restart too.
    const auto dropDown = [this](const char *Item) -> QMenu * {
        for (QToolBar *bar : window->Toolbars())
            if (QAction *a = action(Item); a && bar->actions().contains(a))
                if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                    return button->menu();
        return nullptr;
    };
    EXPECT_EQ(dropDown("ActFileNew"), window->NewDocPopup);
    EXPECT_EQ(dropDown("ActFileOpen"), window->MRUPopup);
    EXPECT_EQ(dropDown("ActPreview"), window->PreviewPopup);
    // A saved layout rebuilds the bars' buttons at the next start.
    ASSERT_TRUE(
        shell::SaveBarLayout(window.get(), foundation::AppFolders.LayoutsFolder + "Default.lay"));
    restart();
    QApplication::processEvents();
    EXPECT_EQ(dropDown("ActFileNew"), window->NewDocPopup);
    EXPECT_EQ(dropDown("ActFileOpen"), window->MRUPopup);
}

TEST_F(ProgramMenus, ARightClickOnTheMinimapShowsItsOwnMenu)
{
    foundation::Options.Settings.MiniMap = true;
    documents::TChildForm *form =
        open("site/long.css", QByteArray("a { color: red; }\n").repeated(200));
    QApplication::processEvents();
    editor::TCustomEasyEdit *edit = form->Editor;
    ASSERT_GT(edit->MiniMap().GetFullWidth(), 0);
    // Three pixels in from the right edge, where the minimap's strip lies: x is 797 in a viewport
    // 800 wide.
    const QPoint onMinimap(edit->viewport()->width() - 3, 10);
    // The hook is called directly with a screen position, so the choice of menu rests on that
    // point alone and not on a mouse event.
    documents::InputHooks().ShowEditorPopup(form, edit->viewport()->mapToGlobal(onMinimap));
    EXPECT_EQ(QApplication::activePopupWidget(), window->MinimapPopup);
    // Closed before the second call, so that the active popup found next can only come from that
    // call.
    window->MinimapPopup->close();
    // Near the left edge the point is over the text, which brings up the editor's general menu.
    documents::InputHooks().ShowEditorPopup(form, edit->viewport()->mapToGlobal(QPoint(40, 10)));
    EXPECT_EQ(QApplication::activePopupWidget(), window->PopupMenu);
    window->PopupMenu->close();
}

} // namespace
